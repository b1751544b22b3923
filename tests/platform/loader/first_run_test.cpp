// The main job as a new user runs it: a program folder as the build lays it
// out, the amplifier emulator v9amp on TCP, and motiq pointed at it as
// scripts/run.sh points it, reading parameters from the amplifier; and the
// windows of such a run (the built-in amplifier): cascading, saving as.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tests/platform/loader/motiq_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/v9amp_process.h"

namespace {

class FirstRunTest : public MotiqTest {
 protected:
  void SetUp() override {
    MotiqTest::SetUp();
    // Everything the build lays into the program folder but the programs and
    // the user's own files, which come as the build first lays them down.
    const fs::path bin = v9test::BinDir();
    for (const auto& entry : fs::recursive_directory_iterator(bin)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".TBL" && ext != ".MNT" && ext != ".avi" && ext != ".png" && ext != ".bmp") continue;
      const fs::path to = root_ / fs::relative(entry.path(), bin);
      fs::create_directories(to.parent_path());
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
  }

  // A parameter set read from station 1, then the documents.
  MotiqRun ReadParametersFrom(const std::string& target) {
    return RunOn(target, "dialog RUN\ncall upload 1 .V9P\ndocuments\n");
  }
};

TEST_F(FirstRunTest, ANewProgramFolderReachesTheEmulatorAndReadsParameters) {
  v9test::V9ampProcess amp;
  ASSERT_FALSE(amp.target().empty()) << "v9amp did not start";
  InstallDefaults();
  const MotiqRun run = ReadParametersFrom(amp.target());
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_TRUE(run.Has("call upload = 0")) << run.Text();
  EXPECT_TRUE(run.Has("dialog 248 [通信中] -> RUN")) << run.Text();
  EXPECT_TRUE(run.Has("document 130 CPrmNewEditDoc")) << run.Text();
  EXPECT_FALSE(run.Has("box ")) << run.Text();
}

// Without the files the same read fails at once: nothing else makes them.
TEST_F(FirstRunTest, WithoutTheInstalledFilesTheReadCannotOpenTheSetupFile) {
  v9test::V9ampProcess amp;
  ASSERT_FALSE(amp.target().empty()) << "v9amp did not start";
  const MotiqRun run = ReadParametersFrom(amp.target());
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  EXPECT_TRUE(run.Has("ファイルを開くことができません。")) << run.Text();
  EXPECT_FALSE(run.Has("document 130 CPrmNewEditDoc")) << run.Text();
}

// The fault: cascading kept the windows' sizes, so a large one's close
// button ended outside the document area.
TEST_F(FirstRunTest, CascadeSizesTheWindowsToFitTheArea) {
  InstallDefaults();
  // The historical trace's window and a parameter set's read from the amplifier.
  const MotiqRun run = Run("command 32810\ndialog RUN\ncall upload 1 .V9P\ncommand 57648\nchildren\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  const int at = run.Find("area ");
  ASSERT_GE(at, 0) << run.Text();
  int area_w = 0, area_h = 0;
  std::istringstream(run.lines[static_cast<std::size_t>(at)].substr(5)) >> area_w >> area_h;
  ASSERT_GT(area_w, 200);
  std::vector<std::array<int, 4>> rects;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < run.lines.size(); ++i) {
    const std::string& l = run.lines[i];
    if (l.rfind("child [", 0) != 0) break;
    std::array<int, 4> r{};
    std::istringstream(l.substr(l.find("] ") + 2)) >> r[0] >> r[1] >> r[2] >> r[3];
    rects.push_back(r);
    EXPECT_NE(l.find(" normal"), std::string::npos) << l;
  }
  ASSERT_EQ(rects.size(), 2u) << run.Text();
  for (const auto& r : rects) {
    EXPECT_GE(r[0], 0);
    EXPECT_GE(r[1], 0);
    EXPECT_LE(r[0] + r[2], area_w) << run.Text();
    EXPECT_LE(r[1] + r[3], area_h) << run.Text();
  }
  // One step apart, each as large as the step leaves.
  EXPECT_EQ(std::abs(rects[1][0] - rects[0][0]), 24);
  EXPECT_EQ(rects[0][2], area_w - 24);
  EXPECT_EQ(rects[0][3], area_h - 24);
}

TEST_F(FirstRunTest, SaveAsGoesThroughThePluginsSelection) {
  InstallDefaults();
  const std::string target = (root_ / "read.V9P").string();
  const MotiqRun run = Run("dialog RUN\ncall upload 1 .V9P\nfile " + target + "\ncommand 57604\ndocuments\n");
  ASSERT_EQ(run.exit_code, 0) << run.Text();
  // The document's own kind and CSV, as the plug-in offers them.
  const int at = run.Find("file dialog save name [Para");
  ASSERT_GE(at, 0) << run.Text();
  EXPECT_NE(run.lines[static_cast<std::size_t>(at)].find(
                "] filter [パラメータ (*.V9P)|*.V9P|カンマ区切り形式(*.CSV)|*.CSV|]"),
            std::string::npos)
      << run.Text();
  const int doc = run.Find("document 130 CPrmNewEditDoc [read.V9P");
  ASSERT_GE(doc, 0) << run.Text();
  EXPECT_NE(run.lines[static_cast<std::size_t>(doc)].find("[" + target + "]"), std::string::npos) << run.Text();
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
