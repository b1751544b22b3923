/*
 * Compares the edited parameter set with an amplifier or a file and lists the result. CUieCmpDlg
 * lets the user choose the other side with a radio pair and a folder tree, fills shared gszCmp
 * texts and hands the set to a CUieNewCmpExecDlg. That modeless window reads the other side into a
 * temporary set, formats one row per parameter into rows_ and lists the rows of the chosen group.
 * It keeps only a pointer to the edited set, so OnDataSetGone has to be called when that set goes
 * away.
 */
#include "editors/prm_compare.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "editors/prm_data_set.h"
#include "editors/prm_new_info_dlg.h"
#include "link/amplifier/amplifier_names.h"
#include "link/core/connection.h"
#include "link/files/setup_files.h"
#include "link/texts/languages.h"
#include "link/texts/status_texts.h"
#include "onc/station_state.h"
#include "onc/stations.h"
#include "platform/fw/ddx.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "platform/win/drives.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

// These carry texts between the dialogs: the compare dialog sets the amplifier name, and for an
// amplifier the target text, before StartCompare, because the result window builds its side names
// from them. CompareParam sets the file station.
std::string gszCmpTargetText;
std::string gszCmpAmpName;
std::string gszCmpFileStation;

namespace {

constexpr fw::COLORREF kImageMask = fw::RGB(0xFF, 0x00, 0xFF);
// Marks the tree's root. GetItemPath stops there, and an item whose parent carries it is a drive.
constexpr fw::LPARAM kRootItemData = 2;
constexpr int kItemColumnWidth = 200;
constexpr int kItemMarginPx = 16 + 12;  // the result mark and the cell's margins
constexpr int kValueColumnWidth = 100, kValueColumnWidthEnglish = 140;
constexpr int kLangEnglishUs = 1033;
constexpr int kMediumUsb = 0;

std::string Text(int id) { return fw::LoadString(static_cast<fw::UINT>(id)); }

// A field of a packed record as a string, bounded by its width.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  // A field filled to its width has no terminator, so strnlen stops at N.
  return std::string(field, strnlen(field, N));
}

// The text with its two "%s" replaced in order; the texts come from the
// language module, so they are not handed to a formatter as a format.
std::string FillTwo(std::string text, const std::string& a, const std::string& b) {
  std::size_t at = 0;
  for (const std::string* arg : {&a, &b}) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, *arg);
    // Goes on after the inserted text, so a "%s" inside the first argument, such as a file name,
    // is not filled by the second.
    at += arg->size();
  }
  return text;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The path cut at its separators (either kind), on character boundaries.
std::vector<std::string> PathPiecesOf(const std::string& path) {
  // Starts with one empty piece, so an empty path gives one piece and "C:\A\" gives "C:", "A" and
  // "".
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // A double-byte character is copied whole because in CP932 its second byte can be 0x5C, the
    // backslash; the bytes 0x95 0x5C must not cut the path.
    if (win::IsDbcsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      pieces.back() += c;
      pieces.back() += path[++i];
    } else if (IsSeparator(c)) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// The image of a drive by its kind.
int DriveImage(unsigned type) {
  switch (type) {
    case win::DRIVE_REMOVABLE: return mqd9::kCmpImageRemovable;
    case win::DRIVE_FIXED:
    case win::DRIVE_RAMDISK: return mqd9::kCmpImageFixed;
    case win::DRIVE_REMOTE: return mqd9::kCmpImageRemote;
    case win::DRIVE_CDROM: return mqd9::kCmpImageCdRom;
    case win::DRIVE_NO_ROOT_DIR: return mqd9::kCmpImageNoRoot;
    default: return mqd9::kCmpImageUnknown;
  }
}

}  // namespace

std::string CmpTargetText(int station, const std::string& name) {
  std::string text = " (" + Text(mqd9::IDS_AMPID_STATION_LABEL) + AmpStationDigits(station);
  if (!name.empty()) text += "  " + Text(mqd9::IDS_AMPID_NAME_LABEL) + name;
  return text + ")";
}

std::string CmpStationLabel(const std::string& station_text, const std::string& name) {
  // Station text that reads as 0, or as no number, gives no label. Otherwise its last two
  // characters are shown, so "012" becomes "12", on a new line indented by 23 spaces.
  if (std::atoi(station_text.c_str()) == 0) return {};
  const std::string digits = station_text.size() > 2 ? station_text.substr(station_text.size() - 2) : station_text;
  std::string label = "\r\n" + std::string(23, ' ') + "(" + Text(mqd9::IDS_AMPID_STATION_LABEL) + digits;
  if (!name.empty()) label += "  " + Text(mqd9::IDS_AMPID_NAME_LABEL) + name;
  return label + ")";
}

