// Pictures of a running program's windows on request (V9_QT_SNAPSHOT names a
// folder): once the main window has been up and quiet for a moment, every
// window and the main window's menus are written there as PNG files; with
// V9_QT_SNAPSHOT_QUIT=1 the main window is then closed as a person would.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>

#include "platform/fw/app.h"
#include "platform/fw/qt/detail/backend.h"

namespace fw::qt {

namespace {

struct SnapshotState {
  bool asked = false;
  bool done = false;
  QString folder;
  bool quit = false;
  QElapsedTimer since;  // the main window has been up
};

SnapshotState& State() {
  static SnapshotState s = [] {
    SnapshotState st;
    if (const char* dir = std::getenv("V9_QT_SNAPSHOT"); dir && *dir) {
      st.asked = true;
      st.folder = QString::fromLocal8Bit(dir);
      const char* q = std::getenv("V9_QT_SNAPSHOT_QUIT");
      st.quit = q && *q == '1';
    }
    return st;
  }();
  return s;
}

}  // namespace

void SnapshotPoll(QtBackend& be) {
  SnapshotState& s = State();
  if (!s.asked || s.done) return;
  CWnd* main = AfxGetMainWnd();
  QWidget* mw = main ? be.WidgetOf(main->m_hWnd) : nullptr;
  if (!mw || !mw->isVisible()) return;
  if (!s.since.isValid()) {
    s.since.start();
    return;
  }
  if (s.since.elapsed() < 1500) return;
  s.done = true;
  QDir().mkpath(s.folder);
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !be.HwndOf(w)) continue;
    w->grab().save(s.folder + QStringLiteral("/window-%1.png").arg(n++), "PNG");
  }
  if (auto* bar = mw->findChild<QMenuBar*>()) {
    int m = 0;
    for (QAction* a : bar->actions()) {
      QMenu* menu = a->menu();
      if (!menu) continue;
      // As it would open: its update handlers run first.
      QMetaObject::invokeMethod(menu, "aboutToShow");
      menu->ensurePolished();
      menu->adjustSize();
      menu->grab().save(s.folder + QStringLiteral("/menu-%1.png").arg(m++), "PNG");
      QMetaObject::invokeMethod(menu, "aboutToHide");
    }
  }
  if (s.quit) main->PostMessage(WM_CLOSE);
}

}  // namespace fw::qt
