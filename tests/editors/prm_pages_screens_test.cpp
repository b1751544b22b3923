// A group page and the filtered page on screen, with edited, commented and
// changed values, so that their colours and the legend can be looked at.
#include <filesystem>
#include <fstream>
#include <vector>

#include <QPainter>

#include "link/texts/languages.h"
#include "platform/fw/controls.h"
#include "platform/loader/motiqif.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/editors/prm_pages_host.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace prm_pages_test;
namespace fs = std::filesystem;

class PrmPageScreens : public QtModuleFixture {
 protected:
  void SetUp() override {
    InstallProgramFiles();
    QtModuleFixture::SetUp();
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
    dwDlgBackColor = fw::RGB(240, 240, 240);
  }
  void TearDown() override {
    win_.Close(App());
    QtModuleFixture::TearDown();
  }
  PagesWindow win_;
};

// Pixels of a colour (RGB) in an image.
int Count(const QImage& img, QRgb rgb) { return img.width() * img.height() - CountNot(img, rgb); }

// Pixels of a blue text (anti-aliased, so close to blue).
int CountBluish(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      if (qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90) ++n;
    }
  return n;
}

TEST_F(PrmPageScreens, AGroupPageAndTheChangedList) {
  ASSERT_TRUE(win_.Open(App()));
  PagesDoc& doc = *win_.doc;
  SPrdParaItem_Data& commented = doc.GetDataSet(0)->GetParam(16);
  std::snprintf(commented.Comment, sizeof commented.Comment, "調整済み");
  ASSERT_EQ(doc.ChangeValue(15, 25, 0, kPrmHintBaseGroupPage), 0);
  ASSERT_EQ(doc.ChangeValue(109, doc.GetDataSet(0)->GetParam(109).Initial + 1, 0, kPrmHintBaseGroupPage), 0);
  Advance(0);
  CPrmChartEditPageBase& page = win_.view->Page(0);
  page.RefreshGrid();
  Advance(0);
  fw::CWnd* frame = win_.view->GetParentFrame();
  const QImage shot = Shot(frame, "prm_group_page");
  EXPECT_GT(Count(shot, qRgb(255, 255, 128)), 200);  // the commented cell and the legend's sample
  EXPECT_GT(CountBluish(shot), 40);  // the edited value and the legend's text in blue

  win_.view->ShowFilter(0, "初期値から変更されたパラメータ");
  Advance(0);
  ASSERT_EQ(win_.view->Filtered().m_grid.GetRows(), 6);  // PA1_15, the header of PA2, PA2_10
  const QImage list = Shot(frame, "prm_filtered_page");
  EXPECT_GT(CountNot(list, qRgb(240, 240, 240)), 1000);
}

TEST_F(PrmPageScreens, TheContextMenuOverAPage) {
  ASSERT_TRUE(win_.Open(App(), 2));
  Advance(0);
  CPrmChartEditPageBase& page = win_.view->Page(0);
  page.RefreshGrid();
  Advance(0);
  QWidget* grid = W(&page.m_grid);
  ASSERT_NE(grid, nullptr);
  fw::CWnd* frame = win_.view->GetParentFrame();
  const QPoint cell(330, 100);
  QTest::mouseClick(grid, Qt::LeftButton, {}, cell);
  Advance(0);
  ASSERT_NE(page.GetCurrentParam(), 0);
  // The menu is a window of its own: painted onto the frame's picture where it opened.
  QStringList texts;
  std::vector<bool> enabled;
  QPoint opened;
  WhenMenuShown([&](QMenu* m) {
    QWidget* fw_widget = W(frame);
    QImage shot = fw_widget->grab().toImage();
    opened = fw_widget->mapFromGlobal(m->mapToGlobal(QPoint(0, 0)));
    QPainter painter(&shot);
    painter.drawPixmap(opened, m->grab());
    painter.end();
    shot.save(QString::fromStdString(ScreenshotDir() + "/prm_page_context_menu.png"));
    for (QAction* a : m->actions()) {
      texts << a->text();
      enabled.push_back(a->isEnabled());
    }
    m->close();
  });
  QTest::mouseClick(grid, Qt::RightButton, {}, cell);
  Advance(0);
  ASSERT_EQ(texts.size(), 4);
  EXPECT_TRUE(texts[0].contains(QStringLiteral("ｺﾋﾟｰ")));
  EXPECT_TRUE(texts[1].contains(QStringLiteral("貼り付け")));
  EXPECT_TRUE(texts[3].contains(QStringLiteral("初期値")));
  EXPECT_TRUE(enabled[3]);
  // At the click, relative to the grid.
  const QPoint click_in_frame = W(frame)->mapFromGlobal(grid->mapToGlobal(cell));
  EXPECT_LE((opened - click_in_frame).manhattanLength(), 4);
}

}  // namespace
}  // namespace fwqt_test
