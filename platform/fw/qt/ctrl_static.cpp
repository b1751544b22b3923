// The widget of statics: texts, frames, etched lines and pictures, drawn as
// the platform draws them (an owner-drawn static shows its owner's drawing).
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include "platform/fw/ctrl_static.h"
#include "platform/fw/dc.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/qt/detail/widgets.h"
#include "platform/fw/resources.h"

namespace fw::qt {

namespace {

class StaticWidget : public QWidget {
 public:
  StaticWidget(HWND h, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  HWND hwnd_;
};

// A left-aligned static expands its tabs as the platform does: a stop every
// eight average character widths. Qt's flag-driven drawing has no such stops,
// so the text goes through a text option; the prefix character is dropped
// ("&&" stays one "&"), as the underline cannot be drawn that way.
void DrawWithTabs(QPainter& p, const QRect& r, int flags, QString text) {
  if (flags & Qt::TextShowMnemonic) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text[i] == u'&' && i + 1 < text.size()) ++i;
      plain += text[i];
    }
    text = plain;
  }
  QTextOption option(Qt::Alignment(flags & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)));
  option.setWrapMode(flags & Qt::TextWordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  option.setTabStopDistance(8.0 * QFontMetricsF(p.font()).averageCharWidth());
  p.drawText(QRectF(r), text, option);
}

StaticWidget::StaticWidget(HWND h, QWidget* parent) : QWidget(parent), hwnd_(h) { setFocusPolicy(Qt::NoFocus); }

void StaticWidget::paintEvent(QPaintEvent*) {
  WindowView ws = WindowView::Of(hwnd_);
  View* v = Instance() ? Instance()->Find(hwnd_) : nullptr;
  if (!ws || !v) return;
  QPainter p(this);
  if (v->painted && !v->paint.native) {
    Replay(p, v->paint.ops);
    Replay(p, v->overlay);
    return;
  }
  const DWORD type = ws.Style() & SS_TYPEMASK;
  const QRect r = rect();
  const bool text_kind = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
  // The parent's brush (the face colour unless it chose another) behind the text.
  if (text_kind && v->paint.ctl_brush && v->paint.ctl_brush->kind == BrushKind::kSolid &&
      v->paint.ctl_brush->color != GetSysColor(COLOR_BTNFACE))
    p.fillRect(r, ToQColor(v->paint.ctl_brush->color));
  const QColor shadow = SysColor(COLOR_BTNSHADOW), light = SysColor(COLOR_BTNHIGHLIGHT);
  switch (type) {
    case SS_ETCHEDFRAME:
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT: {
      if (type == SS_ETCHEDHORZ || r.height() <= 2) {
        p.fillRect(QRect(0, 0, r.width(), 1), shadow);
        p.fillRect(QRect(0, 1, r.width(), 1), light);
      } else if (type == SS_ETCHEDVERT || r.width() <= 2) {
        p.fillRect(QRect(0, 0, 1, r.height()), shadow);
        p.fillRect(QRect(1, 0, 1, r.height()), light);
      } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(light, 0));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(shadow, 0));
        p.drawRect(r.adjusted(0, 0, -2, -2));
      }
      return;
    }
    case SS_BLACKRECT: p.fillRect(r, SysColor(COLOR_WINDOWFRAME)); return;
    case SS_BLACKFRAME:
      p.setPen(QPen(SysColor(COLOR_WINDOWFRAME), 0));
      p.drawRect(r.adjusted(0, 0, -1, -1));
      return;
    case SS_BITMAP:
    case SS_ICON: {
      QImage img;
      const StaticPart& pic = *ws.Part<StaticPart>();
      if (pic.image && pic.image_type >= 0) {
        const auto* b = static_cast<const CBitmap*>(pic.image);
        if (b->Data()) img = CachedImage(b->Data());
      } else if (pic.image_id) {
        if (const win::ResBitmap* rb = FindBitmapResource(pic.image_id)) {
          BitmapData d;
          d.width = rb->width;
          d.height = rb->height;
          d.argb.assign(rb->argb, rb->argb + static_cast<std::size_t>(rb->width) * static_cast<std::size_t>(rb->height));
          img = ToQImage(d);
        }
      }
      if (!img.isNull()) {
        QPoint at(0, 0);
        if (ws.Style() & SS_CENTERIMAGE) at = QPoint((r.width() - img.width()) / 2, (r.height() - img.height()) / 2);
        p.drawImage(at, img);
      }
      if (ws.Style() & SS_SUNKEN) DrawEdge3d(p, r, BDR_SUNKENOUTER, BF_RECT);
      return;
    }
    default: break;
  }
  if (!text_kind) return;
  QRect tr = r;
  if (ws.Style() & SS_SUNKEN) {
    DrawEdge3d(p, r, BDR_SUNKENOUTER, BF_RECT);
    tr.adjust(2, 1, -1, -1);
  } else if (ws.Style() & WS_BORDER) {
    p.setPen(QPen(SysColor(COLOR_WINDOWFRAME), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    tr.adjust(1, 1, -1, -1);
  }
  int flags = type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
  if (ws.Style() & SS_CENTERIMAGE) flags |= Qt::AlignVCenter;
  else flags |= Qt::AlignTop | Qt::TextWordWrap;
  if (!(ws.Style() & SS_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  QColor ink = v->paint.has_ctl_color ? ToQColor(v->paint.text_color) : SysColor(COLOR_WINDOWTEXT);
  if (Disabled(ws)) ink = SysColor(COLOR_GRAYTEXT);
  p.setFont(FontOf(ws));
  p.setPen(ink);
  QString text = ToQ(ws.Text());
  text.remove(u'\r');
  // A background colour the parent chose for the text, other than its brush,
  // fills the text's cells (opaque mode), as the platform's static draws them.
  const PaintResult& pr = v->paint;
  const bool opaque = pr.has_ctl_color && pr.bk_mode == OPAQUE && !text.isEmpty() &&
                      pr.bk_color != (pr.ctl_brush && pr.ctl_brush->kind == BrushKind::kSolid ? pr.ctl_brush->color
                                                                                               : GetSysColor(COLOR_BTNFACE));
  const bool tabs = type == SS_LEFT && text.contains(u'\t');
  if (flags & Qt::TextWordWrap) {
    const WrappedText wrapped(text, p.font(), tr.width(), flags, (flags & Qt::TextShowMnemonic) != 0,
                              tabs ? 8.0 * QFontMetricsF(p.font()).averageCharWidth() : 0);
    if (opaque) p.fillRect(wrapped.Bounds(tr).intersected(tr), ToQColor(pr.bk_color));
    wrapped.Draw(p, tr);
    return;
  }
  if (opaque) p.fillRect(p.boundingRect(tr, flags, text).intersected(tr), ToQColor(pr.bk_color));
  if (tabs) {
    DrawWithTabs(p, tr, flags, text);
    return;
  }
  p.drawText(tr, flags, text);
}

bool ShowsStatic(const WindowView& ws) { return ws.Kind() == WndKind::kStatic; }
QWidget* MakeStatic(View&, const WindowView& ws, QWidget* parent) { return new StaticWidget(ws.Hwnd(), parent); }
void SyncStatic(View&, const WindowView&, QWidget* w) { w->update(); }

}  // namespace

const WidgetKind kStaticWidget{.name = "static", .shows = &ShowsStatic, .make = &MakeStatic, .sync = &SyncStatic,
                               .mouse = &PlainControlMouse};

}  // namespace fw::qt
