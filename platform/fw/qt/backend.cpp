// The Qt backend: the model's notifications, the flush that brings widgets up
// to date, the loop's wait in Qt's event loop, and the ways to install it.
#include "platform/fw/qt/detail/backend.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTranslator>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/dialog.h"
#include "platform/fw/loop.h"
#include "platform/fw/propsheet.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"
#include "platform/fw/qt/painters.h"
#include "platform/fw/qt/qt.h"

namespace fw::qt {


void InstallSystemClipboard();    // clipboard.cpp
void RemoveSystemClipboard();
void SnapshotPoll(QtBackend& be);  // snapshot.cpp

namespace {

QtBackend* g_instance = nullptr;
bool g_installed = false;
// The application this library made (left alive: Qt does not like to start twice).
QApplication* g_app = nullptr;
int g_argc = 1;
char g_arg0[] = "motiq";
char* g_argv[] = {g_arg0, nullptr};

// Kinds drawn under their siblings whatever the order says: frames that other
// controls lie on (the platform paints them first and lets clicks through).
bool Background(const WindowView& ws) {
  if (ws.Kind() == WndKind::kTabControl) return true;
  if (ws.Kind() == WndKind::kButton && (ws.Style() & BS_TYPEMASK) == BS_GROUPBOX) return true;
  if (ws.Kind() == WndKind::kStatic) {
    const DWORD t = ws.Style() & SS_TYPEMASK;
    return t == SS_ETCHEDFRAME || t == SS_BLACKFRAME;
  }
  return false;
}

bool ModalDialog(const WindowView& ws) {
  if (auto* d = dynamic_cast<CDialog*>(ws.Object())) return d->IsModal();
  if (auto* s = dynamic_cast<CPropertySheet*>(ws.Object())) return s->IsModal();
  return false;
}

}  // namespace

QtBackend* Instance() { return g_instance; }

QtBackend::QtBackend() {
  g_instance = this;
  dispatcher_.store(QAbstractEventDispatcher::instance(QThread::currentThread()));
  deadline_.setSingleShot(true);
  deadline_.setTimerType(Qt::PreciseTimer);
  qApp->installEventFilter(this);
  // The screen as the model asks for it from any thread.
  auto read = [this] {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      const QRect r = s->availableGeometry();
      screen_w_ = r.width();
      screen_h_ = r.height();
      dpi_ = std::max(1, static_cast<int>(s->logicalDotsPerInchY() + 0.5));
    }
  };
  read();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    QObject::connect(s, &QScreen::availableGeometryChanged, this, read);
    QObject::connect(s, &QScreen::logicalDotsPerInchChanged, this, read);
  }
}

QtBackend::~QtBackend() {
  if (qApp) qApp->removeEventFilter(this);
  for (auto& [h, v] : views_)
    if (v->widget && v->top) delete v->widget.data();
  views_.clear();
  if (g_instance == this) g_instance = nullptr;
}

View* QtBackend::Find(HWND hwnd) {
  auto it = views_.find(hwnd);
  return it == views_.end() ? nullptr : it->second.get();
}

QWidget* QtBackend::WidgetOf(HWND hwnd) {
  View* v = Find(hwnd);
  return v ? v->widget.data() : nullptr;
}

HWND QtBackend::HwndOf(const QObject* o) const {
  for (; o; o = o->parent()) {
    // Qt's own parts inside a window (its menu bar) work by themselves.
    if (o->property("fw_foreign").toBool()) return 0;
    const QVariant h = o->property("fw_hwnd");
    if (h.isValid()) return static_cast<HWND>(h.toULongLong());
    // A window of Qt's own (a menu, a list popup, a box) is not part of the model's window.
    if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) return 0;
  }
  return 0;
}

// ---- Observation

void QtBackend::MarkDirty(HWND hwnd, unsigned what, bool paint) {
  View* v = Find(hwnd);
  if (!v) return;
  v->dirty |= what;
  if (paint) v->paint_dirty = true;
  dirty_.insert(hwnd);
}

