// What the trace views share of their cursors: the vertical and horizontal
// cursors with their scroll bars, the cursor choice handed between the pages,
// the trace scroll bar, the label-area scroll bar, dragging the cursors in the
// graph, and the readouts of the current-trace and reference pages (the
// physical value of a sample with the header's scale and format of its
// channel, mean and RMS between the vertical cursors, the values at the
// horizontal cursors).
#include <algorithm>
#include <cstdlib>

#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "trace/engine/trace_engine.h"
#include "traces/trace_readouts.h"
#include "traces/trace_view_base.h"

namespace g = ocx::graph;
using fw::Variant;

// ---- Cursors ----------------------------------------------------------------------------------

void CTraceViewBase::ResetCursors() {
  // The members hold whole sample numbers and positions, while the graph takes its vertical
  // cursors as a time in float and its horizontal ones as a position. Both sides go back to zero
  // together; the scroll bars are not touched here.
  m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
  GSet(g::kVCursorXA, Variant(0.0f));
  GSet(g::kVCursorXB, Variant(0.0f));
  GSet(g::kHCursorPosA, TraceInt(0));
  GSet(g::kHCursorPosB, TraceInt(0));
}

// Starts with the vertical pair visible and the horizontal pair hidden, all at zero.
void CTraceViewBase::InitCursors() {
  ResetCursors();
  GSet(g::kVCursorShownA, Variant(true));
  GSet(g::kVCursorShownB, Variant(true));
  GSet(g::kHCursorShownA, Variant(false));
  GSet(g::kHCursorShownB, Variant(false));
}

// Clamping first means that the member, the scroll bar and the graph all get the same position.
// The bar is set only once its window exists, so the cursor can be moved earlier.
void CTraceViewBase::MoveHCursorA(int position) {
  m_nHCursorA = std::clamp(position, 0, g::kHCursorMax);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(m_nHCursorA);
  GSet(g::kHCursorPosA, TraceInt(m_nHCursorA));
}

void CTraceViewBase::MoveHCursorB(int position) {
  m_nHCursorB = std::clamp(position, 0, g::kHCursorMax);
  if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollPos(m_nHCursorB);
  GSet(g::kHCursorPosB, TraceInt(m_nHCursorB));
}

// Takes a sample number and gives the graph the matching time: sample 40 at 0.5 ms sampling goes
// out as 20.0. Only the lower end is limited here, so keeping the cursor within the recorded
// samples is up to the caller, as MoveCursors does.
void CTraceViewBase::MoveVCursorA(int sample) {
  m_nVCursorA = std::max(0, sample);
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(m_nVCursorA);
  GSet(g::kVCursorXA, Variant(static_cast<float>(m_nVCursorA * SamplingMs())));
}

void CTraceViewBase::MoveVCursorB(int sample) {
  m_nVCursorB = std::max(0, sample);
  if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollPos(m_nVCursorB);
  GSet(g::kVCursorXB, Variant(static_cast<float>(m_nVCursorB * SamplingMs())));
}

// The reference page decides while it is shown, otherwise the current-trace page does. Without a
// page both results are 0, which MoveCursors matches to no cursor, so nothing moves.
void CTraceViewBase::CursorChoice(int& kind, int& moved) const {
  const CTraceReadoutPage* page = ReferenceShown() && ReferencePage() ? ReferencePage() : CurrentPage();
  kind = page ? page->CursorKind() : 0;
  moved = page ? page->MovedCursor() : 0;
}

