// The real loader shell with the series plug-in, shown through the Qt
// presentation on the offscreen platform: its main window and menus come up
// (pictures in <build>/screenshots/shell-*), and it closes as a person closes
// it, storing its placement.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture.h"

#ifdef V9_HAVE_SHELL

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;

fs::path MakeTemp(const char* stem) {
  std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(t.data())) std::abort();
  return t;
}

TEST(ShellOnScreen, MainWindowAndMenusShowAndTheShellClosesAsAPersonClosesIt) {
  const fs::path root = MakeTemp("v9fwqt-shell");
  const fs::path runtime = MakeTemp("v9fwqt-shell-rt");
  const fs::path bin = V9_BIN_DIR;
  fs::create_directories(root / "RSC");
  for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
    fs::copy_file(bin / "RSC" / m, root / "RSC" / m);
  fs::copy_file(fs::path(V9_SOURCE_DIR) / "resources/lang/user.ini", root / "RSC/user.ini");
  fs::copy_file(bin / "REGISTRY.INI", root / "REGISTRY.INI");
  // The presentation is found in the program folder.
  fs::create_symlink(bin / "libv9fw_qt.so", root / "libv9fw_qt.so");
  const fs::path shots = root / "shots";
  const std::string cmd = "env QT_QPA_PLATFORM=offscreen V9_QT_SNAPSHOT='" + shots.string() +
                          "' V9_QT_SNAPSHOT_QUIT=1 V9_RUNTIME_DIR='" + runtime.string() + "' timeout 60 '" +
                          (bin / "motiq").string() + "' --program-folder '" + root.string() + "' --plugin '" +
                          (bin / "libV9_Bench.so").string() + "' > '" + (root / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream out(root / "out.txt");
  std::stringstream text;
  text << out.rdbuf();
  ASSERT_TRUE(WIFEXITED(status)) << text.str();
  EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();

  // The main window, big enough and drawn.
  const QImage main(QString::fromStdString((shots / "window-0.png").string()));
  ASSERT_FALSE(main.isNull()) << text.str();
  EXPECT_GE(main.width(), 600);
  EXPECT_GE(main.height(), 400);
  EXPECT_GT(CountNot(main, main.pixel(main.width() / 2, main.height() / 2)), 200);
  // Its menus, each asked for its state before it opened.
  int menus = 0;
  for (; fs::exists(shots / ("menu-" + std::to_string(menus) + ".png")); ++menus) {
    const QImage m(QString::fromStdString((shots / ("menu-" + std::to_string(menus) + ".png")).string()));
    EXPECT_FALSE(m.isNull());
  }
  EXPECT_GE(menus, 3);
  // Keep the pictures with the build's other screenshots.
  const std::string dir = ScreenshotDir();
  for (const auto& e : fs::directory_iterator(shots))
    fs::copy_file(e.path(), fs::path(dir) / ("shell-" + e.path().filename().string()), fs::copy_options::overwrite_existing);

  // Closing stored the window's placement.
  std::ifstream ini(root / "Motiq.INI");
  std::stringstream ini_text;
  ini_text << ini.rdbuf();
  EXPECT_NE(ini_text.str().find("MainWndW"), std::string::npos) << ini_text.str();

  std::error_code ec;
  fs::remove_all(root, ec);
  fs::remove_all(runtime, ec);
}

}  // namespace
}  // namespace fwqt_test

#endif
