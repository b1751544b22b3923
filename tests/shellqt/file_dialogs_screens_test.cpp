// The new-document, amplifier-type, data-source and close dialogs on screen,
// from the plug-in's own templates (pictures in <build>/screenshots/).
#include <QAbstractButton>
#include <QListView>
#include <filesystem>
#include <fstream>

#include "platform/fw/controls.h"
#include "platform/fw/doctemplate.h"
#include "shell/file_dialogs.h"
#include "shell/motiq_app.h"
#include "tests/fwqt/fixture.h"

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;
using namespace mqd9;

// Starts the application on a private program folder for each test and pictures its dialogs from
// inside their modal loops. SetUp fills the folder before it starts the application, and TearDown
// closes the documents and the application before it deletes that folder. The tests go through
// Show, which hands back the picture after the dialog has ended, so their checks run with no modal
// loop open.
class FileDialogScreens : public QtFixture {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("v9shellqt-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "RSC");
    const fs::path bin = V9_BIN_DIR;
    for (const char* m : {"mqd90411.DLL", "Oth90411.DLL", "prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m, fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(V9_SOURCE_DIR) / "resources/lang/user.ini", root_ / "RSC/user.ini",
                  fs::copy_options::overwrite_existing);
    std::ofstream(root_ / "V9_SERVO.SET") << "SERVO\ncaption\nVEL, COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";
    std::ofstream(root_ / "Motiq.INI") << "[Motiq]\nEQX=1\n";
    win::SetProgramFolder(root_.string());
    ASSERT_TRUE(V9::theApp.InitInstance());
    V9::theApp.SetHost(&App());
    V9::theApp.InitDocument();
  }
  void TearDown() override {
    for (fw::CDocTemplate* t : App().GetDocTemplates()) t->CloseAllDocuments(true);
    QtFixture::TearDown();
    V9::theApp.ExitInstance();
    // With an error code given, a removal that fails is ignored instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs the dialog, pictures it once it is up, and closes it with `end`.
  QImage Show(fw::CDialog& dlg, const std::string& name, const std::function<void(fw::CWnd*)>& before = {}) {
    QImage shot;
    RunModal([&] { return dlg.DoModal(); },
             [&](fw::CWnd* d) {
               if (before) before(d);
               // Comes after `before`, so that whatever that callback changed is painted when the
               // picture is taken.
               fw::qt::Sync();
               shot = Shot(d, name);
               static_cast<fw::CDialog*>(d)->EndDialog(fw::IDCANCEL);
             });
    return shot;
  }

  fs::path root_;
};

TEST_F(FileDialogScreens, NewDocumentListWithItsIcons) {
  CUieFileNewDlg dlg;
  int items = 0;
  const QImage img = Show(dlg, "filenew", [&](fw::CWnd* d) {
    // Counted while the dialog is up, as Show returns only after it has ended.
    items = static_cast<fw::CListCtrl*>(d->GetDlgItem(IDC_FILENEW_LIST))->GetItemCount();
  });
  EXPECT_EQ(items, 5);  // parameters, positioning data, both traces, servo analysis
  ASSERT_FALSE(img.isNull());
  // The pixel near the corner stands for the background, so a blank dialog would stay far below
  // 2000.
  EXPECT_GT(CountNot(img, img.pixel(2, 2)), 2000);
}

TEST_F(FileDialogScreens, AmplifierTypeDataSourceAndClose) {
  CUieAmpSelDlg amp;
  EXPECT_FALSE(Show(amp, "ampsel").isNull());
  CUieFileAmpDlg source;
  EXPECT_FALSE(Show(source, "fileamp").isNull());
  CUieFileCloseDlg close;
  close.m_strName = "PARAM1.V9P";
  close.m_bFileModified = true;
  close.m_bAmpNotSent = true;
  const QImage img = Show(close, "fileclose");
  ASSERT_FALSE(img.isNull());
}

}  // namespace
}  // namespace fwqt_test
