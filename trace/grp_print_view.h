#pragma once
// What the graph printout (CGrpPrint, trace/grp_print.h) needs of the view
// that prints: the names its rows carry, the cursor kind its current-trace
// page has selected and the unit labels of its channel helper. The trace views
// implement IGrpPrintView; a view that does not prints no cursor values and
// no units. User-interface thread only.
#include <array>
#include <string>

// The ten channel names as the view shows them (channels 1..10); an empty
// name leaves the channel out of a trace printout.
struct tagWAVENAMES {
  std::array<std::string, 10> name;
};

// Cursor kinds of the current-trace page, as the printout reads them.
enum GrpPrintCursorKind : int {
  kPrintCursorNone = 0,  // any value outside 1..6 prints no cursor values
  kPrintCursorVerticalAB = 1,
  kPrintCursorVerticalA = 2,
  kPrintCursorVerticalB = 3,
  kPrintCursorHorizontalAB = 4,
  kPrintCursorHorizontalA = 5,
  kPrintCursorHorizontalB = 6,
};

class IGrpPrintView {
 public:
  virtual ~IGrpPrintView() = default;
  // The cursor kind selected on the view's current-trace page (1..6 above).
  virtual int GetPrintCursorKind() const = 0;
  // The unit label ("[rpm]") of unit index 1..16 of the channel helper; empty
  // for any other index.
  virtual std::string GetPrintUnitLabel(int unit_index) const = 0;
};
