// Dialogs without a minimise or maximise box under a window manager that
// gives every framed dialog those buttons whatever its hints ask (openbox):
// no frame of the manager's; the program's own frame and title bar, with the
// caption and a close button only, drawn as the boxes draw theirs; the
// close button and the title's menu close the dialog as the close box does;
// the title bar moves it, a sizing border sizes it, and the model follows.
// The person's mouse is the X test extension's (xdotool).
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/dialog.h"
#include "platform/fw/frame.h"
#include "platform/fw/qt/geometry.h"
#include "platform/win/resource.h"
#include "tests/platform/fw/qt/wm/wm_fixture.h"
#include "tests/support/test_paths.h"

namespace {

using namespace fw;
using K = win::ControlKind;
namespace st = win::style;

constexpr win::ResDialogItem kItems[] = {{70, K::kPushButton, "OK", st::kTabStop, 7, 7, 50, 14}};

// A dialog that tells how it was closed.
class ClosedDialog : public CDialog {
 public:
  std::vector<UINT> commands;  // its system commands
  int cancels = 0;
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_SYSCOMMAND) commands.push_back(static_cast<UINT>(wp & 0xFFF0));
    return CDialog::WindowProc(msg, wp, lp);
  }
  void OnCancel() override {
    ++cancels;
    ShowWindow(SW_HIDE);
  }
};

bool Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> all{"/usr/bin/xdotool"};
  all.insert(all.end(), args.begin(), args.end());
  return wmtest::Run(all);
}
bool MoveTo(QPoint p) { return Xdotool({"mousemove", std::to_string(p.x()), std::to_string(p.y())}); }

// The pointer from `from` to `to` with the left button down, a step at a
// time, each step given time to reach the program and the window manager.
void Drag(QPoint from, QPoint to) {
  MoveTo(from);
  Xdotool({"mousedown", "1"});
  wmtest::Until([] { return false; }, 100);
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    MoveTo(from + (to - from) * i / kSteps);
    wmtest::Until([] { return false; }, 60);
  }
  Xdotool({"mouseup", "1"});
}

QRect ScreenRectOf(CWnd& w) {
  const CRect r = w.GetWindowRect();
  return QRect(r.left, r.top, r.Width(), r.Height());
}

class WindowManagerTitleBar : public wmtest::WindowManagerTest {};

enum class Close { kButton, kMenu };

