/*
 * Offers two maintenance actions on the amplifier, a parameter preset or a new safety password,
 * and carries them out over the lent sender. OnInitDialog decides which actions are available,
 * UpdateControls keeps the input fields in step with the chosen radio button, and OnOK runs the
 * choice. Both actions go through SendMaintenanceCommand, which reports its own failures, and the
 * log line is written only after it succeeds.
 */
#include "safety/basic_settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/fw/ddx.h"
#include "platform/fw/messages.h"
#include "resources/wdl/ids.h"
#include "safety/com_sender.h"
#include "safety/messages.h"
#include "safety/wardlok_app.h"

CBackParam::CBackParam(CWDLComSender& s, int logged_in, int scp, std::optional<int> maintenance_code,
                       fw::CWnd* parent)
    : fw::CDialog(wdl::IDD_BASIC_SETTINGS, parent),
      sender(&s),
      loggedIn(logged_in),
      scp_(scp),
      maintenance_code_(maintenance_code) {}

// `selection` counts within the radio group that starts at IDC_BASIC_INITIALISE, so the order of
// the two buttons in the template fixes what 0 and 1 mean.
void CBackParam::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, wdl::IDC_BASIC_INIT_VALUE, m_cmbValue);
  fw::DDX_Control(dx, wdl::IDC_BASIC_NEW_PASSWORD, m_edtPassword);
  fw::DDX_Radio(dx, wdl::IDC_BASIC_INITIALISE, selection);
  fw::DDX_Text(dx, wdl::IDC_BASIC_NEW_PASSWORD, passwordText);
}

bool CBackParam::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  for (const char* item : {"0", "1", "2"}) m_cmbValue.AddString(item);
  // The initialisation only with Scp = 1 and the installation's access code.
  if (scp_ != 1 || !maintenance_code_) {
    for (int id : {wdl::IDC_BASIC_INITIALISE, wdl::IDC_BASIC_INIT_VALUE}) {
      if (fw::CWnd* w = GetDlgItem(id)) {
        w->ShowWindow(fw::SW_HIDE);
        w->EnableWindow(false);
      }
    }
  } else if (selection == -1) {
    selection = 0;
  }
  // When both actions are offered, the initialisation keeps the preselection made above. When
  // neither is, `selection` stays -1 and UpdateControls disables OK.
  if (loggedIn == 0) {
    if (fw::CWnd* w = GetDlgItem(wdl::IDC_BASIC_PASSWORD)) w->EnableWindow(false);
  } else if (selection == -1) {
    selection = 1;
  }
  m_cmbValue.SetCurSel(0);
  m_edtPassword.LimitText(4);
  m_edtPassword.SetPasswordChar('*');
  // The preselection has to reach the radio buttons first, because UpdateControls starts by
  // reading them back into `selection`.
  UpdateData(false);
  UpdateControls();
  return true;
}

void CBackParam::UpdateControls() {
  UpdateData(true);
  fw::CWnd* ok = GetDlgItem(fw::IDOK);
  if (ok) ok->EnableWindow(selection == 0 || selection == 1);
  if (selection == 0) {
    m_cmbValue.EnableWindow(true);
    m_edtPassword.EnableWindow(false);
  } else if (selection == 1) {
    m_cmbValue.EnableWindow(false);
    m_edtPassword.EnableWindow(true);
  }
}

bool CBackParam::OnCommand(fw::WPARAM wparam, fw::LPARAM lparam) {
  const int id = fw::LOWORD(wparam), code = fw::HIWORD(wparam);
  if (code == fw::BN_CLICKED && (id == wdl::IDC_BASIC_INITIALISE || id == wdl::IDC_BASIC_PASSWORD)) {
    const bool handled = fw::CDialog::OnCommand(wparam, lparam);
    UpdateControls();
    (void)handled;
    return true;
  }
  return fw::CDialog::OnCommand(wparam, lparam);
}

void CBackParam::OnOK() {
  UpdateData(true);
  bool done = false;
  if (selection == 0) done = InitializeParameters();
  else if (selection == 1) done = ChangePassword();
  if (done) EndDialog(fw::IDOK);
}

void CBackParam::ShowFailure(int code) {
  ShowMessage(code == kWdlLinkFailed ? wdl::IDS_PIPE_AMP_FAILED : wdl::IDS_PIPE_LINK_FAULT, fw::MB_ICONEXCLAMATION);
  if (m_cmbValue.m_hWnd) GotoDlgCtrl(&m_cmbValue);
}

bool CBackParam::InitializeParameters() {
  if (!maintenance_code_) return false;
  const int item = m_cmbValue.GetCurSel();
  // The preset is taken from the item's text, not its index, so the order of the list does not
  // matter; no selection counts as 0.
  const int value = item >= 0 ? std::atoi(m_cmbValue.GetLBText(item).c_str()) : 0;
  // This login has to succeed before the command goes out; ChangePassword makes none of its own
  // and relies on the one in the form.
  const int login = sender->SendPassword(*maintenance_code_);
  if (login != kWdlOk) {
    ShowFailure(login);
    return false;
  }
  if (!SendMaintenanceCommand(0, static_cast<std::uint32_t>(value))) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  LogMaintenance(0, text);
  ShowMessage(wdl::IDS_BASIC_INIT_DONE, fw::MB_ICONINFORMATION);
  return true;
}

bool CBackParam::ChangePassword() {
  if (passwordText.size() != 4) {
    ShowMessage(wdl::IDS_BASIC_PASSWORD_FORMAT, fw::MB_ICONEXCLAMATION);
    return false;
  }
  // The four digits as BCD digits: 1234 is sent as 0x1234.
  const auto value = static_cast<std::uint32_t>(std::strtoul(passwordText.c_str(), nullptr, 16));
  if (!SendMaintenanceCommand(1, value)) return false;
  LogMaintenance(1, "");
  ShowMessage(wdl::IDS_BASIC_PASSWORD_CHANGED, fw::MB_ICONINFORMATION);
  return true;
}

// Writes the setting, then has it stored; a failed write skips the store. `c` is 0 for the
// initialisation and 1 for the password.
bool CBackParam::SendMaintenanceCommand(int c, std::uint32_t value) {
  int code = sender->Exchange(kWdlWrite, kWdlArgMaintenance, static_cast<std::uint8_t>(c), value);
  if (code == kWdlOk) code = sender->Exchange(kWdlStore, 0, 0, 0);
  if (code == kWdlOk) return true;
  ShowFailure(code);
  return false;
}

void LogMaintenance(int code, const std::string& text) {
  char line[64];
  // Code 0 with text "2" gives "SN00", tab, "-", tab, "2". The buffer leaves 56 characters for the
  // text; a longer one is cut.
  std::snprintf(line, sizeof line, "SN%02d\t-\t%s", code, text.c_str());
  WriteLog(line);
}
