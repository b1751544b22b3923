// The safety loader's window and basic-settings dialog on screen (Qt's
// offscreen platform), with their screenshots in <build>/screenshots/.
#include <QImage>
#include <stdlib.h>

#include <filesystem>

#include "emulator/amplifier.h"
#include "link/amplifier/link_reset.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "resources/wdl/ids.h"
#include "safety/basic_settings.h"
#include "safety/com_sender.h"
#include "safety/image_view.h"
#include "safety/main_frame.h"
#include "safety/wardlok_doc.h"
#include "safety/wardlok_view.h"
#include "shell/wdl_com_server.h"
#include "tests/platform/fw/qt/fixture.h"

namespace {

// Opens the loader's real frame, document and view inside the test process, on resources from the
// built WDL0411.DLL. The tests reach the panes through the frame's splitter: row 0 holds the form,
// row 1 the picture.
class WardlokScreensTest : public fwqt_test::QtFixture {
 protected:
  // Hides the base's static function of the same name, so the base has to be called by hand. The
  // grid control and its painter are registered once for the suite, before a test opens a window
  // with a grid.
  static void SetUpTestSuite() {
    QtFixture::SetUpTestSuite();
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
  }
  void SetUp() override {
    module_ = win::LoadModule((std::filesystem::path(v9test::BinDir()) / "RSC/WDL0411.DLL").string());
    ASSERT_TRUE(module_);
    // Has to come before OpenWindow, whose template names its resources by id only.
    fw::AfxSetResourceHandle(module_);
  }
  // The application object is shared by the tests, so its main window pointer is cleared first.
  // The resource handle is reset before the module is freed, so that it does not name an unloaded
  // module.
  void TearDown() override {
    fwqt_test::App().m_pMainWnd = nullptr;
    QtFixture::TearDown();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  // The loader's window as the program opens it: its frame (null when the
  // document did not open), `doc` its document.
  static CMainFrame* OpenWindow(fw::CDocument*& doc) {
    auto* tmpl = new fw::CSingleDocTemplate(wdl::IDR_MAINFRAME, FW_RUNTIME_CLASS(CWardlokDoc),
                                            FW_RUNTIME_CLASS(CMainFrame), FW_RUNTIME_CLASS(CWardlokView));
    fwqt_test::App().AddDocTemplate(tmpl);
    doc = tmpl->OpenDocumentFile(nullptr);
    // The frame is taken from the application's main window. A main window of another class also
    // gives null, so callers check both `doc` and the frame.
    return doc ? dynamic_cast<CMainFrame*>(fwqt_test::App().m_pMainWnd) : nullptr;
  }
  win::ModuleHandle module_ = 0;
};

TEST_F(WardlokScreensTest, TheWindowWithAPictureAndTheBasicSettings) {
  fw::CDocument* doc = nullptr;
  CMainFrame* frame = OpenWindow(doc);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(frame, nullptr);
  auto* picture = dynamic_cast<CImageView*>(frame->m_wndSplitter.GetPane(1, 0));
  ASSERT_NE(picture, nullptr);
  const std::string png =
      (std::filesystem::path(v9test::BinDir()) / "RSC/SFParameterInfo/0411/sf_speed.png").string();
  picture->LoadPicture(png.c_str());
  EXPECT_FALSE(picture->Image().IsNull());
  frame->ShowWindow(fw::SW_SHOWNORMAL);
  fw::PumpUntilIdle();
  fw::qt::Sync();
  const QImage window = Shot(frame, "wardlok_window");
  EXPECT_EQ(frame->GetWindowRect().Width(), 800);
  EXPECT_FALSE(window.isNull());

  CWDLComSender sender;
  CBackParam dlg(sender, 1, 1, 9999, frame);
  bool shown = false;
  // Has to be set before DoModal, which does not return until the dialog is closed. The click on
  // Cancel in here is what ends it, and gives the IDCANCEL expected below.
  fw::qt::SetModalObserver([&](fw::CWnd* d) {
    fw::qt::Sync();
    Shot(d, "wardlok_basic_settings");
    shown = true;
    fw::input::Click(d, fw::IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
  // The observer holds a reference to the local `shown`, so it is taken out before the test
  // returns.
  fw::qt::SetModalObserver(nullptr);
  EXPECT_TRUE(shown);
  doc->OnCloseDocument();
}

// The pictures the loader ships were taller than its picture pane at the
// window's start size: only their top showed.
TEST_F(WardlokScreensTest, EveryShippedPictureWasTallerThanThePictureRowAtTheStartSize) {
  fw::CDocument* doc = nullptr;
  CMainFrame* frame = OpenWindow(doc);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(frame, nullptr);
  frame->ShowWindow(fw::SW_SHOWNORMAL);
  fw::qt::Sync();  // laid out, the start-up read (no server here) not run
  auto* picture = dynamic_cast<CImageView*>(frame->m_wndSplitter.GetPane(1, 0));
  ASSERT_NE(picture, nullptr);
  // Measured once, before a picture is loaded; the same pane is the limit for all of them.
  const fw::CRect pane = picture->GetClientRect();
  int pictures = 0;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(v9test::BinDir()) / "RSC/SFParameterInfo/0411")) {
    SCOPED_TRACE(e.path().filename().string());
    picture->LoadPicture(e.path().string().c_str());
    ASSERT_FALSE(picture->Image().IsNull());
    fw::CClientDC dc(picture);
    // The size as drawn is compared, not the image's own pixel size, and both width and height
    // have to fit the pane.
    const fw::CSize drawn = picture->DrawnSize(&dc);
    EXPECT_LE(drawn.cx, pane.Width()) << pane.Width() << " x " << pane.Height();
    EXPECT_LE(drawn.cy, pane.Height()) << pane.Width() << " x " << pane.Height();
    ++pictures;
  }
  // An empty folder would run the loop zero times and pass without having checked anything; the
  // count rules that out.
  EXPECT_EQ(pictures, 5);
  doc->OnCloseDocument();
}

// The form after the start-up read and a login, with an edited setting, one
// flagged out of its range and the picture of the selected row; and the
// progress dialog of the read.
TEST_F(WardlokScreensTest, TheFormWithTheAmplifiersValuesAndTheProgressDialog) {
  namespace sfs = std::filesystem;
  // The table, the clips and the pictures go under the suite's folder at the same relative paths
  // as in the build. Existing copies are overwritten, since copy_file otherwise fails on files
  // left by an earlier run.
  const sfs::path bin = v9test::BinDir(), folder = SuiteFolder();
  sfs::create_directories(folder / "RSC/SFParameterInfo/0411");
  for (const char* f : {"RSC/V9_SFP000411.tbl", "amp2pc.avi", "pc2amp.avi"})
    sfs::copy_file(bin / f, folder / f, sfs::copy_options::overwrite_existing);
  for (const auto& e : sfs::directory_iterator(bin / "RSC/SFParameterInfo/0411"))
    sfs::copy_file(e.path(), folder / "RSC/SFParameterInfo/0411" / e.path().filename(),
                   sfs::copy_options::overwrite_existing);
  ::unsetenv("V9_QLI_TARGET");
  // A runtime folder of its own: no other test's pipe of the same name.
  std::string runtime = (sfs::temp_directory_path() / "v9wardlok-qt-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `runtime` holds the real folder name only after this
  // call.
  ASSERT_TRUE(::mkdtemp(runtime.data()));
  ::setenv("V9_RUNTIME_DIR", runtime.c_str(), 1);
  // The link and the in-process amplifier outlive a single test, so both are reset here and again
  // at the end.
  PrdLink_Reset();
  emu::InProcessAmplifier().Reset();
  CWDLComServer server;
  // The server's waits do nothing, so the read takes no real time over them.
  server.SetWait([](std::uint32_t) {});
  // Started once V9_RUNTIME_DIR is set and before the window's messages are pumped, because the
  // start-up read needs a server to answer it.
  ASSERT_TRUE(server.Start(nullptr));

  int progress = 0;
  fw::qt::SetModalObserver([&](fw::CWnd* d) {
    // Only the first modal dialog is photographed, but each one is counted. The count of 1 checked
    // after the read therefore also shows that no message box followed the progress dialog.
    if (progress++ == 0) {
      fw::qt::Sync();
      Shot(d, "wardlok_progress");
    }
  });
  fw::CDocument* doc = nullptr;
  CMainFrame* frame = OpenWindow(doc);
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(frame, nullptr);
  auto* view = dynamic_cast<CWardlokView*>(frame->m_wndSplitter.GetPane(0, 0));
  ASSERT_NE(view, nullptr);
  frame->ShowWindow(fw::SW_SHOWNORMAL);
  fw::PumpUntilIdle();  // the start-up read
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(static_cast<CWardlokDoc*>(doc)->uiState, 1);
  fw::qt::Sync();
  Shot(frame, "wardlok_form_read");

  // OnPasswordEntered takes no argument, so the text has to be in the edit before it is called. An
  // accepted password moves the state from 1, waiting for the login, to 3.
  view->m_edtPassword.SetWindowText("0000");
  view->OnPasswordEntered();
  EXPECT_EQ(static_cast<CWardlokDoc*>(doc)->uiState, 3);
  CWardlokDoc* wdoc = static_cast<CWardlokDoc*>(doc);
  // Both names have to be in the table: a negative result of the search would become a huge index
  // through the cast. The entries are copies, so their grid rows stay as they were before the
  // edits.
  const SfParamEntry sf05 = wdoc->GetEntries()[static_cast<std::size_t>(wdoc->FindEntryByName("SF05"))];
  const SfParamEntry sf03 = wdoc->GetEntries()[static_cast<std::size_t>(wdoc->FindEntryByName("SF03"))];
  // The cell is filled and the edit handler called by hand, as no real typing takes place. Mind
  // the order of arguments: SetTextMatrix takes row then column, OnSettingEdited column then row.
  view->m_grdSettings.SetTextMatrix(sf05.gridRow, CWardlokView::kSettingColumn, "2500");
  view->OnSettingEdited(CWardlokView::kSettingColumn, sf05.gridRow, "2500");
  view->m_grdSettings.SetTextMatrix(sf03.gridRow, CWardlokView::kSettingColumn, "99");
  view->OnSettingEdited(CWardlokView::kSettingColumn, sf03.gridRow, "99");
  // Nothing in this test calls LoadPicture, so the image checked below has to come from selecting
  // this row.
  view->m_grdSettings.SetRow(sf05.gridRow);
  fw::PumpUntilIdle();
  fw::qt::Sync();
  const QImage form = Shot(frame, "wardlok_form_edited");
  EXPECT_FALSE(form.isNull());
  auto* picture = dynamic_cast<CImageView*>(frame->m_wndSplitter.GetPane(1, 0));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->Image().IsNull());
  // Taken out while `progress`, which it refers to, is still alive.
  fw::qt::SetModalObserver(nullptr);
  wdoc->abortFlag = 1;  // no exit question
  doc->OnCloseDocument();
  // Stopped only after the document is closed, and before its runtime folder is deleted.
  server.Stop();
  PrdLink_Reset();
  emu::InProcessAmplifier().Reset();
  ::unsetenv("V9_RUNTIME_DIR");
  std::error_code ec;
  sfs::remove_all(runtime, ec);
}

}  // namespace
