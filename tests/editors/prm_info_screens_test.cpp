// The parameter information window and the parameter window's picture pane
// on screen: the window with the electronic gear's texts and small picture,
// scrolled, and the pane with the installed pictures of the gear, a filter
// and the input terminals.
#include <QImage>

#include <filesystem>
#include <memory>

#include "editors/editor_docs.h"
#include "editors/prm_new_info_dlg.h"
#include "resources/mqd9/ids.h"
#include "tests/editors/editor_screens_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/frames.h"

namespace {

// The lower pane is the window under test; the upper one stays light.
class PlainView : public fw::CView {
  FW_DECLARE_DYNCREATE(PlainView)
 public:
  void OnDraw(fw::CDC* dc) override {
    const fw::CRect r = GetClientRect();
    dc->FillSolidRect(&r, fw::RGB(236, 240, 244));
  }
};
FW_IMPLEMENT_DYNCREATE(PlainView, fw::CView)

class PrmInfoScreens : public EditorScreensTest {
 protected:
  // The pictures and the INI file are put in place, and the clock installed, before the main frame
  // opens, so that everything created later finds them. The pane class is registered before a
  // document opens a CPrmChildFrame.
  void SetUp() override {
    EditorScreensTest::SetUp();
    namespace fs = std::filesystem;
    fs::copy(fs::path(v9test::BinDir()) / "RSC" / "ParamaterInfo", Path("RSC/ParamaterInfo"), fs::copy_options::recursive);
    // DisplayPicture=1 turns on the small picture that the first test expects from HasBitmap().
    Write("Motiq.INI", "[Motiq]\nNewFileNeedSave=0\n[PrmNewInfo]\nDisplayPicture=1\n");
    fw::SetClock(&clock_);
    ASSERT_NO_FATAL_FAILURE(OpenMainFrame(fw::CRect(0, 0, 900, 640)));
    CPrmChildFrame::SetInfoPaneClass(FW_RUNTIME_CLASS(CPrmParamInfo));
    tmpl_ = Template(mqd9::IDR_PRM_DOC, FW_RUNTIME_CLASS(CPrmNewEditDoc), FW_RUNTIME_CLASS(CPrmChildFrame),
                     FW_RUNTIME_CLASS(PlainView));
  }
  // The window goes first, as it was created on main_, which the base fixture tears down. The
  // clock is unhooked last, and must be, because clock_ dies with the fixture and the global
  // pointer would dangle.
  void TearDown() override {
    info_.reset();
    EditorScreensTest::TearDown();
    fw::SetClock(nullptr);
  }
  // Time stands still except for this advance, so a delay runs out only when a test passes its
  // length; with 0 only work already due is handled.
  void Settle(int ms = 0) {
    clock_.Advance(static_cast<std::uint64_t>(ms));
    EditorScreensTest::Settle();
  }
  // Counts the pixels that are not pure white. A null image gives 0, so a failed shot also fails
  // the minimum checks.
  static int Ink(const QImage& img) { return img.isNull() ? 0 : fwqt_test::CountNot(img, qRgb(255, 255, 255)); }

  fw::ManualClock clock_;
  fw::CMultiDocTemplate* tmpl_ = nullptr;
  std::unique_ptr<CPrmNewInfoDlg> info_;
};

TEST_F(PrmInfoScreens, TheInformationWindowShowsTheGearsTextsAndSmallPicture) {
  auto* doc = static_cast<CPrmNewEditDoc*>(tmpl_->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  Settle();
  info_ = std::make_unique<CPrmNewInfoDlg>();
  ASSERT_TRUE(info_->Create(main_));
  info_->MoveWindow(560, 60, 320, 420);
  info_->ShowWindow(fw::SW_SHOW);
  info_->ShowParam(6, doc->GetDataSet(0));  // the electronic gear's numerator
  Settle();
  ASSERT_TRUE(info_->HasBitmap());
  const QImage top = Shot(info_.get(), "prm_info_window.png");
  EXPECT_GT(Ink(top), 3000);
  // Lower, the texts scroll: down by the wheel, by whole lines.
  info_->MoveWindow(560, 60, 320, 120);
  Settle();
  int lo = 0, hi = 0;
  info_->GetScrollRange(fw::SB_VERT, &lo, &hi);
  // Three wheel steps must fit in the range, or the position would stop at the end before reaching
  // 3.
  ASSERT_GT(hi, 3);
  const QImage low = Shot(info_.get(), "prm_info_window_low.png");
  info_->SetFocus();
  // Each notch of -120 moves one line down: 0, 1, 2, 3.
  for (int i = 0; i < 3; ++i) fw::input::Wheel(info_.get(), -120);
  Settle();
  EXPECT_EQ(info_->GetScrollPos(fw::SB_VERT), 3);
  const QImage scrolled = Shot(info_.get(), "prm_info_window_scrolled.png");
  EXPECT_NE(low, scrolled);
}

TEST_F(PrmInfoScreens, ThePaneShowsTheInstalledPictures) {
  auto* doc = static_cast<CPrmNewEditDoc*>(tmpl_->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  auto* frame = dynamic_cast<CPrmChildFrame*>(doc->GetFirstView()->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  // The new height takes effect through RecalcLayout() below.
  frame->m_nInfoHeight = 300;
  frame->MoveWindow(0, 0, 640, 520);
  frame->RecalcLayout();
  Settle();
  auto* pane = dynamic_cast<CPrmParamInfo*>(frame->m_pInfoPane);
  ASSERT_NE(pane, nullptr);
  for (const char* name : {"gear.png", "lowpass.png", "notch.png", "vibsup.png", "input.bmp", "output.bmp"}) {
    frame->ShowParamInfo(name);
    // The pane loads a picture only after its delay, so the clock is moved by exactly that much
    // before Picture() is checked.
    Settle(CPrmParamInfo::kLoadDelayMs);
    Settle();
    ASSERT_FALSE(pane->Picture().IsNull()) << name;
    // "input.bmp" is stored as "prm_pane_input.png".
    const std::string file = std::string("prm_pane_") + std::filesystem::path(name).stem().string() + ".png";
    EXPECT_GT(Ink(Shot(frame, file)), 2000) << name;
  }
}

}  // namespace
