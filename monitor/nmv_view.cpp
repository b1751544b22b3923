/*
 * Runs the no-move diagnosis form: a one-second timer polls the amplifier, and the decoded state
 * is shown as texts, lamps, wire pictures and blinking highlights. Start takes the busy bit and
 * the dialog locks and sets the timer; each tick may call Poll, which reads and decodes the
 * answers in turn, and then repaints. A failed read goes through FailText, which stops the run and
 * closes the connection. m_nBlinkPhase ties the drawing together: 0 means no highlighting, while 1
 * and 2 alternate with the ticks.
 */
#include "monitor/nmv_view.h"

#include <cstdlib>

#include "link/amplifier/connected_amplifier.h"
#include "link/amplifier/session.h"
#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "onc/station_dlgs.h"
#include "onc/stations.h"
#include "platform/fw/backend.h"
#include "platform/fw/ddx.h"
#include "platform/fw/frame.h"
#include "platform/fw/thread.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_montable.h"
#include "uikit/uie_settings.h"

using namespace fw;
using namespace mqd9;

FW_IMPLEMENT_DYNCREATE(CDgnNmvDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CDgnNmvView, fw::CFormView)

namespace {

constexpr UINT_PTR kTimerId = 3;
constexpr UINT kTimerMs = 1000;
constexpr UINT ID_FILE_SAVE_COPY_AS = 0xE10B;  // 57611
// Poll passes these two codes to Fail itself, so that its own refusals get their text the same way
// as communication errors.
constexpr OncStatus kStatusRefused = static_cast<OncStatus>(-22);
constexpr OncStatus kStatusNotSupported = static_cast<OncStatus>(-40);

// The order is shared with kWireBitmaps, m_wires and m_bmpWire; change them together.
constexpr int kWireIds[4] = {IDC_DGN_WIRE_PC, IDC_DGN_WIRE_BUS, IDC_DGN_WIRE_POWER, IDC_DGN_WIRE_MOTOR};
// The wires' bitmaps: normal, blink A, blink B.
constexpr UINT kWireBitmaps[4][3] = {
    {IDB_DGN_WIRE_PC, IDB_DGN_WIRE_PC + 1, IDB_DGN_WIRE_PC + 2},
    {IDB_DGN_WIRE_BUS, IDB_DGN_WIRE_BUS + 1, IDB_DGN_WIRE_BUS + 2},
    {IDB_DGN_POWER, IDB_DGN_POWER_BLINK_A, IDB_DGN_POWER_BLINK_B},
    {IDB_DGN_MOTOR, IDB_DGN_MOTOR_BLINK_A, IDB_DGN_MOTOR_BLINK_B}};

// The first lamp has an id of its own and the others run on from the second, so index 13 is
// IDC_DGN_LAMP_INPUT2 + 12. OutputLampId works alike.
int InputLampId(int i) { return i == 0 ? IDC_DGN_LAMP_INPUT1 : IDC_DGN_LAMP_INPUT2 + i - 1; }
int OutputLampId(int i) { return i == 0 ? IDC_DGN_LAMP_OUTPUT1 : IDC_DGN_LAMP_OUTPUT2 + i - 1; }

// Each call with true needs its call with false, or the three station dialogs stay locked for the
// process.
void SetLocks(bool on) {
  CUieAmpIDSelDlg::SetLock(kAmpDlgLockTestRun, on);
  CUieAmpSearchDlg::SetLock(kAmpDlgLockTestRun, on);
  CUieAmpNameDlg::SetLock(kAmpDlgLockTestRun, on);
}

}  // namespace

// ---- Document -------------------------------------------------------------------------

CDgnNmvDoc::CDgnNmvDoc() {
  for (UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_SAVE_COPY_AS})
    MapUpdate(id, [](CCmdUI* ui) { ui->Enable(false); });
}

// The title is loaded at the first call and kept for the rest of the process.
std::string CDgnNmvDoc::GetTitle() {
  static const std::string title = fw::LoadString(IDS_DGN_TITLE);
  return title;
}

// ---- View: set-up ---------------------------------------------------------------------

