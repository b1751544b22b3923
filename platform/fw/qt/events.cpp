// A person's input: Qt's events turned into the model's input (keys to the
// model's focus window through the dialog manager, the wheel, the mouse on
// plain windows with the captions and borders of child frames and the bars of
// splitters; a control's own mouse is its widget kind's), and the window
// manager's moves, sizes, closes and activations of top-level windows.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>
#include <exception>
#include <optional>

#if V9_QT_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

LPARAM Pack(QPoint p) { return MAKELPARAM(static_cast<unsigned>(p.x()) & 0xFFFF, static_cast<unsigned>(p.y()) & 0xFFFF); }

CWnd* Wnd(HWND h) { return CWnd::FromHandle(h); }

// ---- Keys

UINT VkOf(const QKeyEvent* ke) {
  const int k = ke->key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<UINT>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Slash: return 0xBF;
    default: return 0;
  }
}

UINT Mods(Qt::KeyboardModifiers m) {
  UINT r = 0;
  if (m & Qt::ShiftModifier) r |= MK_SHIFT;
  if (m & Qt::ControlModifier) r |= MK_CONTROL;
  return r;
}

UINT MouseKeys(const QMouseEvent* me) {
  UINT r = Mods(me->modifiers());
  if (me->buttons() & Qt::LeftButton) r |= MK_LBUTTON;
  if (me->buttons() & Qt::RightButton) r |= MK_RBUTTON;
  return r;
}

bool IsEditWidget(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         (w && qobject_cast<const QPlainTextEdit*>(w->parentWidget()));
}

// Keys that only move the caret or extend the selection are the edit's own;
// its selection goes to the model afterwards.
bool NativeEditKey(const QWidget* focus, const QKeyEvent* ke) {
  if (!IsEditWidget(focus)) return false;
  const bool multi = qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus->parentWidget());
  const int k = ke->key();
  const bool nav = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Home || k == Qt::Key_End;
  const bool lines = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
  if (multi && lines) return true;
  if (multi && (k == Qt::Key_Home || k == Qt::Key_End) && !(ke->modifiers() & Qt::ControlModifier)) return true;
  return nav && (ke->modifiers() & Qt::ShiftModifier);
}

// The window of its own that `h` is or lies in (an empty view for none).
WindowView TopLevelView(HWND h) {
  WindowView top = WindowView::Of(h);
  while (top && top.IsChild()) top = WindowView::Of(top.Parent());
  return top;
}

// The letter or digit of Alt with a key (no Ctrl), 0 for any other key.
UINT AccessKeyOf(const QKeyEvent* ke) {
  if (!(ke->modifiers() & Qt::AltModifier) || (ke->modifiers() & Qt::ControlModifier)) return 0;
  const UINT vk = VkOf(ke);
  return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') ? vk : 0;
}

#if V9_QT_XCB
xcb_connection_t* XConnection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}
#endif

// The pointer as the X server knows it now (logical coordinates of the
// primary screen); false when there is no X server to ask.
bool QueryPointer(QPoint& global, bool& left_down) {
#if V9_QT_XCB
  xcb_connection_t* c = XConnection();
  if (!c) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
  if (!r) return false;
  const qreal ratio = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
  global = QPoint(qRound(r->root_x / ratio), qRound(r->root_y / ratio));
  left_down = (r->mask & XCB_BUTTON_MASK_1) != 0;
  std::free(r);
  return true;
#else
  (void)global;
  (void)left_down;
  return false;
#endif
}

// Whether the X server has the key of X key code `code` down now, whatever
// events of it are still on their way; nullopt when there is no X server to ask.
std::optional<bool> ServerKeyDown(quint32 code) {
#if V9_QT_XCB
  xcb_connection_t* c = XConnection();
  if (!c || code == 0 || code > 255) return std::nullopt;
  xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
  if (!r) return std::nullopt;
  const bool down = (r->keys[code / 8] >> (code % 8)) & 1;
  std::free(r);
  return down;
#else
  (void)code;
  return std::nullopt;
#endif
}

