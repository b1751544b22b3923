#pragma once
// The widgets that stand for the model's windows. Each kind of widget has a
// descriptor (WidgetKind) in its own file, named after the model's control
// kind it shows (ctrl_button.cpp shows the windows of platform/fw's
// ctrl_button.cpp); widgets.cpp lists them and chooses one for a window.
// Plain windows and everything built on them are surfaces (surface.cpp).
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include "platform/fw/qt/detail/backend.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/qt/paint.h"

class QLineEdit;
class QScrollBar;

namespace fw {
class CImageList;
}

namespace fw::qt {

// A person's mouse on a control's widget (or on a part of it, `target`).
struct ControlMouse {
  QtBackend& backend;
  HWND hwnd;
  View& view;
  QWidget* widget;
  QWidget* target;
  QMouseEvent* event;
  CWnd* wnd;
  QPoint wpt;  // in the widget
  CPoint pt;   // the same for the model
  QEvent::Type type;
  bool left, right;
  // Right button down and up on the control, then the context-menu request.
  void ContextMenu() const;
};

struct WidgetKind {
  const char* name;
  // Whether this kind shows the window (the window's kind and style decide).
  bool (*shows)(const WindowView& window);
  QWidget* (*make)(View& v, const WindowView& window, QWidget* parent);
  // Brings the widget up to date (the common parts, enabled state and font, are done).
  void (*sync)(View& v, const WindowView& window, QWidget* widget);
  // A person's mouse on it; true when taken (Qt then does nothing more with it).
  bool (*mouse)(const ControlMouse& m) = nullptr;
  unsigned flags = 0;
};
enum WidgetKindFlags : unsigned {
  kOwnWheel = 1u << 0,      // the widget scrolls with the wheel by itself
  kKeepsEnabled = 1u << 1,  // the model's disabled state is not the widget's (it draws it)
};

extern const WidgetKind kSurfaceWidget, kStaticWidget, kPushWidget, kCheckWidget, kRadioWidget, kGroupWidget,
    kLineEditWidget, kTextEditWidget, kComboWidget, kListWidget, kReportWidget, kIconsWidget, kTreeWidget, kTabWidget,
    kSpinWidget, kSliderWidget, kProgressWidget, kScrollBarWidget, kAnimationWidget;

// The kind of widget a window gets; a window whose style moves it to another
// kind gets a new widget.
const WidgetKind& WidgetKindFor(const WindowView& window);
// The kind a widget was made as.
const WidgetKind* WidgetKindOf(const QWidget* widget);

// Makes the widget of a window (`parent` null for a window of its own).
QWidget* MakeWidget(View& v, const WindowView& window, QWidget* parent);
// Brings a window's widget up to date with the model.
void SyncWidget(View& v, const WindowView& window);
// Colours the window's parent chose for it (control-colour answer).
void ApplyCtlColors(View& v, QWidget* w);

// ---- Shared by the kinds
QFont FontOf(const WindowView& window);
inline bool Disabled(const WindowView& window) { return (window.Style() & WS_DISABLED) != 0; }
inline QColor Face() { return SysColor(COLOR_BTNFACE); }
// The mouse of statics, buttons and animations: the model's own mouse messages.
bool PlainControlMouse(const ControlMouse& m);
// A line edit (an edit's or a combo box's) reports its caret and selection to the model.
void ConnectLineEdit(QLineEdit* e, QWidget* owner, HWND h, bool combo);
// The caret and selection a person made, to the model (byte positions).
void PushSelection(HWND h, int anchor_byte, int caret_byte, bool combo);
// A scroll bar (a control, SB_CTL, or a window's own, SB_HORZ / SB_VERT) and the model.
void ConnectScrollBar(QScrollBar* bar, HWND h, int which);
void SyncScrollBar(QScrollBar* sb, const SCROLLINFO& info, bool enabled, bool vertical);
// The window's own scroll bars (views, dialogs) placed and set.
void SyncWindowBars(View& v, const WindowView& window);
// Lists and combo boxes: owner-drawn items and their height.
bool OwnerDrawn(const WindowView& window);
int ItemHeight(const WindowView& window, const QFont& font);
QIcon IconOf(CImageList* list, int index);

// Widgets that draw the model's recorded painting when the window paints
// itself (owner-drawn, or a handler of its own), else their own look.
template <class W>
class Painted : public W {
 public:
  Painted(HWND h, QWidget* parent) : W(parent), hwnd_(h) {}
  HWND hwnd() const { return hwnd_; }

 protected:
  void paintEvent(QPaintEvent* e) override {
    View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
    if (v && v->painted && !v->paint.native) {
      QPainter p(this);
      Replay(p, v->paint.ops);
      Replay(p, v->overlay);
      return;
    }
    W::paintEvent(e);
    if (v && !v->overlay.empty()) {
      QPainter p(this);
      Replay(p, v->overlay);
    }
  }

 private:
  HWND hwnd_;
};

// Items of owner-drawn lists and combo boxes are drawn by their owner.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(HWND h, QObject* parent) : QStyledItemDelegate(parent), hwnd_(h) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  HWND hwnd_;
};

}  // namespace fw::qt