CDgnNmvView::CDgnNmvView() : CFormView(IDD_DGN_NOMOVE) {
  MapCommand(IDC_DGN_START_STOP, [this] { OnStartStop(); });
  MapControl(CBN_SELCHANGE, IDC_DGN_OPERATION, [this] { OnOperationChanged(); });
  MapCommand(IDC_DGN_BUS_DIAGNOSIS, [this] { OnBusDiagnosis(); });
}

// The picture controls are given pointers to these bitmaps, so the bitmaps are kept as members and
// deleted only with the view.
CDgnNmvView::~CDgnNmvView() {
  for (CBitmap* b : {&m_bmpInputOn, &m_bmpInputOff, &m_bmpOutputOn, &m_bmpOutputOff}) b->DeleteObject();
  for (auto& wire : m_bmpWire)
    for (CBitmap& b : wire) b.DeleteObject();
}

// One flag for all views of the process, so a poll in one window also holds back the ticks of
// another.
bool& CDgnNmvView::InTick() {
  static bool flag = false;
  return flag;
}

// The text controls that can be highlighted: 8 + 1 + 1 + 19 + 3 = 32 ids. The array size must
// follow any change of these ranges, since the loops write without a check. The wires are missing
// because they change their picture, not their colour.
const std::array<int, 32>& CDgnNmvView::SuspectCapable() {
  static const std::array<int, 32> ids = [] {
    std::array<int, 32> a{};
    std::size_t n = 0;
    for (int id = IDC_DGN_ALARM; id <= IDC_DGN_TREF; ++id) a[n++] = id;       // 2136 to 2143
    a[n++] = IDC_DGN_MOTOR_CURRENT;                                            // 2173
    a[n++] = IDC_DGN_BUS_ONLINE;                                               // 2177
    for (int id = IDC_DGN_INPUT1; id <= IDC_DGN_OUTPUT1 + 4; ++id) a[n++] = id;  // 2179 to 2197
    for (int id = IDC_DGN_BUS_ERROR; id <= IDC_DGN_TIME_OVER; ++id) a[n++] = id;  // 2204 to 2206
    return a;
  }();
  return ids;
}

// Binds the decoders' texts to their controls, so ShowTexts alone brings all of them to the form.
// The lamps and wires are bound by index, in the order that ShowLamps and DrawWires use.
void CDgnNmvView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Text(dx, IDC_DGN_STATUS, m_strStatus);
  DDX_Text(dx, IDC_DGN_SERIES, m_strSeries);
  DDX_Text(dx, IDC_DGN_TYPE, m_strType);
  DDX_Text(dx, IDC_DGN_CONTROL_MODE, m_strControlMode);
  DDX_Text(dx, IDC_DGN_SEQUENCE_MODE, m_strSequenceMode);
  DDX_Text(dx, IDC_DGN_ALARM, m_strAlarm);
  DDX_Text(dx, IDC_DGN_ONLINE, m_strOnline);
  for (int i = 0; i < kDgnNmvShownCount; ++i) DDX_Text(dx, kDgnNmvShown[i].control, m_strMonitor[i]);
  DDX_Text(dx, IDC_DGN_ADDRESS, m_strAddress);
  DDX_Text(dx, IDC_DGN_METHOD, m_strMethod);
  DDX_Text(dx, IDC_DGN_STEP_MODE, m_strStepMode);
  DDX_Text(dx, IDC_DGN_SPEED, m_strSpeed);
  DDX_Text(dx, IDC_DGN_STOP_POSITION, m_strStopPosition);
  DDX_Text(dx, IDC_DGN_STOP_STATION, m_strStopStation);
  DDX_Text(dx, IDC_DGN_ADVICE, m_strAdvice);
  DDX_Control(dx, IDC_DGN_OPERATION, m_cmbOperation);
  for (int i = 0; i < 4; ++i) DDX_Control(dx, kWireIds[i], m_wires[i]);
  for (int i = 0; i < 14; ++i) DDX_Control(dx, InputLampId(i), m_inputLamps[i]);
  for (int i = 0; i < 5; ++i) DDX_Control(dx, OutputLampId(i), m_outputLamps[i]);
  for (int i = 0; i < 4; ++i) DDX_Control(dx, IDC_DGN_LAMP_BUS + i, m_busLamps[i]);
  DDX_Control(dx, IDC_DGN_STATUS_FIELD, m_stStatusField);
  DDX_Control(dx, IDC_DGN_BUS_DIAGNOSIS, m_btnBusDiagnosis);
}

