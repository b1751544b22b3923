// The safety loader as a real process, headless: one instance at a time
// through the mutex, a killed instance's mutex taken over, a damaged
// installed file refused with message 433, the log folder made at start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_paths.h"

extern char** environ;

namespace {

namespace wfs = std::filesystem;

wfs::path WardlokTemp(const char* stem) {
  std::string t = (wfs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(t.data())) std::abort();
  return t;
}

// One Wardlok of a private program folder, its standard output collected.
class WardlokProcess {
 public:
  WardlokProcess(const wfs::path& folder, const std::vector<std::string>& env) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string exe = (folder / "Wardlok").string();
    char* argv[] = {const_cast<char*>("Wardlok"), nullptr};
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = out[0];
  }
  ~WardlokProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  WardlokProcess(const WardlokProcess&) = delete;
  WardlokProcess& operator=(const WardlokProcess&) = delete;

  // Reads the output until `line` has come (true) or the output ended or 20 s passed.
  bool WaitForLine(const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      if (HasLine(line)) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n <= 0) return HasLine(line);
      text_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Waits for the end (killing it after 20 s); the exit status, or -1 for a signal.
  int Wait() {
    WaitForLine("\x01never");  // the rest of the output
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return -2;
  }
  void Signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  void Reap() {
    if (pid_ > 0 && ::waitpid(pid_, nullptr, 0) == pid_) pid_ = -1;
  }
  bool Started() const { return pid_ > 0; }
  const std::string& Output() const { return text_; }

 private:
  bool HasLine(const std::string& line) const {
    return text_.find(line + "\n") == 0 || text_.find("\n" + line + "\n") != std::string::npos;
  }
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

class WardlokProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = WardlokTemp("v9wardlok");
    runtime_ = WardlokTemp("v9wardlok-rt");
    // The program folder as the build lays it out for the safety loader.
    const wfs::path bin = v9test::BinDir();
    wfs::create_directories(root_ / "RSC");
    wfs::copy_file(bin / "Wardlok", root_ / "Wardlok");
    for (const char* f : {"RSC/WDL0411.DLL", "RSC/V9_SFP000411.tbl", "RSC/V9_SFV0411.tbl", "RSC/LangIdSheet.ini",
                          "RSC/user.ini"})
      wfs::copy_file(bin / f, root_ / f);
    env_ = {"HOME=" + root_.string(), "PATH=/usr/bin:/bin", "V9_RUNTIME_DIR=" + runtime_.string(),
            "ALLUSERSPROFILE=" + (root_ / "all").string(), "LANG=C.UTF-8"};
  }
  void TearDown() override {
    std::error_code ec;
    wfs::remove_all(root_, ec);
    wfs::remove_all(runtime_, ec);
  }
  wfs::path LogFolder() const { return root_ / "all/Vantor Verirevu/SAFETY Servobench for VELTA9"; }

  wfs::path root_, runtime_;
  std::vector<std::string> env_;
};

TEST_F(WardlokProcessTest, ASecondInstanceEndsSilentlyAndTheFirstClosesOnSigterm) {
  WardlokProcess first(root_, env_);
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitForLine("ready")) << first.Output();
  EXPECT_TRUE(wfs::is_regular_file(LogFolder() / "Wardlok.log"));
  WardlokProcess second(root_, env_);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Output(), "end 1\n");  // no box, no window
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(first.Output().find("box "), std::string::npos) << first.Output();
}

TEST_F(WardlokProcessTest, AKilledInstancesMutexIsTakenOver) {
  {
    WardlokProcess killed(root_, env_);
    ASSERT_TRUE(killed.WaitForLine("ready")) << killed.Output();
    killed.Signal(SIGKILL);
    killed.Reap();
  }
  WardlokProcess next(root_, env_);
  ASSERT_TRUE(next.WaitForLine("ready")) << next.Output();
  next.Signal(SIGTERM);
  EXPECT_EQ(next.Wait(), 0);
}

TEST_F(WardlokProcessTest, AChangedInstalledFileGives433AndEnds) {
  // One byte more in the definition table: its CRC no longer matches.
  std::ofstream(root_ / "RSC/V9_SFP000411.tbl", std::ios::binary | std::ios::app) << "x";
  WardlokProcess damaged(root_, env_);
  EXPECT_EQ(damaged.Wait(), 1);
  // The transcript is UTF-8 whatever the program's texts are.
  const std::string box(reinterpret_cast<const char*>(
      u8"box 0000 プログラムまたは関連するファイルが破損しています。\\nプログラムを再インストールしてください。 -> 1"));
  EXPECT_NE(damaged.Output().find(box), std::string::npos)
      << damaged.Output();
  EXPECT_EQ(damaged.Output().find("ready"), std::string::npos);
  // The mutex went back: the program starts once the file is mended.
  wfs::copy_file(wfs::path(v9test::BinDir()) / "RSC/V9_SFP000411.tbl", root_ / "RSC/V9_SFP000411.tbl",
                 wfs::copy_options::overwrite_existing);
  WardlokProcess mended(root_, env_);
  ASSERT_TRUE(mended.WaitForLine("ready")) << mended.Output();
  mended.Signal(SIGTERM);
  EXPECT_EQ(mended.Wait(), 0);
}

}  // namespace
