#pragma once
// The six tab pages of the historical trace view, child dialogs of the view
// in tab order: the monitor-setting page (time axis, sampling, channel
// counts, trigger position and mode), the current-trace and reference-trace
// readouts, the reference display fit, the FFT page and the colour page.
// Each page reaches its view through gHtmTrace.view. User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"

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

// The pages the view calls but whose readouts, reference traces, FFT and
// colours are built over them. Each keeps the choices the view reads.
class CHtmCurrenttrace : public fw::CDialog {
 public:
  CHtmCurrenttrace();
  void OnOK() override {}
  void OnCancel() override {}
  // Shows the readouts again (new data, a cleared trace, a moved cursor).
  virtual void Refresh() {}
  // The cursor kind 0..6, the moved cursor 0..2 (0 both, 1 A, 2 B) and the channel.
  int m_nCursorKind = 1;
  int m_nMovedCursor = 1;
  int m_nChannel = 0;
};

class CHtmReferencetrace : public fw::CDialog {
 public:
  CHtmReferencetrace();
  void OnOK() override {}
  void OnCancel() override {}
  virtual void Refresh() {}
  virtual void RefreshReadouts() {}
  int m_nCursorKind = 2;
  int m_nMovedCursor = 0;
};

class CHtmDisplayfit : public fw::CDialog {
 public:
  CHtmDisplayfit();
  void OnOK() override {}
  void OnCancel() override {}
  virtual void Refresh() {}
  // True when the reference and the current trace were taken under other conditions.
  virtual bool ConditionsDiffer() { return false; }
  void SetReferenceShown(int shown) { m_bReferenceShown = shown; }
  void SetReferenceOverlay(int overlay) { m_bOverlay = overlay; }
  bool IsReferenceShown() const { return m_bReferenceShown != 0; }
  int m_bReferenceShown = 0;
  int m_bOverlay = 0;
};

class CHtmFft : public fw::CDialog {
 public:
  CHtmFft();
  void OnOK() override {}
  void OnCancel() override {}
  virtual void Refresh() {}
};

class CHtmColor : public fw::CDialog {
 public:
  CHtmColor();
  void OnOK() override {}
  void OnCancel() override {}
};
