/*
 * Runs two modal dialogs on a parameter set: one initialises the amplifier or the edited set, the
 * other lists identity texts and edits the file comment. The first works on the set pointer handed
 * to it, the second looks its set up through the document each time it needs it. The comment
 * travels from the set to the control when the dialog opens and back on OK through two virtual
 * methods, so a derived dialog can keep it in a set of its own.
 */
#include "editors/prm_dialogs.h"

#include "editors/prm_data_set.h"
#include "editors/prm_pages.h"
#include "link/parameters/parameter_edit.h"
#include "onc/onc_manager.h"
#include "platform/fw/ddx.h"
#include "platform/fw/doc.h"
#include "platform/fw/msgbox.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {
constexpr int kConfirmInitEditedParams = 1;
}  // namespace

const int kUiePropertyItems[7] = {1, 2, 4, 8, 3, 5, 9};

// ---- Initialise ----------------------------------------------------------------------

CUieInit2Dlg::CUieInit2Dlg(fw::CDocument*, fw::CWnd* parent, CPrmNewDataSet* set)
    : fw::CDialog(mqd9::IDD_UIE_INIT2, parent), set_(set) {}
CUieInit2Dlg::CUieInit2Dlg(fw::CWnd* parent, CPrmNewDataSet* set) : CUieInit2Dlg(nullptr, parent, set) {}
CUieInit2Dlg::~CUieInit2Dlg() = default;

bool CUieInit2Dlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  // The whole id range from the first to the last constant is unchecked before the amplifier's
  // button is checked, so the choice buttons need ids inside that range.
  CheckRadioButton(mqd9::IDC_UIE_INIT_AMP, mqd9::IDC_UIE_INIT_EDITED, mqd9::IDC_UIE_INIT_AMP);
  return true;
}

void CUieInit2Dlg::OnOK() {
  if (IsDlgButtonChecked(mqd9::IDC_UIE_INIT_AMP)) {
    // The manager asks, works behind its progress dialog and reports the end.
    srvUieErrorBox(theOncManager.InitAmpData(kInitParameters, 0, 0));
  } else if (srvUieConfirmBox(kConfirmInitEditedParams) == fw::IDOK && set_) {
    set_->SetInitialValues();
    srvUieMsgBoxId(mqd9::IDS_PRM_INIT_DONE, fw::MB_OK | fw::MB_ICONINFORMATION);
  }
  if (fw::CWnd* parent = GetParent()) parent->UpdateWindow();
  EndDialog(fw::IDOK);
}

// ---- File information ---------------------------------------------------------------

CUiePropertyDlg::CUiePropertyDlg(fw::CWnd* parent, fw::CDocument* document)
    : fw::CDialog(mqd9::IDD_UIE_PROPERTY, parent), document_(document) {}
CUiePropertyDlg::~CUiePropertyDlg() = default;

CPrmNewDataSet* CUiePropertyDlg::EditedSet() const {
  auto* doc = dynamic_cast<IPrmPageDocument*>(document_);
  return doc && doc->GetDataSetCount() > 0 ? doc->GetDataSet(0) : nullptr;
}

void CUiePropertyDlg::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_UIE_PROP_LIST, list_);
  fw::DDX_Text(dx, mqd9::IDC_UIE_PROP_COMMENT, comment_);
  fw::DDV_MaxChars(dx, comment_, kCommentMaxChars);
}

bool CUiePropertyDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  FillProperties();
  return true;
}

// Runs after the base OnInitDialog, whose data exchange binds list_ to its control. Without a set
// the dialog stays empty.
void CUiePropertyDlg::FillProperties() {
  const CPrmNewDataSet* set = EditedSet();
  if (!set) return;
  for (int item : kUiePropertyItems) {
    int count = 0;
    std::string text;
    srvPrd_NewPara_Ctl_Inf_Rd(set, item, &count, text);
    list_.AddString(text.c_str());
  }
  comment_ = shown_comment_ = set->GetComment();
  UpdateData(false);
}

void CUiePropertyDlg::OnOK() {
  if (HasEditedSet()) {
    // The exchange fails on a comment over kCommentMaxChars, and the dialog then stays open with
    // nothing stored.
    if (!UpdateData(true)) return;
    if (comment_ != shown_comment_) {
      // A refused write keeps the dialog, so that the comment is not lost
      // unnoticed; an accepted change is the document's to save.
      const int status = StoreComment(comment_.c_str());
      if (status != 0) {
        srvUieErrorBox(status);
        return;
      }
      if (document_) document_->SetModifiedFlag(true);
    }
  }
  EndDialog(fw::IDOK);
}

bool CUiePropertyDlg::HasEditedSet() const { return EditedSet() != nullptr; }

// Call only while HasEditedSet is true, as the set is used without a null test.
int CUiePropertyDlg::StoreComment(const char* text) { return EditedSet()->SetComment(text); }
