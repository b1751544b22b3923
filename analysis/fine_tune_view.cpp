// The fine-tuning view's form: data exchange, hints, enabling by step, the
// response graph and the frame fit (analysis/fine_tune_view.h). The actions
// are fine_tune_actions.cpp, the excitation fine_tune_excite.cpp and the
// adjustment fine_tune_adjust.cpp.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "analysis/fine_tune_view.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/ddx.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "resources/mqd9/ids.h"
#include "trace/spectrum_graph.h"
#include "uikit/ddx_format.h"
#include "uikit/fit_frame.h"
#include "uikit/uie_settings.h"

using namespace fw;
namespace g = ocx::graph;

// Carries values between the form's controls and the document, and hands button presses on to the
// actions. A changed control is read into the view's members by UpdateData(true), the matching
// document setter clamps the value and broadcasts a hint, and OnUpdate copies the accepted value
// back and shows it. The same hints refill the lists, redraw the graph and enable the controls for
// the step reached. OnInitialUpdate has to finish its set-up first, as hints are dropped until
// then. While an action runs, the handlers of edits, radios and sliders leave the document alone.
FW_IMPLEMENT_DYNCREATE(CFineTuneView, fw::CFormView)

namespace {

constexpr const char* kFineTuneColorSection = "FTColor";
// The order is shared by kFineTunePatternEdits, m_dPattern, the document's m_Pattern and the hints
// kHintAccelTime to kHintDwellTime. All are indexed alike, so a change of order here has to be
// made in each of them.
constexpr const char* kFineTunePatternNames[5] = {"1_37", "1_38", "1_20", "1_21", "1_22"};
constexpr int kFineTunePatternEdits[5] = {mqd9::IDC_FT_ACCEL_TIME, mqd9::IDC_FT_DECEL_TIME, mqd9::IDC_FT_PATTERN_STROKE,
                                     mqd9::IDC_FT_SPEED, mqd9::IDC_FT_DWELL_TIME};
// A display value of 0 (or below) has no finite level: it shows at the bottom.
constexpr double kFineTuneFloorDb = -200.0;

// The enabling table: one row per control, one value per step 0..6.
struct FineTuneEnableRow {
  int id;
  // Indexed directly by the document's nStep, so the columns follow the values of FTSTEP, from
  // START (0) to WRITTEN (6).
  std::uint8_t on[7];
};
// In the steps where something runs, the button that belongs to it stays enabled so that it can be
// pressed again: column 1 enables START_STOP alone, column 3 ADJUST and GO, column 5 WRITE_RESULTS
// alone.
constexpr FineTuneEnableRow kFineTuneEnabling[CFineTuneView::kControlCount] = {
    {mqd9::IDC_FT_START_STOP, {1, 1, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_MODE_NORMAL, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_MODE_UP_DOWN, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_TORQUE, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_TORQUE_SPIN, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_STROKE, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_STROKE_SPIN, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_DISTURBANCE, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_DISTURBANCE_SPIN, {1, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_SETTLING, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_OVERSHOOT, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_ACCEL_TIME, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_DECEL_TIME, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_PATTERN_STROKE, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_SPEED, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_DWELL_TIME, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_WRITE_PATTERN, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_RECOMMEND_AGAIN, {0, 0, 1, 0, 1, 0, 1}},
    {mqd9::IDC_FT_ADJUST, {0, 0, 1, 1, 1, 0, 1}},
    {mqd9::IDC_FT_WRITE_RESULTS, {0, 0, 0, 0, 1, 1, 0}},
    {mqd9::IDC_FT_GO, {0, 0, 0, 1, 0, 0, 0}},
};

// The debug controls shown in the debug mode; the mode group hidden without it.
constexpr int kFineTuneDebugShown[] = {mqd9::IDC_FT_FILE_INPUT,        mqd9::IDC_FT_STEP_MODE,
                                  mqd9::IDC_FT_GO,                mqd9::IDC_FT_RECOMMEND_AGAIN,
                                  mqd9::IDC_FT_DISTURBANCE_GROUP, mqd9::IDC_FT_DISTURBANCE,
                                  mqd9::IDC_FT_DISTURBANCE_SPIN,  mqd9::IDC_FT_DISTURBANCE_UNIT};
constexpr int kFineTuneDebugHidden[] = {mqd9::IDC_FT_MODE_GROUP, mqd9::IDC_FT_MODE_NORMAL, mqd9::IDC_FT_MODE_UP_DOWN};

// Splits at commas and keeps empty items between them, so positions stay matched across the column
// texts: "1,,0" gives three items. An empty text gives none, and a comma at the very end adds no
// empty item.
std::vector<std::string> FineTuneSplit(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

// Converts an amplitude ratio to decibels: 1 gives 0, 10 gives 20 and 0.5 about -6. Zero,
// negative, infinite and NaN values all give the floor, so the graph never receives a value that
// is not finite.
double FineTuneDb(double v) { return v > 0 && std::isfinite(v) ? 20.0 * std::log10(v) : kFineTuneFloorDb; }

}  // namespace

CFineTuneView::CFineTuneView() : CFormView(mqd9::IDD_FINETUNE_VIEW) {
  MapCommand(mqd9::IDC_FT_START_STOP, [this] { OnStartAnalysis(); });
  MapCommand(mqd9::IDC_FT_WRITE_PATTERN, [this] { OnWritePattern(); });
  MapCommand(mqd9::IDC_FT_ADJUST, [this] { OnStartAdjust(); });
  MapCommand(mqd9::IDC_FT_WRITE_RESULTS, [this] { OnWriteResults(); });
  // A press on this box and the question Excite asks through CallOnUiThread both run on the
  // interface thread, so this flag needs no further protection between threads.
  MapCommand(mqd9::IDC_FT_FILE_INPUT, [this] { bFileInput = IsDlgButtonChecked(mqd9::IDC_FT_FILE_INPUT) ? 1 : 0; });
  MapCommand(mqd9::IDC_FT_STEP_MODE, [this] { bStepMode.store(IsDlgButtonChecked(mqd9::IDC_FT_STEP_MODE) ? 1 : 0); });
  MapCommand(mqd9::IDC_FT_GO, [this] { bGo.store(1); });
  MapCommand(mqd9::IDC_FT_RECOMMEND_AGAIN, [this] {
    if (CFineTuneDoc* doc = GetDocument()) doc->Recommend();
  });
  // The range covers every id from the first radio to the last, so the two ids have to stay
  // adjacent in the resources.
  MapCommandRange(mqd9::IDC_FT_MODE_NORMAL, mqd9::IDC_FT_MODE_UP_DOWN, [this](UINT) { OnModeRadio(); });
  for (int id : {mqd9::IDC_FT_TORQUE, mqd9::IDC_FT_STROKE, mqd9::IDC_FT_DISTURBANCE, mqd9::IDC_FT_ACCEL_TIME,
                 mqd9::IDC_FT_DECEL_TIME, mqd9::IDC_FT_PATTERN_STROKE, mqd9::IDC_FT_SPEED, mqd9::IDC_FT_DWELL_TIME})
    MapControl(EN_KILLFOCUS, static_cast<UINT>(id), [this, id] { OnEditKillFocus(id); });
  MapMessage(WM_FT_ACTIONDONE, [this](WPARAM w, LPARAM l) { return OnActionDone(w, l); });
  // Esc asks a running action to stop, as a second press of its button does.
  MapCommand(IDCANCEL, [this] {
    if (nAction.load() > 0) RequestAction(nAction.load());
  });
  // Sized once here and then only filled in place: UpdateGraph hands the graph the addresses of
  // these arrays, and a later resize could move them.
  m_dDisplayA.assign(kDisplayPoints, 0.0);
  m_dDisplayB.assign(kDisplayPoints, 0.0);
  // Started last, because the thread works on this object and must find the handlers and buffers
  // complete.
  worker_ = win::WorkerThread([this] { WorkerThreadProc(this); });
}

CFineTuneView::~CFineTuneView() {
  // A view that goes with an action running stops it first: servo off and
  // online are sent before the worker ends.
  StopAction();
  // The order matters: the action is stopped first, then the thread is told to end, then it is
  // waited for. The join has to happen here, while the members the thread uses still exist.
  exit_event_.Set();
  if (worker_.Joinable()) worker_.Join();
}

void CFineTuneView::PostNcDestroy() {
  // Destroyed with its frame while an action runs (the main window went
  // without closing the documents): the action ends while the document is
  // still attached, since the framework lets go of it next and a document
  // without views goes with it. The window is gone: the completion asks and
  // tells nothing.
  StopAction();
  CFormView::PostNcDestroy();
}

// Gives null without a document or with one of another class, which is why the handlers test the
// result before they use it.
CFineTuneDoc* CFineTuneView::GetDocument() const { return dynamic_cast<CFineTuneDoc*>(m_pDocument); }

// Attaches the control members before anything uses them: the slider lines below work through
// m_sldSettling and m_sldOvershoot, which have no window until their DDX_Control has run.
void CFineTuneView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_FT_GRAPH, m_Graph);
  DDX_Control(dx, mqd9::IDC_FT_RECOMMEND_LIST, m_lstRecommend);
  DDX_Control(dx, mqd9::IDC_FT_RESULT_LIST, m_lstResult);
  DDX_Control(dx, mqd9::IDC_FT_SETTLING, m_sldSettling);
  DDX_Control(dx, mqd9::IDC_FT_OVERSHOOT, m_sldOvershoot);
  DDX_Control(dx, mqd9::IDC_FT_TORQUE_SPIN, m_spnTorque);
  DDX_Control(dx, mqd9::IDC_FT_STROKE_SPIN, m_spnStroke);
  DDX_Control(dx, mqd9::IDC_FT_DISTURBANCE_SPIN, m_spnDisturbance);
  DDX_Control(dx, mqd9::IDC_FT_PROGRESS, m_prgAction);
  DDX_Control(dx, mqd9::IDC_FT_START_STOP, m_btnStart);
  DDX_Radio(dx, mqd9::IDC_FT_MODE_NORMAL, m_nExciteMode);
  DDX_Text(dx, mqd9::IDC_FT_TORQUE, m_nExciteTorque);
  DDX_Text(dx, mqd9::IDC_FT_STROKE, m_nAllowedStroke);
  DDX_Text(dx, mqd9::IDC_FT_DISTURBANCE, m_nDisturbance);
  // The sliders are exchanged by hand: their positions are read when saving and set when showing,
  // as the DDX lines do for the other values.
  if (dx->m_bSaveAndValidate) {
    m_nSettlingLevel = m_sldSettling.GetPos();
    m_nOvershootLevel = m_sldOvershoot.GetPos();
  } else {
    m_sldSettling.SetPos(m_nSettlingLevel);
    m_sldOvershoot.SetPos(m_nOvershootLevel);
  }
  // Each edit is printed and read with its parameter's own format, so the formats have to be in
  // place before the first exchange. What is read back is the number as displayed, possibly with
  // fewer decimals than the document's unrounded value.
  for (int i = 0; i < 5; ++i) DDX_TextFormat(dx, kFineTunePatternEdits[i], m_dPattern[i], m_strPatternFormat[i].c_str());
}

void CFineTuneView::OnInitialUpdate() {
  CFineTuneDoc* doc = GetDocument();
  // 1. The pattern edits' formats; the view data into the controls.
  if (doc)
    for (int i = 0; i < 5; ++i) {
      // A parameter without a format falls back to "%g", so the exchange always has a usable
      // format string.
      const char* f = doc->GetParam(kFineTunePatternNames[i]).GetValueFormat();
      m_strPatternFormat[i] = f ? f : "%g";
    }
  // Has to come before the steps below: this first exchange attaches the spins, sliders, lists,
  // button and graph they set up.
  UpdateData(false);
  // 2. The frame fits the form.
  FitParentFrame();
  // 3. Pictures, spins, sliders.
  m_bmpStart.LoadBitmap(mqd9::IDB_SANA_START);
  m_bmpStop.LoadBitmap(mqd9::IDB_SANA_STOP);
  m_btnStart.SetBitmap(&m_bmpStart);
  m_spnTorque.SetBuddy(GetDlgItem(mqd9::IDC_FT_TORQUE));
  // The spin ranges bound only the arrows. A number typed into the edit is bounded by the
  // document's setter when the edit loses the focus.
  m_spnTorque.SetRange32(1, 200);
  m_spnStroke.SetBuddy(GetDlgItem(mqd9::IDC_FT_STROKE));
  m_spnStroke.SetRange32(1, 30);
  m_spnDisturbance.SetBuddy(GetDlgItem(mqd9::IDC_FT_DISTURBANCE));
  m_spnDisturbance.SetRange32(1, 200);
  m_sldSettling.SetRange(0, 10);
  m_sldOvershoot.SetRange(0, 10);
  // 4. The lists.
  InitList(m_lstRecommend, mqd9::IDS_FINETUNE_PARAM_GRID_ALIGNMENTS, mqd9::IDS_FINETUNE_PARAM_GRID_WIDTHS,
           mqd9::IDS_FINETUNE_PARAM_GRID_TITLES);
  InitList(m_lstResult, mqd9::IDS_FINETUNE_RESULT_GRID_ALIGNMENTS, mqd9::IDS_FINETUNE_RESULT_GRID_WIDTHS,
           mqd9::IDS_FINETUNE_RESULT_GRID_TITLES);
  // 5. The adjustment button's caption without "START".
  m_strAdjustPrefix = GetDlgItem(mqd9::IDC_FT_ADJUST) ? GetDlgItem(mqd9::IDC_FT_ADJUST)->GetWindowText() : "";
  // A caption such as "Adjustment START" leaves "Adjustment ", to which ShowAction adds START or
  // STOP. A caption without the word is kept whole, and the word is still added.
  if (const auto at = m_strAdjustPrefix.find("START"); at != std::string::npos) m_strAdjustPrefix.erase(at, 5);
  // 6. The graph's colours.
  LoadGraphColors();
  // 7. The debug mode.
  debug_ = srvUieIniIntGet("Motiq", "FTTest", 0) != 0;
  // debug_ has to be read before the initial update below, because EnableControls uses it to
  // decide on the mode radios.
  if (debug_) {
    for (int id : kFineTuneDebugShown)
      if (CWnd* w = GetDlgItem(id)) {
        // Lasting only for the controls outside the enabling table, such as the file input and
        // step mode boxes. For GO, RECOMMEND_AGAIN and the disturbance edit and spin, the initial
        // update sets the state again by step, so GO starts out disabled.
        w->EnableWindow(true);
        w->ShowWindow(SW_SHOW);
      }
  } else {
    for (int id : kFineTuneDebugHidden)
      if (CWnd* w = GetDlgItem(id)) {
        w->EnableWindow(false);
        w->ShowWindow(SW_HIDE);
      }
  }
  // Set before the base class call, whose initial update would otherwise be turned away by
  // OnUpdate and leave the form without the document's values.
  initial_done_ = true;
  // 8. The framework's initial update (hint 0).
  CFormView::OnInitialUpdate();
}

void CFineTuneView::OnUpdate(CView*, LPARAM hint, CObject*) {
  CFineTuneDoc* doc = GetDocument();
  // Hints that arrive before the set-up is complete can be dropped without loss, since the initial
  // update with hint 0 shows everything anew.
  if (!doc || !m_hWnd || !initial_done_) return;
  // Remembers that some member changed, so a full update writes the controls once at the end
  // instead of once per hint.
  bool copy = false;
  auto one = [&](LPARAM h) {
    switch (h) {
      case CFineTuneDoc::kHintMode: m_nExciteMode = doc->nExciteMode; copy = true; break;
      case CFineTuneDoc::kHintTorque: m_nExciteTorque = doc->nExciteTorque; copy = true; break;
      case CFineTuneDoc::kHintStroke: m_nAllowedStroke = doc->nAllowedStroke; copy = true; break;
      case CFineTuneDoc::kHintDisturbance: m_nDisturbance = doc->nDisturbance; copy = true; break;
      case CFineTuneDoc::kHintGraph: UpdateGraph(); break;
      case CFineTuneDoc::kHintRecommend: {
        std::vector<std::vector<std::string>> rows;
        for (const tagRECOMMEND& r : doc->m_Recommend) rows.push_back({r.number, r.name, r.current, r.recommended});
        ListRows(m_lstRecommend, rows);
        break;
      }
      case CFineTuneDoc::kHintSettling: m_nSettlingLevel = doc->nSettlingLevel; copy = true; break;
      case CFineTuneDoc::kHintOvershoot: m_nOvershootLevel = doc->nOvershootLevel; copy = true; break;
      case CFineTuneDoc::kHintAccelTime:
      case CFineTuneDoc::kHintDecelTime:
      case CFineTuneDoc::kHintPatternStroke:
      case CFineTuneDoc::kHintSpeed:
      case CFineTuneDoc::kHintDwellTime: {
        // The hint's distance from kHintAccelTime is the index: kHintSpeed is 12, 12 - 9 = 3, and
        // m_Pattern[3] is the speed, PA1_21. The five hints have to stay consecutive and in the
        // order of m_Pattern.
        const auto i = static_cast<std::size_t>(h - CFineTuneDoc::kHintAccelTime);
        m_dPattern[i] = doc->m_Pattern[i].value;
        copy = true;
        break;
      }
      case CFineTuneDoc::kHintResults: {
        std::vector<std::vector<std::string>> rows;
        for (const tagADJUSTMENTRESULT& r : doc->m_Results) rows.push_back({r.parameter, r.before, r.after});
        ListRows(m_lstResult, rows);
        break;
      }
      case CFineTuneDoc::kHintEnabling: EnableControls(); break;
      default: break;
    }
  };
  if (hint == CFineTuneDoc::kHintAll) {
    // Starts at 1 because 0 is the "all" hint itself, and ends with kHintEnabling, which has to
    // stay the highest hint for this loop to reach the others.
    for (LPARAM h = 1; h <= CFineTuneDoc::kHintEnabling; ++h) one(h);
  } else {
    one(hint);
  }
  // Writes every exchanged control, not just the one hinted at. After a setter has clamped a typed
  // value, this is what replaces the typed text with the accepted one.
  if (copy) UpdateData(false);
}

// Overwrites rows in place and inserts those still missing: five rows given to a list with one
// reuse row 0 and add rows 1 to 4. Rows beyond the given ones stay untouched, so a caller blanks a
// row by passing empty cells.
void CFineTuneView::ListRows(CListCtrl& list, const std::vector<std::vector<std::string>>& rows) {
  if (!list.m_hWnd) return;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    if (row >= list.GetItemCount()) list.InsertItem(row, "");
    for (std::size_t c = 0; c < rows[r].size(); ++c) list.SetItemText(row, static_cast<int>(c), rows[r][c].c_str());
  }
}

