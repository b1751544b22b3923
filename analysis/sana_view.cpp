/*
 * Shows the stored servo analysis result as a Bode graph with a cursor, and writes the frequency
 * at the cursor, a depth or a width to amplifier parameters. OnUpdate fills the controls from the
 * result store and gives the graph the addresses of the store's arrays. Scroll bar and mouse both
 * end in MoveCursor, which limits the index, moves the cursor and refreshes the readout. A
 * write-back checks the amplifier, where needed asks about the automatic notch, then converts and
 * sends the value, opening the link separately for each exchange. Colours are one set shared by
 * the views and kept in the settings.
 */
#include "analysis/sana_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "analysis/analysis_script.h"
#include "analysis/sana_doc.h"
#include "analysis/sana_result.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/bcd.h"
#include "link/core/generic_access.h"
#include "link/texts/module_texts.h"
#include "link/texts/status_texts.h"
#include "platform/fw/app.h"
#include "platform/fw/backend.h"
#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "trace/grp_print.h"
#include "trace/spectrum_graph.h"
#include "uikit/uie_settings.h"

using namespace fw;
namespace g = ocx::graph;

FW_IMPLEMENT_DYNCREATE(CSanaView, fw::CFormView)

namespace {

constexpr const char* kSanaSection = "SANAColor";
constexpr const char* kSanaChannelItems[] = {"CH1", "CH2"};

// The frequency step of the finest band as the graph and the mouse mapping take it.
constexpr float kSanaFineStep = 0.195312f;

// The controls that are disabled while a measurement runs, so that the settings it reads at its
// start stay as the press left them.
constexpr int kSanaRunSettings[] = {mqd9::IDC_SANA_RUN_FIRST,    mqd9::IDC_SANA_RUN_SECOND,  mqd9::IDC_SANA_MODE_NORMAL,
                                mqd9::IDC_SANA_MODE_UP_DOWN, mqd9::IDC_SANA_RUN_THIRD,   mqd9::IDC_SANA_NOTCH_OFF,
                                mqd9::IDC_SANA_NOTCH_ON,     mqd9::IDC_SANA_RUN_GROUP,   mqd9::IDC_SANA_TORQUE,
                                mqd9::IDC_SANA_TORQUE_SPIN,  mqd9::IDC_SANA_TORQUE_UNIT, mqd9::IDC_SANA_STROKE_LABEL,
                                mqd9::IDC_SANA_STROKE,       mqd9::IDC_SANA_STROKE_SPIN, mqd9::IDC_SANA_STROKE_UNIT};

void SanaWriteStyle(const char* prefix, const TRACE_LINE_STYLE& s) { SpectrumWriteStyle(kSanaSection, prefix, s); }

// One link use of the write-back at the target station: the link opened,
// `work`, the link closed. The open's status when it failed (`opened` false),
// else what `work` answered.
OncStatus SanaInLink(const std::function<OncStatus(int station)>& work, bool* opened = nullptr) {
  // The link is closed whatever work answers. A failed open and a failed exchange both come back
  // as a status, so a caller that must tell them apart passes opened.
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  const int open = TrgNetOpen();
  if (opened) *opened = open == 0;
  if (open != 0) return static_cast<OncStatus>(open);
  const OncStatus status = work(station);
  TrgNetClose();
  return status;
}

// A failed status's text in the warning box: whether it succeeded.
bool SanaWarnFailure(OncStatus status) {
  if (status == 0) return true;
  srvUieWarnBox(srvPrd_ErrMsg_Text(status).c_str());
  return false;
}

}  // namespace

// ---- Colours -------------------------------------------------------------------------

SanaDisplayColors SanaDisplayColors::Read() { return {SpectrumColors::Read(kSanaSection)}; }

// Gives the default set without saving it; OnColorReset writes it afterwards.
SanaDisplayColors SanaDisplayColors::Reset() { return {SpectrumColors::Reset(0x0000FF)}; }

void SanaDisplayColors::Write() const {
  srvUieIniIntSet(kSanaSection, "BackColor", static_cast<int>(back));
  SanaWriteStyle("Ch1", channel[0]);
  SanaWriteStyle("Ch2", channel[1]);
  SanaWriteStyle("X_Grid", x_grid);
  SanaWriteStyle("Y_Grid", y_grid);
  SanaWriteStyle("Cur", cursor);
}

// The set is read from the settings on the first call and then lives as long as the process.
// Callers get a reference, so assigning to it replaces the colours for every view.
SanaDisplayColors& CSanaView::Colors() {
  static SanaDisplayColors colors = SanaDisplayColors::Read();
  return colors;
}

