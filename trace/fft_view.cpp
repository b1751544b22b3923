/*
 * Shows an FFT result in a form with a graph and lets the user change how it is drawn. OnUpdate
 * loads the document's result into the graph; the range, dB and position handlers then write each
 * new setting both to the result's channel information and to the graph, and redraw. The graph
 * draws straight from the result's arrays, so the view shares ownership of what it shows. One
 * scroll bar holds the cursor's bin, another the start of the frequency window, and mouse moves go
 * through the cursor bar too. Colours live apart from the result, in the settings.
 */
#include "trace/fft_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "link/texts/module_texts.h"
#include "link/texts/window_picture.h"
#include "platform/fw/app.h"
#include "platform/fw/backend.h"
#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/fft_comment.h"
#include "trace/fft_doc.h"
#include "trace/spectrum_graph.h"
#include "uikit/uie_settings.h"

using namespace fw;
namespace g = ocx::graph;

FW_IMPLEMENT_DYNCREATE(CFftView, fw::CFormView)

namespace {

constexpr const char* kSection = "FftColor";
// A control that, when a form has it, the graph is lined up with.
constexpr int kGraphAnchor = 1792;

constexpr const char* kDivItems[] = {"1", "2", "5", "10", "20"};
constexpr const char* kRangeItems[] = {"1", "1.3", "2", "4", "8"};
constexpr const char* kChannelItems[] = {"CH1", "CH2"};
// Indexed by mode like kRangeItems and kScrollMax, so the three lists must keep the same order. A
// label is the magnification against four decades: 4 / 3 shows as 1.3 and 4 / 0.5 as 8.
constexpr double kDecades[kFftModes] = {4, 3, 2, 1, 0.5};
constexpr int kScrollMax[kFftModes] = {0, 2, 4, 12, 32};

void WriteStyle(const char* prefix, const TRACE_LINE_STYLE& s) { SpectrumWriteStyle(kSection, prefix, s); }

// A channel's fields of the working channel information (a packed record:
// read and written by value).
void SetDiv(FFT_CHANNEL_INFO& info, int channel, std::int32_t v) {
  if (channel == 0) info.db_per_div1 = v;
  else info.db_per_div2 = v;
}
std::int16_t PositionOf(const FFT_CHANNEL_INFO& info, int channel) {
  return channel == 0 ? info.position1 : info.position2;
}
void SetPosition(FFT_CHANNEL_INFO& info, int channel, std::int16_t v) {
  if (channel == 0) info.position1 = v;
  else info.position2 = v;
}

}  // namespace

// ---- Colours and modes ----------------------------------------------------------

FftDisplayColors FftDisplayColors::Read() { return {SpectrumColors::Read(kSection)}; }

FftDisplayColors FftDisplayColors::Reset() { return {SpectrumColors::Reset(RGB(255, 128, 128))}; }

void FftDisplayColors::Write() const {
  srvUieIniIntSet(kSection, "BackColor", static_cast<int>(back));
  WriteStyle("X_Grid", x_grid);
  WriteStyle("Y_Grid", y_grid);
  WriteStyle("Cur", cursor);
  WriteStyle("Ch1", channel[0]);
  WriteStyle("Ch2", channel[1]);
}

double FftModeDecades(int mode) { return mode >= 0 && mode < kFftModes ? kDecades[mode] : kDecades[0]; }
int FftModeScrollMax(int mode) { return mode >= 0 && mode < kFftModes ? kScrollMax[mode] : 0; }

// The window's left edge is 10 to this power: mode 3 at bar position 4 gives 0.25 * 4 = 1, a
// window from 10 Hz to 100 Hz. Mode 1 leaves its 0.75 step at position 2, since 1.5 plus its three
// decades would end at 4.5; with 1.0 it ends at 4, where the four decades of mode 0 end.
double FftWindowStartExponent(int mode, int p) {
  switch (mode) {
    case 1: return p == 2 ? 1.0 : 0.75 * p;
    case 2: return 0.5 * p;
    case 3: return 0.25 * p;
    case 4: return 0.125 * p;
    default: return 0;
  }
}

