#pragma once
// The FFT page of a trace window: the FFT of one or two analogue channels
// between the vertical cursors A and B, with the cursor choices in step with
// the window's other pages (ITraceCursorPage). Each window's twin gives its
// template, its window, and the window kind the FFT document is made for.
// User-interface thread only.
#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "traces/trace_pages.h"

class CTraceFftPage : public fw::CDialog, public ITraceCursorPage {
 public:
  // `fft_source`: the window the FFT document is made for, 0 historical, 1 real-time.
  CTraceFftPage(fw::UINT template_id, const STraceWindow& window, int fft_source);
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

 private:
  CTraceViewBase* HostView() const { return window_.view(); }
  STrace_Data& Data() const { return window_.trace; }
  bool Active() const;
  void OnSelchangeCursorKind();
  void OnSelchangeMovedCursor();
  // Keeps the other list off the channel just chosen.
  void OnSelchangeChannel(fw::CComboBox& chosen, fw::CComboBox& other);

  STraceWindow window_;
  int fft_source_;
};
