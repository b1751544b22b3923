/*
 * Implements four modal dialogs and the wrapper that runs the close dialog for the editors. The
 * new-document list and the amplifier type dialog both start from the model kind in the setup
 * record: the first filters its rows by it, the second writes the user's choice back to that
 * record. The source dialog and the close dialog leave the record alone and pass their result
 * through members, which the caller sets before DoModal and reads after it. Members and record are
 * settled before the dialog ends with IDOK.
 */
#include "shell/file_dialogs.h"

#include <iterator>

#include "link/files/setup_files.h"
#include "platform/fw/ddx.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "shell/motiq_app.h"
#include "uikit/uie_settings.h"

using namespace fw;
using namespace mqd9;

namespace {

// Reads the setup record anew on every call, so a kind written by an earlier dialog or an upload
// is seen at once.
int SetupModelKind() {
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  return setup.ModelKind;
}

}  // namespace

// ---- New document -------------------------------------------------------------------

const char* const kFileNewKinds[kFileNewKindCount] = {".V9P", ".SYP", ".V9S", ".V9L", ".V9R",
                                                      ".V9H", ".MN2", ".V9B", ".V9V"};

namespace {
// The icon of each kind; .V9V has none (it is never offered).
constexpr int kFileNewIcons[kFileNewKindCount] = {IDB_DOC_V9P, IDB_DOC_SYP, IDB_DOC_V9S, IDB_DOC_V9L, IDB_DOC_V9R,
                                                  IDB_DOC_V9H, IDB_DOC_MN2, IDB_DOC_V9B, 0};
// Offers of model kinds 0 to 2; other model kinds offer nothing.
constexpr int kFileNewOffers[kFileNewKindCount] = {2, 2, 2, 2, 1, 1, 0, 1, 0};
}  // namespace

// A kind index outside 0 to 8 or a model kind outside 0 to 2 gives 0 before the table is touched.
// With model kind 3 nothing is offered, so the new-document list stays empty.
int CUieFileNewDlg::Offer(int kind_index, int model_kind) {
  if (kind_index < 0 || kind_index >= kFileNewKindCount || model_kind < 0 || model_kind > 2) return 0;
  return kFileNewOffers[kind_index];
}

CUieFileNewDlg::CUieFileNewDlg(CWnd* parent) : CDialog(IDD_UIE_FILE_NEW, parent) {
  MapNotify(LVN_ITEMCHANGED, IDC_FILENEW_LIST, [this](NMHDR* h, LRESULT* r) { OnItemChanged(h, r); });
  MapNotify(NM_DBLCLK, IDC_FILENEW_LIST, [this](NMHDR* h, LRESULT* r) { OnDoubleClick(h, r); });
}

void CUieFileNewDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FILENEW_TAB, m_Tab);
  DDX_Control(dx, IDC_FILENEW_LIST, m_List);
}

bool CUieFileNewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  images_.Create(32, 32, ILC_COLOR32 | ILC_MASK, kFileNewKindCount, 0);
  m_List.SetImageList(&images_, LVSIL_NORMAL);
  m_Tab.InsertItem(0, LoadString(IDS_FILENEW_TAB).c_str());
  // Has to come before Fill, which filters the rows by this kind.
  model_kind_ = SetupModelKind();
  Fill();
  return true;
}

// Starts with no choice and OK disabled; OnItemChanged enables it once a row is selected. Rows are
// skipped for kinds that are not offered, so a row number is not a kind index.
void CUieFileNewDlg::Fill() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(false);
  choice_ = -1;
  m_List.DeleteAllItems();
  images_.DeleteImageList();
  for (int i = 0; i < kFileNewKindCount; ++i) {
    const int offer = Offer(i, model_kind_);
    if (offer == 0) continue;
    CDocTemplate* t = V9::theApp.getDocTemplate(kFileNewKinds[i]);
    // A kind without a registered template is left out. So is the template whose filter extension
    // is .V9S, although the offer table gives that kind a 2.
    if (!t || win::Cp932EqualsNoCase(t->GetDocString(CDocTemplate::filterExt), ".V9S")) continue;
    // Offer 1 means one document at a time: the row disappears while the template has an open
    // document.
    if (offer == 1 && !t->GetDocuments().empty()) continue;
    int image = -1;
    CBitmap icon;
    if (kFileNewIcons[i] && icon.LoadBitmap(static_cast<UINT>(kFileNewIcons[i]))) image = images_.Add(&icon, CLR_NONE);
    // The kind index travels as item data because skipped kinds shift the rows. With model kind 0,
    // every template registered and no document open, .V9B lands in row 5 but carries 7, which is
    // the value GetChoice has to return.
    m_List.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, m_List.GetItemCount(),
                      t->GetDocString(CDocTemplate::fileNewName).c_str(), 0, 0, image, i);
  }
}

