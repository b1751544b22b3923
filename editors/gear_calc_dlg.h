#pragma once
// The electronic-gear calculator (page 1 of the parameter editor keeps one
// per data-set column for its life, so what the user described of the machine
// is offered again) and its settings dialogs: one value, the pinion, the
// chain and a gear stage. The settings dialogs change the caller's record
// only on OK; a value out of range is refused with a warning and the dialog
// stays. The calculator's OK works the gear out and closes only on a result
// whose terms are both non-zero.
//
// User-interface thread only.
#include <cstdint>
#include <string>

#include "editors/calculator_math.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/dialog.h"

// A value with its spin: title, prompt, format, range text, limits and step
// are the caller's; m_dValue in and, after OK, out.
class CUieValueInputDlg : public fw::CDialog {
 public:
  explicit CUieValueInputDlg(fw::CWnd* parent = nullptr);
  std::string m_strTitle;   // empty: text 11172
  std::string m_strPrompt;  // empty: text 11171
  std::string m_strFormat = "%6.2lf";
  std::string m_strRange;
  double m_dValue = 0;
  double m_dMin = 0.01, m_dMax = 9000.0, m_dStep = 0.01;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ShowValue();
  bool busy_ = false;
};

// The pinion of a rack: by diameter, or by module and teeth.
class CUieAbPinionDlg : public fw::CDialog {
 public:
  CUieAbPinionDlg(fw::CWnd* parent, SUieAbMachine_Data* record);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void EnableByMode();
  SUieAbMachine_Data* record_;
  fw::CSpinButtonCtrl teeth_spin_;
};

// The chain's sprocket: by diameter, or by chain number (pitch from the
// table) and teeth.
class CUieAbChainDlg : public fw::CDialog {
 public:
  CUieAbChainDlg(fw::CWnd* parent, SUieAbMachine_Data* record);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void EnableByMode();
  void ShowPitch();
  SUieAbMachine_Data* record_;
  fw::CComboBox numbers_;
  fw::CSpinButtonCtrl teeth_spin_;
};

// One gear stage (1 or 2): teeth on the motor side and on the work side.
class CUieGearRatioDlg : public fw::CDialog {
 public:
  CUieGearRatioDlg(fw::CWnd* parent, int stage);
  std::uint32_t m_nMotor = 1, m_nWork = 1;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int stage_;
  fw::CSpinButtonCtrl motor_spin_, work_spin_;
};

// The picture frame: draws the shown tab's bitmap into its rectangle.
class CUieAbPicture : public fw::CStatic {
 public:
  const fw::CBitmap* m_pBitmap = nullptr;
  void OnPaint() override;
};

class CUieAbBaseDlg : public fw::CDialog {
 public:
  explicit CUieAbBaseDlg(fw::CWnd* parent = nullptr);
  // The result and the remembered choices, after OK.
  void GetResult(SUieAbResult_Data* out) const { *out = m_result; }

  SUieAbMachine_Data m_machine[kUieAbMechanismCount];
  SUieAbResult_Data m_result;
  int m_nTab = 0;                      // the tab shown
  int m_nLastUnit = 0;                 // the last unit button other than "deg"
  fw::CBitmap m_bitmaps[kUieAbMechanismCount];  // loaded on first show

  fw::CTabCtrl m_tab;
  fw::CSpinButtonCtrl m_spin;
  CUieAbPicture m_picture;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void SwitchTab(int tab);
  void WriteLines();
  void OnSettings();
  void OnGear(int stage);
  void EnableOther();
};
