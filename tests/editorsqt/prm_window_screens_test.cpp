// The parameter window on screen: as it opens on the first function group,
// in the page list, and its printout.
#include <QApplication>
#include <QImage>

#include <filesystem>

#include "editors/editor_docs.h"
#include "platform/fw/fw.h"
#include "platform/fw/qt/qt.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "shell/file_dialogs.h"
#include "tests/fwqt/fixture.h"
#include "tests/link/parameter_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

namespace {

// Builds a parameter window inside a real main frame, without a display, and checks what it paints
// and prints. The backend, the application object and the grid control are set up once for the
// suite, while the resource module, the main frame and its menus are made anew for each test.
// NewWindow opens a document through the shared template and gives the tests its view, which they
// drive by tree selections and commands. TearDown undoes this in order, the resource module going
// last.
class PrmWindowScreens : public ParaFolderTest {
 protected:
  static void SetUpTestSuite() {
    // Qt reads the platform name when its application object is constructed, so this comes before
    // App().
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(fw::qt::InstallBackend());
    fwqt_test::App();
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
  }
  void SetUp() override {
    ParaFolderTest::SetUp();
    Write("Motiq.INI", "[Motiq]\nNewFileNeedSave=0\n");
    module_ = win::LoadModule(Path("RSC/mqd90411.DLL"));
    ASSERT_TRUE(module_);
    // Makes the loaded DLL the source of resources before the frame and the template, which are
    // looked up by resource ids.
    fw::AfxSetResourceHandle(module_);
    main_ = new fw::CMDIFrameWnd;
    ASSERT_TRUE(main_->CreateFrame("Servobench", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, fw::CRect(0, 0, 1100, 780),
                                   nullptr, 0));
    fwqt_test::App().m_pMainWnd = main_;
    // A menu bar with the File and Window menus, as the shell's.
    bar_.CreateMenu();
    file_.CreatePopupMenu();
    file_.AppendMenu(fw::MF_STRING, fw::ID_FILE_SAVE, "上書き保存(&S)");
    file_.AppendMenu(fw::MF_STRING, fw::ID_FILE_PRINT, "印刷(&P)...");
    window_.CreatePopupMenu();
    window_.AppendMenu(fw::MF_STRING, fw::CMDIFrameWnd::kWindowCommandFirst, "重ねて表示(&C)");
    bar_.AppendMenu(fw::MF_POPUP, &file_, "ファイル(&F)");
    bar_.AppendMenu(fw::MF_POPUP, &window_, "ウィンドウ(&W)");
    main_->SetMenu(&bar_);
    CPrmChildFrame::SetInfoPaneClass(FW_RUNTIME_CLASS(CPrmParamInfo));
    // One template for the program's application object.
    static fw::CMultiDocTemplate* tmpl = [] {
      auto* t = new fw::CMultiDocTemplate(mqd9::IDR_PRM_DOC, FW_RUNTIME_CLASS(CPrmNewEditDoc),
                                          FW_RUNTIME_CLASS(CPrmChildFrame), FW_RUNTIME_CLASS(CPrmNewEditView));
      // The initialiser of the static runs once per process. Later tests reuse the pointer, so the
      // application does not gain another template with each SetUp.
      fwqt_test::App().AddDocTemplate(t);
      return t;
    }();
    tmpl_ = tmpl;
  }
  void TearDown() override {
    // Documents close while the main frame and the resources still exist. The resource handle is
    // cleared before FreeModule, so the framework is not left pointing at an unloaded module.
    tmpl_->CloseAllDocuments(false);
    fwqt_test::App().m_pMainWnd = nullptr;
    fw::ShutdownWindows();
    fw::qt::Sync();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    ParaFolderTest::TearDown();
  }
  CPrmNewEditView* NewWindow() {
    auto* doc = static_cast<CPrmNewEditDoc*>(tmpl_->OpenDocumentFile(nullptr));
    if (!doc) return nullptr;
    // Lets the posted messages and then the Qt side settle, so that a screenshot taken next shows
    // the finished window.
    fw::PumpUntilIdle();
    fw::qt::Sync();
    for (fw::CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<CPrmNewEditView*>(v)) return view;
    return nullptr;
  }