// Builds the columns from three comma-separated resource texts. The titles decide how many columns
// there are; a column without an alignment entry is left-aligned, and one without a width is 64
// wide.
void CFineTuneView::InitList(CListCtrl& list, int alignments, int widths, int titles) {
  if (!list.m_hWnd) return;
  list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  const std::vector<std::string> align = FineTuneSplit(LoadString(static_cast<UINT>(alignments)));
  const std::vector<std::string> width = FineTuneSplit(LoadString(static_cast<UINT>(widths)));
  const std::vector<std::string> title = FineTuneSplit(LoadString(static_cast<UINT>(titles)));
  for (std::size_t c = 0; c < title.size(); ++c) {
    const int format = c < align.size() && std::atoi(align[c].c_str()) == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
    const int w = c < width.size() ? std::atoi(width[c].c_str()) : 64;
    list.InsertColumn(static_cast<int>(c), title[c].c_str(), format, w);
  }
  // An empty, selected row is there from the start; the first ListRows call writes its row 0 into
  // it instead of inserting another.
  list.InsertItem(0, "");
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CFineTuneView::EnableControls() {
  CFineTuneDoc* doc = GetDocument();
  if (!doc || !m_hWnd) return;
  const int step = doc->nStep;
  // Guards the index into the seven columns. With any other step the controls keep their state,
  // and only the button's picture and caption are refreshed below.
  if (step >= 0 && step <= 6)
    for (const FineTuneEnableRow& row : kFineTuneEnabling) {
      // Without the debug mode the mode radios stay disabled: the excitation runs in normal mode.
      const bool mode = row.id == mqd9::IDC_FT_MODE_NORMAL || row.id == mqd9::IDC_FT_MODE_UP_DOWN;
      if (CWnd* w = GetDlgItem(row.id)) w->EnableWindow(row.on[step] != 0 && (debug_ || !mode));
    }
  // Follows nAction, not the step, so it is called whatever the step was.
  ShowAction();
}

void CFineTuneView::ShowAction() {
  CWnd* adjust = GetDlgItem(mqd9::IDC_FT_ADJUST);
  switch (nAction.load()) {
    case kActionAnalysis:
      if (m_btnStart.m_hWnd) m_btnStart.SetBitmap(&m_bmpStop);
      break;
    case kActionAdjust:
      if (adjust) adjust->SetWindowText((m_strAdjustPrefix + "STOP").c_str());
      break;
    // Restores both buttons, so it need not know which action has ended. Actions other than the
    // analysis and the adjustment fall to the default and leave picture and caption as they are.
    case kActionIdle:
      if (m_btnStart.m_hWnd) m_btnStart.SetBitmap(&m_bmpStart);
      if (adjust) adjust->SetWindowText((m_strAdjustPrefix + "START").c_str());
      break;
    default: break;
  }
}

// ---- Edits, sliders, radios -------------------------------------------------------------

// The edits, the radios and the sliders are disabled while an action runs, but
// an edit may still lose the focus it had when the action started: the
// document is the action's until it ends (analysis/fine_tune_doc.h).
void CFineTuneView::OnEditKillFocus(int id) {
  CFineTuneDoc* doc = GetDocument();
  // An edit also loses the focus while its window is being closed or hidden; the tests keep such a
  // loss from writing to the document.
  if (!doc || doc->bClosing || !IsWindowVisible() || ActionRunning()) return;
  // Reads all the controls, and a text that is no valid number makes it fail, in which case the
  // document stays unchanged.
  if (!UpdateData(true)) return;
  // Only the edit that lost the focus is passed on. Storing the others too would replace the
  // document's unrounded pattern values with their displayed, rounded ones.
  switch (id) {
    case mqd9::IDC_FT_TORQUE: doc->SetExciteTorque(m_nExciteTorque); break;
    case mqd9::IDC_FT_STROKE: doc->SetAllowedStroke(m_nAllowedStroke); break;
    case mqd9::IDC_FT_DISTURBANCE: doc->SetDisturbance(m_nDisturbance); break;
    case mqd9::IDC_FT_ACCEL_TIME: doc->SetAccelTime(m_dPattern[0]); break;
    case mqd9::IDC_FT_DECEL_TIME: doc->SetDecelTime(m_dPattern[1]); break;
    case mqd9::IDC_FT_PATTERN_STROKE: doc->SetStroke(m_dPattern[2]); break;
    case mqd9::IDC_FT_SPEED: doc->SetSpeed(m_dPattern[3]); break;
    case mqd9::IDC_FT_DWELL_TIME: doc->SetDwellTime(m_dPattern[4]); break;
    default: break;
  }
}

void CFineTuneView::OnModeRadio() {
  CFineTuneDoc* doc = GetDocument();
  if (!doc || ActionRunning() || !UpdateData(true)) return;
  // DDX_Radio counts the radios of the group from 0, so the mode is 0 for normal and 1 for up and
  // down.
  doc->SetExciteMode(m_nExciteMode);
}

void CFineTuneView::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Sliders report through the scroll message and come as its control. The form's own scroll bar
  // comes without one, gets id 0 and goes on to the base class, which scrolls the form.
  const int id = bar ? bar->GetDlgCtrlID() : 0;
  CFineTuneDoc* doc = GetDocument();
  if (doc && (id == mqd9::IDC_FT_SETTLING || id == mqd9::IDC_FT_OVERSHOOT)) {
    if (ActionRunning() || !UpdateData(true)) return;
    if (id == mqd9::IDC_FT_SETTLING) doc->SetSettlingLevel(m_nSettlingLevel);
    else doc->SetOvershootLevel(m_nOvershootLevel);
    return;
  }
  CFormView::OnHScroll(code, pos, bar);
}

