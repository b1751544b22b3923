#pragma once
// The tables of the "oth9" module, defined in the files of this folder.
#include <cstdint>

#include "resources/detail/res_util.h"

namespace rsc::oth9 {
extern const win::ResString kStrings[];
extern const std::int32_t kStringCount;
extern const win::ResDialog* const kDialogs;
extern const std::int32_t kDialogCount;
extern const win::ResMenu* const kMenus;
extern const std::int32_t kMenuCount;
extern const win::ResBitmap* const kBitmaps;
extern const std::int32_t kBitmapCount;
}  // namespace rsc::oth9
