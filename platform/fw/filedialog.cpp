/*
 * Runs the file, print and colour dialogs, handing the work to the user-interface thread. A file
 * dialog prepares its filters and result buffer in the constructor, DoModal passes the object to
 * the backend, and the path getters then read what Accept wrote into the buffer. The folder of an
 * accepted file is remembered per kind of dialog for as long as the program runs. The print dialog
 * runs its own modal loop when a template is asked for and otherwise answers IDOK at once;
 * CreatePrinterDC describes an A4 page to the device context it returns.
 */
#include "platform/fw/filedialog.h"

#include <cstring>
#include <map>

#include "platform/fw/backend.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/thread.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace fw {

FW_IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CFileDialog::CFileDialog(bool open, const char* default_ext, const char* file_name, DWORD flags, const char* filter,
                         CWnd* parent)
    : open_(open), parent_(parent) {
  m_ofn.Flags = flags;
  m_ofn.lpstrDefExt = default_ext ? default_ext : "";
  // lpstrFile points into buffer_, so buffer_ must not be resized afterwards. Other methods go
  // through lpstrFile and nMaxFile, which a caller can direct to a buffer of its own.
  buffer_.assign(win::kMaxPath + 1, '\0');
  m_ofn.lpstrFile = buffer_.data();
  m_ofn.nMaxFile = static_cast<DWORD>(buffer_.size());
  if (file_name) {
    // strncpy writes no terminator when it fills its limit. The buffer starts zeroed and its last
    // byte is left out, so a long name is cut but still ends.
    std::strncpy(m_ofn.lpstrFile, file_name, m_ofn.nMaxFile - 1);
    name_box_ = file_name;
  }
  if (filter) {
    // "name|pattern|...||"
    std::string f = filter;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < f.size()) {
      // In code page 932 the second byte of a two-byte character can have the value of '|', so a
      // plain byte search could split a character in the middle.
      const std::size_t bar = win::Cp932Find(f, '|', start);
      if (bar == std::string::npos) {
        parts.push_back(f.substr(start));
        break;
      }
      parts.push_back(f.substr(start, bar - start));
      start = bar + 1;
    }
    // Parts are taken in pairs: "A|*.A||" splits into "A", "*.A" and an empty part, which makes
    // one filter. A name left without a pattern is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
      if (parts[i].empty() && parts[i + 1].empty()) break;
      filters_.emplace_back(parts[i], parts[i + 1]);
    }
  }
}

CFileDialog::~CFileDialog() = default;

namespace {

// The folder last chosen, by kind of dialog. User-interface thread only.
std::map<std::string, std::string>& KindFolders() {
  static std::map<std::string, std::string> folders;
  return folders;
}

}  // namespace

std::string CFileDialog::KindKey() const {
  // The default extension "csv" with the pattern "*.csv" gives "CSV|*.CSV". Filter names are left
  // out, so dialogs that differ only in wording share a folder.
  std::string key = win::Cp932ToUpper(m_ofn.lpstrDefExt);
  for (const auto& f : filters_) key += "|" + win::Cp932ToUpper(f.second);
  return key;
}

std::string CFileDialog::InitialFolder() const {
  if (!m_ofn.lpstrInitialDir.empty()) return m_ofn.lpstrInitialDir;
  if (std::string folder = win::PathFolder(name_box_); !folder.empty()) return folder;
  const auto& folders = KindFolders();
  // The remembered folder may have been removed since, so it is used only while it exists.
  if (auto it = folders.find(KindKey()); it != folders.end() && win::DirectoryExists(it->second)) return it->second;
  return win::UserDataFolder();
}

void CFileDialog::ForgetFolders() { KindFolders().clear(); }

int CFileDialog::DoModal() {
  result_.clear();
  if (SessionEnding()) return IDCANCEL;  // nobody is there to choose a name
  const int r = detail::OnUi([&] {
    detail::CancelModesForOutsideWindow();
    const int answer = GetBackend().RunFileDialog(*this);
    if (answer == IDOK) {
      // This stays inside the call to the user-interface thread, as the map has no lock. The
      // folder is kept on IDOK only, so a cancelled dialog changes nothing.
      if (std::string folder = win::PathFolder(GetPathName()); !folder.empty()) KindFolders()[KindKey()] = folder;
    }
    return answer;
  });
  if (r != IDOK) return IDCANCEL;
  return IDOK;
}

