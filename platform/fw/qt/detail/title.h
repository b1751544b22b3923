#pragma once
// The title bar and frame the presentation draws itself, as the program's
// windows show them on the platform: the child frames of the
// multi-document area paint them in their nonclient area (surface.cpp);
// message boxes and dialogs without a minimise or maximise box carry the
// title bar as a widget (TitleBar), since a window manager frames a window
// with the buttons it chooses, whatever the window's hints ask.
#include <QPainter>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace fw::qt {

// The caption's font: the dialogs' face, bold.
QFont TitleFont();
// The raised frame `edge` pixels wide just inside `whole`, in the face colour.
void PaintWindowFrame(QPainter& p, const QRect& whole, int edge);
// The caption bar `bar` in the colour of an active or an inactive window,
// the caption left-aligned in it and cut where the buttons begin (`text_right`).
void PaintTitle(QPainter& p, const QRect& bar, const QString& caption, bool active, int text_right);
enum class TitleGlyph { kMinimise, kMaximise, kRestore, kClose };
void PaintTitleButton(QPainter& p, const QRect& r, TitleGlyph glyph, bool down);
// Where the close button lies in a caption bar: its right end.
QRect TitleCloseRect(const QRect& bar);
constexpr int kTitleButtonWidth = 16;

// The title bar of a window of its own that has no frame of the window
// manager's: the caption and a close button, nothing else. It lies inside
// the window's frame of `edge` pixels at the window's top and follows the
// window's width, title and activation. Its close button and its menu's
// close close the window as the window manager's close does (QWidget::close);
// dragging it moves the window (the window manager's move where there is
// one). The model sees none of its input.
class TitleBar : public QWidget {
 public:
  TitleBar(QWidget* window, int edge);
  static int Height();
  // The width a caption needs in the bar, the close button and the margins included.
  static int WidthFor(const QString& caption);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Place();
  void SystemMenu(const QPoint& global);
  int edge_;
  QAbstractButton* close_;
  // A press on the bar: where it was, the pointer's place on the window,
  // and whether the window follows the mouse (no move of the window manager's).
  struct Drag {
    QPoint start, grip;
    bool follows = false;
  };
  std::optional<Drag> drag_;
};

}  // namespace fw::qt