void QtBackend::WindowCreated(CWnd* wnd) {
  WindowView ws = WindowView::Of(wnd);
  if (!ws) return;
  auto v = std::make_unique<View>();
  v->hwnd = ws.Hwnd();
  v->kind = ws.Kind();
  views_[ws.Hwnd()] = std::move(v);
  dirty_.insert(ws.Hwnd());
  if (ws.IsChild()) MarkDirty(ws.Parent(), kDirtyZ, false);
}

void QtBackend::WindowDestroyed(HWND hwnd) {
  auto it = views_.find(hwnd);
  if (it == views_.end()) return;
  std::unique_ptr<View> v = std::move(it->second);
  views_.erase(it);
  dirty_.erase(hwnd);
  if (v->widget) {
    QWidget* w = v->widget;
    w->hide();
    w->setProperty("fw_hwnd", QVariant());
    w->deleteLater();
  }
  if (v->parent) MarkDirty(v->parent, kDirtyZ, false);
}

void QtBackend::WindowChanged(CWnd* wnd, Change what) {
  WindowView ws = WindowView::Of(wnd);
  if (!ws) return;
  unsigned d = kDirtyProps;
  switch (what) {
    case Change::kItems: d |= kDirtyItems; break;
    case Change::kGeometry: d = kDirtyGeom; break;
    case Change::kStyle:
    case Change::kVisibility: d |= kDirtyGeom; break;
    case Change::kZOrder:
      if (ws.IsChild()) MarkDirty(ws.Parent(), kDirtyZ, false);
      break;
    case Change::kParent: d = kDirtyAll; break;
    case Change::kMenu: d |= kDirtyMenu | kDirtyGeom; break;
    default: break;
  }
  MarkDirty(ws.Hwnd(), d);
  if (what == Change::kGeometry || what == Change::kStyle || what == Change::kMenu) {
    // The children sit relative to the client area, which may have moved in the widget.
    for (HWND c : ws.Children()) MarkDirty(c, kDirtyGeom, false);
  }
  if (ws.Kind() == WndKind::kFrame && ws.IsChild()) {
    // A child frame maximised or restored changes the main window's menu bar.
    WindowView top = ws;
    while (top && top.IsChild()) top = WindowView::Of(top.Parent());
    if (top) MarkDirty(top.Hwnd(), kDirtyProps, false);
  }
  if (what == Change::kText && ws.IsChild()) {
    // A child frame's title shows in its caption; a status bar's panes are its text.
    MarkDirty(ws.Hwnd(), kDirtyProps);
  }
}

void QtBackend::FocusChanged(HWND old_focus, HWND new_focus) {
  focus_dirty_ = true;
  // Buttons and child frames draw their focus and activation.
  if (old_focus) MarkDirty(old_focus, kDirtyProps);
  if (new_focus) MarkDirty(new_focus, kDirtyProps);
}

void QtBackend::ActiveChanged(HWND old_active, HWND new_active) {
  active_dirty_ = true;
  focus_dirty_ = true;
  if (old_active) MarkDirty(old_active, kDirtyProps);
  if (new_active) MarkDirty(new_active, kDirtyProps);
}

void QtBackend::Invalidated(CWnd* wnd) {
  if (wnd && wnd->m_hWnd) MarkDirty(wnd->m_hWnd, 0, true);
}

void QtBackend::DrawnOutsidePaint(CWnd* wnd, const std::vector<DrawOp>& ops) {
  View* v = wnd ? Find(wnd->m_hWnd) : nullptr;
  if (!v) return;
  // What a window keeps drawing between paintings is bounded: the oldest goes first.
  constexpr std::size_t kMaxOverlay = 50000;
  v->overlay.insert(v->overlay.end(), ops.begin(), ops.end());
  if (v->overlay.size() > kMaxOverlay)
    v->overlay.erase(v->overlay.begin(), v->overlay.begin() + static_cast<std::ptrdiff_t>(v->overlay.size() - kMaxOverlay));
  if (v->widget) v->widget->update();
}

