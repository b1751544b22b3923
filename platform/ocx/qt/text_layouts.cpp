// Texts laid out as QPainter::drawText(rect, flags, text) lays them out,
// kept from one paint to the next.
#include "platform/ocx/qt/text_layouts.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/fw/qt/text.h"

namespace ocx::qt {

namespace {

constexpr int kLineWidth = 0x01000000;  // no wrapping: the width drawText gives a single line

}  // namespace

std::size_t TextLayouts::Hash::Of(const KeyView& k) {
  std::size_t h = std::hash<std::string_view>{}(k.text);
  for (const int v : {k.font, k.width, k.height, k.flags, k.direction})
    h ^= static_cast<std::size_t>(static_cast<unsigned>(v)) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

int TextLayouts::Font(const QFont& font) {
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].font == font) return static_cast<int>(i);
  // Decorations are drawn by drawText after the line, at places its layout keeps to itself.
  fonts_.push_back(Slot{font, !font.underline() && !font.strikeOut() && !font.overline()});
  return static_cast<int>(fonts_.size() - 1);
}

std::unique_ptr<TextLayouts::Text> TextLayouts::LayOut(std::string_view cp932, int font, QSize size, int flags,
                                                      Qt::LayoutDirection direction) const {
  auto t = std::make_unique<Text>();
  const Slot& slot = fonts_[static_cast<std::size_t>(font)];
  t->text_ = fw::qt::ToQ(cp932);
  t->size_ = size;
  t->font_ = slot.font;
  t->flags_ = flags;
  t->direction_ = direction;
  // What drawText lays out of a single line: carriage returns, line ends and
  // tabs become blanks. A text with length variants (U+009C) or another
  // kind of drawing is left to drawText.
  QString shown = t->text_;
  bool plain = slot.exact && (flags & Qt::TextSingleLine) &&
               !(flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextExpandTabs | Qt::TextShowMnemonic |
                          Qt::TextHideMnemonic | Qt::TextDontClip | Qt::TextJustificationForced | Qt::AlignJustify |
                          Qt::TextForceLeftToRight | Qt::TextForceRightToLeft)) &&
               direction != Qt::RightToLeft;
  for (QChar& c : shown) {
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    else if (c.unicode() == 0x9c) plain = false;
  }
  if (!plain || shown.isEmpty()) return t;  // an empty text draws nothing either way

  t->layout_ = std::make_unique<QTextLayout>(shown, slot.font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);  // the alignment is the line's place, below
  t->layout_->setTextOption(option);
  t->layout_->setCacheEnabled(true);  // the shaped glyphs stay with the layout
  t->layout_->beginLayout();
  QTextLine line = t->layout_->createLine();
  line.setLineWidth(kLineWidth);
  line.setPosition(QPointF(0, 0));
  t->layout_->endLayout();

  // The line's box in the rectangle, and where it is drawn: the box's width
  // is the natural width, the drawing's offset follows the advance.
  const QRectF r(QPointF(0, 0), QSizeF(size));
  const qreal height = line.ascent() + line.descent(), width = line.naturalTextWidth();
  qreal y = 0, x = 0;
  if (flags & Qt::AlignBottom) y = r.height() - height;
  else if (flags & Qt::AlignVCenter) y = (r.height() - height) / 2;
  if (flags & Qt::AlignRight) x = r.width() - width;
  else if (flags & Qt::AlignHCenter) x = (r.width() - width) / 2;
  t->cut_ = !r.contains(QRectF(x, y, width, height));
  const qreal advance = line.horizontalAdvance();
  x = 0;
  if (flags & Qt::AlignRight) x = r.width() - advance;
  else if (flags & Qt::AlignHCenter) x = (r.width() - advance) / 2;
  t->origin_ = QPointF(x, y);
  return t;
}

const TextLayouts::Text& TextLayouts::Get(std::string_view cp932, int font, QSize size, int flags,
                                          Qt::LayoutDirection direction) {
  const KeyView key{cp932, font, size.width(), size.height(), flags, direction};
  if (auto it = current_.find(key); it != current_.end()) return *it->second;
  if (current_.size() >= kGeneration) {
    previous_ = std::move(current_);
    current_ = Map();
  }
  if (auto it = previous_.find(key); it != previous_.end()) {
    auto node = previous_.extract(it);
    return *current_.insert(std::move(node)).position->second;
  }
  auto text = LayOut(cp932, font, size, flags, direction);
  return *current_.emplace(Key{std::string(cp932), font, size.width(), size.height(), flags, direction}, std::move(text))
              .first->second;
}

