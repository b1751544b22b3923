#pragma once
// One line the graph draws: a current or reference channel or digital line,
// with the memory it comes from and its scale and pen.
#include <cstdint>

#include "platform/ocx/graph.h"

namespace ocx {

// Element type of the digital bit arrays: one byte per sample.
constexpr int kTypeByte = 100;

struct GraphControl::Line {
  int key = 0;                  // which reduction is this line's
  std::uintptr_t data = 0;      // samples
  int type = graph::kTypeInt16;
  std::uintptr_t glitch = 0;    // digital: glitch bytes
  std::uintptr_t gaps = 0;      // 16-bit gap flags per sample
  std::uint32_t first = 0;      // first sample drawn (the frequency axis' first point)
  std::uint32_t count = 0;      // samples below this may be read
  std::int32_t offset = 0;      // reference: X offset in samples
  RowScale scale;
  GraphPen pen;
};

}  // namespace ocx
