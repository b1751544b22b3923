// The positioning windows of both layouts on screen, with an edited point,
// the printout of the first layout as a PDF and as the preview shows page 1,
// and the printouts of both layouts inside the page's printable area.
#include <QImage>

#include <filesystem>

#include "editors/editor_docs.h"
#include "editors/pld_edit_page.h"
#include "editors/pld_edit_view.h"
#include "resources/mqd9/ids.h"
#include "tests/editors/editor_screens_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/frames.h"

namespace {

class PldWindowScreens : public EditorScreensTest {
 protected:
  void SetUp() override {
    EditorScreensTest::SetUp();
    namespace fs = std::filesystem;
    for (const char* name : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL"})
      fs::copy_file(fs::path(v9test::BinDir()) / name, Path(name));
    Write("Motiq.INI", "[Motiq]\nNewFileNeedSave=0\n");
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame(fw::CRect(0, 0, 1000, 720)));
    tmpl_[0] = Template(mqd9::IDR_PLD_DOC, FW_RUNTIME_CLASS(CPldEditDoc), FW_RUNTIME_CLASS(CChildFrame),
                        FW_RUNTIME_CLASS(CPldEditView));
    tmpl_[1] = Template(mqd9::IDR_PLDTQ_DOC, FW_RUNTIME_CLASS(CPldTqEditDoc), FW_RUNTIME_CLASS(CChildFrame),
                        FW_RUNTIME_CLASS(CPldTqEditView));
  }
  // A window of the layout from its initial data (the setup's model kind picks it).
  CPldEditViewBase* NewWindow(int layout) {
    Write("V9_SERVO.SET", std::string("SERVO\ncaption\n") + (layout == 1 ? "LIN" : "VEL") +
                              ",COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    return EditorScreensTest::NewWindow<CPldEditViewBase>(tmpl_[layout - 1]);
  }

  fw::CMultiDocTemplate* tmpl_[2] = {};
};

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
    Settle();
    EXPECT_GT(Ink(Shot(view->GetParentFrame(), layout == 1 ? "pld_window.png" : "pldtq_window.png")), 1000);
    CloseDocuments();
  }
}

TEST_F(PldWindowScreens, ThePrintoutGoesToAPdfAndItsPreviewShowsHeaderAndPoints) {
  CPldEditViewBase* view = NewWindow(1);
  ASSERT_NE(view, nullptr);
  EXPECT_GT(PrintToPdf(view, "pld_print.pdf").count, 1) << "99 points take more than one page";

  const QImage page = PreviewPage(view, "pld_print_preview.png");
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(BandInk(page, 0.0, 0.1), 500) << "header";
  EXPECT_GT(BandInk(page, 0.15, 0.9), 5000) << "points";
  EXPECT_GT(BandInk(page, 0.95, 1.0), 20) << "page number";
}

// The positioning printout's heading ran past the right edge of A4 portrait,
// and then the second layout's "Mｺｰﾄﾞ出力" still past the rules: in both
// layouts no text lies outside the page's printable area or right of its
// rules, a set kept in a file of a long name included.
TEST_F(PldWindowScreens, BothLayoutsPrintInsideThePrintableArea) {
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    CPldEditViewBase* view = NewWindow(layout);
    ASSERT_NE(view, nullptr);
    view->GetPldDocument()->GetDataSetBase()->SetFilePath(Path("位置決め_" + std::string(100, 'x') + ".V9L"));
    const std::string file = layout == 1 ? "pld_print_area.pdf" : "pldtq_print_area.pdf";
    EXPECT_GT(PrintToPdf(view, file).count, 0);
    EXPECT_EQ(fwqt_test::PdfTextOutsidePrintableArea(ScreenshotPath(file)), std::vector<std::string>{});
    EXPECT_EQ(PdfTextRightOfRules(file, 253), std::vector<std::string>{});
    CloseDocuments();
  }
}

}  // namespace
