// The safety loader as a real process, headless: one instance at a time
// through the mutex, a killed instance's mutex taken over, a damaged
// installed file refused with message 433, the log folder made at start; and
// with the plug-in's relay in a headless motiq and the amplifier emulator
// v9amp: the start-up read, a loader whose tool variable is no plain process
// id, which reaches no tool, and a fault of the relay, which ends the program
// after its message without a question.
#include <poll.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/safety/program_process.h"
#include "tests/support/test_paths.h"
#include "tests/support/v9amp_process.h"

namespace {

namespace wfs = std::filesystem;

wfs::path WardlokTemp(const char* stem) {
  std::string t = (wfs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(t.data())) std::abort();
  return t;
}

// One Wardlok of a private program folder.
class WardlokProcess : public ProgramProcess {
 public:
  WardlokProcess(const wfs::path& folder, const std::vector<std::string>& env)
      : ProgramProcess((folder / "Wardlok").string(), {}, env) {}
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
    std::vector<std::string> amp_options;
    if (!fault.empty()) amp_options.push_back("--safety-fault=" + fault);
    amp_ = std::make_unique<v9test::V9ampProcess>(amp_options);
    if (amp_->target().empty()) return false;
    const wfs::path shell = root_ / "shell";
    wfs::create_directories(shell / "RSC");
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      wfs::copy_file(bin / "RSC" / m, shell / "RSC" / m);
    wfs::copy_file(wfs::path(v9test::SourceDir()) / "resources/lang/user.ini", shell / "RSC/user.ini");
    wfs::copy_file(bin / "REGISTRY.INI", shell / "REGISTRY.INI");
    std::vector<std::string> env = env_;
    env.push_back("V9_QLI_TARGET=" + amp_->target());
    motiq_ = std::make_unique<ProgramProcess>(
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

  std::unique_ptr<v9test::V9ampProcess> amp_;
  std::unique_ptr<ProgramProcess> motiq_;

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

// The fault: a loader whose tool variable held the serving tool's id with
// more after it was taken for one started by hand and read that tool's
// amplifier. It ends after the link's message, nothing read.
TEST_F(WardlokProcessTest, AMalformedToolVariableReachesNoToolAndEndsAfterItsMessage) {
  ASSERT_TRUE(StartRelay("")) << "v9amp or motiq did not start";
  std::vector<std::string> env = env_;
  env.push_back("V9_WDL_TOOL=" + std::to_string(motiq_->Pid()) + "x");
  WardlokProcess loader(root_, env);
  ASSERT_TRUE(loader.Started());
  // Its output ends before any read was answered (a loader that read would
  // wait for the login).
  ASSERT_FALSE(loader.WaitForLine("state 1")) << loader.Output();
  EXPECT_EQ(loader.Wait(), 0);
  EXPECT_NE(loader.Output().find(reinterpret_cast<const char*>(u8"box 0030 通信異常を検知しました。")), std::string::npos)
      << loader.Output();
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
