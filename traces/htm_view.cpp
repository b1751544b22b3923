// The historical trace view: construction and destruction, the initial
// update, document updates, clearing, the tab pages, the details area, the
// commands of the view and printing. The acquisition, the grid and the graph
// have files of their own (htm_acquisition.cpp, htm_grid.cpp, htm_graph.cpp).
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
#include "traces/save_type_dlg.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CHtmView, fw::CFormView)

namespace g = ocx::graph;

namespace {
constexpr int kSmallScreen = 600;
// The graph's smallest height when the view is lower than the form (pixels):
// its axis stays in the view down to it.
constexpr int kSmallestGraphHeight = 200;
}  // namespace

CHtmView::CHtmView() : fw::CFormView(mqd9::IDD_HTM_VIEW), CHtmChannelConfig(gHtmTrace) {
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
    ReadConfigFile();
  }
  if (!TrgArray(&t.refRecord, 0)) t.refRecord = STrgTrace_Data{};
  t.para.word[0] = static_cast<std::uint16_t>(t.para.word[0] & ~0x0080);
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
  MapMessage(fw::WM_USER + 1, [this](fw::WPARAM w, fw::LPARAM l) { return OnSyncLabelBar(w, l); });
  for (int event : {g::kMouseDownEvent, g::kMouseMoveEvent, g::kMouseUpEvent})
    MapEvent(mqd9::IDC_HTM_GRAPH, event, [this, event](fw::DispArgs& args) { OnGraphMouse(event, args); });
}

CHtmView::~CHtmView() {
  SHtmTrace_Data& t = T();
  // A view that goes during a run stops its worker and waits for it.
  if (worker_.Joinable()) {
    TrgEngine().control[0] = kTrgCtrlStop;
    TrgEngine().WakePauses();
    worker_.Join();
  }
  // A run that never reached its end gives back what it held.
  if (t.state != 0) {
    t.state = 0;
    t.stopRequested = 0;
    gwCommActivity = static_cast<std::uint16_t>(gwCommActivity & ~kCommHistoricalTrace);
    ReleaseStationLock();
  }
  for (fw::CDialog* page : std::initializer_list<fw::CDialog*>{m_pMonSetting, m_pCurrent, m_pReference, m_pDisplayFit,
                                                                m_pFft, m_pColour}) {
    if (page && page->m_hWnd) page->DestroyWindow();
    delete page;
  }
  m_pMonSetting = nullptr;
  m_pCurrent = nullptr;
  m_pReference = nullptr;
  m_pDisplayFit = nullptr;
  m_pFft = nullptr;
  m_pColour = nullptr;
  WriteConfigFile();
  t.signalTable.clear();
  t.signalCount = 0;
  t.flagTable.clear();
  t.flagGroupCount = 0;
  BindHelper();
  if (m_bLinkOpen) CloseLink();
  if (TrgArray(&t.record, 0)) {
    DeleteIDTraceArea(1, kTrgKindHistorical);
    TrgEngine().FreeArrays(&t.record);
    t.record = STrgTrace_Data{};
  }
  if (TrgArray(&t.refRecord, 0)) {
    DeleteRefIDTraceArea(1, kTrgKindHistorical);
    TrgEngine().FreeArrays(&t.refRecord);
    t.refRecord = STrgTrace_Data{};
  }
  m_bmpBlink.DeleteObject();
  m_bmpIcon.DeleteObject();
  for (fw::CPictureHolder& p : m_LineSample) p.CreateEmpty();
  m_DetailIds.clear();
  m_FollowerIds.clear();
  if (t.view == this) t.view = nullptr;
}