// ---- The mouse mapping -------------------------------------------------------------

SanaMousePoint SanaPixelToPoint(int x, int L, int R, int points, int& previous) {
  // The plot covers four decades on a logarithmic axis, from 1 at L to 10000 at R. With L 50, R
  // 450 and x 250 the ratio is 0.5, F is 100 and the index is 100 / 1.95312 + 122 - 10.24, about
  // 162.96 before SpectrumToInt. Zone 1 is the left edge, zone 2 the right edge and 0 neither.
  SanaMousePoint out;
  const int last = std::max(0, points - 1);
  // Within 5 pixels of the left edge or beyond it, and not more than 5 pixels to the right of the
  // last position, so a pointer moving quickly away from the edge is not held there.
  const bool left_zone = x - 5 <= L && x - 5 <= previous;
  // R > L also keeps the division below from dividing by zero before the graph has a width.
  if (L <= x && x <= R && R > L) {
    out.inside = true;
    const float ratio = static_cast<float>(x - L) / static_cast<float>(R - L);
    const double F = std::pow(10.0, static_cast<double>(ratio) * 4);
    double index = 0;
    // The result's frequency step grows tenfold from band to band, so each band has its own
    // divisor and offset. The subtracted constants bring F = 1 to index 0.
    if (F < 25.39) index = F / 0.195312 - 5.120013107233554;
    else index = (F > 254.0 ? F / 19.5312 + 238.0 : F / 1.95312 + 122.0) - 10.24002621446711;
    // The axis runs on past the last entry: F = 10000 gives about 739.8, which becomes 485 for 486
    // points.
    out.index = std::min(SpectrumToInt(index), last);
    // The right edge is tested first and keeps the mapped index; only the left edge forces its
    // index, to 0.
    if (x + 5 >= R) {
      out.zone = 2;
    } else if (left_zone) {
      out.zone = 1;
      out.index = 0;
    }
  } else if (left_zone) {
    out.zone = 1;
    out.index = 0;
  } else if (x + 5 >= R && x + 5 >= previous) {
    out.zone = 2;
    out.index = last;
  }
  // Stored on every call, since the edge tests of the next call compare with it; a position left
  // of the control counts as 0.
  previous = std::max(x, 0);
  return out;
}

int SanaRunTorque(int torque, int run) {
  // Multiplying before dividing keeps the rounding loss small: torque 50 gives 50, 33 and 16 for
  // runs 0, 1 and 2, where 2 * (50 / 3) would give 32.
  if (run == 1) return 2 * torque / 3;
  if (run == 2) return torque / 3;
  return torque;
}

// ---- The view ---------------------------------------------------------------------

CSanaView::CSanaView() : CFormView(mqd9::IDD_SANA_VIEW) {
  MapCommand(mqd9::IDC_SANA_START_STOP, [this] { OnStartStop(); });
  MapCommand(mqd9::IDC_SANA_SET_FREQUENCY, [this] { OnSetFrequency(); });
  MapCommand(mqd9::IDC_SANA_SET_DEPTH, [this] { OnSetDepth(); });
  MapCommand(mqd9::IDC_SANA_SET_WIDTH, [this] { OnSetWidth(); });
  MapCommand(mqd9::IDC_SANA_LINE_STYLE, [this] { OnLineStyle(); });
  MapCommand(mqd9::IDC_SANA_CURSOR_STYLE, [this] { OnCursorStyle(); });
  MapCommand(mqd9::IDC_SANA_BACK_COLOR, [this] { OnBackColor(); });
  MapCommand(mqd9::IDC_SANA_GRID_STYLE, [this] { OnGridStyle(); });
  MapCommand(mqd9::IDC_SANA_COLOR_RESET, [this] { OnColorReset(); });
  // StoreResponse posts this command after a new result, so that the readout strings it filled
  // reach the controls.
  MapCommand(mqd9::IDC_SANA_UPDATE, [this] { UpdateData(false); });
  // Esc stops a running measurement, as a second press of the button does.
  MapCommand(IDCANCEL, [this] {
    if (SanaResult().nRunState.load() == kSanaRunning) SanaResult().nRunState.store(kSanaStopRequested);
  });
  MapControl(EN_CHANGE, mqd9::IDC_SANA_TORQUE, [this] { OnTorqueChange(); });
  MapControl(EN_CHANGE, mqd9::IDC_SANA_STROKE, [this] { OnStrokeChange(); });
  // The limits given to the four spin handlers repeat the ranges OnUpdate sets on the spins;
  // change both together.
  MapNotify(UDN_DELTAPOS, mqd9::IDC_SANA_TORQUE_SPIN,
            [this](NMHDR* h, LRESULT* r) { OnSpinDelta(mqd9::IDC_SANA_TORQUE, 1, 200, h, r); });
  MapNotify(UDN_DELTAPOS, mqd9::IDC_SANA_STROKE_SPIN,
            [this](NMHDR* h, LRESULT* r) { OnSpinDelta(mqd9::IDC_SANA_STROKE, 1, 30, h, r); });
  MapNotify(UDN_DELTAPOS, mqd9::IDC_SANA_DEPTH_SPIN,
            [this](NMHDR* h, LRESULT* r) { OnSpinDelta(mqd9::IDC_SANA_DEPTH, 0, 40, h, r); });
  MapNotify(UDN_DELTAPOS, mqd9::IDC_SANA_WIDTH_SPIN,
            [this](NMHDR* h, LRESULT* r) { OnSpinDelta(mqd9::IDC_SANA_WIDTH, 0, 3, h, r); });
  MapEvent(mqd9::IDC_SANA_GRAPH, g::kMouseDownEvent, [this](DispArgs& a) { OnMouseDown(a); });
  MapEvent(mqd9::IDC_SANA_GRAPH, g::kMouseMoveEvent, [this](DispArgs& a) { OnMouseMove(a); });
  MapEvent(mqd9::IDC_SANA_GRAPH, g::kMouseUpEvent, [this](DispArgs& a) { OnMouseUp(a); });
}

