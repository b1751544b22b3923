// The positioning windows of both layouts on screen, with an edited point,
// and the printout of the first layout as a PDF and as the
// preview shows page 1.
#include <QApplication>
#include <QImage>

#include <filesystem>

#include "editors/editor_docs.h"
#include "editors/pld_edit_page.h"
#include "editors/pld_edit_view.h"
#include "platform/fw/fw.h"
#include "platform/fw/qt/qt.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/fwqt/fixture.h"
#include "tests/link/parameter_fixture.h"
#include "uikit/frames.h"

namespace {

// Opens the positioning window of either layout in a real main frame on an offscreen Qt platform,
// then judges the result by counting pixels in saved images. SetUp gives the test folder its
// tables and settings, loads the resource module and builds the frame. NewWindow then writes the
// setup file and opens a document through one of the two templates, so it depends on SetUp having
// run. The tests drive the view it returns, either by editing a point or by sending print
// commands, and read the files that come out.
class PldWindowScreens : public ParaFolderTest {
 protected:
  static void SetUpTestSuite() {
    // Qt reads the platform name when the application object is created, so it has to be set
    // before anything below can create one.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(fw::qt::InstallBackend());
    fwqt_test::App();
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
  }
  void SetUp() override {
    ParaFolderTest::SetUp();
    namespace fs = std::filesystem;
    for (const char* name : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL"})
      fs::copy_file(fs::path(V9_BIN_DIR) / name, Path(name));
    Write("Motiq.INI", "[Motiq]\nNewFileNeedSave=0\n");
    module_ = win::LoadModule(Path("RSC/mqd90411.DLL"));
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
    main_ = new fw::CMDIFrameWnd;
    ASSERT_TRUE(main_->CreateFrame("Servobench", fw::WS_OVERLAPPEDWINDOW | fw::WS_VISIBLE, fw::CRect(0, 0, 1000, 720),
                                   nullptr, 0));
    fwqt_test::App().m_pMainWnd = main_;
    // The templates are static because they are added to the one application object: a second
    // test's SetUp reuses them instead of adding them again. tmpl_ only points at them.
    static fw::CMultiDocTemplate* first = [] {
      auto* t = new fw::CMultiDocTemplate(mqd9::IDR_PLD_DOC, FW_RUNTIME_CLASS(CPldEditDoc), FW_RUNTIME_CLASS(CChildFrame),
                                          FW_RUNTIME_CLASS(CPldEditView));
      fwqt_test::App().AddDocTemplate(t);
      return t;
    }();
    static fw::CMultiDocTemplate* second = [] {
      auto* t = new fw::CMultiDocTemplate(mqd9::IDR_PLDTQ_DOC, FW_RUNTIME_CLASS(CPldTqEditDoc),
                                          FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CPldTqEditView));
      fwqt_test::App().AddDocTemplate(t);
      return t;
    }();
    tmpl_[0] = first;
    tmpl_[1] = second;
  }
  void TearDown() override {
    // Documents close while the main frame and resource module still exist, and the resource
    // handle is reset before its module is freed.
    for (auto* t : tmpl_) t->CloseAllDocuments(false);
    fwqt_test::App().m_pMainWnd = nullptr;
    fw::ShutdownWindows();
    fw::qt::Sync();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    ParaFolderTest::TearDown();
  }
  // A window of the layout from its initial data (the setup's model kind picks it).
  CPldEditViewBase* NewWindow(int layout) {
    // Layout 1 writes LIN and opens tmpl_[0]; layout 2 writes VEL and opens tmpl_[1]. The file has
    // to be there before the document opens.
    Write("V9_SERVO.SET", std::string("SERVO\ncaption\n") + (layout == 1 ? "LIN" : "VEL") +
                              ",COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    auto* doc = static_cast<CPldEditDocBase*>(tmpl_[layout - 1]->OpenDocumentFile(nullptr));
    if (!doc) return nullptr;
    fw::PumpUntilIdle();
    fw::qt::Sync();
    for (fw::CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<CPldEditViewBase*>(v)) return view;
    return nullptr;
  }

  win::ModuleHandle module_ = 0;
  fw::CMDIFrameWnd* main_ = nullptr;
  fw::CMultiDocTemplate* tmpl_[2] = {};
};

// Takes the pixel two in from the bottom right corner as background and counts the pixels that
// differ from it. An image that failed to load counts 0, so it fails the callers' minimum.
int Ink(const QImage& img) {
  if (img.isNull()) return 0;
  return fwqt_test::CountNot(img, img.pixel(img.width() - 2, img.height() - 2));
}

TEST_F(PldWindowScreens, BothLayoutsShowTheirPointsAndDetailArea) {
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    CPldEditViewBase* view = NewWindow(layout);
    ASSERT_NE(view, nullptr);
    CPldChartEditPageBase* page = view->GetPage();
    ASSERT_NE(page, nullptr);
    // Point 2 edited on the page.
    page->Grid().SetRow(2);
    page->LoadRow(2);
    page->SetSpeed(1234.5, false);
    fw::PumpUntilIdle();
    fw::qt::Sync();
    const std::string png = fwqt_test::ScreenshotDir() + (layout == 1 ? "/pld_window.png" : "/pldtq_window.png");
    ASSERT_TRUE(fw::qt::SaveScreenshot(view->GetParentFrame(), png));
    EXPECT_GT(Ink(QImage(QString::fromStdString(png))), 1000);
    // Closes this layout's window so that the next pass starts with no document open.
    for (auto* t : tmpl_) t->CloseAllDocuments(false);
  }
}

TEST_F(PldWindowScreens, ThePrintoutGoesToAPdfAndItsPreviewShowsHeaderAndPoints) {
  CPldEditViewBase* view = NewWindow(1);
  ASSERT_NE(view, nullptr);
  const std::string dir = fwqt_test::ScreenshotDir();
  const std::string pdf = dir + "/pld_print.pdf";
  // A PDF left by an earlier run would otherwise pass for this one's.
  std::filesystem::remove(pdf);
  // The target is set before the command because it applies to the next job only.
  fw::qt::PrintNextJobToPdf(pdf);
  view->SendMessage(fw::WM_COMMAND, fw::ID_FILE_PRINT_DIRECT);
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const fwqt_test::PdfPages pages = fwqt_test::ReadPdfPages(pdf);
  EXPECT_GT(pages.count, 1) << "99 points take more than one page";

  const std::string png = dir + "/pld_print_preview.png";
  fw::qt::PreviewNextJobToPng(png, 0);
  view->SendMessage(fw::WM_COMMAND, fw::ID_FILE_PRINT_PREVIEW);
  ASSERT_TRUE(fw::qt::LastJobFileWritten());
  const QImage page(QString::fromStdString(png));
  ASSERT_FALSE(page.isNull());
  // Counts the non-white pixels between two fractions of the page height: on a page 1000 pixels
  // high, 0.0 to 0.1 covers rows 0 to 99.
  auto ink = [&page](double y0, double y1) {
    const QImage band = page.copy(QRect(0, static_cast<int>(y0 * page.height()), page.width(),
                                        static_cast<int>((y1 - y0) * page.height())));
    return fwqt_test::CountNot(band, qRgb(255, 255, 255));
  };
  EXPECT_GT(ink(0.0, 0.1), 500) << "header";
  EXPECT_GT(ink(0.15, 0.9), 5000) << "points";
  EXPECT_GT(ink(0.95, 1.0), 20) << "page number";
}

}  // namespace