// ---- The flush

bool QtBackend::Visible(const WindowView& ws) const {
  for (WindowView p = ws; p; p = p.IsChild() ? WindowView::Of(p.Parent()) : WindowView())
    if (!(p.Style() & WS_VISIBLE)) return false;
  return static_cast<bool>(ws);
}

QWidget* QtBackend::OwnerWidget(HWND owner) {
  for (WindowView o = WindowView::Of(owner); o; o = o.IsChild() ? WindowView::Of(o.Parent()) : WindowView())
    if (!o.IsChild()) {
      View* v = Find(o.Hwnd());
      return v && v->widget ? v->widget.data() : nullptr;
    }
  return nullptr;
}

bool QtBackend::EnsureWidget(View& v, const WindowView& ws) {
  const WidgetKind* kind = &WidgetKindFor(ws);
  if (v.widget) {
    const bool same_family = WidgetKindOf(v.widget) == kind;
    const bool same_parent = (ws.IsChild() ? ws.Parent() : 0) == v.parent && v.top == !ws.IsChild();
    if (same_family && same_parent) return true;
    // Another kind of widget, or another place: made anew, with its children.
    QWidget* old = v.widget;
    old->hide();
    old->setProperty("fw_hwnd", QVariant());
    old->deleteLater();
    v.widget.clear();
    v.menubar.clear();
    v.hbar.clear();
    v.vbar.clear();
    v.order.clear();
    v.menu_shape.clear();
    v.shown_state = -1;
    std::vector<HWND> stack(ws.Children().begin(), ws.Children().end());
    while (!stack.empty()) {
      const HWND c = stack.back();
      stack.pop_back();
      if (View* cv = Find(c)) {
        cv->widget.clear();
        cv->order.clear();
        MarkDirty(c, kDirtyAll);
      }
      if (WindowView cs = WindowView::Of(c)) stack.insert(stack.end(), cs.Children().begin(), cs.Children().end());
    }
  }
  QWidget* parent = nullptr;
  if (ws.IsChild()) {
    View* pv = Find(ws.Parent());
    WindowView pws = WindowView::Of(ws.Parent());
    if (!pv || !pws || !EnsureWidget(*pv, pws)) return false;
    parent = pv->widget;
  }
  v.top = parent == nullptr;
  v.parent = ws.IsChild() ? ws.Parent() : 0;
  QWidget* w = MakeWidget(v, ws, parent);
  v.widget = w;
  // A new child goes under its parent's own scroll bars, which lie outside
  // the parent's client area (a form larger than its view had its controls
  // over the view's bars).
  if (ws.IsChild())
    if (View* pv = Find(ws.Parent())) {
      if (pv->hbar) pv->hbar->raise();
      if (pv->vbar) pv->vbar->raise();
    }
  v.dirty = kDirtyAll;
  v.paint_dirty = true;
  if (v.top) {
    // A dialog or tool window stays over its owner's window.
    if (QWidget* owner = OwnerWidget(ws.Owner()); owner && owner != w) w->setParent(owner, w->windowFlags());
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    MINMAXINFO mmi;
    if (CWnd* wnd = CWnd::FromHandle(ws.Hwnd())) {
      wnd->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
      const QMargins d = Decoration(ws);
      if (mmi.ptMinTrackSize.x > 0 || mmi.ptMinTrackSize.y > 0)
        w->setMinimumSize(std::max(mmi.ptMinTrackSize.x - d.left() - d.right(), 1),
                          std::max(mmi.ptMinTrackSize.y - d.top() - d.bottom(), 1));
    }
  } else {
    w->hide();
  }
  return true;
}

