// The historical trace view: construction and destruction, the initial
// update, document updates, clearing, the commands of the view and its grid's
// host. The acquisition and the graph have files of their own
// (htm_acquisition.cpp, htm_graph.cpp); the grid's rows are both windows'
// (trace_grid_rows.cpp).
#include "traces/htm_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/parameters/parameter_set.h"
#include "link/texts/window_picture.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/ddx.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "trace/grp_print.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CHtmView, CTraceViewBase)

namespace g = ocx::graph;

namespace {
// Screen height in pixels up to which PlaceFrame takes the lower frame height and maximises the
// child window.
constexpr int kSmallScreen = 600;
const CTraceViewBase::Kind kHtmKind = {"HstColor", kGrpPrintHistorical, CMyPrintDialog::kHistorical,
                                       mqd9::IDC_HTM_DETAILS_ANCHOR, mqd9::IDC_HTM_DETAILS, false, 1};
}  // namespace

// The view works on the global gHtmTrace, which exists before it and can already hold a trace. The
// six pages are created here without windows of their own and are handed to DestroyPages in the
// destructor.
CHtmView::CHtmView()
    : CTraceViewBase(mqd9::IDD_HTM_VIEW, gHtmTrace, gHtmTrace.colours, kHtmKind), CHtmChannelConfig(gHtmTrace) {
  SHtmTrace_Data& t = T();
  m_pMonSetting = new CHtmMonSetting;
  m_pCurrent = new CHtmCurrenttrace;
  m_pReference = new CHtmReferencetrace;
  m_pDisplayFit = new CHtmDisplayfit;
  m_pFft = new CHtmFft;
  m_pColour = new CHtmColor;
  // A trace a document loaded before the view was made stays as it is.
  if (!TrgArray(&t.record, 0)) {
    t.record = STrgTrace_Data{};
    t.header = TRACE_FILE_HEADER{};
    // Read only when no samples are held, so the stored settings do not replace the configuration
    // that came with a loaded trace.
    ReadConfigFile();
  }
  if (!TrgArray(&t.refRecord, 0)) t.refRecord = STrgTrace_Data{};
  // Sets just the real-time field to 0; the other bits of the parameter word are kept.
  t.para.word[qli_rec::kTraceWordPara1] = qli_rec::kTraceRealTime.With(t.para.word[qli_rec::kTraceWordPara1], 0);
  ReadSignalTable();
  ReadFlagTable();
  TrgInit();
  m_bmpBlink.LoadBitmap(mqd9::IDB_TRACE_STATUS_BLINK);
  m_bmpIcon.LoadBitmap(mqd9::IDB_TRACE_SELECT_HISTORICAL);
  t.completedRead = 0;
  t.view = this;

  MapCommand(mqd9::IDC_HTM_START_STOP, [this] { OnStartStopCommand(); });
  MapCommand(mqd9::IDC_HTM_REREAD, [this] { OnReReadCommand(); });
  MapCommand(mqd9::IDC_HTM_SAVE, [this] { OnSave(); });
  MapCommand(mqd9::IDC_HTM_COMMENT, [this] { OnComment(); });
  MapCommand(mqd9::IDC_HTM_PARAM_INFO, [this] { OnParamInfo(); });
  MapCommand(mqd9::IDC_HTM_DETAILS, [this] { ToggleDetails(); });
  MapCommand(mqd9::IDC_HTM_SCREEN_COPY, [this] { srvPrd_WndClip_Copy(m_hWnd); });
  MapCommand(mqd9::IDC_HTM_NO_ACTION, [] {});
  MapControl(fw::CBN_SELENDOK, mqd9::IDC_TRACE_VIEW_SELECTOR, [this] { OnSelectView(); });
  MapNotify(fw::TCN_SELCHANGE, mqd9::IDC_HTM_TAB, [this](fw::NMHDR*, fw::LRESULT*) { OnTabChange(); });
  for (int bar : {mqd9::IDC_HTM_VCURSOR_BAR, mqd9::IDC_HTM_TRACE_BAR}) MapNotify(fw::NM_THEMECHANGED, bar, &CHtmView::AcceptNotify);
  MapMessage(kTraceDoneMessage, [this](fw::WPARAM w, fw::LPARAM l) { return OnTraceDone(w, l); });
  MapMessage(kSyncLabelBarMessage, [this](fw::WPARAM w, fw::LPARAM l) { return OnSyncLabelBar(w, l); });
  // The event number is captured by value, so one handler serves all three mouse events and still
  // knows which it was called for.
  for (int event : {g::kMouseDownEvent, g::kMouseMoveEvent, g::kMouseUpEvent})
    MapEvent(mqd9::IDC_HTM_GRAPH, event, [this, event](fw::DispArgs& args) { OnGraphMouse(event, args); });
}

