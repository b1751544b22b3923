/*
 * Checks an edited positioning table against the amplifier or a file and lists the outcome. The
 * dialog picks the source and passes it with the edited set to the result window, whose
 * StartCompare keeps the set and starts the run. ExecCompare reads the other side and fills the
 * rows, and ShowResult puts them in the list. The window doesn't own the set: OnDataSetGone clears
 * the pointer when the set goes, so code that uses it tests it first.
 */
#include "editors/pld_compare.h"

#include <memory>

#include "editors/pld_data_set.h"
#include "link/core/connection.h"
#include "link/core/status.h"
#include "link/texts/status_texts.h"
#include "onc/stations.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {
std::string Text(int id) { return fw::LoadString(static_cast<fw::UINT>(id)); }
}  // namespace

// ---- The result window ------------------------------------------------------------

CUieLRTCmpExecDlg::CUieLRTCmpExecDlg(fw::CWnd* parent) : CUieNewCmpExecDlg(parent) {}

bool CUieLRTCmpExecDlg::OnInitDialog() {
  CUieNewCmpExecDlg::OnInitDialog();
  // One list of every point: no groups to choose.
  for (int id = mqd9::IDC_CMP_GROUP_PA1; id <= mqd9::IDC_CMP_GROUP_PA7; ++id)
    if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(fw::SW_HIDE);
  list_.SetFocus();
  return false;
}

bool CUieLRTCmpExecDlg::StartCompare(CPldDataSetBase* set, const char* path, int station) {
  // Stored before BeginCompare, because the side name and ExecCompare both read it.
  pld_set_ = set;
  return BeginCompare(path, station);
}

std::optional<std::string> CUieLRTCmpExecDlg::EditedSideName() const {
  if (!pld_set_) return std::nullopt;
  return FileSideName(pld_set_->FilePath());
}

std::string CUieLRTCmpExecDlg::AmplifierSideName() const { return Text(mqd9::IDS_FILECLOSE_AMPLIFIER); }

bool CUieLRTCmpExecDlg::ExecCompare() {
  CPldDataSetBase* set = pld_set_;
  if (!set) return false;
  // MakeEmpty gives a set of the same layout, so an item index means the same field on both sides.
  const std::unique_ptr<CPldDataSetBase> other = set->MakeEmpty();
  std::string failure;
  if (!with_file_) {
    const int status = other->ReadFromAmp(station_);
    if (status != 0) failure = srvPrd_ErrMsg_Text(static_cast<OncStatus>(status));
  } else {
    const std::string path = path_;
    if (other->ReadFromFile(path.c_str()) != 0) failure = Text(mqd9::IDS_CMP_FILE_UNREADABLE);
  }
  if (!failure.empty()) {
    srvUieWarnBoxWnd(failure.c_str(), this);
    return false;
  }
  // The document may have closed while the read ran.
  if (set != pld_set_) return false;

  const PldLayout& layout = set->Layout();
  row_count_ = 0;
  for (int p = 1; p <= layout.points; ++p) {
    const PldPointValues edited = set->GetValues(p), read = other->GetValues(p);
    for (int i = 0; i < layout.items && row_count_ < kUieCmpResultRows; ++i) {
      SUieCmpResult_Data& row = rows_[static_cast<std::size_t>(row_count_++)];
      // Both sides are printed in the edited set's format, even when the other side has other
      // decimals. The result is 2 for a difference and 1 otherwise. In the eight-item layout, item
      // 3 of point 2 lands in row (2-1) x 8 + 3 = 11.
      row.result = set->FormatCompareLine(edited, read, i, set->GetValueFormat(i), row.line);
      row.copy_line.clear();
    }
  }
  ShowWindow(fw::SW_SHOW);
  return true;
}

void CUieLRTCmpExecDlg::ShowResult() {
  group_ = 0;
  filling_ = true;
  list_.DeleteAllItems();
  list_.SetItemCount(row_count_);
  for (int row = 0; row < row_count_; ++row) ListRow(row);
  if (fw::CWnd* copy = GetDlgItem(mqd9::IDC_CMP_COPY)) copy->EnableWindow(true);
  filling_ = false;
}

void CUieLRTCmpExecDlg::OnResultSelected(int) {
  // A point item has no parameter to show in the information window.
}

// The null test matters: with no set held, a null argument would otherwise match pld_set_.
// Clearing the pointer also makes an ExecCompare that is still reading give up afterwards.
void CUieLRTCmpExecDlg::OnDataSetGone(const void* set) {
  if (!set || set != pld_set_) return;
  pld_set_ = nullptr;
  ReleaseSet();
}

// ---- The compare dialog -----------------------------------------------------------

CUieCmpLRTDlg::CUieCmpLRTDlg(fw::CWnd* parent, fw::CDocument* document, CPldDataSetBase* set)
    : CUieCmpDlg(parent, document, nullptr), pld_set_(set) {}

bool CUieCmpLRTDlg::OnInitDialog() {
  CUieCmpDlg::OnInitDialog();
  SetDlgItemText(mqd9::IDC_CMP_WHAT, Text(mqd9::IDS_PLD_CMP_WITH_EDITED).c_str());
  return true;
}

void CUieCmpLRTDlg::CompareWithAmp() {
  // The selected station's row when several are registered, as the editor's
  // transfers take it.
  const int station = GetDefaultAmpNo(srvPrd_CurAmpKyoku_Rd());
  // A negative station ends the command without a message.
  if (station < 0) return;
  if (CUieLRTCmpExecDlg* exec = GetExecDlg()) exec->StartCompare(pld_set_, nullptr, station);
  else srvUieWarnBoxId(mqd9::IDS_CMP_NO_RESULT_WINDOW);
}

void CUieCmpLRTDlg::CompareWithFile() {
  std::string path;
  if (GetTargetPath(path) != Target::kFile) return;
  if (CUieLRTCmpExecDlg* exec = GetExecDlg()) exec->StartCompare(pld_set_, path.c_str(), 0);
  else srvUieWarnBoxId(mqd9::IDS_CMP_NO_RESULT_WINDOW);
}

// Without a set there is no layout to filter by, so the base dialog decides.
int CUieCmpLRTDlg::GetFileImage(const std::string& extension) {
  if (!pld_set_) return CUieCmpDlg::GetFileImage(extension);
  return win::Cp932EqualsNoCase(extension, pld_set_->Layout().extension) ? mqd9::kCmpImageFile : -1;
}

// The cast holds only while NewExecDlg creates this same type; override the two together.
CUieLRTCmpExecDlg* CUieCmpLRTDlg::GetExecDlg() { return static_cast<CUieLRTCmpExecDlg*>(CUieCmpDlg::GetExecDlg()); }

CUieNewCmpExecDlg* CUieCmpLRTDlg::NewExecDlg(fw::CWnd* parent) { return new CUieLRTCmpExecDlg(parent); }

CUieLRTTqCmpExecDlg* CUieCmpLRTTqDlg::GetExecDlg() {
  return static_cast<CUieLRTTqCmpExecDlg*>(CUieCmpDlg::GetExecDlg());
}

CUieNewCmpExecDlg* CUieCmpLRTTqDlg::NewExecDlg(fw::CWnd* parent) { return new CUieLRTTqCmpExecDlg(parent); }
