/*
 * Fills the box's labels as it opens, from the caller's version string and two registry values. A
 * value that cannot be read leaves its control untouched, so the box still opens without the name
 * or the company.
 */
#include "shell/about_dlg.h"

#include "platform/fw/resources.h"
#include "platform/win/registry.h"
#include "resources/mqd9/ids.h"

namespace V9 {

bool CAboutDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  SetWindowText(fw::LoadString(mqd9::IDS_ABOUT_CAPTION));
  SetDlgItemText(mqd9::IDC_ABOUT_PRODUCT, "Servobench for Vantor Servo System");
  SetDlgItemText(mqd9::IDC_ABOUT_VERSION, "Version " + version_);
  constexpr const char* kKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor Verirevu\\Motiq";
  if (auto name = win::RegistryReadString(kKey, "Name")) SetDlgItemText(mqd9::IDC_ABOUT_USER, fw::LoadString(mqd9::IDS_ABOUT_USER_LABEL) + *name);
  if (auto company = win::RegistryReadString(kKey, "Company")) SetDlgItemText(mqd9::IDC_ABOUT_COMPANY, fw::LoadString(mqd9::IDS_ABOUT_COMPANY_LABEL) + *company);
  return true;
}

}  // namespace V9