// The order matters: the worker has to be finished before the run state, the link and the sample
// areas it may be using are taken away.
CHtmView::~CHtmView() {
  SHtmTrace_Data& t = T();
  // A view that goes during a run stops its worker and waits for it.
  if (worker_.Joinable()) {
    // The stop word is written before the pauses are woken, so a worker roused from a pause
    // already finds it. Without the wake, Join could have to wait until the pause runs out.
    TrgEngine().control[0] = kTrgCtrlStop;
    TrgEngine().WakePauses();
    worker_.Join();
  }
  // A run that never reached its end gives back what it held.
  if (t.state != 0) {
    t.state = 0;
    t.stopRequested = 0;
    // Clears only the historical trace's bit; the activity of other users of the word stays
    // marked.
    gwCommActivity = static_cast<std::uint16_t>(gwCommActivity & ~kCommHistoricalTrace);
    ReleaseStationLock();
  }
  DestroyPages(m_pMonSetting, m_pCurrent, m_pReference, m_pDisplayFit, m_pFft, m_pColour);
  WriteConfigFile();
  LetGoTables();
  if (m_bLinkOpen) CloseLink();
  t.FreeAreas(kTrgKindHistorical);
  m_bmpBlink.DeleteObject();
  m_bmpIcon.DeleteObject();
  // A newer view may have entered itself in its constructor, and its pointer must survive the end
  // of this one.
  if (t.view == this) t.view = nullptr;
}

void CHtmView::DoDataExchange(fw::CDataExchange* dx) {
  fw::CFormView::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_TRACE_STATUS_ICON, m_wndStatusIcon);
  fw::DDX_Control(dx, mqd9::IDC_HTM_TAB, m_wndTab);
  fw::DDX_Control(dx, mqd9::IDC_HTM_STATUS, m_wndStatus);
  fw::DDX_Control(dx, mqd9::IDC_HTM_VCURSOR_BAR, m_wndVCursorBar);
  fw::DDX_Control(dx, mqd9::IDC_HTM_TRACE_BAR, m_wndTraceBar);
  fw::DDX_Control(dx, mqd9::IDC_HTM_HCURSOR_BAR, m_wndHCursorBar);
  ExchangeSharedControls(dx, mqd9::IDC_HTM_GRAPH, mqd9::IDC_HTM_GRID);
  fw::DDX_Control(dx, mqd9::IDC_HTM_LABEL_BAR, m_wndLabelBar);
}

// Uses the pointer kept by OnInitialUpdate if there is one. Otherwise a container document is
// asked for its historical child, and any other document is tried as the trace document itself.
// The result can be null.
CHtmDoc* CHtmView::GetHtmDoc() const {
  if (m_pDoc) return m_pDoc;
  auto* container = dynamic_cast<CTraceDoc*>(GetDocument());
  if (container) return dynamic_cast<CHtmDoc*>(container->GetChildDoc(TRACE_TYPE_HISTORICAL));
  return dynamic_cast<CHtmDoc*>(GetDocument());
}

double CHtmView::TimeAxisMs() const { return HtmTimeAxisMs(T().config.time_axis_code); }

// ---- Initial update ---------------------------------------------------------------------------