std::string CFileDialog::GetPathName() const { return m_ofn.lpstrFile ? std::string(m_ofn.lpstrFile) : std::string(); }
std::string CFileDialog::GetFileName() const { return std::string(win::PathFileName(GetPathName())); }
std::string CFileDialog::GetFileExt() const {
  const std::string n = GetFileName();
  // The last dot counts: "a.tar.gz" has the extension "gz", and GetFileTitle gives "a.tar".
  const auto dot = n.rfind('.');
  return dot == std::string::npos ? std::string() : n.substr(dot + 1);
}
std::string CFileDialog::GetFileTitle() const {
  const std::string n = GetFileName();
  const auto dot = n.rfind('.');
  return dot == std::string::npos ? n : n.substr(0, dot);
}
std::string CFileDialog::GetFolderPath() const { return win::PathFolder(GetPathName()); }

void CFileDialog::SetControlText(int id, const char* text) {
  if (id == edt1) name_box_ = text ? text : "";
}

void CFileDialog::SelectFilter(DWORD index) {
  m_ofn.nFilterIndex = index;
  // The file title of the name box, as the dialog's OnTypeChange reads it.
  OnTypeChange();
}

bool CFileDialog::Accept(const std::string& path) {
  std::string name = path.empty() ? name_box_ : path;
  if (name.empty()) return false;
  // A name without an extension gets one when the dialog has a default: the
  // chosen type's (its first pattern's, when that names one), so that the
  // type the person chose decides the file's kind, else the default itself.
  if (!m_ofn.lpstrDefExt.empty() && win::PathExtension(name).empty()) name += "." + ChosenExtension();
  if (!m_ofn.lpstrFile || name.size() + 1 > m_ofn.nMaxFile) {
    // The platform refuses a name its buffer cannot hold.
    ShowMessageBox(parent_ ? parent_->m_hWnd : 0, LoadString(AFX_IDP_FAILED_INVALID_PATH), nullptr, MB_OK | MB_ICONEXCLAMATION, 0);
    return false;
  }
  // The buffer is filled before OnFileNameOK, so an override can read the name through
  // GetPathName. If a later check refuses, the name stays in the buffer.
  std::memcpy(m_ofn.lpstrFile, name.c_str(), name.size() + 1);
  name_box_ = std::string(win::PathFileName(name));
  if (OnFileNameOK()) return false;
  if (!open_ && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && win::FileExists(name)) {
    const std::string q = name + " は既に存在します。\n上書きしますか?";
    if (ShowMessageBox(parent_ ? parent_->m_hWnd : 0, q, nullptr, MB_YESNO | MB_ICONEXCLAMATION, 0) != IDYES) return false;
  }
  if (open_ && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !win::FileExists(name)) {
    ShowMessageBox(parent_ ? parent_->m_hWnd : 0, name + "\nファイルが見つかりません。", nullptr, MB_OK | MB_ICONEXCLAMATION, 0);
    return false;
  }
  return true;
}

std::string CFileDialog::ChosenExtension() const {
  // The index is 1-based; 0 or one past the filters falls back to the default extension.
  // "*.V9L;*.V9V" gives "V9L", while "*.*" has a wildcard after the dot and gives the default.
  const std::size_t index = m_ofn.nFilterIndex;
  if (index >= 1 && index <= filters_.size()) {
    const std::string& patterns = filters_[index - 1].second;
    const std::string first = patterns.substr(0, patterns.find(';'));
    if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
      return first.substr(2);
  }
  return m_ofn.lpstrDefExt;
}

bool CFileDialog::OnFileNameOK() { return false; }
void CFileDialog::OnTypeChange() {}

// ---- Print dialog