// Both: the smaller one goes there and the other keeps the distance, stopping at the last position.
void CTraceViewBase::MoveCursors(bool vertical, int position) {
  int kind = 0, moved = 0;
  CursorChoice(kind, moved);
  // Kinds 1, 2 and 3 mean vertical A with B, A alone and B alone; 4, 5 and 6 mean the same for the
  // horizontal cursors. Within a pair, moved picks both (0), A (1) or B (2).
  const int last = vertical ? static_cast<int>(GetDisplayCount()) - 1 : g::kHCursorMax;
  // An empty trace gives last = -1, and clamping to the range 0 to -1 further down would be
  // undefined.
  if (last < 0) return;
  const bool both_kind = vertical ? kind == 1 : kind == 4;
  const bool a = vertical ? (kind == 2 || (kind == 1 && moved == 1)) : (kind == 5 || (kind == 4 && moved == 1));
  const bool b = vertical ? (kind == 3 || (kind == 1 && moved == 2)) : (kind == 6 || (kind == 4 && moved == 2));
  const bool both = both_kind && moved == 0;
  // These are references to the members that the setters write, so the order and the distance of
  // the pair must be read before the first setter runs.
  int& ca = vertical ? m_nVCursorA : m_nHCursorA;
  int& cb = vertical ? m_nVCursorB : m_nHCursorB;
  auto set_a = [&](int v) { vertical ? MoveVCursorA(v) : MoveHCursorA(v); };
  auto set_b = [&](int v) { vertical ? MoveVCursorB(v) : MoveHCursorB(v); };
  position = std::clamp(position, 0, last);
  if (both) {
    const bool a_first = ca <= cb;
    const int distance = std::abs(cb - ca);
    int first = position, second = position + distance;
    // With last 99, A at 10 and B at 40, a request for 80 would put the second cursor at 110. It
    // stops at 99 instead and the first goes to 69, so the distance of 30 survives. A distance
    // greater than last makes first negative, and the setter then raises it to 0.
    if (second > last) {
      second = last;
      first = last - distance;
    }
    // The cursor that was the smaller one gets the smaller position, so A and B do not swap sides
    // when the pair moves.
    if (a_first) {
      set_a(first);
      set_b(second);
    } else {
      set_b(first);
      set_a(second);
    }
  } else if (a) {
    set_a(position);
  } else if (b) {
    set_b(position);
  }
}

// Turns a scroll bar code into a target position, moves the chosen cursors through MoveCursors,
// then refreshes the readouts and lets the trace follow a vertical cursor. Dragging in the graph
// comes through here too, as a thumb position.
void CTraceViewBase::StepCursor(bool vertical, fw::UINT code, int pos) {
  if (Running() || !HasSamples()) return;
  int kind = 0, moved = 0;
  CursorChoice(kind, moved);
  const bool both = (vertical ? kind == 1 : kind == 4) && moved == 0;
  const int ca = vertical ? m_nVCursorA : m_nHCursorA, cb = vertical ? m_nVCursorB : m_nHCursorB;
  const bool uses_b = vertical ? (kind == 3 || (kind == 1 && moved == 2)) : (kind == 6 || (kind == 4 && moved == 2));
  // A pair moved together is steered by its smaller cursor, matching the meaning that MoveCursors
  // gives to the position. Cursor A is the fallback when the choice names neither cursor.
  const int current = both ? std::min(ca, cb) : uses_b ? cb : ca;
  const int last = vertical ? static_cast<int>(GetDisplayCount()) - 1 : g::kHCursorMax;
  int target = current;
  switch (code) {
    // A step may lead below 0 or beyond the last position; MoveCursors limits it.
    case fw::SB_LINELEFT: target = current - 1; break;
    case fw::SB_LINERIGHT: target = current + 1; break;
    case fw::SB_PAGELEFT: target = current - 10; break;
    case fw::SB_PAGERIGHT: target = current + 10; break;
    case fw::SB_THUMBTRACK:
    case fw::SB_THUMBPOSITION:
      // The real-time bars follow the thumb while it is dragged, not beyond
      // their end, and the thumb's release moves nothing.
      if (kind_.realTime && (code == fw::SB_THUMBPOSITION || pos > last)) return;
      target = pos;
      break;
    case fw::SB_LEFT: target = 0; break;
    case fw::SB_RIGHT: target = last; break;
    default: return;
  }
  const double sampling = SamplingMs();
  // Number of samples in the visible window, counting both ends: a stop time of 100 ms at 0.5 ms
  // sampling gives 201. The sampling time must not be zero here.
  const int shown = static_cast<int>(m_fStopTime / sampling) + 1;
  const auto inside = [&](int s) { return s >= static_cast<int>(m_nScrollStart) && s < static_cast<int>(m_nScrollStart) + shown; };
  // Has to be taken before the move. The trace scrolls only when this step carries the cursor out
  // of the window; a cursor that was already outside is not followed.
  const bool was_inside = inside(current);
  MoveCursors(vertical, target);
  CTraceReadoutPage* reference = ReferenceShown() ? ReferencePage() : nullptr;
  RefreshCursorReadouts();
  if (reference) reference->RefreshReadouts();
  if (vertical) {
    // Read back from the members because MoveCursors may have limited the target.
    const int now = both ? std::min(m_nVCursorA, m_nVCursorB) : uses_b ? m_nVCursorB : m_nVCursorA;
    UpdateCursorValues(now);
    // The thumb position is the wanted first visible sample, so the window is asked to start at
    // the cursor itself.
    if (was_inside && !inside(now)) ScrollTrace(fw::SB_THUMBPOSITION, now);
  }
  GRefresh(1);
}

