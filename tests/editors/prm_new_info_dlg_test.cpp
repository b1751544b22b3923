// The parameter information window: its texts, the escapes of a
// description, scrolling, the stored position, the small picture by name, and
// a set whose document closes under it.
#include "editors/prm_new_info_dlg.h"

#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "platform/fw/input.h"
#include "tests/editors/editor_window_fixture.h"
#include "tests/platform/fw/resources_fixture.h"
#include "uikit/uie_settings.h"

namespace {

class InfoView : public fw::CView {
  FW_DECLARE_DYNCREATE(InfoView)
 public:
  void OnDraw(fw::CDC*) override {}
};
FW_IMPLEMENT_DYNCREATE(InfoView, fw::CView)

class PrmInfoDlgTest : public PrmWindowTest {
 protected:
  void SetUp() override {
    PrmWindowTest::SetUp();
    UseTemplate(FW_RUNTIME_CLASS(InfoView), FW_RUNTIME_CLASS(fw::CMDIChildWnd));
  }
  void TearDown() override {
    dlg_.reset();
    PrmWindowTest::TearDown();
  }
  CPrmNewInfoDlg& Make() {
    dlg_ = std::make_unique<CPrmNewInfoDlg>();
    EXPECT_TRUE(dlg_->Create(main_));
    return *dlg_;
  }
  // The texts of a paint, in order.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const fw::DrawOp& op : fw::PaintWindow(dlg_.get()).ops)
      if (op.kind == fw::DrawKind::kText) out.push_back(op.text);
    return out;
  }
  int Pos() const { return dlg_->GetScrollPos(fw::SB_VERT); }
  int Max() const {
    int lo = 0, hi = 0;
    dlg_->GetScrollRange(fw::SB_VERT, &lo, &hi);
    return hi;
  }
  // A parameter with a description long enough to scroll.
  static void LongDescription(CPrmNewDataSet& set, int n) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "行" + std::to_string(i) + "\\k";
    PrdSetText(set.GetParam(n).Description, text);
  }

  std::unique_ptr<CPrmNewInfoDlg> dlg_;
};

TEST(UnescapeInfoText, Escapes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a\\kb\\\\c\\xd", "a\nb\\c" "d"},
      {"tab\\there", "tab\there"},
      {"end\\", "end\\"},
      {"\\\\\\k", "\\\n"},
      {"\\q\\", "\\"},
      {"", ""},
      {"plain 日本語", "plain 日本語"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeInfoText(c.in), c.out) << c.in;
}

// The fault: "表示" (95 5C 8E A6) lost "示" with the 5C taken for an escape.
TEST(UnescapeInfoText, TheBackslashByteOfADoubleByteCharacterIsNoEscape) {
  EXPECT_EQ(UnescapeInfoText("表示\\kソフト能力"), "表示\nソフト能力");
  EXPECT_EQ(UnescapeInfoText("a\\表b"), "ab");  // the escaped character goes whole
}

TEST_F(PrmInfoDlgTest, ShowsHeadingRangeDescriptionAndThePowerOnNote) {
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  CPrmNewInfoDlg& dlg = Make();
  EXPECT_EQ(CPrmNewInfoDlg::Current(), &dlg);
  EXPECT_FALSE(dlg.IsWindowVisible());  // hidden until asked for
  EXPECT_TRUE(Texts().empty());         // nothing shown at first

  SPrdParaItem_Data& p = set.GetParam(300);
  p.Attr = 0x0001;  // takes effect at the next power-on
  PrdSetText(p.Description, "a\\kb\\\\c\\xd");
  dlg.ShowParam(300, &set);
  const std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], fw::LoadString(mqd9::IDS_PRM_GROUP_PA4) + "  03:" + PrdGetText(p.Name));
  EXPECT_EQ(texts[1], "設定範囲：" + set.GetRangeText(300));
  EXPECT_EQ(texts[2], "説明\na\nb\\cd");
  EXPECT_EQ(texts[3], fw::LoadString(mqd9::IDS_PRM_INFO_AT_NEXT_POWER_ON));

  // Bit 3 of the attributes: effective at once, no note; -1 keeps the number.
  p.Attr = 0x0009;
  dlg.ShowParam(-1);
  EXPECT_EQ(Texts().size(), 3u);
  EXPECT_EQ(dlg.ShownNumber(), 300);
}

