#pragma once
// The current-trace and the reference-trace page of a trace window, written
// once over what the readout pages share (traces/trace_pages.h): the cursor
// kind, the moved cursor and the channel, the current trace's readouts the
// view fills, and the reference's the page fills by its window's rules. A
// choice made on one page reaches the window's other pages through its view
// (ITraceCursorHost). Each window's twin gives its template, its ids and its
// window; the reference twin also its rules of the readouts. User-interface
// thread only.
#include <cstdint>
#include <string>

#include "traces/trace_pages.h"

struct STrace_Data;

// The current-trace page: the view computes its readouts.
class CTraceCurrentPage : public CTraceReadoutPage {
 public:
  CTraceCurrentPage(fw::UINT template_id, const STraceReadoutPageIds& ids, const STraceWindow& window);
  bool OnInitDialog() override;

  // Rebuilds the page from the view's state and the remembered selection.
  void Refresh() override;
  void ShowChannel(int entry) override;
  // kind 0..6 or kCursorKindRestore; with `move` the cursors are shown and the bar set.
  void ApplyCursorKind(int kind, bool move) override;
  void ApplyMovedCursor(int moved, bool move) override;
  // The unit name (without brackets) of display channel 1..10 from the graph; false for none.
  bool GetUnitText(int channel, std::string& text) const;

  void OnSelchangeChannel() override;
};

// The reference-trace page: the readouts of the reference trace.
class CTraceReferencePage : public CTraceReadoutPage {
 public:
  CTraceReferencePage(fw::UINT template_id, const STraceReadoutPageIds& ids, const STraceWindow& window);
  bool OnInitDialog() override;

  void Refresh() override;
  void ShowChannel(int entry) override;
  void ApplyCursorKind(int kind, bool move) override;
  void ApplyMovedCursor(int moved, bool move) override;
  void RefreshReadouts() override;
  // The fields of the page's cursor kind for reference channel entry `channel`, by the window's rules.
  virtual bool ShowReadouts(int channel, bool analog) = 0;

  void OnSelchangeChannel() override;

 protected:
  // The reference's shift along the time axis (the display-fit page's), samples.
  std::int32_t XShift() const;
};
