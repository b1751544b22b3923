// The grid on screen through its Qt painter: a filled table with a merged
// heading, a selection, check-box pictures, bold and coloured cells, and the
// same pixels whichever way the painter takes to them.
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <functional>

#include "platform/fw/controls.h"
#include "platform/fw/picture.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/win/module.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/platform/fw/resources_fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace ocx::grid;
namespace st = win::style;
using K = win::ControlKind;

constexpr int kGridDlg = 7200, kGridId = 2033;

// The table of parameters the screens show: a merged heading over two fixed
// rows, texts in every alignment, check-box pictures, a bold blue and a red
// cell on yellow, a selection and the heavy focus frame (Redraw left off).
void FillGrid(CWnd* g, CPictureHolder& unticked, CPictureHolder& ticked) {
  auto put = [&](DISPID id, const Variant& v) { g->SetProperty(id, v); };
  auto cell = [&](int r, int c, const char* text) {
    g->InvokeHelper(kTextMatrix, DISPATCH_PROPERTYPUT,
                    {Variant(std::int32_t{r}), Variant(std::int32_t{c}), Variant(text)});
  };
  auto at = [&](int r, int c) {
    put(kRow, Variant(std::int32_t{r}));
    put(kCol, Variant(std::int32_t{c}));
  };
  put(kRedraw, Variant(false));
  const int widths[] = {500, 700, 2300, 1100, 1400, 1400};
  const short aligns[] = {kAlignRightCenter, kAlignCenterCenter, kAlignLeftCenter, kAlignRightCenter,
                          kAlignRightCenter, kAlignCenterCenter};
  for (int c = 0; c < 6; ++c) {
    g->InvokeHelper(kColWidth, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{c}), Variant(std::int32_t{widths[c]})});
    g->InvokeHelper(kColAlignment, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{c}), Variant(aligns[c])});
  }
  const char* heading[] = {"PA1", "パラメータ情報", "パラメータ情報", "パラメータ情報", "パラメータ設定値", "パラメータ設定値"};
  const char* titles[] = {"No", "変更", "設定項目", "初期値", "－", "使用"};
  for (int c = 0; c < 6; ++c) {
    cell(0, c, heading[c]);
    cell(1, c, titles[c]);
  }
  put(kMergeCells, Variant(std::int32_t{kMergeFree}));
  g->InvokeHelper(kMergeRow, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{0}), Variant(true)});
  for (int c = 1; c < 6; ++c) {
    at(0, c);
    put(kCellAlignment, Variant(std::int16_t{kAlignCenterCenter}));
  }
  const char* names[] = {"制御モード", "オートチューニング", "応答性", "電子ギア分子", "電子ギア分母", "位置ループゲイン",
                         "速度ループゲイン", "速度積分補償", "速度微分補償", "トルク制限", "フィルタ", "ノッチ周波数"};
  for (int r = 2; r < 14; ++r) {
    char no[8];
    std::snprintf(no, sizeof no, "%02d", r - 1);
    cell(r, 0, no);
    cell(r, 1, r % 3 ? "常時" : "電源");
    cell(r, 2, names[r - 2]);
    cell(r, 3, "1000");
    cell(r, 4, r == 6 ? "2500" : "1000");
    at(r, 5);
    g->InvokeHelper(kCellPicture, DISPATCH_PROPERTYPUTREF,
                    {Variant((r % 2 ? ticked : unticked).GetPictureDispatch())});
    put(kCellPictureAlignment, Variant(std::int16_t{kAlignCenterCenter}));
  }
  at(6, 4);
  put(kCellFontBold, Variant(true));
  put(kCellForeColor, Variant(static_cast<std::int32_t>(RGB(0, 0, 255))));
  at(8, 4);
  put(kCellBackColor, Variant(static_cast<std::int32_t>(0x80FFFF)));
  put(kCellForeColor, Variant(static_cast<std::int32_t>(RGB(255, 0, 0))));
  at(4, 2);
  put(kRowSel, Variant(std::int32_t{5}));
  put(kColSel, Variant(std::int32_t{4}));
  put(kFocusRect, Variant(std::int32_t{kFocusHeavy}));
}

class GridScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    AfxSetResourceHandle(module_);
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
  }
  void TearDown() override {
    QtFixture::TearDown();
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  win::ModuleHandle module_ = 0;
};

TEST_F(GridScreens, AFilledGridWithMergedHeadingSelectionAndPictures) {
  fwtest::Resources res;
  res.Dialog(kGridDlg, "グリッド", st::kDialogSysMenu, 300, 160,
             {{kGridId, K::kOutside, "Grid;Rows=14;Cols=6;FixedRows=2", st::kTabStop | st::kBorder, 4, 4, 292, 152}});
  CDialog dlg(kGridDlg);
  QImage shot, scrolled;
  bool has_bar = false, bar_inside = false;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             CWnd* g = d->GetDlgItem(kGridId);
             auto put = [&](DISPID id, const Variant& v) { g->SetProperty(id, v); };
             CPictureHolder unticked, ticked;
             ASSERT_TRUE(unticked.CreateFromBitmap(126));
             ASSERT_TRUE(ticked.CreateFromBitmap(127));
             FillGrid(g, unticked, ticked);
             put(kRedraw, Variant(true));
             g->SetFocus();
             fw::qt::Sync();
             shot = Shot(d, "grid_filled");
             // More rows than fit: the grid's own scroll bar, scrolled down.
             put(kRows, Variant(std::int32_t{60}));
             put(kTopRow, Variant(std::int32_t{8}));
             fw::qt::Sync();
             scrolled = Shot(d, "grid_scrolled");
             has_bar = (g->GetStyle() & WS_VSCROLL) != 0;
             for (QScrollBar* b : W(g)->findChildren<QScrollBar*>())
               bar_inside = bar_inside || (b->isVisible() && W(g)->rect().contains(b->geometry()));
             static_cast<CDialog*>(d)->EndDialog(IDOK);
           });
  ASSERT_FALSE(shot.isNull());
  // The selection's highlight and the fixed rows' face are on the screen.
  const QColor highlight(0, 120, 215), face(240, 240, 240);
  int highlighted = 0, faced = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      highlighted += c == highlight;
      faced += c == face;
    }
  EXPECT_GT(highlighted, 1000);
  EXPECT_GT(faced, 1000);
  EXPECT_TRUE(has_bar);
  EXPECT_TRUE(bar_inside);
  EXPECT_NE(shot, scrolled);
}


