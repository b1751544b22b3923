/*
 * Measures how many average-width cells fit between two x positions and cuts text to that many
 * bytes on a CP932 character boundary.
 */
#include "editors/print_cells.h"

#include <cstddef>

#include "platform/fw/dc.h"
#include "platform/win/codepage.h"

int PrintLineCells(fw::CDC* dc, int left, int right) {
  fw::TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  return tm.tmAveCharWidth > 0 ? (right - left) / tm.tmAveCharWidth : 0;
}

std::string PrintFitCells(std::string text, int cells) {
  if (cells > 0 && text.size() > static_cast<std::size_t>(cells)) text.resize(win::Cp932SafePrefix(text, cells));
  return text;
}
