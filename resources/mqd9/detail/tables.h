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

// The electronic-gear calculator's pictures (bitmaps_gear.cpp), in the order
// of their ids.
constexpr int kGearPictureWidth = 252, kGearPictureHeight = 240, kGearPictureCount = 6;
extern std::uint32_t gGearPictures[kGearPictureCount][kGearPictureWidth * kGearPictureHeight];

// The compare windows' strips of 16 x 16 pictures (bitmaps_compare.cpp): the
// folder tree's twelve and the result list's three.
constexpr int kCompareImageSide = 16, kCompareFolderImageCount = 12, kCompareResultImageCount = 3;
extern const std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareFolderImageCount>
    gCompareFolderImages;
extern const std::array<std::uint32_t, kCompareImageSide * kCompareImageSide * kCompareResultImageCount>
    gCompareResultImages;
}  // namespace rsc::mqd9
