// String table of the "wdl" module: {id, "text"} rows in the order of the ids.
// "\n" and "\t" are a line break and a tab; printf specifiers are part of the
// text. An id appears once (the resource tests check it).
#include "wdl/tables.h"

namespace rsc::wdl {

const win::ResString kStrings[] = {
#include "wdl/strings.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::wdl
