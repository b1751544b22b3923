// The real-time trace view: construction and destruction, the initial
// update, document updates, the grid's rows, the graph's set-up and its data,
// the pages and the commands. The run is in rtm_run.cpp.
#include "traces/rtm_view.h"

#include <algorithm>
#include <cstdio>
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
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "trace/grp_print.h"
#include "uikit/uie_settings.h"

// Connects one real-time trace, held in a data block that outlives the view, to a graph control, a
// channel grid, scroll bars and a set of tabbed pages. The constructor prepares the data and the
// command handlers; the initial update then binds the controls, builds the pages and, if samples
// are already there, hands over to the document update. Settings flow from the block's
// configuration through the channel set-up into the graph, which receives addresses of the sample
// arrays, so those arrays must stay in place while it can draw. A channel change empties the trace
// and sets the graph up again, while a run in progress feeds it step by step.
FW_IMPLEMENT_DYNCREATE(CRtmView, CTraceViewBase)

namespace g = ocx::graph;
using fw::Variant;

namespace {
constexpr int kRtmSmallScreen = 600;
const CTraceViewBase::Kind kRtmKind = {"RtmColor", kGrpPrintRealTime, CMyPrintDialog::kRealTime,
                                       mqd9::IDC_RTM_DETAILS_ANCHOR, mqd9::IDC_RTM_DETAILS, true, 0};
}  // namespace

// ---- The pages ----------------------------------------------------------------------------------

std::vector<ITraceCursorPage*> CRtmView::CursorPages() const {
  // Pages that do not exist are left out, so callers can use every pointer in the list without a
  // null check.
  std::vector<ITraceCursorPage*> pages;
  if (m_pCurrent) pages.push_back(m_pCurrent);
  if (m_pReference) pages.push_back(m_pReference);
  if (m_pFft) pages.push_back(m_pFft);
  return pages;
}

// ---- Construction -------------------------------------------------------------------------------

CRtmView::CRtmView() : CTraceViewBase(mqd9::IDD_RTM_VIEW, gRtmTrace, gRtmTrace.colours, kRtmKind), CRtmChannelConfig(gRtmTrace) {
  // Unknown until a drag moved the mouse.
  m_nLastDragX = m_nLastDragY = -1;
  // The block is shared with the document and the engine and may already hold a loaded trace, so
  // only the fields a new view must start with are reset here.
  SRtmTrace_Data& t = T();
  t.refShown = 0;
  t.bankBuffer = nullptr;
  t.refBankBuffer = nullptr;
  // A trace a document loaded before the view was made stays as it is.
  if (!TrgArray(&t.record, 0)) {
    t.record = STrgTrace_Data{};
    t.header = TRACE_FILE_HEADER{};
  }
  // Only the page objects are made here. Their windows come with BuildPages in the initial update,
  // which is why other methods test both the pointer and m_hWnd before they refresh a page.
  m_pMonSetting = new CRtmMonSetting;
  m_pCurrent = new CRtmCurrenttrace;
  m_pReference = new CRtmReferencetrace;
  m_pDisplayFit = new CRtmDisplayfit;
  m_pFft = new CRtmFft;
  m_pColour = new CRtmColor;
  t.para.word[qli_rec::kTraceWordPara1] = qli_rec::kTraceRealTime.With(t.para.word[qli_rec::kTraceWordPara1], 1);
  ReadChannelConfig();
  ReadSignalTable();
  ReadDigitalFlagTable();
  TrgInit();
  ClearWaveNames();
  m_bmpIndicator.LoadBitmap(mqd9::IDB_TRACE_SELECT_REALTIME);
  m_bmpIndicatorIdle.LoadBitmap(mqd9::IDB_RTM_INDICATOR_IDLE);
  // These areas stand in for channels that have no samples of their own. ApplyGraphChannels hands
  // their addresses to the graph, so they must not be resized afterwards: a reallocation would
  // leave the graph with stale pointers.
  zero_samples_.assign(kTrgRealTimeCapacity, 0);
  zero_bits_.assign(kTrgRealTimeCapacity, 0);
  t.firstStart = 0;
  // Registers this view in the shared block; the destructor takes the entry out again.
  t.view = this;
  t.savedSelection[0] = 1;
  t.savedSelection[1] = 1;
  t.savedSelection[2] = 0;

  MapCommand(mqd9::IDC_RTM_START_STOP, [this] { OnStartStop(); });
  MapCommand(mqd9::IDC_RTM_SHOW_PRINT_INFO, [this] { ShowPrintInfo(); });
  MapCommand(mqd9::IDC_RTM_SAVE, [this] { OnSave(); });
  MapCommand(mqd9::IDC_RTM_SCREEN_COPY, [this] { srvPrd_WndClip_Copy(m_hWnd); });
  MapCommand(mqd9::IDC_RTM_Y_FIT, [this] { OnYOptimize(); });
  MapCommand(mqd9::IDC_RTM_COMMENT, [this] { OnComment(); });
  MapCommand(mqd9::IDC_RTM_PARAM_INFO, [this] { OnParamInfo(); });
  MapCommand(mqd9::IDC_RTM_DETAILS, [this] { ToggleDetails(); });
  MapControl(fw::CBN_SELENDOK, mqd9::IDC_TRACE_VIEW_SELECTOR, [this] { OnViewSelect(); });
  MapNotify(fw::TCN_SELCHANGE, mqd9::IDC_RTM_TAB, [this](fw::NMHDR*, fw::LRESULT* r) {
    OnTabChange();
    if (r) *r = 0;
  });
  MapMessage(kSyncLabelBarMessage, [this](fw::WPARAM w, fw::LPARAM l) { return OnSyncLabelBar(w, l); });
  // The event number is captured by value, so each of the three handlers passes on its own event
  // to the one mouse method.
  for (int event : {g::kMouseDownEvent, g::kMouseMoveEvent, g::kMouseUpEvent})
    MapEvent(mqd9::IDC_RTM_GRAPH, event, [this, event](fw::DispArgs& args) { OnGraphMouse(event, args); });
}