CPrintDialog::CPrintDialog(bool print_setup_only, DWORD flags, CWnd* parent)
    : CDialog(0, parent), setup_only_(print_setup_only) {
  m_pd.Flags = flags | (print_setup_only ? PD_PRINTSETUP : 0);
}

bool CPrintDialog::GetDefaults() {
  m_devmode.dmDeviceName = "Printer";
  return true;
}

int CPrintDialog::DoModal() {
  GetDefaults();
  if ((m_pd.Flags & PD_ENABLEPRINTTEMPLATE) && m_pd.lpPrintTemplateName) {
    // The custom layout: its controls are the dialog's, run as any modal dialog.
    const win::ResDialog* t = nullptr;
    if (m_pd.hInstance) t = win::FindDialog(m_pd.hInstance, static_cast<std::int32_t>(m_pd.lpPrintTemplateName));
    if (!t) t = FindDialogTemplate(static_cast<int>(m_pd.lpPrintTemplateName));
    if (!t) return -1;
    m_nIDTemplate = m_pd.lpPrintTemplateName;
    return detail::OnUi([&]() -> int {
      CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
      if (parent && !parent->m_hWnd) parent = nullptr;
      CWnd* owner = parent ? parent->GetTopLevelParent() : nullptr;
      // The owner is disabled only if it was enabled, and only then enabled again, so an owner
      // that someone else disabled stays so.
      const bool disable = owner && owner->IsWindowEnabled();
      if (disable) owner->EnableWindow(false);
      // Reset before creation, because the dialog may end itself while it is being set up. The
      // loop is then skipped and result_ is returned; -1 remains when creation fails.
      end_requested_ = false;
      result_ = IDCANCEL;
      int r = -1;
      if (CreateFromTemplate(this, t, parent, false, true)) {
        if (!end_requested_ && m_hWnd) {
          ShowWindow(SW_SHOW);
          r = RunModalLoop();
        }
        if (end_requested_) r = result_;
      }
      // The owner is enabled before the dialog is destroyed: a disabled window cannot take the
      // activation, which would then go to some other window.
      if (m_hWnd) ShowWindow(SW_HIDE);
      if (disable && owner->m_hWnd) owner->EnableWindow(true);
      if (m_hWnd) DestroyWindow();
      modal_ = false;
      return r;
    });
  }
  // The platform's own print dialog: the backend's choice (a headless run prints everything).
  return IDOK;
}

// The caller owns the returned device context.
CDC* CPrintDialog::CreatePrinterDC() {
  auto* dc = new CDC;
  DeviceCaps caps;
  caps.printer = true;
  // A4 at 600 dots per inch, in the chosen orientation.
  caps.logpixels_x = caps.logpixels_y = 600;
  // These are the printable millimetres: 210 by 297 less about 5 on each side, which is the offset
  // of 118 dots at 600 per inch.
  caps.horz_size_mm = 200;
  caps.vert_size_mm = 287;
  caps.physical_width = 4960;
  caps.physical_height = 7016;
  caps.physical_offset_x = caps.physical_offset_y = 118;
  if (m_devmode.dmOrientation == DMORIENT_LANDSCAPE) {
    std::swap(caps.horz_size_mm, caps.vert_size_mm);
    std::swap(caps.physical_width, caps.physical_height);
  }
  // Millimetres to dots, multiplied first to keep precision: 200 * 600 * 10 / 254 is 4724, and 287
  // gives 6779. The swap for landscape must come before this.
  caps.horz_res = caps.horz_size_mm * caps.logpixels_x * 10 / 254;
  caps.vert_res = caps.vert_size_mm * caps.logpixels_y * 10 / 254;
  dc->SetDeviceCaps(caps);
  dc->SetPrinting(true);
  return dc;
}

int CColorDialog::DoModal() {
  // The backend works on a copy, so a cancelled dialog leaves color_ as it was.
  COLORREF c = color_;
  const bool ok = detail::OnUi([&] {
    detail::CancelModesForOutsideWindow();
    return GetBackend().ChooseColor(parent_ ? parent_->m_hWnd : 0, c);
  });
  if (!ok) return IDCANCEL;
  color_ = c;
  return IDOK;
}

}  // namespace fw