void CHtmView::OnInitialUpdate() {
  m_pDoc = GetHtmDoc();
  // Runs DoDataExchange, which attaches the control members. Everything below that uses an m_wnd
  // member needs this first.
  UpdateData(false);
  PlaceFrame();
  BuildPages();
  SetWaveNames();
  GSet(g::kRestartMark, fw::Variant(std::int32_t{0}));
  // The pending mark is cleared once the settings are applied, so OnUpdate at the end of this
  // method does not apply them a second time.
  if (m_pMonSetting->IsDisplayUpdatePending()) {
    ApplyDisplaySettings();
    GRefresh(0);
    m_pMonSetting->ClearDisplayUpdatePending();
  }
  m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_STARTED).c_str());
  SetWaveNames();
  {
    std::vector<std::string> labels;
    for (int i = 0; i < 16; ++i) labels.push_back(Channels().UnitLabel(i));
    GCall(g::kSetUnitLabels, {fw::Variant(std::shared_ptr<fw::DispObject>(std::make_shared<ocx::StringArray>(labels)))});
  }
  // The flag tells that OnUpdate has already shown a trace. It is dropped here and set again by
  // the OnUpdate call below if there are samples; without a shown trace the bar stays disabled.
  if (m_bTraceShown) {
    m_bTraceShown = false;
    UpdateCursorValues(0);
  } else if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.SetScrollRange(0, 100);
    m_wndTraceBar.EnableWindow(false);
  }
  if (!HasSamples()) ResetGraphData();
  InitCursors();
  GRefresh(1);
  SyncLabelBar();
  LayoutScrollBars();
  // The handle test keeps the button from being subclassed again if the initial update runs more
  // than once.
  if (fw::CWnd* button = GetDlgItem(mqd9::IDC_HTM_START_STOP); button && !m_wndStartStop.m_hWnd)
    m_wndStartStop.SubclassDlgItem(mqd9::IDC_HTM_START_STOP, this);
  CollectDetails();
  m_wndStatusIcon.ShowWindow(fw::SW_HIDE);
  FillViewSelector(m_bmpIcon.GetBitmapDimension().cy + 2);
  SetupGrid();
  BeginLayout();
  // A trace loaded before the view was shown.
  if (HasSamples()) OnUpdate(nullptr, 0, nullptr);
}

// Width comes from the dialog template, height from fixed values. The rectangle is grown to the
// outer window size, centred on the screen and then trimmed.
void CHtmView::PlaceFrame() {
  fw::CFrameWnd* frame = GetParentFrame();
  const win::ResDialog* tmpl = GetTemplate();
  if (!frame || !tmpl) return;
  const fw::CSize base = fw::TemplateBaseUnits(tmpl);
  // Dialog units are quarters of the base width and eighths of the base height: 400 units at a
  // base width of 6 make 600 pixels.
  fw::CRect r(0, 0, tmpl->cx * base.cx / 4, tmpl->cy * base.cy / 8);
  const int screen_w = fw::GetSystemMetrics(fw::SM_CXSCREEN), screen_h = fw::GetSystemMetrics(fw::SM_CYSCREEN);
  // Replaces the height computed from the template, so only the width still depends on it.
  r.bottom = r.top + (screen_h <= kSmallScreen ? 550 : 570);
  if (r.Width() > screen_w) r.right = r.left + screen_w - 10;
  frame->CalcWindowRect(&r);
  if (fw::CWnd* owner = frame->GetParent()) owner->CalcWindowRect(&r);
  // CalcWindowRect can shift the left and top edges away from 0, so they are subtracted again. On
  // a screen 1024 wide, a frame of 800 starts at 112.
  r.OffsetRect((screen_w - r.Width()) / 2 - r.left, (screen_h - r.Height()) / 2 - r.top);
  r.bottom += 30;
  auto* child = dynamic_cast<fw::CMDIChildWnd*>(frame);
  if (screen_h <= kSmallScreen) {
    if (child) child->MDIMaximize();
  } else {
    // The 30 added to the bottom and the 50 taken off here leave the frame 20 pixels lower in
    // height than the centred rectangle, while its top stays where centring put it.
    frame->MoveWindow(r.left, r.top, r.Width() - 5, r.Height() - 50);
  }
}

std::vector<CTraceViewBase::TabPage> CHtmView::TabPages() const {
  return {{mqd9::IDS_TRACE_TAB_MONITOR, mqd9::IDD_HTM_MON_SETTING, m_pMonSetting},
          {mqd9::IDS_TRACE_TAB_CURRENT, mqd9::IDD_HTM_CURRENT_TRACE, m_pCurrent},
          {mqd9::IDS_TRACE_TAB_REFERENCE, mqd9::IDD_HTM_REFERENCE_TRACE, m_pReference},
          {mqd9::IDS_TRACE_TAB_REFERENCE_ADJUST, mqd9::IDD_HTM_DISPLAY_FIT, m_pDisplayFit},
          {mqd9::IDS_TRACE_TAB_FFT, mqd9::IDD_HTM_FFT, m_pFft},
          {mqd9::IDS_TRACE_TAB_COLOURS, mqd9::IDD_HTM_COLOUR, m_pColour}};
}