void CDgnNmvView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  FitFrame();
  m_szControlMode[0] = m_szSequenceMode[0] = m_szThird[0] = '\0';
  m_cmbOperation.ResetContent();
  for (int i = 0; i < 5; ++i) m_cmbOperation.AddString(fw::LoadString(IDS_DGN_OPERATION_BASE + i).c_str());
  m_cmbOperation.SetCurSel(0);
  // The operation is the list index plus 1. Setting it here also replaces -999, the value at which
  // OnOperationChanged ignores a selection.
  m_State.operation = 1;
  for (int id = IDC_DGN_CONTROL_MODE; id <= IDC_DGN_TREF; ++id) SetDlgItemText(id, "");
  SetDlgItemText(IDC_DGN_MOTOR_CURRENT, "");
  SetDlgItemText(IDC_DGN_FEEDBACK_POSITION, "");
  {
    // The table is needed only while the scales are copied out of it and is freed at the end of
    // this block. This must come before the first poll, whose values would otherwise all be scaled
    // by 0.
    auto table = std::make_unique<SUieMonTable_Data>();
    srvUieMonTableRead(*table);
    DgnNmvTakeScales(*table);
  }
  m_bmpInputOn.LoadBitmap(IDB_MNT2_INPUT_ON);
  m_bmpInputOff.LoadBitmap(IDB_MNT2_INPUT_OFF);
  m_bmpOutputOn.LoadBitmap(IDB_DGN_OUTPUT_ON);
  m_bmpOutputOff.LoadBitmap(IDB_DGN_OUTPUT_OFF);
  // Picture 0 is the normal one, 1 and 2 are the blink pictures; DrawWires below needs them
  // loaded.
  for (int w = 0; w < 4; ++w)
    for (int p = 0; p < 3; ++p) m_bmpWire[w][p].LoadBitmap(kWireBitmaps[w][p]);
  m_btnBusDiagnosis.EnableWindow(false);
  ReadStatusColours();
  FillSeriesMap();
  m_btnBusDiagnosis.ShowWindow(SW_HIDE);
  m_stStatusField.ShowWindow(SW_HIDE);
  DrawWires();
  ShowLamps();
}

// A small screen shows the window maximised; else it fills the main window's
// client area from the top-left corner, less a margin.
void CDgnNmvView::FitFrame() {
  CFrameWnd* frame = GetParentFrame();
  // Without a frame of its own, or directly in the main window, the view leaves the size alone.
  if (!frame || frame == AfxGetMainWnd()) return;
  if (GetBackend().ScreenSize().cy <= 600) {
    // An MDI child is maximised through its own call, any other frame through ShowWindow.
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->MDIMaximize();
    else frame->ShowWindow(SW_MAXIMIZE);
    return;
  }
  CWnd* owner = GetTopLevelOwner();
  if (!owner) owner = AfxGetMainWnd();
  if (!owner) return;
  const CRect client = owner->GetClientRect();
  // A client area of 1024 by 700 gives a frame of 1019 by 650.
  frame->MoveWindow(0, 0, client.Width() - 5, client.Height() - 50);
}

// The text is a comma-separated list of triples: name, text colour, background colour. The colours
// are hex in COLORREF order, blue in the highest byte, so FF0000 is blue and not red.
void CDgnNmvView::ReadStatusColours() {
  m_statusColours.clear();
  const std::string text = fw::LoadString(IDS_DGN_STATUS_COLOURS);
  std::vector<std::string> fields;
  std::size_t from = 0;
  // The part after the last comma is a field too; an empty text gives one empty field and
  // therefore no row.
  for (;;) {
    const std::size_t comma = text.find(',', from);
    fields.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // Takes complete triples only: of 7 fields, rows start at 0 and 3 and the seventh is dropped.
  for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
    StatusColours row;
    row.name = fields[i];
    row.text = static_cast<COLORREF>(std::strtoul(fields[i + 1].c_str(), nullptr, 16));
    row.back = static_cast<COLORREF>(std::strtoul(fields[i + 2].c_str(), nullptr, 16));
    m_statusColours.push_back(row);
  }
}