// ---- The graph ------------------------------------------------------------------------------

void CFineTuneView::BuildGraphData() {
  CFineTuneDoc* doc = GetDocument();
  // Both curves need all 2560 points, since the loop below indexes them without further checks.
  if (!doc || doc->nResultPoints == 0 || doc->pdFit.size() < CFineTuneDoc::kResponsePoints ||
      doc->pdAvg.size() < CFineTuneDoc::kResponsePoints) {
    // A count of 0 is enough to mark the curves as empty; the display arrays keep their old
    // contents and their size.
    m_nDisplayCount = 0;
    return;
  }
  m_nDisplayCount = kDisplayPoints;
  // Brings 2560 points down to 2000 in two halves. The first 2048 are thinned to 1000 and the last
  // 512 spread over 1000, so some of those repeat. For k = 500, i is 1023 and j is 2048 + 255 =
  // 2303; for k = 999 they are 2044 and 2558, still inside the curves.
  for (int k = 0; k < 1000; ++k) {
    const auto i = static_cast<std::size_t>(k * 2047 / 1000);
    const auto j = static_cast<std::size_t>(2048 + k * 511 / 1000);
    m_dDisplayA[static_cast<std::size_t>(k)] = FineTuneDb(doc->pdFit[i]);
    m_dDisplayB[static_cast<std::size_t>(k)] = FineTuneDb(doc->pdAvg[i]);
    m_dDisplayA[static_cast<std::size_t>(1000 + k)] = FineTuneDb(doc->pdFit[j]);
    m_dDisplayB[static_cast<std::size_t>(1000 + k)] = FineTuneDb(doc->pdAvg[j]);
  }
}

