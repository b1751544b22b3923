/*
 * Answers what windows and dialogs ask of the presentation when no user is there, from handlers
 * and answers a test queued beforehand. The framework calls the backend half; a test fills in its
 * handlers first and afterwards reads what was recorded, including complaints in problems_ about
 * modal loops and file dialogs nobody prepared for. The session half installs this backend
 * together with a clock moved by hand, so timers come due when the test advances time.
 */
#include "platform/fw/headless.h"

#include <algorithm>

#include "platform/fw/detail/state.h"
#include "platform/fw/dialog.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/loop.h"

namespace fw {

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

// Template id 0 is the wildcard that ModalLoopStarting matches with any window.
void HeadlessBackend::OnModal(ModalHandler handler) { modal_.push_back({0, std::move(handler)}); }
void HeadlessBackend::OnModal(UINT template_id, ModalHandler handler) { modal_.push_back({template_id, std::move(handler)}); }
void HeadlessBackend::AnswerNextBox(int answer) { answers_.push_back(answer); }
void HeadlessBackend::AnswerBoxes(std::function<int(const MessageBoxRequest&)> answer) { answer_fn_ = std::move(answer); }
void HeadlessBackend::OnFileDialog(std::function<int(CFileDialog&)> handler) { file_dialog_ = std::move(handler); }
void HeadlessBackend::OnTrackPopupMenu(std::function<UINT(const MenuTrackRequest&)> handler) { menu_ = std::move(handler); }
void HeadlessBackend::OnChooseColor(std::function<bool(COLORREF&)> handler) { color_ = std::move(handler); }

void HeadlessBackend::WindowCreated(CWnd*) { ++created_; }
void HeadlessBackend::WindowDestroyed(HWND) { ++destroyed_; }
void HeadlessBackend::WindowChanged(CWnd* wnd, Change what) {
  // The cap bounds memory in a long run; further changes are dropped until ClearChanges makes
  // room.
  if (wnd && changes_.size() < 100000) changes_.emplace_back(wnd->m_hWnd, what);
}

int HeadlessBackend::ChangesOf(HWND hwnd, Change what) const {
  return static_cast<int>(std::count(changes_.begin(), changes_.end(), std::make_pair(hwnd, what)));
}

bool HeadlessBackend::WaitForWork(std::optional<std::uint64_t>) {
  // Nothing comes by itself here: only queued work (from a worker, say) counts.
  return detail::HasQueuedWork();
}

void HeadlessBackend::ModalLoopStarting(CWnd* wnd) {
  ++modal_count_;
  UINT id = 0;
  if (auto* dlg = dynamic_cast<CDialog*>(wnd)) id = dlg->m_nIDTemplate;
  // The oldest matching entry wins, not the most specific: a wildcard queued before one for
  // template 100 takes dialog 100.
  for (auto it = modal_.begin(); it != modal_.end(); ++it) {
    if (it->template_id != 0 && it->template_id != id) continue;
    ModalHandler h = std::move(it->handler);
    // Removed before it is called, since the handler may open another modal loop or queue more
    // entries, which would invalidate the iterator.
    modal_.erase(it);
    const HWND hwnd = wnd->m_hWnd;
    h(*wnd);
    // The handler may have destroyed the window, so the saved handle is tested before wnd is used.
    // Queued work may still close the dialog, so that is no complaint.
    if (detail::Exists(hwnd) && wnd->InModalLoop() && wnd->ContinueModal() && !detail::HasQueuedWork())
      problems_.push_back("modal dialog " + std::to_string(id) + " left open by its handler");
    return;
  }
  problems_.push_back("modal dialog " + std::to_string(id) + " ran without a handler");
}

int HeadlessBackend::MessageBox(const MessageBoxRequest& request) {
  int answer;
  if (request.unattended) {
    answer = Backend::MessageBox(request);  // nobody there: neither a queued answer nor the test's person
  } else if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  } else if (answer_fn_) {
    answer = answer_fn_(request);
  } else {
    answer = Backend::MessageBox(request);
  }
  // Recorded once the answer is known, so a box raised from within the answer function stands
  // before the outer one.
  boxes_.push_back({request.owner, request.text, request.caption, request.type, request.help_id, answer});
  return answer;
}

UINT HeadlessBackend::TrackPopupMenu(const MenuTrackRequest& request) { return menu_ ? menu_(request) : 0; }

int HeadlessBackend::RunFileDialog(CFileDialog& dialog) {
  if (!file_dialog_) {
    problems_.push_back("file dialog ran without a handler");
    return IDCANCEL;
  }
  return file_dialog_(dialog);
}

bool HeadlessBackend::ChooseColor(HWND, COLORREF& color) { return color_ && color_(color); }

bool HeadlessBackend::ShowHelpFile(HWND, const std::string& path, UINT command) {
  help_.emplace_back(path, command);
  return true;
}

void HeadlessBackend::Print(const std::string& doc_name, const std::vector<std::vector<DrawOp>>& pages,
                            const DeviceCaps& caps, bool preview) {
  print_jobs_.push_back({doc_name, pages, caps, preview});
}

// ---- TestSession

TestSession::TestSession() {
  detail::ShutdownCalls(false);
  BindUiThread();
  SetBackend(&backend_);
  SetClock(&clock_);
}

TestSession::~TestSession() {
  // Windows go while the backend and clock are still installed; both members outlive this body, so
  // they are uninstalled before they die.
  ShutdownWindows();
  detail::ShutdownCalls(true);
  SetClock(nullptr);
  SetBackend(nullptr);
  detail::ShutdownCalls(false);
}

int TestSession::Pump() { return PumpUntilIdle(); }

// From 1000 with a 100 ms timer due at 1100, RunFor(250) stops the clock at 1100 and 1200, then
// leaves it at 1250.
void TestSession::RunFor(std::uint64_t ms) {
  const std::uint64_t target = clock_.NowMs() + ms;
  for (;;) {
    Pump();
    const auto next = NextTimerDue();
    if (!next || *next > target) break;
    // A timer already overdue must not turn the clock back.
    if (*next > clock_.NowMs()) clock_.Set(*next);
    Pump();
  }
  clock_.Set(target);
  Pump();
}

bool TestSession::PumpUntil(const std::function<bool()>& done, std::uint32_t limit_ms) {
  // The limit needs real time, because the manual clock stands still in this loop.
  RealClock real;
  const std::uint64_t end = real.NowMs() + limit_ms;
  for (;;) {
    Pump();
    if (done()) return true;
    if (real.NowMs() >= end) return false;
    // A worker may queue work any moment: a short real wait for it.
    WaitForQueuedWork(std::nullopt, 5);
  }
}

}  // namespace fw
