#pragma once
// What the grid keeps per cell, row and column, and its default sizes: shared
// by the files of the grid's model (platform/ocx only).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/picture.h"
#include "platform/ocx/grid.h"

namespace ocx {

constexpr long kDefaultRowTwips = 240;  // 16 pixels at 96 per inch
constexpr long kDefaultColTwips = 960;  // 64 pixels

struct GridControl::Cell {
  std::string text;
  fw::COLORREF back = 0, fore = 0;  // 0: the grid's colour
  short alignment = -1;             // -1: the column's
  bool bold = false;
  std::shared_ptr<const fw::Picture> picture;
  short picture_alignment = grid::kAlignLeftCenter;
};

struct GridControl::Row {
  std::vector<Cell> cells;
  long height = -1;  // twips; -1: the default height
  std::int32_t data = 0;
  bool merge = false;
};

struct GridControl::Column {
  long width = -1;  // twips; -1: the default width
  short alignment = grid::kAlignGeneral;
};

}  // namespace ocx