// ---- Start and stop -------------------------------------------------------------------

void CDgnNmvView::OnStartStop() {
  if (m_bRunning) Stop();
  else Start();
}

// Takes the busy bit and the locks before the timer starts. The positioning texts must be emptied
// here, because DecodePositioning leaves them as they are when no point is in execution, and those
// of the last run would stay.
void CDgnNmvView::Start() {
  gwCommActivity |= kCommNoMoveDiagnosis;
  SetLocks(true);
  m_strAdvice.clear();
  m_strAddress.clear();
  m_strMethod.clear();
  m_strStepMode.clear();
  m_strSpeed.clear();
  m_strStopPosition.clear();
  m_strStopStation.clear();
  m_cmbOperation.EnableWindow(false);
  m_bRunning = true;
  m_strStatus = Framed(fw::LoadString(IDS_DGN_RUNNING));
  // Above the limit of 2 in OnTimer, so the first tick polls at once, one second after the start,
  // instead of waiting for the third.
  m_nTickCount = 3;
  m_nBlinkPhase = 1;
  SetTimer(kTimerId, kTimerMs);
  m_nStatusBlink = 1;
  ShowTexts();
}

void CDgnNmvView::Stop() {
  m_cmbOperation.EnableWindow(true);
  m_bRunning = false;
  m_strStatus = Framed(fw::LoadString(IDS_DGN_STOPPED));
  // Makes the next run identify the amplifier again, as another one may be connected by then.
  m_bFirstPollDone = false;
  KillTimer(kTimerId);
  // Phase 2 means that the last tick left the highlighting off. Drawing the wires now and going to
  // phase 1 before the texts repaint leaves all suspects highlighted steadily after the stop. In
  // phase 1 they already are.
  if (m_nBlinkPhase == 2) {
    DrawWires();
    m_nBlinkPhase = 1;
    RepaintSignals();
  }
  m_nStatusBlink = 0;
  SetLocks(false);
  // Clears this diagnosis' bit alone. The cast is there because ~ works on an int, wider than the
  // 16-bit flags.
  gwCommActivity &= static_cast<std::uint16_t>(~kCommNoMoveDiagnosis);
  m_btnBusDiagnosis.EnableWindow(false);
  ShowTexts();
}

// Closing the window while the diagnosis runs gives back the busy bit and the
// station dialogs' lock, which would otherwise stay taken for the process.
void CDgnNmvView::OnDestroy() {
  // Must precede the base class call, since Stop still writes to the form's controls.
  if (m_bRunning) Stop();
  CFormView::OnDestroy();
}

void CDgnNmvView::OnOperationChanged() {
  if (m_State.operation == -999) return;
  m_State.operation = m_cmbOperation.GetCurSel() + 1;
}

void CDgnNmvView::OnBusDiagnosis() {
  m_btnBusDiagnosis.EnableWindow(false);
  m_btnBusDiagnosis.EnableWindow(true);
}

// ---- The tick and the poll ------------------------------------------------------------

void CDgnNmvView::OnTimer(UINT_PTR id) {
  // A reference, so that the assignments below change the flag shared by all views.
  bool& busy = InTick();
  if (busy) return;  // a poll is under way (its message box, or another window's)
  busy = true;
  if (m_bRunning) {
    // The count goes 3, 1, 2, 3, so a poll comes at every third tick while the blinking goes on at
    // each.
    if (m_nTickCount > 2) {
      if (Poll()) {
        BuildAdvice();
        ShowTexts();
      } else {
        m_nStatusBlink = 0;
        m_nBlinkPhase = 0;
      }
      m_nTickCount = 0;
    }
    ++m_nTickCount;
  }
  m_nStatusBlink = m_nStatusBlink ? 0 : 1;
  // RepaintSignals only marks the texts, and they are painted after the phase has changed, whereas
  // DrawWires sets its pictures at once with the old phase. That is why DrawWires swaps the two:
  // phase 1 gives picture 2, phase 2 gives picture 1, which appears together with the yellow
  // texts.
  if (m_nBlinkPhase != 0) {
    RepaintSignals();
    DrawWires();
    m_nBlinkPhase = m_nBlinkPhase == 1 ? 2 : 1;
  }
  // Every way out after the flag is set must reach this line, or no diagnosis window would be
  // served again.
  busy = false;
  CFormView::OnTimer(id);
}

