#pragma once
// The resource ids of the "mqd9" module, the plug-in's user interface: every
// dialog (IDD_), control (IDC_), string (IDS_), document template (IDR_) and
// bitmap (IDB_) by name, each number written once. The module's tables and the
// code use these names. One part per subsystem, beside its string and dialog
// tables; the framework's own texts keep the framework's names
// (platform/fw/resources.h).
//
// A name ending in _BASE starts a list that the code indexes (the comment
// gives the offsets the table holds).

namespace mqd9 {
#include "resources/mqd9/ids_link.inc"
#include "resources/mqd9/ids_shell.inc"
#include "resources/mqd9/ids_uikit.inc"
#include "resources/mqd9/ids_editors.inc"
#include "resources/mqd9/ids_trace.inc"
#include "resources/mqd9/ids_traces.inc"
#include "resources/mqd9/ids_analysis.inc"
#include "resources/mqd9/ids_monitor.inc"
#include "resources/mqd9/ids_objmon.inc"
#include "resources/mqd9/ids_diagnosis.inc"
}  // namespace mqd9
