#pragma once
// What the windows with a graph on a logarithmic frequency axis share (the
// FFT window's spectra, the servo analysis's Bode plot): the colours and line
// styles of background, grids, cursor and two curves and their keys in a
// section of the settings file, the graph's fixed set-up of a frequency view,
// the style buttons' dialogs, where the plot starts for the mouse, and the
// place of the window in the main window. Each window keeps its own ids,
// texts, defaults and what its graph shows.
//
// Threads: user-interface thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/fw/dispatch.h"
#include "trace/grp_mtq1.h"
#include "trace/trace_line_color_dlg.h"

class CColorStatic;
namespace fw {
class CColorDialog;
class CView;
class CWnd;
}  // namespace fw

// The colours and styles of a frequency graph.
struct SpectrumColors {
  fw::COLORREF back = 0;
  TRACE_LINE_STYLE x_grid, y_grid, cursor;
  TRACE_LINE_STYLE channel[2];

  // The keys of `section` ("BackColor", "<prefix>_Kind/_Thickness/_Color" of
  // "X_Grid", "Y_Grid", "Cur", "Ch1", "Ch2"), the first defaults for missing keys.
  static SpectrumColors Read(const char* section);
  // What "all colours back to their defaults" gives, but for the cursor's colour.
  static SpectrumColors Reset(fw::COLORREF cursor);
};

TRACE_LINE_STYLE SpectrumStyle(std::int32_t kind, std::int32_t thickness, fw::COLORREF colour);
TRACE_LINE_STYLE SpectrumReadStyle(const char* section, const char* prefix, TRACE_LINE_STYLE def);
void SpectrumWriteStyle(const char* section, const char* prefix, const TRACE_LINE_STYLE& s);

// A double as an int: truncated, NaN 0, clamped to the int range.
int SpectrumToInt(double v);

// The graph's fixed properties of a frequency view in `display_mode`: the
// frequency axis's switches, font, units and frame colours, the first two
// rows drawn and rows 2 .. rows - 1 hidden, the vertical cursor A (shown or
// not) at the start, and the memory of every other row and of the digital
// and time views let go.
void SpectrumSetUpGraph(CGrpMtq1& graph, std::int32_t display_mode, bool cursor_shown, int rows);
// The frequency axis: log 10 from 1 Hz over `decades`, two rows of doubles.
void SpectrumSetAxis(CGrpMtq1& graph, float sample_distance, float frequency_step, float decades);
// Channel `c` (0, 1) shown, in data slot c + 1.
void SpectrumShowChannel(CGrpMtq1& graph, int c, const std::string& scale_text, float low, float high,
                         std::int32_t position, std::int32_t div, std::int32_t amplitude);
void SpectrumRedraw(CGrpMtq1& graph, std::int32_t changed);

// The x at which the graph's plot starts right of its labels in the
// frequency modes (for mapping the mouse).
int SpectrumPlotLeft(CGrpMtq1& graph);
// Whether a mouse event's arguments (at least `count` of them) have the left button down.
bool SpectrumLeftButton(const fw::DispArgs& args, std::size_t count);

// A new window's frame over the main window's client area (5 and 50 pixels
// short), or maximized on a screen 600 pixels high or less.
void SpectrumPlaceFrame(fw::CView& view);

// The size a spectrum form lays its controls out for: the view's whole area
// without its own scroll bars, less the bars that the form of size `form`
// needs where the view is smaller, and never less than the form.
fw::CSize SpectrumLayoutSize(fw::CView& view, fw::CSize form);
// Where a control of the view stands in the view's client area.
fw::CRect SpectrumPlaceOf(fw::CView& view, fw::CWnd& control);
// Moves each control of the view but those in `skip` by the offset `move`
// gives for its place ((0, 0) leaves it where it stands): the view's own
// rule of which controls follow a grown graph.
void SpectrumMoveControls(fw::CView& view, std::initializer_list<const fw::CWnd*> skip,
                          const std::function<fw::CPoint(const fw::CRect& place)>& move);

// What one view's style buttons work on: its graph, its colours (kept in
// `section` of the settings file), the two line samples beside the channel
// list, and where the view keeps the dialog it has open.
struct SpectrumLooks {
  fw::CWnd* owner;
  CGrpMtq1& graph;
  const char* section;
  SpectrumColors& colors;
  CColorStatic* sample[2];
  CTraceLineColorDlg*& line_dlg;
  fw::CColorDialog*& color_dlg;

  // Background, grids, cursor and both curves onto the graph.
  void ApplyAll();
  // A curve's style onto the graph and its line sample.
  void ApplyChannel(int channel);
  // Runs the line-style dialog on `style`; true on OK.
  bool EditStyle(TRACE_LINE_STYLE& style);
  // The style buttons: on OK the new style goes onto the graph and into the
  // settings file, and the answer is true (the view redraws).
  bool EditChannel(int channel);
  bool EditGrid(bool horizontal);
  bool EditCursor();
  bool EditBack();
};
