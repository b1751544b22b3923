// The kind of value of every property id. Besides the ids the windows give a
// meaning, the control keeps every id a print copy carries over from the
// screen graph as appearance state of its own, with the kind it is copied as.
#include "platform/ocx/graph_ids.h"

#include <algorithm>

namespace ocx::graph {

namespace {

// Answers two questions about a property id: what kind of value it holds, and whether the control
// computes it. The kind comes from a constant table of id ranges, searched by halving, so the
// table's order is part of the lookup. The computed test reads the named id lists of the header
// instead and never looks at the ranges. Neither keeps state, so calls may come in any order, but
// a new computed property has to be entered in both places.
struct Span {
  // Both ends belong to the span, so a single id has from equal to to.
  fw::DISPID from, to;
  // No span carries kNone: an id without a property is simply left in a gap, as the method ids 450
  // to 463 are.
  Kind kind;
};

// Sorted by id, without overlaps.
constexpr Span kSpans[] = {
    {-501, -501, Kind::kColor},
    {1, 5, Kind::kString},
    {6, 9, Kind::kInt},
    {10, 10, Kind::kBool},
    {11, 11, Kind::kInt},
    {12, 12, Kind::kBool},
    {13, 13, Kind::kInt},
    {14, 14, Kind::kBool},
    {15, 22, Kind::kInt},
    {23, 23, Kind::kString},
    {24, 24, Kind::kInt},
    {25, 26, Kind::kString},
    {27, 27, Kind::kFloat},
    {28, 28, Kind::kColor},
    {29, 29, Kind::kInt},
    {30, 30, Kind::kBool},
    {31, 33, Kind::kInt},
    {34, 34, Kind::kBool},
    {35, 35, Kind::kInt},
    {36, 42, Kind::kBool},
    {43, 62, Kind::kInt},
    {63, 63, Kind::kBool},
    {64, 65, Kind::kInt},
    {66, 66, Kind::kColor},
    {67, 68, Kind::kFloat},
    {69, 70, Kind::kBool},
    {71, 81, Kind::kInt},
    {82, 82, Kind::kBool},
    {83, 84, Kind::kFloat},
    {85, 93, Kind::kInt},
    {94, 101, Kind::kString},
    {102, 103, Kind::kBool},
    {104, 118, Kind::kInt},
    {119, 125, Kind::kColor},
    {126, 133, Kind::kInt},
    {134, 141, Kind::kBool},
    {142, 157, Kind::kFloat},
    {158, 164, Kind::kInt},
    {165, 165, Kind::kBool},
    {166, 166, Kind::kInt},
    {167, 181, Kind::kString},
    {182, 197, Kind::kColor},
    {198, 201, Kind::kString},
    {202, 208, Kind::kInt},
    {209, 229, Kind::kString},
    {230, 232, Kind::kInt},
    {233, 233, Kind::kColor},
    {234, 235, Kind::kInt},
    {236, 243, Kind::kBool},
    {244, 244, Kind::kInt},
    {245, 247, Kind::kBool},
    {248, 248, Kind::kColor},
    {249, 249, Kind::kFloat},
    {250, 264, Kind::kInt},
    {265, 287, Kind::kAddress},
    {288, 288, Kind::kString},
    {289, 289, Kind::kInt},
    {290, 290, Kind::kColor},
    {291, 292, Kind::kInt},
    {293, 293, Kind::kString},
    {294, 294, Kind::kInt},
    {295, 295, Kind::kColor},
    {296, 296, Kind::kString},
    {297, 297, Kind::kInt},
    {298, 298, Kind::kColor},
    {299, 299, Kind::kString},
    {300, 300, Kind::kInt},
    {301, 301, Kind::kColor},
    {302, 302, Kind::kString},
    {303, 303, Kind::kInt},
    {304, 304, Kind::kColor},
    {305, 305, Kind::kString},
    {306, 307, Kind::kBool},
    {308, 308, Kind::kInt},
    {309, 309, Kind::kColor},
    {310, 318, Kind::kInt},
    {319, 320, Kind::kBool},
    {321, 321, Kind::kColor},
    {322, 322, Kind::kBool},
    {323, 323, Kind::kFloat},
    {324, 340, Kind::kInt},
    {341, 341, Kind::kColor},
    {342, 343, Kind::kBool},
    {344, 345, Kind::kColor},
    {346, 347, Kind::kInt},
    {348, 355, Kind::kFloat},
    {356, 356, Kind::kInt},
    {357, 358, Kind::kAddress},
    {359, 393, Kind::kInt},
    {394, 406, Kind::kAddress},
    {407, 407, Kind::kInt},
    {408, 415, Kind::kAddress},
    {416, 416, Kind::kInt},
    {417, 417, Kind::kAddress},
    {418, 421, Kind::kInt},
    {427, 427, Kind::kBool},
    {428, 428, Kind::kAddress},
    {429, 429, Kind::kFloat},
    {430, 430, Kind::kAddress},
    {431, 435, Kind::kFloat},
    {436, 437, Kind::kDouble},
    {438, 438, Kind::kInt},
    {439, 439, Kind::kColor},
    {440, 444, Kind::kInt},
    {445, 445, Kind::kBool},
    {464, 464, Kind::kInt},
    {465, 465, Kind::kBool},
    {466, 469, Kind::kInt},
    {470, 470, Kind::kBool},
    {471, 475, Kind::kInt},
    {476, 477, Kind::kString},
    {478, 481, Kind::kInt},
    {482, 483, Kind::kColor},
    {484, 485, Kind::kInt},
    {486, 487, Kind::kBool},
    {490, 491, Kind::kFloat},
    {492, 493, Kind::kInt},
    {494, 494, Kind::kString},
    {495, 500, Kind::kInt},
    {502, 502, Kind::kInt},
    {504, 504, Kind::kInt},
    {505, 506, Kind::kFloat},
    {515, 515, Kind::kInt},
    {516, 516, Kind::kAddress},
    {517, 517, Kind::kAddress},
    {518, 518, Kind::kInt},
    {519, 519, Kind::kString},
    {520, 523, Kind::kAddress},
    {524, 525, Kind::kInt},
    {526, 527, Kind::kBool},
    {528, 529, Kind::kInt},
};

// N lets one helper serve both the five-channel and the ten-row tables.
template <std::size_t N>
bool In(const std::array<fw::DISPID, N>& ids, fw::DISPID id) {
  // The search is linear because the tables run in channel order, not by number: kRawAtCursorA has
  // 292 before 262, so a binary search could miss entries.
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

Kind KindOf(fw::DISPID id) {
  // Finds the first span that starts after id; the one before it is then the only span that can
  // hold id. This relies on from rising through the table, so a span added out of order can make
  // ids come back with the wrong kind or none. For id 60 it stops at {63, 63}, and the span
  // before, {43, 62}, gives kInt.
  const auto it = std::upper_bound(std::begin(kSpans), std::end(kSpans), id,
                                   [](fw::DISPID v, const Span& s) { return v < s.from; });
  // An id below -501 has no span before it, and stepping back would leave the table.
  if (it == std::begin(kSpans)) return Kind::kNone;
  // Also right when the search ran to the end: id 600 steps back to {528, 529} and fails the next
  // test.
  const Span& s = *(it - 1);
  // The upper end still has to be checked because of the gaps: 447 lands on {445, 445} and gives
  // kNone.
  return id <= s.to ? s.kind : Kind::kNone;
}

bool IsComputed(fw::DISPID id) {
  // Neighbours in one span can differ here: 333 and 335 are computed, 334 is not, though all three
  // are kInt. The scroll position 466 is left out while 467 to 469 are in, and so is 433, whose
  // written value sets the axis' first frequency.
  return In(kValueAtHCursorA, id) || In(kValueAtHCursorB, id) || In(kCursorTimeA, id) || In(kCursorTimeB, id) ||
         In(kRawAtCursorA, id) || In(kRawAtCursorB, id) || In(kRefCursorTimeA, id) || In(kRefCursorTimeB, id) ||
         id == kWindowRight || id == kValueAtCursor1 || id == kValueAtCursor2 || id == kPlotLeft ||
         id == kLabelDragging || id == kLabelScrollPage || id == kLabelScrollMax || id == kLabelScrollMin;
}

}  // namespace ocx::graph
