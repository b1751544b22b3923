#pragma once
// The model's geometry in widget terms: where a window's widget sits, where
// its client area starts in it, the window frame outside a top-level widget
// and the caption parts of a child frame (the presentation draws those).
// User-interface thread.
#include <QMargins>
#include <QPoint>
#include <QRect>

#include "platform/fw/presentation.h"

namespace fw::qt {

// A model rectangle as Qt's, normalised first (the model allows right < left).
inline QRect ToQRect(CRect r) {
  r.NormalizeRect();
  return QRect(r.left, r.top, r.Width(), r.Height());
}

// Where the window's client area starts inside its widget.
QPoint ClientOriginInWidget(const WindowView& window);
// The widget's rectangle: in its parent widget for a child, on the screen for a top-level window.
QRect WidgetGeometry(const WindowView& window);
int MenuBarHeight(const WindowView& window);
// The nonclient parts of child windows drawn here: borders, edges and the
// caption of a child frame (multi-document children).
struct CaptionParts {
  QRect caption, min, max, close;
};
CaptionParts CaptionOf(const WindowView& window);
// A dialog of its own with a caption and neither a minimise nor a maximise
// box: it has no frame of the window manager's (which would carry the
// buttons the manager chooses), and its widget is the whole window, frame
// and title bar drawn here.
bool DrawsOwnFrame(const WindowView& window);
// The margins of the window frame that is outside a top-level window's widget.
QMargins Decoration(const WindowView& window);
int FrameEdge(const WindowView& window);

}  // namespace fw::qt
