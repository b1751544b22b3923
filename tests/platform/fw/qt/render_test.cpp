// What windows draw themselves: owner-drawn buttons and list items, colours a
// dialog answers for its statics, property sheets with pages over the tab
// control, and a worker thread's change reaching the screen.
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/fw/clock.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/painters.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw;
namespace st = win::style;
using K = win::ControlKind;

// Builds small dialog templates in memory, shows them through the Qt presentation and checks the
// pixels grabbed from the resulting widgets. The fixture registers the templates before each of
// its tests and withdraws them afterwards, so a dialog can be made from its id alone. In the modal
// tests a callback works on the open dialog, takes what it needs and closes it; grabbed images are
// judged after the loop has returned. The last test needs no window: it records drawing calls in a
// device context and replays them onto an image.
constexpr int kOwnerDlg = 9300, kPage1 = 9301, kPage2 = 9302, kGaugeDlg = 9303;
// The ids count on from 1101, so kFramed is 1108. The gauges' ids, 1201 and 1202, stand as plain
// numbers in their template and their test.
enum : int { kSwatch = 1101, kLines, kColored, kPlain, kPageCheck, kPageEdit, kCell, kFramed };

// Positions and sizes are in dialog units, not pixels. kCell is far wider than its text "ON",
// which lets the test tell the text's own background from the rest of the control.
constexpr win::ResDialogItem kOwnerItems[] = {
    {kSwatch, K::kPushButton, "色", st::kTabStop | st::kOwnerDraw, 7, 7, 50, 14},
    {kLines, K::kListBox, nullptr, st::kTabStop | st::kBorder | st::kVScroll | st::kOwnerDraw, 7, 26, 80, 50},
    {kColored, K::kStatic, "警告: 過負荷", 0, 95, 7, 90, 10},
    {kPlain, K::kStatic, "通常の表示", 0, 95, 20, 90, 10},
    {kCell, K::kStatic, "ON", st::kAlignCenter | st::kVCenter, 95, 33, 90, 10},
    {kFramed, K::kStatic, "", st::kBorder, 95, 46, 90, 10},
    {IDOK, K::kDefPushButton, "OK", st::kTabStop, 135, 62, 50, 14},
};
constexpr win::ResDialogItem kPage1Items[] = {
    {-1, K::kStatic, "ゲイン(&G):", st::kVCenter, 7, 9, 50, 12},
    {kPageEdit, K::kEdit, "100", st::kTabStop | st::kBorder, 60, 9, 50, 12},
    {kPageCheck, K::kCheckBox, "自動調整を使う(&U)", st::kTabStop | st::kButtonAuto, 7, 28, 100, 10},
};
constexpr win::ResDialogItem kPage2Items[] = {
    {-1, K::kGroupBox, "フィルタ", 0, 7, 7, 140, 50},
    {-1, K::kStatic, "ノッチ周波数 [Hz]", 0, 14, 22, 80, 10},
};
// For an outside control the text is the name it is registered under, so these strings must match
// those passed to RegisterOutsideControl.
constexpr win::ResDialogItem kGaugeItems[] = {
    {1201, K::kOutside, "QtGauge", 0, 7, 7, 60, 30},
    {1202, K::kOutside, "ModelGauge", 0, 75, 7, 60, 30},
};
// The gauge dialog's item count is a literal 2, while the others are computed from their arrays; a
// gauge added above needs that number changed too.
constexpr win::ResDialog kRenderDialogs[] = {
    {kGaugeDlg, "外部コントロール", st::kDialogSysMenu, 0, 0, 142, 44, "ＭＳ Ｐゴシック", 9, kGaugeItems, 2},
    {kOwnerDlg, "描画のテスト", st::kDialogSysMenu | st::kDialogModalFrame, 0, 0, 192, 84, "ＭＳ Ｐゴシック", 9, kOwnerItems,
     static_cast<std::int32_t>(std::size(kOwnerItems))},
    {kPage1, "調整", st::kDialogChild, 0, 0, 160, 70, "ＭＳ Ｐゴシック", 9, kPage1Items,
     static_cast<std::int32_t>(std::size(kPage1Items))},
    {kPage2, "フィルタ", st::kDialogChild, 0, 0, 160, 70, "ＭＳ Ｐゴシック", 9, kPage2Items,
     static_cast<std::int32_t>(std::size(kPage2Items))},
};
// The table points at the arrays above and is registered by its own address, so all of them have
// static storage and outlast every dialog.
const win::ResModule kRenderTable = {win::kResModuleMagic, win::kResModuleVersion, 0x0411, nullptr, 0, kRenderDialogs,
                               static_cast<std::int32_t>(std::size(kRenderDialogs)), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

const COLORREF kLineColors[] = {RGB(220, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};

// Draws its button and list rows itself and answers colours for two statics in two different ways:
// kColored gets a brush of its own, kCell only a background colour.
class OwnerDialog : public CDialog {
 public:
  OwnerDialog() : CDialog(kOwnerDlg) { warn_.CreateSolidBrush(RGB(255, 255, 0)); }
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* lb = static_cast<CListBox*>(GetDlgItem(kLines));
    // All rows have the same text; the line colour travels as item data, and OnDrawItem reads it
    // back from there. AddString's result is the index that SetItemData needs.
    for (int i = 0; i < 3; ++i) lb->SetItemData(lb->AddString("線"), static_cast<UINT_PTR>(kLineColors[i]));
    return true;
  }
  void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override {
    CDC* dc = dis->hDC;
    if (id == kSwatch) {
      CRect r = dis->rcItem;
      // The fill takes the whole item first; the rectangle then shrinks by 3 on each side, so the
      // sunken edge lies inside the fill and leaves a blue margin around it.
      dc->FillSolidRect(&r, RGB(0, 128, 255));
      r.DeflateRect(3, 3);
      dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
      return;
    }
    if (id == kLines) {
      const CRect r = dis->rcItem;
      CRect back = r;
      dc->FillSolidRect(&back, (dis->itemState & ODS_SELECTED) ? RGB(200, 220, 255) : RGB(255, 255, 255));
      // The pen is three wide: in a row from y 0 to 18 the line runs at y 9 and covers about y 8
      // to 10.
      CPen pen(PS_SOLID, 3, static_cast<COLORREF>(dis->itemData));
      CPen* old = dc->SelectObject(&pen);
      dc->MoveTo(r.left + 4, (r.top + r.bottom) / 2);
      dc->LineTo(r.right - 4, (r.top + r.bottom) / 2);
      // The pen is a local, so the previous one is selected again before it is destroyed.
      dc->SelectObject(old);
    }
  }
  void OnMeasureItem(int, LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 18; }
  // Returning warn_ makes the whole static yellow. For kCell the base class's brush is kept and
  // the background colour is set after the base call, so nothing the base sets can replace it.
  CBrush* OnCtlColor(CDC* dc, CWnd* wnd, UINT ctl_color) override {
    if (wnd && wnd->GetDlgCtrlID() == kColored) {
      dc->SetTextColor(RGB(200, 0, 0));
      dc->SetBkColor(RGB(255, 255, 0));
      return &warn_;
    }
    CBrush* brush = CDialog::OnCtlColor(dc, wnd, ctl_color);
    if (wnd && wnd->GetDlgCtrlID() == kCell) dc->SetBkColor(RGB(255, 255, 0));  // the text's cells alone
    return brush;
  }

 private:
  // OnCtlColor hands out this brush's address, so it is a member and lives as long as the dialog.
  CBrush warn_;
};

// Counts pixels whose red, green and blue each lie within the tolerance, limits included; alpha is
// not looked at. A tolerance of 60 around (200, 0, 0) accepts red from 140 to 255 with green and
// blue up to 60.
int CountColor(const QImage& img, QColor c, int tolerance = 8) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
          std::abs(p.blue() - c.blue()) <= tolerance)
        ++n;
    }
  return n;
}