// The worker thread works on this object, so it has to be joined before the members are destroyed.
CSanaView::~CSanaView() {
  // A view that goes with a measurement running stops it first (the document normally has).
  StopMeasurement();
}

// Built anew for each use, so it takes the colour set as it is at that moment.
SpectrumLooks CSanaView::Looks() {
  return {this, m_Graph, kSanaSection, Colors(), {&m_stSample1, &m_stSample2}, m_pLineDlg, m_pColorDlg};
}

// Null when no document is attached or it is of another class.
CSanaDoc* CSanaView::GetDocument() const { return dynamic_cast<CSanaDoc*>(m_pDocument); }

void CSanaView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Control(dx, mqd9::IDC_SANA_GRAPH, m_Graph);
  DDX_Control(dx, mqd9::IDC_SANA_CURSOR_BAR, m_sbCursor);
  DDX_Control(dx, mqd9::IDC_SANA_PROGRESS, m_prgRun);
  DDX_Control(dx, mqd9::IDC_SANA_TORQUE_SPIN, m_spnTorque);
  DDX_Control(dx, mqd9::IDC_SANA_STROKE_SPIN, m_spnStroke);
  DDX_Control(dx, mqd9::IDC_SANA_DEPTH_SPIN, m_spnDepth);
  DDX_Control(dx, mqd9::IDC_SANA_WIDTH_SPIN, m_spnWidth);
  DDX_Control(dx, mqd9::IDC_SANA_SAMPLE1, m_stSample1);
  DDX_Control(dx, mqd9::IDC_SANA_SAMPLE2, m_stSample2);
  DDX_Control(dx, mqd9::IDC_SANA_LINE_CHANNEL, m_cmbChannel);
  DDX_Control(dx, mqd9::IDC_SANA_START_STOP, m_btnStartStop);
  DDX_Text(dx, mqd9::IDC_SANA_FREQUENCY, m_strFrequency);
  DDX_Text(dx, mqd9::IDC_SANA_GAIN, m_strGain);
  DDX_Text(dx, mqd9::IDC_SANA_PHASE, m_strPhase);
  // The exchange runs on locals which are stored back afterwards: when reading the controls they
  // bring the typed numbers, when filling them they return unchanged.
  int torque = m_nTorque, stroke = m_nStroke, depth = m_nDepth, width = m_nWidth;
  DDX_Text(dx, mqd9::IDC_SANA_TORQUE, torque);
  DDX_Text(dx, mqd9::IDC_SANA_STROKE, stroke);
  DDX_Text(dx, mqd9::IDC_SANA_DEPTH, depth);
  DDX_Text(dx, mqd9::IDC_SANA_WIDTH, width);
  m_nTorque = torque;
  m_nStroke = stroke;
  m_nDepth = depth;
  m_nWidth = width;
}