void CHtmView::DoDataExchange(fw::CDataExchange* dx) {
  fw::CFormView::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_TRACE_STATUS_ICON, m_wndStatusIcon);
  fw::DDX_Control(dx, mqd9::IDC_HTM_TAB, m_wndTab);
  fw::DDX_Control(dx, mqd9::IDC_HTM_STATUS, m_wndStatus);
  fw::DDX_Control(dx, mqd9::IDC_HTM_VCURSOR_BAR, m_wndVCursorBar);
  fw::DDX_Control(dx, mqd9::IDC_HTM_TRACE_BAR, m_wndTraceBar);
  // The outside controls only when they are there (a program that registered none gets placeholders).
  auto hosted = [this](int id) {
    fw::CWnd* w = GetDlgItem(id);
    return w && w->GetOutsideControl();
  };
  if (hosted(mqd9::IDC_HTM_GRAPH)) fw::DDX_Control(dx, mqd9::IDC_HTM_GRAPH, m_wndGraph);
  fw::DDX_Control(dx, mqd9::IDC_HTM_HCURSOR_BAR, m_wndHCursorBar);
  if (hosted(mqd9::IDC_HTM_GRID)) fw::DDX_Control(dx, mqd9::IDC_HTM_GRID, m_wndGrid);
  fw::DDX_Control(dx, mqd9::IDC_TRACE_VIEW_SELECTOR, m_wndSelector);
  fw::DDX_Control(dx, mqd9::IDC_HTM_LABEL_BAR, m_wndLabelBar);
}

CHtmDoc* CHtmView::GetHtmDoc() const {
  if (m_pDoc) return m_pDoc;
  auto* container = dynamic_cast<CTraceDoc*>(GetDocument());
  if (container) return dynamic_cast<CHtmDoc*>(container->GetChildDoc(TRACE_TYPE_HISTORICAL));
  return dynamic_cast<CHtmDoc*>(GetDocument());
}

float CHtmView::UpdateSamplingTime() {
  const double ms = HtmSamplingMs(T().config.sampling_code);
  T().header.sample_ms = static_cast<std::int16_t>(ms);
  GSet(g::kSampleDistance, fw::Variant(static_cast<float>(ms)));
  return static_cast<float>(ms);
}

double CHtmView::TimeAxisMs() const { return HtmTimeAxisMs(T().config.time_axis_code); }

float CHtmView::GetAmplitudeRatio(int code) { return code >= 0 && code < 50 ? (50 - code) * 0.02f : 1.0f; }

// ---- Graph calls ------------------------------------------------------------------------------

bool CHtmView::HasGraph() const { return m_wndGraph.m_hWnd && m_wndGraph.GetOutsideControl(); }

void CHtmView::GSet(fw::DISPID id, const fw::Variant& value) {
  if (HasGraph()) m_wndGraph.SetProperty(id, value);
}

fw::Variant CHtmView::GGet(fw::DISPID id) { return HasGraph() ? m_wndGraph.GetProperty(id) : fw::Variant(); }

std::int32_t CHtmView::GRefresh(std::int32_t changed) { return HasGraph() ? m_wndGraph.Refresh(changed) : 0; }

std::int32_t CHtmView::GCall(fw::DISPID id, std::vector<fw::Variant> args) {
  return HasGraph() ? m_wndGraph.InvokeHelper(id, fw::DISPATCH_METHOD, args).ToLong() : 0;
}

// ---- Initial update ---------------------------------------------------------------------------

