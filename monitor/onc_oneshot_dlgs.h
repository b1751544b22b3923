#pragma once
// The seven test-run dialogs that send one command per click and report how
// it went: automatic offset adjustment (mode 4), position preset (6), pulse
// train input (7), Z-phase position set (8), feedback and command cumulative
// pulse clears (9, 10) and the sequence test mode (17). Success texts come in
// information boxes, failures as the texts of their codes.
//
// Threads: user-interface thread only; the offset adjustment holds it for
// at least 2 s (its text comes no earlier).
#include "monitor/onc_trial_dlg.h"
#include "platform/fw/controls.h"

class COncBootOffsetDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncBootOffsetDlg)
 public:
  explicit COncBootOffsetDlg(fw::CWnd* parent);
  // The success text waits this long from the request's sending.
  static constexpr fw::UINT kDoneTextAfterMs = 2000;

 private:
  void OnRun();
};

class COncPresetDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncPresetDlg)
 public:
  explicit COncPresetDlg(fw::CWnd* parent);
};

class COncPulseDrvDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncPulseDrvDlg)
 public:
  explicit COncPulseDrvDlg(fw::CWnd* parent);
  bool OnInitDialog() override;

 private:
  void Send(bool valid);
};

class COncZOffsetDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncZOffsetDlg)
 public:
  explicit COncZOffsetDlg(fw::CWnd* parent);
};

class COncFpClearDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncFpClearDlg)
 public:
  explicit COncFpClearDlg(fw::CWnd* parent);
};

class COncCpClearDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncCpClearDlg)
 public:
  explicit COncCpClearDlg(fw::CWnd* parent);
};

class COncNonMotorDlg : public COncTrialDrvDlg {
  FW_DECLARE_DYNAMIC(COncNonMotorDlg)
 public:
  explicit COncNonMotorDlg(fw::CWnd* parent);
  fw::CComboBox m_cmbEncoder;
  // The value of the sequence test request.
  static constexpr int kSequenceTestValue = 4;
  void DoDataExchange(fw::CDataExchange* dx) override;
  void OnShowWindow(bool show, fw::UINT status) override;
};
