#pragma once
// The display-fit page of a trace window: a trace file loaded as the
// reference behind the current trace, shifted along the time axis by the
// page's edit and spin, drawn from the window's overlay block, checked
// against the current set-up, and cleared again. Each window's twin gives its
// template, its window, its file kind, its overlay and the pages shown again
// after a load. User-interface thread only.
#include <cstdint>

#include "platform/fw/controls.h"
#include "platform/fw/ctrl_spin.h"
#include "platform/fw/dialog.h"
#include "traces/trace_pages.h"

struct STraceRefOverlay;

class CTraceDisplayFitPage : public fw::CDialog {
 public:
  // The window's trace files (their filter text and the engine's trace kind)
  // and the block its graph reads the reference from whenever it draws.
  struct Files {
    int filterText;
    int traceKind;
    STraceRefOverlay& (*overlay)();
  };
  CTraceDisplayFitPage(fw::UINT template_id, const STraceWindow& window, const Files& files);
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

  std::int32_t m_nXShift = 0;  // samples
  std::uint8_t m_bShown = 0;
  fw::CSpinButtonCtrl m_wndSpin;

 protected:
  // The page's view (null while there is none) and its window's trace state.
  CTraceViewBase* HostView() const { return window_.view(); }
  STrace_Data& Data() const { return window_.trace; }
  // The other pages shown again after a reference was loaded.
  virtual void RefreshOtherPages() = 0;
  void RefreshReferencePage();
  // Empties the parameter-information page's entries.
  virtual void ClearParamEntries() = 0;

 private:
  STraceRefOverlay& RefOverlay() const { return files_.overlay(); }
  void EnableShift(bool enable);
  void SetShiftText(std::int32_t shift);

  STraceWindow window_;
  Files files_;
};
