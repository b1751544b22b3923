// A person's input: Qt's events turned into the model's input (keys to the
// model's focus window through the dialog manager, mouse messages, clicks on
// controls as the controls' own notifications), and the window manager's
// moves, sizes, closes and activations of top-level windows.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextCursor>
#include <QWheelEvent>
#include <cstdio>
#include <exception>

#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/views.h"
#include "platform/win/codepage.h"

namespace fw::qt {


std::uintptr_t TreeHandleAt(QTreeWidget* t, const QPoint& viewport_pt, bool* on_button);  // views_lists.cpp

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

// Multi-line positions of the widget (no "\r") to bytes of the model's text.
int WidgetToModelPos(const std::string& t, int chars) {
  std::size_t i = 0;
  for (int n = 0; n < chars && i < t.size(); ++n) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    i += (win::IsDbcsLeadByte(static_cast<unsigned char>(t[i])) && i + 1 < t.size()) ? 2 : 1;
  }
  return static_cast<int>(i);
}

void PushSelection(HWND h, int anchor_byte, int caret_byte, bool combo) {
  WindowView ws = WindowView::Of(h);
  QtBackend* be = Instance();
  if (!ws || !be) return;
  const EditField* f = ws.Part<EditField>();
  if (!f || (f->sel_start == anchor_byte && f->sel_end == caret_byte)) return;
  QtBackend::InputScope scope(*be);
  if (combo) {
    Wnd(h)->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<unsigned>(anchor_byte), static_cast<unsigned>(caret_byte)));
  } else {
    Wnd(h)->SendMessage(EM_SETSEL, static_cast<WPARAM>(anchor_byte), static_cast<LPARAM>(caret_byte));
  }
}

void ConnectLineEdit(QLineEdit* e, QWidget* owner, HWND h, bool combo) {
  auto push = [e, owner, h, combo] {
    if (owner->property("fw_applying").toBool()) return;
    WindowView ws = WindowView::Of(h);
    if (!ws) return;
    const int caret = e->cursorPosition();
    int anchor = caret;
    if (e->hasSelectedText()) anchor = e->selectionStart() == caret ? caret + e->selectionLength() : e->selectionStart();
    PushSelection(h, CharToByte(ws.Text(), anchor), CharToByte(ws.Text(), caret), combo);
  };
  QObject::connect(e, &QLineEdit::selectionChanged, e, push);
  QObject::connect(e, &QLineEdit::cursorPositionChanged, e, push);
}

}  // namespace

// ---- Scroll bars

void ConnectScrollBar(QScrollBar* bar, HWND h, int which) {
  bar->setProperty("fw_bar", which);
  QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, h, which](int action) {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd) return;
    UINT code;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    const int pos = bar->sliderPosition();
    {
      QtBackend::InputScope scope(*be);
      input::Scroll(wnd, code, pos, which);
    }
    // The owner decides where the bar stands (during a drag the thumb follows the mouse).
    if (code != SB_THUMBTRACK) {
      if (WindowView ws = WindowView::Of(h)) {
        const ScrollBarPart* c = ws.Part<ScrollBarPart>();
        const SCROLLINFO* info = which == SB_CTL ? (c ? &c->info : nullptr) : which == SB_HORZ ? &ws.ScrollInfo(SB_HORZ) : &ws.ScrollInfo(SB_VERT);
        if (info) bar->setSliderPosition(info->nPos);
      }
    }
  });
  QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [bar, h, which] {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd) return;
    QtBackend::InputScope scope(*be);
    input::Scroll(wnd, SB_THUMBPOSITION, bar->sliderPosition(), which);
  });
}

