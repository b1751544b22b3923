/*
 * The choice lives in the radio pair while the dialog is open; only OnOK copies it into `m_bAll`,
 * so cancelling leaves that field as it was.
 */
#include "traces/save_type_dlg.h"

#include "resources/mqd9/ids.h"

CSaveType::CSaveType(fw::CWnd* parent) : fw::CDialog(mqd9::IDD_SAVE_TYPE, parent) {}

bool CSaveType::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  CheckRadioButton(mqd9::IDC_SAVE_TYPE_ALL, mqd9::IDC_SAVE_TYPE_SHOWN, mqd9::IDC_SAVE_TYPE_ALL);
  return true;
}

void CSaveType::OnOK() {
  m_bAll = GetCheckedRadioButton(mqd9::IDC_SAVE_TYPE_ALL, mqd9::IDC_SAVE_TYPE_SHOWN) == mqd9::IDC_SAVE_TYPE_ALL ? 1 : 0;
  fw::CDialog::OnOK();
}
