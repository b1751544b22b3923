#pragma once
// What one paint of the grid shows, worked out by the control (the visible
// cells only) and drawn by a renderer: DrawGrid into a device context
// (headless painting, printing), and the Qt painter (platform/ocx/qt).
// Coordinates are pixels of the area painted.
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/dc.h"

namespace ocx {

struct GridPaintCell {
  fw::CRect rect;  // the cell's area without its lines (a merged span: the whole span)
  fw::CRect clip;  // the part of it that shows
  fw::COLORREF back = 0, fore = 0;
  std::string text;  // CP932
  short alignment = 0;  // 0 .. 8: left/centre/right times top/centre/bottom
  bool bold = false;
  std::shared_ptr<const fw::BitmapData> picture;
  short picture_alignment = 0;  // 0 .. 8, 9 stretch, 10 tile
  bool fixed = false;  // drawn raised
};

struct GridPaintLine {
  fw::CPoint from, to;  // both ends included
  fw::COLORREF color = 0;
};

struct GridPaint {
  bool draw = false;           // false: Redraw is off, nothing is drawn
  fw::CRect bounds;
  fw::COLORREF background = 0;  // beyond the last row and column
  std::vector<GridPaintCell> cells;
  std::vector<GridPaintLine> lines;
  fw::COLORREF highlight = 0;  // the raised edge of fixed cells
  bool focus = false;
  bool focus_heavy = false;
  fw::CRect focus_rect;
  fw::LOGFONT font;  // the grid's font, in pixels
};

// Draws a plan into a device context.
void DrawGrid(fw::CDC& dc, const GridPaint& plan);

// The text rectangle and DrawText format of an alignment code in a cell.
fw::CRect TextRect(const fw::CRect& cell);
fw::UINT TextFormat(short alignment);
// Where a picture of `size` goes in a cell by its alignment (not for stretch or tile).
fw::CRect PictureRect(const fw::CRect& cell, fw::CSize size, short alignment);

}  // namespace ocx
