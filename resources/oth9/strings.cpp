// String table of the "oth9" module: {id, "text"} rows in the order of the ids.
// "\n" and "\t" are a line break and a tab; printf specifiers are part of the
// text. An id appears once (the resource tests check it).
#include "oth9/tables.h"

namespace rsc::oth9 {

const win::ResString kStrings[] = {
#include "oth9/strings.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::oth9
