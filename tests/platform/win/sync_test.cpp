#include "platform/win/sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/win/testutil.h"

namespace {

using testutil::Child;
using win::NamedMutex;
using win::WaitResult;

TEST(NamedMutex, TwoProcessesExcludeEachOtherAndSeeItExist) {
  testutil::RuntimeDir runtime;
  EXPECT_FALSE(NamedMutex::Exists("Global\\V9Test"));
  Child owner({"mutex", "Global\\V9Test", "1000"});
  ASSERT_EQ(owner.ReadLine(), "signaled");

  // "Global\" and "Local\" name the same object.
  EXPECT_TRUE(NamedMutex::Exists("Global\\V9Test"));
  EXPECT_TRUE(NamedMutex::Exists("V9Test"));
  NamedMutex m("Local\\V9Test");
  ASSERT_TRUE(m.Valid());
  EXPECT_TRUE(m.AlreadyExisted());
  EXPECT_EQ(m.Wait(0), WaitResult::kTimeout);
  EXPECT_EQ(m.Wait(20), WaitResult::kTimeout);

  owner.WriteLine("release");
  EXPECT_EQ(owner.ReadLine(), "released");
  EXPECT_EQ(m.Wait(2000), WaitResult::kSignaled);

  Child other({"mutex", "V9Test", "0"});
  EXPECT_EQ(other.ReadLine(), "timeout");
  other.WriteLine("");
  EXPECT_EQ(other.Wait(), 0);
  EXPECT_TRUE(m.Release());
  EXPECT_EQ(owner.Wait(), 0);
}

TEST(NamedMutex, ExistsOnlyWhileSomeHandleIsOpen) {
  testutil::RuntimeDir runtime;
  EXPECT_FALSE(NamedMutex::Exists("Global\\WDLAppMutex"));
  {
    NamedMutex m("Global\\WDLAppMutex");
    ASSERT_TRUE(m.Valid());
    EXPECT_FALSE(m.AlreadyExisted());
    EXPECT_TRUE(NamedMutex::Exists("Global\\WDLAppMutex"));
    NamedMutex second("Global\\WDLAppMutex");
    EXPECT_TRUE(second.AlreadyExisted());
    // Asking must not disturb a creator that comes after.
    EXPECT_TRUE(NamedMutex::Exists("Global\\WDLAppMutex"));
  }
  EXPECT_FALSE(NamedMutex::Exists("Global\\WDLAppMutex"));
  NamedMutex again("Global\\WDLAppMutex");
  EXPECT_FALSE(again.AlreadyExisted());

  // A process that dies with the handle open no longer counts.
  Child child({"hold", "Global\\WDLAppPeer"});
  ASSERT_EQ(child.ReadLine(), "signaled");
  EXPECT_TRUE(NamedMutex::Exists("Global\\WDLAppPeer"));
  child.Kill();
  child.Wait();
  EXPECT_FALSE(NamedMutex::Exists("Global\\WDLAppPeer"));
}

TEST(NamedMutex, KilledOwnerLeavesItAbandonedToTheNextWaiter) {
  testutil::RuntimeDir runtime;
  Child owner({"hold", "Morva_Mutex"});
  ASSERT_EQ(owner.ReadLine(), "signaled");
  NamedMutex m("Morva_Mutex");
  auto waiting = std::async(std::launch::async, [&] {
    WaitResult r = m.Wait(5000);
    EXPECT_TRUE(m.Release());
    return r;
  });
  owner.Kill();
  EXPECT_EQ(waiting.get(), WaitResult::kAbandoned);
  // A clean release clears the mark.
  EXPECT_EQ(m.Wait(0), WaitResult::kSignaled);
  EXPECT_TRUE(m.Release());
}

TEST(NamedMutex, ThreadsExcludeEachOtherAndTheOwnerMayRecurse) {
  testutil::RuntimeDir runtime;
  NamedMutex a("MOTIQ_WRITE");
  EXPECT_EQ(a.Wait(), WaitResult::kSignaled);
  EXPECT_EQ(a.Wait(0), WaitResult::kSignaled);  // recursive
  auto from_other_thread = [&](NamedMutex& m, std::uint32_t timeout) {
    return std::async(std::launch::async, [&m, timeout] {
             WaitResult r = m.Wait(timeout);
             bool released = r == WaitResult::kSignaled && m.Release();
             return std::make_pair(r, released);
           })
        .get();
  };
  NamedMutex b("MOTIQ_WRITE");
  EXPECT_EQ(from_other_thread(b, 0).first, WaitResult::kTimeout);
  EXPECT_EQ(from_other_thread(a, 10).first, WaitResult::kTimeout);
  EXPECT_FALSE(std::async(std::launch::async, [&] { return a.Release(); }).get());  // not the owner
  EXPECT_TRUE(a.Release());
  EXPECT_EQ(from_other_thread(b, 0).first, WaitResult::kTimeout);  // still held once
  EXPECT_TRUE(a.Release());
  EXPECT_FALSE(a.Release());
  EXPECT_EQ(from_other_thread(b, 0), std::make_pair(WaitResult::kSignaled, true));

  // Counting under contention: the lock really excludes.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      NamedMutex m("MOTIQ_WRITE");
      for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(m.Wait(), WaitResult::kSignaled);
        int v = counter;
        std::this_thread::yield();
        counter = v + 1;
        m.Release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 800);
}