void CFineTuneView::UpdateGraph() {
  if (!m_Graph.m_hWnd) return;
  auto put = [this](DISPID id, const Variant& v) { m_Graph.SetProperty(id, v); };
  auto i32 = [&put](DISPID id, std::int32_t v) { put(id, Variant(v)); };
  put(g::kSampleDistance, Variant(0.0f));
  put(g::kFrequencyStep, Variant(1.0f));
  put(g::kLogBase, Variant(10.0f));
  put(g::kDecadesShown, Variant(4.0f));
  put(g::kAxisStart, Variant(1.0f));
  // Has to match the element type of m_dDisplayA and m_dDisplayB, because the graph receives bare
  // addresses.
  i32(g::kSampleType[0], g::kTypeDouble);
  i32(g::kSampleType[1], g::kTypeDouble);
  BuildGraphData();
  // The first channel is the fitted curve (pdFit), the second the averaged one (pdAvg). Arrays and
  // count are passed by address, so they have to remain members and not become locals of this
  // method.
  m_Graph.SetAddress(g::kSamples[0], m_dDisplayA.data());
  m_Graph.SetAddress(g::kSamples[1], m_dDisplayB.data());
  m_Graph.SetAddress(g::kPointCount, &m_nDisplayCount);
  for (int c = 0; c < 2; ++c) {
    const auto u = static_cast<std::size_t>(c);
    put(g::kIsAnalog[u], Variant(true));
    // Channels 0 and 1 take slots 1 and 2; slot 0 is what LoadGraphColors gives the channels that
    // have no samples.
    i32(g::kDataSlot[u], c + 1);
    put(g::kScaleText[u], Variant(std::string("1/1:1")));
    put(g::kRangeA[u], Variant(2.0f));
    put(g::kRangeB[u], Variant(-2.0f));
    i32(g::kPosition[u], 5);
    i32(g::kDiv[u], 10);
    i32(g::kAmplitude[u], 1);
  }
  i32(g::kAnalogCount, 2);
  i32(g::kChannelCount, 2);
  put(g::kVCursorXA, Variant(0.0f));
  put(g::kCursorFrequency, Variant(0.0f));
  // Comes last, so that the refresh works with the new samples, count and channel settings
  // together.
  m_Graph.InvokeHelper(g::kRefreshFrequency, DISPATCH_METHOD, {Variant(std::int32_t{0})});
}

