#pragma once
// The six tab pages of the historical trace view, child dialogs of the view
// in tab order: the monitor-setting page (time axis, sampling, channel
// counts, trigger position and mode), the current-trace and reference-trace
// readouts, the reference display fit, the FFT page and the colour page;
// and the view's two modal dialogs, the comment and the parameter settings.
// What these share with the real-time window's twins is in
// traces/trace_readouts.h and traces/trace_pages.h; a cursor choice made on
// one of the readout and FFT pages reaches the others through the view's
// ITraceCursorHost. Each page reaches its view through gHtmTrace.view.
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/ctrl_listview.h"
#include "platform/fw/ctrl_spin.h"
#include "platform/fw/dialog.h"
#include "traces/trace_file.h"
#include "traces/trace_pages.h"
#include "traces/trace_readouts.h"
#include "uikit/dialog_bases.h"

class CHtmView;

// The historical monitor-setting page (IDD 474): every value lives in the
// channel configuration; a change that discards the trace asks the view first.
class CHtmMonSetting : public fw::CDialog {
 public:
  CHtmMonSetting();
  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;
  void OnOK() override {}
  void OnCancel() override {}

  // Shows the configuration's values again (after it was replaced).
  void Refresh();
  // Busy: the sampling list, the trigger position, the counts and the mode
  // are disabled; the time axis and the two graph buttons stay.
  void EnableInputs(int busy);
  // Redraws the graph after a time-axis change and hands the time axis and
  // the trigger lines to the print information.
  void ApplyTimeAxis();
  bool IsDisplayUpdatePending() const { return m_bDisplayUpdate; }
  void ClearDisplayUpdatePending() { m_bDisplayUpdate = false; }

  // The trigger position in percent of a post-trigger count, and back.
  static int PercentOfPost(int post) { return 100 - post / 5; }
  static int PostOfPercent(int percent) { return 500 - 5 * percent; }
  // The measuring time of a sampling list text ("100μs" -> "0.05 [s]").
  static std::string MeasuringTimeText(const std::string& sampling);

  unsigned m_nPercent = 0;      // the edit's value, 0..100
  bool m_bDisplayUpdate = false;
  bool m_bInSlider = false;

 private:
  CHtmView* View() const;
  void ShowValues();
  void ShowMeasuringTime();
  void FillList(int id, int first_text, int count, int selected);
  void OnSampling();
  void OnCounts();
  void OnPercentChanged();
  void OnMode();
  void OnTimeAxis();
  void OnGraphReset();
  void SetSlider(int percent);
};

// The current-trace page (IDD 450): the view computes its readouts.
class CHtmCurrenttrace : public CTraceReadoutPage {
 public:
  CHtmCurrenttrace();
  // The twin of another trace window: its template and ids.
  CHtmCurrenttrace(fw::UINT template_id, const STraceReadoutPageIds& ids);
  bool OnInitDialog() override;

  // Rebuilds the page from the view's state and the remembered selection.
  void Refresh();
  void ShowChannel(int entry) override;
  // kind 0..6 or kCursorKindRestore; with `move` the cursors are shown and the bar set.
  void ApplyCursorKind(int kind, bool move) override;
  void ApplyMovedCursor(int moved, bool move) override;
  // The unit name (without brackets) of display channel 1..10 from the graph; false for none.
  bool GetUnitText(int channel, std::string& text) const;

  void OnSelchangeCursorKind() override;
  void OnSelchangeMovedCursor() override;
  void OnSelchangeChannel() override;

 protected:
  CTraceViewBase* HostView() const override;
  // The shared trace state of the page's window.
  virtual STrace_Data& Data() const;
};

// The reference-trace page (IDD 451): the readouts of the reference trace.
class CHtmReferencetrace : public CTraceReadoutPage {
 public:
  CHtmReferencetrace();
  // The twin of another trace window: its template and ids.
  CHtmReferencetrace(fw::UINT template_id, const STraceReadoutPageIds& ids);
  bool OnInitDialog() override;

  void Refresh();
  void ShowChannel(int entry) override;
  void ApplyCursorKind(int kind, bool move) override;
  void ApplyMovedCursor(int moved, bool move) override;
  void RefreshReadouts() override;
  // The fields of the page's cursor kind for reference channel entry `channel`.
  virtual bool ShowReadouts(int channel, bool analog);

  void OnSelchangeCursorKind() override;
  void OnSelchangeMovedCursor() override;
  void OnSelchangeChannel() override;

 protected:
  CTraceViewBase* HostView() const override;
  virtual STrace_Data& Data() const;
  // The reference's shift along the time axis, samples.
  virtual std::int32_t XShift() const;
};