// ---- The result window ------------------------------------------------------------

CUieNewCmpExecDlg::CUieNewCmpExecDlg(fw::CWnd* parent)
    : fw::CDialog(mqd9::IDD_UIE_CMP_EXEC, parent), rows_(std::make_unique<SUieCmpResult_Data[]>(kUieCmpResultRows)) {
  // The seven group buttons have consecutive ids, so the offset from PA1 is the group, 0 to 6. The
  // id is captured by value, as the loop variable is gone when the command runs.
  for (int id = mqd9::IDC_CMP_GROUP_PA1; id <= mqd9::IDC_CMP_GROUP_PA7; ++id)
    MapCommand(static_cast<fw::UINT>(id), [this, id] { SetGroup(id - mqd9::IDC_CMP_GROUP_PA1); });
  MapCommand(mqd9::IDC_CMP_COPY, [this] { CopyResult(); });
  MapCommand(mqd9::IDC_CMP_AGAIN, [this] { RunCompare(); });
  MapNotify(fw::LVN_ITEMCHANGED, mqd9::IDC_CMP_RESULTS,
            [this](fw::NMHDR* hdr, fw::LRESULT* result) { OnListItemChanged(hdr, result); });
}

CUieNewCmpExecDlg::~CUieNewCmpExecDlg() = default;

bool CUieNewCmpExecDlg::Create(fw::CWnd* parent) { return fw::CDialog::Create(mqd9::IDD_UIE_CMP_EXEC, parent); }

void CUieNewCmpExecDlg::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_CMP_RESULTS, list_);
  fw::DDX_Control(dx, mqd9::IDC_CMP_PROGRESS, progress_);
}

bool CUieNewCmpExecDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  const int width = CICMCountry().GetLangID() == kLangEnglishUs ? kValueColumnWidthEnglish : kValueColumnWidth;
  list_.InsertColumn(0, Text(mqd9::IDS_PRM_COLUMN_ITEM).c_str(), fw::LVCFMT_LEFT, kItemColumnWidth);
  list_.InsertColumn(1, Text(mqd9::IDS_CMP_EDITED_DATA).c_str(), fw::LVCFMT_LEFT, width);
  list_.InsertColumn(2, Text(mqd9::IDS_CMP_OTHER_DATA).c_str(), fw::LVCFMT_LEFT, width);
  images_.Create(mqd9::IDB_CMP_RESULTS, 16, 3, kImageMask);
  list_.SetImageList(&images_, fw::LVSIL_SMALL);
  CheckRadioButton(mqd9::IDC_CMP_GROUP_PA1, mqd9::IDC_CMP_GROUP_PA7, mqd9::IDC_CMP_GROUP_PA1);
  group_ = 0;
  // Without this support only the first four groups are offered.
  if (!PrmIsSupportScp()) {
    for (int id = mqd9::IDC_CMP_GROUP_PA5; id <= mqd9::IDC_CMP_GROUP_PA7; ++id)
      if (fw::CWnd* w = GetDlgItem(id)) {
        w->ShowWindow(fw::SW_HIDE);
        w->EnableWindow(false);
      }
  }
  if (fw::CWnd* first = GetDlgItem(mqd9::IDC_CMP_GROUP_PA1)) first->SetFocus();
  // False tells the framework that the focus has been set here and is to be left alone.
  return false;
}

// The window is modeless, so it is destroyed rather than ended; PostNcDestroy then frees the
// object.
void CUieNewCmpExecDlg::OnOK() { DestroyWindow(); }
void CUieNewCmpExecDlg::OnCancel() { DestroyWindow(); }
void CUieNewCmpExecDlg::OnClose() { DestroyWindow(); }

void CUieNewCmpExecDlg::PostNcDestroy() {
  fw::CDialog::PostNcDestroy();
  // The object deletes itself with its window, so it must come from new and must not be used after
  // closing.
  delete this;
}

bool CUieNewCmpExecDlg::StartCompare(CPrmNewDataSet* set, const char* path, int station) {
  set_ = set;
  return BeginCompare(path, station);
}

