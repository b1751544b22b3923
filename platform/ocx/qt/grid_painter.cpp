// The grid's plan drawn with QPainter, and its registration.
#include "platform/ocx/qt/grid_painter.h"

#include <QPixmap>
#include <algorithm>
#include <cstring>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/painters.h"
#include "platform/fw/qt/text.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/device_pixels.h"
#include "platform/ocx/qt/text_layouts.h"

namespace ocx::qt {

using fw::qt::ToQColor;
using fw::qt::ToQRect;

namespace {

int QtFlags(short alignment) {
  const fw::UINT f = TextFormat(alignment);
  int q = Qt::TextSingleLine;
  q |= (f & fw::DT_CENTER) ? Qt::AlignHCenter : (f & fw::DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  q |= (f & fw::DT_VCENTER) ? Qt::AlignVCenter : (f & fw::DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  return q;
}

// The pixels of a line across or down, both ends included.
QRect LineRect(int x1, int y1, int x2, int y2) {
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)));
}

// Solid rectangles and lines of the plan, cut to its bounds: into the
// device's pixels where they may be written, else by the painter as before.
// A line across or down (or a single point) with both ends included lights
// the pixels of a rectangle one pixel wide, when a pixel is a pixel of the
// device. The pen is set only when its colour changes.
class Fills {
 public:
  Fills(QPainter& p, const QRect& bounds) : p_(p), bounds_(bounds), image_(WritableImage(p, bounds, offset_)) {}
  void Rect(const QRect& r, fw::COLORREF color) {
    if (!image_) {
      p_.fillRect(r, ToQColor(color));
      return;
    }
    const QRect cut = r & bounds_;
    if (!cut.isEmpty()) FillPixels(*image_, cut.translated(offset_), ToQColor(color).rgb());
  }
  void Line(int x1, int y1, int x2, int y2, fw::COLORREF color) {
    if (!image_ || (x1 != x2 && y1 != y2)) {
      Pen(color);
      p_.drawLine(x1, y1, x2, y2);
      return;
    }
    Rect(LineRect(x1, y1, x2, y2), color);
  }
  // The text's kept pixels written into the device, cut to `area`, for a
  // text on its cell's own background alone: false when they are not kept
  // or would cover the pixels of `under` (drawn before them), and the text
  // is to be drawn.
  bool Ink(const TextLayouts::Text& text, const QRect& rect, const QRect& area, fw::COLORREF fore, fw::COLORREF back,
           const QRect (&under)[2]) {
    if (!image_) return false;
    const TextLayouts::Text::Ink* ink =
        text.InkOn(ToQColor(fore).rgb(), ToQColor(back).rgb(), image_->format(), p_.renderHints());
    if (!ink) return false;
    if (ink->block.isEmpty()) return true;
    const QRect block = ink->block.translated(rect.topLeft());
    for (const QRect& u : under)
      if (block.intersects(u)) return false;
    const QRect cut = block & area & bounds_;
    if (cut.isEmpty()) return true;
    QRgb* pixels = PixelsOf(*image_);
    const qsizetype stride = image_->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    const int width = block.width();
    for (int y = cut.top(); y <= cut.bottom(); ++y) {
      const QRgb* from = ink->pixels.data() + static_cast<std::size_t>((y - block.top()) * width + (cut.left() - block.left()));
      QRgb* to = pixels + static_cast<qsizetype>(y + offset_.y()) * stride + (cut.left() + offset_.x());
      std::memcpy(to, from, static_cast<std::size_t>(cut.width()) * sizeof(QRgb));
    }
    return true;
  }
  void Pen(fw::COLORREF color) {
    if (pen_set_ && pen_ == color) return;
    p_.setPen(ToQColor(color));
    pen_ = color;
    pen_set_ = true;
  }

 private:
  QPainter& p_;
  QRect bounds_;
  QPoint offset_;
  QImage* image_;
  fw::COLORREF pen_ = 0;
  bool pen_set_ = false;
};

}  // namespace

