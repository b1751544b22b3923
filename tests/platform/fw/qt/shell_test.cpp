// The real loader shell with the series plug-in, shown through the Qt
// presentation on the offscreen platform: its main window and menus come up
// (pictures in <build>/screenshots/shell-*), where the settings place it, and
// it closes as a person closes it, storing its placement.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"

#ifdef V9_HAVE_SHELL

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;

fs::path MakeTemp(const char* stem) {
  std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(t.data())) std::abort();
  return t;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ShellOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTemp("v9fwqt-shell");
    runtime_ = MakeTemp("v9fwqt-shell-rt");
    const fs::path bin = v9test::BinDir();
    fs::create_directories(root_ / "RSC");
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m);
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root_ / "RSC/user.ini");
    fs::copy_file(bin / "REGISTRY.INI", root_ / "REGISTRY.INI");
    // The presentation is found in the program folder.
    fs::create_symlink(bin / "libv9fw_qt.so", root_ / "libv9fw_qt.so");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove_all(runtime_, ec);
  }

  // Runs the shell until its pictures are taken; it then closes itself. The exit code.
  int Run(const fs::path& shots) {
    const fs::path bin = v9test::BinDir();
    const std::string cmd = "env QT_QPA_PLATFORM=offscreen V9_QT_SNAPSHOT='" + shots.string() +
                            "' V9_QT_SNAPSHOT_QUIT=1 V9_RUNTIME_DIR='" + runtime_.string() + "' timeout 60 '" +
                            (bin / "motiq").string() + "' --program-folder '" + root_.string() + "' --plugin '" +
                            (bin / "libV9_Bench.so").string() + "' > '" + (root_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    output_ = ReadAll(root_ / "out.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_, runtime_;
  std::string output_;
};

TEST_F(ShellOnScreen, MainWindowAndMenusShowAndTheShellClosesAsAPersonClosesIt) {
  const fs::path shots = root_ / "shots";
  ASSERT_EQ(Run(shots), 0) << output_;
  // The main window, big enough and drawn.
  const QImage main(QString::fromStdString((shots / "window-0.png").string()));
  ASSERT_FALSE(main.isNull()) << output_;
  EXPECT_GE(main.width(), 600);
  EXPECT_GE(main.height(), 400);
  EXPECT_GT(CountNot(main, main.pixel(main.width() / 2, main.height() / 2)), 200);
  // Its menus, each asked for its state before it opened.
  int menus = 0;
  for (; fs::exists(shots / ("menu-" + std::to_string(menus) + ".png")); ++menus)
    EXPECT_FALSE(QImage(QString::fromStdString((shots / ("menu-" + std::to_string(menus) + ".png")).string())).isNull());
  EXPECT_GE(menus, 3);
  // Keep the pictures with the build's other screenshots.
  const std::string dir = ScreenshotDir();
  for (const auto& e : fs::directory_iterator(shots))
    fs::copy_file(e.path(), fs::path(dir) / ("shell-" + e.path().filename().string()), fs::copy_options::overwrite_existing);
  // Closing stored the window's placement.
  const std::string ini = ReadAll(root_ / "Motiq.INI");
  EXPECT_NE(ini.find("MainWndW"), std::string::npos) << ini;
}

TEST_F(ShellOnScreen, TheStoredPlacementIsWhereTheWindowComesUp) {
  std::ofstream(root_ / "Motiq.INI") << "[Display]\r\nMainWndZoomed=0\r\nMainWndX=40\r\nMainWndY=30\r\nMainWndW=700\r\n"
                                        "MainWndH=520\r\n";
  const fs::path normal = root_ / "normal";
  ASSERT_EQ(Run(normal), 0) << output_;
  const QImage img(QString::fromStdString((normal / "window-0.png").string()));
  ASSERT_FALSE(img.isNull()) << output_;
  // The picture is the window without the frame the window manager draws.
  const int e = fw::GetSystemMetrics(fw::SM_CXFRAME), cap = fw::GetSystemMetrics(fw::SM_CYCAPTION);
  EXPECT_EQ(img.width(), 700 - 2 * e);
  EXPECT_EQ(img.height(), 520 - 2 * e - cap);
  // Stored maximised, it comes up maximised: as big as the screen allows.
  std::ofstream(root_ / "Motiq.INI") << "[Display]\r\nMainWndZoomed=1\r\n";
  const fs::path zoomed = root_ / "zoomed";
  ASSERT_EQ(Run(zoomed), 0) << output_;
  const QImage big(QString::fromStdString((zoomed / "window-0.png").string()));
  ASSERT_FALSE(big.isNull()) << output_;
  EXPECT_GT(big.width(), img.width());
  EXPECT_NE(ReadAll(root_ / "Motiq.INI").find("MainWndZoomed=1"), std::string::npos);
}

}  // namespace
}  // namespace fwqt_test

#endif
