// The other process of the cross-process tests. Commands (argv):
//   mutex NAME TIMEOUT_MS  wait for the mutex, print the result, release on a line from stdin
//   hold NAME              wait for the mutex, print the result, then wait to be killed
//   lock PATH OFFSET       lock one byte, print "locked" or "busy", unlock on a line from stdin
//   ini FILE SECTION PREFIX COUNT   write COUNT distinct keys
//   (no arguments)         write "started", the working folder and the number of
//                          inherited descriptors beyond 0-2 into ./started.txt
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/win/file.h"
#include "platform/win/paths.h"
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
  std::cerr << "unknown command\n";
  return 1;
}