void CHtmView::OnSelectView() {
  const int sel = m_wndSelector.GetCurSel();
  // The command ids have to run on from ID_TRACE_VIEW_SELECT in the order of the selector's
  // entries. Posting lets the selector's notification return before the view is switched.
  if (sel >= 0) PostMessage(fw::WM_COMMAND, static_cast<fw::WPARAM>(mqd9::ID_TRACE_VIEW_SELECT + sel), 0);
}

void CHtmView::OnDestroy() {
  // Done while the window handle still exists, as the timer belongs to it.
  KillTimer(kStatusTimer);
  fw::CFormView::OnDestroy();
}

// ---- Document updates and clearing ------------------------------------------------------------

void CHtmView::OnUpdate(fw::CView*, fw::LPARAM, fw::CObject*) {
  // A document can send updates before the window exists. Nothing is lost, since OnInitialUpdate
  // calls this again when there are samples.
  if (!m_hWnd) return;
  // When the conditions do not match, the user gets the message and the display stays entirely as
  // it was.
  if (m_pDisplayFit && !m_pDisplayFit->CheckConditions()) {
    fw::AfxMessageBox(fw::LoadString(mqd9::IDS_HTM_CONDITIONS_DIFFER).c_str(), fw::MB_OK);
    return;
  }
  if (!HasSamples()) return;
  ShowCurrentTrace(true);
  SetScrollRanges();
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  if (m_pReference && m_pReference->m_hWnd && !(m_pDisplayFit && m_pDisplayFit->IsReferenceShown())) m_pReference->Refresh();
  if (m_pDisplayFit && m_pDisplayFit->m_hWnd) m_pDisplayFit->Refresh();
  ApplyColours();
  const TRACE_FILE_HEADER& h = T().header;
  // Without a trigger in the header the graph keeps the position it had, which is -1 after
  // ClearTrace. A channel below 1 is likewise not passed on.
  if (h.trigger_found) {
    GSet(g::kTriggerPosition, fw::Variant(static_cast<std::int32_t>(h.trigger_index)));
    if (h.trigger_channel >= 1) GSet(g::kTriggerChannel, fw::Variant(static_cast<std::int32_t>(h.trigger_channel)));
  }
  SetupGraph(false);
  m_bTraceShown = true;
  SetWaveNames();
  if (m_pMonSetting && m_pMonSetting->IsDisplayUpdatePending()) {
    ApplyDisplaySettings();
    GRefresh(1);
    m_pMonSetting->ClearDisplayUpdatePending();
  }
  // Called for its effect on the header: the analogue channels get their format and scale before
  // the settings page and the grid are refreshed.
  UpdateCursorValues(0);
  if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->Refresh();
  FillChannelGrid(-1, -1);
}

// Puts bars and cursors back to the start for a new trace. The ranges are set before the
// positions, which are then all 0.
void CHtmView::SetScrollRanges() {
  const int count = static_cast<int>(GetDisplayCount());
  if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.EnableWindow(true);
    m_wndTraceBar.SetScrollRange(0, count);
    m_wndTraceBar.SetScrollPos(0);
  }
  // The cursor bar ends on the last sample, the trace bar on the count: 1000 samples give 0..999
  // and 0..1000. The lower limit keeps an empty trace from producing -1.
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollRange(0, std::max(0, count - 1));
  // A horizontal cursor moves over the height of the graph, so its range is fixed and does not
  // follow the sample count.
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollRange(0, g::kHCursorMax);
  m_nScrollStart = 0;
  ResetCursors();
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(0);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(0);
}

// Only asks and clears nothing itself. With neither a count in the header nor samples there is
// nothing to lose, and the answer is true without a question.
bool CHtmView::ConfirmClear() {
  if (T().header.data_count == 0 && !HasSamples()) return true;
  return fw::AfxMessageBox(fw::LoadString(mqd9::IDS_HTM_CLEAR_TRACE_ASK).c_str(), fw::MB_OKCANCEL) == fw::IDOK;
}