// Whether the X server has the keyboard's focus in the X window `top` or a window
// inside it now; nullopt when there is no X server to ask, or when the focus
// follows the pointer (no window manager gives it out).
std::optional<bool> ServerFocusIn(WId top) {
#if V9_QT_XCB
  xcb_connection_t* c = XConnection();
  if (!c || top == 0) return std::nullopt;
  xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!f) return std::nullopt;
  xcb_window_t w = f->focus;
  std::free(f);
  if (w == XCB_INPUT_FOCUS_POINTER_ROOT) return std::nullopt;
  // Up from the focus window to the root; the depth is a guard only.
  for (int depth = 0; w != XCB_NONE && depth < 32; ++depth) {
    if (w == top) return true;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!t) return false;
    const xcb_window_t parent = t->parent;
    const bool root = t->root == w;
    std::free(t);
    if (root) return false;
    w = parent;
  }
  return false;
#else
  (void)top;
  return std::nullopt;
#endif
}

}  // namespace

bool QtBackend::LeftButtonDownOver(HWND hwnd) {
  QPoint global;
  bool left = false;
  if (!QueryPointer(global, left)) return Backend::LeftButtonDownOver(hwnd);
  QWidget* w = WidgetOf(hwnd);
  return left && w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
}

bool QtBackend::KeyDownNow(UINT vk) {
  return ServerKeyDown(key_codes_[vk & 0xFF]).value_or(Backend::KeyDownNow(vk));
}

bool QtBackend::KeyboardFocusIn(HWND hwnd) {
  QWidget* w = WidgetOf(hwnd);
  const WId top = w ? w->window()->internalWinId() : 0;
  return ServerFocusIn(top).value_or(Backend::KeyboardFocusIn(hwnd));
}

bool QtBackend::OwnsAccessKeys(HWND h) {
  const WindowView top = TopLevelView(h);
  if (!top) return false;
  const View* v = Find(top.Hwnd());
  return v && !(v->menubar && v->menubar->isVisible());
}

// ---- The filter

bool QtBackend::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Close:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ContextMenu:
    case QEvent::ShortcutOverride: break;
    case QEvent::Show:
      if (watched->isWidgetType()) WindowShown(static_cast<QWidget*>(watched));
      return false;
    default: return false;
  }
  if (!watched->isWidgetType()) return false;
  const HWND h = HwndOf(watched);
  if (!h) return false;
  if (keeping_live_ > 0) return FilterWhileKeepingLive(h, watched, e);
  if (e->type() == QEvent::ShortcutOverride) {
    // Alt and a letter in a window without a menu bar (a dialog) is that
    // window's access key, as the dialog manager answers it: Qt would also
    // match the owner's menu bar while a tool window is active, or a
    // button's own mnemonic past the model.
    auto* ke = static_cast<QKeyEvent*>(e);
    if (!AccessKeyOf(ke) || !OwnsAccessKeys(h)) return false;
    e->accept();
    return true;
  }
  // The program's handlers run below; what they throw must not cross Qt's event delivery.
  try {
    return HandleEvent(h, watched, e);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "qt presentation: an event handler failed: %s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "qt presentation: an event handler failed\n");
  }
  return true;
}

// A request waits for its answer and the model does not run: what the window
// system tells of a window (a close asked, a move, the activation) reaches the
// model once the loop runs again, as the window then is; input stays queued
// in Qt meanwhile, and any that comes all the same is not the model's now.
bool QtBackend::FilterWhileKeepingLive(HWND h, QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Close:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
      const QEvent::Type type = e->type();
      Later([this, h, type, target = QPointer<QObject>(watched)] {
        if (!target || !Find(h)) return;
        QEvent again(type);
        try {
          HandleEvent(h, target, &again);
        } catch (const std::exception& ex) {
          std::fprintf(stderr, "qt presentation: an event handler failed: %s\n", ex.what());
        }
      });
      if (type != QEvent::Close) return false;
      e->ignore();
      return true;
    }
    default: return true;
  }
}

