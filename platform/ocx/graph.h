#pragma once
// The graph control: waveforms on a time axis (modes 0 historical, 1 real
// time), spectra on a logarithmic frequency axis (mode 2) and the servo
// analysis's Bode plot on it (mode 3), drawn from the callers' own memory by address at every
// drawing, with grids, cursors, a trigger mark, reference traces in grey and
// a label area left of the plot. Everything is reached by dispatch id
// (graph_ids.h); the host window's input arrives through OnHostMessage.
//
// The picture (graph_layout.h holds the arithmetic):
//   - The plot spans x from its left edge (464) to the control's right edge
//     and y from the top to the height less one line of the text font (299,
//     300); the X labels lie under it. The label area left of the plot holds
//     one column of Y labels per drawn analogue channel (and one for the
//     digital lines); it scrolls (466-469, pixels) and the user drags its
//     right edge (465 is TRUE meanwhile, up to and through the MouseUp event
//     that ends the drag; the control moves no cursor itself). In modes 2 and
//     3 the label area is 27 average character widths of the font + 5 pixels
//     wide; in modes 0 and 1 it starts so and follows the drag.
//   - Y: 10 divisions over the plot's height. A row's raw value 0 lies
//     `position` (71..) divisions below the top. On the time axis an analogue
//     channel's range (its two ends 142../150.. in either order, raw units;
//     the 16-bit span when they are equal) spans 10 x amplitude (310..) / Div
//     (418..; 0 counts as 1) divisions, and samples beyond the range are drawn
//     at its ends; on the frequency axis a division holds Div units (dB per
//     division; the amplitude does not scale it). A digital line's 0 lies on
//     its row's position and its 1 0.8 x amplitude divisions above.
//   - X, time axis: the shown range starts at 84 and holds n = 83 / 27 + 1
//     samples over the plot's width, so the sample under x is start + n (x -
//     left) / (right - left); one step of 454 is one sample, and 454 answers 2
//     when the start reaches 0 or the last sample. In mode 1, 451 moves the
//     start on to the screen of n samples that holds the newest sample.
//     Frequency axis: 463's position p shows the window from the exponent
//     p x decades / 4 (never past the fourth decade for windows of a decade
//     or more: the three-decade window's second step starts at 1.0) over 432
//     decades of base 431 from 433 Hz; point j lies at j x 429 Hz; the points
//     below 433 Hz are not drawn, and cursor position i (249) is the i-th
//     point from there. Mode
//     3 lays its points out in the three bands of graph_layout.h (bode::):
//     cursor position c stands on the axis where the view's mouse mapping
//     puts c, which may lie between two points; 434 is its frequency, 436 and
//     437 the values the two lines show there (joined between the points on
//     the logarithmic axis), and a write of 434 moves the cursor to the
//     position of that frequency.
//   - The physical value of a raw sample is raw x the channel's scale text
//     (198..: numerator/denominator:decimals; "0" none). Values at the
//     horizontal cursors (position 0 top .. 500 bottom) are physical. The
//     frequency axis labels its values (dB) as they are.
//
// Counts: mode 0 draws *286 samples, mode 1 *287 (no more than 208 while 208
// is above 0; 453 sets 208 to 0), modes 2 and 3 *430 points. A count is read
// once per drawing and samples only below it. Addresses are pointer-wide:
// address ids take 64-bit values (and 32-bit ones, zero-extended), no other
// id takes a 64-bit value. Reference slots read their show flag and X offset
// as 32-bit and their point count as unsigned 16-bit values.
//
// Computed values (raw and physical values at the cursors, cursor times, the
// label area's scroll range, the frequency window's right end) take writes and
// forget them; a read computes the value again.
//
// Threads: the user-interface thread only, but for the callers' memory, which
// another thread may fill while the control draws it (see the draw gate).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/fw/dispatch.h"
#include "platform/fw/wnd.h"
#include "platform/ocx/graph_ids.h"
#include "platform/ocx/graph_layout.h"
#include "platform/ocx/graph_paint.h"
#include "platform/ocx/graph_reduce.h"

namespace ocx {

// Registers the control under graph::kClassName and graph::kClassId (once is enough; again does no harm).
void RegisterGraphControl();

// The argument of method 530: texts passed by reference as one object.
class StringArray : public fw::DispObject {
 public:
  StringArray() = default;
  explicit StringArray(std::vector<std::string> texts) : items(std::move(texts)) {}
  std::vector<std::string> items;
};

class GraphControl : public fw::OutsideControl {
 public:
  GraphControl();
  ~GraphControl() override;

  fw::Variant Invoke(fw::DISPID dispid, fw::WORD flags, const std::vector<fw::Variant>& args) override;
  // Printing and the headless presentation: the picture of `bounds` into
  // `dc`; a rectangle of another size than the control scales it.
  void Draw(fw::CDC& dc, const fw::CRect& bounds) override;
  void OnAttach(fw::CWnd* host) override;
  void OnHostSize(int cx, int cy) override;
  void OnDetach() override;
  // The host's input: mouse buttons and moves become the events; a press on
  // the label area's edge drags it. True when taken (`result` then answers).
  bool OnHostMessage(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam, fw::LRESULT* result) override;

