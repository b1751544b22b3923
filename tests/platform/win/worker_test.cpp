// Owned worker threads: counted while their body runs, joined when their owner goes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/win/worker.h"

namespace {

TEST(WorkerThread, IsCountedWhileItRunsAndJoinedWhenItsOwnerGoes) {
  const int before = win::RunningWorkers();
  std::atomic<bool> release{false}, done{false};
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> seen = held;
  {
    win::WorkerThread worker([&, held = std::move(held)] {
      while (!release) std::this_thread::yield();
      done = *held == 7;
    });
    EXPECT_TRUE(worker.Joinable());
    EXPECT_EQ(win::RunningWorkers(), before + 1);
    EXPECT_FALSE(worker.Ended());
    // Moved to another owner, it stays one worker.
    win::WorkerThread owner = std::move(worker);
    EXPECT_EQ(win::RunningWorkers(), before + 1);
    release = true;
  }  // the owner waits for it here
  EXPECT_TRUE(done);
  EXPECT_EQ(win::RunningWorkers(), before);
  // What the body held went with it, before the count dropped.
  EXPECT_TRUE(seen.expired());
}

}  // namespace