void QtBackend::WindowShown(QWidget* w) {
  // Any window of the program's coming up (a menu of the bar, a list's
  // popup, a box, a dialog) ends a press held in another: nothing that
  // opens over a held button keeps it down. A tooltip is no window of that kind.
  if (!w->isWindow() || w->windowType() == Qt::ToolTip) return;
  const HWND active = GetActiveHwnd();
  QWidget* active_widget = active ? WidgetOf(active) : nullptr;
  if (!active_widget && !CWnd::GetCapture()) return;
  if (w == active_widget) return;
  // The drop-down of one of the active window's own lists is part of it.
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (p == active_widget) return;
  // Out of the window's showing, before anything else the loop does.
  Later([this] {
    InputScope scope(*this);
    input::CancelModes();
  });
}

bool QtBackend::InputAllowed(HWND hwnd) const {
  // A disabled window, or one inside a disabled window, takes no input (a
  // dialog's owner while the dialog runs).
  for (WindowView p = WindowView::Of(hwnd); p; p = p.IsChild() ? WindowView::Of(p.Parent()) : WindowView())
    if (p.Style() & WS_DISABLED) return false;
  return IsWindow(hwnd);
}

void QtBackend::ActivateChildFrameOf(HWND h) {
  for (WindowView p = WindowView::Of(h); p && p.IsChild(); p = WindowView::Of(p.Parent())) {
    if (p.Kind() != WndKind::kFrame) continue;
    WindowView client = WindowView::Of(p.Parent());
    if (!client || client.Kind() != WndKind::kMDIClient) continue;
    WindowView frame = WindowView::Of(client.Parent());
    auto* mdi = frame ? dynamic_cast<CMDIFrameWnd*>(frame.Object()) : nullptr;
    CMDIChildWnd* active = mdi ? mdi->MDIGetActive() : nullptr;
    if (mdi && (!active || active->m_hWnd != p.Hwnd())) mdi->MDIActivate(Wnd(p.Hwnd()));
    return;
  }
}

