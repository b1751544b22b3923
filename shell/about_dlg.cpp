#include "shell/about_dlg.h"

#include "platform/fw/resources.h"
#include "platform/win/registry.h"

namespace V9 {

bool CAboutDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  SetWindowText(fw::LoadString(11060));
  SetDlgItemText(1085, "Servobench for Vantor Servo System");
  SetDlgItemText(1086, "Version " + version_);
  constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor Verirevu\\Motiq";
  if (auto name = win::RegistryReadString(kKey, "Name")) SetDlgItemText(1418, fw::LoadString(11075) + *name);
  if (auto company = win::RegistryReadString(kKey, "Company")) SetDlgItemText(1419, fw::LoadString(11076) + *company);
  return true;
}

}  // namespace V9