FftDisplayColors& CFftView::Colors() {
  // One set for every CFftView, read from the settings on the first call; a change through the
  // returned reference is a change for the other views too.
  static FftDisplayColors colors = FftDisplayColors::Read();
  return colors;
}

int& CFftView::PreviousMouseX() {
  // Kept between calls of MouseToBin to tell which way the mouse moves; it too is common to all
  // views.
  static int x = 0;
  return x;
}

// ---- The view ---------------------------------------------------------------------

CFftView::CFftView() : CFormView(mqd9::IDD_FFT_VIEW) {
  MapControl(CBN_SELCHANGE, mqd9::IDC_FFT_RANGE, [this] { OnRangeChanged(); });
  MapControl(CBN_SELCHANGE, mqd9::IDC_FFT_DB_DIV1, [this] { OnDivChanged(0); });
  MapControl(CBN_SELCHANGE, mqd9::IDC_FFT_DB_DIV2, [this] { OnDivChanged(1); });
  MapNotify(UDN_DELTAPOS, mqd9::IDC_FFT_POSITION1, [this](NMHDR* h, LRESULT* r) { OnPositionDelta(0, h, r); });
  MapNotify(UDN_DELTAPOS, mqd9::IDC_FFT_POSITION2, [this](NMHDR* h, LRESULT* r) { OnPositionDelta(1, h, r); });
  MapCommand(mqd9::IDC_FFT_CHANNEL_STYLE, [this] { OnChannelStyle(); });
  MapCommand(mqd9::IDC_FFT_GRID_STYLE, [this] { OnGridStyle(); });
  MapCommand(mqd9::IDC_FFT_CURSOR_STYLE, [this] { OnCursorStyle(); });
  MapCommand(mqd9::IDC_FFT_BACK_COLOR, [this] { OnBackColor(); });
  MapCommand(mqd9::IDC_FFT_COLOR_RESET, [this] { OnColorReset(); });
  MapCommand(mqd9::IDC_FFT_COPY, [this] { OnCopy(); });
  MapCommand(mqd9::IDC_FFT_COMMENT, [this] { OnComment(); });
  MapCommand(mqd9::IDC_FFT_FIT_Y, [this] { OnFitY(); });
  MapCommand(mqd9::IDC_FFT_SAVE, [this] { OnSave(); });
  MapEvent(mqd9::IDC_FFT_GRAPH, g::kMouseDownEvent, [this](DispArgs& a) { OnMouseDown(a); });
  MapEvent(mqd9::IDC_FFT_GRAPH, g::kMouseMoveEvent, [this](DispArgs& a) { OnMouseMove(a); });
  MapEvent(mqd9::IDC_FFT_GRAPH, g::kMouseUpEvent, [this](DispArgs& a) { OnMouseUp(a); });
}

CFftView::~CFftView() = default;

SpectrumLooks CFftView::Looks() {
  return {this, m_Graph, kSection, Colors(), {&m_stSample1, &m_stSample2}, m_pLineDlg, m_pColorDlg};
}

CFftDoc* CFftView::GetDocument() const { return dynamic_cast<CFftDoc*>(m_pDocument); }

FftResult& CFftView::Result() const {
  // Without a document the callers get a shared empty result, so they need no null test and may
  // even write to it; such writes reach no document.
  static FftResult none;
  CFftDoc* doc = GetDocument();
  return doc ? doc->Result() : none;
}

int CFftView::Mode() const { return std::clamp<int>(Result().info.mode, 0, kFftModes - 1); }

