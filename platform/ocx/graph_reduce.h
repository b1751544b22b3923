#pragma once
// The graph's reduction of one drawn line: per pixel column the first, the
// smallest, the largest and the last value of the samples that fall into it.
// Drawn as a vertical stroke from the smallest to the largest value and a
// stroke from each column's last value to the next column's first, it lights
// the pixels that drawing every segment from sample to sample lights, at a
// cost set by the width instead of the sample count. Samples are added in
// order, so a line that grows is extended, not reduced again.
#include <cstdint>
#include <vector>

namespace ocx {

struct ReducedColumn {
  int x = 0;            // column, relative to the plot's left edge (may lie outside it)
  double first = 0, lo = 0, hi = 0, last = 0;
  bool joined = false;  // a stroke links the previous column's last value with this first one
  bool glitch = false;  // a sample of the column carries a glitch mark (digital lines)
};

class ReducedLine {
 public:
  // A sample at column x; `gap` samples are not drawn and break the line.
  void Add(int x, double value, bool gap = false, bool glitch = false) {
    if (gap) {
      broken_ = true;
      return;
    }
    if (columns_.empty() || columns_.back().x != x) {
      ReducedColumn c;
      c.x = x;
      c.first = c.lo = c.hi = c.last = value;
      c.joined = !columns_.empty() && !broken_;
      c.glitch = glitch;
      columns_.push_back(c);
    } else {
      ReducedColumn& c = columns_.back();
      if (value < c.lo) c.lo = value;
      if (value > c.hi) c.hi = value;
      c.last = value;
      c.glitch = c.glitch || glitch;
    }
    broken_ = false;
  }
  // A run of samples without gaps or glitches that all fall into column x: its
  // first, smallest, largest and last value at once.
  void AddRun(int x, double first, double lo, double hi, double last) {
    Add(x, first);
    ReducedColumn& c = columns_.back();
    if (lo < c.lo) c.lo = lo;
    if (hi > c.hi) c.hi = hi;
    c.last = last;
  }
  void Clear() {
    columns_.clear();
    broken_ = false;
    next_ = 0;
  }
  const std::vector<ReducedColumn>& Columns() const { return columns_; }
  // The first sample index not added yet (kept by the caller).
  std::uint32_t next() const { return next_; }
  void set_next(std::uint32_t n) { next_ = n; }

 private:
  std::vector<ReducedColumn> columns_;
  bool broken_ = false;
  std::uint32_t next_ = 0;
};

}  // namespace ocx