void CUieFileNewDlg::OnItemChanged(NMHDR* hdr, LRESULT*) {
  const auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
  // Only the step from unselected to selected counts. The list also reports the row that loses the
  // selection and changes of other state bits, and those must not overwrite the choice.
  if (!(nm->uNewState & LVIS_SELECTED) || (nm->uOldState & LVIS_SELECTED)) return;
  choice_ = static_cast<int>(m_List.GetItemData(nm->iItem));
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(true);
}

// The enabled state of OK stands for a choice having been made, so a double-click before any
// selection does nothing.
void CUieFileNewDlg::OnDoubleClick(NMHDR*, LRESULT*) {
  CWnd* ok = GetDlgItem(IDOK);
  if (ok && ok->IsWindowEnabled()) OnOK();
}

// ---- Amplifier type -------------------------------------------------------------------

namespace {

// Ties a radio button to the model kind and interface kind that OnOK stores for it, and to the bit
// in disabled_ that greys it.
struct AmpType {
  int id;
  int model_kind;
  int interface_kind;
  unsigned disable_bit;
};
// The types a user can choose.
constexpr AmpType kAmpTypes[] = {
    {IDC_AMPSEL_TQ, 0, 0, kAmpSelTq}, {IDC_AMPSEL_TW, 0, 1, kAmpSelTw}, {IDC_AMPSEL_TX, 2, 1, kAmpSelTx},
    {IDC_AMPSEL_TY, 0, 3, kAmpSelTy}, {IDC_AMPSEL_TZ, 2, 3, kAmpSelTz}, {IDC_AMPSEL_TK, 0, 2, kAmpSelTk},
};
// Buttons that can be disabled but have no kinds to store; OnOK looks only through kAmpTypes, so
// these can never be the chosen type.
struct HiddenType {
  int id;
  unsigned disable_bit;
};
constexpr HiddenType kHiddenTypes[] = {
    {IDC_AMPSEL_HIDDEN1, kAmpSelHidden1}, {IDC_AMPSEL_HIDDEN2, kAmpSelHidden2}, {IDC_AMPSEL_HIDDEN3, kAmpSelHidden3}};
// The radio button of a setup record's model kind, by the kind.
constexpr int kTypeOfModelKind[] = {IDC_AMPSEL_TQ,      IDC_AMPSEL_TW,      IDC_AMPSEL_TX, IDC_AMPSEL_HIDDEN1,
                                    IDC_AMPSEL_HIDDEN2, IDC_AMPSEL_HIDDEN3, IDC_AMPSEL_TK};

// Motors of the list (texts 22200 + i) and the codes stored for them.
constexpr int kMotorCodes[] = {23, 5, 1, 6};
constexpr int kMotorCount = static_cast<int>(std::size(kMotorCodes));
// For each motor, the list position of each encoder code (1 the first; 0 not offered).
constexpr int kEncoderCount = 16;
// Each row has a single 1, in column 12, so at present every motor lists one encoder, code 12. A
// code with 0 is neither listed by FillEncoders nor accepted by OnOK.
constexpr int kEncoderTable[kMotorCount][kEncoderCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
};
// Without the E-QX types, and the hidden ones, which no user chooses.
constexpr unsigned kAmpSelNoEqx = kAmpSelTy | kAmpSelTz;
constexpr unsigned kAmpSelVelOnly = kAmpSelTx | kAmpSelHidden1 | kAmpSelHidden2 | kAmpSelHidden3;
// Cancel stays possible with a disabled stored type only when these are all disabled.
constexpr unsigned kAmpSelCancelMask = 0x07D;

}  // namespace