void CFftView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_Text(dx, mqd9::IDC_FFT_NAME1, m_strName1);
  DDX_Text(dx, mqd9::IDC_FFT_NAME2, m_strName2);
  DDX_Text(dx, mqd9::IDC_FFT_VALUE1, m_strValue1);
  DDX_Text(dx, mqd9::IDC_FFT_VALUE2, m_strValue2);
  DDX_Text(dx, mqd9::IDC_FFT_FREQUENCY, m_strFrequency);
  DDX_Control(dx, mqd9::IDC_FFT_DB_DIV1, m_cmbDiv1);
  DDX_Control(dx, mqd9::IDC_FFT_DB_DIV2, m_cmbDiv2);
  DDX_Control(dx, mqd9::IDC_FFT_RANGE, m_cmbRange);
  DDX_Control(dx, mqd9::IDC_FFT_LINE_CHANNEL, m_cmbChannel);
  DDX_Control(dx, mqd9::IDC_FFT_POSITION1, m_spnPos1);
  DDX_Control(dx, mqd9::IDC_FFT_POSITION2, m_spnPos2);
  DDX_Control(dx, mqd9::IDC_FFT_GRAPH, m_Graph);
  DDX_Control(dx, mqd9::IDC_FFT_DECADE_BAR, m_sbDecade);
  DDX_Control(dx, mqd9::IDC_FFT_CURSOR_BAR, m_sbCursor);
  DDX_Control(dx, mqd9::IDC_FFT_SAMPLE1, m_stSample1);
  DDX_Control(dx, mqd9::IDC_FFT_SAMPLE2, m_stSample2);
}

void CFftView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  PlaceWindow();
  m_cmbChannel.SetCurSel(0);
  CheckRadioButton(mqd9::IDC_FFT_GRID_HORIZONTAL, mqd9::IDC_FFT_GRID_VERTICAL, mqd9::IDC_FFT_GRID_HORIZONTAL);
}

// Reloads everything from the document, so an update also returns the cursor and the frequency
// window to the start. While the graph control does not exist there is nothing to load into, and
// the first-time setup waits for a later call.
void CFftView::OnUpdate(CView*, LPARAM, CObject*) {
  if (!m_Graph.m_hWnd) return;
  if (m_nFirstUpdate == 0) {
    FirstUpdate();
    m_nFirstUpdate = 1;
  }
  CFftDoc* doc = GetDocument();
  if (!doc) return;
  FftResult& r = doc->Result();
  // A file may hold any mode; the tables know five.
  r.info.mode = static_cast<std::int16_t>(Mode());
  const FFT_CHANNEL_INFO& info = r.info;

  // 1. The axis and the arrays; the result stays alive while the graph holds its addresses.
  auto put = [this](DISPID id, const Variant& v) { m_Graph.SetProperty(id, v); };
  SpectrumSetAxis(m_Graph, r.header.sampling_time, r.header.df, static_cast<float>(FftModeDecades(info.mode)));
  // The old result is released only after the graph has the new addresses; dropping it earlier
  // could free arrays the graph still points at.
  std::shared_ptr<FftResult> previous = std::move(shown_);
  shown_ = doc->SharedResult();
  m_Graph.SetAddress(g::kSamples[0], r.area.data1);
  m_Graph.SetAddress(g::kSamples[1], r.area.data2);
  m_Graph.SetAddress(g::kPointCount, &r.area.point_count);
  previous.reset();

  // 2. The channels.
  const bool present[2] = {info.present1 == 1, info.present2 == 1};
  const char* scale[2] = {info.scale_text1, info.scale_text2};
  const std::size_t scale_size = sizeof info.scale_text1;
  const float low[2] = {info.range_low1, info.range_low2}, high[2] = {info.range_high1, info.range_high2};
  const std::int32_t position[2] = {info.position1, info.position2};
  const std::int32_t div[2] = {info.db_per_div1, info.db_per_div2};
  const std::int32_t line[2] = {info.line1, info.line2};
  for (int c = 0; c < 2; ++c) {
    if (present[c]) {
      SpectrumShowChannel(m_Graph, c, FftText(scale[c], scale_size), low[c], high[c], position[c], div[c], line[c] + 1);
      continue;
    }
    put(g::kIsAnalog[c], Variant(false));
    put(g::kDataSlot[c], Variant(std::int32_t{0}));
  }
  const std::int32_t count = (present[0] ? 1 : 0) + (present[1] ? 1 : 0);
  put(g::kAnalogCount, Variant(count));
  put(g::kChannelCount, Variant(count));

  // 3. The cursor at the start, the drawing, and a new result fitted.
  put(g::kVCursorXA, Variant(0.0f));
  put(g::kCursorFrequency, Variant(0.0f));
  Redraw(0);
  // Fitting may change the dB per division and the position inside the graph, which is why
  // ReadBack follows. A result from a file is not fitted, so its saved settings stand.
  if (doc->m_nFromFile == 0) m_Graph.InvokeHelper(g::kFitY, DISPATCH_METHOD);

  // 4., 5., 6. The settings read back, the display range and both bars.
  ReadBack();
  m_cmbRange.SetCurSel(info.mode);
  ResetDecadeBar();
  const std::int32_t points = r.area.point_count;
  // The cursor bar leaves out the bins below 1 Hz: 513 points with 3 of them left out give
  // positions 0 to 509. The lower limit of 0 covers an empty result.
  const int last = std::max(0, points - FftBinsBelow1Hz(r.header.df, points) - 1);
  m_sbCursor.SetScrollRange(0, last, false);
  m_sbCursor.SetScrollPos(0);

  // 7. Names and unit marks.
  m_strName1 = FftText(info.name1);
  m_strName2 = FftText(info.name2);
  SetDlgItemText(mqd9::IDC_FFT_UNIT1, m_Graph.GetProperty(g::kUnitIndex[0]).ToLong() > 0 ? "[dB]" : "");
  SetDlgItemText(mqd9::IDC_FFT_UNIT2, m_Graph.GetProperty(g::kUnitIndex[1]).ToLong() > 0 ? "[dB]" : "");

  // 8.
  Readouts();
  ShowTexts();
}

