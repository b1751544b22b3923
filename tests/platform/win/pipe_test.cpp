#include "platform/win/pipe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/platform/win/testutil.h"

namespace {

using testutil::Child;
using win::NamedPipeClient;
using win::NamedPipeServer;

// One exchange from the client's side: `request` out, `reply_size` bytes back.
std::string Call(const char* name, const std::string& request, std::size_t reply_size) {
  NamedPipeClient client;
  if (!client.Open(name) || !client.Write(request.data(), request.size())) return "no pipe";
  std::string reply(reply_size, '\0');
  std::size_t n = 0;
  client.ReadFull(reply.data(), reply.size(), &n);
  reply.resize(n);
  return reply;
}

TEST(NamedPipe, ServesOneClientAfterAnotherAndTheWindowsNameIsTheSamePipe) {
  testutil::RuntimeDir runtime;
  NamedPipeServer server;
  ASSERT_TRUE(server.Create("\\\\.\\pipe\\V9Pipe"));
  const std::string path = win::NamedPipePath("V9Pipe");
  EXPECT_EQ(path, runtime.path() + "/pipe-V9Pipe");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto served = std::async(std::launch::async, [&] {
    std::string seen;
    for (int i = 0; i < 2; ++i) {
      if (!server.Connect()) return seen + "no client";
      char request[10];
      std::size_t n = 0;
      if (!server.ReadFull(request, sizeof request, &n)) return seen + "short read";
      seen.append(request, n);
      const std::string reply = std::string(request, n) + "+reply";
      if (!server.Write(reply.data(), reply.size()) || !server.Flush() || !server.Disconnect()) return seen + "no reply";
    }
    return seen;
  });
  EXPECT_EQ(Call("V9Pipe", "0123456789", 16), "0123456789+reply");
  EXPECT_EQ(Call("\\\\.\\PIPE\\V9Pipe", "abcdefghij", 16), "abcdefghij+reply");
  EXPECT_EQ(served.get(), "0123456789abcdefghij");
  EXPECT_FALSE(server.Disconnect());  // none connected
}

TEST(NamedPipe, OneServerPerNameAStaleSocketIsReplacedAndNoServerNoClient) {
  testutil::RuntimeDir runtime;
  EXPECT_FALSE(NamedPipeClient().Open("V9Pipe"));
  {
    NamedPipeServer first;
    ASSERT_TRUE(first.Create("V9Pipe"));
    NamedPipeServer second;
    EXPECT_FALSE(second.Create("V9Pipe"));
    EXPECT_FALSE(second.Valid());
  }
  EXPECT_FALSE(NamedPipeClient().Open("V9Pipe"));  // closed: its socket is gone

  // A server that died leaves its socket file behind.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = win::NamedPipePath("V9Pipe");
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  NamedPipeServer next;
  EXPECT_TRUE(next.Create("V9Pipe"));
}

// A second server gave up on a taken name for good; one that waits takes the
// name as soon as the first lets it go, and a client sees which process
// serves it.
TEST(NamedPipe, AServerThatWaitsForTheNameTakesItOverWhenItComesFree) {
  testutil::RuntimeDir runtime;
  auto first = std::make_unique<NamedPipeServer>();
  ASSERT_TRUE(first->Create("V9Pipe"));
  NamedPipeServer second;
  auto taken = std::async(std::launch::async, [&] { return second.CreateWhenFree("V9Pipe", 10); });
  EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(second.Valid());
  {
    NamedPipeClient client;
    ASSERT_TRUE(client.Open("V9Pipe"));
    EXPECT_EQ(client.ServerProcessId(), static_cast<int>(::getpid()));
    client.Close();
    EXPECT_EQ(client.ServerProcessId(), 0);
  }
  first.reset();
  ASSERT_EQ(taken.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(taken.get());
  EXPECT_TRUE(second.Valid());
  NamedPipeClient client;
  EXPECT_TRUE(client.Open("V9Pipe"));

  // Cancel ends the wait of a third.
  NamedPipeServer third;
  auto waiting = std::async(std::launch::async, [&] { return third.CreateWhenFree("V9Pipe", 10); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  third.Cancel();
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
}

TEST(NamedPipe, NoPipeInARuntimeFolderOthersMayWriteInto) {
  testutil::RuntimeDir runtime;
  ASSERT_EQ(::chmod(runtime.path().c_str(), 0777), 0);
  NamedPipeServer server;
  EXPECT_FALSE(server.Create("V9Pipe"));
  EXPECT_FALSE(server.CreateWhenFree("V9Pipe", 10));  // no wait: it would never be made
  EXPECT_EQ(win::NamedPipePath("V9Pipe"), "");
}

TEST(NamedPipe, AClientThatLeavesEarlyGivesAShortReadAndCancelEndsTheWaits) {
  testutil::RuntimeDir runtime;
  NamedPipeServer server;
  ASSERT_TRUE(server.Create("V9Pipe"));
  {
    NamedPipeClient client;
    ASSERT_TRUE(client.Open("V9Pipe"));
    ASSERT_TRUE(client.Write("abc", 3));
  }
  ASSERT_TRUE(server.Connect());
  char buffer[10];
  std::size_t n = 99;
  EXPECT_FALSE(server.ReadFull(buffer, sizeof buffer, &n));
  EXPECT_EQ(n, 3u);
  server.Disconnect();

  // A client that connects and says nothing is given up after the pipe's
  // default time-out.
  NamedPipeClient silent;
  ASSERT_TRUE(silent.Open("V9Pipe"));
  ASSERT_TRUE(server.Connect());
  n = 99;
  EXPECT_FALSE(server.ReadFull(buffer, sizeof buffer, &n));
  EXPECT_EQ(n, 0u);
  server.Disconnect();

  // A read without a limit waits until the cancel.
  NamedPipeClient quiet;
  ASSERT_TRUE(quiet.Open("V9Pipe"));
  ASSERT_TRUE(server.Connect());
  auto read = std::async(std::launch::async, [&] { return server.ReadFull(buffer, sizeof buffer, &n, -1); });
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  server.Cancel();
  EXPECT_FALSE(read.get());
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(server.Connect());  // stays cancelled
}

// A client that sends one byte and holds the line once kept the server from
// every other client for as long as it liked. Its request is read within the
// pipe's default time-out, then it is dropped and the clients waiting behind
// it are served in turn.
TEST(NamedPipe, AStalledClientIsDroppedAndTheClientsWaitingBehindItAreServed) {
  testutil::RuntimeDir runtime;
  NamedPipeServer server;
  ASSERT_TRUE(server.Create("V9Pipe"));
  NamedPipeClient stalled;
  ASSERT_TRUE(stalled.Open("V9Pipe"));
  ASSERT_TRUE(stalled.Write("x", 1));
  auto served = std::async(std::launch::async, [&] {
    std::string seen;
    for (int i = 0; i < 3; ++i) {
      if (!server.Connect()) return seen + "|no client";
      char request[10];
      std::size_t n = 0;
      const bool whole = server.ReadFull(request, sizeof request, &n);
      seen += "|" + std::string(request, n);
      if (whole) {
        const std::string reply = std::string(request, n) + "+reply";
        server.Write(reply.data(), reply.size());
      }
      server.Disconnect();
    }
    return seen;
  });
  auto first = std::async(std::launch::async, [] { return Call("V9Pipe", "0123456789", 16); });
  auto second = std::async(std::launch::async, [] { return Call("V9Pipe", "abcdefghij", 16); });
  const bool in_time = first.wait_for(std::chrono::seconds(20)) == std::future_status::ready &&
                       second.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(in_time) << "the stalled client held the server";
  if (in_time) {
    char byte = 0;
    std::size_t n = 0;
    EXPECT_FALSE(stalled.ReadFull(&byte, 1, &n)) << "the stalled client hears the end of its connection";
  }
  stalled.Close();  // lets a server that waits for it go on, so that the test ends
  EXPECT_EQ(first.get(), "0123456789+reply");
  EXPECT_EQ(second.get(), "abcdefghij+reply");
  EXPECT_EQ(served.get().substr(0, 3), "|x|") << "the stalled client came first and was dropped";
}

TEST(NamedPipe, APeerOfAnotherUserIsDroppedBeforeAnythingIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the server as another user";
  constexpr int kNobody = 65534;
  testutil::TempDir folder;
  ASSERT_EQ(::chown(folder.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
  ::setenv("V9_RUNTIME_DIR", folder.path().c_str(), 1);
  Child server({"pipe-serve", "V9Pipe", std::to_string(kNobody)});
  const std::string ready = server.ReadLine();
  ::unsetenv("V9_RUNTIME_DIR");
  if (ready.empty()) GTEST_SKIP() << "the helper cannot run as user " << kNobody;
  ASSERT_EQ(ready, "ready");

  // Root passes the folder's permissions, so only the credential check stands.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = folder.path() + "/pipe-V9Pipe";
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  (void)!::send(fd, "ping", 4, MSG_NOSIGNAL);
  char answer[4];
  EXPECT_LE(::recv(fd, answer, sizeof answer, 0), 0);  // dropped: no answer
  ::close(fd);

  // The server goes on waiting, and serves its own user.
  ::setenv("V9_RUNTIME_DIR", folder.path().c_str(), 1);
  Child own({"pipe-call", "V9Pipe", std::to_string(kNobody)});
  ::unsetenv("V9_RUNTIME_DIR");
  EXPECT_EQ(own.ReadLine(), "pong");
  EXPECT_EQ(server.ReadLine(), "client");  // only the own user's client was seen
}

}  // namespace
