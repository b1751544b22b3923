// Message boxes as a window manager shows them: on an X server of the test's
// own with openbox, which gives a framed dialog minimise and maximise buttons
// whatever its hints ask. A box has its close button only.
#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>

#include "platform/fw/app.h"
#include "platform/fw/msgbox.h"
#include "tests/platform/fw/qt/wm/wm_fixture.h"
#include "tests/support/test_paths.h"

namespace {

using namespace fw;

class WindowManagerBoxes : public wmtest::WindowManagerTest {};

// The fault: every box came with the window manager's minimise and maximise
// buttons beside its close button.
TEST_F(WindowManagerBoxes, ABoxShowsItsCaptionAndCloseButtonOnly) {
  std::vector<long> extents;
  int title_buttons = -1;
  QString shot;
  // Once the box is up: the framework lets the events queued before a box
  // reach their windows first, and this timer may fire among them.
  std::function<void()> look;
  look = [&] {
    if (!QApplication::activeModalWidget()) {
      QTimer::singleShot(10, look);
      return;
    }
    QElapsedTimer t;
    t.start();
    QWidget* box = nullptr;
    // Up, and framed by the window manager as it chose.
    while (t.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      box = QApplication::activeModalWidget();
      if (box && box->windowHandle() && box->windowHandle()->isExposed()) {
        extents = wmtest::Property(box, "_NET_FRAME_EXTENTS");
        if (!extents.empty()) break;
      }
    }
    if (!box) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // What the person sees: the box and the frame around it.
    const QRect around = box->frameGeometry().adjusted(-12, -30, 12, 12);
    shot = QString::fromStdString((std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots" /
                                   "messagebox-openbox.png")
                                      .string());
    std::filesystem::create_directories(std::filesystem::path(shot.toStdString()).parent_path());
    box->screen()->grabWindow(0, around.x(), around.y(), around.width(), around.height()).save(shot, "PNG");
    title_buttons = 0;
    QAbstractButton* close = nullptr;
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->objectName() == QStringLiteral("titleClose")) {
        ++title_buttons;
        close = b;
      }
    if (close) close->click();
    else box->close();
  };
  QTimer::singleShot(0, look);
  const int answer = ShowMessageBox(0, "変更を保存しますか？", "サーボアナライズ", MB_YESNOCANCEL | MB_ICONQUESTION, 0);
  ASSERT_EQ(extents.size(), 4u) << "the window manager did not frame the box";
  // The window manager draws nothing around it: neither its title nor its buttons.
  EXPECT_EQ(extents, (std::vector<long>{0, 0, 0, 0}));
  EXPECT_EQ(title_buttons, 1);  // its own title holds the close button alone
  EXPECT_EQ(answer, IDCANCEL);  // which answers as Escape
  EXPECT_FALSE(QImage(shot).isNull());
}

}  // namespace