void CTraceViewBase::ApplyCursorBar(int kind, int moved, bool show_pair) {
  // A copy of the positions, because the moves below write the members it was taken from.
  const STraceCursors at{m_nVCursorA, m_nVCursorB, m_nHCursorA, m_nHCursorB};
  const STraceCursorBar bar = TraceCursorBar(kind, moved, at, static_cast<int>(GetDisplayCount()));
  CTraceReadoutPage* current = CurrentPage();
  if (!bar.valid || !current) return;
  // The cursors are shown through the current-trace page, whichever page asks.
  CTraceReadoutPage& shows = *current;
  // With show_pair both cursors become visible, but the scroll bar still follows the one that
  // bar.showA and bar.showB select.
  const bool a = bar.showA || show_pair, b = bar.showB || show_pair;
  if (bar.vertical) {
    if (a) shows.ShowVCursorA();
    if (b) shows.ShowVCursorB();
    // The range has to be set before the position, since a scroll bar limits its position to the
    // range it has at that moment.
    if (m_wndVCursorBar.m_hWnd) m_wndVCursorBar.SetScrollRange(0, bar.max);
    // The bar's position by moving the cursor concerned to where it already is.
    if (bar.showA && (!bar.showB || at.a <= at.b)) MoveVCursorA(at.a);
    else MoveVCursorB(at.b);
  } else {
    if (a) shows.ShowHCursorA();
    if (b) shows.ShowHCursorB();
    if (m_wndHCursorBar.m_hWnd) m_wndHCursorBar.SetScrollRange(0, bar.max);
    // Same rule as for the vertical bar: with both cursors selected the bar stands at the smaller
    // one, and A wins a tie.
    if (bar.showA && (!bar.showB || at.ha <= at.hb)) MoveHCursorA(at.ha);
    else MoveHCursorB(at.hb);
  }
}

// ---- The cursor choice between the pages --------------------------------------------------------

void CTraceViewBase::CursorKindChosen(ITraceCursorPage& from, int kind) {
  // All four cursors are hidden first, so one belonging to the former kind does not stay visible
  // next to those of the new kind.
  for (fw::DISPID id : {g::kVCursorShownA, g::kVCursorShownB, g::kHCursorShownA, g::kHCursorShownB})
    GSet(id, Variant(false));
  // The flag is true only for the page where the choice was made; the others get the same kind
  // with false. The asking page is skipped in the loop so that the kind is not applied to it a
  // second time.
  from.ApplyCursorKind(kind, true);
  for (ITraceCursorPage* page : CursorPages())
    if (page && page != &from) page->ApplyCursorKind(kind, false);
  GRefresh(1);
}

void CTraceViewBase::MovedCursorChosen(ITraceCursorPage& from, int moved) {
  from.ApplyMovedCursor(moved, true);
  for (ITraceCursorPage* page : CursorPages())
    if (page && page != &from) page->ApplyMovedCursor(moved, false);
  GRefresh(1);
}

// Hands the chosen entry to the asking page first and then to the other pages, leaving out null
// entries. Unlike the two cursor choices, this does not refresh the graph.
void CTraceViewBase::ChannelChosen(ITraceCursorPage& from, int entry) {
  from.ShowChannel(entry);
  for (ITraceCursorPage* page : CursorPages())
    if (page && page != &from) page->ShowChannel(entry);
}

// ---- Scroll bars ------------------------------------------------------------------------------

void CTraceViewBase::ScrollTrace(fw::UINT code, int pos) {
  const std::uint32_t count = GetDisplayCount();
  // The trace stays put while a recording runs or when there is nothing to show.
  if (Running() || count == 0) return;
  const int start = static_cast<int>(m_nScrollStart);
  int step = 0;
  switch (code) {
    case fw::SB_LINELEFT: step = -1; break;
    case fw::SB_LINERIGHT: step = 1; break;
    case fw::SB_PAGELEFT: step = -10; break;
    case fw::SB_PAGERIGHT: step = 10; break;
    case fw::SB_RIGHT: step = static_cast<int>(count) - start; break;
    case fw::SB_LEFT: step = -start; break;
    case fw::SB_THUMBTRACK:
    // The bar delivers an absolute start sample, but the graph scrolls by a relative step:
    // position 250 with the window starting at 200 becomes a step of 50.
    case fw::SB_THUMBPOSITION: step = pos - start; break;
    default: return;
  }
  if (step == 0) return;
  int next = std::clamp(start + step, 0, static_cast<int>(count));
  // The graph receives the step as requested, not the limited one. If it reports the end of its
  // scrolling, the start is set to the end in that direction, count or 0, instead of the
  // calculated sample.
  if (HasGraph() && m_wndGraph.ScrollBy(step) == g::kScrollEnd) next = step > 0 ? static_cast<int>(count) : 0;
  m_nScrollStart = static_cast<std::uint32_t>(next);
  if (m_wndTraceBar.m_hWnd) m_wndTraceBar.SetScrollPos(next);
  // The header keeps the start as a time cut to whole milliseconds: sample 5 at 0.5 ms is 2.5 and
  // is stored as 2.
  trace_.header.display_start = static_cast<std::uint32_t>(next * SamplingMs());
}