void PaintGrid(QPainter& p, const GridPaint& plan) {
  if (!plan.draw) return;
  p.save();
  p.setClipRect(ToQRect(plan.bounds), Qt::IntersectClip);
  Fills fills(p, ToQRect(plan.bounds));
  fills.Rect(ToQRect(plan.bounds), plan.background);
  // The texts keep their layouts between paints, laid out in the fonts as
  // the painter takes them for its device.
  TextLayouts& texts = ThreadTextLayouts();
  const QFont normal = fw::qt::ToQFont(plan.font);
  QFont bold = normal;
  bold.setBold(true);
  p.setFont(bold);
  const int bold_font = texts.Font(p.font());
  p.setFont(normal);
  const int fonts[2] = {texts.Font(p.font()), bold_font};
  for (const GridPaintCell& c : plan.cells) {
    // The cell's area with its lines: lines are drawn over its last pixels.
    const QRect area(c.clip.left, c.clip.top, c.clip.Width() + 1, c.clip.Height() + 1);
    fills.Rect(area, c.back);
    // The raised edge of a fixed cell (the pixels under its text).
    QRect under[2];
    if (c.fixed) {
      under[0] = LineRect(c.clip.left, c.rect.top, c.clip.right, c.rect.top);
      under[1] = LineRect(c.clip.left, c.rect.top, c.clip.left, c.rect.bottom - 1);
      fills.Line(c.clip.left, c.rect.top, c.clip.right, c.rect.top, plan.highlight);
      fills.Line(c.clip.left, c.rect.top, c.clip.left, c.rect.bottom - 1, plan.highlight);
    }
    if (!c.picture && c.text.empty()) continue;
    const QRect r = ToQRect(TextRect(c.rect));
    const TextLayouts::Text* text =
        c.text.empty() ? nullptr
                       : &texts.Get(c.text, fonts[c.bold ? 1 : 0], r.size(), QtFlags(c.alignment), p.layoutDirection());
    // A text on the cell's background alone: its pixels as the last paint drew them.
    if (!c.picture && fills.Ink(*text, r, area, c.fore, c.back, under)) continue;
    if (text) fills.Pen(c.fore);
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    if (c.picture) {
      const QImage img = fw::qt::CachedImage(c.picture);
      if (c.picture_alignment == grid::kPictureStretch) {
        p.drawImage(ToQRect(c.rect), img);
      } else if (c.picture_alignment == grid::kPictureTile) {
        p.drawTiledPixmap(ToQRect(c.rect), QPixmap::fromImage(img));
      } else {
        p.drawImage(ToQRect(PictureRect(c.rect, fw::CSize(img.width(), img.height()), c.picture_alignment)).topLeft(), img);
      }
    }
    if (text) text->Draw(p, r);
    p.restore();
  }
  for (const GridPaintLine& l : plan.lines) fills.Line(l.from.x, l.from.y, l.to.x, l.to.y, l.color);
  if (plan.focus) {
    const fw::CRect& f = plan.focus_rect;
    p.setBrush(Qt::NoBrush);
    if (plan.focus_heavy) {
      p.setPen(QPen(Qt::black, 2));
      p.drawRect(QRect(f.left + 1, f.top + 1, f.Width() - 1, f.Height() - 1));
    } else {
      p.setPen(QPen(Qt::black, 1, Qt::DotLine));
      p.drawRect(QRect(f.left, f.top, f.Width(), f.Height()));
    }
  }
  p.restore();
}

void RegisterGridPainter() {
  auto painter = [](QPainter& p, fw::OutsideControl& control, const QRect& bounds) {
    // The painter is registered for the grid's own class names only.
    auto& grid = static_cast<GridControl&>(control);
    PaintGrid(p, grid.Plan(fw::CRect(bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                                     bounds.top() + bounds.height())));
  };
  fw::qt::RegisterOutsidePainter(grid::kClassName, painter);
  fw::qt::RegisterOutsidePainter(grid::kClassId, painter);
}

}  // namespace ocx::qt