CUieAmpSelDlg::CUieAmpSelDlg(CWnd* parent) : CDialog(IDD_UIE_AMP_SEL, parent), model_kind_(SetupModelKind()) {
  // The clicked id goes unused in OnTypeClicked; the refill depends only on the two lists.
  for (UINT id : {IDC_AMPSEL_TQ, IDC_AMPSEL_TW, IDC_AMPSEL_TX})
    MapCommand(id, [this, id] { OnTypeClicked(id); });
}

// Asks the record itself rather than the kind read by the constructor. A skipped dialog returns
// IDCANCEL just as a cancelled one does, so the caller cannot tell the two apart.
int CUieAmpSelDlg::ShowIfNeeded() {
  if (SetupModelKind() != 3 && srvUieIniIntGet("Amp", "AlwaysQuery", 0) == 0) return IDCANCEL;
  return DoModal();
}

void CUieAmpSelDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_AMPSEL_MOTOR, m_Motor);
  DDX_Control(dx, IDC_AMPSEL_ENCODER, m_Encoder);
}

bool CUieAmpSelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const bool vel_only = srvUieIniIntGet("Amp", "VelOnly", 0) != 0;
  // Model kind 3 is the one that makes ShowIfNeeded ask; here it is handled as kind 0, so the
  // stored type becomes IDC_AMPSEL_TQ.
  const int kind = model_kind_ == 3 ? 0 : model_kind_;
  CheckRadioButton(IDC_AMPSEL_TQ, IDC_AMPSEL_TK, IDC_AMPSEL_TQ);
  // Bits are added to those the caller set with AddDisabledTypes, never removed. With the
  // positioning mask 0x0CA, VelOnly off and no E-QX support the result is 0x0CA | 0x008 | 0x180 =
  // 0x1CA.
  disabled_ |= vel_only ? kAmpSelVelOnly : kAmpSelHidden1;
  if (!V9::theApp.isSupportEqx()) disabled_ |= kAmpSelNoEqx;
  bool stored_disabled = false;
  const int stored = kind >= 0 && kind < static_cast<int>(std::size(kTypeOfModelKind)) ? kTypeOfModelKind[kind] : 0;
  // Greys a button whose bit is set and notes whether it was the stored type; a kind outside the
  // table gives stored 0.
  const auto disable = [&](int id, unsigned bit) {
    if (!(disabled_ & bit)) return;
    if (CWnd* b = GetDlgItem(id)) b->EnableWindow(false);
    if (id == stored) stored_disabled = true;
  };
  for (const AmpType& t : kAmpTypes) disable(t.id, t.disable_bit);
  for (const HiddenType& t : kHiddenTypes) disable(t.id, t.disable_bit);
  // The stored type may no longer be kept, so its check goes and Cancel is normally blocked too.
  // With 0x1CA, masking with 0x07D leaves 0x048, which is not the whole mask, so Cancel is
  // disabled and the user has to choose.
  if (stored_disabled) {
    if (auto* b = static_cast<CButton*>(GetDlgItem(stored))) b->SetCheck(0);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow((disabled_ & kAmpSelCancelMask) == kAmpSelCancelMask);
  }
  if (positioning_only_) {
    // The motor and encoder of positioning data are fixed.
    m_Motor.EnableWindow(false);
    m_Encoder.EnableWindow(false);
  }
  m_Motor.ResetContent();
  for (int i = 0; i < kMotorCount; ++i) {
    m_Motor.AddString(LoadString(static_cast<UINT>(IDS_AMPSEL_MOTOR_BASE + i)).c_str());
    m_Motor.SetItemData(i, static_cast<UINT_PTR>(i));
  }
  m_Motor.SetCurSel(0);
  // Needs the motor selection made just above, since the encoder list is built from the selected
  // motor's table row.
  FillEncoders();
  m_Encoder.SetCurSel(0);
  return true;
}

