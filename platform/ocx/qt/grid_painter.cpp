// The grid's plan drawn with QPainter, and its registration.
#include "platform/ocx/qt/grid_painter.h"

#include <QPixmap>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/qt/paint.h"
#include "platform/fw/qt/painters.h"
#include "platform/fw/qt/text.h"
#include "platform/ocx/grid.h"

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

}  // namespace

void PaintGrid(QPainter& p, const GridPaint& plan) {
  if (!plan.draw) return;
  p.save();
  p.setClipRect(ToQRect(plan.bounds), Qt::IntersectClip);
  p.fillRect(ToQRect(plan.bounds), ToQColor(plan.background));
  const QFont normal = fw::qt::ToQFont(plan.font);
  QFont bold = normal;
  bold.setBold(true);
  for (const GridPaintCell& c : plan.cells) {
    // The cell's area with its lines: lines are drawn over its last pixels.
    const QRect area(c.clip.left, c.clip.top, c.clip.Width() + 1, c.clip.Height() + 1);
    p.fillRect(area, ToQColor(c.back));
    if (c.fixed) {
      p.setPen(ToQColor(plan.highlight));
      p.drawLine(c.clip.left, c.rect.top, c.clip.right, c.rect.top);
      p.drawLine(c.clip.left, c.rect.top, c.clip.left, c.rect.bottom - 1);
    }
    if (!c.picture && c.text.empty()) continue;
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
    if (!c.text.empty()) {
      p.setFont(c.bold ? bold : normal);
      p.setPen(ToQColor(c.fore));
      p.drawText(ToQRect(TextRect(c.rect)), QtFlags(c.alignment), fw::qt::ToQ(c.text));
    }
    p.restore();
  }
  for (const GridPaintLine& l : plan.lines) {
    p.setPen(ToQColor(l.color));
    p.drawLine(l.from.x, l.from.y, l.to.x, l.to.y);
  }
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
