#pragma once
// Texts of the data-services language module "prd9" for the parameter
// services: the module is loaded when a call starts and freed when it ends.
#include <cstdint>
#include <string>

#include "link/texts/module_texts.h"

namespace prdpara {

// Numbers of the module's texts that the parameter services use.
namespace txt {
constexpr int kFileCaption = 10000;    // line 2 of a parameter file
constexpr int kModelLabel = 10004;
constexpr int kKindSdp = 10005;
constexpr int kKindSyp = 10006;
constexpr int kNoParameter = 10010;    // name of a record the model does not have
constexpr int kPrintLine = 10012;      // group, number, name, value
constexpr int kNoFile = 10015;
constexpr int kDecimalPoint = 10016;
constexpr int kCaptionNumber = 10017;
constexpr int kCaptionValue = 10018;
constexpr int kAmpModelLabel = 10021;
constexpr int kModelVel = 10022;       // .. 10025 ETC
constexpr int kInterfaceLabel = 10026;
constexpr int kInitialLabel = 10027;
constexpr int kMotorLabel = 10029;
constexpr int kStationNameLabel = 10030;
constexpr int kCommentLabel = 10031;
constexpr int kFileLabel = 10032;
constexpr int kKindScp = 10036;
constexpr int kStationLabel = 10040;
constexpr int kVersionLabel = 10041;
constexpr int kCaptionItem = 10051;
constexpr int kCaptionRange = 10052;
// Word tables of the identity texts.
constexpr int kSeriesWords = 5000;       // + AmpCode5
constexpr int kMotorSeriesWords = 5500;  // + MotorCode9
constexpr int kCapacityWords = 6000;     // + code
constexpr int kCapacity400Words = 6500;  // + code
constexpr int kEncoderWords = 7000;      // + MotorCode12
constexpr int kOptionWords = 7500;       // + code
constexpr int kModelWords = 3640;        // + ModelKind
constexpr int kInterfaceWords = 3690;    // + AmpCode13 (VEL)
constexpr int kInterfacePosWords = 3695; // + AmpCode13
constexpr int kMotor400Low = 16004;
}  // namespace txt

using Prd9Texts = ::PrdTexts;

}  // namespace prdpara
