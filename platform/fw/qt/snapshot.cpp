// Pictures of windows: the picture of one window as it shows, clipped to the
// main window (what a screen copy takes); and of a running program's windows
// on request (V9_QT_SNAPSHOT names a folder): once the main window has been
// up and quiet for a moment, every window and the main window's menus are
// written there as PNG files; with V9_QT_SNAPSHOT_QUIT=1 the main window is
// then closed as a person would.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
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

std::optional<win::ClipboardImage> QtBackend::CaptureWindow(HWND hwnd) {
  Flush();
  QWidget* w = WidgetOf(hwnd);
  if (!w || !w->isVisible()) return std::nullopt;
  QRect part = w->rect();
  CWnd* main = AfxGetMainWnd();
  if (QWidget* mw = main ? WidgetOf(main->m_hWnd) : nullptr; mw && mw != w) {
    const QRect own(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QRect shown = own.intersected(QRect(mw->mapToGlobal(QPoint(0, 0)), mw->size()));
    part = QRect(shown.topLeft() - own.topLeft(), shown.size());
  }
  if (part.isEmpty()) return std::nullopt;
  const QImage img = w->grab(part).toImage().convertToFormat(QImage::Format_ARGB32);
  if (img.isNull()) return std::nullopt;
  win::ClipboardImage out;
  out.width = img.width();
  out.height = img.height();
  out.argb.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    out.argb.insert(out.argb.end(), row, row + img.width());
  }
  return out;
}

}  // namespace fw::qt