void ConnectInput(QWidget* w, HWND h, Family family) {
  switch (family) {
    case Family::kLineEdit: ConnectLineEdit(static_cast<QLineEdit*>(w), w, h, false); break;
    case Family::kTextEdit: {
      auto* e = static_cast<QPlainTextEdit*>(w);
      auto push = [e, h] {
        if (e->property("fw_applying").toBool()) return;
        WindowView ws = WindowView::Of(h);
        if (!ws) return;
        const QTextCursor c = e->textCursor();
        PushSelection(h, WidgetToModelPos(ws.Text(), c.anchor()), WidgetToModelPos(ws.Text(), c.position()), false);
      };
      QObject::connect(e, &QPlainTextEdit::cursorPositionChanged, e, push);
      QObject::connect(e, &QPlainTextEdit::selectionChanged, e, push);
      break;
    }
    case Family::kCombo:
      if (auto* c = static_cast<QComboBox*>(w); c->isEditable()) ConnectLineEdit(c->lineEdit(), c, h, true);
      break;
    case Family::kScrollBar: ConnectScrollBar(static_cast<QScrollBar*>(w), h, SB_CTL); break;
    case Family::kPush:
    case Family::kCheck:
    case Family::kRadio:
      // The mouse and the keys are the model's; a button clicks by itself only
      // through its access key (Alt and the underlined letter).
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w, [h] {
        QtBackend* be = Instance();
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (!be || !wnd || !be->InputAllowedFor(h)) return;
        QtBackend::InputScope scope(*be);
        input::Click(wnd);
      });
      break;
    default: break;
  }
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
    case QEvent::ContextMenu: break;
    default: return false;
  }
  if (!watched->isWidgetType()) return false;
  const HWND h = HwndOf(watched);
  if (!h) return false;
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
        active_dirty_ = true;
        QTimer::singleShot(0, this, [this] { Flush(); });
      }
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
      const Family f = static_cast<Family>(w->property("fw_family").toInt());
      if (f == Family::kList || f == Family::kReport || f == Family::kIcons || f == Family::kTree ||
          f == Family::kTextEdit || f == Family::kSlider || f == Family::kScrollBar || qobject_cast<QScrollBar*>(target))
        return false;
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
  const Family f = static_cast<Family>(w->property("fw_family").toInt());
  if (f == Family::kSurface) return SurfaceMouse(h, *v, ws, target, me);
  if (!InputAllowed(h)) return true;
  return ControlMouse(h, *v, ws, target, me);
}

bool QtBackend::HandleKey(HWND h, QWidget* target, QKeyEvent* ke, bool press) {
  HWND focus = GetFocusHwnd();
  if (!InputAllowed(focus ? focus : h)) return true;
  if (NativeEditKey(target, ke)) return false;
  const UINT vk = VkOf(ke);
  const UINT mods = Mods(ke->modifiers());
  InputScope scope(*this);
  if (!press) {
    if (!ke->isAutoRepeat() && vk) input::KeyUp(vk, mods);
    return true;
  }
  // Alt with a key is the menu's (its access keys are Qt shortcuts).
  if ((ke->modifiers() & Qt::AltModifier) && vk != VK_MENU) return true;
  UINT ch = 0;
  const QString text = ke->text();
  if ((ke->modifiers() & Qt::ControlModifier)) {
    if (vk >= 'A' && vk <= 'Z') ch = vk - 'A' + 1;
  } else if (!text.isEmpty()) {
    ch = CharCode(text[0]);
    if (text[0] == u'\n') ch = '\r';
  }
  if (ke->key() == Qt::Key_Backtab) ch = '\t';
  if (vk) input::KeyDownChar(vk, ch, mods | ((ke->key() == Qt::Key_Backtab) ? MK_SHIFT : 0));
  else if (ch) input::Char(ch);
  for (qsizetype i = 1; i < text.size() && !(ke->modifiers() & Qt::ControlModifier); ++i)
    if (const UINT more = CharCode(text[i])) input::Char(more);
  return true;
}

// ---- Mouse on plain windows