// The encoders the selected motor offers, in the table's order; the selection
// stays on the same code when it is offered.
void CUieAmpSelDlg::FillEncoders() {
  // The old code has to be fetched before ResetContent drops the item data. If the motor does not
  // offer that code, nothing is selected afterwards and OnOK refuses until the user picks an
  // encoder.
  const int sel = m_Encoder.GetCurSel();
  const int kept = sel >= 0 ? static_cast<int>(m_Encoder.GetItemData(sel)) : -1;
  const int motor_sel = m_Motor.GetCurSel();
  const int motor = motor_sel >= 0 ? static_cast<int>(m_Motor.GetItemData(motor_sel)) : 0;
  m_Encoder.ResetContent();
  for (int position = 1; position <= kEncoderCount; ++position)
    for (int code = 0; code < kEncoderCount; ++code)
      if (kEncoderTable[motor][code] == position) {
        const int at = m_Encoder.AddString(LoadString(static_cast<UINT>(IDS_ENCODER_BASE + code)).c_str());
        m_Encoder.SetItemData(at, static_cast<UINT_PTR>(code));
        if (code == kept) m_Encoder.SetCurSel(at);
      }
}

// The motors that offer the selected encoder; the selection stays on the same motor.
void CUieAmpSelDlg::FillMotors() {
  const int esel = m_Encoder.GetCurSel();
  // Without a selected encoder there is nothing to filter by, so the motor list stays as it is.
  if (esel < 0) return;
  const int code = static_cast<int>(m_Encoder.GetItemData(esel));
  const int sel = m_Motor.GetCurSel();
  const int kept = sel >= 0 ? static_cast<int>(m_Motor.GetItemData(sel)) : -1;
  m_Motor.ResetContent();
  for (int motor = 0; motor < kMotorCount; ++motor) {
    if (kEncoderTable[motor][code] == 0) continue;
    const int at = m_Motor.AddString(LoadString(static_cast<UINT>(IDS_AMPSEL_MOTOR_BASE + motor)).c_str());
    m_Motor.SetItemData(at, static_cast<UINT_PTR>(motor));
    if (motor == kept) m_Motor.SetCurSel(at);
  }
}

void CUieAmpSelDlg::OnTypeClicked(UINT) {
  // Encoders first, then motors: the second step filters by the encoder selection that survived
  // the first.
  FillEncoders();
  FillMotors();
  if (positioning_only_) {
    m_Motor.EnableWindow(false);
    m_Encoder.EnableWindow(false);
  }
}