class Drawn : public QtFixture {
 protected:
  void SetUp() override { AddResourceTable(&kRenderTable); }
  void TearDown() override {
    // The base tears down first, while the templates are still registered.
    QtFixture::TearDown();
    RemoveResourceTable(&kRenderTable);
  }
};

TEST_F(Drawn, OwnerDrawingAndControlColoursShow) {
  OwnerDialog dlg;
  QImage swatch, lines, colored, cell, framed;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             Shot(d, "owner-drawn");
             // The widgets are grabbed while the dialog is open; the images are copies and can be
             // examined after EndDialog has ended it.
             swatch = W(d, kSwatch)->grab().toImage();
             lines = W(d, kLines)->grab().toImage();
             colored = W(d, kColored)->grab().toImage();
             cell = W(d, kCell)->grab().toImage();
             framed = W(d, kFramed)->grab().toImage();
             static_cast<CDialog*>(d)->EndDialog(IDOK);
           });
  EXPECT_GT(CountColor(swatch, QColor(0, 128, 255)), swatch.width() * swatch.height() / 3);
  EXPECT_GT(CountColor(lines, QColor(220, 0, 0)), 30);
  EXPECT_GT(CountColor(lines, QColor(0, 160, 0)), 30);
  EXPECT_GT(CountColor(lines, QColor(0, 0, 220)), 30);
  EXPECT_GT(CountColor(colored, QColor(255, 255, 0)), colored.width() * colored.height() / 3);
  // The wide tolerance also takes in text pixels that smoothing has blended slightly with the
  // yellow behind them.
  EXPECT_GT(CountColor(colored, QColor(200, 0, 0), 60), 10);
  // A background colour with the face brush: the text's cells only.
  const int yellow = CountColor(cell, QColor(255, 255, 0));
  EXPECT_GT(yellow, 40);
  // The upper limit is what tells this from a brush: a static filled as kColored is would pass a
  // third of its area.
  EXPECT_LT(yellow, cell.width() * cell.height() / 3);
  EXPECT_NE(cell.pixelColor(1, cell.height() / 2), QColor(255, 255, 0));  // beyond the text, the face
  // A bordered static: its frame all round.
  const QColor frame = fw::qt::SysColor(COLOR_WINDOWFRAME);
  EXPECT_EQ(framed.pixelColor(0, framed.height() / 2), frame);
  EXPECT_EQ(framed.pixelColor(framed.width() - 1, framed.height() / 2), frame);
  EXPECT_EQ(framed.pixelColor(framed.width() / 2, 0), frame);
  EXPECT_EQ(framed.pixelColor(framed.width() / 2, framed.height() - 1), frame);
}