bool QtBackend::HandleEvent(HWND h, QObject* watched, QEvent* e) {
  View* v = Find(h);
  WindowView ws = WindowView::Of(h);
  if (!v || !ws || !v->widget) return false;
  QWidget* w = v->widget;
  auto* target = static_cast<QWidget*>(watched);
  switch (e->type()) {
    case QEvent::Close: {
      if (target != w || !v->top) return false;
      e->ignore();
      if (InputAllowed(h)) {
        InputScope scope(*this);
        input::Close(Wnd(h));
      }
      return true;
    }
    case QEvent::Resize:
    case QEvent::Move: {
      if (target != w || !v->top || v->applying || !w->isVisible() || ws.ShowState() == SW_SHOWMINIMIZED) return false;
      // The window manager moved or sized the window: the model follows.
      const QMargins d = Decoration(ws);
      const QRect g = w->geometry();
      const int cx = g.width() + d.left() + d.right(), cy = g.height() + d.top() + d.bottom();
      const int x = g.left() - d.left(), y = g.top() - d.top();
      InputScope scope(*this);
      if (e->type() == QEvent::Resize && (cx != ws.Rect().Width() || cy != ws.Rect().Height())) input::Resize(Wnd(h), cx, cy);
      else if (e->type() == QEvent::Move && (x != ws.Rect().left || y != ws.Rect().top) && ws.ShowState() == SW_SHOWNORMAL)
        input::Move(Wnd(h), x, y);
      return false;
    }
    case QEvent::WindowStateChange: {
      if (target != w || !v->top || v->applying) return false;
      const Qt::WindowStates s = w->windowState();
      // A window without a minimise (maximise) box is not minimised
      // (maximised): a window manager may still do it (some give every
      // framed window those buttons whatever its hints ask, and have keys
      // and pagers of their own), and openbox minimises a dialog together
      // with its owner. The window is shown again as the model has it (with
      // it, there, the owner: the program stays on the screen).
      if (((s & Qt::WindowMinimized) && !(ws.Style() & WS_MINIMIZEBOX) && ws.ShowState() != SW_SHOWMINIMIZED) ||
          ((s & Qt::WindowMaximized) && !(ws.Style() & WS_MAXIMIZEBOX) && ws.ShowState() != SW_SHOWMAXIMIZED)) {
        Later([this, h] {
          if (!Find(h)) return;
          MarkDirty(h, kDirtyProps);
          Flush();
        });
        return false;
      }
      InputScope scope(*this);
      if ((s & Qt::WindowMaximized) && ws.ShowState() != SW_SHOWMAXIMIZED) input::Maximize(Wnd(h));
      else if ((s & Qt::WindowMinimized) && ws.ShowState() != SW_SHOWMINIMIZED) Wnd(h)->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
      else if (!(s & (Qt::WindowMaximized | Qt::WindowMinimized)) && ws.ShowState() != SW_SHOWNORMAL) input::Restore(Wnd(h));
      return false;
    }
    case QEvent::WindowActivate: {
      if (target != w || !v->top || v->applying) return false;
      if (GetActiveHwnd() == h) return false;
      if (InputAllowed(h)) {
        InputScope scope(*this);
        input::Activate(Wnd(h));
      } else {
        // Disabled for now: the owner of a box that is just going. Once it
        // takes input again and Qt still has it active, the model follows;
        // else the model's active window is put back.
        active_dirty_ = true;
        Later([this, h] {
          QWidget* now = QApplication::activeWindow();
          if (Find(h) && now && now == WidgetOf(h) && GetActiveHwnd() != h && InputAllowed(h)) {
            InputScope scope(*this);
            input::Activate(Wnd(h));
          }
          Flush();
        });
      }
      return false;
    }
    case QEvent::WindowDeactivate: {
      if (target != w || !v->top || v->applying || GetActiveHwnd() != h) return false;
      // The activation went outside the model (another program, a box or a
      // dialog of this presentation): the model's window is no longer active,
      // so what it holds while active (a button held down) ends. A window of
      // the model taking it over says so by its own activation.
      QWidget* now = QApplication::activeWindow();
      if (now && HwndOf(now)) return false;
      InputScope scope(*this);
      input::Deactivate(Wnd(h));
      return false;
    }
    case QEvent::ContextMenu: return true;  // the model's own context menus come from its mouse messages
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return HandleKey(h, target, static_cast<QKeyEvent*>(e), e->type() == QEvent::KeyPress);
    case QEvent::InputMethod: {
      auto* im = static_cast<QInputMethodEvent*>(e);
      const QString commit = im->commitString();
      // The text being composed shows in the edit itself; only what is committed is typed.
      if (commit.isEmpty()) return !IsEditWidget(target);
      if (!InputAllowed(h)) return true;
      if (IsEditWidget(target)) {
        QInputMethodEvent clear;
        QCoreApplication::sendEvent(target, &clear);
      }
      InputScope scope(*this);
      for (QChar c : commit) {
        if (const UINT code = CharCode(c)) input::Char(code);
        else Beep(0);
      }
      return true;
    }
    case QEvent::Wheel: {
      const WidgetKind* kind = WidgetKindOf(w);
      if ((kind && (kind->flags & kOwnWheel)) || qobject_cast<QScrollBar*>(target)) return false;
      if (!InputAllowed(h)) return true;
      auto* we = static_cast<QWheelEvent*>(e);
      const QPoint pt = target->mapTo(w, we->position().toPoint()) - ClientOriginInWidget(ws);
      InputScope scope(*this);
      input::Wheel(Wnd(h), we->angleDelta().y(), CPoint(pt.x(), pt.y()));
      return true;
    }
    default: break;
  }
  auto* me = static_cast<QMouseEvent*>(e);
  if (auto* bar = qobject_cast<QScrollBar*>(target)) {
    // A scroll bar works by itself; the end of a scroll is told when the button comes up.
    const QVariant which = bar->property("fw_bar");
    if (e->type() == QEvent::MouseButtonRelease && which.isValid() && InputAllowed(h)) {
      InputScope scope(*this);
      input::Scroll(Wnd(h), SB_ENDSCROLL, bar->sliderPosition(), which.toInt());
    }
    return !InputAllowed(h);
  }
  if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
    if (!InputAllowed(h)) return true;
    InputScope scope(*this);
    ActivateChildFrameOf(h);
    if (!Find(h) || !WindowView::Of(h)) return true;
  }
  const WidgetKind* kind = WidgetKindOf(w);
  if (!kind || kind == &kSurfaceWidget) return SurfaceMouse(h, *v, ws, target, me);
  if (!InputAllowed(h)) return true;
  if (!kind->mouse) return false;
  const QPoint wpt = target->mapTo(w, me->position().toPoint());
  const ControlMouse m{*this, h, *v, w, target, me, Wnd(h), wpt, CPoint(wpt.x(), wpt.y()), me->type(),
                       me->button() == Qt::LeftButton, me->button() == Qt::RightButton};
  return kind->mouse(m);
}

