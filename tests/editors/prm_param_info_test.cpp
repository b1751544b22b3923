// The parameter window's picture pane: the path of a picture name, the load a
// quarter of a second after the last selection, the scale from the
// picture's resolution, and names and files that give no picture; and the
// pictures and small pictures the installed tables name.
#include "editors/prm_param_info.h"

#include <fstream>

#include "editors/prm_new_info_dlg.h"
#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "platform/win/module.h"
#include "tests/editors/editor_window_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/uie_settings.h"

namespace {

class PaneView : public fw::CView {
  FW_DECLARE_DYNCREATE(PaneView)
 public:
  void OnDraw(fw::CDC*) override {}
};
FW_IMPLEMENT_DYNCREATE(PaneView, fw::CView)

// A 24-bit picture file of one colour.
std::string Bmp(int w, int h, std::uint32_t rgb = 0x336699) {
  const int stride = (w * 3 + 3) & ~3;
  std::string out = "BM";
  auto u16 = [&](int v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>((v >> 8) & 0xFF); };
  auto u32 = [&](int v) { u16(v & 0xFFFF), u16((v >> 16) & 0xFFFF); };
  u32(54 + stride * h), u32(0), u32(54), u32(40), u32(w), u32(h), u16(1), u16(24), u32(0), u32(stride * h);
  u32(0), u32(0), u32(0), u32(0);
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += {static_cast<char>(rgb & 0xFF), static_cast<char>((rgb >> 8) & 0xFF), static_cast<char>(rgb >> 16)};
    row.resize(static_cast<std::size_t>(stride), '\0');
    out += row;
  }
  return out;
}

class PrmPaneTest : public PrmWindowTest {
 protected:
  void SetUp() override {
    PrmWindowTest::SetUp();
    UseTemplate(FW_RUNTIME_CLASS(PaneView), FW_RUNTIME_CLASS(CPrmChildFrame));
  }
  CPrmParamInfo* Pane() {
    if (!doc_) doc_ = NewDoc();
    auto* frame = dynamic_cast<CPrmChildFrame*>(doc_->GetFirstView()->GetParentFrame());
    return frame ? dynamic_cast<CPrmParamInfo*>(frame->m_pInfoPane) : nullptr;
  }
  CPrmChildFrame* Frame() { return dynamic_cast<CPrmChildFrame*>(doc_->GetFirstView()->GetParentFrame()); }
  void Picture(const std::string& name, const std::string& bytes) { Write("RSC/ParamaterInfo/0411/" + name, bytes); }

  CPrmNewEditDoc* doc_ = nullptr;
};

TEST_F(PrmPaneTest, APictureNameIsAFileOfThePictureFolderOnly) {
  const std::string folder = win::ProgramFolder() + "\\RSC\\ParamaterInfo\\0411\\";
  EXPECT_EQ(CPrmParamInfo::GetPicturePath("gear.png"), folder + "gear.png");
  EXPECT_EQ(CPrmParamInfo::GetPicturePath("ソ.bmp"), folder + "ソ.bmp");  // its second byte is a backslash's
  EXPECT_EQ(CPrmParamInfo::GetPicturePath("a..b.png"), folder + "a..b.png");
  for (const char* bad : {"", ".", "..", "../secret.bmp", "..\\secret.bmp", "sub/x.bmp", "sub\\x.bmp", "/etc/passwd"})
    EXPECT_EQ(CPrmParamInfo::GetPicturePath(bad), "") << bad;

  // A name that climbs out of the folder shows nothing, though the file is there.
  Write("RSC/ParamaterInfo/secret.bmp", Bmp(8, 8));
  CPrmParamInfo* pane = Pane();
  ASSERT_NE(pane, nullptr);
  Frame()->ShowParamInfo("../secret.bmp");
  Session().RunFor(300);
  EXPECT_TRUE(pane->Picture().IsNull());
}

TEST_F(PrmPaneTest, TenQuickSelectionsLoadOnlyTheLastPicture) {
  for (int i = 0; i < 10; ++i) Picture("p" + std::to_string(i) + ".bmp", Bmp(10 + i, 5));
  CPrmParamInfo* pane = Pane();
  ASSERT_NE(pane, nullptr);
  // Ten selections 30 ms apart: 270 ms in all, longer than one delay, and no load.
  for (int i = 0; i < 10; ++i) {
    Frame()->ShowParamInfo(("p" + std::to_string(i) + ".bmp").c_str());
    Session().RunFor(30);
    EXPECT_TRUE(pane->Picture().IsNull()) << "after selection " << i;
  }
  Session().RunFor(CPrmParamInfo::kLoadDelayMs);
  ASSERT_FALSE(pane->Picture().IsNull());
  EXPECT_EQ(pane->Picture().GetWidth(), 19);

  // The same name in other letters is the same picture: nothing reloads it,
  // as the file gone shows.
  std::filesystem::remove(Path("RSC/ParamaterInfo/0411/p9.bmp"));
  Frame()->ShowParamInfo("P9.BMP");
  Session().RunFor(2 * CPrmParamInfo::kLoadDelayMs);
  EXPECT_EQ(pane->Picture().GetWidth(), 19);

  // The pages' clear drops the picture and its name: the same name loads again.
  Picture("p9.bmp", Bmp(30, 5));
  Frame()->ClearParamInfo();
  EXPECT_TRUE(pane->Picture().IsNull());
  Frame()->ShowParamInfo("p9.bmp");
  Session().RunFor(CPrmParamInfo::kLoadDelayMs);
  EXPECT_EQ(pane->Picture().GetWidth(), 30);
}