class GainPage : public CPropertyPage {
 public:
  GainPage() : CPropertyPage(kPage1) { m_strCaption = "調整"; }
};
class FilterPage : public CPropertyPage {
 public:
  FilterPage() : CPropertyPage(kPage2) { m_strCaption = "フィルタ"; }
};

TEST_F(Drawn, PropertySheetPagesLieOverTheirTabsAndTakeClicks) {
  GainPage p1;
  FilterPage p2;
  CPropertySheet sheet("サーボ調整");
  sheet.AddPage(&p1);
  sheet.AddPage(&p2);
  // PressOK at the end of the callback ends the sheet, and its result comes back here as IDOK.
  const int r = RunModal([&] { return sheet.DoModal(); },
                         [&](CWnd* s) {
                           Shot(s, "propsheet");
                           // The page's check box sits over the tab control's display area and takes the click.
                           QTest::mouseClick(W(&p1, kPageCheck), Qt::LeftButton);
                           EXPECT_EQ(p1.IsDlgButtonChecked(kPageCheck), 1u);
                           auto* tabs = W(sheet.GetTabControl())->findChild<QTabBar*>();
                           ASSERT_TRUE(tabs);
                           // Tab rectangles count from 0, so this clicks the second tab, the
                           // filter page.
                           QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                           EXPECT_EQ(sheet.GetActiveIndex(), 1);
                           // The active index is already checked above; the pages' visibility is
                           // read from the widgets, so they are brought up to date first.
                           fw::qt::Sync();
                           EXPECT_FALSE(W(&p1)->isVisible());
                           EXPECT_TRUE(W(&p2)->isVisible());
                           Shot(s, "propsheet-page2");
                           sheet.PressOK();
                         });
  EXPECT_EQ(r, IDOK);
}

