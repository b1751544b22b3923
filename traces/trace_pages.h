#pragma once
// The two pieces each trace window carries in its own copy, written once:
// the colour page (the last tab page of a view: the line styles of the ten
// channels, of the grid lines and of the cursors, the graph's background and
// the default palette) and the modal comment dialog of the current trace.
// Each window's twin gives its template, its control ids and its view or its
// shared trace state. User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "traces/trace_readouts.h"

struct STrace_Data;
struct STraceColourEntry;

// What a trace view does for its colour page: the table it owns, putting an
// entry into its graph (a channel's also redraws its line sample), keeping
// an entry in its section of "Motiq.INI", the graph's background and refresh.
class ITraceColourView {
 public:
  virtual STraceColours& Colours() = 0;
  virtual void ApplyChannelStyle(int channel) = 0;
  virtual void ApplyXGridStyle() = 0;
  virtual void ApplyYGridStyle() = 0;
  virtual void ApplyCursorAStyle() = 0;
  virtual void ApplyCursorBStyle() = 0;
  virtual void SaveBackColor() = 0;
  virtual void SaveChannelStyle(int channel) = 0;
  virtual void SaveXGridStyle() = 0;
  virtual void SaveYGridStyle() = 0;
  virtual void SaveCursorAStyle() = 0;
  virtual void SaveCursorBStyle() = 0;
  virtual void SetGraphBackColor(std::uint32_t colour) = 0;
  virtual void RefreshGraph() = 0;

 protected:
  ~ITraceColourView() = default;
};

// The control ids of a colour page.
struct STraceColourPageIds {
  int channel, channelLine, yGrid, xGrid, gridLine, cursorA, cursorB, cursorLine, back, defaults;
};

class CTraceColourPage : public fw::CDialog {
 public:
  CTraceColourPage(fw::UINT template_id, const STraceColourPageIds& ids);
  bool OnInitDialog() override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnOK() override {}
  void OnCancel() override {}

  // The buttons: each edits its entry in a dialog and, on OK, applies and keeps it.
  void OnChannelLine();
  void OnGridLine();
  void OnCursorLine();
  void OnBackground();
  // Asks first; Yes writes the default palette, entry after entry.
  void OnDefault();
  const STraceColourPageIds& Ids() const { return ids_; }

 protected:
  // The page's view, or null while there is none.
  virtual ITraceColourView* ColourView() const = 0;

 private:
  // The line-style dialog on the entry: true when the user took it.
  bool EditStyle(TRACE_LINE_STYLE_ENTRY& entry);
  // A grid or cursor entry edited, then applied, kept and shown.
  void EditEntry(const STraceColourEntry& entry);
  int SelectedChannel() const;

  STraceColourPageIds ids_;
};

// The comment of a trace kind's current trace: OK takes the edit's text (at
// most 65,535 characters) as the comment, Cancel keeps it. A changed comment
// of a trace with samples marks the trace unsaved, so that closing asks.
class CTraceComment : public fw::CDialog {
 public:
  CTraceComment(fw::UINT template_id, int edit_id, STrace_Data& trace, fw::CWnd* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnSize(fw::UINT type, int cx, int cy) override;
  // Arranged again on every hit test, so that the controls follow a resize.
  fw::LRESULT OnNcHitTest(fw::CPoint pt) override;

  static constexpr int kMaxChars = 65535;

  // Cancel keeps its size in the bottom right corner; OK keeps its width,
  // takes Cancel's height and top and ends 10 pixels left of it; the edit
  // fills the client area above them.
  void ArrangeControls();

 private:
  int edit_id_;
  STrace_Data& trace_;
};