// Each row: a dialog as the program makes them (a test-run dialog, a modal
// dialog's frame, a sizing border), owned by a main window, shown and
// active. The fault: the window manager framed it with minimise and
// maximise buttons beside the close box.
TEST_F(WindowManagerTitleBar, ADialogShowsItsOwnTitleWithTheCaptionAndCloseButtonOnly) {
  struct Case {
    const char* what;
    std::uint32_t style;
    Close close;
  };
  const Case cases[] = {
      {"a test-run dialog: caption and system menu", st::kDialogSysMenu, Close::kButton},
      {"a modal dialog's frame", st::kDialogModalFrame | st::kDialogSysMenu, Close::kMenu},
      {"a sizing border", st::kDialogSysMenu | st::kDialogResizable, Close::kButton},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFrameWnd* main = new CFrameWnd;
    ASSERT_TRUE(main->CreateFrame("main", WS_OVERLAPPEDWINDOW, CRect(20, 20, 700, 560), nullptr));
    main->ShowWindow(SW_SHOW);
    const win::ResDialog tmpl{9402, "手動運転", c.style | st::kHidden, 0, 0, 184, 60, "ＭＳ Ｐゴシック", 9, kItems, 1};
    ClosedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&tmpl, main));
    dialog.SetWindowPos(static_cast<HWND>(0), 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dialog.ShowWindow(SW_SHOW);
    qt::Sync();
    auto* top = static_cast<QWidget*>(qt::WidgetOf(&dialog));
    ASSERT_TRUE(top);
    std::vector<long> extents;
    ASSERT_TRUE(wmtest::Until([&] {
      extents = wmtest::Property(top, "_NET_FRAME_EXTENTS");
      return top->windowHandle()->isExposed() && !extents.empty();
    })) << "the window manager did not take the dialog";
    // The window manager draws nothing around it: neither its title nor its buttons.
    EXPECT_EQ(extents, (std::vector<long>{0, 0, 0, 0}));
    // Still a dialog of the main window's to the window manager.
    EXPECT_EQ(top->windowType(), Qt::Dialog);
    EXPECT_EQ(wmtest::Property(top, "WM_TRANSIENT_FOR"),
              std::vector<long>{static_cast<long>(static_cast<QWidget*>(qt::WidgetOf(main))->winId())});
    top->activateWindow();
    ASSERT_TRUE(wmtest::Until([&] { return top->isActiveWindow(); })) << "the dialog did not become active";
    wmtest::Until([] { return false; }, 100);

    // The widget is the whole window; the client area lies inside the frame
    // and below the title bar, where the model has it.
    const int edge = GetSystemMetrics(dialog.GetStyle() & WS_THICKFRAME ? SM_CXFRAME : SM_CXDLGFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(top->frameGeometry(), ScreenRectOf(dialog));
    const QPoint client = top->mapToGlobal(qt::ClientOriginInWidget(WindowView::Of(&dialog)));
    CPoint model_client(0, 0);
    dialog.ClientToScreen(&model_client);
    EXPECT_EQ(client, QPoint(model_client.x, model_client.y));
    EXPECT_EQ(client - top->mapToGlobal(QPoint(0, 0)), QPoint(edge, edge + caption));
    const QRect title(top->mapToGlobal(QPoint(edge, edge)), QSize(top->width() - 2 * edge, caption));

    // What a person sees: the title in the active colour with its caption,
    // one button at its right end.
    const QImage shot = top->screen()->grabWindow(0, top->x(), top->y(), top->width(), top->height()).toImage();
    shot.save(QString::fromStdString(
        (std::filesystem::path(v9test::TestDir()).parent_path() / "screenshots" /
         ("dialog-title-openbox-" + std::to_string(row++) + ".png"))
            .string()));
    const QRect bar = title.translated(-top->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(shot.pixel(bar.left() + 1, bar.top() + 1) & 0xFFFFFF, 0x0066CCu);
    int caption_pixels = 0;
    for (int x = bar.left(); x < bar.left() + bar.width() / 2; ++x)
      for (int y = bar.top(); y <= bar.bottom(); ++y) caption_pixels += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFFu;
    EXPECT_GT(caption_pixels, 20) << "no caption in the title bar";
    std::vector<QWidget*> title_buttons;
    for (QWidget* w : top->findChildren<QWidget*>(QStringLiteral("titleClose"))) title_buttons.push_back(w);
    ASSERT_EQ(title_buttons.size(), 1u);
    const QRect close(title_buttons[0]->mapToGlobal(QPoint(0, 0)), title_buttons[0]->size());
    EXPECT_TRUE(title.contains(close));
    EXPECT_GE(close.right(), title.right() - 4) << "the close button is not at the title's right end";

    // The title dragged: the window manager moves the dialog, the model follows.
    const QRect before = ScreenRectOf(dialog);
    Drag(title.topLeft() + QPoint(40, caption / 2), title.topLeft() + QPoint(100, caption / 2 + 40));
    EXPECT_TRUE(wmtest::Until([&] {
      const QRect now = ScreenRectOf(dialog);
      return now.left() >= before.left() + 30 && now.top() >= before.top() + 20 && now == top->frameGeometry();
    })) << "the drag did not move the dialog";
    EXPECT_EQ(ScreenRectOf(dialog).size(), before.size());

    if (dialog.GetStyle() & WS_THICKFRAME) {
      // Its bottom right corner dragged: the window manager sizes it.
      const QRect moved = ScreenRectOf(dialog);
      Drag(moved.bottomRight() - QPoint(1, 1), moved.bottomRight() + QPoint(50, 30));
      EXPECT_TRUE(wmtest::Until([&] {
        const QRect now = ScreenRectOf(dialog);
        return now.width() >= moved.width() + 25 && now.height() >= moved.height() + 15 &&
               now == top->frameGeometry();
      })) << "the border's drag did not size the dialog";
    }

    // Closed as the close box closes it: the system command, then the dialog's Cancel.
    const QRect title_now(top->mapToGlobal(QPoint(edge, edge)), QSize(top->width() - 2 * edge, caption));
    if (c.close == Close::kButton) {
      const QPoint at = title_buttons[0]->mapToGlobal(title_buttons[0]->rect().center());
      MoveTo(at);
      Xdotool({"click", "1"});
    } else {
      MoveTo(title_now.topLeft() + QPoint(40, caption / 2));
      Xdotool({"click", "3"});
      ASSERT_TRUE(wmtest::Until([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
          << "the title's menu did not open";
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_EQ(menu->actions().size(), 1);
      EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf16(u"閉じる(&C)"));
      MoveTo(menu->mapToGlobal(menu->actionGeometry(menu->actions()[0]).center()));
      Xdotool({"click", "1"});
    }
    EXPECT_TRUE(wmtest::Until([&] { return dialog.cancels == 1; })) << "the dialog was not closed";
    EXPECT_EQ(dialog.commands, std::vector<UINT>{SC_CLOSE});
    dialog.DestroyWindow();
    main->DestroyWindow();
    qt::Sync();
  }
}

}  // namespace
