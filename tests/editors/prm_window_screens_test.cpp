// The parameter window on screen: as it opens on the first function group,
// in the page list, and its printout.
#include <QImage>

#include "editors/editor_docs.h"
#include "resources/mqd9/ids.h"
#include "tests/editors/editor_screens_fixture.h"
#include "uikit/frames.h"

namespace {

class PrmWindowScreens : public EditorScreensTest {
 protected:
  void SetUp() override {
    EditorScreensTest::SetUp();
    Write("Motiq.INI", "[Motiq]\nNewFileNeedSave=0\n");
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame(fw::CRect(0, 0, 1100, 780)));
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
    tmpl_ = Template(mqd9::IDR_PRM_DOC, FW_RUNTIME_CLASS(CPrmNewEditDoc), FW_RUNTIME_CLASS(CPrmChildFrame),
                     FW_RUNTIME_CLASS(CPrmNewEditView));
  }
  static int Black(const QImage& img) { return img.width() * img.height() - fwqt_test::CountNot(img, qRgb(0, 0, 0)); }
  CPrmNewEditView* NewWindow() { return EditorScreensTest::NewWindow<CPrmNewEditView>(tmpl_); }

  fw::CMenu bar_, file_, window_;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
};

TEST_F(PrmWindowScreens, TheWindowOpensOnTheFirstGroupAndShowsThePageList) {
  CPrmNewEditView* view = NewWindow();
  ASSERT_NE(view, nullptr);
  fw::CFrameWnd* frame = view->GetParentFrame();
  const QImage open = Shot(main_, "prm_window_open.png");
  EXPECT_GT(Ink(open), 1000);
  // Nothing is left black: the view beside the sheet and the grid beyond its
  // last column show the dialog colour (text alone has few black pixels).
  EXPECT_LT(Black(open), open.width() * open.height() / 100);

  view->GetTree()->SelectItem(view->GetTreeItem(5));
  Settle();
  const QImage list = Shot(main_, "prm_window_page_list.png");
  EXPECT_GT(Ink(list), 1000);
  EXPECT_LT(Black(list), list.width() * list.height() / 100);
  view->GetTree()->SelectItem(view->GetTree()->GetRootItem());
  Settle();
  Shot(frame, "prm_window_group_menu.png");
}

// The printout of the page list: a PDF of all its pages, and page 1 as the
// preview shows it (the header block at the top, the list under it, the page
// number at the bottom).
TEST_F(PrmWindowScreens, ThePrintoutGoesToAPdfAndItsPreviewShowsHeaderListAndFooter) {
  CPrmNewEditView* view = NewWindow();
  ASSERT_NE(view, nullptr);
  view->GetTree()->SelectItem(view->GetTreeItem(5));
  const fwqt_test::PdfPages pages = PrintToPdf(view, "prm_print.pdf");
  EXPECT_GT(pages.count, 1);
  EXPECT_LT(pages.width, pages.height) << "A4 portrait";

  const QImage page = PreviewPage(view, "prm_print_preview.png");
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(BandInk(page, 0.0, 0.1), 500) << "header";
  EXPECT_GT(BandInk(page, 0.15, 0.9), 5000) << "list";
  EXPECT_GT(BandInk(page, 0.95, 1.0), 20) << "page number";
}

// The page list's range lines ran past the right edge of A4 portrait, and
// then still past the rules, 10 px from the edge at 150 dpi: no text of the
// printout lies outside the page's printable area or right of its rules, a
// set kept in a file of a long name included.
TEST_F(PrmWindowScreens, ThePrintoutsTextStaysInsideThePrintableArea) {
  CPrmNewEditView* view = NewWindow();
  ASSERT_NE(view, nullptr);
  PrdSetText(view->GetDocument()->GetDataSet(0)->FilePath,
             Path("サーボパラメータ_" + std::string(100, 'x') + "_2026年12月.V9P"));
  view->GetTree()->SelectItem(view->GetTreeItem(5));
  PrintToPdf(view, "prm_print_area.pdf");
  EXPECT_EQ(fwqt_test::PdfTextOutsidePrintableArea(ScreenshotPath("prm_print_area.pdf")), std::vector<std::string>{});
  EXPECT_EQ(PdfTextRightOfRules("prm_print_area.pdf", 453), std::vector<std::string>{});
}

}  // namespace
