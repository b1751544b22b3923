#pragma once
// The headless presentation: the backend of tests (and of runs without a
// display). It shows nothing and waits for nobody: a modal dialog runs a
// handler the test gave for it, message boxes are answered and recorded, file
// dialogs and context menus ask handlers, time moves only with the clock.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fw/backend.h"
#include "platform/fw/clock.h"
#include "platform/fw/dc.h"
#include "platform/fw/wnd.h"

namespace fw {

class HeadlessBackend : public Backend {
 public:
  struct Box {
    HWND owner = 0;
    std::string text;     // CP932
    std::string caption;  // CP932
    UINT type = 0;
    UINT help_id = 0;
    int answer = 0;
  };
  struct PrintJob {
    std::string doc_name;
    std::vector<std::vector<DrawOp>> pages;
    DeviceCaps caps;
    bool preview = false;
  };
  using ModalHandler = std::function<void(CWnd& dialog)>;

  HeadlessBackend();
  ~HeadlessBackend() override;

  // ---- Modal dialogs: each handler runs once, after the dialog's
  // initialisation, inside its modal loop. It acts on the dialog as a user
  // would and normally ends it; a dialog it leaves open with nothing queued
  // ends as cancelled and is reported in Problems().
  void OnModal(ModalHandler handler);                    // the next modal loop, whatever it is
  void OnModal(UINT template_id, ModalHandler handler);  // the next dialog made from that template
  int ModalCount() const { return modal_count_; }

  // ---- Message boxes: answered by the next queued answer, else by the
  // answer function, else by the box's default button. All are recorded.
  void AnswerNextBox(int answer);
  void AnswerBoxes(std::function<int(const MessageBoxRequest&)> answer);
  const std::vector<Box>& Boxes() const { return boxes_; }
  void ClearBoxes() { boxes_.clear(); }

  // ---- Other interaction
  void OnFileDialog(std::function<int(CFileDialog&)> handler);
  void OnTrackPopupMenu(std::function<UINT(const MenuTrackRequest&)> handler);
  void OnChooseColor(std::function<bool(COLORREF&)> handler);
  int Beeps() const { return beeps_; }
  // The help files asked to be shown: path and command.
  const std::vector<std::pair<std::string, UINT>>& HelpRequests() const { return help_; }
  int Cursor() const { return cursor_; }
  const std::vector<PrintJob>& PrintJobs() const { return print_jobs_; }
  void SetScreenSize(CSize size) { screen_ = size; }
  // The screen's pixels per inch (96 unless set).
  void SetScreenDpi(int dpi) { dpi_ = dpi; }
  // The window system has the key up while the model has not heard of its
  // release (it went to another window, or is still on its way).
  void KeyReleasedUnseen(UINT vk) { released_unseen_.insert(vk & 0xFF); }
  // The window system has given the keyboard's focus to another window (a
  // click the model has not heard of yet).
  void KeyboardFocusLeftUnseen() { focus_left_unseen_ = true; }

  // Things that went wrong without a test noticing (a dialog left open...).
  const std::vector<std::string>& Problems() const { return problems_; }

  // Counts of notifications, for tests of the observer interface.
  int Created() const { return created_; }
  int Destroyed() const { return destroyed_; }
  int ChangesOf(HWND hwnd, Change what) const;
  void ClearChanges() { changes_.clear(); }

  // ---- Backend
  void WindowCreated(CWnd* wnd) override;
  void WindowDestroyed(HWND hwnd) override;
  void WindowChanged(CWnd* wnd, Change what) override;
  bool WaitForWork(std::optional<std::uint64_t> deadline_ms) override;
  void ModalLoopStarting(CWnd* wnd) override;
  int MessageBox(const MessageBoxRequest& request) override;
  UINT TrackPopupMenu(const MenuTrackRequest& request) override;
  int RunFileDialog(CFileDialog& dialog) override;
  bool ChooseColor(HWND owner, COLORREF& color) override;
  void Beep(UINT type) override { ++beeps_; }
  bool ShowHelpFile(HWND owner, const std::string& path, UINT command) override;
  void SetCursor(int cursor_id) override { cursor_ = cursor_id; }
  void Print(const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages, const DeviceCaps& caps,
             bool preview) override;
  CSize ScreenSize() override { return screen_; }
  int ScreenDpi() override { return dpi_; }
  bool KeyDownNow(UINT vk) override { return !released_unseen_.count(vk & 0xFF) && Backend::KeyDownNow(vk); }
  bool KeyboardFocusIn(HWND hwnd) override { return !focus_left_unseen_ && Backend::KeyboardFocusIn(hwnd); }

 private:
  struct Pending {
    UINT template_id;  // 0: any
    ModalHandler handler;
  };
  std::deque<Pending> modal_;
  int dpi_ = 96;
  std::set<UINT> released_unseen_;
  bool focus_left_unseen_ = false;
  int modal_count_ = 0;
  std::deque<int> answers_;
  std::function<int(const MessageBoxRequest&)> answer_fn_;
  std::vector<Box> boxes_;
  std::function<int(CFileDialog&)> file_dialog_;
  std::function<UINT(const MenuTrackRequest&)> menu_;
  std::function<bool(COLORREF&)> color_;
  std::vector<PrintJob> print_jobs_;
  std::vector<std::string> problems_;
  int beeps_ = 0;
  std::vector<std::pair<std::string, UINT>> help_;
  int cursor_ = 0;
  int created_ = 0;
  int destroyed_ = 0;
  std::vector<std::pair<HWND, Change>> changes_;
  CSize screen_{1280, 1024};
  std::vector<HWND> modal_stack_;
};

// A test's framework: the headless backend and a manual clock installed, the
// calling thread as the user-interface thread. At its end every window left is
// destroyed and the real clock and default backend come back.
class TestSession {
 public:
  TestSession();
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  HeadlessBackend& backend() { return backend_; }
  ManualClock& clock() { return clock_; }
  // Handles queued work until there is none; the number handled.
  int Pump();
  // Moves the clock on by `ms`, firing each timer at its own due times in order.
  void RunFor(std::uint64_t ms);
  // Handles work until `done` holds, waiting (really) for worker threads at most
  // `limit_ms`: a guard against a hang, far beyond what a worker takes even on a
  // loaded machine under the sanitizers.
  bool PumpUntil(const std::function<bool()>& done, std::uint32_t limit_ms = 60000);

 private:
  HeadlessBackend backend_;
  ManualClock clock_;
};

}  // namespace fw