  // The picture of `bounds`: what Draw and the Qt painter draw. While the
  // draw gate is shut (mode 1), the last picture is given again unchanged.
  const GraphPicture& Picture(const fw::CRect& bounds);
  // The gate: true while the callers' memory must not be read (a real-time
  // trace moving its samples). Empty: always open.
  void SetDrawGate(std::function<bool()> shut) { gate_ = std::move(shut); }

  // Where things lie in a drawing of `bounds` (the drawing, tests, the views' mapping).
  GraphGeometry Geometry(const fw::CRect& bounds) const;
  // The Y scale of analogue channel 0..4, and of digital line 0..7.
  RowScale ChannelScale(int channel) const;
  RowScale DigitalScale(int line) const;
  // The control's own size: the host's client area (8 x 6 without a host).
  fw::CSize ControlSize() const;

 private:
  using Value = std::variant<std::int32_t, float, double, std::string, bool, std::uintptr_t>;
  struct Line;

  // ---- Properties (graph.cpp)
  fw::Variant Get(fw::DISPID id) const;
  void Put(fw::DISPID id, const fw::Variant& value);
  std::int32_t Int(fw::DISPID id) const;
  double Real(fw::DISPID id) const;
  bool Flag(fw::DISPID id) const;
  fw::COLORREF Color(fw::DISPID id) const;
  std::uintptr_t Address(fw::DISPID id) const;
  std::string Text(fw::DISPID id) const;
  void Redraw(bool data_changed);

  // ---- Methods
  std::int32_t Call(fw::DISPID id, const std::vector<fw::Variant>& args);
  std::int32_t ScrollBy(std::int32_t steps);
  // Method 451 in mode 1: true when the shown range moved on to the newest sample.
  bool FollowNewest();
  void Fit();

  // ---- What is drawn and computed (graph_values.cpp)
  bool Frequency() const;
  std::uint32_t SampleCount() const;
  std::uint32_t FirstPoint() const;
  double WindowExponent() const;
  double Factor(int channel) const;
  int EffectiveDiv(int channel) const;  // Div, or what a Div of 0 stands for
  int RowOfDigitalLine(int line) const;  // 1..10, 0 none
  bool AnalogDrawable(int channel) const;
  // Whether the channel has a label column: drawn, or on the time axis a
  // drawn analogue row that waits for its samples.
  bool AnalogLabelled(int channel) const;
  int CursorIndex(fw::DISPID x_id) const;
  double BodeCursorFrequency() const;
  double BodeValueAt(int channel, double f) const;
  fw::Variant Computed(fw::DISPID id) const;
  std::int32_t RawAtCursor(int row, fw::DISPID x_id) const;
  float ValueAtHCursor(int channel, fw::DISPID pos_id) const;
  std::int32_t RefOffset(int slot) const;
  fw::TEXTMETRIC FontMetrics() const;
  int FontHeight() const;
  int AverageCharWidth() const;
  int DefaultLabelWidth() const;
  int LabelWidth() const;
  int LabelContentWidth() const;
  int LabelColumns() const;
  int LabelScrollPos() const;
  std::vector<Line> Lines() const;

  // ---- Drawing (graph_draw.cpp)
  void BuildPicture(const GraphGeometry& g, bool read_memory, GraphPicture& out);
  void ReduceLines(const GraphGeometry& g, std::vector<Line>& lines);
  void AddGrid(const GraphGeometry& g, GraphPicture& out) const;
  void AddMarks(const GraphGeometry& g, GraphPicture& out) const;
  void AddLabels(const GraphGeometry& g, GraphPicture& out) const;
  void AddAxisTexts(const GraphGeometry& g, GraphPicture& out) const;

  // ---- Input (graph_input.cpp)
  void FireMouse(fw::DISPID event, short button, fw::WPARAM flags, fw::CPoint pt);

  std::unordered_map<fw::DISPID, Value> props_;
  std::vector<std::string> unit_labels_;
  std::function<bool()> gate_;
  fw::CSize client_;
  bool hosted_ = false;
  double axis_start_ = 1.0;  // 433 as written
  // 434 as written, read back until the cursor moves (a write of 249); none:
  // the frequency of the cursor's point.
  std::optional<float> cursor_frequency_;
  std::int32_t window_ = 0;  // 463's position
  int label_width_ = -1;     // control pixels the user dragged the label area to; -1 the default
  bool label_drag_ = false;
  // The reductions of the lines drawn last, valid while `generation_` holds
  // and the drawing's geometry is the same; the lines only grow meanwhile.
  std::uint64_t generation_ = 1, reduced_generation_ = 0;
  GraphGeometry reduced_geometry_;
  std::map<int, ReducedLine> reduced_;
  std::optional<GraphPicture> picture_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ocx
