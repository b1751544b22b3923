#pragma once
// The six tab pages of the historical trace view, child dialogs of the view
// in tab order: the monitor-setting page (time axis, sampling, channel
// counts, trigger position and mode), the current-trace and reference-trace
// readouts, the reference display fit, the FFT page and the colour page;
// and the view's two modal dialogs, the comment and the parameter settings.
// All but the monitor-setting page are the historical twins of the pages
// both windows share (traces/trace_pages.h and the trace_*_page files beside
// it), which give their template, their view and their trace state, and the
// reference page its own rules of the readouts. A cursor choice made on one
// of the readout and FFT pages reaches the others through the view's
// ITraceCursorHost. Each page reaches its view through gHtmTrace.view.
// User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "traces/trace_display_fit_page.h"
#include "traces/trace_fft_page.h"
#include "traces/trace_pages.h"
#include "traces/trace_param_info.h"
#include "traces/trace_readout_pages.h"
#include "traces/trace_readouts.h"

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
class CHtmCurrenttrace : public CTraceCurrentPage {
 public:
  CHtmCurrenttrace();
};

// The reference-trace page (IDD 451): the readouts of the reference trace at
// the cursors' samples, its times those of the cursors less the shift's.
class CHtmReferencetrace : public CTraceReferencePage {
 public:
  CHtmReferencetrace();
  bool ShowReadouts(int channel, bool analog) override;
};

// The display-fit page (IDD 452): a .V9H file as the reference trace, drawn
// from the process-wide overlay.
class CHtmDisplayfit : public CTraceDisplayFitPage {
 public:
  CHtmDisplayfit();
  // The graph reads the overlay whenever it draws: one for the process.
  static STraceRefOverlay& Overlay();

 protected:
  void RefreshOtherPages() override;
  void ClearParamEntries() override;
};

// The FFT page (IDD 453) of the historical trace.
class CHtmFft : public CTraceFftPage {
 public:
  CHtmFft();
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

// The parameter settings stored with the current trace (IDD 461), read only.
class CHtmParamInfo : public CTraceParamInfo {
 public:
  explicit CHtmParamInfo(fw::CWnd* parent = nullptr);
  // Empties what the page shows (never the header a save writes).
  static void ClearEntries();
};