bool QtBackend::SurfaceMouse(HWND h, View& v, const WindowView& ws, QWidget* target, QMouseEvent* me) {
  QWidget* w = v.widget;
  const QPoint wpt = target->mapTo(w, me->position().toPoint());
  if (ws.IsChild() && (ws.Style() & WS_CAPTION) == WS_CAPTION) {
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

// A child frame's caption and border: activation, its buttons, moving and sizing.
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

// ---- Mouse on controls

bool QtBackend::ControlMouse(HWND h, View& v, const WindowView& ws, QWidget* target, QMouseEvent* me) {
  QWidget* w = v.widget;
  const Family f = static_cast<Family>(w->property("fw_family").toInt());
  CWnd* wnd = Wnd(h);
  const QPoint wpt = target->mapTo(w, me->position().toPoint());
  const CPoint pt(wpt.x(), wpt.y());
  const QEvent::Type type = me->type();
  const bool left = me->button() == Qt::LeftButton;
  const bool right = me->button() == Qt::RightButton;
  auto context_menu = [&] {
    InputScope scope(*this);
    input::MouseDown(wnd, pt, MK_RBUTTON);
    if (!WindowView::Of(h)) return;
    input::MouseUp(wnd, pt, MK_RBUTTON);
    if (WindowView::Of(h)) wnd->SendMessage(WM_CONTEXTMENU, h, Pack(me->globalPosition().toPoint()));
  };
  switch (f) {
    case Family::kStatic:
    case Family::kAnimation:
    case Family::kPush:
    case Family::kCheck:
    case Family::kRadio: {
      InputScope scope(*this);
      if (type == QEvent::MouseButtonPress && left) input::MouseDown(wnd, pt, MK_LBUTTON);
      else if (type == QEvent::MouseButtonRelease && left) input::MouseUp(wnd, pt, MK_LBUTTON);
      else if (type == QEvent::MouseButtonDblClick && left) wnd->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, Pack(wpt));
      else if (type == QEvent::MouseButtonRelease && right) context_menu();
      return true;
    }
    case Family::kLineEdit:
    case Family::kTextEdit: {
      if (me->button() == Qt::MiddleButton) return true;
      if (right) {
        if (type == QEvent::MouseButtonRelease) context_menu();
        return true;
      }
      if (type == QEvent::MouseButtonPress && left) {
        InputScope scope(*this);
        input::MouseDown(wnd, pt, MK_LBUTTON);
      } else if (type == QEvent::MouseButtonRelease && left) {
        InputScope scope(*this);
        input::MouseUp(wnd, pt, MK_LBUTTON);
      }
      return false;
    }
    case Family::kCombo:
      if (me->button() == Qt::MiddleButton) return true;
      if (right) {
        if (type == QEvent::MouseButtonRelease) context_menu();
        return true;
      }
      return false;
    case Family::kList: {
      auto* l = static_cast<QListWidget*>(w);
      if (target != l->viewport()) return false;
      if (right) {
        if (type == QEvent::MouseButtonRelease) context_menu();
        return true;
      }
      const int row = l->indexAt(me->position().toPoint()).row();
      if (left && row >= 0) {
        InputScope scope(*this);
        if (type == QEvent::MouseButtonPress) input::SelectItem(wnd, row);
        else if (type == QEvent::MouseButtonDblClick) input::DoubleClickItem(wnd, row);
      } else if (left && type == QEvent::MouseButtonPress) {
        InputScope scope(*this);
        input::SetFocus(wnd);
      }
      return true;
    }
    case Family::kReport:
    case Family::kIcons: {
      auto* view = static_cast<QAbstractItemView*>(w);
      if (target != view->viewport()) return false;
      const int row = view->indexAt(me->position().toPoint()).row();
      if (right) {
        if (type == QEvent::MouseButtonPress) {
          InputScope scope(*this);
          input::RightClickItem(wnd, row);
        } else if (type == QEvent::MouseButtonRelease && WindowView::Of(h)) {
          context_menu();
        }
        return true;
      }
      if (left && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        InputScope scope(*this);
        input::ClickListItem(wnd, row, type == QEvent::MouseButtonDblClick);
      }
      return true;
    }
    case Family::kTree: {
      auto* t = static_cast<QTreeWidget*>(w);
      if (target != t->viewport()) return false;
      if (right) {
        if (type == QEvent::MouseButtonPress) {
          InputScope scope(*this);
          input::RightClickItem(wnd);
        } else if (type == QEvent::MouseButtonRelease && WindowView::Of(h)) {
          context_menu();
        }
        return true;
      }
      if (!left) return true;
      bool on_button = false;
      const std::uintptr_t item = TreeHandleAt(t, me->position().toPoint(), &on_button);
      InputScope scope(*this);
      if (type == QEvent::MouseButtonPress) {
        input::SetFocus(wnd);
        const TreePart* tree = WindowView::Of(h).Part<TreePart>();
        if (!item || !tree) return true;
        bool expanded = false;
        for (const auto& it : tree->items)
          if (it.handle == item) expanded = it.expanded;
        if (on_button) input::ExpandTreeItem(wnd, item, !expanded);
        else input::SelectTreeItem(wnd, item);
      } else if (type == QEvent::MouseButtonDblClick && item && !on_button) {
        input::DoubleClickTreeItem(wnd, item);
      }
      return true;
    }
    case Family::kTab: {
      auto* tw = static_cast<TabWidget*>(w);
      if (type == QEvent::MouseButtonPress && left) {
        InputScope scope(*this);
        const int index = tw->bar()->tabAt(tw->bar()->mapFrom(w, wpt));
        input::MouseDown(wnd, pt, MK_LBUTTON);
        if (index >= 0 && WindowView::Of(h)) input::SelectTab(wnd, index);
      } else if (type == QEvent::MouseButtonRelease && left) {
        InputScope scope(*this);
        input::MouseUp(wnd, pt, MK_LBUTTON);
      } else if (type == QEvent::MouseButtonRelease && right) {
        context_menu();
      }
      return true;
    }
    case Family::kSpin: {
      auto* s = static_cast<SpinWidget*>(w);
      if (type == QEvent::MouseButtonPress && left) s->Press(s->PartAt(wpt));
      else if (type == QEvent::MouseButtonDblClick && left) s->Press(s->PartAt(wpt));
      else if (type == QEvent::MouseButtonRelease && left) s->Release();
      return true;
    }
    default: return false;
  }
}

}  // namespace fw::qt