int TextLayouts::Advance(std::string_view cp932, int font) {
  const KeyView key{cp932, font, 0, 0, 0, 0};
  if (auto it = advances_.find(key); it != advances_.end()) return it->second;
  if (advances_.size() >= 2 * kGeneration) advances_.clear();
  const int advance = QFontMetrics(fonts_[static_cast<std::size_t>(font)].font).horizontalAdvance(fw::qt::ToQ(cp932));
  advances_.emplace(Key{std::string(cp932), font, 0, 0, 0, 0}, advance);
  return advance;
}

void TextLayouts::Text::Draw(QPainter& p, const QRect& rect) const {
  if (text_.isEmpty() || p.pen().style() == Qt::NoPen) return;
  if (!layout_ || p.layoutDirection() != direction_) {
    p.save();
    p.setFont(font_);
    p.drawText(rect, flags_, text_);
    p.restore();
    return;
  }
  if (cut_) {
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
  }
  layout_->lineAt(0).draw(&p, QPointF(rect.topLeft()) + origin_);
  if (cut_) p.restore();
}

const TextLayouts::Text::Ink* TextLayouts::Text::InkOn(QRgb fore, QRgb back, QImage::Format format,
                                                     QPainter::RenderHints hints) const {
  if (!layout_) return nullptr;
  KeptInk* kept = nullptr;
  for (KeptInk& k : inks_)
    if (k.fore == fore && k.back == back && k.format == format && k.hints == static_cast<int>(hints.toInt())) kept = &k;
  if (!kept) {
    constexpr std::size_t kColours = 2;
    if (inks_.size() >= kColours) inks_.erase(inks_.begin());
    inks_.push_back(KeptInk{fore, back, format, static_cast<int>(hints.toInt()), 0, false, {}});
    kept = &inks_.back();
  }
  if (kept->uses < 2 && ++kept->uses == 2) {
    // Drawn on its own, with a margin of a line's height all round for what
    // the glyphs light beyond the rectangle; lit pixels on the margin's edge
    // may have been cut off, and such a text is drawn by Draw alone.
    const QTextLine line = layout_->lineAt(0);
    const int m = static_cast<int>(std::ceil(line.ascent() + line.descent())) + 2;
    QImage img(size_ + QSize(2 * m, 2 * m), format);
    img.fill(back);
    {
      QPainter q(&img);
      q.setRenderHints(hints, true);
      q.setRenderHints(~hints, false);
      q.setPen(QColor::fromRgb(fore));
      Draw(q, QRect(QPoint(m, m), size_));
    }
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (row[x] != back) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    }
    kept->held = left > 0 && top > 0 && right < img.width() - 1 && bottom < img.height() - 1;
    if (right < 0) {
      kept->held = true;
      kept->ink.block = QRect();
    } else if (kept->held) {
      kept->ink.block = QRect(QPoint(left - m, top - m), QPoint(right - m, bottom - m));
      kept->ink.pixels.clear();
      kept->ink.pixels.reserve(static_cast<std::size_t>((right - left + 1) * (bottom - top + 1)));
      for (int y = top; y <= bottom; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        kept->ink.pixels.insert(kept->ink.pixels.end(), row + left, row + right + 1);
      }
    }
  }
  return kept->uses >= 2 && kept->held ? &kept->ink : nullptr;
}

void TextLayouts::Clear() {
  fonts_.clear();
  current_.clear();
  previous_.clear();
  advances_.clear();
}

namespace {
thread_local TextLayouts t_layouts;
thread_local bool t_cleared_with_application = false;
void ClearWithApplication() {
  t_layouts.Clear();
  t_cleared_with_application = false;
}
}  // namespace

TextLayouts& ThreadTextLayouts() {
  if (!t_cleared_with_application && QCoreApplication::instance()) {
    qAddPostRoutine(ClearWithApplication);
    t_cleared_with_application = true;
  }
  return t_layouts;
}

}  // namespace ocx::qt
