// The real-time view's cursor drag: the mouse position in the graph as a
// sample (vertical cursors) or a level 0..500 (horizontal cursors), with the
// plot's edges, where a drag scrolls the trace on by itself.
#include <algorithm>
#include <cstdlib>

#include "platform/ocx/graph_ids.h"
#include "traces/rtm_view.h"

namespace g = ocx::graph;

// The plot holds perScreen samples between left and right, and the result is rounded to the
// nearest: with left 0, right 500, perScreen 100 and first 200, x = 250 gives 200 + 50 = 250.
// last_x carries the previous position in and the new one out, so a caller that needs the old
// value must copy it before the call. An empty record has last = 0 and gives sample 0.
int RtmXToSample(const SRtmXMap& map, int x, int& last_x, int& edge) {
  const int n = std::max(1, map.perScreen);
  const double step = double(map.right) / n;
  const int prev = last_x;
  int sample = 0;
  edge = 0;
  if (x >= map.left && x <= map.right && map.right > map.left) {
    sample = map.first + static_cast<int>(n * double(x - map.left) / (map.right - map.left) + 0.5);
    // Less than one sample's width from the right border already counts as the edge: with 5 pixels
    // a sample and right = 500, that is from x = 495.
    if (x + step >= map.right) {
      edge = 2;
      sample = std::min(sample, map.last);
    } else if (x - step <= map.left && x - step <= prev) {
      edge = 1;
      sample = map.first;
    }
  } else if (x - step <= map.left && x - step <= prev) {
    edge = 1;
    sample = map.first;
  } else if (x + step >= map.left && x + step >= prev) {
    edge = 2;
    sample = std::min(map.first + n, map.last);
  }
  sample = std::min(sample, map.last);
  last_x = std::max(x, 0);
  return std::max(sample, 0);
}

// y grows downwards, so level 0 is the top and 500 the bottom. The font's height is taken off
// first: height 420 and font 20 leave h = 400, and y = 100 gives 500 - 375.5, truncated to 124.
int RtmYToLevel(int height, int font_px, int y, int& last_y, int& edge) {
  const int h = height - std::abs(font_px);
  const double step = height / double(g::kHCursorMax);
  const int prev = last_y;
  int level = 0;
  edge = 0;
  if (h > 0 && y >= 0 && y <= h) {
    level = static_cast<int>(g::kHCursorMax - (double(h - y) / h * g::kHCursorMax + 0.5));
    if (y + step >= height) {
      edge = 2;
    } else if (y - step <= 0 && y - step <= prev) {
      edge = 1;
      level = 0;
    }
  } else if (y < 0 || h <= 0) {
    edge = 1;
    level = 0;
  } else {
    edge = 2;
    level = g::kHCursorMax;
  }
  last_y = std::max(y, 0);
  return std::clamp(level, 0, g::kHCursorMax);
}

int CRtmView::XToSample(int x, int& edge) {
  SRtmXMap map;
  map.left = GGet(g::kPlotLeft).ToLong();
  map.right = GGet(g::kWidth).ToLong();
  const double s = SamplingMs();
  // 100 ms a screen at 2 ms a sample gives 98 / 2 + 1 = 50 samples; a screen shorter than one
  // sample still counts as 1, which keeps the divisor above zero.
  map.perScreen = std::max(1, static_cast<int>((TimeAxisMs() - s) / s) + 1);
  map.first = static_cast<int>(m_nScrollStart);
  map.last = std::max(0, static_cast<int>(GetDataCount()) - 1);
  return RtmXToSample(map, x, m_nLastDragX, edge);
}

int CRtmView::YToLevel(int y, int& edge) {
  // The font's size is in tenths of a point; its height in pixels at 96 dots per inch.
  const int font_px = (GGet(g::kFontSize).ToLong() * 96 + 360) / 720;
  return RtmYToLevel(GGet(g::kHeight).ToLong(), font_px, y, m_nLastDragY, edge);
}

void CRtmView::DragVertical(bool moving, int x, int, int) {
  // Copied before XToSample overwrites m_nLastDragX; read later, x <= prev would compare x with
  // itself.
  const int prev = m_nLastDragX;
  int edge = 0;
  int sample = XToSample(x, edge);
  const int last = std::max(0, static_cast<int>(GetDataCount()) - 1);
  if (moving && edge == 2) {
    sample = std::min(sample + 1, last);
    ScrollTrace(fw::SB_THUMBPOSITION, static_cast<int>(m_nScrollStart) + 2);
  } else if (moving && edge == 1 && (prev < 0 || x <= prev)) {
    sample = std::max(sample - 1, 0);
    // The trace scrolls back only once cursor A stands at or before the first shown sample, and
    // stops at sample 0.
    if (m_nVCursorA <= static_cast<int>(m_nScrollStart) && m_nScrollStart > 0)
      ScrollTrace(fw::SB_THUMBPOSITION, static_cast<int>(m_nScrollStart) - 1);
  }
  StepCursor(true, fw::SB_THUMBTRACK, sample);
}

void CRtmView::DragHorizontal(bool moving, int y) {
  const int prev = m_nLastDragY;
  int edge = 0;
  int level = YToLevel(y, edge);
  if (moving && edge == 2) level = std::min(level + 1, g::kHCursorMax);
  else if (moving && edge == 1 && (prev < 0 || y <= prev)) level = std::max(level - 1, 0);
  StepCursor(false, fw::SB_THUMBTRACK, level);
}

// Thumb codes take pos as an absolute start and move the graph by the difference from the old one;
// the other codes are relative steps from the bar's own position. Nothing scrolls during a run or
// with fewer than two samples.
void CRtmView::ScrollTrace(fw::UINT code, int pos) {
  const std::uint32_t count = GetDataCount();
  if (Running() || count <= 1) return;
  const int start = static_cast<int>(m_nScrollStart), last = static_cast<int>(count) - 1;
  if (code == fw::SB_THUMBTRACK || code == fw::SB_THUMBPOSITION) {
    if (m_wndTraceBar.m_hWnd) m_wndTraceBar.SetScrollPos(pos);
    if (HasGraph()) m_wndGraph.ScrollBy(pos - start);
    SetDisplayStart(pos, 0);
    return;
  }
  int step = 0;
  switch (code) {
    case fw::SB_LINELEFT: step = -1; break;
    case fw::SB_LINERIGHT: step = 1; break;
    case fw::SB_PAGELEFT: step = -10; break;
    case fw::SB_PAGERIGHT: step = 10; break;
    case fw::SB_RIGHT: step = last; break;
    default: return;
  }
  const int bar = m_wndTraceBar.m_hWnd ? m_wndTraceBar.GetScrollPos() : start;
  // The bar is clamped here because SB_RIGHT steps by the whole record: bar 300 with last 999
  // would otherwise reach 1299.
  int next_bar = std::clamp(bar + step, 0, last);
  SetDisplayStart(start, step);
  // At the data's end the bar goes to the end it reached.
  if (HasGraph() && m_wndGraph.ScrollBy(step) == g::kScrollEnd) {
    if (step > 0) {
      next_bar = last;
    } else {
      next_bar = 0;
      SetDisplayStart(0, 0);
    }
  }
  if (m_wndTraceBar.m_hWnd) m_wndTraceBar.SetScrollPos(next_bar);
}