bool CUieNewCmpExecDlg::BeginCompare(const char* path, int station) {
  // A null path means the amplifier at `station`. Path and station are kept so that the again
  // button can repeat the same comparison through RunCompare.
  with_file_ = path != nullptr;
  path_ = path ? path : "";
  station_ = station;
  const std::optional<std::string> edited = EditedSideName();
  if (!edited) return false;
  ShowSides(*edited, with_file_ ? path_ : AmplifierSideName());
  return RunCompare();
}

std::string CUieNewCmpExecDlg::FileSideName(const std::string& file) const {
  return file.empty() ? Text(mqd9::IDS_CMP_UNSAVED_DATA) : file;
}

std::optional<std::string> CUieNewCmpExecDlg::EditedSideName() const {
  if (!set_) return std::nullopt;
  return FileSideName(Field(set_->FilePath)) + CmpStationLabel(Field(set_->Station), gszCmpAmpName);
}

std::string CUieNewCmpExecDlg::AmplifierSideName() const {
  std::string name = Text(mqd9::IDS_FILECLOSE_AMPLIFIER);
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  // The station and name are added only for a medium other than USB.
  if (setup.Medium != kMediumUsb) name += gszCmpTargetText;
  return name;
}

void CUieNewCmpExecDlg::ShowSides(const std::string& edited, const std::string& other) {
  // sides_ keeps the heading without the file's station, so CompareParam can append that afresh on
  // each run without piling up labels.
  sides_ = FillTwo(Text(mqd9::IDS_CMP_SIDES), edited, other);
  SetDlgItemText(mqd9::IDC_CMP_SIDES, sides_.c_str());
}

bool CUieNewCmpExecDlg::RunCompare() {
  SetWindowText(Text(mqd9::IDS_CMP_CAPTION_RUNNING).c_str());
  SetDlgItemText(mqd9::IDC_CMP_STATE, Text(mqd9::IDS_CMP_RUNNING).c_str());
  if (!ExecCompare()) {
    SetWindowText(Text(mqd9::IDS_CMP_CAPTION_DONE).c_str());
    SetDlgItemText(mqd9::IDC_CMP_STATE, compared_ ? Text(mqd9::IDS_CMP_DONE).c_str() : "");
    return false;
  }
  compared_ = true;
  ShowResult();
  list_.ShowWindow(fw::SW_SHOW);
  progress_.ShowWindow(fw::SW_HIDE);
  for (int id : {mqd9::IDC_CMP_COPY, mqd9::IDC_CMP_AGAIN})
    if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(fw::SW_SHOW);
  CheckDlgButton(mqd9::IDC_CMP_SHOW_EQUAL, 1);
  SetWindowText(Text(mqd9::IDS_CMP_CAPTION_DONE).c_str());
  SetDlgItemText(mqd9::IDC_CMP_STATE, Text(mqd9::IDS_CMP_DONE).c_str());
  return true;
}

bool CUieNewCmpExecDlg::ExecCompare() {
  if (!set_) return false;
  // A local copy, so that the pointer stays valid if path_ is assigned while the read runs.
  const std::string path = path_;
  return CompareParam(with_file_ ? path.c_str() : nullptr, set_);
}

// Reads the other side completely before touching rows_, so a failed read keeps the previous rows.
// Any text in `failure` ends the run with a warning.
bool CUieNewCmpExecDlg::CompareParam(const char* path, CPrmNewDataSet* set) {
  auto other = std::make_unique<CPrmNewDataSet>(kPrmKindSdp);  // about 5 MB
  std::string failure;
  if (!path) {
    const int status = other->ReadAmp(station_);
    if (status != 0) failure = srvPrd_ErrMsg_Text(static_cast<OncStatus>(status));
  } else {
    if (other->ReadFile(path) == 0) {
      gszCmpFileStation = CmpStationLabel(Field(other->Station), srvPrd_FileAmpName_Rd());
      if (!gszCmpFileStation.empty())
        SetDlgItemText(mqd9::IDC_CMP_SIDES, (sides_ + gszCmpFileStation).c_str());
    } else {
      gszCmpFileStation.clear();
      failure = Text(mqd9::IDS_CMP_FILE_UNREADABLE);
    }
    srvPrd_FileAmpNameFlg_Wt(0);
  }
  if (!failure.empty()) {
    srvUieWarnBoxWnd(failure.c_str(), this);
    return false;
  }
  // The document may have closed while the read ran.
  if (set != set_) return false;

  row_count_ = 0;
  // Parameters the edited set does not have are skipped and use up no row, so row_count_ can be
  // less than kPrdParaCount; it never exceeds kUieCmpResultRows, the size of rows_.
  for (int n = 1; n <= kPrdParaCount && row_count_ < kUieCmpResultRows; ++n) {
    if (!set->Param(n)) continue;
    SUieCmpResult_Data& row = rows_[static_cast<std::size_t>(row_count_++)];
    // The edited set goes first, matching the column order set up in OnInitDialog. The returned
    // result serves later as the image index and as the index into the result texts.
    row.result = PrmFormatCompareLine(set->GetParam(n), other->GetParam(n), row.line, row.copy_line);
  }
  ShowWindow(fw::SW_SHOW);
  return true;
}

