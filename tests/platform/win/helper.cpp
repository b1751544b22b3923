// The other process of the cross-process tests. Commands (argv):
//   mutex NAME TIMEOUT_MS  wait for the mutex, print the result, release on a line from stdin
//   hold NAME              wait for the mutex, print the result, then wait to be killed
//   lock PATH OFFSET       lock one byte, print "locked" or "busy", unlock on a line from stdin
//   ini FILE SECTION PREFIX COUNT   write COUNT distinct keys
//   pipe-serve NAME UID    as user UID (-1: as is) serve the pipe: print "ready",
//                          then per client "client", read 4 bytes, answer "pong"
//   pipe-call NAME UID     as user UID send "ping" to the pipe, print the answer
//   (no arguments)         write "started", the working folder and the number of
//                          inherited descriptors beyond 0-2 into ./started.txt
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/win/file.h"
#include "platform/win/paths.h"
#include "platform/win/pipe.h"
#include "platform/win/profile.h"
#include "platform/win/sync.h"

namespace {

const char* Name(win::WaitResult r) {
  switch (r) {
    case win::WaitResult::kSignaled: return "signaled";
    case win::WaitResult::kAbandoned: return "abandoned";
    case win::WaitResult::kTimeout: return "timeout";
    case win::WaitResult::kFailed: return "failed";
  }
  return "?";
}

void Say(const std::string& s) { std::cout << s << std::endl; }

// Becomes user `uid` (group the same number); -1 stays as is.
bool BecomeUser(long uid) {
  if (uid < 0) return true;
  const gid_t gid = static_cast<gid_t>(uid);
  return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(static_cast<uid_t>(uid)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 2;
    int inherited = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      if (std::atoi(e.path().filename().c_str()) > 2) ++inherited;
    --inherited;  // the listing's own descriptor
    // Whole or not at all: the test polls for the file.
    return win::WriteFileAtomic("started.txt", std::string("started ") + cwd + " fds=" + std::to_string(inherited)) ? 0
                                                                                                                      : 3;
  }
  std::string cmd = argv[1];
  std::string line;
  if (cmd == "mutex" && argc == 4) {
    win::NamedMutex m(argv[2]);
    win::WaitResult r = m.Wait(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    Say(Name(r));
    std::getline(std::cin, line);
    if (r == win::WaitResult::kSignaled || r == win::WaitResult::kAbandoned) Say(m.Release() ? "released" : "not released");
    return 0;
  }
  if (cmd == "hold" && argc == 3) {
    win::NamedMutex m(argv[2]);
    Say(Name(m.Wait()));
    for (;;) pause();
  }
  if (cmd == "lock" && argc == 4) {
    win::File f(argv[2], win::File::Mode::kOpenAlways);
    Say(f.TryLock(std::strtoull(argv[3], nullptr, 10), 1) ? "locked" : "busy");
    std::getline(std::cin, line);
    return 0;
  }
  if (cmd == "ini" && argc == 6) {
    int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i)
      if (!win::WriteProfileInt(argv[2], argv[3], std::string(argv[4]) + std::to_string(i), i)) return 4;
    return 0;
  }
  if (cmd == "pipe-serve" && argc == 4) {
    if (!BecomeUser(std::atol(argv[3]))) return 5;
    win::NamedPipeServer server;
    if (!server.Create(argv[2])) return 6;
    Say("ready");
    while (server.Connect()) {
      Say("client");
      char ping[4];
      std::size_t n = 0;
      if (server.ReadFull(ping, sizeof ping, &n)) server.Write("pong", 4);
      server.Disconnect();
    }
    return 0;
  }
  if (cmd == "pipe-call" && argc == 4) {
    if (!BecomeUser(std::atol(argv[3]))) return 5;
    win::NamedPipeClient client;
    char answer[5] = {};
    std::size_t n = 0;
    if (!client.Open(argv[2]) || !client.Write("ping", 4) || !client.ReadFull(answer, 4, &n)) {
      Say("failed");
      return 0;
    }
    Say(answer);
    return 0;
  }
  std::cerr << "unknown command\n";
  return 1;
}
