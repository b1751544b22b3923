/*
 * Turns recorded drawing operations into QPainter calls. Replay walks the list in order, since
 * later operations paint over earlier ones, and hands texts, bitmaps and edges to helpers. Pens,
 * brushes and fonts are converted anew from each operation that uses them, so none relies on what
 * an earlier one left in the painter. Clips, rotation, raster modes and antialiasing do not carry
 * over either, as they are set between save and restore. Bitmaps and pattern brushes share one
 * process-wide image cache, guarded by a mutex.
 */
#include "platform/fw/qt/paint.h"

#include <QPainterPath>
#include <QPolygon>
#include <QTextOption>
#include <map>
#include <mutex>
#include <optional>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/wnd.h"

namespace fw::qt {

namespace {

QPen ToQPen(const PenInfo& pen) {
  if (pen.style == PS_NULL) return QPen(Qt::NoPen);
  QPen p(ToQColor(pen.color));
  // Widths of 1 and below all become the cosmetic pen, which stays one pixel wide even when the
  // painter is scaled.
  p.setWidth(std::max(pen.width, 1) == 1 ? 0 : pen.width);  // 0: a cosmetic one-pixel pen
  switch (pen.style) {
    case PS_DASH: p.setStyle(Qt::DashLine); break;
    case PS_DOT: p.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
    default: p.setStyle(Qt::SolidLine); break;
  }
  // Qt's default square cap would lengthen a wide line by half its width at both ends, and its
  // default bevel join would cut the corners of polygons.
  p.setCapStyle(Qt::FlatCap);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

QBrush ToQBrush(const BrushInfo& b) {
  switch (b.kind) {
    case BrushKind::kNull: return QBrush(Qt::NoBrush);
    case BrushKind::kSolid: return QBrush(ToQColor(b.color));
    case BrushKind::kHatch: {
      Qt::BrushStyle s = Qt::HorPattern;
      switch (b.hatch) {
        case HS_VERTICAL: s = Qt::VerPattern; break;
        case HS_FDIAGONAL: s = Qt::FDiagPattern; break;
        case HS_BDIAGONAL: s = Qt::BDiagPattern; break;
        case HS_CROSS: s = Qt::CrossPattern; break;
        case HS_DIAGCROSS: s = Qt::DiagCrossPattern; break;
        default: break;
      }
      return QBrush(ToQColor(b.color), s);
    }
    // A pattern brush without a bitmap paints nothing.
    case BrushKind::kPattern:
      if (b.pattern) return QBrush(CachedImage(b.pattern));
      return QBrush(Qt::NoBrush);
  }
  return QBrush(Qt::NoBrush);
}

// The format field holds DT_ flags for a text in a rectangle and TA_ flags for a text at a point,
// so op.in_rect must be tested before it is read.
void Text(QPainter& p, const DrawOp& op) {
  QFont f = ToQFont(op.font);
  if (op.char_extra) f.setLetterSpacing(QFont::AbsoluteSpacing, op.char_extra);
  p.setFont(f);
  p.setPen(ToQColor(op.text_color));
  const QString text = ToQ(op.text);
  const QFontMetrics fm(f);
  if (op.in_rect) {
    const QRect r = ToQRect(op.rect);
    int flags = 0;
    const UINT fmt = op.format;
    flags |= (fmt & DT_CENTER) ? Qt::AlignHCenter : (fmt & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical alignment counts for single-line text only; other text starts at the top whatever
    // DT_VCENTER or DT_BOTTOM say.
    if (fmt & DT_SINGLELINE) {
      flags |= (fmt & DT_VCENTER) ? Qt::AlignVCenter : (fmt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
      flags |= Qt::AlignTop;
      if (fmt & DT_WORDBREAK) flags |= Qt::TextWordWrap;
    }
    if (fmt & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
    flags |= (fmt & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
    QString shown = text;
    // A line break becomes one space: "a\r\nb" is shown as "a b".
    if (fmt & DT_SINGLELINE) shown.replace(u'\n', u' ').remove(u'\r');
    // The flags go along so that the ampersand of a mnemonic is not measured as a visible
    // character.
    if (fmt & DT_END_ELLIPSIS) shown = fm.elidedText(shown, Qt::ElideRight, r.width(), flags);
    std::optional<WrappedText> wrapped;
    // The wrapped layout is made once and serves both the background's bounds and the drawing, so
    // the two agree on the line breaks.
    if (flags & Qt::TextWordWrap) wrapped.emplace(shown, f, r.width(), flags, (flags & Qt::TextShowMnemonic) != 0);
    if (op.bk_mode == OPAQUE) {
      // An opaque background covers just the extent of the text, cut to the rectangle, not the
      // whole rectangle.
      const QRect used = (wrapped ? wrapped->Bounds(r).toAlignedRect() : p.boundingRect(r, flags, shown)) & r;
      p.fillRect(used, ToQColor(op.bk_color));
    }
    p.save();
    if (!(fmt & DT_NOCLIP)) p.setClipRect(r, Qt::IntersectClip);
    if (wrapped) wrapped->Draw(p, r);
    else p.drawText(r, flags, shown);
    p.restore();
    return;
  }
  // A text placed at a point: the alignment says which point of the text it is.
  if (op.points.empty()) return;
  QPoint at(op.points[0].x, op.points[0].y);
  const int width = fm.horizontalAdvance(text);
  const UINT align = op.format;
  int x = at.x();
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE below contains TA_BOTTOM, so the wider
  // mask is compared in full first; the other way round, centred text would be placed as
  // right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (align & TA_RIGHT) x -= width;
  // Qt places text by its baseline. For y = 50, ascent 9 and descent 3, the baseline is 59 for top
  // alignment, 50 for TA_BASELINE and 47 for TA_BOTTOM.
  int baseline = at.y() + fm.ascent();
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = at.y();
  else if (align & TA_BOTTOM) baseline = at.y() - fm.descent();
  p.save();
  // The clip is set before the rotation, so it stays upright while the text and its background
  // turn.
  if (!op.rect.IsRectNull()) p.setClipRect(ToQRect(op.rect), Qt::IntersectClip);
  if (op.font.lfEscapement != 0) {
    // Escapement: tenths of a degree, counter-clockwise.
    p.translate(at);
    // Qt's positive angles turn clockwise, hence the minus: an escapement of 900 rotates by -90
    // degrees. The translations around it make the text's reference point the centre of the turn.
    p.rotate(-op.font.lfEscapement / 10.0);
    p.translate(-at);
  }
  if (op.bk_mode == OPAQUE) p.fillRect(QRect(x, baseline - fm.ascent(), width, fm.height()), ToQColor(op.bk_color));
  p.drawText(QPoint(x, baseline), text);
  p.restore();
}

void Bitmap(QPainter& p, const DrawOp& op) {
  if (!op.bitmap) return;
  const QImage img = CachedImage(op.bitmap);
  const QRect dest = ToQRect(op.rect);
  // A null source rectangle means the whole image; drawImage scales when source and destination
  // differ in size.
  QRect src = op.src.IsRectNull() ? img.rect() : ToQRect(op.src);
  p.save();
  switch (op.rop) {
    case SRCAND: p.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case SRCPAINT: p.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    default: break;
  }
  p.drawImage(dest, img, src);
  p.restore();
}

}  // namespace

QColor SysColor(int index) { return ToQColor(GetSysColor(index)); }

// The outer line is drawn first and r then shrinks by one pixel on the drawn sides only, so the
// inner line lies just inside it: a 10 by 10 rectangle with all four sides leaves 8 by 8. Bottom
// and right are painted after top and left and so take the corners they share.
void DrawEdge3d(QPainter& p, const QRect& rr, UINT edge, UINT flags) {
  QRect r = rr;
  auto line = [&](int pass, QColor tl, QColor br) {
    (void)pass;
    if (flags & BF_TOP) p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
    if (flags & BF_LEFT) p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
    if (flags & BF_BOTTOM) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    if (flags & BF_RIGHT) p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
    r.adjust((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0, (flags & BF_BOTTOM) ? -1 : 0);
  };
  if (edge & BDR_RAISEDOUTER) line(0, SysColor(COLOR_3DLIGHT), SysColor(COLOR_3DDKSHADOW));
  else if (edge & BDR_SUNKENOUTER) line(0, SysColor(COLOR_BTNSHADOW), SysColor(COLOR_BTNHIGHLIGHT));
  if (edge & BDR_RAISEDINNER) line(1, SysColor(COLOR_BTNHIGHLIGHT), SysColor(COLOR_BTNSHADOW));
  else if (edge & BDR_SUNKENINNER) line(1, SysColor(COLOR_3DDKSHADOW), SysColor(COLOR_3DLIGHT));
}

QImage ToQImage(const BitmapData& b) {
  // The product is formed in size_t because two large int dimensions could overflow. A buffer too
  // short for its dimensions gives a null image.
  if (b.width <= 0 || b.height <= 0 || b.argb.size() < static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height))
    return {};
  QImage img(b.width, b.height, QImage::Format_ARGB32);
  for (int y = 0; y < b.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Rows are packed without padding: at width 5, row 2 starts at index 10. The copy leaves the
    // image independent of the buffer's lifetime.
    const std::uint32_t* src = b.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width);
    for (int x = 0; x < b.width; ++x) line[x] = src[x];
  }
  return img;
}

// Entries are keyed by address but hold only a weak pointer, so the cache keeps no pixel buffer
// alive. A hit does not compare pixels: a buffer must not change once it has been drawn, and new
// pixels need a new buffer.
QImage CachedImage(const std::shared_ptr<const BitmapData>& bitmap) {
  if (!bitmap) return {};
  static std::mutex mu;
  static auto* cache = new std::map<const BitmapData*, std::pair<std::weak_ptr<const BitmapData>, QImage>>;
  std::lock_guard lock(mu);
  auto it = cache->find(bitmap.get());
  // A freed buffer's address may be reused by another one, so the entry counts only if its weak
  // pointer still leads to this very bitmap; otherwise it is overwritten below.
  if (it != cache->end() && !it->second.first.expired() && it->second.first.lock() == bitmap) return it->second.second;
  if (cache->size() > 512) {
    // Only entries of freed buffers go, so the map can stay above 512 while more bitmaps are
    // alive.
    for (auto i = cache->begin(); i != cache->end();) i = i->second.first.expired() ? cache->erase(i) : std::next(i);
  }
  QImage img = ToQImage(*bitmap);
  (*cache)[bitmap.get()] = {bitmap, img};
  return img;
}

void Replay(QPainter& p, const std::vector<DrawOp>& ops) {
  for (const DrawOp& op : ops) {
    switch (op.kind) {
      case DrawKind::kLine:
        if (op.points.size() >= 2 && op.pen.style != PS_NULL) {
          p.setPen(ToQPen(op.pen));
          p.drawLine(QPoint(op.points[0].x, op.points[0].y), QPoint(op.points[1].x, op.points[1].y));
        }
        break;
      case DrawKind::kPolyline:
      case DrawKind::kPolygon: {
        QPolygon poly;
        for (const CPoint& pt : op.points) poly << QPoint(pt.x, pt.y);
        p.setPen(ToQPen(op.pen));
        if (op.kind == DrawKind::kPolygon) {
          p.setBrush(ToQBrush(op.brush));
          p.drawPolygon(poly);
        } else {
          p.setBrush(Qt::NoBrush);
          p.drawPolyline(poly);
        }
        break;
      }
      case DrawKind::kRectangle:
      case DrawKind::kEllipse: {
        const QRect r = ToQRect(op.rect);
        if (r.isEmpty()) break;
        const bool pen = op.pen.style != PS_NULL;
        // The outline lies inside the rectangle, as on the platform.
        const int w = pen ? std::max(op.pen.width, 1) : 0;
        if (op.kind == DrawKind::kRectangle) {
          // The fill leaves out the band of the outline: a 10 by 10 rectangle with a pen of 3 is
          // filled on 4 by 4, and without a pen it is filled whole.
          if (op.brush.kind != BrushKind::kNull) p.fillRect(r.adjusted(w, w, -w, -w), ToQBrush(op.brush));
          if (pen) {
            QPen qp = ToQPen(op.pen);
            if (w == 1) {
              p.setPen(qp);
              p.setBrush(Qt::NoBrush);
              // A one-pixel outline in Qt covers one column and row more than the rectangle's
              // size, so a width of 10 is passed as 9 to cover pixels 0 to 9.
              p.drawRect(r.adjusted(0, 0, -1, -1));
            } else {
              const QColor c = ToQColor(op.pen.color);
              // Qt centres a wide pen on the path, which would put half of it outside; four solid
              // bars keep the outline within the rectangle.
              p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
              p.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), c);
              p.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
              p.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), c);
            }
          }
        } else {
          p.save();
          p.setRenderHint(QPainter::Antialiasing, true);
          p.setPen(ToQPen(op.pen));
          p.setBrush(ToQBrush(op.brush));
          p.drawEllipse(r.adjusted(0, 0, -1, -1));
          p.restore();
        }
        break;
      }
      case DrawKind::kFillRect: {
        const QRect r = ToQRect(op.rect);
        if (!r.isEmpty() && op.brush.kind != BrushKind::kNull) p.fillRect(r, ToQBrush(op.brush));
        break;
      }
      case DrawKind::kEdge: DrawEdge3d(p, ToQRect(op.rect), op.edge, op.edge_flags); break;
      case DrawKind::kFocusRect: {
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        pen.setWidth(0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(ToQRect(op.rect).adjusted(0, 0, -1, -1));
        break;
      }
      case DrawKind::kText: Text(p, op); break;
      case DrawKind::kBitmap: Bitmap(p, op); break;
      case DrawKind::kPixel:
        if (!op.points.empty()) {
          // A pixel's colour travels in the operation's pen; its style and width are not used.
          p.setPen(QPen(ToQColor(op.pen.color), 0));
          p.drawPoint(op.points[0].x, op.points[0].y);
        }
        break;
    }
  }
}

}  // namespace fw::qt