// Tears down in dependency order: first the run, then the pages, the tables and the link, and the
// sample areas late, when neither the engine's thread nor a page can still reach them.
CRtmView::~CRtmView() {
  SRtmTrace_Data& t = T();
  // A view that goes while a trace runs stops the engine's thread and gives back what the run held.
  if (t.state != 0 || TrgEngine().ThreadRunning()) {
    std::uint16_t answer = 0;
    // The stop request needs an open link. Without one only the thread on this side is stopped.
    // The answer is not looked at, because the teardown goes on either way.
    if (m_bLinkOpen) TrgTraceCtrl(0, kTrgKindRealTime, &answer);
    TrgEngine().StopThread();
    ReleaseRun();
  }
  DestroyPages(m_pColour, m_pFft, m_pDisplayFit, m_pReference, m_pCurrent, m_pMonSetting);
  WriteChannelConfig();
  LetGoTables();
  if (m_bLinkOpen) CloseTraceLink();
  t.FreeAreas(kTrgKindRealTime);
  t.bankBuffer = nullptr;
  m_bmpIndicator.DeleteObject();
  m_bmpIndicatorIdle.DeleteObject();
  // The entry is cleared only if it is still this view's, so a view that registered later keeps
  // its own.
  if (t.view == this) t.view = nullptr;
}

void CRtmView::DoDataExchange(fw::CDataExchange* dx) {
  fw::CFormView::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_RTM_INDICATOR, m_wndIndicator);
  fw::DDX_Control(dx, mqd9::IDC_RTM_VCURSOR_BAR, m_wndVCursorBar);
  fw::DDX_Control(dx, mqd9::IDC_RTM_HCURSOR_BAR, m_wndHCursorBar);
  fw::DDX_Control(dx, mqd9::IDC_RTM_TIME_BAR, m_wndTraceBar);
  fw::DDX_Control(dx, mqd9::IDC_RTM_TAB, m_wndTab);
  ExchangeSharedControls(dx, mqd9::IDC_RTM_GRAPH, mqd9::IDC_RTM_GRID);
  fw::DDX_Control(dx, mqd9::IDC_RTM_PLOT_BAR, m_wndLabelBar);
  fw::DDX_Control(dx, mqd9::IDC_RTM_STATUS, m_wndStatus);
}

// The view may hang on a container document, whose real-time child is then taken, or directly on a
// real-time document. The result is null when neither fits, so callers must check it.
CRtmDoc* CRtmView::GetRtmDoc() const {
  auto* container = dynamic_cast<CTraceDoc*>(GetDocument());
  if (container) return dynamic_cast<CRtmDoc*>(container->GetChildDoc(TRACE_TYPE_REALTIME));
  return dynamic_cast<CRtmDoc*>(GetDocument());
}