// The display-fit page (IDD 452): a trace file loaded as the reference behind
// the current trace, shifted along the time axis by the spin. The twin of
// another trace window gives its template, its view and trace state, its
// file kind and its overlay.
class CHtmDisplayfit : public fw::CDialog {
 public:
  CHtmDisplayfit();
  explicit CHtmDisplayfit(fw::UINT template_id);
  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnOK() override {}
  void OnCancel() override {}

  // After a document update: the spin's range follows the two traces.
  void Refresh();
  void OnLoadReference();
  void OnClearReference();
  void OnChangeXShift();
  void ApplyXShift();
  void UpdateShiftRange();
  // The overlay with `count` shown slots (0 hides the reference).
  void SetReferenceOverlay(int count);
  // True unless a reference is shown that was taken under other conditions.
  bool CheckConditions();
  bool IsReferenceShown() const { return m_bShown != 0; }
  virtual void SetReferenceShown(int shown) { m_bShown = static_cast<std::uint8_t>(shown ? 1 : 0); }
  // The graph reads the overlay whenever it draws: one for the process.
  static STraceRefOverlay& Overlay();

  std::int32_t m_nXShift = 0;  // samples
  std::uint8_t m_bShown = 0;
  fw::CSpinButtonCtrl m_wndSpin;

 protected:
  // The page's view (null while there is none) and its window's trace state.
  virtual CTraceViewBase* HostView() const;
  virtual STrace_Data& Data() const;
  // The file filter of the window's trace files and the engine's trace kind.
  virtual int FileFilterText() const;
  virtual int TraceKind() const;
  virtual STraceRefOverlay& RefOverlay() const { return Overlay(); }
  // The other pages shown again after a reference was loaded.
  virtual void RefreshOtherPages();
  virtual void RefreshReferencePage();
  // Empties the parameter-information page's entries.
  virtual void ClearParamEntries();

 private:
  void EnableShift(bool enable);
  void SetShiftText(std::int32_t shift);
};

// The FFT page (IDD 453): the FFT of one or two analogue channels between the
// vertical cursors A and B. The twin of another trace window gives its
// template, its view and its trace state.
class CHtmFft : public fw::CDialog, public ITraceCursorPage {
 public:
  CHtmFft();
  explicit CHtmFft(fw::UINT template_id);
  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnOK() override {}
  void OnCancel() override {}

  void RefreshPage();
  void Refresh() { RefreshPage(); }
  void ApplyCursorKind(int kind, bool move) override;
  void ApplyMovedCursor(int moved, bool move) override;
  int CursorKind() const;
  void OnFft();

  fw::CComboBox m_cmbKind, m_cmbMoved, m_cmbChannel1, m_cmbChannel2;

 protected:
  virtual CTraceViewBase* HostView() const;
  virtual STrace_Data& Data() const;
  // The window the FFT document is made for: 0 historical, 1 real-time.
  virtual int FftSource() const { return 0; }

 private:
  bool Active() const;
  void OnSelchangeCursorKind();
  void OnSelchangeMovedCursor();
  // Keeps the other list off the channel just chosen.
  void OnSelchangeChannel(fw::CComboBox& chosen, fw::CComboBox& other);
};

// The colour page (IDD 466) of the [HstColor] table.
class CHtmColor : public CTraceColourPage {
 public:
  CHtmColor();

 protected:
  ITraceColourView* ColourView() const override;
};

// The comment of the current historical trace (IDD 355).
class CHtmComment : public CTraceComment {
 public:
  explicit CHtmComment(fw::CWnd* parent = nullptr);
};

// The parameter settings stored with the current trace (IDD 461), read only:
// parameters 1-50 in the left list, 51-99 in the right one.
class CHtmParamInfo : public CUieScalableDlg {
 public:
  explicit CHtmParamInfo(fw::CWnd* parent = nullptr);
  // The twin of another trace window: its template and the entries of its state.
  CHtmParamInfo(fw::UINT template_id, STrace_Data& trace, fw::CWnd* parent);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnSizeItems() override { ArrangeControls(); }
  // The close button centred at the bottom, the two groups with their lists side by side.
  void ArrangeControls();
  // Whether an entry is listed: its show flag, or with the Scp option any entry with a number.
  static bool Listed(const TRACE_PARAM_ENTRY& entry, bool scp);
  // Empties what the page shows (never the header a save writes).
  static void ClearEntries();

  fw::CListCtrl m_lstLeft, m_lstRight;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;

 private:
  STrace_Data& trace_;
};