void CFftView::FirstUpdate() {
  auto fill = [](CComboBox& cmb, const auto& items) {
    cmb.ResetContent();
    for (const char* item : items) cmb.AddString(item);
  };
  fill(m_cmbDiv1, kDivItems);
  fill(m_cmbDiv2, kDivItems);
  fill(m_cmbRange, kRangeItems);
  fill(m_cmbChannel, kChannelItems);
  m_cmbRange.SetCurSel(Mode());
  m_cmbDiv1.SetCurSel(0);
  m_cmbDiv2.SetCurSel(0);
  m_spnPos1.SetPos(0);
  m_spnPos2.SetPos(0);
  m_stSample1.EnableSample(true);
  m_stSample2.EnableSample(true);

  if (CWnd* anchor = GetDlgItem(kGraphAnchor)) {
    CRect a = anchor->GetWindowRect(), gr = m_Graph.GetWindowRect();
    ScreenToClient(&a);
    ScreenToClient(&gr);
    // The graph's top goes 2 pixels above the anchor's lower edge: an anchor ending at 50 puts it
    // at 48. The cursor bar then sits directly on top of the graph and the decade bar directly
    // beneath it, both as wide as the graph.
    const CRect placed(a.left, a.bottom - 2, a.left + gr.Width(), a.bottom - 2 + gr.Height());
    m_Graph.SetProperty(g::kLeft, Variant(static_cast<std::int32_t>(placed.left)));
    m_Graph.SetProperty(g::kTop, Variant(static_cast<std::int32_t>(placed.top)));
    m_Graph.SetProperty(g::kWidth, Variant(static_cast<std::int32_t>(placed.Width())));
    m_Graph.SetProperty(g::kHeight, Variant(static_cast<std::int32_t>(placed.Height())));
    const int bar = m_sbCursor.GetWindowRect().Height();
    m_sbCursor.MoveWindow(placed.left, placed.top - bar, placed.Width(), bar);
    m_sbDecade.MoveWindow(placed.left, placed.bottom, placed.Width(), m_sbDecade.GetWindowRect().Height());
  }

  Colors() = FftDisplayColors::Read();
  SetUpGraph();
  // form_ keeps the size before any stretching, the base of each later layout, while laid_out_
  // follows the size last laid out. Until form_ is set LayoutToView does nothing, so size messages
  // that come earlier have no effect.
  form_ = laid_out_ = GetTotalSize();
  LayoutToView();
}

void CFftView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  if (type != SIZE_MINIMIZED) LayoutToView();
}

