/*
 * Writes properties to a graph control so that it shows two curves over a logarithmic frequency
 * axis, and keeps the line styles in a section of the settings file. The set-up, axis and channel
 * functions store the state that SpectrumRedraw then asks the graph to draw. SpectrumLooks refers
 * to the view's own graph and colours, so a style confirmed in a dialog changes the view's copy,
 * the graph and the settings file in one step. The rest is geometry: where the plot starts, where
 * the frame goes, and how the controls follow the size of the view.
 */
#include "trace/spectrum_graph.h"

#include <algorithm>
#include <cmath>

#include "platform/fw/app.h"
#include "platform/fw/backend.h"
#include "platform/fw/dc.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "resources/mqd9/ids.h"
#include "uikit/small_controls.h"
#include "uikit/uie_settings.h"

using namespace fw;
namespace g = ocx::graph;

namespace {

// Width of the label area left of the plot, in average characters of the graph's font;
// SpectrumPlotLeft turns it into pixels.
constexpr int kSpectrumLabelAreaChars = 27;

}  // namespace

// ---- Colours ----------------------------------------------------------------------------

TRACE_LINE_STYLE SpectrumStyle(std::int32_t kind, std::int32_t thickness, COLORREF colour) {
  TRACE_LINE_STYLE s;
  s.kind = kind;
  s.thickness = thickness;
  s.colour = static_cast<std::int32_t>(colour);
  return s;
}

// The three keys fall back separately to the matching field of `def`, so a section that holds just
// part of a style is completed from the defaults. The key names must stay the same as in
// SpectrumWriteStyle.
TRACE_LINE_STYLE SpectrumReadStyle(const char* section, const char* prefix, TRACE_LINE_STYLE def) {
  const std::string p = prefix;
  TRACE_LINE_STYLE s;
  s.kind = srvUieIniIntGet(section, (p + "_Kind").c_str(), def.kind);
  s.thickness = srvUieIniIntGet(section, (p + "_Thickness").c_str(), def.thickness);
  s.colour = srvUieIniIntGet(section, (p + "_Color").c_str(), def.colour);
  return s;
}

void SpectrumWriteStyle(const char* section, const char* prefix, const TRACE_LINE_STYLE& s) {
  const std::string p = prefix;
  srvUieIniIntSet(section, (p + "_Kind").c_str(), s.kind);
  srvUieIniIntSet(section, (p + "_Thickness").c_str(), s.thickness);
  srvUieIniIntSet(section, (p + "_Color").c_str(), s.colour);
}

SpectrumColors SpectrumColors::Read(const char* section) {
  SpectrumColors c;
  c.back = static_cast<COLORREF>(srvUieIniIntGet(section, "BackColor", static_cast<int>(RGB(0, 0, 0))));
  c.x_grid = SpectrumReadStyle(section, "X_Grid", SpectrumStyle(0, 1, RGB(8, 128, 51)));
  c.y_grid = SpectrumReadStyle(section, "Y_Grid", SpectrumStyle(0, 1, RGB(8, 128, 51)));
  c.cursor = SpectrumReadStyle(section, "Cur", SpectrumStyle(0, 1, RGB(255, 255, 255)));
  c.channel[0] = SpectrumReadStyle(section, "Ch1", SpectrumStyle(0, 1, RGB(0, 255, 0)));
  c.channel[1] = SpectrumReadStyle(section, "Ch2", SpectrumStyle(0, 1, RGB(255, 255, 0)));
  return c;
}

// Builds the values and nothing more: neither the graph nor the settings file changes until the
// caller applies and writes them. Unlike the defaults in Read, the background is white, so the
// curves and grids get other values too.
SpectrumColors SpectrumColors::Reset(COLORREF cursor) {
  SpectrumColors c;
  c.back = RGB(255, 255, 255);
  c.x_grid = SpectrumStyle(2, 1, RGB(8, 128, 51));
  c.y_grid = SpectrumStyle(2, 1, RGB(8, 128, 51));
  c.cursor = SpectrumStyle(0, 1, cursor);
  c.channel[0] = SpectrumStyle(0, 1, RGB(255, 0, 0));
  c.channel[1] = SpectrumStyle(0, 1, RGB(0, 0, 255));
  return c;
}

