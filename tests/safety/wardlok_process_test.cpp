// The safety loader as a real process, headless: one instance at a time
// through the mutex, a killed instance's mutex taken over, a damaged
// installed file refused with message 433, the log folder made at start; and
// with the plug-in's relay in a headless motiq and the amplifier emulator
// v9amp: the start-up read, and a fault of the relay, which ends the program
// after its message without a question.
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
#include <memory>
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

// A helper program (v9amp, motiq) for one test; its first output line is kept.
class HelperProcess {
 public:
  HelperProcess(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_ = out[0];
  }
  ~HelperProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      pollfd p{out_, POLLIN, 0};
      // A few seconds to stop as asked, then no more.
      for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) ::poll(&p, 0, 100);
      if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (out_ >= 0) ::close(out_);
  }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  // The first line of its output ("" when none came within 20 s).
  std::string FirstLine() {
    std::string line;
    char c = 0;
    pollfd p{out_, POLLIN, 0};
    while (::poll(&p, 1, 20000) > 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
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
    motiq_.reset();
    amp_.reset();
    std::error_code ec;
    wfs::remove_all(root_, ec);
    wfs::remove_all(runtime_, ec);
  }
  wfs::path LogFolder() const { return root_ / "all/Vantor Verirevu/SAFETY Servobench for VELTA9"; }

  // v9amp (with `fault` of its safety relay, none when empty) and a headless
  // motiq whose plug-in relays the pipe to it; false when either did not start.
  bool StartRelay(const std::string& fault) {
    const wfs::path bin = v9test::BinDir();
    std::vector<std::string> amp_args{"--tcp=0"};
    if (!fault.empty()) amp_args.push_back("--safety-fault=" + fault);
    amp_ = std::make_unique<HelperProcess>((bin / "v9amp").string(), amp_args, std::vector<std::string>{});
    const std::string line = amp_->FirstLine();
    int port = 0;
    if (std::sscanf(line.c_str(), "tcp 127.0.0.1:%d", &port) != 1) return false;
    const wfs::path shell = root_ / "shell";
    wfs::create_directories(shell / "RSC");
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      wfs::copy_file(bin / "RSC" / m, shell / "RSC" / m);
    wfs::copy_file(wfs::path(v9test::SourceDir()) / "resources/lang/user.ini", shell / "RSC/user.ini");
    wfs::copy_file(bin / "REGISTRY.INI", shell / "REGISTRY.INI");
    std::vector<std::string> env = env_;
    env.push_back("V9_QLI_TARGET=tcp:127.0.0.1:" + std::to_string(port));
    motiq_ = std::make_unique<HelperProcess>(
        (bin / "motiq").string(),
        std::vector<std::string>{"--headless", "--program-folder", shell.string(), "--plugin",
                                 (bin / "libV9_Bench.so").string()},
        env);
    // The pipe is there once the plug-in's main frame is.
    for (int i = 0; i < 200; ++i) {
      std::error_code ec;
      for (const auto& e : wfs::directory_iterator(runtime_, ec))
        if (e.path().filename().string().find("WDLComChannel") != std::string::npos) return true;
      ::poll(nullptr, 0, 100);
    }
    return false;
  }

  std::unique_ptr<HelperProcess> amp_, motiq_;

  wfs::path root_, runtime_;
  std::vector<std::string> env_;
};

TEST_F(WardlokProcessTest, ASecondInstanceEndsSilentlyAndTheFirstClosesOnSigterm) {
  // With the plug-in's relay, so that the first one's start-up read succeeds.
  ASSERT_TRUE(StartRelay("")) << "v9amp or motiq did not start";
  WardlokProcess first(root_, env_);
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitForLine("ready")) << first.Output();
  EXPECT_TRUE(wfs::is_regular_file(LogFolder() / "Wardlok.log"));
  WardlokProcess second(root_, env_);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Output(), "end 1\n");  // no box, no window
  ASSERT_TRUE(first.WaitForLine("state 1")) << first.Output();
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
  // No failure's box (the exit question, answered OK, is the only one).
  EXPECT_EQ(first.Output().find("box 0030"), std::string::npos) << first.Output();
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

TEST_F(WardlokProcessTest, TheStartUpReadGoesThroughThePluginsRelayToTheAmplifier) {
  ASSERT_TRUE(StartRelay("")) << "v9amp or motiq did not start";
  WardlokProcess loader(root_, env_);
  ASSERT_TRUE(loader.Started());
  ASSERT_TRUE(loader.WaitForLine("state 1")) << loader.Output();  // read, waiting for the login
  EXPECT_EQ(loader.Output().find("box "), std::string::npos) << loader.Output();
  loader.Signal(SIGTERM);
  EXPECT_EQ(loader.Wait(), 0);
}

TEST_F(WardlokProcessTest, AFaultOfTheRelayShowsItsMessageAndEndsWithoutAQuestion) {
  ASSERT_TRUE(StartRelay("bad-crc")) << "v9amp or motiq did not start";
  WardlokProcess loader(root_, env_);
  ASSERT_TRUE(loader.Started());
  EXPECT_EQ(loader.Wait(), 0);
  const std::string& out = loader.Output();
  const std::string crc(reinterpret_cast<const char*>(u8"box 0030 サーボアンプとの通信中にCRCエラーを検出しました。"));
  EXPECT_NE(out.find(crc), std::string::npos) << out;
  EXPECT_EQ(out.find("state 1"), std::string::npos) << out;
  EXPECT_EQ(out.find(reinterpret_cast<const char*>(u8"終了します")), std::string::npos) << out;  // no exit question
}

}  // namespace