// Does the set-up that stays the same for the life of the view, once from OnInitialUpdate. The
// samples and what depends on them are left to UpdateGraph, which runs again with each graph hint.
void CFineTuneView::LoadGraphColors() {
  if (!m_Graph.m_hWnd) return;
  auto put = [this](DISPID id, const Variant& v) { m_Graph.SetProperty(id, v); };
  auto i32 = [&put](DISPID id, std::int32_t v) { put(id, Variant(v)); };
  auto yes = [&put](DISPID id) { put(id, Variant(true)); };
  auto no = [&put](DISPID id) { put(id, Variant(false)); };
  // Applies one line style as its three properties; the ids have to be passed in the order kind,
  // thickness, colour.
  auto style = [&i32](DISPID kind, DISPID thickness, DISPID colour, const TRACE_LINE_STYLE& s) {
    i32(kind, s.kind);
    i32(thickness, s.thickness);
    i32(colour, s.colour);
  };
  // The keys and defaults of the spectra's colours, those of the FFT window too.
  const SpectrumColors colors = SpectrumColors::Read(kFineTuneColorSection);
  i32(g::kBackColor, static_cast<std::int32_t>(colors.back));
  yes(g::kFrequencySetUpOn[0]);  // 63
  style(g::kGridKindX, g::kGridThicknessX, g::kGridColorX, colors.x_grid);
  yes(g::kFrequencySetUpOn[1]);  // 69
  yes(g::kFrequencySetUpOn[2]);  // 70
  style(g::kGridKindY, g::kGridThicknessY, g::kGridColorY, colors.y_grid);
  style(g::kVCursorKindA, g::kVCursorThicknessA, g::kVCursorColorA, colors.cursor);
  for (DISPID id : g::kScaleStyle) i32(id, 1);  // 80, 81
  i32(g::kXUnit, 5);
  i32(g::kUnitIndex[0], 16);
  i32(g::kUnitIndex[1], 16);
  // Windows finds a font by its name, so the full-width letters and the space between the words
  // have to be kept exactly, and the file's encoding with them.
  put(g::kFontName, Variant(std::string("ＭＳ 明朝")));
  i32(g::kFontSize, 90);
  i32(g::kTextColor, 0);
  i32(g::kOuterColor, 0xE0E0E0);
  for (int c = 0; c < 2; ++c)
    style(g::kLineKind[c], g::kLineThickness[c], g::kLineColor[c], colors.channel[c]);
  yes(g::kDrawn[0]);
  yes(g::kDrawn[1]);
  i32(g::kGridSwitchX, 1);
  i32(g::kDisplayMode, g::kModeFrequency);
  i32(g::kSubMode, 0);
  i32(g::kTriggerPosition, -1);
  yes(g::kChannelsSetUp);
  no(g::kFrequencySetUpOff[1]);  // 246
  yes(g::kCurrentDrawn);
  no(g::kVCursorShownA);
  put(g::kVCursorXA, Variant(0.0f));
  put(g::kCursorFrequency, Variant(0.0f));
  // Only rows 0 and 1 carry curves here. The remaining rows are switched off, and channels 2 to 4
  // lose their analog mark, their slot and their sample address.
  for (int row = 2; row < 8; ++row) no(g::kDrawn[static_cast<std::size_t>(row)]);
  for (int c = 2; c < 5; ++c) no(g::kIsAnalog[static_cast<std::size_t>(c)]);
  no(g::kFrequencySetUpOff[0]);  // 40
  no(g::kDigitalPresent);
  for (int c = 2; c < 5; ++c) i32(g::kDataSlot[static_cast<std::size_t>(c)], 0);
  for (int c = 2; c < 5; ++c) m_Graph.SetAddress(g::kSamples[static_cast<std::size_t>(c)], nullptr);
  i32(g::kDigitalCount, 0);
  // The form shows no digital signals: besides the count of 0, the data and glitch addresses of
  // all eight are cleared, so the graph holds no pointer for them.
  for (int j = 0; j < 8; ++j) {
    m_Graph.SetAddress(g::kDigitalData[static_cast<std::size_t>(j)], nullptr);
    m_Graph.SetAddress(g::kDigitalGlitch[static_cast<std::size_t>(j)], nullptr);
  }
  m_Graph.SetAddress(g::kHistoricalCount, nullptr);
  m_Graph.SetAddress(g::kRealTimeCount, nullptr);
  i32(g::kRestartMark, 0);
}

void CFineTuneView::FitParentFrame() { UieFitParentFrame(this); }