  win::ModuleHandle module_ = 0;
  fw::CMenu bar_, file_, window_;
  fw::CMDIFrameWnd* main_ = nullptr;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
};

// Pixels of an image that differ from its most common colour.
int Ink(const QImage& img) {
  // An image that failed to load counts as 0, so the caller's lower bound fails instead of a pixel
  // being read from nothing.
  if (img.isNull()) return 0;
  // The background is the colour of a single pixel, two in from the right and bottom edges.
  const QRgb bg = img.pixel(img.width() - 2, img.height() - 2);
  return fwqt_test::CountNot(img, bg);
}

TEST_F(PrmWindowScreens, TheWindowOpensOnTheFirstGroupAndShowsThePageList) {
  CPrmNewEditView* view = NewWindow();
  ASSERT_NE(view, nullptr);
  fw::CFrameWnd* frame = view->GetParentFrame();
  const std::string dir = fwqt_test::ScreenshotDir();
  ASSERT_TRUE(fw::qt::SaveScreenshot(main_, dir + "/prm_window_open.png"));
  // Read back from disk, so the check covers the saved PNG as well as the painting.
  const QImage open(QString::fromStdString(dir + "/prm_window_open.png"));
  EXPECT_GT(Ink(open), 1000);

  view->GetTree()->SelectItem(view->GetTreeItem(5));
  fw::PumpUntilIdle();
  fw::qt::Sync();
  ASSERT_TRUE(fw::qt::SaveScreenshot(main_, dir + "/prm_window_page_list.png"));
  EXPECT_GT(Ink(QImage(QString::fromStdString(dir + "/prm_window_page_list.png"))), 1000);
  view->GetTree()->SelectItem(view->GetTree()->GetRootItem());
  fw::PumpUntilIdle();
  fw::qt::Sync();
  ASSERT_TRUE(fw::qt::SaveScreenshot(frame, dir + "/prm_window_group_menu.png"));
}

// The printout of the page list: a PDF of all its pages, and page 1 as the
// preview shows it (the header block at the top, the list under it, the page
// number at the bottom).
TEST_F(PrmWindowScreens, ThePrintoutGoesToAPdfAndItsPreviewShowsHeaderListAndFooter) {
  CPrmNewEditView* view = NewWindow();
  ASSERT_NE(view, nullptr);
  view->GetTree()->SelectItem(view->GetTreeItem(5));
  const std::string dir = fwqt_test::ScreenshotDir();
  const std::string pdf = dir + "/prm_print.pdf";
  // A PDF left by an earlier run could otherwise be read as this job's output. A missing file is
  // no error here.
  std::filesystem::remove(pdf);
  // The target has to be named before the command, as it applies to the next job. SendMessage
  // returns after the command is handled, so the result can be checked straight away.
  fw::qt::PrintNextJobToPdf(pdf);
  view->SendMessage(fw::WM_COMMAND, fw::ID_FILE_PRINT_DIRECT);
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const fwqt_test::PdfPages pages = fwqt_test::ReadPdfPages(pdf);
  EXPECT_GT(pages.count, 1);
  EXPECT_LT(pages.width, pages.height) << "A4 portrait";

  const std::string png = dir + "/prm_print_preview.png";
  fw::qt::PreviewNextJobToPng(png, 0);
  view->SendMessage(fw::WM_COMMAND, fw::ID_FILE_PRINT_PREVIEW);
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const QImage page(QString::fromStdString(png));
  ASSERT_FALSE(page.isNull());
  // Counts the pixels that are not white between two fractions of the page height. QRect takes a
  // height, not a bottom edge: on a page 1000 pixels high, ink(0.95, 1.0) starts at row 950 and
  // covers 50 rows.
  auto ink = [&page](double y0, double y1) {
    const QImage band = page.copy(QRect(0, static_cast<int>(y0 * page.height()), page.width(),
                                        static_cast<int>((y1 - y0) * page.height())));
    return fwqt_test::CountNot(band, qRgb(255, 255, 255));
  };
  EXPECT_GT(ink(0.0, 0.1), 500) << "header";
  EXPECT_GT(ink(0.15, 0.9), 5000) << "list";
  EXPECT_GT(ink(0.95, 1.0), 20) << "page number";
}

}  // namespace
