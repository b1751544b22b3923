#pragma once
// The amplifier emulator v9amp as a process of its own on an ephemeral TCP
// port, for one test: started by the constructor, ended (SIGTERM, waited for)
// by the destructor.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/test_paths.h"

namespace v9test {

class V9ampProcess {
 public:
  V9ampProcess() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const std::string program = std::string(BinDir()) + "/v9amp";
      ::execl(program.c_str(), "v9amp", "--tcp=0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = ::fdopen(out[0], "r");
    char line[256] = {};
    int port = 0;
    if (pid_ > 0 && out_ && std::fgets(line, sizeof line, out_) && std::sscanf(line, "tcp 127.0.0.1:%d", &port) == 1)
      target_ = "tcp:127.0.0.1:" + std::to_string(port);
  }
  ~V9ampProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
  }
  V9ampProcess(const V9ampProcess&) = delete;
  V9ampProcess& operator=(const V9ampProcess&) = delete;

  // The link target scripts/run.sh gives motiq ("V9_QLI_TARGET"); "" when v9amp did not start.
  const std::string& target() const { return target_; }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string target_;
};

}  // namespace v9test