void CHtmView::OnInitialUpdate() {
  m_pDoc = GetHtmDoc();
  UpdateData(false);
  PlaceFrame();
  BuildPages();
  SetWaveNames();
  GSet(g::kRestartMark, fw::Variant(std::int32_t{0}));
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
  if (m_bTraceShown) {
    m_bTraceShown = false;
    UpdateCursorValues(0);
  } else if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.SetScrollRange(0, 100);
    m_wndTraceBar.EnableWindow(false);
  }
  if (!HasSamples()) ResetGraphData();
  m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
  GSet(g::kVCursorXA, fw::Variant(0.0f));
  GSet(g::kVCursorXB, fw::Variant(0.0f));
  GSet(g::kHCursorPosA, fw::Variant(std::int32_t{0}));
  GSet(g::kHCursorPosB, fw::Variant(std::int32_t{0}));
  GSet(g::kVCursorShownA, fw::Variant(true));
  GSet(g::kVCursorShownB, fw::Variant(true));
  GSet(g::kHCursorShownA, fw::Variant(false));
  GSet(g::kHCursorShownB, fw::Variant(false));
  GRefresh(1);
  SyncLabelBar();
  LayoutScrollBars();
  if (fw::CWnd* button = GetDlgItem(mqd9::IDC_HTM_START_STOP); button && !m_wndStartStop.m_hWnd)
    m_wndStartStop.SubclassDlgItem(mqd9::IDC_HTM_START_STOP, this);
  CollectDetails();
  m_wndStatusIcon.ShowWindow(fw::SW_HIDE);
  if (m_wndSelector.m_hWnd) {
    m_wndSelector.SetItemHeight(-1, m_bmpIcon.GetBitmapDimension().cy + 2);
    m_wndSelector.SetItemHeight(0, m_bmpIcon.GetBitmapDimension().cy + 2);
    m_wndSelector.ResetContent();
    m_wndSelector.AddBitmapItem(mqd9::IDB_TRACE_SELECT_REALTIME);
    m_wndSelector.AddBitmapItem(mqd9::IDB_TRACE_SELECT_HISTORICAL);
    m_wndSelector.SetCurSel(1);
    m_wndSelector.SetFocus();
  }
  SetupGrid();
  form_ = laid_out_ = GetTotalSize();
  if (m_wndGraph.m_hWnd) graph_slack_ = std::max(0, m_wndGraph.GetWindowRect().Height() - kSmallestGraphHeight);
  if (m_wndGrid.m_hWnd && m_wndGrid.GetCols() > 0) grid_last_col_ = m_wndGrid.GetColWidth(m_wndGrid.GetCols() - 1);
  LayoutToView();
  // A trace loaded before the view was shown.
  if (HasSamples()) OnUpdate(nullptr, 0, nullptr);
}

void CHtmView::PlaceFrame() {
  fw::CFrameWnd* frame = GetParentFrame();
  const win::ResDialog* tmpl = GetTemplate();
  if (!frame || !tmpl) return;
  const fw::CSize base = fw::TemplateBaseUnits(tmpl);
  fw::CRect r(0, 0, tmpl->cx * base.cx / 4, tmpl->cy * base.cy / 8);
  const int screen_w = fw::GetSystemMetrics(fw::SM_CXSCREEN), screen_h = fw::GetSystemMetrics(fw::SM_CYSCREEN);
  r.bottom = r.top + (screen_h <= kSmallScreen ? 550 : 570);
  if (r.Width() > screen_w) r.right = r.left + screen_w - 10;
  frame->CalcWindowRect(&r);
  if (fw::CWnd* owner = frame->GetParent()) owner->CalcWindowRect(&r);
  r.OffsetRect((screen_w - r.Width()) / 2 - r.left, (screen_h - r.Height()) / 2 - r.top);
  r.bottom += 30;
  auto* child = dynamic_cast<fw::CMDIChildWnd*>(frame);
  if (screen_h <= kSmallScreen) {
    if (child) child->MDIMaximize();
  } else {
    frame->MoveWindow(r.left, r.top, r.Width() - 5, r.Height() - 50);
  }
}