bool QtBackend::HandleKey(HWND h, QWidget* target, QKeyEvent* ke, bool press) {
  // A focused control that is disabled leaves the keys to its window (the
  // model gives them to the dialog); a disabled window takes none.
  const bool repeat = RepeatsItsKey(ke, press);
  HWND focus = GetFocusHwnd();
  const WindowView top = TopLevelView(focus ? focus : h);
  if (!InputAllowed(focus ? focus : h) && !(top && InputAllowed(top.Hwnd()))) return true;
  if (NativeEditKey(target, ke)) return false;
  const UINT vk = VkOf(ke);
  const UINT mods = Mods(ke->modifiers());
  InputScope scope(*this);
  if (!press) {
    if (!repeat && vk) input::KeyUp(vk, mods);
    return true;
  }
  if (vk && ke->nativeScanCode()) key_codes_[vk & 0xFF] = ke->nativeScanCode();
  // Alt with a key is the window's access key: the dialog manager's in a
  // window without a menu bar, else the menu bar's (Qt shortcuts). A held
  // access key clicks its button once.
  if ((ke->modifiers() & Qt::AltModifier) && vk != VK_MENU) {
    if (const UINT letter = AccessKeyOf(ke); letter && !repeat && OwnsAccessKeys(h)) input::KeyWithAlt(letter);
    return true;
  }
  UINT ch = 0;
  const QString text = ke->text();
  if ((ke->modifiers() & Qt::ControlModifier)) {
    if (vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 1;
  } else if (!text.isEmpty()) {
    ch = CharCode(text[0]);
    if (text[0] == u'\n') ch = '\r';
  }
  if (ke->key() == Qt::Key_Backtab) ch = '\t';
  const UINT key_mods = mods | ((ke->key() == Qt::Key_Backtab) ? MK_SHIFT : 0);
  if (vk && repeat) input::KeyRepeat(vk, ch, key_mods);
  else if (vk) input::KeyDownChar(vk, ch, key_mods);
  else if (ch) input::Char(ch);
  for (qsizetype i = 1; i < text.size() && !(ke->modifiers() & Qt::ControlModifier); ++i)
    if (const UINT more = CharCode(text[i])) input::Char(more);
  return true;
}

bool QtBackend::RepeatsItsKey(const QKeyEvent* ke, bool press) {
  const quint32 code = ke->nativeScanCode();
  if (!press) {
    const bool repeat = ke->isAutoRepeat() || ServerKeyDown(code).value_or(false);
    release_code_ = code;
    release_time_ = ke->timestamp();
    return repeat;
  }
  return ke->isAutoRepeat() || (code != 0 && code == release_code_ && ke->timestamp() == release_time_);
}

// ---- Mouse on plain windows

namespace {

// Edges as FrameMouse numbers them (1 left, 2 top, 4 right, 8 bottom) in Qt's terms.
Qt::Edges QtEdges(int edges) {
  Qt::Edges q;
  if (edges & 1) q |= Qt::LeftEdge;
  if (edges & 2) q |= Qt::TopEdge;
  if (edges & 4) q |= Qt::RightEdge;
  if (edges & 8) q |= Qt::BottomEdge;
  return q;
}

}  // namespace

bool QtBackend::SurfaceMouse(HWND h, View& v, const WindowView& ws, QWidget* target, QMouseEvent* me) {
  QWidget* w = v.widget;
  const QPoint wpt = target->mapTo(w, me->position().toPoint());
  if ((ws.IsChild() && (ws.Style() & WS_CAPTION) == WS_CAPTION) || DrawsOwnFrame(ws)) {
    if (FrameMouse(h, v, ws, wpt, me)) return true;
  }
  if (ws.Kind() == WndKind::kSplitter && SplitterMouse(h, v, ws, wpt, me)) return true;
  if (!InputAllowed(h)) return true;
  const CRect c = ws.ClientRect();
  QPoint pt = wpt - ClientOriginInWidget(ws);
  const bool inside = QRect(0, 0, c.Width(), c.Height()).contains(pt);
  CWnd* wnd = Wnd(h);
  // With the mouse captured, the messages go to the capture window in its own coordinates.
  HWND to = h;
  if (const HWND cap = GetCaptureHwnd(); cap && cap != h) {
    if (QWidget* cw = WidgetOf(cap); cw && WindowView::Of(cap)) {
      to = cap;
      pt = cw->mapFromGlobal(me->globalPosition().toPoint()) - ClientOriginInWidget(WindowView::Of(cap));
      wnd = Wnd(cap);
    }
  }
  if (!inside && to == h && me->type() != QEvent::MouseButtonRelease && me->type() != QEvent::MouseMove) return true;
  InputScope scope(*this);
  const QPoint global = me->globalPosition().toPoint();
  if (me->type() != QEvent::MouseButtonRelease && to == h) {
    // Windows ask where the mouse is before each mouse message (some lay out then).
    if (wnd->SendMessage(WM_NCHITTEST, 0, Pack(global)) != HTCLIENT && me->type() != QEvent::MouseMove) return true;
    if (!WindowView::Of(h)) return true;
  }
  switch (me->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() == Qt::LeftButton) input::MouseDown(wnd, CPoint(pt.x(), pt.y()), MK_LBUTTON);
      else if (me->button() == Qt::RightButton) input::MouseDown(wnd, CPoint(pt.x(), pt.y()), MK_RBUTTON);
      break;
    case QEvent::MouseButtonRelease:
      if (me->button() == Qt::LeftButton) {
        input::MouseUp(wnd, CPoint(pt.x(), pt.y()), MK_LBUTTON);
      } else if (me->button() == Qt::RightButton) {
        input::MouseUp(wnd, CPoint(pt.x(), pt.y()), MK_RBUTTON);
        if (WindowView::Of(wnd->m_hWnd)) wnd->SendMessage(WM_CONTEXTMENU, wnd->m_hWnd, Pack(global));
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (me->button() == Qt::LeftButton) wnd->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | Mods(me->modifiers()), Pack(pt));
      else if (me->button() == Qt::RightButton) wnd->SendMessage(WM_RBUTTONDBLCLK, MK_RBUTTON, Pack(pt));
      break;
    case QEvent::MouseMove: input::MouseMove(wnd, CPoint(pt.x(), pt.y()), MouseKeys(me)); break;
    default: break;
  }
  return true;
}