void CFftView::LayoutToView() {
  if (form_.cx <= 0 || !m_Graph.m_hWnd) return;
  const CSize want = SpectrumLayoutSize(*this, form_);
  // Controls move by the difference from the last layout, not from form_: going from 800 by 600 to
  // 900 by 650 gives dx 100 and dy 50. Hence laid_out_ must be updated with each move, or the next
  // call would shift everything again.
  const int dx = want.cx - laid_out_.cx, dy = want.cy - laid_out_.cy;
  if (dx != 0 || dy != 0) {
    laid_out_ = want;
    // Which controls move is read from where they stand beside the graph.
    // The display range with its texts keeps to the graph's right end; the
    // buttons under it keep to the left.
    const CRect graph = SpectrumPlaceOf(*this, m_Graph);
    const CRect range = SpectrumPlaceOf(*this, m_cmbRange);
    const int middle = (graph.left + graph.right) / 2;
    SpectrumMoveControls(*this, {&m_Graph, &m_sbCursor, &m_sbDecade}, [&](const CRect& r) {
      const bool range_row = r.top < range.bottom && r.bottom > range.top && r.left > middle;
      // The order of the tests matters: a control right of the graph moves sideways only, even
      // when it stands lower than the graph's bottom. What neither test catches, such as a control
      // above the graph, stays.
      if (r.left >= graph.right) return CPoint(dx, 0);                      // the panel on the right
      if (r.top >= graph.bottom) return CPoint(range_row ? dx : 0, dy);     // the rows under the graph
      return CPoint();
    });
    CRect r = graph;
    r.right += dx;
    r.bottom += dy;
    m_Graph.MoveWindow(r);
    r = SpectrumPlaceOf(*this, m_sbCursor);
    r.right += dx;
    m_sbCursor.MoveWindow(r);
    r = SpectrumPlaceOf(*this, m_sbDecade);
    r.OffsetRect(0, dy);
    r.right += dx;
    m_sbDecade.MoveWindow(r);
    Invalidate();
  }
  SetScrollSizes(MM_TEXT, laid_out_);
}

void CFftView::SetUpGraph() {
  ApplyColors();
  SpectrumSetUpGraph(m_Graph, g::kModeFrequency, true, 10);
}

void CFftView::ApplyColors() { Looks().ApplyAll(); }

// The graph decides the dB per division and position: both are copied into the result's
// information, also for an absent channel, so that saving keeps what is shown. An absent channel
// has its controls disabled and its list left without a selection.
void CFftView::ReadBack() {
  FFT_CHANNEL_INFO& info = Result().info;
  const bool present[2] = {info.present1 == 1, info.present2 == 1};
  CComboBox* combo[2] = {&m_cmbDiv1, &m_cmbDiv2};
  CSpinButtonCtrl* spin[2] = {&m_spnPos1, &m_spnPos2};
  for (int c = 0; c < 2; ++c) {
    const std::int32_t div = m_Graph.GetProperty(g::kDiv[c]).ToLong();
    const auto position = static_cast<std::int16_t>(m_Graph.GetProperty(g::kPosition[c]).ToLong());
    SetDiv(info, c, div);
    SetPosition(info, c, position);
    combo[c]->EnableWindow(present[c]);
    spin[c]->EnableWindow(present[c]);
    if (!present[c]) {
      combo[c]->SetCurSel(-1);
      continue;
    }
    // A value no item shows (a fit may choose 50) leaves the list without a selection.
    combo[c]->SetCurSel(combo[c]->FindStringExact(-1, std::to_string(div).c_str()));
    spin[c]->SetPos(position);
  }
}

void CFftView::Readouts() {
  const FFT_CHANNEL_INFO& info = Result().info;
  const double f = m_Graph.GetProperty(g::kCursorFrequency).ToDouble();
  m_strValue1.clear();
  m_strValue2.clear();
  // Written as a negated comparison so that a NaN lands here as well. Below 1 Hz the frequency
  // reads 1.00 and both values stay empty.
  if (!(f >= 1.0)) {
    m_strFrequency = "1.00";
    return;
  }
  m_strFrequency = PrdFormat("%.2f", f);
  if (info.present1 == 1) m_strValue1 = PrdFormat("%.2f", m_Graph.GetProperty(g::kValueAtCursor1).ToDouble());
  if (info.present2 == 1) m_strValue2 = PrdFormat("%.2f", m_Graph.GetProperty(g::kValueAtCursor2).ToDouble());
}

