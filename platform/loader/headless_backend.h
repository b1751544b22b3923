#pragma once
// The shell's headless presentation: nothing is shown, every box, dialog and
// file dialog the plug-in opens is written to the transcript and answered by
// the script (or by the box's default button, Cancel for a dialog).
#include <atomic>
#include <deque>
#include <optional>
#include <string>

#include "platform/fw/backend.h"

namespace motiq {

class HeadlessShellBackend : public fw::Backend {
 public:
  // `scripted`: time is the model's manual clock, nothing waits for real.
  explicit HeadlessShellBackend(bool scripted) : scripted_(scripted) {}

  // ---- Answers the script gives for what comes next
  void QueueBoxAnswer(int answer) { box_answers_.push_back(answer); }
  void QueueDialogAnswer(int result) { dialog_answers_.push_back(result); }
  // A path to accept, or nullopt to cancel.
  void QueueFileAnswer(std::optional<std::string> path) { file_answers_.push_back(std::move(path)); }

  // Set from a signal handler: the loop then closes the frame.
  std::atomic<bool>& StopRequest() { return stop_; }

  int MessageBox(const fw::MessageBoxRequest& request) override;
  void ModalLoopStarting(fw::CWnd* wnd) override;
  int RunFileDialog(fw::CFileDialog& dialog) override;
  bool WaitForWork(std::optional<std::uint64_t> deadline_ms) override;
  void Beep(fw::UINT) override {}
  void WindowCreated(fw::CWnd*) override { quiet_waits_ = 0; }
  void WindowDestroyed(fw::HWND) override { quiet_waits_ = 0; }
  void WindowChanged(fw::CWnd*, fw::Change) override { quiet_waits_ = 0; }

 private:
  bool scripted_;
  std::deque<int> box_answers_;
  std::deque<int> dialog_answers_;
  std::deque<std::optional<std::string>> file_answers_;
  std::atomic<bool> stop_{false};
  static constexpr int kQuietWaitLimit = 20;
  static constexpr std::uint32_t kQuietWaitMs = 100;
  int quiet_waits_ = 0;
};

// A dialog's answer that leaves it open to end by itself, as a progress
// dialog does when its work is done (or after some quiet time, cancelled).
constexpr int kAnswerRun = 0x10000;

}  // namespace motiq
