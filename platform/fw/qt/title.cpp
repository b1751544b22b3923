// The title bar and frame the presentation draws itself (detail/title.h).
#include "platform/fw/qt/detail/title.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/wnd.h"

namespace fw::qt {

namespace {

QColor TitleFace() { return SysColor(COLOR_BTNFACE); }

// The close button of a title bar.
class TitleCloseButton : public QAbstractButton {
 public:
  explicit TitleCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("titleClose"));
    // A click must not take the keyboard focus from the window's own controls.
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintTitleButton(p, rect(), TitleGlyph::kClose, isDown());
  }
};

}  // namespace

QFont TitleFont() {
  QFont f = DefaultGuiFont();
  f.setBold(true);
  return f;
}

// Fills four strips and leaves the inside alone. QRect's bottom() and right() are the last pixel
// inside, hence the + 1: with height 100 and edge 3 the lower strip starts at 97. The raised edge
// comes last, or the strips would cover it.
void PaintWindowFrame(QPainter& p, const QRect& whole, int edge) {
  p.fillRect(QRect(whole.left(), whole.top(), whole.width(), edge), TitleFace());
  p.fillRect(QRect(whole.left(), whole.bottom() - edge + 1, whole.width(), edge), TitleFace());
  p.fillRect(QRect(whole.left(), whole.top(), edge, whole.height()), TitleFace());
  p.fillRect(QRect(whole.right() - edge + 1, whole.top(), edge, whole.height()), TitleFace());
  DrawEdge3d(p, whole, EDGE_RAISED, BF_RECT);
}

// `text_right` is an x coordinate in the painter's system, not a width; a caption that would run
// past it is elided.
void PaintTitle(QPainter& p, const QRect& bar, const QString& caption, bool active, int text_right) {
  p.fillRect(bar, active ? QColor(0, 102, 204) : QColor(191, 205, 219));
  const QFont f = TitleFont();
  p.setFont(f);
  p.setPen(active ? Qt::white : QColor(67, 78, 84));
  QRect text = bar.adjusted(4, 0, 0, 0);
  text.setRight(text_right);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(caption, Qt::ElideRight, text.width()));
}

void PaintTitleButton(QPainter& p, const QRect& r, TitleGlyph glyph, bool down) {
  p.fillRect(r, TitleFace());
  DrawEdge3d(p, r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  p.setPen(QPen(Qt::black, 1));
  // The glyph's box: a 16 by 14 button at the origin gives x 4 to 10 and y 3 to 9, a 7 by 7
  // square. A pressed button shifts it one pixel right and down.
  const QRect g = r.adjusted(4, 3, -5, -4).translated(down ? QPoint(1, 1) : QPoint());
  switch (glyph) {
    case TitleGlyph::kMinimise: p.drawLine(g.left(), g.bottom(), g.right(), g.bottom()); break;
    case TitleGlyph::kMaximise:
      p.drawRect(g);
      p.drawLine(g.left(), g.top() + 1, g.right(), g.top() + 1);
      break;
    case TitleGlyph::kRestore:
      p.drawRect(g.adjusted(2, 0, 0, -2));
      p.drawRect(g.adjusted(0, 2, -2, 0));
      break;
    case TitleGlyph::kClose:
      p.drawLine(g.topLeft(), g.bottomRight());
      p.drawLine(g.topRight(), g.bottomLeft());
      break;
  }
}

// Leaves two pixels at the bar's right end and three above and below the button.
QRect TitleCloseRect(const QRect& bar) {
  return QRect(bar.left() + bar.width() - 2 - kTitleButtonWidth, bar.top() + 3, kTitleButtonWidth, bar.height() - 6);
}

// ---- The title bar of a window without the window manager's frame

TitleBar::TitleBar(QWidget* window, int edge) : QWidget(window), edge_(edge), close_(new TitleCloseButton(this)) {
  // Its input is its own: the model's windows are the window's other widgets.
  setProperty("fw_foreign", true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Closing goes through QWidget::close, as the system menu's entry does, so the window's close
  // event still decides.
  QObject::connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
  // A child widget is not told of its parent's resizing, activation or new title, so the bar
  // watches the window's events.
  window->installEventFilter(this);
  Place();
}

int TitleBar::Height() { return GetSystemMetrics(SM_CYCAPTION); }

int TitleBar::WidthFor(const QString& caption) {
  // The text's 4 pixel inset, the 4 pixel gap before the button, the button, its 2 pixel margin,
  // and 8 to spare. The first three gaps match PaintTitle, paintEvent and TitleCloseRect; change
  // them together.
  return QFontMetrics(TitleFont()).horizontalAdvance(caption) + 4 + 4 + kTitleButtonWidth + 2 + 8;
}

// Spans the window's width inside the frame edges; the width stops at 0 for a window narrower than
// both edges.
void TitleBar::Place() {
  const QWidget* w = parentWidget();
  setGeometry(edge_, edge_, std::max(0, w->width() - 2 * edge_), Height());
  close_->setGeometry(TitleCloseRect(rect()));
}

bool TitleBar::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget()) {
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Show: Place(); break;
      case QEvent::ActivationChange:
      // paintEvent reads the title and the active state afresh, so a repaint is enough.
      case QEvent::WindowTitleChange: update(); break;
      default: break;
    }
  }
  // Only watches: the window still handles each event itself.
  return false;
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QWidget* w = window();
  PaintTitle(p, rect(), w->windowTitle(), w->isActiveWindow(), close_->geometry().left() - 4);
}

// A left press only records where the drag may start; the window does not move until
// mouseMoveEvent sees enough movement.
void TitleBar::mousePressEvent(QMouseEvent* e) {
  drag_.reset();
  if (e->button() == Qt::RightButton) {
    SystemMenu(e->globalPosition().toPoint());
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  window()->activateWindow();
  // The second point is the grip, the pointer's offset from the frame's corner. Pressed at (510,
  // 205) on a frame at (500, 200) it is (10, 5), so a pointer at (530, 215) puts the frame at
  // (520, 210).
  drag_ = Drag{e->globalPosition().toPoint(), e->globalPosition().toPoint() - window()->frameGeometry().topLeft()};
}

void TitleBar::mouseMoveEvent(QMouseEvent* e) {
  if (!drag_ || !(e->buttons() & Qt::LeftButton)) return;
  const QPoint at = e->globalPosition().toPoint();
  QWidget* w = window();
  if (!drag_->follows) {
    // A move begins once the pointer moves with the button down: the window
    // manager's move, where it has one (asked at a click, some would move the
    // window until the next click), else the window follows the mouse.
    if ((at - drag_->start).manhattanLength() < QApplication::startDragDistance()) return;
    // Once the system has taken over the move, the drag is dropped, or later mouse moves would
    // move the window a second time.
    if (w->windowHandle() && w->windowHandle()->startSystemMove()) {
      drag_.reset();
      return;
    }
    drag_->follows = true;
  }
  w->move(at - drag_->grip);
}

void TitleBar::mouseReleaseEvent(QMouseEvent*) { drag_.reset(); }

void TitleBar::SystemMenu(const QPoint& global) {
  // Shown, not run: the program's timers and messages go on while it is up.
  auto* menu = new QMenu(this);
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QWidget* w = window();
  menu->addAction(QString::fromUtf16(u"閉じる(&C)"), w, &QWidget::close);
  menu->popup(global);
}

}  // namespace fw::qt