TEST_F(PrmPaneTest, MissingAndUndecodableFilesLeaveThePaneEmpty) {
  Picture("good.bmp", Bmp(12, 6));
  Picture("broken.bmp", "BM this is no bitmap at all");
  Picture("short.bmp", Bmp(40, 40).substr(0, 300));
  Picture("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR garbage");
  CPrmParamInfo* pane = Pane();
  ASSERT_NE(pane, nullptr);
  for (const char* name : {"broken.bmp", "missing.png", "short.bmp", "broken.png"}) {
    Frame()->ShowParamInfo("good.bmp");
    Session().RunFor(CPrmParamInfo::kLoadDelayMs);
    ASSERT_FALSE(pane->Picture().IsNull());
    Frame()->ShowParamInfo(name);
    Session().RunFor(CPrmParamInfo::kLoadDelayMs);
    EXPECT_TRUE(pane->Picture().IsNull()) << name;
    // An empty pane scrolls nothing.
    fw::PaintWindow(pane);
    EXPECT_EQ(pane->GetTotalSize(), fw::CSize(0, 0)) << name;
  }
}

TEST_F(PrmPaneTest, ThePictureIsScaledFromItsResolutionToTheScreens) {
  Picture("wide.bmp", Bmp(240, 120));
  const struct {
    const char* settings;
    fw::CSize size;
  } cases[] = {
      {"", {192, 96}},                               // 120 per inch on a 96 per inch screen
      {"ImageDPI=96\n", {240, 120}},
      {"ImageDPI=60\nScreenDPI=120\n", {480, 240}},
      {"ImageDPI=0\n", {192, 96}},                   // no resolution: the default
  };
  for (const auto& c : cases) {
    Write("Motiq.INI", std::string("[PrmInfo]\n") + c.settings);
    doc_ = nullptr;
    CPrmParamInfo* pane = Pane();
    ASSERT_NE(pane, nullptr);
    Frame()->ShowParamInfo("wide.bmp");
    Session().RunFor(CPrmParamInfo::kLoadDelayMs);
    const fw::PaintResult paint = fw::PaintWindow(pane);
    EXPECT_EQ(pane->GetTotalSize(), c.size) << c.settings;
    const auto bitmap = std::find_if(paint.ops.begin(), paint.ops.end(),
                                     [](const fw::DrawOp& op) { return op.kind == fw::DrawKind::kBitmap; });
    ASSERT_NE(bitmap, paint.ops.end()) << c.settings;
    // Drawn at the scaled size from a half-tone copy of that size.
    EXPECT_EQ(bitmap->rect.Size(), c.size) << c.settings;
    EXPECT_EQ(fw::CSize(bitmap->bitmap->width, bitmap->bitmap->height), c.size) << c.settings;
    EXPECT_EQ(bitmap->bitmap->argb[0] & 0xFFFFFF, 0x336699u) << c.settings;
    doc_->OnCloseDocument();
  }
  doc_ = nullptr;
}

// What the installed tables name is installed: each picture decodes, each
// small picture is a bitmap of the language module.
TEST_F(PrmPaneTest, TheInstalledTablesNamePicturesAndBitmapsThatAreThere) {
  namespace fs = std::filesystem;
  const fs::path pictures = fs::path(v9test::BinDir()) / "RSC" / "ParamaterInfo" / "0411";
  CPrmNewEditDoc* doc = NewDoc();
  const CPrmNewDataSet& set = *doc->GetDataSet(0);
  int pictured = 0;
  for (int n = 1; n <= kPrdParaCount; ++n) {
    const SPrdParaItem_Data& p = set.GetParam(n);
    const std::string key = PrdGetText(p.PictureKey), bitmap = PrdGetText(p.BitmapName);
    if (key.empty() && bitmap.empty()) continue;
    ++pictured;
    fw::CImage image;
    EXPECT_TRUE(image.Load(win::FromFsPath(pictures / key))) << n << " " << key;
    EXPECT_NE(win::FindNamedBitmap(fw::AfxGetResourceHandle(), bitmap), nullptr) << n << " " << bitmap;
  }
  // The electronic gear, the filters, vibration suppression and the terminals at least.
  EXPECT_GE(pictured, 40);
  for (int n : {6, 59, 71, 78, 99 * 2 + 1, 99 * 2 + 51})
    EXPECT_FALSE(PrdGetText(set.GetParam(n).PictureKey).empty()) << n;
}

}  // namespace
