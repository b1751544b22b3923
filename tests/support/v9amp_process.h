#pragma once
// The amplifier emulator v9amp as a process of its own on an ephemeral TCP
// port, for one test: started by the constructor (with the options given and
// its state log in a file of its own, emulator/README.md), ended (SIGTERM,
// waited for) by the destructor. The test reads the emulator's own state from
// that log while it runs, and may stop and continue the process (a line that
// answers nothing for a while).
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_paths.h"

namespace v9test {

// One line of the state log, word by word ("servo" -> "1").
using AmpStateLine = std::map<std::string, std::string>;

class V9ampProcess {
 public:
  explicit V9ampProcess(const std::vector<std::string>& options = {}) {
    char path[] = "/tmp/v9amp-state-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd >= 0) {
      ::close(fd);
      state_path_ = path;
    }
    std::vector<std::string> args = {"v9amp", "--tcp=0"};
    if (!state_path_.empty()) args.push_back("--state=" + state_path_);
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Ends with the test: a test that dies leaves no emulator holding its output.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      const std::string program = std::string(BinDir()) + "/v9amp";
      ::execv(program.c_str(), argv.data());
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
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_) std::fclose(out_);
    if (!state_path_.empty()) ::unlink(state_path_.c_str());
  }
  V9ampProcess(const V9ampProcess&) = delete;
  V9ampProcess& operator=(const V9ampProcess&) = delete;

  // The link target scripts/run.sh gives motiq ("V9_QLI_TARGET"); "" when v9amp did not start.
  const std::string& target() const { return target_; }
  pid_t pid() const { return pid_; }

  // The line stops answering (the process is stopped), and answers again.
  // (No process, no signal: a pid of -1 would reach every process we may signal.)
  void Stop() const {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  void Continue() const {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }

  // Every line of the state log so far, as it stands.
  std::vector<std::string> StateLines() const {
    std::vector<std::string> lines;
    std::ifstream in(state_path_);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    return lines;
  }
  static AmpStateLine Words(const std::string& line) {
    AmpStateLine words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
      if (const auto eq = w.find('='); eq != std::string::npos) words[w.substr(0, eq)] = w.substr(eq + 1);
    return words;
  }
  // The state of station 1 now (empty when the log has none).
  AmpStateLine Last() const {
    const std::vector<std::string> lines = StateLines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      AmpStateLine w = Words(*it);
      if (w["station"] == "1") return w;
    }
    return {};
  }
  // Waits (really, at most `seconds`) until station 1's state satisfies `ok`;
  // the state it last had.
  AmpStateLine WaitFor(const std::function<bool(const AmpStateLine&)>& ok, double seconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    AmpStateLine w = Last();
    while (!ok(w) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      w = Last();
    }
    return w;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string target_;
  std::string state_path_;
};

}  // namespace v9test
