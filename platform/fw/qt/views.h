#pragma once
// The widgets that stand for the model's windows, by kind, and how each is
// made, brought up to date and painted.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

#include "platform/fw/qt/backend_qt.h"
#include "platform/fw/qt/paint.h"

namespace fw::qt {

// The family a widget belongs to; a window whose style moves it to another
// family gets a new widget.
enum class Family {
  kSurface,   // plain windows, dialogs, frames, views, MDI client, splitter, status bar, outside controls
  kStatic,
  kPush,
  kCheck,
  kRadio,
  kGroup,
  kLineEdit,
  kTextEdit,
  kCombo,
  kList,
  kReport,    // list view in report mode
  kIcons,     // list view with icons
  kTree,
  kTab,
  kSpin,
  kSlider,
  kProgress,
  kScrollBar,
  kAnimation,
};
Family FamilyOf(const WindowView& ws);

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

// Windows drawn here from the model: plain windows and everything built on them.
class Surface : public QWidget {
 public:
  Surface(HWND h, QWidget* parent, Qt::WindowFlags flags = {});
  HWND hwnd() const { return hwnd_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
};

// A group box as the platform draws it: an etched frame with the title over its top line.
class GroupWidget : public QWidget {
 public:
  GroupWidget(HWND h, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
};

class StaticWidget : public QWidget {
 public:
  StaticWidget(HWND h, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
};

// The up-down control: two arrow buttons that repeat while held.
class SpinWidget : public QWidget {
 public:
  SpinWidget(HWND h, QWidget* parent);
  // Which half a point is in: +1 up (or right), -1 down, 0 none.
  int PartAt(const QPoint& pt) const;
  void Press(int part);
  void Release();
  int pressed() const { return pressed_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Step();
  HWND hwnd_;
  int pressed_ = 0;
  qint64 pressed_at_ = 0;
  QTimer repeat_;
};

// The tab control: its tabs along the top and the frame of the display area
// (the pages are windows of their own above it).
class TabWidget : public QWidget {
 public:
  TabWidget(HWND h, QWidget* parent);
  QTabBar* bar() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  HWND hwnd_;
  QTabBar* bar_;
};

class AnimationWidget : public QWidget {
 public:
  AnimationWidget(HWND h, QWidget* parent);
  // Ticks once a frame while the clip plays.
  void SetPlaying(bool playing, int frame_ms);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
  QTimer tick_;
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

// List box items with the control's tab stops.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  TabStopDelegate(HWND h, QObject* parent) : QStyledItemDelegate(parent), hwnd_(h) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  HWND hwnd_;
};

class ComboWidget : public Painted<QComboBox> {
 public:
  ComboWidget(HWND h, QWidget* parent) : Painted<QComboBox>(h, parent) {}
  void showPopup() override;
  void hidePopup() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// Makes the widget of a window (`parent` null for a window of its own).
QWidget* MakeWidget(View& v, const WindowView& ws, QWidget* parent);
// Brings a window's widget up to date with the model.
void SyncWidget(View& v, const WindowView& ws);
// The window's own scroll bars (views, dialogs) placed and set.
void SyncWindowBars(View& v, const WindowView& ws);
// Colours the window's parent chose for it (control-colour answer).
void ApplyCtlColors(View& v, QWidget* w);

// The nonclient parts of child windows drawn here: borders, edges and the
// caption of a child frame (multi-document children).
struct CaptionParts {
  QRect caption, min, max, close;
};
CaptionParts CaptionOf(const WindowView& ws);
// The margins of the window frame that is outside a top-level window's widget.
QMargins Decoration(const WindowView& ws);
int FrameEdge(const WindowView& ws);

}  // namespace fw::qt