void CUieNewCmpExecDlg::ListRow(int row) {
  const SUieCmpResult_Data& r = rows_[static_cast<std::size_t>(row)];
  // The line holds its columns separated by tabs, and all but the last lose their trailing spaces.
  // The text after the last tab is added even when empty, so pieces[0] exists even for an empty
  // line.
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t tab; (tab = r.line.find('\t', from)) != std::string::npos; from = tab + 1)
    pieces.push_back(TrimRight(r.line.substr(from, tab - from)));
  pieces.push_back(r.line.substr(from));
  // The item data is the row plus 1; ResultText takes the 1 off again to find the row.
  const int index = list_.InsertItem(fw::LVIF_TEXT | fw::LVIF_IMAGE | fw::LVIF_PARAM, list_.GetItemCount(),
                                     pieces[0].c_str(), 0, 0, r.result, static_cast<fw::LPARAM>(row + 1));
  for (std::size_t i = 1; i < pieces.size(); ++i)
    list_.SetItemText(index, static_cast<int>(i), pieces[i].c_str());
}

void CUieNewCmpExecDlg::ShowResult() {
  // Set while the list is rebuilt, so that OnListItemChanged ignores the notifications this
  // causes.
  filling_ = true;
  list_.DeleteAllItems();
  list_.SetItemCount(kPrdParaCount);
  // Group 0 starts at row 0 and group 2 at twice kPrdParaGroupSize. A group that starts past the
  // last row gives an empty list.
  const int first = group_ * kPrdParaGroupSize;
  for (int row = first; row < first + kPrdParaGroupSize && row < row_count_; ++row) ListRow(row);
  // The item column grows to its widest item (long parameter names were cut
  // with an ellipsis), beside the result mark.
  int widest = 0;
  for (int i = 0; i < list_.GetItemCount(); ++i)
    widest = std::max(widest, list_.GetStringWidth(list_.GetItemText(i, 0).c_str()));
  // The column only grows: a widest text of 190 needs 218 and widens the initial 200, while 170
  // needs 198 and changes nothing. A wide group thus leaves the column wide for the next one.
  if (widest + kItemMarginPx > list_.GetColumnWidth(0)) list_.SetColumnWidth(0, widest + kItemMarginPx);
  if (fw::CWnd* copy = GetDlgItem(mqd9::IDC_CMP_COPY)) copy->EnableWindow(true);
  filling_ = false;
}

void CUieNewCmpExecDlg::SetGroup(int group) {
  group_ = group;
  ShowResult();
}

// Builds the text from the list, so it covers the group on show, not all rows.
std::string CUieNewCmpExecDlg::ResultText() {
  std::string text =
      FillTwo(Text(mqd9::IDS_CMP_COPY_HEADER), Text(mqd9::IDS_CMP_EDITED_DATA), Text(mqd9::IDS_CMP_OTHER_DATA));
  static constexpr int kResultTexts[3] = {mqd9::IDS_CMP_UNUSED, mqd9::IDS_CMP_EQUAL, mqd9::IDS_CMP_DIFFERENT};
  for (int i = 0; i < list_.GetItemCount(); ++i) {
    const int row = static_cast<int>(list_.GetItemData(i)) - 1;
    const int result = row >= 0 && row < row_count_ ? rows_[static_cast<std::size_t>(row)].result : 0;
    for (int col = 0; col < 3; ++col) text += list_.GetItemText(i, col) + "\t";
    // A result outside 0 to 2 takes the text for unused, so the table is not read out of bounds.
    text += Text(kResultTexts[result >= 0 && result <= 2 ? result : 0]) + "\r\n";
  }
  return text;
}

