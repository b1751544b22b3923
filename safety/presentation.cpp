/*
 * Supplies the user interface behind the framework: a backend loaded from a shared library, or a
 * headless one that cancels dialogs itself and prints what it did. The program asks
 * DisplayPresent, then tries Load, and takes the headless backend when either says no. Trace
 * prints only while g_trace is set, which the program does just for the headless case.
 */
#include "safety/presentation.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/fw/dialog.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/loop.h"
#include "platform/fw/messages.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "uikit/progress_dlg.h"

namespace wardlok {

namespace {

bool g_trace = false;

// Converts CP932 to UTF-8, or keeps the bytes as they are if that fails, and writes line ends and
// tabs as escapes, so that a traced text stays on one line.
std::string Shown(std::string_view cp932) {
  std::string utf8;
  if (!win::TryCp932ToUtf8(cp932, utf8)) utf8.assign(cp932);
  std::string out;
  for (char c : utf8) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// Null with `error` set when the library cannot be loaded, a path that cannot
// be spelled on the file system among the causes.
void* OpenLibrary(const std::string& path, std::string& error) {
  const std::optional<std::filesystem::path> fs_path = win::TryToFsPath(path);
  if (!fs_path) {
    error = "cannot load " + path;
    return nullptr;
  }
  // RTLD_NOW resolves the library's functions at load, so a missing one fails here, where the
  // program can still turn to the headless backend, and not at a later call.
  void* handle = ::dlopen(fs_path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = ::dlerror();
    error = e ? e : "cannot load " + path;
  }
  return handle;
}

}  // namespace

void SetTraceOn(bool on) { g_trace = on; }

void Trace(std::string_view cp932_line) {
  if (!g_trace) return;
  const std::string s = Shown(cp932_line);
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed line by line, since output to a pipe would otherwise wait in the buffer.
  std::fflush(stdout);
}

int HeadlessBackend::MessageBox(const fw::MessageBoxRequest& request) {
  // The base class picks the answer; this override only adds the trace, where a type of 0x24 reads
  // "0024".
  const int answer = fw::Backend::MessageBox(request);
  char type[16];
  std::snprintf(type, sizeof type, "%04X", static_cast<unsigned>(request.type));
  Trace(std::string("box ") + type + " " + request.text + " -> " + std::to_string(answer));
  return answer;
}

void HeadlessBackend::ModalLoopStarting(fw::CWnd* wnd) {
  // The progress dialog ends by itself when its worker does.
  if (dynamic_cast<CUieProgressDlg*>(wnd)) return;
  auto* dialog = dynamic_cast<fw::CDialog*>(wnd);
  Trace("dialog " + std::to_string(dialog ? dialog->m_nIDTemplate : 0) + " -> cancelled");
  // No user is there to end the loop, so it ends as cancelled: a dialog through its own OnCancel,
  // another window directly.
  if (dialog) dialog->OnCancel();
  else wnd->EndModalLoop(fw::IDCANCEL);
}

int HeadlessBackend::RunFileDialog(fw::CFileDialog& dialog) {
  Trace(std::string("file dialog ") + (dialog.IsOpenDialog() ? "open" : "save") + " -> cancelled");
  return fw::IDCANCEL;
}

bool HeadlessBackend::WaitForWork(std::optional<std::uint64_t> deadline_ms) {
  // Short slices, so that a stop request is seen soon; timers run on the real clock.
  fw::WaitForQueuedWork(deadline_ms, 100);
  // True even when the slice ran out without work.
  return true;
}

LoadedPresentation::~LoadedPresentation() {
  if (backend_ && destroy_) destroy_(backend_);
  // The library stays loaded: a toolkit rarely survives being unloaded.
}

bool LoadedPresentation::Load(const std::string& folder, int* argc, char** argv, std::string& error) {
  const std::string library = win::PathJoin(folder, "libv9fw_qt.so");
  if (!win::FileExists(library)) {
    error = "no presentation library " + library;
    return false;
  }
  void* handle = OpenLibrary(library, error);
  if (!handle) return false;
  auto create = reinterpret_cast<fw::Backend* (*)(int*, char**)>(::dlsym(handle, "V9BackendCreate"));
  destroy_ = reinterpret_cast<void (*)(fw::Backend*)>(::dlsym(handle, "V9BackendDestroy"));
  // Both entry points are checked before create runs, so no backend is made that the destructor
  // could not destroy.
  if (!create || !destroy_) {
    error = library + " is no presentation library";
    destroy_ = nullptr;
    return false;
  }
  backend_ = create(argc, argv);
  if (!backend_) {
    error = "the presentation of " + library + " cannot start";
    return false;
  }
  // The grid's painters; without them the grid draws through the model.
  const std::string painters = win::PathJoin(folder, "libv9ocx_qt.so");
  // Optional: a missing or unloadable painter library does not fail the load, and its error text
  // is dropped.
  if (win::FileExists(painters)) {
    std::string painter_error;
    if (void* p = OpenLibrary(painters, painter_error)) {
      if (auto reg = reinterpret_cast<void (*)()>(::dlsym(p, "V9RegisterOutsidePainters"))) reg();
    }
  }
  return true;
}

bool DisplayPresent() {
  // One variable with a non-empty value is enough; one set to an empty string counts as unset.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

}  // namespace wardlok
