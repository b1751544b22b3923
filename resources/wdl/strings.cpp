// String table of the "wdl" module: {id, "text"} rows
// by the names of ids.h, in the order of the numbers.
// "\n" and "\t" are a line break and a tab; printf specifiers are part of the
// text. An id appears once (the resource tests check it).
#include "platform/fw/messages.h"
#include "platform/fw/resources.h"
#include "resources/wdl/detail/tables.h"
#include "resources/wdl/ids.h"

namespace rsc::wdl {

using namespace ::wdl;

const win::ResString kStrings[] = {
#include "resources/wdl/strings.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::wdl