void QtBackend::RealizeTree(HWND top) {
  // Every window of the tree gets its widget before the window shows.
  std::vector<HWND> order;
  std::vector<HWND> stack{top};
  while (!stack.empty()) {
    const HWND h = stack.back();
    stack.pop_back();
    order.push_back(h);
    if (WindowView ws = WindowView::Of(h)) stack.insert(stack.end(), ws.Children().rbegin(), ws.Children().rend());
  }
  for (HWND h : order) {
    View* v = Find(h);
    WindowView ws = WindowView::Of(h);
    if (!v || !ws) continue;
    if (EnsureWidget(*v, ws)) {
      v->dirty = kDirtyAll;
      v->paint_dirty = true;
      dirty_.insert(h);
    }
  }
  // Children first, so the window comes up complete.
  for (auto it = order.rbegin(); it != order.rend(); ++it) SyncWindow(*it);
}

void QtBackend::SyncWindow(HWND h) {
  View* v = Find(h);
  WindowView ws = WindowView::Of(h);
  if (!v || !ws) return;
  // A window of its own is made when it first shows, with all of its children.
  WindowView top = ws;
  while (top.IsChild()) {
    WindowView p = WindowView::Of(top.Parent());
    if (!p) return;
    top = p;
  }
  View* tv = Find(top.Hwnd());
  if (!tv) return;
  if (!tv->widget) {
    if (!(top.Style() & WS_VISIBLE)) return;  // stays dirty until then
    RealizeTree(top.Hwnd());
    return;
  }
  if (!EnsureWidget(*v, ws)) return;
  QWidget* w = v->widget;
  const unsigned d = v->dirty;
  dirty_.erase(h);
  v->applying = true;
  w->setProperty("fw_applying", true);
  // Place.
  const QRect g = WidgetGeometry(ws);
  if (!v->top && w->geometry() != g) w->setGeometry(g);
  SyncWidget(*v, ws);
  if (d & kDirtyMenu) RebuildMenuBar(*v, ws);
  if (v->menubar) {
    SyncMdiButtons(*v, ws);
    const QRect bar(0, 0, g.width(), MenuBarHeight(ws));
    if (v->menubar->geometry() != bar) v->menubar->setGeometry(bar);
    v->menubar->setVisible(bar.height() > 0);
  }
  // The children's stacking: the model's order (first on top), frames under the rest.
  if (d & kDirtyZ) {
    if (v->order != ws.Children()) {
      std::vector<HWND> back, front;
      for (HWND c : ws.Children()) {
        WindowView cs = WindowView::Of(c);
        (cs && Background(cs) ? back : front).push_back(c);
      }
      for (const auto* list : {&back, &front})
        for (auto it = list->rbegin(); it != list->rend(); ++it)
          if (QWidget* cw = WidgetOf(*it)) cw->raise();
      if (v->menubar) v->menubar->raise();
      if (v->hbar) v->hbar->raise();
      if (v->vbar) v->vbar->raise();
      v->order = ws.Children();
    }
  }
  // Show.
  const bool want = (ws.Style() & WS_VISIBLE) != 0;
  if (!v->top) {
    if (w->isVisibleTo(w->parentWidget()) != want) w->setVisible(want);
  } else if (!want) {
    if (w->isVisible()) w->hide();
    v->shown_state = -1;
  } else {
    const int state = ws.ShowState();
    // A dialog without a sizing frame keeps the size its program gives it.
    if (!(ws.Style() & WS_THICKFRAME) && ws.Kind() == WndKind::kDialog &&
        (w->minimumSize() != g.size() || w->maximumSize() != g.size()))
      w->setFixedSize(g.size());
    if (!w->isVisible()) {
      const bool modal = ModalDialog(ws);
      w->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    if (state == SW_SHOWMAXIMIZED) {
      if (!w->isVisible() || !(w->windowState() & Qt::WindowMaximized)) {
        w->setGeometry(g);
        w->showMaximized();
      }
    } else if (state == SW_SHOWMINIMIZED) {
      if (!w->isVisible() || !(w->windowState() & Qt::WindowMinimized)) w->showMinimized();
    } else {
      if (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) w->showNormal();
      if (w->geometry() != g) w->setGeometry(g);
      if (!w->isVisible()) w->show();
    }
    v->shown_state = state;
  }
  w->setProperty("fw_applying", false);
  v->applying = false;
  v->dirty = 0;
}

void QtBackend::ApplyFocusAndActivation() {
  // Qt's own windows (a box, a file dialog, an open menu) keep the activation while they are up.
  QWidget* modal = QApplication::activeModalWidget();
  const bool foreign_up = QApplication::activePopupWidget() || (modal && !HwndOf(modal));
  QWidget* qt_active = QApplication::activeWindow();
  View* av = Find(GetActiveHwnd());
  const bool ours_elsewhere = qt_active && av && av->widget && qt_active != av->widget;
  if ((active_dirty_ || ours_elsewhere) && !foreign_up) {
    // The model's active window is the active one; when another program is in
    // front (nothing of ours active) it stays so.
    active_dirty_ = false;
    if (av && av->top && av->widget && av->widget->isVisible() && !av->widget->isActiveWindow()) {
      av->widget->raise();
      av->widget->activateWindow();
      focus_dirty_ = true;
    }
  }
  if (View* fv = Find(GetFocusHwnd()); fv && fv->widget && !foreign_up && QApplication::focusWidget() == nullptr &&
                                               fv->widget->isVisible() && fv->widget->window()->isActiveWindow())
    focus_dirty_ = true;
  if (focus_dirty_ && !foreign_up) {
    focus_dirty_ = false;
    View* v = Find(GetFocusHwnd());
    if (v && v->widget && v->widget->isVisible()) {
      QWidget* target = v->widget;
      if (auto* c = qobject_cast<QComboBox*>(target); c && c->isEditable()) target = c->lineEdit();
      // The focus is drawn, as the keyboard moves it (the style draws a
      // control's focus only after a key moved it).
      if (QWidget* top = target->window(); !top->testAttribute(Qt::WA_KeyboardFocusChange))
        top->setAttribute(Qt::WA_KeyboardFocusChange, true);
      if (QApplication::focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
    }
  }
}

void QtBackend::Flush() {
  if (flushing_ || !IsUiThread()) return;
  flushing_ = true;
  for (int round = 0; round < 8; ++round) {
    for (int pass = 0; pass < 4 && !dirty_.empty(); ++pass) {
      const std::vector<HWND> list(dirty_.begin(), dirty_.end());
      for (HWND h : list) SyncWindow(h);
      // What cannot show yet (the tree of a hidden window) keeps its marks on its view only.
      for (HWND h : list) {
        View* v = Find(h);
        if (!v || !v->widget) dirty_.erase(h);
      }
    }
    // Paint what needs it: the window's own handlers draw into the model's record.
    bool painted = false;
    std::vector<HWND> to_paint;
    for (auto& [h, v] : views_)
      if (v->paint_dirty && v->widget) to_paint.push_back(h);
    std::sort(to_paint.begin(), to_paint.end());
    for (HWND h : to_paint) {
      View* v = Find(h);
      WindowView ws = WindowView::Of(h);
      if (!v || !ws || !v->widget || !Visible(ws)) continue;
      CWnd* wnd = CWnd::FromHandle(h);
      if (!wnd) continue;
      v->paint_dirty = false;
      if (ws.Kind() == WndKind::kOutside && ws.Outside() && FindOutsidePainter(ws.OutsideClass())) {
        // The control's own painter draws at paint time.
        v->widget->update();
        continue;
      }
      PaintResult pr;
      try {
        pr = PaintWindow(wnd);
      } catch (const std::exception& ex) {
        std::fprintf(stderr, "qt presentation: painting a window failed: %s\n", ex.what());
        continue;
      }
      v = Find(h);
      if (!v || !v->widget) continue;
      v->paint = std::move(pr);
      v->painted = true;
      v->overlay.clear();
      painted = true;
      if (&WidgetKindFor(ws) != &kSurfaceWidget) ApplyCtlColors(*v, v->widget);
      v->widget->update();
      for (QWidget* part : v->widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (part->property("fw_part").toBool()) part->update();
    }
    if (dirty_.empty()) break;
    (void)painted;
  }
  ApplyFocusAndActivation();
  flushing_ = false;
}

void QtBackend::AfterInput() { Flush(); }

// ---- The loop

void QtBackend::Wake() {
  if (QAbstractEventDispatcher* d = dispatcher_.load()) d->wakeUp();
}

void QtBackend::KeepLive() {
  // Nested: the outer wait keeps the windows live already.
  if (keeping_live_ > 0 || !qApp || !IsUiThread()) return;
  ++keeping_live_;
  // What the model changed before its request shows (a caption saying that it
  // stops, a button disabled); then the window system is answered. Input
  // stays queued in Qt until the loop runs again.
  if (!flushing_) Flush();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  --keeping_live_;
  ArmLater();  // what was handed on meanwhile: to the loop's next turn
}

void QtBackend::DeliverQueuedInput() {
  if (keeping_live_ > 0 || delivering_ || !qApp || !IsUiThread()) return;
  delivering_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  Flush();
  delivering_ = false;
}

void QtBackend::DeliverInput() {
  // Not inside the handling of an input event: a modal loop started there
  // takes input when idle, as before.
  if (input_depth_ > 0 || keeping_live_ > 0 || delivering_ || !qApp || !IsUiThread()) return;
  delivering_ = true;
  Flush();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  delivering_ = false;
}

void QtBackend::Later(std::function<void()> fn) {
  later_.push_back(std::move(fn));
  ArmLater();
}

void QtBackend::ArmLater() {
  // Inside a request's wait KeepLive arms it once the wait is over.
  if (later_armed_ || later_.empty() || keeping_live_ > 0) return;
  later_armed_ = true;
  QTimer::singleShot(0, this, [this] { RunLater(); });
}

void QtBackend::RunLater() {
  later_armed_ = false;
  if (keeping_live_ > 0) return;  // the loop's next turn runs them
  while (!later_.empty()) {
    std::vector<std::function<void()>> now;
    now.swap(later_);
    for (auto& fn : now) fn();
  }
}

bool QtBackend::WaitForWork(std::optional<std::uint64_t> deadline_ms) {
  Flush();
  SnapshotPoll(*this);
  if (input_depth_ == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (HasQueuedWork()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
  }
  // Real time to the next timer (the model's clock runs in milliseconds).
  std::uint64_t wait = 1000;
  if (deadline_ms) {
    const std::uint64_t now = GetClock().NowMs();
    if (*deadline_ms <= now) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return true;
    }
    wait = std::min<std::uint64_t>(wait, *deadline_ms - now);
  }
  deadline_.start(static_cast<int>(wait));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  deadline_.stop();
  return true;
}

void QtBackend::RunNestedLoop(const std::function<bool()>& done) {
  // Told to end, nobody to answer: the box, menu or dialog of Qt's own ends
  // unanswered, as by its Escape.
  while (!done() && !SessionEnding()) {
    bool quit = false;
    int code = 0;
    if (PumpMessage(&quit, &code)) {
      if (quit) {
        // The application is ending: the outer loop must see it.
        PostQuitMessage(code);
        return;
      }
      continue;
    }
    if (done()) break;
    WaitForWork(NextTimerDue());
  }
  Flush();
}

void QtBackend::ModalLoopStarting(CWnd* wnd) {
  Flush();
  if (modal_observer_ && wnd) {
    // Once the dialog is on the screen and Qt has laid it out.
    const HWND h = wnd->m_hWnd;
    auto fn = modal_observer_;
    Later([h, fn] {
      if (CWnd* w = CWnd::FromHandlePermanent(h)) fn(w);
    });
  }
}

void QtBackend::ModalLoopEnded(CWnd*) { Flush(); }

// ---- Small services

void QtBackend::Beep(UINT) { QApplication::beep(); }

// The desktop's viewer for the file's kind shows it; the command has no
// counterpart there (every command opens the file).
bool QtBackend::ShowHelpFile(HWND, const std::string& path, UINT) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void QtBackend::SetCursor(int cursor_id) {
  if (cursor_id == IDC_WAIT) {
    if (wait_cursor_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (wait_cursor_ > 0) {
    wait_cursor_ = 0;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
}

CSize QtBackend::TextExtent(const LOGFONT& font, std::string_view text) { return MeasureText(font, text); }
CSize QtBackend::DialogBaseUnits(const LOGFONT& font) { return BaseUnits(font); }

CSize QtBackend::ScreenSize() { return {screen_w_.load(), screen_h_.load()}; }

int QtBackend::ScreenDpi() { return dpi_.load(); }

// ---- Installing

bool DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  const char* d = std::getenv("DISPLAY");
  if (!d || !*d) return false;
  // A local X display left over from another session has no socket any more;
  // Qt would end the program when it cannot reach it.
  if (d[0] == ':') {
    std::string n(d + 1);
    n = n.substr(0, n.find('.'));
    std::error_code ec;
    return std::filesystem::exists("/tmp/.X11-unix/X" + n, ec);
  }
  return true;
}

Backend* CreateBackend(int* argc, char** argv) {
  if (g_instance) return g_instance;
  // A window's menu bar is its own (menus.cpp): the first one made need not
  // ask the session bus for the desktop's global menu.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  if (!qApp) {
    if (!DisplayAvailable()) return nullptr;
    // Only the program's name goes to Qt: the program's own options ("--plugin"
    // among them) must not be read as Qt's. Qt takes its settings from the
    // environment (QT_QPA_PLATFORM, DISPLAY...).
    if (argc && argv && *argc > 0 && argv[0]) g_argv[0] = argv[0];
    g_app = new QApplication(g_argc, g_argv);
  } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    return nullptr;
  }
  // Values are formatted with printf and must not follow the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setFont(DefaultGuiFont());
  // Qt's own dialogs (files, colours, print) speak the program's language when
  // the translation is installed, and write dates and sizes as it does.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  auto* tr = new QTranslator(qApp);
  if (tr->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(tr);
  else
    delete tr;
  BindUiThread();
  auto* b = new QtBackend;
  InstallSystemClipboard();
  return b;
}

void DestroyBackend(Backend* backend) {
  auto* b = dynamic_cast<QtBackend*>(backend);
  if (!b) return;
  RemoveSystemClipboard();
  if (&GetBackend() == backend) SetBackend(nullptr);
  delete b;
}

bool InstallBackend(int* argc, char** argv) {
  if (g_installed) return true;
  Backend* b = CreateBackend(argc, argv);
  if (!b) return false;
  SetBackend(b);
  g_installed = true;
  return true;
}

void UninstallBackend() {
  if (!g_installed) return;
  g_installed = false;
  DestroyBackend(g_instance);
}

bool Installed() { return g_installed; }

void Sync() {
  if (!g_instance) return;
  for (int i = 0; i < 3; ++i) {
    g_instance->Flush();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  g_instance->Flush();
}

void ProcessEvents() {
  if (qApp) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetModalObserver(std::function<void(CWnd*)> fn) {
  if (g_instance) g_instance->SetModalObserver(std::move(fn));
}

bool SaveScreenshot(CWnd* wnd, const std::string& png_path) {
  if (!g_instance || !wnd) return false;
  Sync();
  QWidget* w = g_instance->WidgetOf(wnd->m_hWnd);
  if (!w) return false;
  return w->grab().save(QString::fromStdString(png_path), "PNG");
}

void* WidgetOf(CWnd* wnd) {
  if (!g_instance || !wnd) return nullptr;
  return g_instance->WidgetOf(wnd->m_hWnd);
}

}  // namespace fw::qt

extern "C" {

__attribute__((visibility("default"))) fw::Backend* V9BackendCreate(int* argc, char** argv) {
  return fw::qt::CreateBackend(argc, argv);
}

__attribute__((visibility("default"))) void V9BackendDestroy(fw::Backend* backend) {
  fw::qt::DestroyBackend(backend);
}

}  // extern "C"