void CFftView::ShowTexts() { UpdateData(false); }

void CFftView::PlaceWindow() { SpectrumPlaceFrame(*this); }

void CFftView::Redraw(int changed) { SpectrumRedraw(m_Graph, changed); }

// After a redraw of new settings the window goes where the decade bar is.
void CFftView::ScrollGraph() {
  const int p = m_sbDecade.GetScrollPos();
  if (p > 0) m_Graph.ScrollFreqBy(p);
}

// The decade bar at the start of the mode's range; the graph shows that window too.
void CFftView::ResetDecadeBar() {
  // The new mode must already be stored, since the bar's range comes from it: mode 0 gives 0 to 0,
  // mode 1 gives 0 to 2.
  m_sbDecade.SetScrollRange(0, FftModeScrollMax(Mode()), false);
  m_sbDecade.SetScrollPos(0);
  m_Graph.ScrollFreqBy(0);
}

// ---- Handlers -------------------------------------------------------------------------

void CFftView::OnRangeChanged() {
  const int sel = m_cmbRange.GetCurSel();
  if (sel < 0 || sel >= kFftModes) return;
  Result().info.mode = static_cast<std::int16_t>(sel);
  m_Graph.SetProperty(g::kDecadesShown, Variant(static_cast<float>(FftModeDecades(sel))));
  ResetDecadeBar();
  Redraw(1);
}

void CFftView::OnDivChanged(int channel) {
  CComboBox& combo = channel == 0 ? m_cmbDiv1 : m_cmbDiv2;
  const int sel = combo.GetCurSel();
  if (sel < 0) return;
  const std::int32_t value = std::atoi(combo.GetLBText(sel).c_str());
  if (value != 0 && value != m_Graph.GetProperty(g::kDiv[channel]).ToLong()) {
    SetDiv(Result().info, channel, value);
    m_Graph.SetProperty(g::kDiv[channel], Variant(value));
  }
  Redraw(1);
  ScrollGraph();
}

void CFftView::OnPositionDelta(int channel, NMHDR* hdr, LRESULT* result) {
  const auto* nm = reinterpret_cast<const NMUPDOWN*>(hdr);
  FFT_CHANNEL_INFO& info = Result().info;
  // The new position counts from the stored channel information, not from the spin button, and is
  // cut to the 16 bits the record holds. iDelta carries the sign of the step.
  const auto position = static_cast<std::int16_t>(PositionOf(info, channel) + nm->iDelta);
  SetPosition(info, channel, position);
  (channel == 0 ? m_spnPos1 : m_spnPos2).SetPos(position);
  m_Graph.SetProperty(g::kPosition[channel], Variant(static_cast<std::int32_t>(position)));
  Redraw(1);
  ScrollGraph();
  *result = 0;
}

void CFftView::OnChannelStyle() {
  // No selection counts as CH1. Here and in the three handlers below, the graph is redrawn only
  // when the edit call returns true.
  if (Looks().EditChannel(m_cmbChannel.GetCurSel() == 1 ? 1 : 0)) Redraw(0);
}

void CFftView::OnGridStyle() {
  if (Looks().EditGrid(IsDlgButtonChecked(mqd9::IDC_FFT_GRID_HORIZONTAL) != 0)) Redraw(0);
}

void CFftView::OnCursorStyle() {
  if (Looks().EditCursor()) Redraw(0);
}

void CFftView::OnBackColor() {
  if (Looks().EditBack()) Redraw(0);
}