TEST_F(PrmInfoDlgTest, ScrollsByLinesAndStartsAgainAtTheTopForAnotherParameter) {
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  LongDescription(set, 5);
  CPrmNewInfoDlg& dlg = Make();
  dlg.ShowParam(5, &set);
  dlg.ShowWindow(fw::SW_SHOW);
  Texts();
  ASSERT_GT(Max(), 10);
  const int page = dlg.PageStep();
  EXPECT_EQ(page, (dlg.GetClientRect().Height() - 6) / CPrmNewInfoDlg::kLineHeight + 1);

  // Keys: the arrows go to the window before the dialog manager sees them.
  dlg.SetFocus();
  const struct {
    fw::UINT key;
    int pos;
  } keys[] = {{fw::VK_DOWN, 1}, {fw::VK_DOWN, 2}, {fw::VK_UP, 1}, {fw::VK_NEXT, 1 + page},
              {fw::VK_END, Max()}, {fw::VK_DOWN, Max()}, {fw::VK_HOME, 0}, {fw::VK_UP, 0}, {fw::VK_PRIOR, 0}};
  for (const auto& k : keys) {
    fw::input::KeyDown(k.key);
    EXPECT_EQ(Pos(), k.pos) << "key " << k.key;
  }
  // The bar and the wheel.
  fw::input::Scroll(&dlg, fw::SB_BOTTOM, 0, fw::SB_VERT);
  EXPECT_EQ(Pos(), Max());
  fw::input::Scroll(&dlg, fw::SB_LINEDOWN, 0, fw::SB_VERT);
  EXPECT_EQ(Pos(), Max());
  fw::input::Scroll(&dlg, fw::SB_TOP, 0, fw::SB_VERT);
  fw::input::Scroll(&dlg, fw::SB_PAGEDOWN, 0, fw::SB_VERT);
  EXPECT_EQ(Pos(), page);
  fw::input::Wheel(&dlg, -120);
  EXPECT_EQ(Pos(), page + 1);
  fw::input::Wheel(&dlg, 120);
  EXPECT_EQ(Pos(), page);

  // Painting the same parameter again keeps the place; another starts at the top.
  const std::vector<std::string> kept = Texts();
  EXPECT_EQ(Pos(), page);
  dlg.ShowParam(6, &set);
  Texts();
  EXPECT_EQ(Pos(), 0);
  EXPECT_EQ(kept.size(), 4u);
}

TEST_F(PrmInfoDlgTest, StoredPositionsOnTheScreenOnlyElseAt300And100) {
  Backend().SetScreenSize({1280, 1024});
  CPrmNewInfoDlg& dlg = Make();
  const fw::CSize made = dlg.GetWindowRect().Size();
  const struct {
    int x, y, w, h;
    bool kept;
  } cases[] = {
      {-500, -500, 250, 100, false},  // the defaults
      {10, 20, 300, 200, true},
      {10, 20, 49, 200, false},       // too narrow
      {10, 20, 300, 19, false},       // too low
      {-290, 20, 300, 200, true},     // right edge 10
      {-291, 20, 300, 200, false},    // right edge 9
      {1270, 20, 300, 200, true},     // left edge at the screen's width less 10
      {1271, 20, 300, 200, false},
      {10, -2, 300, 200, true},
      {10, -3, 300, 200, false},
      {10, 1014, 300, 200, true},
      {10, 1015, 300, 200, false},
  };
  for (const auto& c : cases) {
    Write("Motiq.INI", "[PrmNewInfo]\nWndX=" + std::to_string(c.x) + "\nWndY=" + std::to_string(c.y) +
                           "\nWndW=" + std::to_string(c.w) + "\nWndH=" + std::to_string(c.h) + "\n");
    dlg.MoveWindow(0, 0, made.cx, made.cy);
    dlg.SaveLoadPosition(0);
    const fw::CRect r = dlg.GetWindowRect();
    if (c.kept) EXPECT_EQ(r, fw::CRect(c.x, c.y, c.x + c.w, c.y + c.h)) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    else EXPECT_EQ(r, fw::CRect(fw::CPoint(300, 100), made)) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  std::filesystem::remove(Path("Motiq.INI"));
  dlg.SaveLoadPosition(0);  // nothing stored: the defaults
  EXPECT_EQ(dlg.GetWindowRect().TopLeft(), fw::CPoint(300, 100));
  // Storing writes the screen rectangle.
  dlg.MoveWindow(40, 50, 260, 120);
  dlg.SaveLoadPosition(1);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndX", 0), 40);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndY", 0), 50);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndW", 0), 260);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndH", 0), 120);
}

