// String table of the "mqd9" module: every text of the plug-in's user
// interface, by number.
//
// The rows live in one file per subsystem (strings_<folder>.inc), each a list
// of {id, "text"} rows by the names of that subsystem's part of ids.h
// (ids_<folder>.inc), in the order of the numbers. Texts are written as the user
// reads them (UTF-8 here, CP932 in the module); "\n" and "\t" are a line break
// and a tab, and printf specifiers are part of the text. An id appears once in
// the whole module (the resource tests check it).
#include "platform/fw/resources.h"
#include "resources/mqd9/detail/tables.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {

using namespace ::mqd9;

const win::ResString kStrings[] = {
#include "resources/mqd9/strings_framework.inc"
#include "resources/mqd9/strings_link.inc"
#include "resources/mqd9/strings_shell.inc"
#include "resources/mqd9/strings_uikit.inc"
#include "resources/mqd9/strings_editors.inc"
#include "resources/mqd9/strings_trace.inc"
#include "resources/mqd9/strings_traces.inc"
#include "resources/mqd9/strings_analysis.inc"
#include "resources/mqd9/strings_monitor.inc"
#include "resources/mqd9/strings_objmon.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::mqd9
