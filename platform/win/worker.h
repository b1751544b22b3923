#pragma once
// A worker thread that a window or a service starts and owns: it is joined
// before its owner goes (the destructor joins). The process counts the
// workers that still run their body, so a program that loads code can wait
// until no thread runs in it before it unloads it.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace win {

class WorkerThread {
 public:
  WorkerThread() = default;
  // Starts `body` on a thread of its own; Joinable() is false when no thread could be had.
  explicit WorkerThread(std::function<void()> body);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  WorkerThread(WorkerThread&& other) noexcept;
  WorkerThread& operator=(WorkerThread&& other) noexcept;  // joins the thread it held first

  bool Joinable() const { return thread_.joinable(); }
  // The body has returned (and what it held is gone).
  bool Ended() const { return !ended_ || ended_->load(); }
  void Join();

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> ended_;
};

// How many workers are still running their body, in the whole process.
int RunningWorkers();

}  // namespace win