// Each entry ties a tab's title to its dialog template and to the page object made in the
// constructor, so the three must be changed together.
std::vector<CTraceViewBase::TabPage> CRtmView::TabPages() const {
  return {{mqd9::IDS_TRACE_TAB_MONITOR, mqd9::IDD_RTM_MON_SETTING, m_pMonSetting},
          {mqd9::IDS_TRACE_TAB_CURRENT, mqd9::IDD_RTM_CURRENT_TRACE, m_pCurrent},
          {mqd9::IDS_TRACE_TAB_REFERENCE, mqd9::IDD_RTM_REFERENCE_TRACE, m_pReference},
          {mqd9::IDS_TRACE_TAB_REFERENCE_ADJUST, mqd9::IDD_RTM_DISPLAY_FIT, m_pDisplayFit},
          {mqd9::IDS_TRACE_TAB_FFT, mqd9::IDD_RTM_FFT, m_pFft},
          {mqd9::IDS_TRACE_TAB_COLOURS, mqd9::IDD_RTM_COLOUR, m_pColour}};
}

// ---- Initial update -------------------------------------------------------------------------------

void CRtmView::OnInitialUpdate() {
  // This runs the data exchange, which binds the control members to their windows. It has to come
  // first, since the steps below use those members.
  UpdateData(false);
  FitFrame();
  BuildPages();
  UpdateWaveNames();
  // Display settings that were changed before the graph could take them are applied now, and the
  // mark is cleared so that they are not applied twice.
  if (m_pMonSetting && m_pMonSetting->IsDisplayPending()) {
    ApplyDisplaySettings();
    GRefresh(0);
    m_pMonSetting->ClearDisplayPending();
  }
  if (!HasSamples()) T().comment.clear();
  SetGraphUnits();
  // Without samples the graph is set up on the zero areas. With samples this is skipped, because
  // OnUpdate at the end does the set-up from the loaded trace.
  if (!HasSamples()) ClearGraph();
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(0);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(0);
  InitCursors();
  SyncLabelBar();
  LayoutScrollBars();
  // The handle test keeps the button from being subclassed a second time if the initial update
  // runs again.
  if (GetDlgItem(mqd9::IDC_RTM_START_STOP) && !m_wndStartStop.m_hWnd)
    m_wndStartStop.SubclassDlgItem(mqd9::IDC_RTM_START_STOP, this);
  CollectDetails();
  m_wndIndicator.ShowWindow(fw::SW_HIDE);
  // The selector's rows are made two pixels higher than the indicator bitmap.
  FillViewSelector(m_bmpIndicator.GetBitmapDimension().cy + 2);
  SetStatus(mqd9::IDS_TRACE_STATUS_STARTED);
  SetupGrid();
  BeginLayout();
  // The base class's initial update is not called here, so a trace loaded earlier must be shown
  // explicitly. It comes last because it needs the pages, bars and grid from above.
  if (HasSamples()) OnUpdate(nullptr, 0, nullptr);
}

void CRtmView::FitFrame() {
  fw::CFrameWnd* frame = GetParentFrame();
  const win::ResDialog* tmpl = GetTemplate();
  if (!frame || !tmpl) return;
  const fw::CSize base = fw::TemplateBaseUnits(tmpl);
  const int screen_w = fw::GetSystemMetrics(fw::SM_CXSCREEN), screen_h = fw::GetSystemMetrics(fw::SM_CYSCREEN);
  // Horizontal dialog units are quarters of the base width: a template 400 units wide with a base
  // of 8 gives 400 * 8 / 4 = 800 pixels. The height does not come from the template but is one of
  // two fixed values.
  fw::CRect r(0, 0, tmpl->cx * base.cx / 4, screen_h <= kRtmSmallScreen ? 550 : 560);
  if (r.Width() > screen_w - 10) r.right = r.left + screen_w - 10;
  // Grows the rectangle from client size to window size, so it must come before the centring,
  // which works with the outer size.
  frame->CalcWindowRect(&r);
  r.OffsetRect((screen_w - r.Width()) / 2 - r.left, (screen_h - r.Height()) / 2 - r.top);
  r.bottom += 30;
  auto* child = dynamic_cast<fw::CMDIChildWnd*>(frame);
  // On a small screen the computed rectangle is not used; an MDI child is maximised instead, and
  // another kind of frame stays as it is.
  if (screen_h <= kRtmSmallScreen) {
    if (child) child->MDIMaximize();
  } else {
    frame->MoveWindow(r.left, r.top + 50, r.Width() - 5, r.Height());
  }
}