// BuildParaBlock has to come first, because ClearTrace copies the parameter block into prevPara. A
// change made in the grid does not refill the grid it came from.
void CHtmView::ApplySettingChange(fw::CWnd* sender) {
  BuildParaBlock();
  ClearTrace();
  if (sender != &m_wndGrid) FillChannelGrid(-1, -1);
}

// Empties both traces by setting their counts to 0; the sample areas remain allocated. With a
// count of 0, FormatSampleValue refuses every index, so the refreshed pages cannot show old
// samples.
void CHtmView::ClearTrace() {
  SHtmTrace_Data& t = T();
  t.prevPara = t.para;
  t.appliedConfig = t.config;
  SetWaveNames();
  SetupGraph(true);
  t.state = 0;
  t.header.data_count = 0;
  t.record.count = 0;
  ShowCurrentTrace(false);
  t.refRecord.count = 0;
  t.refHeader.data_count = 0;
  if (m_pDisplayFit) {
    // The reference record has just been emptied, so neither its display nor its overlay may stay
    // switched on.
    m_pDisplayFit->SetReferenceShown(0);
    m_pDisplayFit->SetReferenceOverlay(0);
  }
  ResetCursors();
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  if (m_pReference && m_pReference->m_hWnd) m_pReference->Refresh();
  if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  GSet(g::kHistoricalCount, fw::Variant(std::int64_t{0}));
  // -1 is no sample index; OnUpdate enters a real one when the next header reports a trigger.
  GSet(g::kTriggerPosition, fw::Variant(std::int32_t{-1}));
  GRefresh(1);
  if (m_wndStatus.m_hWnd) m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_STARTED).c_str());
  if (m_wndTraceBar.m_hWnd) m_wndTraceBar.EnableWindow(false);
  SyncLabelBar();
  LayoutScrollBars();
}

// ---- Commands ---------------------------------------------------------------------------------

void CHtmView::OnComment() {
  CHtmComment dlg(this);
  dlg.DoModal();
}

void CHtmView::OnParamInfo() {
  CHtmParamInfo dlg(this);
  dlg.DoModal();
}

void CHtmView::OnStartStopCommand() {
  if (m_wndStartStop.m_hWnd && m_wndStartStop.m_bPressed && !Running()) return;
  const int started = StartStop();
  // A zero result puts the button up again and repaints it, otherwise it would keep looking
  // pressed.
  if (!started && m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 0;
    m_wndStartStop.Invalidate();
  }
  // The controls follow the state after the call and not its result, so a start that failed also
  // gives the inputs back.
  ShowRunControls(T().state == 1);
}

// Selector and status icon take turns: during a run the icon shows and the selector is hidden,
// which keeps the user from changing the view through it.
void CHtmView::ShowRunControls(bool running) {
  SetGridColumnsGrey(running);
  if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->EnableInputs(running ? 1 : 0);
  if (m_wndSelector.m_hWnd) m_wndSelector.ShowWindow(running ? fw::SW_HIDE : fw::SW_SHOW);
  if (m_wndStatusIcon.m_hWnd) m_wndStatusIcon.ShowWindow(running ? fw::SW_SHOW : fw::SW_HIDE);
}

void CHtmView::OnReReadCommand() {
  fw::CWnd* button = GetDlgItem(mqd9::IDC_HTM_REREAD);
  // The disabled button serves as the busy mark: a command that arrives while ReRead is still at
  // work ends here.
  if (button && !button->IsWindowEnabled()) return;
  if (button) button->EnableWindow(false);
  ReRead();
  if (button) button->EnableWindow(true);
  ShowRunControls(T().state == 1);
}

// ---- The grid ---------------------------------------------------------------------------------

STraceGridHost CHtmView::GridHost() {
  // Row count, run state and reference flag are taken at the moment of the call, so a host kept
  // for later would go stale. The callbacks capture this view and must not be used after it is
  // gone.
  return {m_wndGrid,
          *this,
          T(),
          RowCount(),
          Running(),
          m_pDisplayFit && m_pDisplayFit->IsReferenceShown(),
          [this] { return ConfirmClear(); },
          [this] {
            // The time axis is applied before the label bar and the scroll bars are brought into
            // line with it.
            if (m_pMonSetting) m_pMonSetting->ApplyTimeAxis();
            SyncLabelBar();
            LayoutScrollBars();
          },
          [this] { ApplySettingChange(&m_wndGrid); },
          [this](int r, int c) { FillChannelGrid(r, c); }};
}
