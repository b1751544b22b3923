// Bitmaps of the "prd9" module: see mqd9/bitmaps.cpp for the form.
#include "resources/prd9/detail/tables.h"

namespace rsc::prd9 {
const win::ResBitmap* const kBitmaps = nullptr;
const std::int32_t kBitmapCount = 0;
}  // namespace rsc::prd9