void CSanaView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  SanaResult().nRunState.store(kSanaIdle);
  m_bmpStart.LoadBitmap(mqd9::IDB_SANA_START);
  m_bmpStop.LoadBitmap(mqd9::IDB_SANA_STOP);
  ShowStartBitmap(true);
  // form_ keeps the form's own size and laid_out_ the size last laid out. Both must be set before
  // LayoutToView, which returns at once while form_ has no width.
  form_ = laid_out_ = GetTotalSize();
  FitFrame();
  LayoutToView();
  // With a result in the store, OnUpdate sets these two groups from the stored settings instead.
  if (SanaResult().nPoints == 0) {
    CheckRadioButton(mqd9::IDC_SANA_MODE_NORMAL, mqd9::IDC_SANA_MODE_UP_DOWN, mqd9::IDC_SANA_MODE_NORMAL);
    CheckRadioButton(mqd9::IDC_SANA_NOTCH_OFF, mqd9::IDC_SANA_NOTCH_ON, mqd9::IDC_SANA_NOTCH_OFF);
  }
  CheckRadioButton(mqd9::IDC_SANA_FREQ_PA1_71, mqd9::IDC_SANA_FREQ_PA1_84, mqd9::IDC_SANA_FREQ_PA1_71);
  CheckRadioButton(mqd9::IDC_SANA_DEPTH_PA1_72, mqd9::IDC_SANA_DEPTH_PA1_75, mqd9::IDC_SANA_DEPTH_PA1_72);
  CheckRadioButton(mqd9::IDC_SANA_WIDTH_PA1_73, mqd9::IDC_SANA_WIDTH_PA1_76, mqd9::IDC_SANA_WIDTH_PA1_73);
  CheckRadioButton(mqd9::IDC_SANA_GRID_HORIZONTAL, mqd9::IDC_SANA_GRID_VERTICAL, mqd9::IDC_SANA_GRID_HORIZONTAL);
  m_cmbChannel.SetCurSel(0);
}

void CSanaView::OnUpdate(CView*, LPARAM, CObject*) {
  // An update can only be shown once the controls are attached to their windows.
  if (!m_Graph.m_hWnd) return;
  // Filling the channel list and reading the colours happens once for each view; later updates
  // keep the channel the user chose.
  if (first_update_) {
    first_update_ = false;
    m_cmbChannel.ResetContent();
    for (const char* item : kSanaChannelItems) m_cmbChannel.AddString(item);
    m_stSample1.EnableSample(true);
    m_stSample2.EnableSample(true);
    Colors() = SanaDisplayColors::Read();
  }
  const SSanaResult_Data& s = SanaResult();
  const bool result = s.nPoints != 0;
  if (result) {
    m_nTorque = s.nTorque;
    m_nStroke = s.nStroke;
    CheckRadioButton(mqd9::IDC_SANA_MODE_NORMAL, mqd9::IDC_SANA_MODE_UP_DOWN,
                     s.nMode != 0 ? mqd9::IDC_SANA_MODE_UP_DOWN : mqd9::IDC_SANA_MODE_NORMAL);
    CheckRadioButton(mqd9::IDC_SANA_NOTCH_OFF, mqd9::IDC_SANA_NOTCH_ON,
                     s.nNotch != 0 ? mqd9::IDC_SANA_NOTCH_ON : mqd9::IDC_SANA_NOTCH_OFF);
  } else {
    // Without a result only torque and stroke get starting values, 50 % and 3 rev; the mode and
    // notch buttons keep their state.
    m_nTorque = 50;
    m_nStroke = 3;
  }
  m_spnTorque.SetRange32(1, 200);
  m_spnStroke.SetRange32(1, 30);
  m_spnDepth.SetRange32(0, 40);
  m_spnWidth.SetRange32(0, 3);
  m_spnTorque.SetPos32(m_nTorque);
  m_spnStroke.SetPos32(m_nStroke);
  m_spnDepth.SetPos32(0);
  m_spnWidth.SetPos32(0);
  SetUpGraphStyle();
  SetUpGraphData();
  EnableParamGroup(result);
  // Comes last, because SetUpGraphData may have refreshed the readout strings that this puts into
  // the controls.
  UpdateData(false);
}

void CSanaView::SetUpGraphStyle() {
  Looks().ApplyAll();
  // The rows beyond the eighth keep what the control gives them.
  SpectrumSetUpGraph(m_Graph, g::kModeBode, SanaResult().nPoints != 0, 8);
}