bool CDgnNmvView::Fail(int code) {
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof m_szError, m_szError);
  return FailText(m_szError);
}

// Common end of every failed poll. Stop comes first, so the timer is dead before the box starts
// handling messages, and the blink values are set to 0 after it because Stop may put the phase
// back to 1. Returns false so that Poll can pass it on.
bool CDgnNmvView::FailText(const std::string& text) {
  Stop();
  TrgNetClose();
  TrgComPortUnLock();
  // A failed poll leaves no highlighting: the texts are painted again without
  // it and the wires go back to their normal pictures, before the box shows.
  m_nStatusBlink = 0;
  m_nBlinkPhase = 0;
  DrawWires();
  RepaintSignals();
  srvUieWarnBox(text.c_str());
  return false;
}

// Locks the port, opens the connection, reads and decodes one answer after the other, then closes
// in reverse order. Once the port is locked, an error must leave through Fail or FailText, which
// do the closing; a plain return would keep the port locked.
bool CDgnNmvView::Poll() {
  if (const int code = TrgComPortLock(); code != 0) return Fail(code);
  if (const int code = TrgNetOpen(); code != 0) return Fail(code);
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);

  // Once per run the amplifier is identified. The type and interface kind are set before any
  // decoding because they choose the reads below and how DecodeSignals treats inputs 8 to 10.
  if (!m_bFirstPollDone) {
    std::uint8_t sys[kDgnNmvSysConditionSize] = {};
    if (Onc_SysCondition_Rd(station, kDgnNmvSysConditionSize, sys) != 0)
      return FailText(fw::LoadString(IDS_FORCED_INIT_FAILED));
    const PrdSysCondition c = PrdSysCondition::Decode(sys);
    if (!c.Served()) return Fail(kStatusRefused);
    if (c.AmpCode13 == 2) return Fail(kStatusNotSupported);
    m_State.ampType = c.ModelKind;
    m_State.ifKind = c.AmpCode13;
    m_strType = MakeTypeText(m_State.ampType, m_State.ifKind);
    m_strSeries = MakeSeriesText(c.SeriesCode);
    m_bFirstPollDone = true;
  }

  // One buffer serves all reads; each read resizes it, so an answer must be decoded before the
  // next read.
  std::vector<std::uint8_t> answer(kDgnNmvMonitorSize);
  if (const OncStatus code = Onc_Mondat_Rd2(station, kDgnNmvMonitorSize, answer.data()); code != 0)
    return Fail(static_cast<std::int16_t>(code));
  DecodeMonitor(answer);
  DecodeOnline(answer);

  // A read of a record of memory kind 1 or 2 (picked by the high address byte), n bytes from STR1 on.
  auto read = [&](std::uint8_t kind, std::uint8_t record, int n) -> OncStatus {
    // Sized and zeroed first, so the decoder sees exactly n bytes and none left over from the
    // answer before.
    answer.assign(static_cast<std::size_t>(n), 0);
    return srvPrd_Onc_General_Acs(station, qli_req::kCmdRead, 0, kind, 0, 0, record, 0, nullptr, n, answer.data());
  };
  if (const OncStatus code = read(qli_req::kKindStatus, qli_req::kStatusAlarm, kDgnNmvAlarmSize); code != 0)
    return Fail(static_cast<std::int16_t>(code));
  DecodeAlarm(answer);
  if (const OncStatus code = read(qli_req::kKindStatus, qli_req::kStatusOpState, kDgnNmvSignalsSize); code != 0)
    return Fail(static_cast<std::int16_t>(code));
  DecodeSignals(answer);
  // Shown right after decoding, so the lamps are current even if a later read fails.
  ShowLamps();
  if (m_State.ifKind == 1) {
    if (const OncStatus code = read(qli_req::kKindStatus, qli_req::kStatusIqArea, kDgnNmvBusStatusSize); code != 0)
      return Fail(static_cast<std::int16_t>(code));
    DecodeBusStatus(answer);
    ShowLamps();
  }
  const int t = m_State.ampType;
  // The bus form and unknown types have no positioning read; their fields stay empty as Start left
  // them.
  if (t == 1 || t == 2 || (t == 0 && m_State.ifKind == 0)) {
    const OncStatus code = read(qli_req::kKindMonitor, qli_req::kMonitorPositioning, kDgnNmvPositioningSize);
    if (code != 0) return Fail(static_cast<std::int16_t>(code));
    DecodePositioning(answer);
  }
  TrgNetClose();
  TrgComPortUnLock();
  return true;
}