void CTraceViewBase::OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) {
  const int p = static_cast<int>(pos);
  // A bar is recognised by its address or its window handle. The handle must be non-null, because
  // two bars without windows would otherwise compare equal.
  if (bar == &m_wndLabelBar || (bar && bar->m_hWnd == m_wndLabelBar.m_hWnd && bar->m_hWnd)) ScrollLabels(code, p);
  else if (bar && bar->m_hWnd && bar->m_hWnd == m_wndVCursorBar.m_hWnd) StepCursor(true, code, p);
  else if (bar && bar->m_hWnd && bar->m_hWnd == m_wndTraceBar.m_hWnd) ScrollTrace(code, p);
  else fw::CFormView::OnHScroll(code, pos, bar);
}

// The horizontal cursors move up and down, so their bar is the vertical one and arrives here;
// other bars go to the base class.
void CTraceViewBase::OnVScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) {
  if (bar && bar->m_hWnd && bar->m_hWnd == m_wndHCursorBar.m_hWnd) StepCursor(false, code, static_cast<int>(pos));
  else fw::CFormView::OnVScroll(code, pos, bar);
}

// The graph holds the valid label scroll state. It is copied into the members, which ScrollLabels
// calculates with, and into the bar.
void CTraceViewBase::SyncLabelBar() {
  if (!m_wndLabelBar.m_hWnd) return;
  m_nLabelMin = GGet(g::kLabelScrollMin).ToLong();
  m_nLabelMax = GGet(g::kLabelScrollMax).ToLong();
  m_nLabelPage = GGet(g::kLabelScrollPage).ToLong();
  m_nLabelPos = GGet(g::kLabelScrollPos).ToLong();
  fw::SCROLLINFO si{};
  si.fMask = fw::SIF_RANGE | fw::SIF_PAGE | fw::SIF_POS;
  si.nMin = m_nLabelMin;
  si.nMax = m_nLabelMax;
  // The page size is unsigned in the structure, so a negative value from the graph would turn into
  // a huge page.
  si.nPage = static_cast<fw::UINT>(std::max(0, m_nLabelPage));
  si.nPos = m_nLabelPos;
  m_wndLabelBar.SetScrollInfo(&si);
}

fw::LRESULT CTraceViewBase::OnSyncLabelBar(fw::WPARAM, fw::LPARAM) {
  SyncLabelBar();
  if (m_wndLabelBar.m_hWnd) m_wndLabelBar.Invalidate();
  return 0;
}

void CTraceViewBase::ScrollLabels(fw::UINT code, int pos) {
  // The label area ends where the plot begins, so the last useful position is the label maximum
  // less the plot's left edge: 300 and 120 give 180. A plot edge beyond the maximum gives 0.
  const int right = std::max(0, m_nLabelMax - GGet(g::kPlotLeft).ToLong());
  int next = m_nLabelPos;
  switch (code) {
    case fw::SB_LINELEFT: next -= 1; break;
    case fw::SB_LINERIGHT: next += 1; break;
    case fw::SB_PAGELEFT: next -= m_nLabelPage + 1; break;
    case fw::SB_PAGERIGHT: next += m_nLabelPage + 1; break;
    case fw::SB_LEFT: next = m_nLabelMin; break;
    case fw::SB_RIGHT: next = right; break;
    case fw::SB_THUMBTRACK:
    case fw::SB_THUMBPOSITION: next = pos; break;
    default: return;
  }
  // The upper limit is raised to the minimum where needed, because std::clamp requires that its
  // limits are not reversed.
  m_nLabelPos = std::clamp(next, m_nLabelMin, std::max(m_nLabelMin, right));
  m_wndLabelBar.SetScrollPos(m_nLabelPos);
  // The graph must be told as well; moving the bar alone would leave the labels where they are.
  GSet(g::kLabelScrollPos, TraceInt(m_nLabelPos));
  GRefresh(1);
}

