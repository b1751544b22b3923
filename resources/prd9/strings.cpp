// String table of the "prd9" module (the data services): {id, "text"} rows
// by the names of ids.h, in the order of the numbers.
// "\n" and "\t" are a line break and a tab; printf specifiers are part of the
// text. An id appears once (the resource tests check it).
#include "resources/prd9/detail/tables.h"
#include "resources/prd9/ids.h"

namespace rsc::prd9 {

using namespace ::prd9;

const win::ResString kStrings[] = {
#include "resources/prd9/strings_status.inc"
#include "resources/prd9/strings_models.inc"
#include "resources/prd9/strings_labels.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::prd9