void CSanaView::SetUpGraphData() {
  SSanaResult_Data& s = SanaResult();
  auto put = [this](DISPID id, const Variant& v) { m_Graph.SetProperty(id, v); };
  SpectrumSetAxis(m_Graph, 0.0f, kSanaFineStep, 4.0f);
  // The graph is given the arrays' addresses, not copies. Whoever allocates the arrays again must
  // call this method again, as StoreResponse does, or the graph keeps pointers to freed memory.
  m_Graph.SetAddress(g::kSamples[0], s.pdGain.get());
  m_Graph.SetAddress(g::kSamples[1], s.pdPhase.get());
  // The count is handed over by address as well; it is the separate nGraphPoints, so nPoints can
  // change without the graph seeing it.
  m_Graph.SetAddress(g::kPointCount, &s.nGraphPoints);
  const int div[2] = {20, 50}, position[2] = {3, 6};
  for (int c = 0; c < 2; ++c) SpectrumShowChannel(m_Graph, c, "1/1:2", 0.0f, 0.0f, position[c], div[c], 1);
  put(g::kAnalogCount, Variant(std::int32_t{2}));
  put(g::kChannelCount, Variant(std::int32_t{2}));
  put(g::kVCursorXA, Variant(0.0f));
  put(g::kCursorFrequency, Variant(0.0f));
  Redraw();
  // The bar stops at 478 with a result; the cursor at 477.
  m_sbCursor.SetScrollRange(0, s.nPoints != 0 ? kSanaPoints - 1 : 0, false);
  m_sbCursor.SetScrollPos(0);
  if (s.nPoints != 0) UpdateReadout();
}

// Asks the graph for the frequency and the two values at its cursor, so the cursor has to be set
// first. Only the strings change here; UpdateData(false) has to follow to show them.
void CSanaView::UpdateReadout() {
  m_strFrequency = PrdFormat("%.2f", m_Graph.GetProperty(g::kCursorFrequency).ToDouble());
  m_strGain = PrdFormat("%.2f", m_Graph.GetProperty(g::kValueAtCursor1).ToDouble());
  m_strPhase = PrdFormat("%.2f", m_Graph.GetProperty(g::kValueAtCursor2).ToDouble());
}

void CSanaView::FitFrame() { SpectrumPlaceFrame(*this); }

void CSanaView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  // A minimized window has no useful client size, and laying out to it would shrink everything.
  if (type != SIZE_MINIMIZED) LayoutToView();
}

// Works with the difference between the wanted size and the one last laid out, so repeated calls
// at the same size move nothing. If the form grows by 100 by 50, controls right of the graph go
// 100 to the right, those below the bar go 50 down, the graph grows by both, and the bar goes 50
// down and gets 100 wider.
void CSanaView::LayoutToView() {
  if (form_.cx <= 0 || !m_Graph.m_hWnd) return;
  const CSize want = SpectrumLayoutSize(*this, form_);
  const int dx = want.cx - laid_out_.cx, dy = want.cy - laid_out_.cy;
  if (dx != 0 || dy != 0) {
    laid_out_ = want;
    // Which controls move is read from where they stand beside the graph and its bar.
    const CRect graph = SpectrumPlaceOf(*this, m_Graph);
    // Both places are taken before anything moves, since the tests below and the new rectangles
    // start from the old positions.
    const CRect bar = SpectrumPlaceOf(*this, m_sbCursor);
    const int graph_right = std::max(graph.right, bar.right);
    SpectrumMoveControls(*this, {&m_Graph, &m_sbCursor}, [&](const CRect& r) {
      if (r.left >= graph_right) return CPoint(dx, 0);     // the panel on the right
      if (r.top >= bar.bottom) return CPoint(0, dy);       // the rows under the graph
      return CPoint();
    });
    CRect r = graph;
    r.right += dx;
    r.bottom += dy;
    m_Graph.MoveWindow(r);
    r = bar;
    r.OffsetRect(0, dy);
    r.right += dx;
    m_sbCursor.MoveWindow(r);
    Invalidate();
  }
  // Set even when nothing moved, so that the scroll range is also right after the first layout.
  SetScrollSizes(MM_TEXT, laid_out_);
}