void CUieNewCmpExecDlg::CopyResult() {
  // A clipboard that cannot be opened takes nothing, and nothing is said.
  srvUieClipboardSet(ResultText().c_str());
}

void CUieNewCmpExecDlg::OnListItemChanged(fw::NMHDR* hdr, fw::LRESULT*) {
  const auto* nm = reinterpret_cast<const fw::NMLISTVIEW*>(hdr);
  if (filling_ || !set_) return;
  // Acts only when an item turns from unselected to selected; changes of focus and deselections
  // are passed over.
  if (!(nm->uNewState & fw::LVIS_SELECTED) || (nm->uOldState & fw::LVIS_SELECTED)) return;
  OnResultSelected(static_cast<int>(list_.GetItemData(nm->iItem)));
}

void CUieNewCmpExecDlg::OnResultSelected(int number) {
  if (CPrmNewInfoDlg* info = CPrmNewInfoDlg::Current()) info->ShowParam(number, set_);
}

void CUieNewCmpExecDlg::OnDataSetGone(const void* set) {
  // The address is only compared, never followed, so the set may already be destroyed.
  if (set && set == set_) ReleaseSet();
}

void CUieNewCmpExecDlg::ReleaseSet() {
  // Cleared even when there is no window: CompareParam checks set_ after its read and drops the
  // result if the set has gone.
  set_ = nullptr;
  row_count_ = 0;
  if (!m_hWnd) return;
  filling_ = true;
  list_.DeleteAllItems();
  for (int id : {mqd9::IDC_CMP_COPY, mqd9::IDC_CMP_AGAIN})
    if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(fw::SW_HIDE);
  sides_.clear();
  SetDlgItemText(mqd9::IDC_CMP_SIDES, "");
  filling_ = false;
}

// ---- The compare dialog -----------------------------------------------------------

CUieCmpDlg::CUieCmpDlg(fw::CWnd* parent, fw::CDocument* document, CPrmNewDataSet* set)
    : CUieScalableDlg(mqd9::IDD_UIE_CMP, parent), document_(document), set_(set) {
  MapCommand(mqd9::IDC_CMP_WITH_AMP, [this] { DisableFileSelection(); });
  MapCommand(mqd9::IDC_CMP_WITH_FILE, [this] { EnableFileSelection(); });
  MapNotify(fw::TVN_ITEMEXPANDING, mqd9::IDC_CMP_FOLDERS,
            [this](fw::NMHDR* h, fw::LRESULT* r) { OnItemExpanding(h, r); });
  MapNotify(fw::NM_DBLCLK, mqd9::IDC_CMP_FOLDERS, [this](fw::NMHDR* h, fw::LRESULT* r) { OnTreeDoubleClick(h, r); });
  MapNotify(fw::TVN_SELCHANGED, mqd9::IDC_CMP_FOLDERS, [this](fw::NMHDR* h, fw::LRESULT* r) { OnFolderChanged(h, r); });
  MapNotify(fw::LVN_ITEMCHANGED, mqd9::IDC_CMP_FILES, [this](fw::NMHDR* h, fw::LRESULT* r) { OnFileChanged(h, r); });
  MapNotify(fw::NM_DBLCLK, mqd9::IDC_CMP_FILES, [this](fw::NMHDR*, fw::LRESULT*) { OnOK(); });
}

CUieCmpDlg::~CUieCmpDlg() = default;

void CUieCmpDlg::DoDataExchange(fw::CDataExchange* dx) {
  CUieScalableDlg::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_CMP_FOLDERS, tree_);
  fw::DDX_Control(dx, mqd9::IDC_CMP_FILES, files_);
}

bool CUieCmpDlg::OnInitDialog() {
  CUieScalableDlg::OnInitDialog();
  tree_.ModifyStyle(0, fw::TVS_HASBUTTONS | fw::TVS_HASLINES | fw::TVS_LINESATROOT | fw::TVS_SHOWSELALWAYS);
  // The files as small icons with their names: one column, no header.
  files_.ModifyStyle(fw::LVS_TYPEMASK, fw::LVS_SMALLICON);
  fw::CRect r;
  files_.GetClientRect(&r);
  files_.InsertColumn(0, "", fw::LVCFMT_LEFT, std::max(r.Width() - 4, 40));
  CheckRadioButton(mqd9::IDC_CMP_WITH_AMP, mqd9::IDC_CMP_WITH_FILE, mqd9::IDC_CMP_WITH_AMP);
  DisableFileSelection();
  fw::CDocTemplate* t = document_ ? document_->GetDocTemplate() : nullptr;
  // Without a template the extension is empty, and GetFileImage then rejects every file.
  extension_ = t ? t->GetDocString(fw::CDocTemplate::filterExt) : std::string();
  return true;
}

