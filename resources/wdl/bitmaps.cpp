// Bitmaps of the "wdl" module: see mqd9/bitmaps.cpp for the form.
#include "resources/wdl/detail/tables.h"

namespace rsc::wdl {
const win::ResBitmap* const kBitmaps = nullptr;
const std::int32_t kBitmapCount = 0;
}  // namespace rsc::wdl
