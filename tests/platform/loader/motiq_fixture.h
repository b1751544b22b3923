#pragma once
// A private program folder with the built language modules, and a run of the
// real motiq binary in it, headless, with a script; the transcript comes back
// line by line (UTF-8).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

// The transcript is UTF-8; the tests' literals are CP932 like every text of
// the system, so the lines are turned back into CP932.
struct MotiqRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  void Add(const std::string& utf8) {
    std::string cp932;
    lines.push_back(win::TryUtf8ToCp932(utf8, cp932) ? cp932 : utf8);
  }

  bool Has(const std::string& text) const { return Find(text) >= 0; }
  // Index of the first line containing `text` (from `from` on), -1 when none.
  int Find(const std::string& text, int from = 0) const {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
      if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
    return -1;
  }
  int Count(const std::string& text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  std::string Text() const {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
};

class MotiqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTemp("v9motiq");
    runtime_ = MakeTemp("v9motiq-rt");
    fs::create_directories(root_ / "RSC");
    const fs::path bin = v9test::BinDir();
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m);
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root_ / "RSC/user.ini");
    fs::copy_file(bin / "REGISTRY.INI", root_ / "REGISTRY.INI");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove_all(runtime_, ec);
  }

  void Write(const std::string& name, const std::string& text) const {
    fs::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // The parameter-setting and connection files as the build first lays them down.
  void InstallDefaults() const {
    for (const char* name : {"V9_SERVO.SET", "V9_SERVO.CON"})
      fs::copy_file(fs::path(v9test::DefaultsDir()) / name, root_ / name);
  }

  // Runs motiq headless on `script` (none when empty) with extra options; the plug-in is the built one.
  MotiqRun Run(const std::string& script, const std::string& options = "",
               const std::string& plugin = std::string(v9test::BinDir()) + "/libV9_Bench.so") {
    return Spawn(script, options, plugin, {});
  }

  // What a test does while motiq runs, once its transcript shows a line (the
  // script's "echo"): `act` gets motiq's process id.
  using Act = std::function<void(pid_t motiq)>;
  // Run() with the link pointed at `target` (a v9amp's, tests/support/v9amp_process.h)
  // and acts by transcript line.
  MotiqRun RunOn(const std::string& target, const std::string& script, const std::map<std::string, Act>& acts = {}) {
    ::setenv("V9_QLI_TARGET", target.c_str(), 1);
    MotiqRun run = Spawn(script, "", std::string(v9test::BinDir()) + "/libV9_Bench.so", acts);
    ::unsetenv("V9_QLI_TARGET");
    return run;
  }

  fs::path root_, runtime_;

 private:
  MotiqRun Spawn(const std::string& script, const std::string& options, const std::string& plugin,
                 const std::map<std::string, Act>& acts) {
    const fs::path script_file = root_ / "script.txt";
    std::ofstream(script_file, std::ios::binary) << script;
    const std::string script_arg = script.empty() ? std::string() : "--script '" + script_file.string() + "' ";
    // exec: the process id is motiq's own, for the acts' signals.
    const std::string cmd = "exec env V9_RUNTIME_DIR='" + runtime_.string() + "' '" + std::string(v9test::BinDir()) +
                            "/motiq' --headless --program-folder '" + root_.string() + "' --plugin '" + plugin + "' " +
                            script_arg + options + " 2>&1";
    MotiqRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* p = ::fdopen(out[0], "r");
    if (pid < 0 || !p) {
      if (p) std::fclose(p);
      else ::close(out[0]);
      return run;
    }
    std::string line;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
      line += buf;
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (const auto it = acts.find(line); it != acts.end()) it->second(pid);
        run.Add(line);
        line.clear();
      }
    }
    if (!line.empty()) run.Add(line);
    std::fclose(p);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  static fs::path MakeTemp(const char* stem) {
    std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }
};