void CTraceViewBase::LayoutScrollBars() {
  if (!m_wndGraph.m_hWnd) return;
  fw::CRect graph = m_wndGraph.GetWindowRect();
  ScreenToClient(&graph);
  // The graph reports the plot edge relative to its own left side, so the graph's place in the
  // view is added to get view coordinates.
  const int plot_left = graph.left + GGet(g::kPlotLeft).ToLong();
  for (fw::CScrollBar* bar : {&m_wndVCursorBar, &m_wndTraceBar}) {
    if (!bar->m_hWnd) continue;
    fw::CRect r = bar->GetWindowRect();
    ScreenToClient(&r);
    // Only the left edge moves, which lines the bar up with the plot. A plot edge at or beyond the
    // bar's right end would give an empty or reversed rectangle, so the bar then keeps its size.
    if (plot_left < r.right) r.left = plot_left;
    bar->MoveWindow(r);
  }
  if (m_wndLabelBar.m_hWnd) {
    fw::CRect r = m_wndLabelBar.GetWindowRect();
    ScreenToClient(&r);
    r.left = graph.left;
    // The label bar spans the label area and stays at least one pixel wide, even with the plot
    // starting at the graph's left edge.
    r.right = std::max(r.left + 1, plot_left);
    m_wndLabelBar.MoveWindow(r);
  }
  Invalidate();
}

// ---- Dragging ---------------------------------------------------------------------------------

void CTraceViewBase::OnLButtonUp(fw::UINT flags, fw::CPoint pt) {
  // Ends a drag whose button release reaches the view instead of the graph.
  m_bDragging = false;
  fw::CFormView::OnLButtonUp(flags, pt);
}

void CTraceViewBase::OnGraphMouse(int which, fw::DispArgs& args) {
  // The button, x and y are taken from arguments 0, 2 and 3, so a shorter list cannot be used.
  if (args.size() < 4) return;
  const short button = args[0].ToShort();
  const int x = args[2].ToLong(), y = args[3].ToLong();
  const bool label_drag = GGet(g::kLabelDragging).ToBool();
  if (which == g::kMouseDownEvent) {
    // A press in the label area belongs to the graph's own label drag and must not start a cursor
    // drag.
    if ((button & g::kLeftButton) && !label_drag) m_bDragging = true;
    return;
  }
  if (label_drag && which == g::kMouseMoveEvent) {
    // A label drag can change the label range and the plot's left edge, so the bar is read again
    // and the scroll bars are laid out anew during the movement.
    SyncLabelBar();
    LayoutScrollBars();
    return;
  }
  if (which == g::kMouseUpEvent) {
    // The release ends the drag whatever happens next, so the flag is cleared before the checks.
    // The old value decides whether the release still places the cursor.
    const bool was = m_bDragging;
    m_bDragging = false;
    if (!(button & g::kLeftButton) || Running() || !was) return;
  } else if (!m_bDragging || Running()) {
    return;
  }
  if (!HasSamples()) return;
  int kind = 0, moved = 0;
  CursorChoice(kind, moved);
  const bool vertical = kind >= 1 && kind <= 3;
  const bool horizontal = kind >= 4 && kind <= 6;
  if (!vertical && !horizontal) return;
  // On a release the pointer position counts as it is; the edge rules of the drag methods apply
  // only while moving.
  const bool moving = which == g::kMouseMoveEvent;
  if (vertical) DragVertical(moving, x, kind, moved);
  else DragHorizontal(moving, y);
}

// Converts the pointer's x into a sample and passes it to StepCursor. At the edges of the plot the
// cursor steps by one sample instead, and the trace can scroll along with it.
void CTraceViewBase::DragVertical(bool moving, int x, int kind, int moved) {
  const int left = GGet(g::kPlotLeft).ToLong(), right = GGet(g::kWidth).ToLong();
  if (right <= left) return;
  const double sampling = SamplingMs();
  const int n = static_cast<int>(m_fStopTime / sampling) + 1;
  const int last = static_cast<int>(GetDisplayCount()) - 1;
  // Proportion of the plot width, rounded to the nearest sample. With the window starting at 100,
  // 200 visible samples and a plot from 50 to 450, x = 150 gives 100 + 50 = sample 150.
  int sample = std::min(last, static_cast<int>(m_nScrollStart + n * double(x - left) / (right - left) + 0.5));
  // Width of one sample in pixels, used as the edge zone: 400 pixels for 200 samples give 2.
  const double zone = double(right - left) / n;
  // In the right edge zone the start is moved by 2 and the cursor by 1 from where it stands, so
  // each further mouse movement there carries on through the trace.
  if (moving && x >= right - zone) {
    ScrollTrace(fw::SB_THUMBPOSITION, static_cast<int>(m_nScrollStart) + 2);
    const int current = moved == 2 || kind == 3 ? m_nVCursorB : m_nVCursorA;
    sample = std::min(last, current + 1);
  } else if (moving && x <= left + zone && x <= m_nLastDragX) {
    const int current = moved == 2 || kind == 3 ? m_nVCursorB : m_nVCursorA;
    sample = std::max(0, current - 1);
    if (m_nVCursorA <= static_cast<int>(m_nScrollStart) && m_nScrollStart > 0)
      ScrollTrace(fw::SB_THUMBPOSITION, std::max(0, m_nVCursorA - 1));
  }
  m_nLastDragX = x;
  StepCursor(true, fw::SB_THUMBPOSITION, std::max(0, sample));
}

