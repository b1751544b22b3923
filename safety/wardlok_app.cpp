/*
 * Brings the application up and down and appends its operation log. Start-up has a fixed order:
 * the language module comes first because the texts and file names looked up later are resources,
 * then the settings file, the single-instance mutex, the check of the installed files and the log.
 * A failure in one of the last three ends the start before a window exists. The log descriptor and
 * the text of parameter 22 are shared between threads under one lock. Shutdown gives up the mutex
 * and the language hooks, while the log stays open until the destructor runs.
 */
#include "safety/wardlok_app.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "link/texts/languages.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/time.h"
#include "resources/wdl/ids.h"
#include "safety/crc_register.h"
#include "safety/main_frame.h"
#include "safety/param_entry.h"
#include "safety/wardlok_doc.h"
#include "safety/wardlok_view.h"

namespace {

// Belongs to the first application object constructed; a later one does not replace it, and only
// the owner clears it.
CWardlokApp* g_app = nullptr;

constexpr std::size_t kMaxUserName = 256;

// The expected CRC of a row of the checksum table: its leading hexadecimal
// digits, as a 16-bit value.
std::uint16_t ExpectedCrc(const std::string& text) {
  // A text without leading hexadecimal digits gives 0.
  return static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16) & 0xFFFF);
}

}  // namespace

CWardlokApp* CWardlokApp::Get() { return g_app; }

CWardlokApp::CWardlokApp() : fw::CWinApp("Wardlok") {
  if (!g_app) g_app = this;
}

CWardlokApp::~CWardlokApp() {
  if (logStream >= 0) ::close(logStream);
  if (g_app == this) g_app = nullptr;
}

bool CWardlokApp::InitInstance() {
  if (!StartUp()) return false;
  // The grids of the form are outside controls.
  ocx::RegisterGridControl();
  AddDocTemplate(new fw::CSingleDocTemplate(wdl::IDR_MAINFRAME, FW_RUNTIME_CLASS(CWardlokDoc),
                                            FW_RUNTIME_CLASS(CMainFrame), FW_RUNTIME_CLASS(CWardlokView)));
  // No file on the command line: a new document with its frame and form.
  OnFileNew();
  // OnFileNew gives no result here, so the presence of a main window tells whether document, frame
  // and form were made.
  if (!m_pMainWnd) return false;
  m_pMainWnd->ShowWindow(fw::SW_SHOWNORMAL);
  m_pMainWnd->CenterWindow();
  m_pMainWnd->UpdateWindow();
  return true;
}

int CWardlokApp::ExitInstance() {
  // Null when start-up did not get the mutex. Releasing it first lets a new instance start while
  // this one is still closing.
  if (instanceMutex) {
    instanceMutex->Release();
    instanceMutex.reset();
  }
  language.reset();
  SetCountryHooks({});
  // The language module stays loaded until the process ends.
  return fw::CWinApp::ExitInstance();
}

bool CWardlokApp::StartUp() {
  CountryHooks hooks;
  hooks.ask_yes_no = [](const std::string& text) {
    return fw::AfxMessageBox(text.c_str(), fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES;
  };
  hooks.show_error = [](const std::string& text) { fw::AfxMessageBox(text.c_str(), fw::MB_OK | fw::MB_ICONERROR); };
  // _Exit runs no destructors or exit handlers and need not flush the C streams, hence the flush
  // before it.
  hooks.exit_process = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  // In place before the language object exists, so that questions and errors while it loads the
  // module can already be shown.
  SetCountryHooks(hooks);
  language = std::make_unique<CICMCountry>(CICMCountry::Flavor::kSafetyLoader);
  resourceModule = language->LoadLangDll("WDL");
  fw::AfxSetResourceHandle(resourceModule);

  SetProfileFile(win::PathJoin(GetProgramFolder(), kWardlokSettingsFile));

  // One instance: the mutex taken, or left by one that ended without releasing it.
  auto mutex = std::make_unique<win::NamedMutex>(kWardlokMutexName);
  if (!mutex->Valid()) return false;
  // A wait of 0 does not block: while another instance holds the mutex, this start ends at once
  // and without a message.
  const win::WaitResult taken = mutex->Wait(0);
  if (taken != win::WaitResult::kSignaled && taken != win::WaitResult::kAbandoned) return false;
  // Stored only once taken, because ExitInstance releases whatever the member holds, and a mutex
  // held by another instance must not be released from here.
  instanceMutex = std::move(mutex);

  if (!CheckProgramFiles()) {
    fw::AfxMessageBox(wdl::IDS_PROGRAM_DAMAGED, fw::MB_OK);
    return false;
  }
  return OpenLog();
}

// Falls back to the current directory when the program folder is unknown. A result is kept for
// later calls; if both sources fail, the empty string is returned and the next call tries again.
std::string CWardlokApp::GetProgramFolder() {
  if (programFolder.empty()) {
    programFolder = win::ProgramFolder();
    if (programFolder.empty()) {
      std::error_code ec;
      const auto cwd = std::filesystem::current_path(ec);
      if (!ec) programFolder = win::TryFromFsPath(cwd).value_or("");
    }
  }
  return programFolder;
}

bool CWardlokApp::CheckProgramFiles() {
  const std::string folder = GetProgramFolder();
  const std::string table = win::PathJoin(folder, fw::LoadString(wdl::IDS_CHECKSUM_TABLE_FILE));
  if (!win::FileExists(table)) return false;
  const SfDelimitedRows rows = ReadDelimitedFile(table, '\t');
  if (rows.size() < 2) return true;
  bool passed = true;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    // A row short of two columns fails the check at once, whereas a file that is unreadable or
    // differs only marks it as failed and the scan goes on.
    if (row.size() < 2) return false;
    std::string text;
    if (!ReadTextModeFile(win::PathJoin(folder, row[0]), text)) {
      passed = false;
      continue;
    }
    std::istringstream in(text);
    CCrc16 crc;
    const std::uint16_t result = *crc.ComputeStream(in);
    // ComputeStream returns the two bytes in the opposite order to the register that the table
    // holds, so they are swapped before comparing: 0x2B1A becomes 0x1A2B.
    const auto reg = static_cast<std::uint16_t>((result >> 8) | (result << 8));
    if (reg != ExpectedCrc(row[1])) passed = false;
  }
  return passed;
}