TEST_F(Drawn, AWorkersChangeReachesTheWidgetThroughTheLoop) {
  OwnerDialog dlg;
  ASSERT_TRUE(dlg.Create(kOwnerDlg));
  dlg.ShowWindow(SW_SHOW);
  fw::qt::Sync();
  std::atomic<bool> done{false};
  // The worker's call runs on the user-interface thread while the worker waits.
  std::thread worker([&] {
    dlg.SetDlgItemText(kPlain, "更新しました");
    done = true;
  });
  // Joining at once would block this thread while the worker waits for it, so the loop runs until
  // the worker has finished. It gives up after 500 rounds, each waiting for work until a deadline
  // one second ahead.
  for (int i = 0; i < 500 && !done; ++i) {
    fw::PumpUntilIdle();
    fw::GetBackend().WaitForWork(fw::GetClock().NowMs() + 1000);
  }
  worker.join();
  ASSERT_TRUE(done);
  fw::qt::Sync();
  const QImage img = W(&dlg, kPlain)->grab().toImage();
  // The corner pixel stands for the background; pixels that differ from it count as text.
  EXPECT_GT(CountNot(img, img.pixel(0, 0)), 20);
  EXPECT_EQ(dlg.GetDlgItemText(kPlain), "更新しました");
  dlg.DestroyWindow();
}

// A left-aligned static expands its tabs to the platform's stops, so labels of
// different lengths followed by a tab line up what comes after them.
TEST_F(Drawn, StaticTextsExpandTabs) {
  CWnd top;
  ASSERT_TRUE(top.CreateKind(WndKind::kGeneric, 0, "tabs", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 80), nullptr, 0));
  CStatic short_label, long_label;
  ASSERT_TRUE(short_label.Create("a\t: X", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(4, 4, 290, 24), &top, 1));
  ASSERT_TRUE(long_label.Create("abcd\t: X", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(4, 30, 290, 50), &top, 2));
  fw::qt::Sync();
  const int a = LastInkColumn(W(&short_label));
  const int b = LastInkColumn(W(&long_label));
  EXPECT_GT(a, 0);
  // Both labels start at x 4 and have the same width, so their last inked columns agree only if
  // the tab brings ": X" to the same stop after "a" and after "abcd".
  EXPECT_EQ(a, b);
  top.DestroyWindow();
}

// The fault: a button that shows only its picture gave no hint of its command.
TEST_F(Drawn, APictureButtonTellsItsTextAsATip) {
  CWnd top;
  ASSERT_TRUE(top.CreateKind(WndKind::kGeneric, 0, "tips", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 60), nullptr, 0));
  CButton picture, plain;
  ASSERT_TRUE(picture.Create("読込(&R)", WS_CHILD | WS_VISIBLE | BS_BITMAP, CRect(4, 4, 40, 40), &top, 1));
  ASSERT_TRUE(plain.Create("閉じる", WS_CHILD | WS_VISIBLE, CRect(50, 4, 120, 30), &top, 2));
  const std::vector<std::uint32_t> red(16 * 16, 0xFFFF0000u);
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateFromPixels(16, 16, red.data()));
  picture.SetBitmap(&bitmap);
  fw::qt::Sync();
  // The tip drops the "&" that marks the access key but keeps the letter.
  EXPECT_EQ(W(&picture)->toolTip(), QString::fromUtf16(u"読込(R)"));
  EXPECT_TRUE(W(&plain)->toolTip().isEmpty());  // its text shows
  top.DestroyWindow();
}