void CRtmView::OnViewSelect() {
  // The command is posted rather than sent, so it is handled after the selector's own notification
  // has returned. The selected index travels in the high word, next to the command id in the low
  // word. Without a selection the index is negative and nothing is posted.
  const int sel = m_wndSelector.GetCurSel();
  if (sel >= 0)
    PostMessage(fw::WM_COMMAND, fw::MAKEWPARAM(static_cast<fw::WORD>(mqd9::ID_TRACE_VIEW_SELECT), static_cast<fw::WORD>(sel)), 0);
}

void CRtmView::OnDestroy() {
  // The timer belongs to the window, so it is stopped while the handle is still valid and no
  // further poll is started during the teardown.
  KillTimer(kPollTimer);
  fw::CFormView::OnDestroy();
}

void CRtmView::SetStatus(int text_id) {
  if (m_wndStatus.m_hWnd) m_wndStatus.SetWindowText(fw::LoadString(static_cast<fw::UINT>(text_id)).c_str());
}

// ---- Document updates -----------------------------------------------------------------------------

void CRtmView::RefreshPanels(bool with_reference) {
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  // This reaches the reference page through the display-fit page, and needs only that page's
  // object, not its window.
  if (with_reference && m_pDisplayFit) m_pDisplayFit->RefreshReferencePageNow();
  if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  if (m_pDisplayFit && m_pDisplayFit->m_hWnd) m_pDisplayFit->Refresh();
}

void CRtmView::OnUpdate(fw::CView*, fw::LPARAM, fw::CObject*) {
  if (!m_hWnd) return;
  SRtmTrace_Data& t = T();
  // A reference whose conditions do not match ends the update here, after the message, with the
  // graph, bars and pages left as they were.
  if (m_pDisplayFit && !m_pDisplayFit->CheckConditions()) {
    fw::AfxMessageBox(fw::LoadString(mqd9::IDS_HTM_CONDITIONS_DIFFER).c_str(), fw::MB_OK);
    return;
  }
  // A loaded file's configuration copy is checked like the file's: a bad one takes the defaults.
  if (HasSamples() && !RtmConfigUsable(t.config)) {
    // The defaults go into all three copies, the working one, the one in the header and the
    // applied one, so that they do not disagree later.
    RtmResetConfig(t.config);
    t.header.config = t.config;
    t.appliedConfig = t.config;
  }
  if (!HasSamples()) return;
  SetTraceShown(true);
  m_nScrollStart = 0;
  const std::uint32_t count = GetDataCount();
  // The last index is count - 1. Zero is handled apart because the count is unsigned and 0 - 1
  // would wrap round.
  const int last = count > 0 ? static_cast<int>(count) - 1 : 0;
  if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.EnableWindow(true);
    m_wndTraceBar.SetScrollRange(0, last);
    m_wndTraceBar.SetScrollPos(0);
  }
  if (m_wndVCursorBar.m_hWnd) {
    m_wndVCursorBar.SetScrollRange(0, last);
    m_wndVCursorBar.SetScrollPos(0);
  }
  if (m_wndHCursorBar.m_hWnd) {
    m_wndHCursorBar.SetScrollRange(0, g::kHCursorMax);
    m_wndHCursorBar.SetScrollPos(0);
  }
  // The style is set before the trigger and cursor properties, and the arrays follow with
  // ApplyGraphChannels. The redraw stands at the end, when everything it shows is in place.
  InitGraphStyle();
  if (t.header.trigger_found) {
    GSet(g::kTriggerPosition, TraceInt(static_cast<int>(t.header.trigger_index)));
    if (t.header.trigger_channel > 0) GSet(g::kTriggerChannel, TraceInt(t.header.trigger_channel));
  }
  ResetCursors();
  // A loaded trace is drawn whole, not to the count of the last run.
  GSet(g::kRunningCount, TraceInt(static_cast<int>(RecordedCount())));
  // The bank buffers are taken as they stand in the block, missing digital data may raise a
  // warning, and the graph is refreshed.
  ApplyGraphChannels(true, false, true);
  SetDisplayStart(0, 0);
  RefreshPanels(!ReferenceShown());
  if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->Refresh();
  FillChannelGrid(-1, -1);
  GRefresh(1);
}

