// The grid on screen through its Qt painter: a filled table with a merged
// heading, a selection, check-box pictures, bold and coloured cells.
#include <QScrollBar>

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
             auto cell = [&](int r, int c, const char* text) {
               g->InvokeHelper(kTextMatrix, DISPATCH_PROPERTYPUT,
                               {Variant(std::int32_t{r}), Variant(std::int32_t{c}), Variant(text)});
             };
             auto at = [&](int r, int c) {
               put(kRow, Variant(std::int32_t{r}));
               put(kCol, Variant(std::int32_t{c}));
             };
             CPictureHolder unticked, ticked;
             ASSERT_TRUE(unticked.CreateFromBitmap(126));
             ASSERT_TRUE(ticked.CreateFromBitmap(127));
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

}  // namespace
}  // namespace fwqt_test
