// Dialog templates of the "mqd9" module (the plug-in's user interface).
//
// The templates live in one file per subsystem (dialogs_<folder>.inc), by the
// names of that subsystem's part of ids.h (ids_<folder>.inc). Each template
// lists its controls as {id, kind, text, style, x, y, width, height} in dialog
// units; the dialog has its caption, style, size and font. fw::IDC_STATIC is a
// static without id. Add a template as a constexpr item array and one row of
// its subsystem's table (k<Subsystem>Dialogs); a subsystem's first template
// adds its file below and its table to kDialogTable.
#include <array>

#include "platform/fw/messages.h"
#include "resources/mqd9/detail/tables.h"
#include "resources/mqd9/ids.h"

namespace rsc::mqd9 {
namespace {

using namespace ::mqd9;

constexpr const char* kPageFont = "ＭＳ Ｐゴシック";

constexpr std::uint32_t kPush = st::kTabStop;
constexpr std::uint32_t kRadioFirst = st::kTabStop | st::kGroup | st::kButtonAuto;
constexpr std::uint32_t kRadio = st::kButtonAuto;
constexpr std::uint32_t kEdit = st::kTabStop | st::kBorder | st::kEditAutoHScroll;
constexpr std::uint32_t kSpin = st::kSpinArrowKeys;
constexpr std::uint32_t kLabel = st::kVCenter;

constexpr std::uint32_t kPage = st::kDialogChild;
constexpr std::uint32_t kModal = st::kDialogModalFrame | st::kDialogSysMenu;

#include "resources/mqd9/dialogs_shell.inc"
#include "resources/mqd9/dialogs_stations.inc"
#include "resources/mqd9/dialogs_comm.inc"
#include "resources/mqd9/dialogs_uikit.inc"
#include "resources/mqd9/dialogs_editors.inc"
#include "resources/mqd9/dialogs_trace.inc"
#include "resources/mqd9/dialogs_traces.inc"
#include "resources/mqd9/dialogs_mnt2.inc"
#include "resources/mqd9/dialogs_monitor.inc"
#include "resources/mqd9/dialogs_analysis.inc"
#include "resources/mqd9/dialogs_objmon.inc"
#include "resources/mqd9/dialogs_diagnosis.inc"

constexpr auto kDialogTable = Join(kShellDialogs, kStationDialogs, kCommDialogs, kUikitDialogs, kEditorDialogs, kTraceDialogs, kTracesDialogs,
                                   kMnt2Dialogs, kMonitorDialogs, kAnalysisDialogs, kObjmonDialogs, kDiagnosisDialogs);

}  // namespace

const win::ResDialog* const kDialogs = kDialogTable.data();
const std::int32_t kDialogCount = Count(kDialogTable);
}  // namespace rsc::mqd9