void CRtmView::SetPrintTriggerInfo() {
  // Works out the trigger text for the printout row by row. Every row is reported, those without
  // an analog trigger with a raw value of 0. The configuration is copied into the header at the
  // end, so the header carries the print value and unit too.
  TRACE_CHANNEL_CONFIG& c = T().config;
  for (int i = 0; i < kTraceChannelRows; ++i) {
    int raw = 0;
    if (i < c.analog_count && c.analog_count > 0 && c.trigger_flag[i] != 0) {
      // If no signal source is found for the channel, the unit stays empty and the level is used
      // as stored. For zero and positive values the rounding below changes nothing: 7 gives 38 / 5
      // = 7.
      raw = c.trigger_level[i];
      std::string unit;
      if (const TRACE_SIGNAL_SOURCE* source = LookupSignalSource(c.source[i]))
        Channels().RawToPhysical(raw, source->code, &unit, true);
      // Integer division truncates toward zero: -1 prints 0, -10 prints -9.
      c.print_trigger_value = static_cast<std::int16_t>((5 * raw + 3) / 5);
      PrdSetText(c.print_trigger_unit, unit);
    }
    setWaveInfForPrintTrgInf(kTrgKindRealTime, i, c.kind[i], c.trigger_flag[i], c.edge[i], raw, c.print_trigger_value,
                             PrdGetText(c.print_trigger_unit).c_str());
  }
  T().header.config = c;
}

void CRtmView::SetTraceShown(bool shown) {
  // The graph's flag and the document's are changed together here, so that both agree on whether
  // there is a trace. A view without a real-time document sets just the graph's.
  GSet(g::kCurrentDrawn, Variant(shown));
  if (CRtmDoc* doc = GetRtmDoc()) doc->SetDataPresent(shown);
}

// ---- The grid ---------------------------------------------------------------------------------------

STraceGridHost CRtmView::GridHost() {
  // Bundles what the grid code needs from the view. The run state and the reference flag are read
  // at this moment, so a host should be built afresh for each use. The callbacks hold the view's
  // pointer and must not outlive it.
  return {m_wndGrid,
          *this,
          T(),
          RowCount(),
          T().state == 1,
          ReferenceShown(),
          [this] { return ConfirmClearTrace(); },
          [this] {
            // When the settings page has a window, it applies the display itself; otherwise the
            // view does the same job from the configuration. The label bar and scroll bars follow
            // in both cases, since the rows may have changed.
            if (m_pMonSetting && m_pMonSetting->m_hWnd) {
              m_pMonSetting->ApplyDisplay();
            } else {
              ApplyDisplaySettings();
              GRefresh(1);
            }
            SyncLabelBar();
            LayoutScrollBars();
          },
          [this] { ApplyChannelChange(&m_wndGrid); },
          [this](int r, int c) { FillChannelGrid(r, c); }};
}

bool CRtmView::ConfirmClearTrace() {
  // With no samples there is nothing to lose, so the answer is yes without a question. Otherwise
  // anything but OK counts as a refusal.
  if (T().header.data_count == 0) return true;
  return fw::AfxMessageBox(fw::LoadString(mqd9::IDS_HTM_CLEAR_TRACE_ASK).c_str(), fw::MB_OKCANCEL) == fw::IDOK;
}

void CRtmView::SetChannelCounts(int analog, int digital) {
  ChangeChannelCounts(analog, digital);
}

void CRtmView::ApplyChannelChange(fw::CWnd* sender) {
  // The sender is the window where the change was made. It is left out of the refill below, since
  // it already shows the change and would otherwise be rewritten in the middle of its own edit. A
  // null sender refreshes both the grid and the page.
  BuildTraceParameter();
  ResetTrace();
  if (sender != &m_wndGrid) FillChannelGrid(-1, -1);
  // The page shows a change that came from elsewhere (the grid, a caller).
  if (m_pMonSetting && m_pMonSetting->m_hWnd && sender != m_pMonSetting) m_pMonSetting->Refresh();
}

void CRtmView::LockChannelSettings(bool lock) {
  SetGridColumnsGrey(lock);
  if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->EnableSettings(lock);
}