// Converts the pointer's y into a cursor position, with 0 at the top, after taking 12 pixels off
// the graph's height.
void CTraceViewBase::DragHorizontal(bool moving, int y) {
  const int font_h = 12;
  const int h = GGet(g::kHeight).ToLong() - font_h;
  if (h <= 0) return;
  // The half is subtracted and the result truncated: with h = 400, y = 100 gives 500 - 375.5 =
  // 124.5 and so 124. At y = 400 it yields 499.
  int position = static_cast<int>(500 - (double(h - y) / h * 500 + 0.5));
  const double zone = h / 500.0;
  if (moving && y <= zone) position -= 1;
  // Without this step the truncation above would stop the drag at 499 on the bottom edge; within
  // the last position's height it now reaches 500.
  if (moving && y >= h - zone) position += 1;
  m_nLastDragY = y;
  StepCursor(false, fw::SB_THUMBPOSITION, std::clamp(position, 0, g::kHCursorMax));
}

// ---- Readouts ---------------------------------------------------------------------------------

const TRACE_SIGNAL_SOURCE* CTraceViewBase::ChannelSource(int channel, bool reference, STraceScale& scale) const {
  // Digital channels and channels outside the range have no analog source. The scale is written
  // only when a source is found, so callers must check the pointer before using it.
  if (channel < 0 || channel >= kTraceAnalogMax) return nullptr;
  const TRACE_CHANNEL_CONFIG& c = reference ? trace_.refConfig : trace_.config;
  const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[channel]);
  if (s) scale = TraceParseScale(s->scale_text);
  return s;
}

const std::uint16_t* CTraceViewBase::GapFlags(bool reference) const {
  // Null means that the trace has no gap marks; IsGap then answers false, and the mean calculation
  // receives the same null.
  if (!kind_.realTime) return nullptr;
  return reference ? trace_.refBankBuffer : trace_.bankBuffer;
}

bool CTraceViewBase::IsGap(std::uint32_t sample, bool reference) const {
  const std::uint16_t* gaps = GapFlags(reference);
  // The index is checked against the capacity before the flags are read.
  return gaps && sample < kTrgRealTimeCapacity && (gaps[sample] & kTraceGapBit) != 0;
}

// Returns 1 with the text, or 0 with the text left unchanged. Besides the text it updates the
// decimals used for differences and the channel's display format, scale and offset in the header,
// so some callers want it only for these effects.
int CTraceViewBase::FormatSampleValue(int channel, std::uint16_t index, std::string& text, bool reference) {
  STrace_Data& t = trace_;
  STraceScale scale;
  const TRACE_SIGNAL_SOURCE* s = ChannelSource(channel, reference, scale);
  if (!s) return 0;
  const bool is_signed = s->sign_word != 0;
  // Set before the sample is checked, so the decimals are right even if the index has no sample.
  // The reference leaves them alone, because the readouts here use them for the current trace.
  if (!reference) m_nValueDecimals = static_cast<std::int16_t>(scale.decimals);
  const STrgTrace_Data& r = reference ? t.refRecord : t.record;
  const std::int16_t* samples = TrgArray(&r, channel);
  if (index >= r.count || !samples) return 0;
  if (IsGap(index, reference))
    text = kTraceGapText;
  else
    text = TraceValueText(TraceSampleValue(static_cast<std::uint16_t>(samples[index]), is_signed, scale.factor),
                          scale.decimals);
  TRACE_FILE_HEADER& h = reference ? t.refHeader : t.header;
  h.display_format[channel] = TraceDisplayFormat(is_signed, scale.decimals);
  h.scale[channel] = scale.factor;
  h.offset[channel] = 0;
  return 1;
}

