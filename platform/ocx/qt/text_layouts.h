#pragma once
// Single-line texts laid out once and drawn again at every paint. A paint of
// the grid or the graph draws mostly the texts the paint before drew, and
// laying them out again (shaping, line breaking) was most of its time.
//
// A text is laid out as QPainter::drawText(rect, flags, text) lays it out
// for a rectangle of that size, and drawing the layout lights the same
// pixels (the screen tests set the two side by side). It is kept by its text,
// font, rectangle size and flags, so a change of any of them finds another
// layout; the colour is the painter's pen at drawing time. A text drawn
// again in the same colours on a plain background also keeps the pixels it
// lit (its ink), which the grid writes into the device as they are. The
// table holds the texts of the last few paints: when one generation is
// full, the one before it goes.
//
// Threads: one table per thread (ThreadTextLayouts); the painters run on the
// user-interface thread, whose table is emptied when the application object
// goes (no font outlives it).
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ocx::qt {

class TextLayouts {
 public:
  class Text {
   public:
    // Draws the text into `rect` (of the size it was laid out for) as
    // p.drawText(rect, flags, text) with the painter's pen and the text's
    // font would (a painter of another layout direction: by drawText).
    void Draw(QPainter& p, const QRect& rect) const;
    // Drawn from the kept layout (not: left to drawText at every drawing).
    bool Kept() const { return layout_ != nullptr; }

    // The pixels Draw lights in a rectangle of the text's size filled with
    // `back`, with a pen of `fore`, on an image of `format` painted with
    // `hints`: a block of them about the rectangle, all the pixels of the
    // drawing that are not `back` inside it. Kept from the text's second
    // drawing in those colours on (the grid draws most texts again and
    // again, a few only once); null before, and for a text not kept or
    // whose drawing reaches beyond the block's limits.
    struct Ink {
      QRect block;  // relative to the rectangle's top left; empty: nothing lit
      std::vector<QRgb> pixels;  // the block's rows, one after another
    };
    const Ink* InkOn(QRgb fore, QRgb back, QImage::Format format, QPainter::RenderHints hints) const;

   private:
    friend class TextLayouts;
    struct KeptInk {
      QRgb fore, back;
      QImage::Format format;
      int hints;
      int uses;     // drawings asked for, up to 2: kept from the second on
      bool held;    // the ink fits its limits
      Ink ink;
    };
    std::unique_ptr<QTextLayout> layout_;  // null: drawn by drawText itself
    QSize size_;
    mutable std::vector<KeptInk> inks_;  // the last few colours' (a cell selected and not)
    QString text_;
    QFont font_;
    int flags_ = 0;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    QPointF origin_;    // the line's place in the rectangle
    bool cut_ = false;  // the text's box leaves the rectangle: cut to it, as drawText does
  };

  // The slot of `font` in the table, for as long as the table lasts (the
  // controls use a few fonts: a slot each).
  int Font(const QFont& font);
  // `cp932` in the font of slot `font` laid out for drawText(QRect(x, y,
  // size), flags, ...) by a painter of layout `direction`; flags: Qt's
  // alignment flags with Qt::TextSingleLine. The reference lasts until the
  // next call.
  const Text& Get(std::string_view cp932, int font, QSize size, int flags, Qt::LayoutDirection direction);
  // QFontMetrics(font).horizontalAdvance(text) of the slot's font, kept alike.
  int Advance(std::string_view cp932, int font);

  std::size_t size() const { return current_.size() + previous_.size(); }
  // Forgets every font and layout.
  void Clear();

  // Texts in one generation: some more than the largest window shows.
  static constexpr std::size_t kGeneration = 2048;

 private:
  struct Key {
    std::string text;
    int font, width, height, flags, direction;
    bool operator==(const Key&) const = default;
  };
  struct KeyView {
    std::string_view text;
    int font, width, height, flags, direction;
  };
  static KeyView View(const Key& k) { return {k.text, k.font, k.width, k.height, k.flags, k.direction}; }
  static KeyView View(const KeyView& k) { return k; }
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const Key& k) const { return Of(View(k)); }
    std::size_t operator()(const KeyView& k) const { return Of(k); }
    static std::size_t Of(const KeyView& k);
  };
  struct Equal {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      const KeyView x = View(a), y = View(b);
      return x.font == y.font && x.width == y.width && x.height == y.height && x.flags == y.flags &&
             x.direction == y.direction && x.text == y.text;
    }
  };
  using Map = std::unordered_map<Key, std::unique_ptr<Text>, Hash, Equal>;
  using Advances = std::unordered_map<Key, int, Hash, Equal>;

  std::unique_ptr<Text> LayOut(std::string_view cp932, int font, QSize size, int flags,
                               Qt::LayoutDirection direction) const;

  struct Slot {
    QFont font;
    bool exact;  // drawn from its layouts (not: a decorated font, drawn by drawText)
  };
  std::vector<Slot> fonts_;
  Map current_, previous_;
  Advances advances_;
};

// This thread's table.
TextLayouts& ThreadTextLayouts();

}  // namespace ocx::qt