// The grid drawn straight into an image's pixels (the screen's own way),
// cell texts from the second paint on as the paint before drew them, lights
// the pixels of the painter drawing every cell (the way under a clip that
// does not hold the whole grid), paint after paint and after a text, its
// colour, its font, its alignment or its column's width changed; the pixels
// the clip leaves out stay as they were.
TEST_F(GridScreens, EachWayOfPaintingTheGridLightsTheSamePixels) {
  CWnd parent, host;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP, CRect(0, 0, 440, 260), nullptr, 0));
  ASSERT_TRUE(host.CreateControl(ocx::grid::kClassName, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 440, 260), &parent, 1));
  host.SetProperty(kRows, Variant(std::int32_t{14}));
  host.SetProperty(kCols, Variant(std::int32_t{6}));
  host.SetProperty(kFixedRows, Variant(std::int32_t{2}));
  CPictureHolder unticked, ticked;
  ASSERT_TRUE(unticked.CreateFromBitmap(126));
  ASSERT_TRUE(ticked.CreateFromBitmap(127));
  FillGrid(&host, unticked, ticked);
  host.SetProperty(kRedraw, Variant(true));
  auto& grid = static_cast<ocx::GridControl&>(*host.GetOutsideControl());
  const CRect client = host.GetClientRect();
  const QRect band(0, 60, client.Width(), 5);  // what the clip leaves out
  const QRgb outside = qRgb(255, 0, 255);

  auto direct = [&](QPoint at) {
    QImage img(client.Width() + 30, client.Height() + 20, QImage::Format_RGB32);
    img.fill(outside);
    QPainter p(&img);
    p.translate(at);
    ocx::qt::PaintGrid(p, grid.Plan(client));
    p.end();
    return img.copy(QRect(at, QSize(client.Width(), client.Height())));
  };
  auto clipped = [&] {
    QImage img(client.Width(), client.Height(), QImage::Format_RGB32);
    img.fill(outside);
    QPainter p(&img);
    p.setClipRegion(QRegion(img.rect()).subtracted(band));
    ocx::qt::PaintGrid(p, grid.Plan(client));
    return img;
  };
  auto without_band = [&](QImage img) {
    QPainter p(&img);
    p.fillRect(band, outside);
    return img;
  };
  auto compare = [&](const char* what) {
    const QImage reference = clipped();
    EXPECT_EQ(CountNot(reference.copy(band), outside), 0) << what;
    for (int paint = 0; paint < 3; ++paint) {
      EXPECT_EQ(without_band(direct(QPoint(0, 0))), reference) << what << ", paint " << paint;
      EXPECT_EQ(without_band(direct(QPoint(17, 9))), reference) << what << ", paint " << paint << " moved";
    }
    return direct(QPoint(0, 0));
  };
  auto at = [&](int r, int c) {
    host.SetProperty(kRow, Variant(std::int32_t{r}));
    host.SetProperty(kCol, Variant(std::int32_t{c}));
  };

  QImage before = compare("as filled");
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      {"a text", [&] { host.InvokeHelper(kTextMatrix, DISPATCH_PROPERTYPUT,
                                         {Variant(std::int32_t{3}), Variant(std::int32_t{3}), Variant("-25.5")}); }},
      {"a colour", [&] { at(3, 3); host.SetProperty(kCellForeColor, Variant(static_cast<std::int32_t>(RGB(0, 128, 0)))); }},
      {"a background", [&] { at(3, 3); host.SetProperty(kCellBackColor, Variant(static_cast<std::int32_t>(RGB(255, 255, 224)))); }},
      {"a font", [&] { at(3, 3); host.SetProperty(kCellFontBold, Variant(true)); }},
      {"an alignment", [&] { at(3, 3); host.SetProperty(kCellAlignment, Variant(std::int16_t{kAlignLeftCenter})); }},
      {"a width", [&] { host.InvokeHelper(kColWidth, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{3}), Variant(std::int32_t{1500})}); }},
      {"the selection", [&] {
         at(9, 1);
         host.SetProperty(kRowSel, Variant(std::int32_t{11}));
         host.SetProperty(kColSel, Variant(std::int32_t{3}));
       }},
  };
  for (const auto& c : changes) {
    c.apply();
    const QImage after = compare(c.change);
    EXPECT_NE(after, before) << c.change;
    before = after;
  }
  parent.DestroyWindow();
}

}  // namespace
}  // namespace fwqt_test