// Returns 1 when both texts are filled and 0 when there is nothing to show; the texts are then
// left as they were.
int CTraceViewBase::FormatMeanAndRms(int channel, std::uint16_t a, std::uint16_t b, std::string& mean, std::string& rms,
                                     bool reference) {
  STraceScale scale;
  const TRACE_SIGNAL_SOURCE* s = ChannelSource(channel, reference, scale);
  if (!s) return 0;
  const STrgTrace_Data& r = reference ? trace_.refRecord : trace_.record;
  double m = 0, q = 0;
  // The historical trace compares the indices as signed 16-bit values; the
  // real-time one takes them as they are and leaves its gap samples out.
  const int lo = kind_.realTime ? a : static_cast<std::int16_t>(a);
  // For example, index 40000 becomes -25536 for the historical trace and stays 40000 for the
  // real-time one.
  const int hi = kind_.realTime ? b : static_cast<std::int16_t>(b);
  const int n = TraceMeanAndRms(TrgArray(&r, channel), r.count, lo, hi, s->sign_word != 0, scale.factor,
                                GapFlags(reference), m, q);
  if (n < 0) return 0;
  if (n == 0) {
    // With no sample counted, the real-time trace shows the gap text for both values, while the
    // historical one reports nothing.
    if (!kind_.realTime) return 0;
    mean = rms = kTraceGapText;
    return 1;
  }
  mean = TraceValueText(m, scale.decimals);
  rms = TraceValueText(q, scale.decimals);
  return 1;
}

// The texts are thrown away. The pass is made because FormatSampleValue writes the header's format
// and scale for each analog channel.
void CTraceViewBase::UpdateCursorValues(int sample) {
  const STrace_Data& t = trace_;
  // The sign is tested first, since a negative sample would become a large number in the unsigned
  // comparison.
  if (sample < 0 || static_cast<std::uint32_t>(sample) >= t.record.count) return;
  std::string text;
  const TRACE_CHANNEL_CONFIG& c = t.config;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    // Digital rows come after the analog ones, so the line number is the row less the analog
    // count.
    if (c.kind[row] == kTraceChannelAnalog) FormatSampleValue(row, static_cast<std::uint16_t>(sample), text, false);
    else if (c.kind[row] == kTraceChannelDigital) GetDigitalText(row - c.analog_count, sample, text, t.digitalData);
  }
}

void CTraceViewBase::RefreshCursorReadouts() {
  CTraceReadoutPage* page = CurrentPage();
  if (!page || !page->m_hWnd) return;
  const int channel = page->Channel(), kind = page->CursorKind();
  // Cleared before the checks, so old values do not stay on the page when there is no channel, no
  // cursor kind or no drawn trace.
  page->ClearValues();
  if (channel < 0 || channel >= kTraceChannelRows || kind <= 0 || !GGet(g::kCurrentDrawn).ToBool()) return;
  const int channel_kind = trace_.config.kind[channel];
  if (channel_kind == kTraceChannelAnalog) {
    ShowCursorReadouts(channel, true);
  } else if (channel_kind == kTraceChannelDigital) {
    // A digital line has no physical unit, so one left by an analog channel is removed.
    page->SetField(page->Ids().unit, {});
    ShowCursorReadouts(channel, false);
  }
}