void CHtmView::BuildPages() {
  if (!m_wndTab.m_hWnd) return;
  const int titles[kPageCount] = {mqd9::IDS_TRACE_TAB_MONITOR,           mqd9::IDS_TRACE_TAB_CURRENT,
                                  mqd9::IDS_TRACE_TAB_REFERENCE,         mqd9::IDS_TRACE_TAB_REFERENCE_ADJUST,
                                  mqd9::IDS_TRACE_TAB_FFT,               mqd9::IDS_TRACE_TAB_COLOURS};
  const fw::UINT ids[kPageCount] = {mqd9::IDD_HTM_MON_SETTING, mqd9::IDD_HTM_CURRENT_TRACE, mqd9::IDD_HTM_REFERENCE_TRACE,
                                    mqd9::IDD_HTM_DISPLAY_FIT, mqd9::IDD_HTM_FFT,            mqd9::IDD_HTM_COLOUR};
  fw::CDialog* pages[kPageCount] = {m_pMonSetting, m_pCurrent, m_pReference, m_pDisplayFit, m_pFft, m_pColour};
  m_wndTab.DeleteAllItems();
  for (int i = 0; i < kPageCount; ++i) m_wndTab.InsertItem(i, fw::LoadString(static_cast<fw::UINT>(titles[i])).c_str());
  fw::CRect area = m_wndTab.GetWindowRect();
  ScreenToClient(&area);
  m_wndTab.AdjustRect(false, &area);
  for (int i = 0; i < kPageCount; ++i) {
    if (!pages[i]->m_hWnd) pages[i]->Create(ids[i], this);
    if (!pages[i]->m_hWnd) continue;
    pages[i]->SetWindowPos(&m_wndTab, area.left, area.top, area.Width(), area.Height(), fw::SWP_NOZORDER);
    pages[i]->ShowWindow(i == 0 ? fw::SW_SHOW : fw::SW_HIDE);
  }
  m_wndTab.SetCurSel(0);
}

void CHtmView::OnTabChange() {
  const int sel = m_wndTab.GetCurSel();
  fw::CDialog* pages[kPageCount] = {m_pMonSetting, m_pCurrent, m_pReference, m_pDisplayFit, m_pFft, m_pColour};
  for (int i = 0; i < kPageCount; ++i)
    if (pages[i]->m_hWnd) pages[i]->ShowWindow(i == sel ? fw::SW_SHOW : fw::SW_HIDE);
}

void CHtmView::OnSelectView() {
  const int sel = m_wndSelector.GetCurSel();
  if (sel >= 0) PostMessage(fw::WM_COMMAND, static_cast<fw::WPARAM>(mqd9::ID_TRACE_VIEW_SELECT + sel), 0);
}

void CHtmView::OnShowWindow(bool show, fw::UINT status) {
  fw::CFormView::OnShowWindow(show, status);
  if (m_wndSelector.m_hWnd && m_wndSelector.GetCount() > 1) m_wndSelector.SetCurSel(1);
}

void CHtmView::OnDestroy() {
  KillTimer(kStatusTimer);
  fw::CFormView::OnDestroy();
}

// ---- The details area -------------------------------------------------------------------------

void CHtmView::CollectDetails() {
  if (details_collected_) return;
  fw::CWnd* anchor = GetDlgItem(mqd9::IDC_HTM_DETAILS_ANCHOR);
  fw::CWnd* button = GetDlgItem(mqd9::IDC_HTM_DETAILS);
  if (!anchor || !button) return;
  details_collected_ = true;
  fw::CRect a = anchor->GetWindowRect();
  ScreenToClient(&a);
  for (fw::CWnd* child = GetWindow(fw::GW_CHILD); child; child = child->GetWindow(fw::GW_HWNDNEXT)) {
    const int id = child->GetDlgCtrlID();
    if (child == anchor || id == 0) continue;
    if (dynamic_cast<fw::CDialog*>(child)) continue;  // the pages move with the tab control
    fw::CRect r = child->GetWindowRect();
    ScreenToClient(&r);
    if (r.top > a.top && r.top <= a.bottom) m_DetailIds.push_back(id);
    else if (r.top > a.bottom) m_FollowerIds.push_back(id);
  }
  const std::string caption = button->GetWindowText();
  const std::size_t slash = caption.find('/');
  m_strShowDetails = caption.substr(0, slash);
  m_strHideDetails = slash == std::string::npos ? caption : caption.substr(slash + 1);
  button->SetWindowText(m_strHideDetails.c_str());
  m_bDetailsCollapsed = 0;
}

