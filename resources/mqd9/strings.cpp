// String table of the "mqd9" module: every text of the plug-in's user
// interface, by number.
//
// The rows live in one file per subsystem (strings_<folder>.inc), each a list
// of {id, "text"} rows in the order of the ids. Texts are written as the user
// reads them (UTF-8 here, CP932 in the module); "\n" and "\t" are a line break
// and a tab, and printf specifiers are part of the text. An id appears once in
// the whole module (the resource tests check it).
#include "mqd9/tables.h"

namespace rsc::mqd9 {

const win::ResString kStrings[] = {
#include "mqd9/strings_framework.inc"
#include "mqd9/strings_link.inc"
#include "mqd9/strings_shell.inc"
#include "mqd9/strings_uikit.inc"
#include "mqd9/strings_editors.inc"
#include "mqd9/strings_trace.inc"
#include "mqd9/strings_traces.inc"
#include "mqd9/strings_analysis.inc"
#include "mqd9/strings_monitor.inc"
};
const std::int32_t kStringCount = Count(kStrings);

}  // namespace rsc::mqd9