// Mended: a thread that released the mutex and waited for it again at once
// took it back ahead of the threads already waiting, so that the trace
// thread, asking the amplifier again and again, kept a jog's request out of
// the link for seconds. A release hands it to the longest waiter, as a
// Windows mutex does; one that gave up waiting is no longer in the line.
TEST(NamedMutex, AReleaseHandsItToTheThreadWaitingLongest) {
  testutil::RuntimeDir runtime;
  NamedMutex worker("MOTIQ_COMM");
  ASSERT_EQ(worker.Wait(), WaitResult::kSignaled);
  std::mutex order_mu;
  std::vector<std::string> order;
  auto waiter = [&](const char* name, std::uint32_t timeout) {
    return std::thread([&, name, timeout] {
      NamedMutex m("MOTIQ_COMM");
      const WaitResult r = m.Wait(timeout);
      std::lock_guard lock(order_mu);
      order.push_back(std::string(name) + (r == WaitResult::kSignaled ? "" : " gave up"));
      if (r == WaitResult::kSignaled) m.Release();
    });
  };
  // Each waiter is in its wait before the next one comes.
  std::thread first = waiter("first", win::kInfinite);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::thread impatient = waiter("impatient", 10);
  impatient.join();
  std::thread second = waiter("second", win::kInfinite);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The worker lets it go and asks for it again at once: it comes last.
  EXPECT_TRUE(worker.Release());
  EXPECT_EQ(worker.Wait(), WaitResult::kSignaled);
  {
    std::lock_guard lock(order_mu);
    order.push_back("worker");
  }
  EXPECT_TRUE(worker.Release());
  first.join();
  second.join();
  EXPECT_EQ(order, (std::vector<std::string>{"impatient gave up", "first", "second", "worker"}));
  EXPECT_EQ(worker.Wait(0), WaitResult::kSignaled);  // nobody waits: it is free
  EXPECT_TRUE(worker.Release());
}

TEST(NamedMutex, DestructorReleasesTheOwnersHold) {
  testutil::RuntimeDir runtime;
  NamedMutex other("V9Scoped");
  {
    NamedMutex m("V9Scoped");
    ASSERT_EQ(m.Wait(), WaitResult::kSignaled);
    ASSERT_EQ(m.Wait(), WaitResult::kSignaled);
  }
  EXPECT_EQ(std::async(std::launch::async, [&] { return other.Wait(0); }).get(), WaitResult::kSignaled);
}

TEST(NamedMutex, NamesNeverLeaveTheRuntimeFolder) {
  testutil::RuntimeDir runtime;
  for (const char* name : {"../escape", "a/b\\c", "/etc/passwd", "..", "Global\\..\\x", "名前"}) {
    NamedMutex m(name);
    ASSERT_TRUE(m.Valid()) << name;
    EXPECT_EQ(m.Wait(0), WaitResult::kSignaled) << name;
    m.Release();
  }
  NamedMutex a("a/b"), b("a%2Fb");  // an encoded spelling is another name
  EXPECT_FALSE(b.AlreadyExisted());
  for (const auto& e : std::filesystem::directory_iterator(runtime.path())) {
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    EXPECT_EQ(e.path().filename().string().rfind("mutex-", 0), 0u) << e.path();
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(runtime.path()).parent_path() / "escape"));
}

TEST(Event, AutoAndManualReset) {
  win::Event autoreset(false), manual(true);
  EXPECT_EQ(autoreset.Wait(0), WaitResult::kTimeout);
  autoreset.Set();
  EXPECT_EQ(autoreset.Wait(0), WaitResult::kSignaled);
  EXPECT_EQ(autoreset.Wait(0), WaitResult::kTimeout);  // consumed by the first wait
  manual.Set();
  EXPECT_EQ(manual.Wait(0), WaitResult::kSignaled);
  EXPECT_EQ(manual.Wait(0), WaitResult::kSignaled);
  manual.Reset();
  EXPECT_EQ(manual.Wait(5), WaitResult::kTimeout);
  win::Event initially(false, true);
  EXPECT_EQ(initially.Wait(0), WaitResult::kSignaled);
}

TEST(Event, WaitForAnyOrAll) {
  win::Event exit_event(false), work(false), manual(true);
  const std::vector<win::Event*> both{&exit_event, &work};
  EXPECT_EQ(win::WaitForEvents(both, false, 5), -1);
  work.Set();
  exit_event.Set();
  EXPECT_EQ(win::WaitForEvents(both, false, 0), 0);  // the lowest index first
  EXPECT_EQ(win::WaitForEvents(both, false, 0), 1);
  EXPECT_EQ(win::WaitForEvents(both, false, 0), -1);

  // All: nothing is consumed until every event is set.
  work.Set();
  EXPECT_EQ(win::WaitForEvents({&work, &manual}, true, 5), -1);
  manual.Set();
  EXPECT_EQ(win::WaitForEvents({&work, &manual}, true, 0), 0);
  EXPECT_EQ(work.Wait(0), WaitResult::kTimeout);
  EXPECT_EQ(manual.Wait(0), WaitResult::kSignaled);

  // A set from another thread ends an endless wait.
  std::thread setter([&] { work.Set(); });
  EXPECT_EQ(win::WaitForEvents(both, false, win::kInfinite), 1);
  setter.join();
}

}  // namespace