// A child frame's caption and border: activation, its buttons, moving and
// sizing; the sizing border of a window of its own that draws its frame
// (its title bar is a widget of its own).
bool QtBackend::FrameMouse(HWND h, View& v, const WindowView& ws, const QPoint& wpt, QMouseEvent* me) {
  const CaptionParts parts = CaptionOf(ws);
  const int e = FrameEdge(ws);
  const QRect whole(0, 0, ws.Rect().Width(), ws.Rect().Height());
  const bool maximized = ws.ShowState() == SW_SHOWMAXIMIZED;
  auto part_at = [&](const QPoint& p) {
    if (parts.min.contains(p)) return 1;
    if (parts.max.contains(p)) return 2;
    if (parts.close.contains(p)) return 3;
    return 0;
  };
  auto edges_at = [&](const QPoint& p) {
    if (!(ws.Style() & WS_THICKFRAME) || maximized) return 0;
    int edges = 0;
    if (p.x() < e) edges |= 1;
    if (p.y() < e) edges |= 2;
    if (p.x() >= whole.width() - e) edges |= 4;
    if (p.y() >= whole.height() - e) edges |= 8;
    return edges;
  };
  CWnd* wnd = Wnd(h);
  switch (me->type()) {
    case QEvent::MouseButtonPress: {
      if (me->button() != Qt::LeftButton) return parts.caption.contains(wpt);
      const int part = part_at(wpt);
      const int edges = edges_at(wpt);
      if (!part && !edges && !parts.caption.contains(wpt)) return false;
      // A window of its own is sized by the window manager where it can.
      if (edges && !ws.IsChild() && v.widget->windowHandle() &&
          v.widget->windowHandle()->startSystemResize(QtEdges(edges)))
        return true;
      drag_ = Drag{};
      drag_.hwnd = h;
      drag_.part = part;
      drag_.edges = edges;
      drag_.move = !part && !edges && !maximized;
      drag_.start = me->globalPosition().toPoint();
      drag_.rect = ws.Rect();
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if (parts.caption.contains(wpt) && !part_at(wpt) && (ws.Style() & WS_MAXIMIZEBOX)) {
        InputScope scope(*this);
        if (maximized) input::Restore(wnd);
        else input::Maximize(wnd);
        drag_ = Drag{};
        return true;
      }
      return parts.caption.contains(wpt);
    case QEvent::MouseMove: {
      if (drag_.hwnd != h || !(me->buttons() & Qt::LeftButton)) {
        const int edges = edges_at(wpt);
        Qt::CursorShape shape = Qt::ArrowCursor;
        if (edges == 1 || edges == 4) shape = Qt::SizeHorCursor;
        else if (edges == 2 || edges == 8) shape = Qt::SizeVerCursor;
        else if (edges == 3 || edges == 12) shape = Qt::SizeFDiagCursor;
        else if (edges) shape = Qt::SizeBDiagCursor;
        if (v.widget->cursor().shape() != shape) v.widget->setCursor(shape);
        return edges != 0 || parts.caption.contains(wpt);
      }
      if (drag_.part) return true;
      const QPoint d = me->globalPosition().toPoint() - drag_.start;
      CRect r = drag_.rect;
      if (drag_.move) {
        r.OffsetRect(d.x(), d.y());
      } else {
        MINMAXINFO mmi;
        wnd->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        const int minw = std::max<int>(mmi.ptMinTrackSize.x, 2 * e + 40);
        const int minh = std::max<int>(mmi.ptMinTrackSize.y, 2 * e + GetSystemMetrics(SM_CYCAPTION));
        if (drag_.edges & 1) r.left = std::min(r.left + d.x(), r.right - minw);
        if (drag_.edges & 4) r.right = std::max(r.right + d.x(), r.left + minw);
        if (drag_.edges & 2) r.top = std::min(r.top + d.y(), r.bottom - minh);
        if (drag_.edges & 8) r.bottom = std::max(r.bottom + d.y(), r.top + minh);
      }
      InputScope scope(*this);
      wnd->SetWindowPos(static_cast<HWND>(0), r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (drag_.hwnd != h) return false;
      const int part = drag_.part;
      drag_ = Drag{};
      if (part && part == part_at(wpt)) {
        InputScope scope(*this);
        if (part == 1) wnd->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (part == 2) (maximized ? input::Restore(wnd) : input::Maximize(wnd));
        else input::Close(wnd);
      }
      return true;
    }
    default: return false;
  }
}

// A splitter's bars: dragged when the splitter says the point is its client area.
bool QtBackend::SplitterMouse(HWND h, View& v, const WindowView& ws, const QPoint& wpt, QMouseEvent* me) {
  auto* sp = dynamic_cast<CSplitterWnd*>(ws.Object());
  if (!sp) return false;
  const QPoint pt = wpt - ClientOriginInWidget(ws);
  auto bar_at = [&](int* row, int* col) {
    *row = *col = -1;
    for (int r = 0; r + 1 < sp->GetRowCount(); ++r) {
      CWnd* a = sp->GetPane(r, 0);
      CWnd* b = sp->GetPane(r + 1, 0);
      const WindowView av = WindowView::Of(a), bv = WindowView::Of(b);
      if (!av || !bv) continue;
      if (pt.y() >= av.Rect().bottom && pt.y() < bv.Rect().top) *row = r;
    }
    for (int c = 0; c + 1 < sp->GetColumnCount(); ++c) {
      CWnd* a = sp->GetPane(0, c);
      CWnd* b = sp->GetPane(0, c + 1);
      const WindowView av = WindowView::Of(a), bv = WindowView::Of(b);
      if (!av || !bv) continue;
      if (pt.x() >= av.Rect().right && pt.x() < bv.Rect().left) *col = c;
    }
    return *row >= 0 || *col >= 0;
  };
  CWnd* wnd = Wnd(h);
  switch (me->type()) {
    case QEvent::MouseButtonPress: {
      int row, col;
      if (me->button() != Qt::LeftButton || !bar_at(&row, &col)) return false;
      InputScope scope(*this);
      if (wnd->SendMessage(WM_NCHITTEST, 0, Pack(me->globalPosition().toPoint())) != HTCLIENT) return true;
      drag_ = Drag{};
      drag_.hwnd = h;
      drag_.row = row;
      drag_.col = col;
      return true;
    }
    case QEvent::MouseMove: {
      if (drag_.hwnd == h && (me->buttons() & Qt::LeftButton)) {
        InputScope scope(*this);
        if (drag_.row >= 0) {
          CWnd* a = sp->GetPane(drag_.row, 0);
          if (const WindowView av = WindowView::Of(a)) sp->TrackRowSize(std::max(pt.y() - av.Rect().top, 0), drag_.row);
        }
        if (drag_.col >= 0) {
          CWnd* a = sp->GetPane(0, drag_.col);
          if (const WindowView av = WindowView::Of(a)) sp->TrackColumnSize(std::max(pt.x() - av.Rect().left, 0), drag_.col);
        }
        return true;
      }
      int row, col;
      const bool over = bar_at(&row, &col);
      const Qt::CursorShape shape = !over ? Qt::ArrowCursor : row >= 0 ? Qt::SplitVCursor : Qt::SplitHCursor;
      if (v.widget->cursor().shape() != shape) v.widget->setCursor(shape);
      return over;
    }
    case QEvent::MouseButtonRelease:
      if (drag_.hwnd != h) return false;
      drag_ = Drag{};
      return true;
    default: return false;
  }
}

}  // namespace fw::qt