void CUieAmpSelDlg::OnOK() {
  const AmpType* chosen = nullptr;
  for (const AmpType& t : kAmpTypes)
    if (IsDlgButtonChecked(t.id)) chosen = &t;
  const int motor_sel = m_Motor.GetCurSel();
  const int encoder_sel = m_Encoder.GetCurSel();
  const int encoder = encoder_sel >= 0 ? static_cast<int>(m_Encoder.GetItemData(encoder_sel)) : -1;
  const int motor = motor_sel >= 0 ? static_cast<int>(m_Motor.GetItemData(motor_sel)) : -1;
  // The order of the tests matters: motor and encoder are checked for range before they index the
  // table. A refused choice shows the message and leaves the dialog open.
  if (!chosen || motor < 0 || encoder < 0 || encoder >= kEncoderCount || kEncoderTable[motor][encoder] == 0) {
    srvUieMsgBoxId(IDS_AMPSEL_NO_CHOICE, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The motor goes in as its stored code, the encoder as the code itself. IDC_AMPSEL_TZ with the
  // second motor and encoder 12 writes 2, 3, 5, 12.
  srvPrd_SetKisyu_Wt2(chosen->model_kind, chosen->interface_kind, kMotorCodes[motor], encoder);
  EndDialog(IDOK);
}

// ---- Where a new editor's data comes from ----------------------------------------------

namespace {
constexpr int kFileAmpChoices[] = {IDC_FILEAMP_NEW, IDC_FILEAMP_FILE, IDC_FILEAMP_AMPLIFIER};
}

bool CUieFileAmpDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A choice outside 0 to 2 checks no button here, which keeps the index inside kFileAmpChoices.
  if (choice_ >= 0 && choice_ < 3) CheckRadioButton(IDC_FILEAMP_NEW, IDC_FILEAMP_AMPLIFIER, kFileAmpChoices[choice_]);
  if (CWnd* create = GetDlgItem(IDC_FILEAMP_NEW)) create->EnableWindow(allow_new_);
  return true;
}

void CUieFileAmpDlg::OnOK() {
  for (int i = 0; i < 3; ++i) {
    if (IsDlgButtonChecked(kFileAmpChoices[i])) {
      choice_ = i;
      EndDialog(IDOK);
      return;
    }
  }
  // Reached only when none of the three buttons is checked; the caller then sees a cancel and
  // choice_ keeps its old value.
  srvUieWarnBoxId(IDS_FILENEW_INTERNAL_ERROR);
  EndDialog(IDCANCEL);
}

// ---- Closing a modified document -------------------------------------------------------

CUieFileCloseDlg::CUieFileCloseDlg(CWnd* parent)
    : CDialog(IDD_UIE_FILE_CLOSE, parent), m_strName(LoadString(IDS_FILECLOSE_UNNAMED)) {
  MapCommand(IDNO, [this] { OnNo(); });
}

bool CUieFileCloseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  std::string text = LoadString(IDS_FILECLOSE_ASK_SAVE);
  // Plain text replacement instead of formatting, so a percent sign in the document's name does no
  // harm.
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, m_strName);
  SetDlgItemText(IDC_FILECLOSE_TEXT, text);
  SetDlgItemText(IDC_FILECLOSE_AMP_GROUP, LoadString(m_bAmpNotSent ? IDS_FILECLOSE_AMPLIFIER_NOT_SENT : IDS_FILECLOSE_AMPLIFIER));
  SetDlgItemText(IDC_FILECLOSE_FILE_GROUP, LoadString(m_bFileModified ? IDS_FILECLOSE_FILE_MODIFIED : IDS_FILECLOSE_FILE));
  CheckDlgButton(IDC_FILECLOSE_SEND, m_bAmpNotSent ? 1 : 0);
  CheckDlgButton(IDC_FILECLOSE_SAVE, m_bFileModified ? 1 : 0);
  return true;
}

// From here the two flags change meaning: on entry they say what is outstanding, afterwards what
// the user wants done.
void CUieFileCloseDlg::OnOK() {
  m_bAmpNotSent = IsDlgButtonChecked(IDC_FILECLOSE_SEND) != 0;
  m_bFileModified = IsDlgButtonChecked(IDC_FILECLOSE_SAVE) != 0;
  EndDialog(IDOK);
}

// No also ends with IDOK, but with both flags cleared, so the document closes without sending or
// saving. With [Motiq] ReconfirmSave set, anything but OK in the second question returns to the
// dialog with the flags untouched.
void CUieFileCloseDlg::OnNo() {
  if (srvUieIniIntGet("Motiq", "ReconfirmSave", 0) != 0 &&
      srvUieMsgBoxId(IDS_FILECLOSE_ASK_DISCARD, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return;
  m_bAmpNotSent = false;
  m_bFileModified = false;
  EndDialog(IDOK);
}

int RunFileCloseDlg(UieFileCloseChoice& choice) {
  CUieFileCloseDlg dlg(fw::AfxGetMainWnd());
  dlg.m_strName = choice.name;
  dlg.m_bAmpNotSent = choice.send;
  dlg.m_bFileModified = choice.save;
  const int result = dlg.DoModal();
  if (result == fw::IDOK) {
    choice.send = dlg.m_bAmpNotSent;
    choice.save = dlg.m_bFileModified;
  }
  // Any result other than IDOK becomes IDCANCEL, so a dialog that fails to run keeps the document
  // open, and the caller's choice is unchanged.
  return result == fw::IDOK ? fw::IDOK : fw::IDCANCEL;
}
