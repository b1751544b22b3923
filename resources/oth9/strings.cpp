// String table of the "oth9" module: {id, "text"} rows
// by the names of ids.h, in the order of the numbers.
// "\n" and "\t" are a line break and a tab; printf specifiers are part of the
// text. An id appears once (the resource tests check it).
#include "resources/oth9/detail/tables.h"
#include "resources/oth9/ids.h"

namespace rsc::oth9 {

using namespace ::oth9;

const win::ResString kStrings[] = {
#include "resources/oth9/strings.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::oth9
