#include "platform/win/worker.h"

#include <system_error>
#include <utility>

namespace win {

namespace {

std::atomic<int> g_running{0};

// The thread's code lives here, not in the library that gave the body: the
// body and what it captured are destroyed before the count drops, so once it
// reads zero no thread runs code of that library any more.
void RunBody(std::function<void()> body, std::shared_ptr<std::atomic<bool>> ended) {
  {
    std::function<void()> run = std::move(body);
    run();
  }
  ended->store(true);
  g_running.fetch_sub(1);
}

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body) : ended_(std::make_shared<std::atomic<bool>>(false)) {
  g_running.fetch_add(1);
  try {
    thread_ = std::thread(&RunBody, std::move(body), ended_);
  } catch (const std::system_error&) {
    g_running.fetch_sub(1);
    ended_->store(true);
  }
}

WorkerThread::~WorkerThread() { Join(); }

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : thread_(std::move(other.thread_)), ended_(std::move(other.ended_)) {}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  if (this != &other) {
    Join();
    thread_ = std::move(other.thread_);
    ended_ = std::move(other.ended_);
  }
  return *this;
}

void WorkerThread::Join() {
  if (!thread_.joinable()) return;
  // A worker that lets go of its own handle cannot wait for itself.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
  else thread_.join();
}

int RunningWorkers() { return g_running.load(); }

}  // namespace win
