// Bitmaps of the "oth9" module: see mqd9/bitmaps.cpp for the form.
#include "resources/oth9/detail/tables.h"

namespace rsc::oth9 {
const win::ResBitmap* const kBitmaps = nullptr;
const std::int32_t kBitmapCount = 0;
}  // namespace rsc::oth9
