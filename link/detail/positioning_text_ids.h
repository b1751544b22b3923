#pragma once
// Texts of the data-services language module "prd9" for the positioning
// services. Internal to the
// positioning services: the module is loaded when a call starts and freed when
// it ends.
#include <cstdint>
#include <string>

#include "link/texts/module_texts.h"

namespace prdpld {

namespace txt {
constexpr int kCaptionV9L = 10002;      // line 2 of a ".V9L" file
constexpr int kModelLabel = 10004;
constexpr int kKindLabel = 10007;       // "positioning data"
constexpr int kPrintCaption = 10013;
constexpr int kPrintLine = 10014;       // No, method, step, position, speed, timer, M code, valid, timing
constexpr int kNoFile = 10015;
constexpr int kCsvCaption = 10019;
constexpr int kCsvLine = 10020;
constexpr int kAmpModelLabel = 10021;
constexpr int kModelVel = 10022;        // .. 10025 other
constexpr int kInterfaceLabel = 10026;
constexpr int kInitialLabel = 10027;
constexpr int kExtensionLabel = 10028;
constexpr int kMotorLabel = 10029;
constexpr int kStationNameLabel = 10030;
constexpr int kCommentLabel = 10031;
constexpr int kFileLabel = 10032;
constexpr int kPrintCaption2 = 10039;   // units line of the print
constexpr int kStationLabel = 10040;
constexpr int kVersionLabel = 10041;
constexpr int kCaptionV9V = 10043;      // line 2 of a ".V9V" file
constexpr int kTqPrintLine = 10044;
constexpr int kTqCsvLine = 10045;
constexpr int kTqPrintCaption = 10046;
constexpr int kTqCsvCaption = 10047;
constexpr int kTqPrintCaption2 = 10048;
// Words of the print lines: + the field's value 0..9.
constexpr int kCmdMethodWords = 3500;
constexpr int kStepModeWords = 3510;
constexpr int kMEnableWords = 3520;
constexpr int kMOutTimingWords = 3530;
// Model and motor words (comma-separated; the first words build the names).
constexpr int kModelWords = 3640;         // + ModelKind
constexpr int kInterfaceWords = 3690;     // + AmpCode13
constexpr int kInterfacePosWords = 3695;  // + AmpCode13
constexpr int kInitialWords = 3700;       // + InitCode (0..3)
constexpr int kExtensionWords = 3710;     // + AmpFlags14 (0..5)
constexpr int kSeriesWords = 5000;        // + AmpCode5
constexpr int kMotorSeriesWords = 5500;   // + MotorCode9
constexpr int kCapacityWords = 6000;
constexpr int kCapacity400Words = 6500;
constexpr int kEncoderWords = 7000;       // + MotorCode12
constexpr int kOptionWords = 7500;
constexpr int kMotor400Low = 16004;
}  // namespace txt

using PldTexts = ::PrdTexts;

}  // namespace prdpld
