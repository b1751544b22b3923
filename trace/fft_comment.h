#pragma once
// The comment of an FFT result (dialog 354): a multi-line edit of at most
// 65,535 characters over OK and Cancel. OK gives the text to the document,
// which is modified when the text changed; Cancel changes nothing. The
// controls follow the dialog's size: Cancel in the bottom-right corner, OK 10
// pixels to its left, the edit filling the client area above them.
//
// Threads: user-interface thread only.
#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"

class CFftDoc;

class CFftComment : public fw::CDialog {
 public:
  explicit CFftComment(CFftDoc* doc, fw::CWnd* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;
  void OnSize(fw::UINT type, int cx, int cy) override;
  fw::LRESULT OnNcHitTest(fw::CPoint pt) override;

  static constexpr int kMaxChars = 65535;

 private:
  void Layout();
  CFftDoc* doc_;
};