// Drops the measured and the reference trace but keeps the configuration, which becomes the
// applied one. The record is emptied by its count; its sample area is not freed here.
void CRtmView::ResetTrace() {
  SRtmTrace_Data& t = T();
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  t.appliedConfig = t.config;
  UpdateWaveNames();
  // The old sample counts still stand at this point, so the check is skipped to avoid a warning
  // about a trace that is about to go, and no redraw is asked for. This call also gives the graph
  // a count address, so the address can be dropped only after it.
  ApplyGraphChannels(false, true, false);
  t.state = 0;
  t.header.data_count = 0;
  t.record.count = 0;
  SetTraceShown(false);
  t.refRecord.count = 0;
  t.refShown = 0;
  if (m_pDisplayFit) m_pDisplayFit->SetReferenceShown(0);
  ResetCursors();
  for (fw::CScrollBar* bar : {&m_wndTraceBar, &m_wndVCursorBar, &m_wndHCursorBar})
    if (bar->m_hWnd) bar->SetScrollPos(0);
  // Refreshed again now that the counts are zero, so that the pages show the empty state.
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  if (m_pReference && m_pReference->m_hWnd) m_pReference->Refresh();
  if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  // The count's address is dropped (the name text of the original was this address).
  if (HasGraph()) m_wndGraph.SetAddress(g::kRealTimeCount, nullptr);
  GSet(g::kTriggerPosition, TraceInt(-1));
  SetTraceShown(false);
  m_nLastCount = 0;
  m_bFirstDisplay = 0;
  InitGraphStyle();
  std::memset(t.monitorBlock, 0, sizeof t.monitorBlock);
  GRefresh(1);
  SyncLabelBar();
  LayoutScrollBars();
}

// ---- The graph ----------------------------------------------------------------------------------------

void CRtmView::InitGraphStyle() {
  ApplyGraphStyle();
  GSet(g::kGridSwitchX, TraceInt(1));
  ApplyRowDisplay(T().config);
}

// Brings the graph in line with the configuration. With stored_bank the bank buffers in the block
// are kept, otherwise they are fetched anew; skip_check silences both warnings; refresh redraws at
// the end. Without a graph nothing happens, not even the header fields are set.
void CRtmView::ApplyGraphChannels(bool stored_bank, bool skip_check, bool refresh) {
  if (!HasGraph()) return;
  SRtmTrace_Data& t = T();
  const TRACE_CHANNEL_CONFIG& c = t.config;
  t.header.x_unit = 1;
  GSet(g::kXUnit, TraceInt(1));
  GSet(g::kChannelsSetUp, Variant(true));
  for (fw::DISPID id : g::kChannelSetUpOff) GSet(id, Variant(false));
  for (fw::DISPID id : g::kChannelSetUpOn) GSet(id, Variant(true));
  SetGraphChannels(c);
  const float s = UpdateSamplingTime();
  for (fw::DISPID id : g::kScaleStyle) GSet(id, TraceInt(1));
  GSet(g::kShownLeft, Variant(0.0f));
  // The shown width ends at the last sample, one sampling step short of the full axis. With a 1000
  // ms axis and a 10 ms step there are 100 samples from 0 to 990, so the width is 990, while the
  // grid step stays a tenth of the full axis, 100.
  m_fTimeAxisMs = GetTimeAxisWidth();
  m_fStopTime = m_fTimeAxisMs - s;
  GSet(g::kShownWidth, Variant(static_cast<float>(m_fStopTime)));
  t.header.x_scale_max = static_cast<std::int16_t>(m_fStopTime);
  t.header.x_grid = static_cast<std::int16_t>(10 * s);
  GSet(g::kGridStepX, Variant(static_cast<float>(m_fTimeAxisMs / 10)));
  GSet(g::kXLabelStep, TraceInt(2));
  GSet(g::kDisplayMode, TraceInt(g::kModeRealTime));
  GSet(g::kSubMode, TraceInt(0));
  for (fw::DISPID id : g::kDigitalStyle) GSet(id, TraceInt(0));
  // Every array the graph may draw is the record's or the zero area.
  STrgDigital_Data data = t.digitalData, glitch = t.digitalGlitch;
  const int digital = std::clamp<int>(c.digital_count, 0, kTraceDigitalMax);
  // The gaps are filled in local copies, so the record itself still tells which lines have data.
  // The second limit keeps the index inside the arrays should there be more lines than arrays.
  for (int line = 0; line < kRtmDigitalLines; ++line) {
    if (line >= kTrgDigitalArrays) break;
    if (!data.bits[line]) data.bits[line] = zero_bits_.data();
    if (!glitch.bits[line]) glitch.bits[line] = zero_bits_.data();
  }
  // Tests the record and not the local copy, whose empty lines already point at the zero area and
  // would hide the gap.
  const bool missing_digital = digital > 0 && HasSamples() && !t.digitalData.bits[0];
  SetGraphArrays(c, t.record, data, glitch);
  // Runs after SetGraphArrays, so that an analog channel without an area ends up on the zero area
  // instead of what the record gave.
  for (int ch = 0; ch < kTraceAnalogMax; ++ch)
    if (!TrgArray(&t.record, ch)) m_wndGraph.SetAddress(g::kSamples[static_cast<std::size_t>(ch)], zero_samples_.data());
  if (missing_digital && !skip_check) srvUieWarnBoxId(mqd9::IDS_TRACE_DIGITAL_AREA_MISSING);
  // The graph gets the address of the count, not its value. The choice between the digital and the
  // analog count must match the one in RecordedCount.
  m_wndGraph.SetAddress(g::kRealTimeCount, digital > 0 ? &t.digitalData.count : &t.record.count);
  SetGraphSources(c);
  GSet(g::kRealTimeSetUp[0], TraceInt(10));
  GSet(g::kRealTimeStyle, Variant(true));
  GSet(g::kRealTimeSetUp[1], TraceInt(10));
  if (!stored_bank) {
    t.bankBuffer = getBankBuff();
    t.refBankBuffer = getRefBankBuff();
  }
  // A null buffer is not passed on; the graph then keeps the address it had.
  if (t.bankBuffer) m_wndGraph.SetAddress(g::kBankFlags, t.bankBuffer);
  if (t.refBankBuffer) m_wndGraph.SetAddress(g::kRefBankFlags, t.refBankBuffer);
  GSet(g::kRestartMark, TraceInt(0));
  if (!refresh) return;
  const std::int32_t result = GRefresh(0);
  if (result != 0 && !skip_check) {
    // The resource text serves as the format and must take exactly one int. A longer message is
    // cut to the buffer.
    char text[256];
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_TRACE_GRAPH_ERROR).c_str(), static_cast<int>(result));
    srvUieWarnBox(text);
  }
}