void CHtmView::ToggleDetails() {
  fw::CWnd* anchor = GetDlgItem(mqd9::IDC_HTM_DETAILS_ANCHOR);
  fw::CWnd* button = GetDlgItem(mqd9::IDC_HTM_DETAILS);
  if (!anchor || !button || !details_collected_) return;
  m_bDetailsCollapsed = m_bDetailsCollapsed ? 0 : 1;
  const bool collapse = m_bDetailsCollapsed != 0;
  button->SetWindowText((collapse ? m_strShowDetails : m_strHideDetails).c_str());
  button->SetFocus();
  fw::CRect a = anchor->GetWindowRect();
  const int dy = a.Height();
  form_.cy += collapse ? -dy : dy;
  laid_out_.cy += collapse ? -dy : dy;
  SetScrollSizes(fw::MM_TEXT, laid_out_);
  for (int id : m_DetailIds)
    if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(collapse ? fw::SW_HIDE : fw::SW_SHOW);
  for (int id : m_FollowerIds) {
    fw::CWnd* w = GetDlgItem(id);
    if (!w) continue;
    fw::CRect r = w->GetWindowRect();
    ScreenToClient(&r);
    r.OffsetRect(0, collapse ? -dy : dy);
    w->MoveWindow(r);
  }
  LayoutToView();
  Invalidate();
}

void CHtmView::OnSize(fw::UINT type, int cx, int cy) {
  fw::CFormView::OnSize(type, cx, cy);
  if (type != fw::SIZE_MINIMIZED) LayoutToView();
}

void CHtmView::LayoutToView() {
  if (form_.cx <= 0 || !m_wndGraph.m_hWnd) return;
  // The view's whole area without its own scroll bars, then less the bars
  // that the smallest form needs there.
  const fw::CRect c = GetClientRect();
  const fw::DWORD style = GetStyle();
  const int bar_w = fw::GetSystemMetrics(fw::SM_CXVSCROLL), bar_h = fw::GetSystemMetrics(fw::SM_CYHSCROLL);
  int w = c.Width() + ((style & fw::WS_VSCROLL) ? bar_w : 0), h = c.Height() + ((style & fw::WS_HSCROLL) ? bar_h : 0);
  const int min_w = form_.cx, min_h = form_.cy - graph_slack_;
  bool horizontal = min_w > w;
  if (horizontal) h -= bar_h;
  if (min_h > h) {
    w -= bar_w;
    if (!horizontal && min_w > w) h -= bar_h;
  }
  const fw::CSize want(std::max(min_w, w), std::max(min_h, h));
  const int dx = want.cx - laid_out_.cx, dy = want.cy - laid_out_.cy;
  if (dx == 0 && dy == 0) {
    SetScrollSizes(fw::MM_TEXT, laid_out_);
    return;
  }
  laid_out_ = want;
  // Moves or stretches a control by the change of the laid-out size.
  const auto follow = [this](fw::CWnd& w, int move_x, int move_y, int grow_x, int grow_y) {
    if (!w.m_hWnd) return;
    fw::CRect r = w.GetWindowRect();
    ScreenToClient(&r);
    r.OffsetRect(move_x, move_y);
    r.right += grow_x;
    r.bottom += grow_y;
    w.MoveWindow(r);
  };
  follow(m_wndGrid, 0, 0, dx, 0);
  follow(m_wndVCursorBar, 0, 0, dx, 0);
  follow(m_wndGraph, 0, 0, dx, dy);
  follow(m_wndHCursorBar, dx, 0, 0, dy);
  follow(m_wndLabelBar, 0, dy, 0, 0);
  follow(m_wndTraceBar, 0, dy, dx, 0);
  if (m_wndGrid.m_hWnd && grid_last_col_ > 0) m_wndGrid.FitLastColumn(grid_last_col_);
  SetScrollSizes(fw::MM_TEXT, laid_out_);
  LayoutScrollBars();
}

// ---- Document updates and clearing ------------------------------------------------------------

void CHtmView::OnUpdate(fw::CView*, fw::LPARAM, fw::CObject*) {
  if (!m_hWnd) return;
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
  UpdateCursorValues(0);
  if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->Refresh();
  FillChannelGrid(-1, -1);
}