TEST_F(PrmInfoDlgTest, TheSmallPictureComesByNameForTheActiveWindowsSetOnly) {
  Write("Motiq.INI", "[PrmNewInfo]\nDisplayPicture=1\n");
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  PrdSetText(set.GetParam(6).BitmapName, "prm_gear");  // names ignore case
  PrdSetText(set.GetParam(7).BitmapName, "NO_SUCH");
  CPrmNewInfoDlg& dlg = Make();
  dlg.ShowParam(6, &set);
  ASSERT_TRUE(dlg.HasBitmap());
  EXPECT_EQ(dlg.Bitmap().GetBitmapDimension(), fw::CSize(200, 120));
  // Drawn below the texts, scaled to the window's width at most twice its size.
  const fw::PaintResult paint = fw::PaintWindow(&dlg);
  const auto bitmap = std::find_if(paint.ops.begin(), paint.ops.end(),
                                   [](const fw::DrawOp& op) { return op.kind == fw::DrawKind::kBitmap; });
  ASSERT_NE(bitmap, paint.ops.end());
  const int width = dlg.GetClientRect().Width() - 4;
  EXPECT_EQ(bitmap->rect.Width(), static_cast<int>(200 * std::min(width / 200.0, 2.0)));
  dlg.ShowParam(7);
  EXPECT_FALSE(dlg.HasBitmap());
  // A set of no active parameter window gets no picture.
  CPrmNewDataSet other;
  PrdSetText(other.GetParam(6).BitmapName, "PRM_GEAR");
  other.GetParam(6).Attr = 1;
  dlg.ShowParam(6, &other);
  EXPECT_FALSE(dlg.HasBitmap());
  EXPECT_TRUE(Backend().Boxes().empty());
}

TEST_F(PrmInfoDlgTest, WithoutAPictureModuleTheWindowSaysSoOnceAndShowsNoPicture) {
  Write("Motiq.INI", "[PrmNewInfo]\nDisplayPicture=1\n");
  const std::string text = fw::LoadString(mqd9::IDS_PRM_PICTURE_LIBRARY_MISSING);
  // No module in force: the texts come from the program's own table.
  fwtest::Resources texts;
  texts.String(mqd9::IDS_PRM_PICTURE_LIBRARY_MISSING, text);
  const win::ModuleHandle module = fw::AfxGetResourceHandle();
  fw::AfxSetResourceHandle(0);
  auto dlg = std::make_unique<CPrmNewInfoDlg>();
  fw::AfxSetResourceHandle(module);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, text);
  EXPECT_EQ(Backend().Boxes()[0].type & 0xF0u, 0u);  // a plain box
  ASSERT_TRUE(dlg->Create(main_));
  CPrmNewEditDoc* doc = NewDoc();
  PrdSetText(doc->GetDataSet(0)->GetParam(6).BitmapName, "PRM_GEAR");
  dlg->ShowParam(6, doc->GetDataSet(0));
  EXPECT_FALSE(dlg->HasBitmap());
}

TEST_F(PrmInfoDlgTest, ASetWhoseDocumentClosesIsLetGoAndTheWindowShowsNothing) {
  Write("Motiq.INI", "[PrmNewInfo]\nDisplayPicture=1\n");
  CPrmNewEditDoc* doc = NewDoc();
  doc->SetModifiedFlag(false);
  PrdSetText(doc->GetDataSet(0)->GetParam(6).BitmapName, "PRM_GEAR");
  CPrmNewInfoDlg& dlg = Make();
  dlg.ShowParam(6, doc->GetDataSet(0));
  dlg.ShowWindow(fw::SW_SHOW);
  ASSERT_EQ(Texts().size(), 4u);
  ASSERT_TRUE(dlg.HasBitmap());
  doc->OnCloseDocument();
  ASSERT_EQ(OpenDocuments(), 0);
  EXPECT_EQ(dlg.ShownSet(), nullptr);
  EXPECT_FALSE(dlg.HasBitmap());
  EXPECT_TRUE(Texts().empty());
  dlg.ShowParam(7);  // a later selection without a set shows nothing either
  EXPECT_TRUE(Texts().empty());
}

}  // namespace
