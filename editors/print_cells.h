#pragma once
// What the editors' printouts share: the cells a line has between the text's
// left edge and the rules' right end, and a text cut to them, so that the
// head of a page (file name, kind, amplifier) stays between the rules.
// User-interface thread only.
#include <string>

namespace fw {
class CDC;
}  // namespace fw

// The cells (a byte each, the selected print font's half-width cell) from x
// `left` to x `right`; 0 when the font gives no width.
int PrintLineCells(fw::CDC* dc, int left, int right);
// `text` cut to `cells` bytes, never inside a character; whole for 0 cells.
std::string PrintFitCells(std::string text, int cells);
