// The widgets of buttons: push buttons (and push-like check and radio
// buttons), check boxes, radio buttons and group boxes. The mouse and the keys
// are the model's; a button clicks by itself only through its access key.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/fw/ctrl_button.h"
#include "platform/fw/dc.h"
#include "platform/fw/input.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"

namespace fw::qt {

namespace {

// What the widget is: the button types that look alike share one.
enum class Look { kPush, kCheck, kRadio, kGroup };

// A group box as the platform draws it: an etched frame with the title over its top line.
class GroupWidget : public QWidget {
 public:
  GroupWidget(HWND h, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
};

GroupWidget::GroupWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) {
  setFocusPolicy(Qt::NoFocus);
  // Other controls lie on it: clicks go through.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
  if (!ws || !v) return;
  QPainter p(this);
  if (v->painted && !v->paint.native) {
    Replay(p, v->paint.ops);
    return;
  }
  const QFont f = FontOf(ws);
  p.setFont(f);
  const QFontMetrics fm(f);
  QString text = ToQ(ws.Text());
  text.remove(u'\r');
  const int top = fm.height() / 2;
  const QRect r(0, top, width(), height() - top);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(SysColor(COLOR_BTNHIGHLIGHT), 0));
  p.drawRect(r.adjusted(1, 1, -1, -1));
  p.setPen(QPen(SysColor(COLOR_BTNSHADOW), 0));
  p.drawRect(r.adjusted(0, 0, -2, -2));
  if (text.isEmpty()) return;
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
  QRect tr = p.boundingRect(QRect(8, 0, width() - 16, fm.height()), flags, text);
  tr.adjust(-2, 0, 2, 0);
  const QColor back = parentWidget() ? parentWidget()->palette().color(QPalette::Window) : Face();
  p.fillRect(tr, v->paint.ctl_brush && v->paint.ctl_brush->kind == BrushKind::kSolid ? ToQColor(v->paint.ctl_brush->color) : back);
  QColor ink = v->paint.has_ctl_color ? ToQColor(v->paint.text_color) : SysColor(COLOR_WINDOWTEXT);
  if (Disabled(ws)) ink = SysColor(COLOR_GRAYTEXT);
  p.setPen(ink);
  p.drawText(tr.adjusted(2, 0, -2, 0), flags, text);
}

void SetText(QAbstractButton* b, const QString& t) {
  if (b->text() != t) b->setText(t);
}

QImage ButtonImage(const WindowView& ws) {
  if (CBitmap* b = ws.Part<ButtonPart>()->image; b && b->Data()) return CachedImage(b->Data());
  return {};
}

void SyncButton(const WindowView& ws, QWidget* w, Look look) {
  const DWORD type = ws.Style() & BS_TYPEMASK;
  QString text = ToQ(ws.Text());
  text.remove(u'\r');
  if (look == Look::kGroup) {
    w->update();
    return;
  }
  auto* b = static_cast<QAbstractButton*>(w);
  const QImage img = (ws.Style() & (BS_BITMAP | BS_ICON)) ? ButtonImage(ws) : QImage();
  // A button that shows only its picture tells its text (its command's) as a tip.
  QString tip;
  if (!img.isNull()) {
    SetText(b, QString());
    b->setIcon(QIcon(QPixmap::fromImage(img)));
    b->setIconSize(img.size());
    tip = text;
    tip.replace(QStringLiteral("&&"), QString(QChar(1))).remove(u'&').replace(QChar(1), u'&');
  } else {
    if (!b->icon().isNull()) b->setIcon(QIcon());
    SetText(b, text);
  }
  if (b->toolTip() != tip) b->setToolTip(tip);
  const ButtonPart& part = *ws.Part<ButtonPart>();
  if (b->isDown() != part.pushed) b->setDown(part.pushed);
  switch (look) {
    case Look::kPush: {
      auto* pb = static_cast<QPushButton*>(b);
      pb->setDefault(type == BS_DEFPUSHBUTTON);
      const bool checkable = (ws.Style() & BS_PUSHLIKE) && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON;
      pb->setCheckable(checkable);
      if (checkable) pb->setChecked(part.check == BST_CHECKED);
      pb->setFlat((ws.Style() & BS_FLAT) != 0);
      break;
    }
    case Look::kCheck: {
      auto* cb = static_cast<QCheckBox*>(b);
      cb->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      const Qt::CheckState s = part.check == BST_CHECKED         ? Qt::Checked
                               : part.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                                    : Qt::Unchecked;
      if (cb->checkState() != s) cb->setCheckState(s);
      cb->setLayoutDirection((ws.Style() & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
      break;
    }
    case Look::kRadio: {
      auto* rb = static_cast<QRadioButton*>(b);
      if (rb->isChecked() != (part.check == BST_CHECKED)) rb->setChecked(part.check == BST_CHECKED);
      rb->setLayoutDirection((ws.Style() & BS_LEFTTEXT) ? Qt::RightToLeft : Qt::LeftToRight);
      break;
    }
    default: break;
  }
}

DWORD ButtonType(const WindowView& ws) { return ws.Style() & BS_TYPEMASK; }
bool IsCheckType(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool PushLike(const WindowView& ws) { return (ws.Style() & BS_PUSHLIKE) != 0; }

bool ShowsCheck(const WindowView& ws) { return ws.Kind() == WndKind::kButton && IsCheckType(ButtonType(ws)) && !PushLike(ws); }
bool ShowsRadio(const WindowView& ws) { return ws.Kind() == WndKind::kButton && IsRadioType(ButtonType(ws)) && !PushLike(ws); }
bool ShowsGroup(const WindowView& ws) { return ws.Kind() == WndKind::kButton && ButtonType(ws) == BS_GROUPBOX; }
// Every other button, push-like check and radio buttons too.
bool ShowsPush(const WindowView& ws) { return ws.Kind() == WndKind::kButton; }

// A click that Qt reports (the access key) is the model's access key: the
// button is clicked as the dialog manager clicks it, not by a mouse that a
// held button may have captured.
void ConnectClick(QAbstractButton* b, HWND h) {
  QObject::connect(b, &QAbstractButton::clicked, b, [h] {
    QtBackend* be = Instance();
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!be || !wnd || !be->InputAllowedFor(h)) return;
    QtBackend::InputScope scope(*be);
    input::AccessKey(wnd);
  });
}

QWidget* MakePush(View&, const WindowView& ws, QWidget* parent) {
  auto* b = new Painted<QPushButton>(ws.Hwnd(), parent);
  b->setAutoDefault(false);
  ConnectClick(b, ws.Hwnd());
  return b;
}
QWidget* MakeCheck(View&, const WindowView& ws, QWidget* parent) {
  auto* b = new Painted<QCheckBox>(ws.Hwnd(), parent);
  ConnectClick(b, ws.Hwnd());
  return b;
}
QWidget* MakeRadio(View&, const WindowView& ws, QWidget* parent) {
  auto* r = new Painted<QRadioButton>(ws.Hwnd(), parent);
  r->setAutoExclusive(false);
  ConnectClick(r, ws.Hwnd());
  return r;
}
QWidget* MakeGroup(View&, const WindowView& ws, QWidget* parent) { return new GroupWidget(ws.Hwnd(), parent); }

template <Look L>
void SyncAs(View& v, const WindowView& ws, QWidget* w) {
  SyncButton(ws, w, L);
  ApplyCtlColors(v, w);
}

}  // namespace

const WidgetKind kCheckWidget{.name = "check", .shows = &ShowsCheck, .make = &MakeCheck, .sync = &SyncAs<Look::kCheck>,
                              .mouse = &PlainControlMouse};
const WidgetKind kRadioWidget{.name = "radio", .shows = &ShowsRadio, .make = &MakeRadio, .sync = &SyncAs<Look::kRadio>,
                              .mouse = &PlainControlMouse};
// Other controls lie on a group box: it takes no mouse.
const WidgetKind kGroupWidget{.name = "group", .shows = &ShowsGroup, .make = &MakeGroup, .sync = &SyncAs<Look::kGroup>};
const WidgetKind kPushWidget{.name = "push", .shows = &ShowsPush, .make = &MakePush, .sync = &SyncAs<Look::kPush>,
                             .mouse = &PlainControlMouse};

}  // namespace fw::qt