// An outside control that draws itself into the model's surface.
class Gauge : public OutsideControl {
 public:
  Variant Invoke(DISPID, WORD, const std::vector<Variant>&) override { return Variant(); }
  // Green here and magenta in the Qt painter show which of the two did the drawing.
  void Draw(CDC& dc, const CRect& bounds) override { dc.FillSolidRect(&bounds, RGB(0, 200, 0)); }
};

TEST_F(Drawn, OutsideControlsDrawThemselvesOrThroughTheirQtPainter) {
  // Both names create the same class, so the painter registered for "QtGauge" is the only
  // difference between the two controls.
  RegisterOutsideControl("QtGauge", [] { return std::make_unique<Gauge>(); });
  RegisterOutsideControl("ModelGauge", [] { return std::make_unique<Gauge>(); });
  fw::qt::RegisterOutsidePainter("QtGauge", [](QPainter& p, OutsideControl&, const QRect& r) {
    p.fillRect(r, QColor(200, 0, 200));
  });
  CDialog dlg(kGaugeDlg);
  QImage qt_drawn, model_drawn;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             qt_drawn = W(d, 1201)->grab().toImage();
             model_drawn = W(d, 1202)->grab().toImage();
             static_cast<CDialog*>(d)->EndDialog(IDOK);
           });
  // Painters are registered by name outside the dialog, so the entry is reset to null before the
  // test ends.
  fw::qt::RegisterOutsidePainter("QtGauge", nullptr);
  EXPECT_GT(CountColor(qt_drawn, QColor(200, 0, 200)), qt_drawn.width() * qt_drawn.height() / 2);
  EXPECT_GT(CountColor(model_drawn, QColor(0, 200, 0)), model_drawn.width() * model_drawn.height() / 2);
}

TEST(Replay, RecordedDrawingLandsOnThePixelsThePlatformWouldFill) {
  QImage img(60, 40, QImage::Format_RGB32);
  // A new QImage has undefined contents; the white ground is also what the check just outside the
  // rectangle expects.
  img.fill(Qt::white);
  CDC dc;
  CPen thick(PS_SOLID, 3, RGB(255, 0, 0));
  CBrush fill(RGB(0, 0, 255));
  dc.SelectObject(&thick);
  dc.SelectObject(&fill);
  // Right and bottom are exclusive: the shape covers 10 to 29, with the pen on 10 to 12 and 27 to
  // 29 and the brush on 13 to 26.
  dc.Rectangle(10, 10, 30, 30);  // outline inside the rectangle, the rest filled
  CPen thin(PS_SOLID, 1, RGB(0, 128, 0));
  dc.SelectObject(&thin);
  dc.MoveTo(40, 5);
  dc.LineTo(40, 35);
  dc.SetPixel(55, 35, RGB(10, 20, 30));
  {
    // The painter lives in its own block, so painting has ended before the pixels are read.
    QPainter p(&img);
    fw::qt::Replay(p, dc.Ops());
  }
  const QColor red(255, 0, 0), blue(0, 0, 255);
  EXPECT_EQ(img.pixelColor(10, 20), red);   // left edge, first column
  EXPECT_EQ(img.pixelColor(12, 20), red);   // three pixels wide
  EXPECT_EQ(img.pixelColor(13, 20), blue);  // then the brush
  EXPECT_EQ(img.pixelColor(29, 20), red);   // the right edge ends inside
  EXPECT_EQ(img.pixelColor(30, 20), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(20, 10), red);
  EXPECT_EQ(img.pixelColor(20, 29), red);
  EXPECT_EQ(img.pixelColor(40, 20), QColor(0, 128, 0));
  EXPECT_EQ(img.pixelColor(55, 35), QColor(10, 20, 30));
}

}  // namespace
}  // namespace fwqt_test
