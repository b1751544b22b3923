#pragma once
// The basic-settings dialog (template 312): the initialisation of the
// amplifier's safety parameters to one of three presets (offered with the
// setting Scp = 1 and a maintenance access code installed) and a new 4-digit
// safety password (offered after a login in the form). Each ends with a store
// and one log line ("SN00\t-\t<value>", "SN01\t-\t": never the password). The
// dialog uses the form's sender, lent without its command guard; a failure
// shows its message and leaves the dialog open, success closes it with OK.
//
// Threads: the user-interface thread; the exchanges run on it.
#include <optional>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "uikit/small_controls.h"

class CWDLComSender;

class CBackParam : public fw::CDialog {
 public:
  // `maintenance_code` is the installation's (none: no initialisation).
  CBackParam(CWDLComSender& sender, int logged_in, int scp, std::optional<int> maintenance_code,
             fw::CWnd* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnOK() override;

  void UpdateControls();
  bool InitializeParameters();
  bool ChangePassword();
  bool SendMaintenanceCommand(int c, std::uint32_t value);

  int selection = -1;  // -1 none, 0 initialise, 1 change the password
  std::string passwordText;
  CWDLComSender* sender;
  int loggedIn;

 private:
  // 466 for a failed link or amplifier exchange, else 436; the focus to the list.
  void ShowFailure(int code);

  int scp_;
  std::optional<int> maintenance_code_;
  fw::CComboBox m_cmbValue;
  CNumericEdit m_edtPassword;
};

// One log line of the basic settings: "SN%02d\t-\t%s".
void LogMaintenance(int code, const std::string& text);
