// Which kind of widget shows a window, and what every kind shares: making
// the widget, the common part of bringing it up to date, the parent's
// colours, the plain mouse of simple controls and their context menu.
#include <QApplication>
#include <QMouseEvent>

#include "platform/fw/input.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// The kinds in the order they are asked; a new kind adds itself here. The
// surface takes every window no other kind shows.
const WidgetKind* const kWidgetKinds[] = {
    &kStaticWidget,   &kCheckWidget,  &kRadioWidget,    &kGroupWidget,     &kPushWidget,     &kTextEditWidget,
    &kLineEditWidget, &kComboWidget,  &kListWidget,     &kIconsWidget,     &kReportWidget,   &kTreeWidget,
    &kTabWidget,      &kSpinWidget,   &kSliderWidget,   &kProgressWidget,  &kScrollBarWidget, &kAnimationWidget,
};

// Each coordinate keeps its low 16 bits, so a negative one survives: (-1, 5) packs as 0x0005FFFF,
// and GET_X_LPARAM reads -1 back.
LPARAM Pack(QPoint p) { return MAKELPARAM(static_cast<unsigned>(p.x()) & 0xFFFF, static_cast<unsigned>(p.y()) & 0xFFFF); }

}  // namespace

// The first kind that claims the window wins, so where two kinds would claim the same window,
// their order in kWidgetKinds decides.
const WidgetKind& WidgetKindFor(const WindowView& ws) {
  for (const WidgetKind* k : kWidgetKinds)
    if (k->shows(ws)) return *k;
  return kSurfaceWidget;
}

// MakeWidget leaves the kind's address in a property. A widget without that property reads as 0
// and so gives null, as a null widget does.
const WidgetKind* WidgetKindOf(const QWidget* w) {
  if (!w) return nullptr;
  return reinterpret_cast<const WidgetKind*>(w->property("fw_kind").value<quintptr>());
}

QWidget* MakeWidget(View& v, const WindowView& ws, QWidget* parent) {
  const WidgetKind& kind = WidgetKindFor(ws);
  QWidget* w = kind.make(v, ws, parent);
  w->setProperty("fw_hwnd", QVariant::fromValue<qulonglong>(ws.Hwnd()));
  w->setProperty("fw_kind", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&kind)));
  return w;
}

void SyncWidget(View& v, const WindowView& ws) {
  QWidget* w = v.widget;
  const WidgetKind* kind = WidgetKindOf(w);
  if (!w || !kind) return;
  // Equality here means a mismatch: an enabled widget on a disabled window, or the reverse.
  // Top-level views and kinds with kKeepsEnabled are left as they are.
  if (!v.top && w->isEnabled() == Disabled(ws) && !(kind->flags & kKeepsEnabled)) w->setEnabled(!Disabled(ws));
  const QFont f = FontOf(ws);
  if (w->font() != f) w->setFont(f);
  kind->sync(v, ws, w);
}

void ApplyCtlColors(View& v, QWidget* w) {
  // Only what the parent changed from the platform's defaults is applied.
  const PaintResult& pr = v.paint;
  QPalette pal = w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette();
  // Starts from the defaults for the widget's class, not from its current palette, so colours of
  // an earlier pass don't linger.
  pal = QApplication::palette(w);
  bool custom = false;
  if (pr.has_ctl_color) {
    const QColor ink = ToQColor(pr.text_color);
    if (pr.text_color != GetSysColor(COLOR_WINDOWTEXT)) {
      pal.setColor(QPalette::WindowText, ink);
      pal.setColor(QPalette::Text, ink);
      pal.setColor(QPalette::ButtonText, ink);
      custom = true;
    }
    if (pr.ctl_brush && pr.ctl_brush->kind == BrushKind::kSolid && pr.ctl_brush->color != GetSysColor(COLOR_BTNFACE) &&
        pr.ctl_brush->color != GetSysColor(COLOR_WINDOW)) {
      const QColor bk = ToQColor(pr.ctl_brush->color);
      pal.setColor(QPalette::Base, bk);
      pal.setColor(QPalette::Window, bk);
      pal.setColor(QPalette::Button, bk);
      custom = true;
    }
  }
  // Remembers that the last pass set custom colours. When the parent goes back to the defaults,
  // the plain palette is put back once and the mark cleared; otherwise an uncoloured widget isn't
  // touched.
  const bool had = w->property("fw_palette").toBool();
  if (custom || had) {
    if (w->palette() != pal) w->setPalette(pal);
    w->setProperty("fw_palette", custom);
  }
}

QFont FontOf(const WindowView& ws) {
  if (ws.Font()) return ToQFont(ws.Font()->Info());
  return DefaultGuiFont();
}

// A handler may destroy the window at either step, so it is looked up again by handle after the
// press and after the release, before wnd is used again.
void ControlMouse::ContextMenu() const {
  QtBackend::InputScope scope(backend);
  input::MouseDown(wnd, pt, MK_RBUTTON);
  if (!WindowView::Of(hwnd)) return;
  input::MouseUp(wnd, pt, MK_RBUTTON);
  if (WindowView::Of(hwnd)) wnd->SendMessage(WM_CONTEXTMENU, hwnd, Pack(event->globalPosition().toPoint()));
}

// A right press sends nothing; the release plays press, release and WM_CONTEXTMENU in one go.
// Every event is reported as handled, even one that sends nothing.
bool PlainControlMouse(const ControlMouse& m) {
  QtBackend::InputScope scope(m.backend);
  if (m.type == QEvent::MouseButtonPress && m.left) input::MouseDown(m.wnd, m.pt, MK_LBUTTON);
  else if (m.type == QEvent::MouseButtonRelease && m.left) input::MouseUp(m.wnd, m.pt, MK_LBUTTON);
  else if (m.type == QEvent::MouseButtonDblClick && m.left) m.wnd->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, Pack(m.wpt));
  else if (m.type == QEvent::MouseButtonRelease && m.right) m.ContextMenu();
  return true;
}

}  // namespace fw::qt
