// Minimising under a window manager that gives every framed window a
// minimise button whatever its hints ask, and minimises a dialog together
// with the window it belongs to (openbox).
#include <QWidget>

#include "platform/fw/controls.h"
#include "platform/fw/frame.h"
#include "tests/platform/fw/qt/wm/wm_fixture.h"

namespace {

using namespace fw;

class WindowManagerStates : public wmtest::WindowManagerTest {};

// Whether a widget was told it is minimised.
struct StateSeen : QObject {
  bool minimised = false;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange && (static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized))
      minimised = true;
    return false;
  }
};

// Each row: a main window, with or without a dialog of its own up (caption
// and close box, no minimise box), and a person's minimise of one of them
// (the window manager's iconify). The dialog is not minimised and brings its
// main window back with it (this manager minimises the two together, also
// from the main window's button, so the program stays on the screen while
// such a dialog is up); a main window alone minimises as asked. The fault:
// the dialog's minimise took the whole program off the screen.
TEST_F(WindowManagerStates, AWindowWithoutAMinimiseBoxIsNotMinimised) {
  struct Case {
    const char* what;
    bool dialog;            // the dialog is up
    bool minimise_dialog;   // the dialog minimised, else the main window
    bool main_minimised;    // where it ends
  };
  const Case cases[] = {
      {"the dialog minimised", true, true, false},
      {"the main window minimised under the dialog", true, false, false},
      {"the main window alone minimised", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFrameWnd* main = new CFrameWnd;
    ASSERT_TRUE(main->CreateFrame("main", WS_OVERLAPPEDWINDOW, CRect(50, 50, 650, 450), nullptr));
    main->ShowWindow(SW_SHOW);
    CWnd dialog;
    if (c.dialog) {
      ASSERT_TRUE(dialog.CreateKind(WndKind::kDialog, 0, "jog", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    CRect(200, 200, 400, 300), main, 0));
      dialog.ShowWindow(SW_SHOW);
    }
    qt::Sync();
    auto* main_w = static_cast<QWidget*>(qt::WidgetOf(main));
    auto* dialog_w = c.dialog ? static_cast<QWidget*>(qt::WidgetOf(&dialog)) : nullptr;
    ASSERT_TRUE(wmtest::Until([&] {
      return main_w->windowHandle()->isExposed() && (!dialog_w || dialog_w->windowHandle()->isExposed());
    })) << "the windows did not come up";
    QWidget* minimised = c.minimise_dialog ? dialog_w : main_w;
    StateSeen seen;
    minimised->installEventFilter(&seen);
    wmtest::Minimise(minimised);
    // The window manager minimised it; where it ends.
    EXPECT_TRUE(wmtest::Until([&] { return seen.minimised; }, 3000)) << "the window manager did not minimise it";
    const auto settled = [&] {
      return main->IsIconic() == c.main_minimised && main_w->windowHandle()->isExposed() != c.main_minimised &&
             (!dialog_w || dialog_w->windowHandle()->isExposed() != c.main_minimised);
    };
    EXPECT_TRUE(wmtest::Until(settled, 3000));
    wmtest::Until([] { return false; }, 300);
    EXPECT_TRUE(settled()) << "it did not stay so";
    if (c.dialog) {
      EXPECT_FALSE(dialog.IsIconic());
      dialog.DestroyWindow();
    }
    main->DestroyWindow();
    qt::Sync();
  }
}

}  // namespace