bool CWardlokApp::OpenLog() {
  std::string folder = win::ExpandEnvironmentStrings(fw::LoadString(wdl::IDS_LOG_FOLDER));
  if (folder.size() > win::kMaxPath) folder.resize(win::Cp932SafePrefix(folder, win::kMaxPath));
  if (!win::DirectoryExists(folder) && !win::CreateDirectories(folder)) return false;
  const std::string path = win::PathJoin(folder, fw::LoadString(wdl::IDS_LOG_FILE));
  const std::optional<std::filesystem::path> p = win::TryToFsPath(path);
  if (!p) return false;
  // Appended to, never through a link; others may read it, no other process write it.
  const int fd = ::open(p->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  // Tried without waiting, so a log locked by another process makes the start fail instead of
  // hanging. The lock belongs to the open file and goes when the descriptor is closed, which is
  // why it is not released explicitly anywhere.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Held for the exchange, so that a WriteLog on another thread cannot write to a descriptor that
  // is just being closed.
  std::lock_guard lock(log_mutex_);
  if (logStream >= 0) ::close(logStream);
  logStream = fd;
  return true;
}

int CWardlokApp::GetScp() {
  // The initial -1 means not read yet. Once a value of 0 or more is stored, later changes to the
  // settings file are not seen.
  if (scpSetting < 0) scpSetting = static_cast<int>(GetProfileInt("Motiq", "Scp", 0));
  return scpSetting;
}

void CWardlokApp::SetParam22Text(const std::string& text) {
  std::lock_guard lock(log_mutex_);
  param22Text = text;
}

void CWardlokApp::WriteLog(std::string_view text) {
  std::string user = win::CurrentUserName();
  if (user.size() > kMaxUserName) user.resize(win::Cp932SafePrefix(user, kMaxUserName));
  // Covers building the line as well as writing it, so param22Text cannot change half way and
  // lines from different threads do not mix. Before OpenLog has succeeded the text is dropped.
  std::lock_guard lock(log_mutex_);
  if (logStream < 0) return;
  std::string line = FormatLogTime() + "\t" + user + "\t" + param22Text + "\t";
  line.append(text);
  line += "\r\n";
  // One write a line: in the file, whole and in order, when this returns.
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(logStream, line.data() + done, line.size() - done);
    // An interrupted write is tried again and a partial one goes on from `done`; another error
    // gives up the rest of the line without telling the caller.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

std::string FormatLogTime() {
  const win::SystemTime t = win::GetLocalTime();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04u/%02u/%02u %02u:%02u:%02u.%03u", static_cast<unsigned>(t.year),
                static_cast<unsigned>(t.month), static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                static_cast<unsigned>(t.minute), static_cast<unsigned>(t.second),
                static_cast<unsigned>(t.milliseconds));
  return buf;
}

void WriteLog(std::string_view text) {
  if (CWardlokApp* app = CWardlokApp::Get()) app->WriteLog(text);
}