void CHtmView::SetScrollRanges() {
  const int count = static_cast<int>(GetDisplayCount());
  if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.EnableWindow(true);
    m_wndTraceBar.SetScrollRange(0, count);
    m_wndTraceBar.SetScrollPos(0);
  }
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollRange(0, std::max(0, count - 1));
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollRange(0, g::kHCursorMax);
  m_nScrollStart = 0;
  m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
  GSet(g::kVCursorXA, fw::Variant(0.0f));
  GSet(g::kVCursorXB, fw::Variant(0.0f));
  GSet(g::kHCursorPosA, fw::Variant(std::int32_t{0}));
  GSet(g::kHCursorPosB, fw::Variant(std::int32_t{0}));
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(0);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(0);
}

bool CHtmView::ConfirmClear() {
  if (T().header.data_count == 0 && !HasSamples()) return true;
  return fw::AfxMessageBox(fw::LoadString(mqd9::IDS_HTM_CLEAR_TRACE_ASK).c_str(), fw::MB_OKCANCEL) == fw::IDOK;
}

void CHtmView::ApplySettingChange(fw::CWnd* sender) {
  BuildParaBlock();
  ClearTrace();
  if (sender != &m_wndGrid) FillChannelGrid(-1, -1);
}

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
    m_pDisplayFit->SetReferenceShown(0);
    m_pDisplayFit->SetReferenceOverlay(0);
  }
  m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
  GSet(g::kVCursorXA, fw::Variant(0.0f));
  GSet(g::kVCursorXB, fw::Variant(0.0f));
  GSet(g::kHCursorPosA, fw::Variant(std::int32_t{0}));
  GSet(g::kHCursorPosB, fw::Variant(std::int32_t{0}));
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  if (m_pReference && m_pReference->m_hWnd) m_pReference->Refresh();
  if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  GSet(g::kHistoricalCount, fw::Variant(std::int64_t{0}));
  GSet(g::kTriggerPosition, fw::Variant(std::int32_t{-1}));
  GRefresh(1);
  if (m_wndStatus.m_hWnd) m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_STARTED).c_str());
  if (m_wndTraceBar.m_hWnd) m_wndTraceBar.EnableWindow(false);
  SyncLabelBar();
  LayoutScrollBars();
}

// ---- Commands ---------------------------------------------------------------------------------

void CHtmView::OnSave() {
  if (Running()) {
    srvUieWarnBoxId(mqd9::IDS_TRACE_RUNNING_CANNOT_SAVE);
    return;
  }
  CSaveType dlg(this);
  if (dlg.DoModal() != fw::IDOK) return;
  T().config.save_range = dlg.m_bAll ? 0 : 1;
  PostMessage(fw::WM_COMMAND, fw::ID_FILE_SAVE_AS, 0);
}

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
  if (!started && m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 0;
    m_wndStartStop.Invalidate();
  }
  ShowRunControls(T().state == 1);
}

void CHtmView::ShowRunControls(bool running) {
  SetGridColumnsGrey(running);
  if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->EnableInputs(running ? 1 : 0);
  if (m_wndSelector.m_hWnd) m_wndSelector.ShowWindow(running ? fw::SW_HIDE : fw::SW_SHOW);
  if (m_wndStatusIcon.m_hWnd) m_wndStatusIcon.ShowWindow(running ? fw::SW_SHOW : fw::SW_HIDE);
}

void CHtmView::OnReReadCommand() {
  fw::CWnd* button = GetDlgItem(mqd9::IDC_HTM_REREAD);
  if (button && !button->IsWindowEnabled()) return;
  if (button) button->EnableWindow(false);
  ReRead();
  if (button) button->EnableWindow(true);
  ShowRunControls(T().state == 1);
}

bool CHtmView::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  // An open list of column 9 or the edit of column 10 commits at once.
  if (m_wndGrid.m_hWnd && m_wndGrid.m_bEditing) {
    const int code = fw::HIWORD(wparam), id = fw::LOWORD(wparam);
    const int col = m_wndGrid.GetOutsideControl() ? m_wndGrid.GetCol() : -1;
    if ((col == 10 && id == static_cast<int>(CEditableGrid::kEditId) && code == fw::EN_CHANGE) ||
        (col == 9 && (id == static_cast<int>(CEditableGrid::kListComboId) || id == static_cast<int>(CEditableGrid::kEditComboId)) &&
         code == fw::CBN_SELCHANGE)) {
      m_wndGrid.EndEdit();
      return true;
    }
  }
  return fw::CFormView::OnCommand(wparam, lparam);
}