// ---- Showing --------------------------------------------------------------------------

void CDgnNmvView::ShowTexts() { UpdateData(false); }

// Marks the controls for repainting with their background erased; the colours are chosen later in
// OnCtlColor.
void CDgnNmvView::RepaintSignals() {
  if (CWnd* status = GetDlgItem(IDC_DGN_STATUS)) status->Invalidate(true);
  for (int id : SuspectCapable())
    if (CWnd* w = GetDlgItem(id)) w->Invalidate(true);
}

void CDgnNmvView::DrawWires() {
  for (int i = 0; i < 4; ++i) {
    if (!m_wires[i].m_hWnd) continue;
    // Without blinking (after a failed poll) a suspect wire is not shown either.
    const int picture = m_nBlinkPhase == 0 || !IsSuspect(kWireIds[i]) ? 0 : (m_nBlinkPhase == 1 ? 2 : 1);
    m_wires[i].SetBitmap(&m_bmpWire[i][picture]);
  }
}

// The bus values are masked bits such as 0x2000, so any value other than 0 lights the lamp.
void CDgnNmvView::ShowLamps() {
  for (int i = 0; i < 14; ++i)
    if (m_inputLamps[i].m_hWnd) m_inputLamps[i].SetBitmap(m_State.inputs[i] ? &m_bmpInputOn : &m_bmpInputOff);
  for (int i = 0; i < 5; ++i)
    if (m_outputLamps[i].m_hWnd) m_outputLamps[i].SetBitmap(m_State.outputs[i] ? &m_bmpOutputOn : &m_bmpOutputOff);
  const std::int32_t bus[4] = {m_State.busOnline, m_State.busError, m_State.toggleError, m_State.cmdTimeOver};
  for (int i = 0; i < 4; ++i)
    if (m_busLamps[i].m_hWnd) m_busLamps[i].SetBitmap(bus[i] ? &m_bmpOutputOn : &m_bmpOutputOff);
}

// Colours are chosen at each paint from the present state and phase. In phase 0 the status text
// and the suspect controls keep the base class' colours.
CBrush* CDgnNmvView::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_color) {
  CBrush* brush = CFormView::OnCtlColor(dc, wnd, ctl_color);
  const int id = wnd ? wnd->GetDlgCtrlID() : 0;
  if (m_nBlinkPhase != 0) {
    if (id == IDC_DGN_STATUS) {
      if (m_nStatusBlink == 1) {
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkColor(RGB(0, 0, 255));
      } else {
        dc->SetBkMode(OPAQUE);
      }
    } else {
      for (int capable : SuspectCapable()) {
        if (capable != id) continue;
        // Phase 1 is the lit half of the blink; in phase 2 a suspect control looks like any other.
        if (IsSuspect(id) && m_nBlinkPhase == 1) dc->SetBkColor(RGB(255, 255, 0));
        else dc->SetBkMode(OPAQUE);
        break;
      }
    }
  }
  if (id == IDC_DGN_POWER_ON_NOTE) dc->SetTextColor(RGB(255, 0, 0));
  if (id == IDC_DGN_STATUS_FIELD && m_bRunning && m_nStatusIndex >= 0 &&
      m_nStatusIndex < static_cast<int>(m_statusColours.size())) {
    const StatusColours& row = m_statusColours[static_cast<std::size_t>(m_nStatusIndex)];
    dc->SetTextColor(row.text);
    dc->SetBkColor(row.back);
    // The brush is a member because the caller uses it after this method returns. The old one is
    // deleted first, or each paint would leak a GDI object.
    m_statusBrush.DeleteObject();
    m_statusBrush.CreateSolidBrush(row.back);
    return &m_statusBrush;
  }
  return brush;
}
