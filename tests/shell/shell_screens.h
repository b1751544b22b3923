/*
 * Starts the plug-in from a temporary program folder filled with its resource libraries and
 * minimal settings, then lets a test run its dialogs modally and picture them. SetUp has to write
 * the files and set the program folder before InitInstance. The host application must be set
 * before InitDocument. TearDown undoes this in stages.
 */
#pragma once
// The plug-in started in a private program folder for screen tests of the
// shell's dialogs on Qt's offscreen platform.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/fw/doctemplate.h"
#include "shell/motiq_app.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {

namespace fs = std::filesystem;
class ShellScreens : public QtFixture {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Tests within one process share the name,
    // hence the copies that overwrite.
    root_ = fs::temp_directory_path() / ("v9shellqt-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "RSC");
    const fs::path bin = v9test::BinDir();
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m, fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root_ / "RSC/user.ini",
                  fs::copy_options::overwrite_existing);
    std::ofstream(root_ / "V9_SERVO.SET") << "SERVO\ncaption\nVEL, COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";
    std::ofstream(root_ / "Motiq.INI") << "[Motiq]\nEQX=1\n";
    win::SetProgramFolder(root_.string());
    ASSERT_TRUE(V9::theApp.InitInstance());
    V9::theApp.SetHost(&App());
    V9::theApp.InitDocument();
  }
  void TearDown() override {
    // Documents are closed first, while the host and the plug-in are both still up.
    for (fw::CDocTemplate* t : App().GetDocTemplates()) t->CloseAllDocuments(true);
    QtFixture::TearDown();
    V9::theApp.ExitInstance();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the dialog, pictures it once it is up, and closes it with `end`.
  QImage Show(fw::CDialog& dlg, const std::string& name, const std::function<void(fw::CWnd*)>& before = {}) {
    QImage shot;
    // DoModal blocks, so the picture is taken from the second callback while the dialog is open;
    // EndDialog there lets RunModal return.
    RunModal([&] { return dlg.DoModal(); },
             [&](fw::CWnd* d) {
               if (before) before(d);
               fw::qt::Sync();
               shot = Shot(d, name);
               static_cast<fw::CDialog*>(d)->EndDialog(fw::IDCANCEL);
             });
    return shot;
  }

  fs::path root_;
};

}  // namespace fwqt_test