std::uint32_t CRtmView::RecordedCount() const {
  // As soon as a digital line is configured, the digital area's count stands for the whole record.
  const SRtmTrace_Data& t = T();
  return t.config.digital_count > 0 ? t.digitalData.count : t.record.count;
}

void CRtmView::UpdateGraphData() {
  // Draws what has arrived since the last call in one of three ways: a full set-up for the first
  // display, a full redraw once the ring has shifted, or just the new samples. A count above the
  // limit is reported and nothing is drawn.
  const std::uint32_t count = RecordedCount();
  GSet(g::kRunningCount, TraceInt(static_cast<int>(count)));
  if (count > kRtmMaxSamples) {
    srvUieWarnBoxId(mqd9::IDS_RTM_DATA_ERROR);
    return;
  }
  if (m_bFirstDisplay) {
    m_bFirstDisplay = 0;
    GCall(g::kResetDisplay, {TraceInt(0)});
    ApplyGraphChannels(false, false, true);
    GRefresh(0);
    if (count > 0) UpdateCursorValues(static_cast<int>(count) - 1);
  } else if (m_wTrgSts & kTrgShifted) {
    // After a shift, samples already drawn stand at other places, so adding new ones would not be
    // enough. Clearing only this bit keeps the other status bits and lets the next call draw
    // incrementally again.
    ApplyGraphChannels(false, false, true);
    ResetOffRingBuffSts();
    m_wTrgSts = static_cast<std::uint16_t>(m_wTrgSts & ~kTrgShifted);
  } else {
    GCall(g::kDrawNew, {});
  }
}

// Applies the row display, time axis and sources without touching the sample arrays or the left
// edge, so the shown position is kept. The redraw is left to the caller.
void CRtmView::ApplyDisplaySettings() {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  ApplyRowDisplay(c);
  const double s = GetSamplingTime();
  m_fTimeAxisMs = GetTimeAxisWidth();
  m_fStopTime = m_fTimeAxisMs - s;
  GSet(g::kShownWidth, Variant(static_cast<float>(m_fStopTime)));
  GSet(g::kGridStepX, Variant(static_cast<float>(m_fTimeAxisMs / 10)));
  T().header.x_scale_max = static_cast<std::int16_t>(m_fStopTime);
  GSet(g::kXLabelStep, TraceInt(2));
  SetGraphSources(c);
}

void CRtmView::ClearGraph() {
  SRtmTrace_Data& t = T();
  InitGraphStyle();
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  // The digital areas are emptied before the set-up, which then points every line at the zero
  // area. The bank buffers are kept and no warning is given.
  t.digitalData = STrgDigital_Data{};
  t.digitalGlitch = STrgDigital_Data{};
  ApplyGraphChannels(true, true, false);
  GSet(g::kTriggerPosition, TraceInt(-1));
  GRefresh(0);
  GCall(g::kResetDisplay, {TraceInt(0)});
  m_bFirstDisplay = 0;
}

