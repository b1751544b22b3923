// The safety loader's main window: its size by the screen's resolution, the
// rows of the fixed splitter, and the picture pane's scale, reloads, scroll
// and keys.
#include "safety/main_frame.h"

#include "platform/fw/dc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "platform/fw/messages.h"
#include "platform/ocx/grid.h"
#include "resources/wdl/ids.h"
#include "safety/image_view.h"
#include "safety/wardlok_doc.h"
#include "safety/wardlok_view.h"
#include "tests/safety/safety_fixture.h"

namespace {

// A 24-bit BMP of w x h pixels, grey.
std::string FrameTestBmp(int w, int h) {
  const int row = (w * 3 + 3) / 4 * 4;
  const int size = 54 + row * h;
  std::string b(static_cast<std::size_t>(size), '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(size));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (std::size_t i = 54; i < b.size(); ++i) b[i] = static_cast<char>(0x80);
  return b;
}

class WardlokFrameTest : public SafetyTest {
 protected:
  // The window as the program's template makes it, at `dpi` pixels per inch.
  CMainFrame* Open(int dpi) {
    Backend().SetScreenDpi(dpi);
    ocx::RegisterGridControl();  // the form's grids
    app_ = std::make_unique<fw::CWinApp>("Wardlok");
    app_->AddDocTemplate(new fw::CSingleDocTemplate(wdl::IDR_MAINFRAME, FW_RUNTIME_CLASS(CWardlokDoc),
                                                    FW_RUNTIME_CLASS(CMainFrame), FW_RUNTIME_CLASS(CWardlokView)));
    // The application of this test is the one the template gives the frame to.
    if (!previous_thread_) previous_thread_ = fw::AfxGetThread();
    fw::AfxSetThread(app_.get());
    app_->OnFileNew();
    return dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  }
  void TearDown() override {
    if (app_ && app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    app_.reset();
    fw::AfxSetThread(previous_thread_);
    SafetyTest::TearDown();
  }
  static CImageView* Picture(CMainFrame* frame) {
    return dynamic_cast<CImageView*>(frame->m_wndSplitter.GetPane(1, 0));
  }
  std::unique_ptr<fw::CWinApp> app_;
  fw::CWinThread* previous_thread_ = nullptr;
};

TEST_F(WardlokFrameTest, SizesScaleWithTheScreenAndTheFormRowStaysWhole) {
  struct Case {
    int dpi;
    int width;
  };
  for (const Case& c : {Case{96, 800}, Case{144, 1200}}) {
    SCOPED_TRACE(c.dpi);
    CMainFrame* frame = Open(c.dpi);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWindowRect().Width(), c.width);
    const int h = frame->FormHeight();
    EXPECT_GT(h, 0);
    // The outer height is the form's and the picture row's.
    EXPECT_EQ(frame->GetWindowRect().Height(), h + CMainFrame::kPictureRowHeight);
    EXPECT_FALSE(frame->GetMenu());
    EXPECT_EQ(frame->m_wndStatusBar.GetCount(), 4);
    EXPECT_EQ(frame->m_wndStatusBar.GetItemID(1), fw::ID_INDICATOR_CAPS);
    EXPECT_EQ(frame->GetTitle(), "SAFETY Servobench for VELTA9");
    // A taller window: the form keeps its height, the picture takes the rest.
    frame->SetWindowPos(nullptr, 0, 0, c.width, h + 400, fw::SWP_NOMOVE | fw::SWP_NOZORDER);
    int cur0 = 0, min0 = 0, cur1 = 0, min1 = 0;
    frame->m_wndSplitter.GetRowInfo(0, cur0, min0);
    frame->m_wndSplitter.GetRowInfo(1, cur1, min1);
    EXPECT_EQ(cur0, h);
    EXPECT_EQ(min0, h);
    EXPECT_GT(cur1, CMainFrame::kPictureRowHeight);
    // The bar is border everywhere: nothing to grab.
    EXPECT_EQ(frame->m_wndSplitter.SendMessage(fw::WM_NCHITTEST, 0, 0), fw::HTBORDER);
    frame->DestroyWindow();
  }
}

TEST_F(WardlokFrameTest, APictureIsDrawnAtPixelsPerInchOver120) {
  Write("p.bmp", FrameTestBmp(300, 200));
  for (const auto& [dpi, w, h] : {std::tuple{96, 240, 160}, std::tuple{144, 360, 240}}) {
    SCOPED_TRACE(dpi);
    CMainFrame* frame = Open(dpi);
    ASSERT_NE(frame, nullptr);
    CImageView* view = Picture(frame);
    ASSERT_NE(view, nullptr);
    view->LoadPicture(Path("p.bmp").c_str());
    ASSERT_FALSE(view->Image().IsNull());
    {
      fw::CClientDC dc(view);  // gone before its window
      EXPECT_EQ(view->DrawnSize(&dc), fw::CSize(w, h));
      view->OnDraw(&dc);
      EXPECT_EQ(view->GetTotalSize(), fw::CSize(w, h));
    }
    frame->DestroyWindow();
  }
}

TEST_F(WardlokFrameTest, TheSamePictureInAnotherCaseReloadsNothingAnotherStartsAtTheTopLeft) {
  Write("RSC/SFParameterInfo/0411/big.bmp", FrameTestBmp(1200, 900));
  Write("RSC/SFParameterInfo/0411/other.bmp", FrameTestBmp(1200, 900));
  CMainFrame* frame = Open(96);
  ASSERT_NE(frame, nullptr);
  CImageView* view = Picture(frame);
  auto* form = dynamic_cast<CWardlokView*>(frame->m_wndSplitter.GetPane(0, 0));
  ASSERT_TRUE(view && form);
  const std::string big = Path("RSC/SFParameterInfo/0411/big.bmp");
  // The form names the picture through the document's views.
  CImagePath hint(big);
  form->GetDocument()->UpdateAllViews(form, kWardlokPictureHint, &hint);
  EXPECT_EQ(view->ImagePath(), big);
  fw::CClientDC dc(view);
  view->OnDraw(&dc);
  view->ScrollToPosition(fw::CPoint(100, 150));
  const fw::CPoint scrolled = view->GetScrollPosition();
  EXPECT_GT(scrolled.y, 0);
  // The same file spelled in upper case: nothing reloads, the scroll stays.
  std::string upper = big;
  for (std::size_t i = upper.size() - 7; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  CImagePath same(upper);
  form->GetDocument()->UpdateAllViews(form, kWardlokPictureHint, &same);
  EXPECT_EQ(view->ImagePath(), big);
  view->OnDraw(&dc);
  EXPECT_EQ(view->GetScrollPosition(), scrolled);
  // Another picture starts at the top left.
  CImagePath other(Path("RSC/SFParameterInfo/0411/other.bmp"));
  form->GetDocument()->UpdateAllViews(form, kWardlokPictureHint, &other);
  view->OnDraw(&dc);
  EXPECT_EQ(view->GetScrollPosition(), fw::CPoint(0, 0));
  // Keys and the wheel scroll by lines of 48 pixels and by pages.
  view->OnKeyDown(fw::VK_DOWN, 1, 0);
  EXPECT_EQ(view->GetScrollPosition().y, CImageView::kLine);
  view->OnKeyDown(fw::VK_RIGHT, 1, 0);
  EXPECT_EQ(view->GetScrollPosition().x, CImageView::kLine);
  view->OnKeyDown(fw::VK_END, 1, 0);
  const int bottom = view->GetScrollPosition().y;
  EXPECT_GT(bottom, CImageView::kLine);
  view->OnKeyDown(fw::VK_HOME, 1, 0);
  EXPECT_EQ(view->GetScrollPosition().y, 0);
  view->OnKeyDown(fw::VK_NEXT, 1, 0);
  EXPECT_GT(view->GetScrollPosition().y, CImageView::kLine);
  // A missing file, or none, leaves the pane empty and says nothing.
  Backend().ClearBoxes();
  CImagePath missing(Path("RSC/SFParameterInfo/0411/none.bmp"));
  form->GetDocument()->UpdateAllViews(form, kWardlokPictureHint, &missing);
  EXPECT_TRUE(view->Image().IsNull());
  view->LoadPicture(Path("RSC/SFParameterInfo/0411/big.bmp").c_str());
  form->GetDocument()->UpdateAllViews(form, kWardlokPictureHint, nullptr);
  EXPECT_TRUE(view->Image().IsNull());
  EXPECT_TRUE(view->ImagePath().empty());
  view->OnDraw(&dc);
  EXPECT_EQ(view->GetTotalSize(), fw::CSize(0, 0));
  EXPECT_TRUE(Backend().Boxes().empty());
}

TEST_F(WardlokFrameTest, F6MovesTheFocusBetweenThePanes) {
  CMainFrame* frame = Open(96);
  ASSERT_NE(frame, nullptr);
  fw::CWnd* form = frame->m_wndSplitter.GetPane(0, 0);
  fw::CWnd* picture = frame->m_wndSplitter.GetPane(1, 0);
  form->SetFocus();
  fw::MSG key{};
  key.hwnd = form->m_hWnd;
  key.message = fw::WM_KEYDOWN;
  key.wParam = fw::VK_F6;
  EXPECT_TRUE(frame->PreTranslateMessage(&key));
  EXPECT_EQ(fw::CWnd::GetFocus(), picture);
  EXPECT_TRUE(frame->PreTranslateMessage(&key));
  EXPECT_EQ(fw::CWnd::GetFocus(), form);
}

}  // namespace
