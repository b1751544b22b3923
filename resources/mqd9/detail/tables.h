#pragma once
// The tables of the "mqd9" module, defined in the files of this folder.
#include <array>
#include <cstdint>

#include "resources/detail/res_util.h"

namespace rsc::mqd9 {
extern const win::ResString kStrings[];
extern const std::int32_t kStringCount;
extern const win::ResDialog* const kDialogs;
extern const std::int32_t kDialogCount;
extern const win::ResMenu* const kMenus;
extern const std::int32_t kMenuCount;
extern const win::ResBitmap* const kBitmaps;
extern const std::int32_t kBitmapCount;
extern const win::ResNamedBitmap* const kNamedBitmaps;
extern const std::int32_t kNamedBitmapCount;

// The pictures drawn by rule (draw/): the build draws them once and writes
// their pixels as constant tables (mqd9_pictures.cpp of the build folder), so
// that loading the module draws nothing.
//
// The electronic-gear calculator's pictures (draw/gear.cpp), in the order of
// their ids.
constexpr int kGearPictureWidth = 252, kGearPictureHeight = 240, kGearPictureCount = 6;
extern const std::uint32_t gGearPictures[kGearPictureCount][kGearPictureWidth * kGearPictureHeight];
// The parameter window's command row (draw/commands.cpp).
constexpr int kCommandSheetWidth = 350, kCommandSheetHeight = 280;
extern const std::uint32_t gCommandSheet[kCommandSheetWidth * kCommandSheetHeight];
// The parameters' small pictures by name (draw/params.cpp).
constexpr int kParamPictureWidth = 200, kParamPictureHeight = 120;
enum ParamPicture { kParamGearRatio, kParamLowPass, kParamNotch, kParamVibSup, kParamInput, kParamOutput,
                    kParamPictureCount };
extern const std::uint32_t gParamPictures[kParamPictureCount][kParamPictureWidth * kParamPictureHeight];

// The test-run dialogs' pictures (draw/trial.cpp), each of its own size: the
// sequence test's five, then the easy dialogs' runs over time (pattern run,
// easy tuning, slow run) and the regenerative resistor of their warning.
enum TrialPicture { kSeqTestOverview, kSeqTestController, kSeqTestAmplifier, kSeqTestDisplay, kSeqTestPowerOff,
                    kEasyPattern, kEasyTuning, kEasySlowRun, kEasyRegen, kTrialPictureCount };
struct TrialPictureSize {
  int width, height;
};
constexpr TrialPictureSize kTrialPictureSizes[kTrialPictureCount] = {
    {200, 64}, {64, 48}, {64, 48}, {64, 48}, {64, 48}, {128, 64}, {128, 64}, {128, 64}, {32, 32}};
// Their pixels, one table each, by the names the build writes them under.
constexpr const char* kTrialPictureSymbols[kTrialPictureCount] = {
    "gSeqTestOverview", "gSeqTestController", "gSeqTestAmplifier", "gSeqTestDisplay", "gSeqTestPowerOff",
    "gEasyPattern",     "gEasyTuning",        "gEasySlowRun",      "gEasyRegen"};
extern const std::uint32_t gSeqTestOverview[], gSeqTestController[], gSeqTestAmplifier[], gSeqTestDisplay[],
    gSeqTestPowerOff[], gEasyPattern[], gEasyTuning[], gEasySlowRun[], gEasyRegen[];

// The compare windows' strips of 16 x 16 pictures (bitmaps_compare.cpp): the
// folder tree's twelve and the result list's three.
constexpr int kCompareImageSide = 16, kCompareFolderImageCount = 12, kCompareResultImageCount = 3;
extern const std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareFolderImageCount>
    gCompareFolderImages;
extern const std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareResultImageCount>
    gCompareResultImages;
// The monitor-2 window's pictures (bitmaps_mnt2.cpp): the strip's lamp in its
// three states and the pages' four signal lamps.
constexpr int kMnt2LampWidth = 120, kMnt2LampHeight = 20, kMnt2SignalSide = 15;
extern const std::array<std::uint32_t, kMnt2LampWidth * kMnt2LampHeight> gMnt2LampLit, gMnt2LampUnlit, gMnt2LampIdle;
extern const std::array<std::uint32_t, kMnt2SignalSide * kMnt2SignalSide> gMnt2InputOn, gMnt2InputOff, gMnt2OutputOn,
    gMnt2OutputOff;
}  // namespace rsc::mqd9
