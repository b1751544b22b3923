#pragma once
// The vibration-suppression calculator: the four stages' anti-resonance
// frequency (PA1_78 + 2i), workpiece inertia ratio (PA1_79 + 2i) and
// resonance frequency (shown, and typed instead of the ratio). Each edit
// checks itself when it loses the focus: an entry out of range is refused
// with a warning, its old text comes back and the focus returns to it. OK
// closes only when the last check passed. Made for one use by page 1.
//
// User-interface thread only.
#include "platform/fw/dialog.h"
#include "uikit/small_controls.h"

struct SPrdNewPara_Data;

class CUieArfBaseDlg : public fw::CDialog {
 public:
  static constexpr int kStages = 4;
  static constexpr int kEdits = 3 * kStages;

  // `set` may be null (every stage starts at 300.0 Hz and 0 %).
  CUieArfBaseDlg(fw::CWnd* parent, SPrdNewPara_Data* set, int column);
  // fa(0..3), then r(0..3).
  void GetResult(double out[2 * kStages]) const;

  SPrdNewPara_Data* m_pSet;
  int m_nColumn;
  CNumericEdit m_edit[kEdits];
  std::string m_text[kEdits];  // the last accepted texts
  double m_dResult[2 * kStages] = {};
  bool m_bValid = true;
  int m_nMessages = -1;  // range messages still allowed; -1 any number

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void Check(int index);
  void Refuse(int index);
  void Put(int index, const std::string& text);
  double Value(int index) const;
};