// ---- Printing ---------------------------------------------------------------------------------

void CHtmView::GetTraceSampleCounts(int& first, int& second) {
  first = static_cast<int>(T().record.count);
  second = static_cast<int>(T().digitalData.count);
}

double CHtmView::GetTraceSamplingMs() { return HtmSamplingMs(T().config.sampling_code); }

void CHtmView::SetPrintRange(std::int32_t start, std::int32_t end, std::int32_t mode) {
  m_nPrintStart = start;
  m_nPrintEnd = end;
  m_nPrintMode = mode;
}

double CHtmView::GetDisplayedStartMs() { return GGet(g::kShownLeft).ToDouble(); }

double CHtmView::GetDisplayedSpanMs() {
  return GGet(g::kShownWidth).ToDouble() + GGet(g::kSampleDistance).ToDouble();
}

std::int32_t CHtmView::ComputePageCount() {
  const TRACE_CHANNEL_CONFIG& c = T().header.config;
  const std::uint32_t samples = c.digital_count == 0 && c.analog_count > 0 ? T().record.count : T().digitalData.count;
  const double page = GetDisplayedSpanMs();
  if (samples == 0 || page <= 0) return 0;
  // The page length comes back from the graph as a float: a whole number of pages stays whole.
  return static_cast<std::int32_t>(std::ceil(samples * GetTraceSamplingMs() / page - 1e-4));
}

bool CHtmView::OnPreparePrinting(fw::CPrintInfo* info) {
  if (m_nPrintEnd > 0) return DoPreparePrinting(info);
  auto* dlg = new CMyPrintDialog(CMyPrintDialog::kHistorical, false, 0x140000, this);
  dlg->SetTraceView(this);
  info->m_pPD = dlg;
  info->owns_pd = true;
  m_nPageCount = ComputePageCount();
  info->SetMaxPage(static_cast<fw::UINT>(m_nPageCount));
  info->m_nCurPage = 1;
  for (int i = 0; i < kTraceChannelRows; ++i) m_WaveNames.name[static_cast<std::size_t>(i)] = PrdGetText(T().config.wave_name[i]);
  return DoPreparePrinting(info);
}

void CHtmView::OnBeginPrinting(fw::CDC*, fw::CPrintInfo* info) {
  if (info->m_bPreview && m_nPrintEnd <= 0) {
    m_nPrintStart = static_cast<std::int32_t>(GetDisplayedStartMs());
    m_nPrintEnd = m_nPrintStart + static_cast<std::int32_t>(GetDisplayedSpanMs());
    m_nPageCount = 1;
    m_nPrintMode = 2;
  }
  info->SetMaxPage(static_cast<fw::UINT>(std::max(0, m_nPageCount)));
  m_nPrintEnd = 0;
}

void CHtmView::OnPrint(fw::CDC* dc, fw::CPrintInfo* info) {
  m_nCurPage = static_cast<std::int32_t>(info->m_nCurPage);
  OnDraw(dc);
}

std::string CHtmView::GetPrintUnitLabel(int unit_index) const {
  return unit_index >= 1 && unit_index <= 16 ? Channels().UnitLabel(unit_index - 1) : std::string();
}

// Only a print draws: the page through a print copy of the graph.
void CHtmView::OnDraw(fw::CDC* dc) {
  if (!dc || !dc->IsPrinting() || !HasGraph()) return;
  CGrpPrint print(kGrpPrintHistorical, this, &m_wndGraph);
  if (m_nPrintMode == 0) print.ScrollToPage(m_nCurPage);
  else print.ScrollToPageFrom(m_nPrintStart, m_nCurPage, m_nPrintMode);
  print.SetWaveNames(m_WaveNames);
  print.pageCount = m_nPageCount;
  print.PrintPage(dc, m_nCurPage);
}
