/*
 * Two dialogs work on a positioning data set held by plain pointer: one resets all its points or
 * has the online manager initialise the amplifier, the other lists the set's identity texts and
 * edits its comment.
 */
#include "editors/pld_dialogs.h"

#include "editors/pld_data_set.h"
#include "onc/onc_manager.h"
#include "platform/fw/doc.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {
constexpr int kConfirmInitEditedPositioning = 7;
}  // namespace

// ---- Initialise ----------------------------------------------------------------------

CUieLRTInitDlg::CUieLRTInitDlg(fw::CWnd* parent, CPldDataSetBase* set) : CUieInit2Dlg(parent, nullptr), pld_set_(set) {}

bool CUieLRTInitDlg::OnInitDialog() {
  CUieInit2Dlg::OnInitDialog();
  SetDlgItemText(mqd9::IDC_UIE_INIT_WHAT, fw::LoadString(mqd9::IDS_PLD_INIT_PROMPT).c_str());
  return true;
}

void CUieLRTInitDlg::OnOK() {
  // The amplifier choice leaves the edited set as it is and closes after showing the status.
  if (IsDlgButtonChecked(mqd9::IDC_UIE_INIT_AMP)) {
    srvUieErrorBox(theOncManager.InitAmpData(kInitPositioning, 0, 0));
    EndDialog(fw::IDOK);
    return;
  }
  if (srvUieConfirmBox(kConfirmInitEditedPositioning) != fw::IDOK) return;
  if (pld_set_ && pld_set_->InitAllPoints() == 0)
    srvUieMsgBoxId(mqd9::IDS_PLD_INIT_DONE, fw::MB_OK | fw::MB_ICONINFORMATION);
  EndDialog(fw::IDOK);
}

// ---- File information ---------------------------------------------------------------

CUieLRTPropertyDlg::CUieLRTPropertyDlg(fw::CView* view, CPldDataSetBase* set)
    : CUiePropertyDlg(nullptr, view ? view->GetDocument() : nullptr), pld_set_(set) {}

void CUieLRTPropertyDlg::FillProperties() {
  if (!pld_set_) return;
  for (int item : kUiePropertyItems) {
    // A new string for each item, so that a text CtlInfRd leaves untouched gives an empty line,
    // not the previous item's text.
    std::string text;
    pld_set_->CtlInfRd(item, text);
    list_.AddString(text.c_str());
  }
  comment_ = shown_comment_ = pld_set_->GetComment();
  UpdateData(false);
}

bool CUieLRTPropertyDlg::HasEditedSet() const { return pld_set_ != nullptr; }

// Needs a set; HasEditedSet tells whether there is one.
int CUieLRTPropertyDlg::StoreComment(const char* text) { return pld_set_->SetComment(text); }