void CRtmView::SetGraphUnits() {
  std::vector<std::string> labels;
  // A label's place in the array is its unit index, so the order must be kept.
  for (int i = 0; i < 16; ++i) labels.push_back(Channels().UnitLabel(i));
  GCall(g::kSetUnitLabels, {Variant(std::shared_ptr<fw::DispObject>(std::make_shared<ocx::StringArray>(labels)))});
}

void CRtmView::SetDisplayStart(std::int64_t start, std::int64_t delta) {
  const std::int64_t count = GetDataCount();
  // Keeps the first shown sample within the record. With 100 samples, a start of 90 and a delta of
  // 20 give 99; with an empty record the upper bound is 0 and so is the result.
  const std::int64_t first = std::clamp<std::int64_t>(start + delta, 0, std::max<std::int64_t>(0, count - 1));
  m_nScrollStart = static_cast<std::uint32_t>(first);
  T().header.display_start = static_cast<std::uint32_t>(first * static_cast<std::int64_t>(GetSamplingTime()));
  if (fw::CWnd* edit = GetDlgItem(mqd9::IDC_RTM_FIRST_SHOWN)) edit->SetWindowText(std::to_string(first).c_str());
}

void CRtmView::UpdateDisplayStart() {
  const double s = GetSamplingTime();
  T().header.sample_ms = static_cast<std::int16_t>(s);
  const double left = HasGraph() ? GGet(g::kShownLeft).ToDouble() : 0.0;
  // The small addition makes up for rounding in the division: a quotient of 2.9999999 would
  // otherwise be cut to 2 instead of 3. A left edge below zero counts as 0.
  SetDisplayStart(static_cast<std::int64_t>(std::max(0.0, left / s + 1e-6)), 0);
}

void CRtmView::UpdateScrollRanges() {
  const std::uint32_t count = GetDataCount();
  const int last = count > 0 ? static_cast<int>(count) - 1 : 0;
  // Finds the first sample of the last, possibly partly filled screen. With 2500 samples and 1000
  // per screen, last is 2499 and the screen starts at 2499 - 499 = 2000. The lower bound of 1
  // prevents a division by zero in the remainder.
  const int per_screen = std::max(1, static_cast<int>(GetTimeAxisWidth() / GetSamplingTime()));
  const int screen = last - last % per_screen;
  if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.EnableWindow(true);
    m_wndTraceBar.SetScrollRange(0, last);
    m_wndTraceBar.SetScrollPos(screen);
  }
  // The graph shows where the bar stands, with every sample of the record
  // (the last poll may have drawn fewer than the run took in the end).
  GSet(g::kRunningCount, TraceInt(static_cast<int>(RecordedCount())));
  GSet(g::kShownLeft, Variant(static_cast<float>(screen * GetSamplingTime())));
  SetDisplayStart(screen, 0);
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollRange(0, last);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollRange(0, g::kHCursorMax);
  // Both vertical cursors go to the last sample, which lies on the screen chosen above. The
  // horizontal ones return to their saved places, held within the graph's range.
  m_nVCursorA = m_nVCursorB = last;
  const float at = static_cast<float>(last * GetSamplingTime());
  GSet(g::kVCursorXA, Variant(at));
  GSet(g::kVCursorXB, Variant(at));
  const SRtmTrace_Data& t = T();
  m_nHCursorA = std::clamp<int>(t.savedSelection[5], 0, g::kHCursorMax);
  m_nHCursorB = std::clamp<int>(t.savedSelection[6], 0, g::kHCursorMax);
  GSet(g::kHCursorPosA, TraceInt(m_nHCursorA));
  GSet(g::kHCursorPosB, TraceInt(m_nHCursorB));
  RefreshPanels(false);
  GRefresh(0);
}

// ---- Commands ---------------------------------------------------------------------------------------

void CRtmView::OnComment() {
  // A fresh dialog for every click.
  if (!m_pComment) m_pComment = new CRtmComment(nullptr);
  // DoModal returns when the dialog has been closed, so the object can be deleted right after it.
  // The null pointer makes the next click build a new one.
  m_pComment->DoModal();
  delete m_pComment;
  m_pComment = nullptr;
}

void CRtmView::OnParamInfo() {
  if (!m_pParamInfo) m_pParamInfo = new CRtmParamInfo(nullptr);
  m_pParamInfo->DoModal();
  delete m_pParamInfo;
  m_pParamInfo = nullptr;
}