void CUieCmpDlg::DisableFileSelection() {
  for (int id : {mqd9::IDC_CMP_FOLDERS, mqd9::IDC_CMP_FILES, mqd9::IDC_CMP_NAME})
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(false);
}

void CUieCmpDlg::EnableFileSelection() {
  for (int id : {mqd9::IDC_CMP_FOLDERS, mqd9::IDC_CMP_FILES, mqd9::IDC_CMP_NAME})
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(true);
}

void CUieCmpDlg::OnShowWindow(bool show, fw::UINT status) {
  CUieScalableDlg::OnShowWindow(show, status);
  // The tree is filled once, at the first showing, so later ones keep its state.
  if (!show || shown_) return;
  shown_ = true;
  images_.Create(mqd9::IDB_CMP_FOLDERS, 16, 5, kImageMask);
  tree_.SetImageList(&images_, 0);
  files_.SetImageList(&images_, fw::LVSIL_SMALL);
  const fw::HTREEITEM root = tree_.InsertItem(Text(mqd9::IDS_CMP_MY_COMPUTER).c_str(), mqd9::kCmpImageComputer,
                                              mqd9::kCmpImageComputer);
  // Must be set before the root expands: OnItemExpanding would otherwise take it for a folder, and
  // FillChildren would delete the drives that match no folder name.
  tree_.SetItemData(root, kRootItemData);
  for (const win::LogicalDrive& d : win::GetLogicalDrives()) {
    const int image = DriveImage(win::GetDriveType(d.prefix));
    tree_.InsertItem(d.name.c_str(), image, image, root);
  }
  tree_.Expand(root, fw::TVE_EXPAND);
  char folder[win::kMaxPath + 1] = {};
  if (srvUieModuleFolderGet(folder, sizeof folder) == 0) SelectFolder(folder);
}

bool CUieCmpDlg::IsDrive(fw::HTREEITEM item) const {
  const fw::HTREEITEM parent = item ? tree_.GetParentItem(item) : 0;
  return parent != 0 && tree_.GetItemData(parent) == static_cast<fw::UINT_PTR>(kRootItemData);
}

// Climbs from the item to the root, then joins the texts in reverse, for example "C:", "Data" and
// "A" into "C:\Data\A". No separator is added at the end, so callers add one; the root itself
// gives an empty path.
std::string CUieCmpDlg::GetItemPath(fw::HTREEITEM item) const {
  std::vector<std::string> texts;
  for (fw::HTREEITEM i = item; i && tree_.GetItemData(i) != static_cast<fw::UINT_PTR>(kRootItemData);
       i = tree_.GetParentItem(i)) {
    std::string text = tree_.GetItemText(i);
    // A drive stands in the path by its prefix, which may differ from its name.
    if (IsDrive(i))
      for (const win::LogicalDrive& d : win::GetLogicalDrives())
        if (d.name == text) text = d.prefix;
    texts.push_back(std::move(text));
  }
  std::string path;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) path += (it == texts.rbegin() ? "" : "\\") + *it;
  return path;
}

