#pragma once
// How the safety loader is shown: the Qt presentation (the program folder's
// libv9fw_qt.so, with the grid's painters libv9ocx_qt.so) when there is a
// display, else headless. Headless, nothing is shown: each box, dialog and
// file dialog is written as one line to standard output (UTF-8) and answered
// with its default (a dialog and a file dialog are cancelled; the progress
// dialog runs, as it ends by itself), and SIGINT or SIGTERM closes the main
// window as its close box would.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fw/backend.h"

namespace wardlok {

// A line of the headless transcript (CP932 in, UTF-8 out); nothing with a presentation.
void Trace(std::string_view cp932_line);
void SetTraceOn(bool on);

class HeadlessBackend : public fw::Backend {
 public:
  int MessageBox(const fw::MessageBoxRequest& request) override;
  void ModalLoopStarting(fw::CWnd* wnd) override;
  int RunFileDialog(fw::CFileDialog& dialog) override;
  bool WaitForWork(std::optional<std::uint64_t> deadline_ms) override;
  std::atomic<bool>& StopRequest() { return stop_; }

 private:
  std::atomic<bool> stop_{false};
};

// A presentation library, loaded; empty when it cannot be (`error` says why).
class LoadedPresentation {
 public:
  LoadedPresentation() = default;
  ~LoadedPresentation();
  LoadedPresentation(const LoadedPresentation&) = delete;
  LoadedPresentation& operator=(const LoadedPresentation&) = delete;
  bool Load(const std::string& folder, int* argc, char** argv, std::string& error);
  fw::Backend* Get() const { return backend_; }

 private:
  fw::Backend* backend_ = nullptr;
  void (*destroy_)(fw::Backend*) = nullptr;
};

// Whether a display is there for the Qt presentation.
bool DisplayPresent();

}  // namespace wardlok