// Fills the current-trace page for its cursor kind and returns 1 if the kind was handled, else 0.
// The analog or digital decision comes from the caller, which also clears the values beforehand.
int CTraceViewBase::ShowCursorReadouts(int channel, bool analog) {
  CTraceReadoutPage* page = CurrentPage();
  if (!page || !page->m_hWnd) return 0;
  const STraceReadoutPageIds& f = page->Ids();
  UpdateSamplingTime();
  page->ClearMeanRms();
  const double screen = TimeAxisMs();
  const float ta = TraceCutTime(static_cast<float>(GGet(g::kVCursorXA).ToDouble()));
  const float tb = TraceCutTime(static_cast<float>(GGet(g::kVCursorXB).ToDouble()));
  // The real-time trace shows the graph's own whole-ms cursor times of the
  // channel (a digital line those of channel 4).
  const std::size_t time_slot = static_cast<std::size_t>(analog && channel < kTraceAnalogMax ? channel : 3);
  const std::int32_t ia = GGet(g::kCursorTimeA[time_slot]).ToLong(), ib = GGet(g::kCursorTimeB[time_slot]).ToLong();
  const auto set_times = [&](bool a, bool b) {
    if (kind_.realTime) {
      if (a) page->SetField(f.timeA, std::to_string(ia));
      if (b) page->SetField(f.timeB, std::to_string(ib));
      // The difference is B less A, so it is negative when B stands before A, and it appears only
      // with both cursors.
      if (a && b) page->SetField(f.timeBA, std::to_string(ib - ia));
      return;
    }
    if (a) page->SetField(f.timeA, TraceTimeText(ta, screen));
    if (b) page->SetField(f.timeB, TraceTimeText(tb, screen));
    if (a && b) page->SetField(f.timeBA, TraceTimeText(tb - ta, screen));
  };
  const int kind = page->CursorKind();
  const auto a = static_cast<std::uint16_t>(m_nVCursorA), b = static_cast<std::uint16_t>(m_nVCursorB);
  std::string ta_text, tb_text;
  if (analog) {
    switch (kind) {
      case kCursorKindVAB: {
        const bool fa = FormatSampleValue(channel, a, ta_text, false) != 0;
        if (fa) page->SetField(f.valueA, ta_text);
        const bool fb = FormatSampleValue(channel, b, tb_text, false) != 0;
        if (fb) page->SetField(f.valueB, tb_text);
        std::string mean, rms;
        // Independent of the two sample values: mean and RMS can appear even if one of the values
        // could not be read.
        if (FormatMeanAndRms(channel, a, b, mean, rms, false)) {
          page->SetField(f.mean, mean);
          page->SetField(f.rms, rms);
        }
        if (fa && fb && kind_.realTime) {
          // A gap text holds no number to subtract, so the difference stays empty.
          if (ta_text != kTraceGapText && tb_text != kTraceGapText) {
            const double difference = std::strtod(tb_text.c_str(), nullptr) - std::strtod(ta_text.c_str(), nullptr);
            page->SetField(f.valueBA, TraceValueText(difference, m_nValueDecimals));
          }
        } else if (fa && fb) {
          // Calculated from the displayed texts, so the difference agrees with the two values the
          // user sees. The decimals were set by the FormatSampleValue calls just above.
          const float difference = std::strtof(tb_text.c_str(), nullptr) - std::strtof(ta_text.c_str(), nullptr);
          page->SetField(f.valueBA, TraceValueText(difference, m_nValueDecimals));
        }
        set_times(true, true);
        return 1;
      }
      case kCursorKindVA:
        if (FormatSampleValue(channel, a, ta_text, false)) page->SetField(f.valueA, ta_text);
        set_times(true, false);
        return 1;
      case kCursorKindVB:
        if (FormatSampleValue(channel, b, tb_text, false)) page->SetField(f.valueB, tb_text);
        set_times(false, true);
        return 1;
      case kCursorKindHAB:
      case kCursorKindHA:
      case kCursorKindHB: ShowHorizontalReadouts(*page, channel, kind); return 1;
      default: return 0;
    }
  }
  const int line = channel - trace_.config.analog_count;
  switch (kind) {
    case kCursorKindVAB:
      if (GetDigitalText(line, a, ta_text, trace_.digitalData)) page->SetField(f.valueA, ta_text);
      if (GetDigitalText(line, b, tb_text, trace_.digitalData)) page->SetField(f.valueB, tb_text);
      set_times(true, true);
      return 1;
    case kCursorKindVA:
      if (GetDigitalText(line, a, ta_text, trace_.digitalData)) page->SetField(f.valueA, ta_text);
      set_times(true, false);
      return 1;
    case kCursorKindVB:
      if (GetDigitalText(line, b, tb_text, trace_.digitalData)) page->SetField(f.valueB, tb_text);
      set_times(false, true);
      return 1;
    // The horizontal cursors have no readout for a digital line.
    default: return 0;
  }
}

// Shows the values that the graph reports at its horizontal cursors for the channel; no sample is
// looked up for them and no times are shown.
void CTraceViewBase::ShowHorizontalReadouts(CTraceReadoutPage& page, int channel, int kind) {
  if (channel < 0 || channel >= kTraceAnalogMax) return;
  const STraceReadoutPageIds& f = page.Ids();
  std::string unused;
  // Only for the channel's decimals.
  FormatSampleValue(channel, static_cast<std::uint16_t>(m_nVCursorA), unused, false);
  const std::size_t c = static_cast<std::size_t>(channel);
  const float va = static_cast<float>(GGet(g::kValueAtHCursorA[c]).ToDouble());
  const float vb = static_cast<float>(GGet(g::kValueAtHCursorB[c]).ToDouble());
  if (kind == kCursorKindHAB || kind == kCursorKindHA) page.SetField(f.valueA, TraceValueText(va, m_nValueDecimals));
  if (kind == kCursorKindHAB || kind == kCursorKindHB) page.SetField(f.valueB, TraceValueText(vb, m_nValueDecimals));
  // Taken from the graph's values themselves, not from the displayed texts as with the vertical
  // cursors, so the last digit can differ from the difference of the two texts.
  if (kind == kCursorKindHAB) page.SetField(f.valueBA, TraceValueText(vb - va, m_nValueDecimals));
}