void CFftView::OnColorReset() {
  const std::string text = LoadString(mqd9::IDS_FFT_COLOUR_RESET_ASK);
  const std::string caption = LoadString(mqd9::IDS_FFT_COLOUR_CAPTION);
  if (MessageBox(text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The default set replaces the shared one, is applied to this view's graph and is then stored,
  // because FirstUpdate of the next window reads the settings again.
  Colors() = FftDisplayColors::Reset();
  ApplyColors();
  Colors().Write();
  Redraw(0);
}

void CFftView::OnCopy() { srvPrd_WndClip_Copy(m_hWnd); }

void CFftView::OnComment() {
  CFftComment dlg(GetDocument(), this);
  dlg.DoModal();
}

void CFftView::OnFitY() {
  m_Graph.InvokeHelper(g::kFitY, DISPATCH_METHOD);
  ReadBack();
}

// The document saves under a new name when the command comes back to this window.
void CFftView::OnSave() { PostMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0); }

// ---- Scrolling ------------------------------------------------------------------------

void CFftView::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  if (!bar) {
    CFormView::OnHScroll(code, pos, bar);
    return;
  }
  // Drops SB_ENDSCROLL, the standard code above SB_BOTTOM: it carries no position, and StepBar
  // would take pos as the target.
  if (code > SB_BOTTOM) return;
  if (bar->GetDlgCtrlID() == mqd9::IDC_FFT_CURSOR_BAR) ScrollCursor(code, static_cast<int>(pos));
  else if (bar->GetDlgCtrlID() == mqd9::IDC_FFT_DECADE_BAR) ScrollDecade(code, static_cast<int>(pos));
}

namespace {

// A bar's new position for a scroll code; `page` is the step of codes 2 and 3.
int StepBar(CScrollBar& bar, UINT code, int pos, int page) {
  // Both thumb codes fall to the default and take pos as it comes. The clamp at the end holds the
  // result in range, so a step left from 0 stays at 0; the inner max keeps its limits in order
  // should hi be below lo.
  int lo = 0, hi = 0;
  bar.GetScrollRange(&lo, &hi);
  const int now = bar.GetScrollPos();
  int next = pos;
  switch (code) {
    case SB_LINELEFT: next = now - 1; break;
    case SB_LINERIGHT: next = now + 1; break;
    case SB_PAGELEFT: next = now - page; break;
    case SB_PAGERIGHT: next = now + page; break;
    case SB_LEFT: next = 0; break;
    case SB_RIGHT: next = hi; break;
    default: break;
  }
  return std::clamp(next, lo, std::max(lo, hi));
}

}  // namespace

void CFftView::ScrollCursor(UINT code, int pos) {
  if (code > SB_BOTTOM) return;
  const int next = StepBar(m_sbCursor, code, pos, 10);
  // The frequency and the window's limits are read before the cursor moves, because the test below
  // needs to know whether the cursor was visible until now.
  const double before = m_Graph.GetProperty(g::kCursorFrequency).ToDouble();
  const double left = m_Graph.GetProperty(g::kAxisStart).ToDouble();
  const double right = m_Graph.GetProperty(g::kWindowRight).ToDouble();
  m_sbCursor.SetScrollPos(next);
  m_Graph.SetProperty(g::kVCursorXA, Variant(static_cast<float>(next)));
  m_Graph.ScrollFreqBy(m_sbDecade.GetScrollPos());
  const double after = m_Graph.GetProperty(g::kCursorFrequency).ToDouble();
  // A cursor that leaves the shown window takes the window one step with it.
  if (before >= left && before <= right) {
    // A cursor already outside, after the window was scrolled away from it, does not pull the
    // window back. ScrollDecade leaves the cursor alone, so the two methods cannot call each other
    // in turn.
    if (after > right) ScrollDecade(SB_LINERIGHT, 0);
    else if (after < left) ScrollDecade(SB_LINELEFT, 0);
  }
  Readouts();
  ShowTexts();
}

void CFftView::ScrollDecade(UINT code, int pos) {
  if (code > SB_BOTTOM) return;
  const int next = StepBar(m_sbDecade, code, pos, 4);
  m_sbDecade.SetScrollPos(next);
  // ScrollFreqBy is given the bar's position itself, not the change since the last call.
  m_Graph.ScrollFreqBy(next);
}

// ---- The mouse ------------------------------------------------------------------------

