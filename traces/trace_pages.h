#pragma once
// The pieces each trace window carries in its own copy, written once: the
// colour page (the last tab page of a view: the line styles of the ten
// channels, of the grid lines and of the cursors, the graph's background and
// the default palette), the modal comment dialog of the current trace, and
// what the current-trace and reference-trace pages share (their lists and
// fields), with the small interface through which a page's cursor choice
// reaches the other pages. Each window's twin gives its template, its control
// ids and its view or its shared trace state. User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "traces/trace_readouts.h"

struct STrace_Data;
struct TRACE_CHANNEL_CONFIG;
struct STraceColourEntry;
class CTraceViewBase;

// The window a page belongs to: its shared trace state and its view (null while there is none).
struct STraceWindow {
  STrace_Data& trace;
  CTraceViewBase* (*view)();
};

// ---- Cursor choices shared between pages

// A page that shows the cursor choices (the current-trace, the reference-trace
// and the FFT page): it takes a choice made on another page.
class ITraceCursorPage {
 public:
  // kind 0..6 (or kCursorKindRestore where the page knows it); with `move`
  // the cursors are shown and the bar set.
  virtual void ApplyCursorKind(int kind, bool move) = 0;
  virtual void ApplyMovedCursor(int moved, bool move) = 0;
  // The channel entry chosen on another page; a page without a channel list ignores it.
  virtual void ShowChannel(int) {}

 protected:
  ~ITraceCursorPage() = default;
};

// What a page does with a choice its user made: the view hands it on.
class ITraceCursorHost {
 public:
  // The graph's cursors are hidden, `from` shows its choice with the cursors
  // and the bar, the other pages take it, the graph is redrawn.
  virtual void CursorKindChosen(ITraceCursorPage& from, int kind) = 0;
  // `from` takes the moved cursor with the bar, the other pages take it, the graph is redrawn.
  virtual void MovedCursorChosen(ITraceCursorPage& from, int moved) = 0;
  // `from` and then the other pages show the channel entry.
  virtual void ChannelChosen(ITraceCursorPage& from, int entry) = 0;

 protected:
  ~ITraceCursorHost() = default;
};

// The field ids of a readout page (the current-trace page and the reference
// page share their layout, each with its own ids).
struct STraceReadoutPageIds {
  int kind, moved, channel, name, unit;
  int valueA, valueB, valueBA, mean, rms, timeA, timeB, timeBA;
};

// What the current-trace and the reference-trace page share: the three
// lists, the name and unit labels and the eight read-only fields.
class CTraceReadoutPage : public fw::CDialog, public ITraceCursorPage {
 public:
  CTraceReadoutPage(fw::UINT template_id, const STraceReadoutPageIds& ids, const STraceWindow& window);
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnOK() override {}
  void OnCancel() override {}

  // The selections: -1 for none.
  int CursorKind() const;
  int MovedCursor() const;
  int Channel() const;
  bool KindListEnabled() const;

  // The fields.
  void SetField(int id, const std::string& text) { SetDlgItemText(id, text); }
  std::string Field(int id) const { return GetDlgItemText(id); }
  void ClearValues();  // the eight value and time fields
  void ClearTimes();
  void ClearMeanRms() {
    SetField(ids_.mean, {});
    SetField(ids_.rms, {});
  }
  const STraceReadoutPageIds& Ids() const { return ids_; }
  // The cursors in the cursor colours of the view's colour table.
  void ShowVCursorA();
  void ShowVCursorB();
  void ShowHCursorA();
  void ShowHCursorB();
  // Rebuilds the page from the view's state.
  virtual void Refresh() = 0;
  // The page's own readouts (the reference page's; the view fills the current-trace page's).
  virtual void RefreshReadouts() {}

  // The user's choices: the kind and the moved cursor go to the view, which
  // hands them to every page; the channel as the page says.
  virtual void OnSelchangeCursorKind();
  virtual void OnSelchangeMovedCursor();
  virtual void OnSelchangeChannel() = 0;

  fw::CComboBox m_cmbKind, m_cmbMoved, m_cmbChannel;

 protected:
  // The page's view, or null while there is none, and its window's trace state.
  CTraceViewBase* HostView() const { return window_.view(); }
  STrace_Data& Data() const { return window_.trace; }
  // Selects the moved cursor a kind implies and enables the list for the pair kinds.
  void SelectMovedOfKind(int kind);
  // Fills the channel list with `count` entries and selects `entry` (or 0, or nothing).
  void FillChannels(int count, int entry);
  void BlankPage();

  STraceReadoutPageIds ids_;
  STraceWindow window_;
};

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

// ---- What both monitor-setting pages do alike

// Refills list `id` of `page` with `count` texts and selects `selected`, or
// `fallback` when it is outside the list.
// The channel-count lists' items.
inline constexpr const char* kTraceCountItems[] = {"0", "1", "2", "3", "4", "5"};
void TraceFillCombo(fw::CDialog& page, int id, const char* const* items, int count, int selected, int fallback);
// The vertical positions of a position reset for the first `rows` channels:
// channel i at i + 1, a digital one at 2i + 2.
void TraceResetPositions(TRACE_CHANNEL_CONFIG& config, int rows);
// The measuring time in seconds of `samples` samples at a sampling text
// ("1ms", "500μs"): the number in ms when the unit is exactly "ms", else in μs.
double TraceMeasuringSeconds(const std::string& sampling, long samples);