void CSanaView::EnableRunSettings(bool on) {
  for (int id : kSanaRunSettings)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void CSanaView::EnableParamGroup(bool on) {
  // Both loops rely on the resource ids being consecutive: a control given an id inside either
  // range is switched along with the group, and ids without a control are skipped.
  for (int id = mqd9::IDC_SANA_PARAM_GROUP; id <= mqd9::IDC_SANA_SET_WIDTH; ++id)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
  for (int id = mqd9::IDC_SANA_FREQ_PA1_71; id <= mqd9::IDC_SANA_WIDTH_PA1_76; ++id)
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void CSanaView::ShowStartBitmap(bool start) {
  if (m_btnStartStop.m_hWnd) m_btnStartStop.SetBitmap(start ? &m_bmpStart : &m_bmpStop);
}

void CSanaView::Redraw() { SpectrumRedraw(m_Graph, 0); }

// Must run before the arrays are released, as the graph would otherwise still draw from them. The
// address of the point count can stay, since it lies in the store, which lives as long as the
// process.
void CSanaView::ReleaseGraphData() {
  if (!m_Graph.m_hWnd) return;
  m_Graph.SetAddress(g::kSamples[0], nullptr);
  m_Graph.SetAddress(g::kSamples[1], nullptr);
}

// ---- Cursor -----------------------------------------------------------------------------

void CSanaView::MoveCursor(int index) {
  const int limit = m_sbCursor.GetScrollLimit();
  // With a result the limit is 478, so a mapped index of 485 ends at 477. Without one the limit is
  // 0, and the inner max keeps the upper bound from falling below the lower one.
  index = std::clamp(index, 0, std::max(0, limit - 1));
  m_sbCursor.SetScrollPos(index);
  m_Graph.SetProperty(g::kVCursorXA, Variant(static_cast<float>(index)));
  m_Graph.InvokeHelper(g::kScrollFrequency, DISPATCH_METHOD, {Variant(std::int32_t{0}), Variant(std::int32_t{1})});
  // Read only after the graph has its new cursor position, then shown by UpdateData.
  UpdateReadout();
  UpdateData(false);
}

void CSanaView::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // Scrolling of the form itself arrives here as well and goes to the base class.
  if (!bar || bar->GetDlgCtrlID() != mqd9::IDC_SANA_CURSOR_BAR) {
    CFormView::OnHScroll(code, pos, bar);
    return;
  }
  // Steps may run past either end, as MoveCursor limits them: a page left from 4 asks for -6 and
  // lands on 0.
  const int now = m_sbCursor.GetScrollPos();
  int next = now;
  switch (code) {
    case SB_LINELEFT: next = now - 1; break;
    case SB_LINERIGHT: next = now + 1; break;
    case SB_PAGELEFT: next = now - 10; break;
    case SB_PAGERIGHT: next = now + 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = static_cast<int>(pos); break;
    case SB_LEFT: next = 0; break;
    case SB_RIGHT: next = m_sbCursor.GetScrollLimit() - 1; break;
    default: return;  // end-scroll
  }
  MoveCursor(next);
}

// Each call also moves previous_x_ on, so call it once per mouse event; a second call would
// compare the position with itself.
SanaMousePoint CSanaView::PixelToPoint(int x) {
  const int L = SpectrumPlotLeft(m_Graph);
  const int R = m_Graph.GetProperty(g::kWidth).ToLong();
  return SanaPixelToPoint(x, L, R, SanaResult().nPoints, previous_x_);
}

// Pressing only starts the drag; the cursor follows on the first move or on release.
void CSanaView::OnMouseDown(DispArgs& args) {
  if (SpectrumLeftButton(args, 1)) m_bDragging = true;
}

void CSanaView::OnMouseUp(DispArgs& args) {
  if (!SpectrumLeftButton(args, 3)) return;
  const SanaMousePoint p = PixelToPoint(args[2].ToLong());
  // A release outside the plot leaves the cursor where the last move put it, but still ends the
  // drag.
  if (p.inside && SanaResult().nPoints != 0) MoveCursor(p.index);
  m_bDragging = false;
}

void CSanaView::OnMouseMove(DispArgs& args) {
  if (!SpectrumLeftButton(args, 3) || !m_bDragging || SanaResult().nPoints == 0) return;
  const int x = args[2].ToLong();
  const SanaMousePoint p = PixelToPoint(x);
  const bool rightward = x > last_move_x_;
  last_move_x_ = x;
  if (p.zone == 1) {
    // Moving right out of the left edge leaves the cursor alone, so it is not pulled back to 0 on
    // the way into the plot.
    if (!rightward) MoveCursor(0);
  } else if (p.zone == 2) {
    // Past the right edge there is no mapped position, so the cursor goes to its last place.
    MoveCursor(p.inside ? p.index : m_sbCursor.GetScrollLimit() - 1);
  } else if (p.inside) {
    MoveCursor(p.index);
  }
}

// ---- Edits and spins ------------------------------------------------------------------

void CSanaView::OnTorqueChange() { ClampEdit(mqd9::IDC_SANA_TORQUE, m_spnTorque, m_nTorque, 1, 200); }

void CSanaView::OnStrokeChange() { ClampEdit(mqd9::IDC_SANA_STROKE, m_spnStroke, m_nStroke, 1, 30); }

void CSanaView::ClampEdit(int edit_id, CSpinButtonCtrl& spin, std::int32_t& value, int low, int high) {
  // The edit can report a change before the spin is attached.
  if (!spin.m_hWnd) return;
  const int v = static_cast<int>(GetDlgItemInt(edit_id, nullptr, true));
  const int clamped = std::clamp(v, low, high);
  // Setting the text below raises another change event, which ends here because the number is then
  // in range. Numbers in range are not stored here; they reach the member with the next
  // UpdateData(true). For torque, 250 becomes 200, and an emptied field reads as 0 and becomes 1.
  if (clamped == v) return;
  value = clamped;
  spin.SetPos32(clamped);
  SetDlgItemInt(edit_id, static_cast<UINT>(clamped), true);
}

void CSanaView::OnSpinDelta(int edit_id, int low, int high, NMHDR* hdr, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NMUPDOWN*>(hdr);
  // The step is added to the number in the edit, not to the spin's position, so typed input
  // counts: 199 with a step of 5 gives 200 for torque.
  const int v = std::clamp(static_cast<int>(GetDlgItemInt(edit_id, nullptr, true)) + nm->iDelta, low, high);
  SetDlgItemInt(edit_id, static_cast<UINT>(v), true);
  UpdateData(true);
  *result = 0;
}

// ---- Parameter write-back ---------------------------------------------------------------

void CSanaView::OnSetFrequency() {
  // The frequency is taken before any link use or question, so what is written is the cursor as it
  // stood at the press.
  const double f = m_Graph.GetProperty(g::kCursorFrequency).ToDouble();
  static constexpr struct {
    int radio, parameter;
  } kChoices[] = {{mqd9::IDC_SANA_FREQ_PA1_71, 71}, {mqd9::IDC_SANA_FREQ_PA1_74, 74}, {mqd9::IDC_SANA_FREQ_PA1_78, 78},
                  {mqd9::IDC_SANA_FREQ_PA1_80, 80}, {mqd9::IDC_SANA_FREQ_PA1_82, 82}, {mqd9::IDC_SANA_FREQ_PA1_84, 84}};
  if (!CheckAmplifier()) return;
  // 71 stands if no button of the group is checked.
  int parameter = 71;
  for (const auto& c : kChoices)
    if (IsDlgButtonChecked(c.radio)) parameter = c.parameter;
  // Only 71 and 74 go through the automatic notch check here; the other four are written without
  // it and in a different format.
  const bool notch = parameter == 71 || parameter == 74;
  if (notch && !CheckAutoNotch()) return;
  WriteBack(parameter, f, notch ? 0x4049 : 0x4149);
}

void CSanaView::OnSetDepth() {
  UpdateData(true);
  // The amplifier is checked first, so the user is not asked about the automatic notch for one
  // that is refused.
  if (!CheckAmplifier()) return;
  const int parameter = IsDlgButtonChecked(mqd9::IDC_SANA_DEPTH_PA1_75) ? 75 : 72;
  if (!CheckAutoNotch()) return;
  WriteBack(parameter, m_nDepth, 0x2049);
}

void CSanaView::OnSetWidth() {
  UpdateData(true);
  if (!CheckAmplifier()) return;
  // Follows the same order as the depth: typed value, amplifier, choice, notch question, write.
  const int parameter = IsDlgButtonChecked(mqd9::IDC_SANA_WIDTH_PA1_76) ? 76 : 73;
  if (!CheckAutoNotch()) return;
  WriteBack(parameter, m_nWidth, 0x2049);
}

void CSanaView::WriteBack(int parameter, double value, std::uint32_t format) {
  std::uint8_t bcd[6] = {};
  // If the value cannot be converted to BCD nothing is sent. Either failure ends in the same
  // message, after the link's own text if the exchange failed.
  bool written = srvPrd_Double_to_Bcd(value, format, 10, bcd) == 0 && WriteParameter(parameter, bcd);
  srvUieMsgBoxId(written ? mqd9::IDS_SANA_PARAMS_WRITTEN : mqd9::IDS_SANA_PARAMS_WRITE_FAILED, MB_OK);
}

bool CSanaView::CheckAmplifier() {
  std::uint8_t answer[analysis_script::kAnswerBytes];
  OncStatus status = SanaInLink([&](int station) {
    return analysis_script::Runner(station).Send(analysis_script::kSysCondition, nullptr, answer);
  });
  // The answer is only filled after a good exchange, so the status is tested before the condition
  // is read from it.
  if (status == 0 && !analysis_script::Condition(answer).Served()) status = kOncModelRefused;
  return SanaWarnFailure(status);
}

bool CSanaView::CheckAutoNotch() {
  std::uint8_t answer[128] = {};
  OncStatus status = SanaInLink([&](int station) {
    const OncStatus read =
        srvPrd_Onc_General_Acs(station, qli_req::kCmdRead, 0, qli_req::kKindBasicParams, qli_req::kParamOne,
                               qli_req::kPa1AutoNotch, qli_req::kParamRead, 0, nullptr, qli_rec::kParamOneAnswer, answer);
    return read == 0 ? srvPrd_Onc_STR_ERR_Chk(answer) : read;
  });
  // Only the value 1 leads to the question; with another value the write goes on at once.
  // Answering no returns false, and the caller then writes nothing.
  if (status == 0 && answer[qli_rec::kParamOneLast] == 1) {
    // The question is asked with the link closed; a link that does not open again ends it silently.
    if (srvUieMsgBoxId(mqd9::IDS_SANA_AUTO_NOTCH_ASK, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    bool opened = false;
    status = SanaInLink(
        [](int station) {
          const std::uint8_t zero[qli_rec::kParamValueSize] = {};
          std::uint8_t written[128] = {};
          const OncStatus write =
              srvPrd_Onc_General_Acs(station, qli_req::kCmdWrite, 0, qli_req::kKindBasicParams, qli_req::kParamOne,
                                     qli_req::kPa1AutoNotch, qli_req::kParamWrite, sizeof zero, zero, 2, written);
          return write == 0 ? srvPrd_Onc_STR_ERR_Chk(written) : write;
        },
        &opened);
    // The status is tested only after this, so a failed open shows no text while a failed write
    // does.
    if (!opened) return false;
  }
  return SanaWarnFailure(status);
}

bool CSanaView::WriteParameter(int parameter, const std::uint8_t* value6) {
  std::uint8_t answer[128] = {};
  const OncStatus status = SanaInLink([&](int station) {
    return srvPrd_Onc_General_Acs(station, qli_req::kCmdWrite, 0, qli_req::kKindBasicParams, qli_req::kParamOne,
                                  PrdBcdByte(parameter), qli_req::kParamWrite, qli_rec::kParamValueSize, value6, 2,
                                  answer);
  });
  // A failed exchange is shown here, whereas an error reported in the answer is only returned, and
  // WriteBack's message tells the user.
  if (!SanaWarnFailure(status)) return false;
  return srvPrd_Onc_STR_ERR_Chk(answer) == 0;
}

// ---- Colours ------------------------------------------------------------------------------

void CSanaView::OnLineStyle() {
  // With nothing selected in the list the first channel is edited.
  if (Looks().EditChannel(m_cmbChannel.GetCurSel() == 1 ? 1 : 0)) Redraw();
}

void CSanaView::OnCursorStyle() {
  if (Looks().EditCursor()) Redraw();
}

void CSanaView::OnBackColor() {
  if (Looks().EditBack()) Redraw();
}

void CSanaView::OnGridStyle() {
  if (Looks().EditGrid(IsDlgButtonChecked(mqd9::IDC_SANA_GRID_HORIZONTAL) != 0)) Redraw();
}

void CSanaView::OnColorReset() {
  const std::string text = LoadString(mqd9::IDS_FFT_COLOUR_RESET_ASK);
  const std::string caption = LoadString(mqd9::IDS_FFT_COLOUR_CAPTION);
  if (MessageBox(text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The new set has to be in place before SetUpGraphStyle, which takes its looks from Colors().
  // Writing it out keeps the next view's first update from reading the old colours back.
  Colors() = SanaDisplayColors::Reset();
  SetUpGraphStyle();
  Colors().Write();
  Redraw();
}

// ---- Printing -------------------------------------------------------------------------------

bool CSanaView::OnPreparePrinting(CPrintInfo* info) {
  // The page range is set before DoPreparePrinting, which takes it from info.
  info->SetMinPage(1);
  info->SetMaxPage(1);
  info->m_nNumPreviewPages = 1;
  return DoPreparePrinting(info);
}

// The framework's own print step is the drawing: the page is drawn once.
void CSanaView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }

void CSanaView::OnDraw(CDC* dc) {
  // On the screen the controls paint themselves; only a printer context gets a page.
  if (!dc || !dc->IsPrinting() || !m_Graph.m_hWnd) return;
  CGrpPrint print(kGrpPrintServoAnalysis, this, &m_Graph);
  print.ScrollToPage(1);
  tagWAVENAMES names;
  // The names follow the channel order of SetUpGraphData: gain first, then phase.
  names.name[0] = LoadString(mqd9::IDS_SANA_AXIS_GAIN);
  names.name[1] = LoadString(mqd9::IDS_SANA_AXIS_PHASE);
  print.SetWaveNames(names);
  print.pageCount = 1;
  print.PrintSanaPage(dc, 1);
}