void CUieCmpDlg::SelectFolder(const std::string& path) {
  std::vector<std::string> pieces = PathPiecesOf(path);
  // A trailing separator names no further folder.
  while (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  fw::HTREEITEM current = tree_.GetRootItem();
  // Goes one level for each piece, and stops without selecting anything when a piece has no match.
  for (std::size_t i = 0; i < pieces.size() && current; ++i) {
    const std::string& piece = pieces[i];
    const bool last = i + 1 == pieces.size();
    fw::HTREEITEM found = 0;
    if (piece == "..") {
      found = tree_.GetParentItem(current);
    } else {
      for (fw::HTREEITEM c = tree_.GetChildItem(current); c && !found; c = tree_.GetNextSiblingItem(c)) {
        std::string name = tree_.GetItemText(c);
        if (IsDrive(c))
          for (const win::LogicalDrive& d : win::GetLogicalDrives())
            if (d.name == name) name = d.prefix;
        if (win::Cp932EqualsNoCase(name, piece)) found = c;
      }
    }
    if (!found) return;
    current = found;
    if (last) {
      tree_.SelectItem(current);
      SetDlgItemText(mqd9::IDC_CMP_NAME, "");
    } else {
      // The next piece is sought among this item's children, which FillChildren loads when an item
      // is expanded.
      tree_.Expand(current, fw::TVE_EXPAND);
    }
  }
}

void CUieCmpDlg::OnItemExpanding(fw::NMHDR* hdr, fw::LRESULT*) {
  const auto* nm = reinterpret_cast<const fw::NMTREEVIEW*>(hdr);
  if (nm->action != fw::TVE_EXPAND) return;
  const fw::HTREEITEM item = nm->itemNew.hItem;
  if (tree_.GetItemData(item) != static_cast<fw::UINT_PTR>(kRootItemData)) FillChildren(item);
  MarkExpandable(item);
}

std::vector<CUieCmpDlg::Child> CUieCmpDlg::Children(fw::HTREEITEM item) const {
  // Takes a snapshot, so that FillChildren can delete items without breaking the walk from sibling
  // to sibling.
  std::vector<Child> children;
  for (fw::HTREEITEM c = tree_.GetChildItem(item); c; c = tree_.GetNextSiblingItem(c))
    children.push_back({c, tree_.GetItemText(c)});
  return children;
}

// Brings the item's children in line with the disk: folders that are gone are deleted, new ones
// are added, and those still there keep their items and whatever is open below them.
void CUieCmpDlg::FillChildren(fw::HTREEITEM item) {
  std::set<std::string> folders;
  // Names that begin with a dot are left out, which covers "." and ".." but also folders such as
  // ".abc".
  for (const win::FolderEntry& e : win::ListFolderEntries(GetItemPath(item) + "\\"))
    if (e.folder && e.name[0] != '.') folders.insert(e.name);
  std::set<std::string> present;
  for (const Child& c : Children(item)) {
    if (folders.count(c.text)) present.insert(c.text);
    else tree_.DeleteItem(c.item);
  }
  for (const std::string& name : folders)
    if (!present.count(name)) tree_.InsertItem(name.c_str(), mqd9::kCmpImageFolder, mqd9::kCmpImageFolderOpen, item);
  tree_.SortChildren(item);
}

void CUieCmpDlg::MarkExpandable(fw::HTREEITEM item) {
  // Adds one real subfolder under each child, enough for the tree to show an expand button without
  // listing the whole folder; FillChildren completes the list on expansion.
  for (const Child& c : Children(item)) {
    const std::string first = win::FirstSubfolder(GetItemPath(c.item) + "\\");
    if (first.empty()) continue;
    bool present = false;
    for (fw::HTREEITEM g = tree_.GetChildItem(c.item); g && !present; g = tree_.GetNextSiblingItem(g))
      present = tree_.GetItemText(g) == first;
    if (!present) tree_.InsertItem(first.c_str(), mqd9::kCmpImageFolder, mqd9::kCmpImageFolderOpen, c.item);
  }
}

void CUieCmpDlg::OnTreeDoubleClick(fw::NMHDR*, fw::LRESULT*) {
  const fw::HTREEITEM item = tree_.GetSelectedItem();
  // A drive with no children may have had nothing to show when last looked at. The double click
  // looks again, at all drives, since their parent is passed.
  if (item && IsDrive(item) && !tree_.ItemHasChildren(item)) MarkExpandable(tree_.GetParentItem(item));
}

void CUieCmpDlg::OnFolderChanged(fw::NMHDR* hdr, fw::LRESULT*) {
  const auto* nm = reinterpret_cast<const fw::NMTREEVIEW*>(hdr);
  const fw::HTREEITEM item = nm->itemNew.hItem;
  files_.DeleteAllItems();
  if (!item || tree_.GetItemData(item) == static_cast<fw::UINT_PTR>(kRootItemData)) return;
  const std::string path = GetItemPath(item) + "\\";
  // "C:\Data\" splits into drive "C:" and folder "\Data\". The separator added above makes sure
  // that one is found and that folder_ ends in one, so a file name can be appended directly.
  const std::size_t cut = path.find('\\');
  drive_ = path.substr(0, cut);
  folder_ = path.substr(cut);
  ListFiles();
}

void CUieCmpDlg::ListFiles() {
  for (const win::FolderEntry& e : win::ListFolderEntries(drive_ + folder_)) {
    if (e.folder) continue;
    const std::size_t dot = e.name.rfind('.');
    const int image = GetFileImage(dot == std::string::npos ? std::string() : e.name.substr(dot));
    if (image < 0) continue;
    files_.InsertItem(files_.GetItemCount(), e.name.c_str(), image);
  }
}

int CUieCmpDlg::GetFileImage(const std::string& extension) {
  return !extension_.empty() && win::Cp932EqualsNoCase(extension, extension_) ? mqd9::kCmpImageFile : -1;
}

void CUieCmpDlg::OnFileChanged(fw::NMHDR* hdr, fw::LRESULT*) {
  const auto* nm = reinterpret_cast<const fw::NMLISTVIEW*>(hdr);
  // Only bits that have just come on count, so losing the selection does not change the name
  // field.
  const fw::UINT now = nm->uNewState & ~nm->uOldState;
  if (nm->iItem < 0 || !(now & (fw::LVIS_SELECTED | fw::LVIS_FOCUSED))) return;
  SetDlgItemText(mqd9::IDC_CMP_NAME, files_.GetItemText(nm->iItem, 0).c_str());
}

void CUieCmpDlg::OnOK() {
  if (IsDlgButtonChecked(mqd9::IDC_CMP_WITH_AMP)) CompareWithAmp();
  else CompareWithFile();
  EndDialog(fw::IDOK);
}

void CUieCmpDlg::CompareWithAmp() {
  gszCmpAmpName = srvPrd_AmpName_Rd();
  const int selected = srvPrd_CurAmpKyoku_Rd();
  gszCmpTargetText = CmpTargetText(selected, AmpName(selected));
  // The selected station's row when several are registered, as the editor's
  // transfers take it: the comparison reads the amplifier the user chose.
  const int station = GetDefaultAmpNo(selected);
  if (station < 0) return;
  if (CUieNewCmpExecDlg* exec = GetExecDlg()) exec->StartCompare(set_, nullptr, station);
  else srvUieWarnBoxId(mqd9::IDS_CMP_NO_RESULT_WINDOW);
}

CUieCmpDlg::Target CUieCmpDlg::GetTargetPath(std::string& full_path) {
  std::string name = GetDlgItemText(mqd9::IDC_CMP_NAME);
  std::string drive = drive_, folder = folder_;
  // A typed drive replaces the one from the tree and starts from its root: "D:x.dat" becomes
  // "D:\x.dat". Without one, "x.dat" is added to the selected folder, and "\x.dat" to the selected
  // drive.
  if (name.size() >= 2 && name[1] == ':' && !win::IsDbcsLeadByte(static_cast<unsigned char>(name[0]))) {
    drive = name.substr(0, 2);
    folder = "\\";
    name.erase(0, 2);
  }
  if (name.empty()) name = "\\";
  if (name.size() == 1 && IsSeparator(name[0])) return Target::kFolder;  // the drive's root
  full_path = IsSeparator(name[0]) ? drive + name : drive + folder + name;
  // Both files and folders pass here; anything else gives a beep and kNothing.
  if (!win::PathOnDrive(full_path) || (!win::FileExists(full_path) && !win::DirectoryExists(full_path))) {
    fw::MessageBeep(fw::MB_OK);
    return Target::kNothing;
  }
  return win::DirectoryExists(full_path) ? Target::kFolder : Target::kFile;
}

void CUieCmpDlg::CompareWithFile() {
  gszCmpAmpName = srvPrd_AmpName_Rd();
  std::string path;
  // A folder or nothing ends the attempt here. Station 0 below has no effect, since CompareParam
  // uses station_ only for an amplifier.
  if (GetTargetPath(path) != Target::kFile) return;
  if (CUieNewCmpExecDlg* exec = GetExecDlg()) exec->StartCompare(set_, path.c_str(), 0);
  else srvUieWarnBoxId(mqd9::IDS_CMP_NO_RESULT_WINDOW);
}

CUieNewCmpExecDlg* CUieCmpDlg::GetExecDlg() {
  if (!exec_) {
    // The frame, not this dialog, is the parent, so the result window stays open when the dialog
    // ends.
    fw::CWnd* parent = GetParentFrame();
    CUieNewCmpExecDlg* exec = NewExecDlg(parent);
    if (!exec->Create(parent)) {
      delete exec;
      return nullptr;
    }
    exec_ = exec;
  }
  exec_->ShowWindow(fw::SW_SHOW);
  return exec_;
}

CUieNewCmpExecDlg* CUieCmpDlg::NewExecDlg(fw::CWnd* parent) { return new CUieNewCmpExecDlg(parent); }