int CFftView::WindowFirstBin() const {
  const FftResult& r = Result();
  const int p = m_sbDecade.GetScrollPos(), m = Mode();
  const double df = r.header.df;
  if (p == 0 || m == 0 || !(df > 0)) return 0;
  // Turns the window's starting frequency into a position of the cursor bar: mode 3 at bar
  // position 4 starts at 10 Hz, and with df 0.5 this gives (10 - 1) / 0.5 + 1 = 19.
  return SpectrumToInt((std::pow(10.0, FftWindowStartExponent(m, p)) - 1) / df + 1);
}

FftMouseBin CFftView::MouseToBin(int x) {
  const FftResult& r = Result();
  int& previous = PreviousMouseX();
  FftMouseBin out;
  const double df = r.header.df;
  // A result without a frequency step (an empty or damaged one) has no bins to place.
  if (!(df > 0) || !m_Graph.m_hWnd) {
    previous = std::max(x, 0);
    return out;
  }
  const int p = m_sbDecade.GetScrollPos(), m = Mode();
  const double points = r.header.point_count;
  const int L = r.area.point_count - 1;
  const double e0 = FftWindowStartExponent(m, p);
  // The number of bins up to and including 1 Hz, which cursor positions do not count: df 0.5 gives
  // 3, the bins at 0, 0.5 and 1 Hz.
  const double below = 1 / df + 1;
  const int S = WindowFirstBin();
  const int M = m == 2 ? SpectrumToInt((std::pow(10.0, e0 + 2) - std::pow(10.0, e0)) / df - below) : SpectrumToInt(points - below);

  // The plot starts where the graph puts it in its frequency modes.
  const int lx = SpectrumPlotLeft(m_Graph);
  const int width = m_Graph.GetProperty(g::kWidth).ToLong();

  // The left edge counts only while the mouse moves left or has moved right by at most 5 pixels
  // since the last call, so previous must not be replaced before this test.
  const bool at_left = x - 5 <= lx && x - 5 <= previous;
  if (lx <= x && x <= width && width > lx) {
    out.inside = true;
    // The condition above rules out a division by zero. Halfway across in mode 0 the exponent is 4
    // * 0.5 + 0 = 2, thus 100 Hz; with df 0.5 that is 200 - 3 = bin 197. S is applied before M, so
    // M wins if the two cross.
    const double t = static_cast<double>(x - lx) / (width - lx);
    const double exponent = FftModeDecades(m) * t + e0;
    out.bin = std::min(std::max(SpectrumToInt(std::pow(10.0, exponent) / df - below), S), M);
    if (x + 5 >= width) {
      out.zone = 2;
      out.bin = std::min(out.bin, L);
    } else if (at_left) {
      out.zone = 1;
      out.bin = S;
    }
  } else if (at_left) {
    out.zone = 1;
    out.bin = S;
  } else if (x + 5 >= lx && x + 5 >= previous) {
    out.zone = 2;
    out.bin = L > M + 1 ? M : L;
  }
  out.bin = std::min(out.bin, L);
  previous = std::max(x, 0);
  return out;
}

void CFftView::OnMouseDown(DispArgs& args) {
  if (SpectrumLeftButton(args, 1)) m_bDragging = true;
}

void CFftView::OnMouseMove(DispArgs& args) {
  if (!SpectrumLeftButton(args, 3) || !m_bDragging) return;
  const FftMouseBin b = MouseToBin(args[2].ToLong());
  // Near or past an edge of the plot the cursor keeps its last place, and the drag goes on when
  // the mouse returns.
  if (!b.inside || b.zone != 0) return;
  const int first = WindowFirstBin();
  ScrollCursor(SB_THUMBTRACK, b.bin < first ? first - 1 : b.bin);
}

void CFftView::OnMouseUp(DispArgs& args) {
  if (!SpectrumLeftButton(args, 3)) return;
  const FftMouseBin b = MouseToBin(args[2].ToLong());
  // No drag is needed here, so a plain click places the cursor. The flag is cleared even when the
  // release falls outside the plot, or later moves would go on dragging.
  if (b.inside && b.zone == 0) ScrollCursor(SB_THUMBPOSITION, b.bin);
  m_bDragging = false;
}