// A NaN is the one value unequal to itself; it must leave here because clamp would pass it on to a
// cast with no defined result. Clamping before the cast does the same for large values: -2.7 gives
// -2, and 1e12 gives 2147483647.
int SpectrumToInt(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// ---- The graph --------------------------------------------------------------------------

void SpectrumSetUpGraph(CGrpMtq1& graph, std::int32_t display_mode, bool cursor_shown, int rows) {
  // Rows and channels count from 0 here. The sample addresses of channels 0 and 1 are not touched,
  // so the caller has to supply them; SpectrumShowChannel does not do it either.
  auto put = [&graph](DISPID id, const Variant& v) { graph.SetProperty(id, v); };
  auto yes = [&put](DISPID id) { put(id, Variant(true)); };
  auto no = [&put](DISPID id) { put(id, Variant(false)); };
  auto zero = [&put](DISPID id) { put(id, Variant(std::int32_t{0})); };
  put(g::kFontName, Variant(LoadString(mqd9::IDS_PLD_PRINT_FONT)));  // 10004, the graphs' font too
  // In tenths of a point, the unit CreatePointFont takes in SpectrumPlotLeft: 90 is 9 points.
  put(g::kFontSize, Variant(std::int32_t{90}));
  for (DISPID id : g::kFrequencySetUpOn) yes(id);
  for (DISPID id : g::kScaleStyle) put(id, Variant(std::int32_t{1}));
  put(g::kXUnit, Variant(std::int32_t{5}));
  put(g::kUnitIndex[0], Variant(std::int32_t{16}));
  put(g::kUnitIndex[1], Variant(std::int32_t{16}));
  put(g::kTextColor, Variant(static_cast<std::int32_t>(RGB(0, 0, 0))));
  put(g::kOuterColor, Variant(static_cast<std::int32_t>(RGB(224, 224, 224))));
  yes(g::kDrawn[0]);
  yes(g::kDrawn[1]);
  put(g::kGridSwitchX, Variant(std::int32_t{1}));
  put(g::kDisplayMode, Variant(display_mode));
  zero(g::kSubMode);
  put(g::kTriggerPosition, Variant(std::int32_t{-1}));
  yes(g::kChannelsSetUp);
  for (DISPID id : g::kFrequencySetUpOff) no(id);
  yes(g::kCurrentDrawn);
  put(g::kVCursorShownA, Variant(cursor_shown));
  put(g::kVCursorXA, Variant(0.0f));
  put(g::kCursorFrequency, Variant(0.0f));
  // With rows = 10 this hides rows 2 to 9; with 2 or fewer it hides nothing.
  for (int row = 2; row < rows; ++row) no(g::kDrawn[row]);
  for (int c = 2; c < 5; ++c) no(g::kIsAnalog[c]);
  no(g::kDigitalPresent);
  for (int c = 2; c < 5; ++c) zero(g::kDataSlot[c]);
  // Null addresses leave the graph with no pointer into sample buffers that a frequency view does
  // not supply.
  for (int c = 2; c < 5; ++c) graph.SetAddress(g::kSamples[c], nullptr);
  zero(g::kDigitalCount);
  for (int j = 0; j < 8; ++j) {
    graph.SetAddress(g::kDigitalData[j], nullptr);
    graph.SetAddress(g::kDigitalGlitch[j], nullptr);
  }
  graph.SetAddress(g::kHistoricalCount, nullptr);
  graph.SetAddress(g::kRealTimeCount, nullptr);
  zero(g::kRestartMark);
}

// The axis runs from 1 up by powers of ten: decades = 4 ends at 10000. Both sample rows are
// declared as doubles, so the buffers handed to the graph for channels 0 and 1 must hold doubles.
void SpectrumSetAxis(CGrpMtq1& graph, float sample_distance, float frequency_step, float decades) {
  auto put = [&graph](DISPID id, const Variant& v) { graph.SetProperty(id, v); };
  put(g::kSampleDistance, Variant(sample_distance));
  put(g::kFrequencyStep, Variant(frequency_step));
  put(g::kLogBase, Variant(10.0f));
  put(g::kDecadesShown, Variant(decades));
  put(g::kAxisStart, Variant(1.0f));
  put(g::kSampleType[0], Variant(g::kTypeDouble));
  put(g::kSampleType[1], Variant(g::kTypeDouble));
}

void SpectrumShowChannel(CGrpMtq1& graph, int c, const std::string& scale_text, float low, float high,
                         std::int32_t position, std::int32_t div, std::int32_t amplitude) {
  auto put = [&graph](DISPID id, const Variant& v) { graph.SetProperty(id, v); };
  put(g::kIsAnalog[c], Variant(true));
  // Slots count from 1, since SpectrumSetUpGraph stores 0 for the channels it switches off.
  put(g::kDataSlot[c], Variant(std::int32_t{c + 1}));
  put(g::kScaleText[c], Variant(scale_text));
  put(g::kRangeA[c], Variant(low));
  put(g::kRangeB[c], Variant(high));
  put(g::kPosition[c], Variant(position));
  put(g::kDiv[c], Variant(div));
  put(g::kAmplitude[c], Variant(amplitude));
}

void SpectrumRedraw(CGrpMtq1& graph, std::int32_t changed) {
  graph.InvokeHelper(g::kRefreshFrequency, DISPATCH_METHOD, {Variant(changed)});
}

// Measures with the font name and size read back from the graph, so SpectrumSetUpGraph must have
// set them before. With an average character width of 7 the plot starts at 27 * 7 + 5 = 194.
int SpectrumPlotLeft(CGrpMtq1& graph) {
  CDC dc;
  CFont font;
  font.CreatePointFont(graph.GetProperty(g::kFontSize).ToLong(), graph.GetProperty(g::kFontName).ToString().c_str());
  CFont* old = dc.SelectObject(&font);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  // The font is destroyed before the device context, as locals go in reverse order, so it must be
  // selected out first.
  dc.SelectObject(old);
  // Without an average width, half the height stands in, and 6 pixels when the height is missing
  // too; the result is never zero.
  const int char_width = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : tm.tmHeight > 0 ? tm.tmHeight / 2 : 6;
  return kSpectrumLabelAreaChars * char_width + 5;
}

// The size test comes first and guards args[0], which holds only for a `count` of at least 1. The
// mask lets other buttons or keys be down as well.
bool SpectrumLeftButton(const DispArgs& args, std::size_t count) {
  return args.size() >= count && (args[0].ToShort() & g::kLeftButton);
}

void SpectrumPlaceFrame(CView& view) {
  CFrameWnd* frame = view.GetParentFrame();
  CWnd* main = AfxGetMainWnd();
  // A view that sits directly in the main window has no frame of its own to place.
  if (!frame || frame == main) return;
  // Tested before the main window is needed, so a small screen maximizes the frame even without
  // one.
  if (GetBackend().ScreenSize().cy <= 600) {
    frame->ShowWindow(SW_MAXIMIZE);
    return;
  }
  if (!main) return;
  const CRect client = main->GetClientRect();
  frame->MoveWindow(0, 0, client.Width() - 5, client.Height() - 50);
}

CSize SpectrumLayoutSize(CView& view, CSize form) {
  const CRect c = view.GetClientRect();
  const DWORD style = view.GetStyle();
  const int bar_w = GetSystemMetrics(SM_CXVSCROLL), bar_h = GetSystemMetrics(SM_CYHSCROLL);
  // The client area excludes scroll bars now showing; adding them back makes the result
  // independent of the bars' present state.
  int w = c.Width() + ((style & WS_VSCROLL) ? bar_w : 0), h = c.Height() + ((style & WS_HSCROLL) ? bar_h : 0);
  const bool horizontal = form.cx > w;
  if (horizontal) h -= bar_h;
  if (form.cy > h) {
    w -= bar_w;
    // The vertical bar takes width and can thereby force a horizontal one. With 17-pixel bars, an
    // 800 x 600 area and a 790 x 700 form, the width drops to 783, so the height drops to 583. If
    // the horizontal bar was already counted, it must not be taken off twice.
    if (!horizontal && form.cx > w) h -= bar_h;
  }
  return CSize(std::max(form.cx, w), std::max(form.cy, h));
}

CRect SpectrumPlaceOf(CView& view, CWnd& control) {
  CRect r = control.GetWindowRect();
  view.ScreenToClient(&r);
  return r;
}

void SpectrumMoveControls(CView& view, std::initializer_list<const CWnd*> skip,
                          const std::function<CPoint(const CRect& place)>& move) {
  for (CWnd* child = view.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    // Compared by the address of the CWnd object, so `skip` must hold the same objects that the
    // walk over the children returns.
    if (std::find(skip.begin(), skip.end(), child) != skip.end()) continue;
    CRect r = SpectrumPlaceOf(view, *child);
    const CPoint by = move(r);
    if (by == CPoint()) continue;
    r.OffsetRect(by);
    child->MoveWindow(r);
  }
}

// ---- The style buttons ------------------------------------------------------------------

void SpectrumLooks::ApplyAll() {
  // Copies the colours in memory onto the graph; it neither saves them nor redraws.
  auto put = [this](DISPID id, std::int32_t v) { graph.SetProperty(id, Variant(v)); };
  put(g::kBackColor, static_cast<std::int32_t>(colors.back));
  put(g::kGridKindX, colors.x_grid.kind);
  put(g::kGridThicknessX, colors.x_grid.thickness);
  put(g::kGridColorX, colors.x_grid.colour);
  put(g::kGridKindY, colors.y_grid.kind);
  put(g::kGridThicknessY, colors.y_grid.thickness);
  put(g::kGridColorY, colors.y_grid.colour);
  put(g::kVCursorKindA, colors.cursor.kind);
  put(g::kVCursorThicknessA, colors.cursor.thickness);
  put(g::kVCursorColorA, colors.cursor.colour);
  ApplyChannel(0);
  ApplyChannel(1);
}

void SpectrumLooks::ApplyChannel(int channel) {
  const TRACE_LINE_STYLE& s = colors.channel[channel];
  graph.SetProperty(g::kLineKind[channel], Variant(s.kind));
  graph.SetProperty(g::kLineThickness[channel], Variant(s.thickness));
  graph.SetProperty(g::kLineColor[channel], Variant(s.colour));
  CColorStatic* line = sample[channel];
  // The graph has its style by now, so a sample that is absent or has no window yet is simply
  // passed over.
  if (!line || !line->m_hWnd) return;
  line->SetLineStyle(s.kind);
  line->SetLineWidth(s.thickness);
  line->SetLineColor(static_cast<COLORREF>(s.colour));
}

bool SpectrumLooks::EditStyle(TRACE_LINE_STYLE& style) {
  // The dialog works on a copy, so a cancel leaves the caller's style as it was.
  TRACE_LINE_STYLE edited = style;
  CTraceLineColorDlg dlg(owner, &edited);
  // Lets the view reach the dialog while it is open. The dialog lives on this stack frame, so the
  // pointer is cleared as soon as DoModal returns.
  line_dlg = &dlg;
  const bool ok = dlg.DoModal() == IDOK;
  line_dlg = nullptr;
  if (ok) style = edited;
  return ok;
}

// `s` refers into `colors`, so once EditStyle succeeds ApplyChannel already reads the new style.
// The redraw is left to the caller, who learns from true that something changed.
bool SpectrumLooks::EditChannel(int channel) {
  TRACE_LINE_STYLE& s = colors.channel[channel];
  if (!EditStyle(s)) return false;
  ApplyChannel(channel);
  SpectrumWriteStyle(section, channel == 0 ? "Ch1" : "Ch2", s);
  return true;
}

bool SpectrumLooks::EditGrid(bool horizontal) {
  // Horizontal grid lines mark values of the Y axis, hence y_grid and the Y properties for them.
  TRACE_LINE_STYLE& s = horizontal ? colors.y_grid : colors.x_grid;
  if (!EditStyle(s)) return false;
  graph.SetProperty(horizontal ? g::kGridKindY : g::kGridKindX, Variant(s.kind));
  graph.SetProperty(horizontal ? g::kGridThicknessY : g::kGridThicknessX, Variant(s.thickness));
  graph.SetProperty(horizontal ? g::kGridColorY : g::kGridColorX, Variant(s.colour));
  SpectrumWriteStyle(section, horizontal ? "Y_Grid" : "X_Grid", s);
  return true;
}

bool SpectrumLooks::EditCursor() {
  TRACE_LINE_STYLE& s = colors.cursor;
  if (!EditStyle(s)) return false;
  graph.SetProperty(g::kVCursorKindA, Variant(s.kind));
  graph.SetProperty(g::kVCursorThicknessA, Variant(s.thickness));
  graph.SetProperty(g::kVCursorColorA, Variant(s.colour));
  SpectrumWriteStyle(section, "Cur", s);
  return true;
}

// A background is a single colour, so the plain colour dialog serves instead of EditStyle. The
// colour is taken over after OK alone; a cancel changes neither `colors`, the graph nor the
// settings file.
bool SpectrumLooks::EditBack() {
  CColorDialog dlg(colors.back, 0, owner);
  color_dlg = &dlg;
  const bool ok = dlg.DoModal() == IDOK;
  color_dlg = nullptr;
  if (!ok) return false;
  colors.back = dlg.GetColor();
  graph.SetProperty(g::kBackColor, Variant(static_cast<std::int32_t>(colors.back)));
  srvUieIniIntSet(section, "BackColor", static_cast<int>(colors.back));
  return true;
}
