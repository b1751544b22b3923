// The texts the painters keep laid out between paints: each draws the
// pixels QPainter::drawText draws for the same text, font, rectangle and
// flags, in every alignment, when a text leaves its rectangle, on a scaled
// painter, and after the text, its font, colour, alignment or rectangle
// changed; the pixels a text keeps are the pixels of its drawing.
#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/ocx/qt/text_layouts.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using ocx::qt::TextLayouts;

constexpr int kMargin = 20;

QFont Font(const char* face, int height, int weight = fw::FW_NORMAL, bool italic = false, bool underline = false) {
  fw::LOGFONT lf;
  lf.lfFaceName = face;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  return fw::qt::ToQFont(lf);
}

int Flags(int alignment) {
  const int h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  const int v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
  return Qt::TextSingleLine | h[alignment / 3] | v[alignment % 3];
}

struct Drawing {
  std::string text;  // CP932
  QFont font;
  QSize size;
  int flags;
  QColor pen = Qt::black;
  int scale = 1;     // the painter's scale
  bool dpr = false;  // the scale is the image's device pixel ratio
};

// The drawing on a white image, with the rectangle kMargin pixels in: by
// drawText, or from `layouts`.
QImage Draw(const Drawing& d, TextLayouts* layouts) {
  QImage img((d.size + QSize(2 * kMargin, 2 * kMargin)) * d.scale, QImage::Format_RGB32);
  img.fill(Qt::white);
  if (d.dpr) img.setDevicePixelRatio(d.scale);
  QPainter p(&img);
  if (!d.dpr) p.scale(d.scale, d.scale);
  p.setFont(d.font);
  p.setPen(d.pen);
  const QRect rect(QPoint(kMargin, kMargin), d.size);
  if (layouts)
    layouts->Get(d.text, layouts->Font(p.font()), d.size, d.flags, p.layoutDirection()).Draw(p, rect);
  else
    p.drawText(rect, d.flags, fw::qt::ToQ(d.text));
  return img;
}

class TextLayoutsScreens : public QtFixture {};

TEST_F(TextLayoutsScreens, ALaidOutTextLightsThePixelsOfDrawText) {
  const std::vector<QFont> fonts = {Font("", -12), Font("", -12, fw::FW_BOLD), Font("ＭＳ 明朝", -15),
                                    Font("ＭＳ Ｐゴシック", -12, fw::FW_NORMAL, true),
                                    Font("", -12, fw::FW_NORMAL, false, true)};  // underlined: drawn by drawText
  const std::vector<std::string> texts = {"1234.25", "-0.5  ", "  abc", "a\tb\nc\rd", "fjord Wyg",
                                          "速度指令 ABC ﾃｽﾄ", "（全角）", "A text far longer than its rectangle", "W"};
  const std::vector<QSize> sizes = {{60, 14}, {61, 15}, {20, 9}, {3, 3}};
  TextLayouts layouts;
  int cases = 0, kept = 0;
  for (const QFont& font : fonts)
    for (const std::string& text : texts)
      for (const QSize& size : sizes)
        for (int a = 0; a < 9; ++a) {
          const Drawing d{text, font, size, Flags(a)};
          {
            QImage img(1, 1, QImage::Format_RGB32);
            QPainter p(&img);
            p.setFont(font);
            kept += layouts.Get(text, layouts.Font(p.font()), size, Flags(a), p.layoutDirection()).Kept();
          }
          ASSERT_EQ(Draw(d, &layouts), Draw(d, nullptr))
              << text << " in " << font.family().toStdString() << " " << size.width() << "x" << size.height()
              << " alignment " << a;
          ++cases;
        }
  EXPECT_EQ(cases, 5 * 9 * 4 * 9);
  EXPECT_EQ(kept, 4 * 9 * 4 * 9);  // all but the underlined font's
  // Drawn again from the kept layouts, the same pixels.
  const Drawing again{"1234.25", fonts[0], {60, 14}, Flags(5)};
  EXPECT_EQ(Draw(again, &layouts), Draw(again, nullptr));
}

TEST_F(TextLayoutsScreens, AScaledPainterGetsThePixelsOfDrawTextToo) {
  const std::vector<QFont> fonts = {Font("", -12), Font("ＭＳ 明朝", -15, fw::FW_BOLD)};
  const std::vector<std::string> texts = {"1234.25", "速度指令 ABC ﾃｽﾄ", "A text far longer than its rectangle"};
  TextLayouts layouts;
  for (const bool dpr : {false, true})
    for (const QFont& font : fonts)
      for (const std::string& text : texts)
        for (int a = 0; a < 9; ++a) {
          const Drawing d{text, font, {60, 14}, Flags(a), Qt::black, 2, dpr};
          ASSERT_EQ(Draw(d, &layouts), Draw(d, nullptr)) << text << (dpr ? " on a ratio-2 image" : " scaled by 2")
                                                         << " alignment " << a;
        }
}

TEST_F(TextLayoutsScreens, AChangedTextFontColourAlignmentOrWidthIsDrawnAfresh) {
  TextLayouts layouts;
  Drawing d{"1234.25", Font("", -12), {60, 14}, Flags(5)};
  const struct {
    const char* change;
    void (*apply)(Drawing&);
  } changes[] = {
      {"text", [](Drawing& d) { d.text = "98.5"; }},
      {"font", [](Drawing& d) { d.font.setBold(true); }},
      {"colour", [](Drawing& d) { d.pen = Qt::red; }},
      {"alignment", [](Drawing& d) { d.flags = Flags(1); }},
      {"width", [](Drawing& d) { d.size.setWidth(90); }},
      {"height", [](Drawing& d) { d.size.setHeight(30); }},
  };
  QImage before = Draw(d, &layouts);
  for (const auto& c : changes) {
    c.apply(d);
    const QImage after = Draw(d, &layouts);
    EXPECT_EQ(after, Draw(d, nullptr)) << c.change;
    EXPECT_NE(after, before) << c.change;
    before = after;
  }
}

// The pixels a text keeps from its second drawing in a pair of colours on:
// written over the background, the pixels of Draw.
TEST_F(TextLayoutsScreens, AKeptInkIsThePixelsOfTheDrawing) {
  TextLayouts layouts;
  const QRgb back = qRgb(255, 255, 224);
  for (const QRgb fore : {qRgb(0, 0, 0), qRgb(255, 0, 0)})
    for (const std::string& text : {std::string("1234.25"), std::string("速度指令 fjord"), std::string("   ")})
      for (int a = 0; a < 9; ++a) {
        Drawing d{text, Font("", -12), {40, 14}, Flags(a), QColor::fromRgb(fore)};
        QImage img(d.size + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
        QPainter p(&img);
        const auto& t = layouts.Get(d.text, layouts.Font(p.font()), d.size, d.flags, p.layoutDirection());
        ASSERT_TRUE(t.Kept());
        EXPECT_EQ(t.InkOn(fore, back, img.format(), p.renderHints()), nullptr) << "the first drawing";
        const TextLayouts::Text::Ink* ink = t.InkOn(fore, back, img.format(), p.renderHints());
        ASSERT_NE(ink, nullptr) << text;
        EXPECT_EQ(ink->block.isEmpty(), text == "   ");
        EXPECT_EQ(t.InkOn(fore, back, img.format(), p.renderHints()), ink);
        p.end();
        img.fill(back);
        const QPoint at(kMargin, kMargin);
        for (int y = 0; y < ink->block.height(); ++y)
          for (int x = 0; x < ink->block.width(); ++x)
            img.setPixel(at + ink->block.topLeft() + QPoint(x, y),
                         ink->pixels[static_cast<std::size_t>(y * ink->block.width() + x)]);
        QImage drawn(img.size(), QImage::Format_RGB32);
        drawn.fill(back);
        {
          QPainter q(&drawn);
          q.setPen(QColor::fromRgb(fore));
          t.Draw(q, QRect(at, d.size));
        }
        EXPECT_EQ(img, drawn) << text << " alignment " << a;
      }
  // A decorated font is drawn by drawText at every drawing, and keeps no ink.
  QImage img(10, 10, QImage::Format_RGB32);
  QPainter p(&img);
  const auto& t = layouts.Get("12", layouts.Font(Font("", -12, fw::FW_NORMAL, false, true)), {40, 14}, Flags(0),
                              p.layoutDirection());
  EXPECT_EQ(t.InkOn(0xff000000, back, img.format(), p.renderHints()), nullptr);
  EXPECT_EQ(t.InkOn(0xff000000, back, img.format(), p.renderHints()), nullptr);
}

TEST_F(TextLayoutsScreens, TheTableKeepsTwoGenerationsOfTexts) {
  TextLayouts layouts;
  QImage img(100, 40, QImage::Format_RGB32);
  QPainter p(&img);
  const int font = layouts.Font(p.font());
  for (std::size_t i = 0; i < 3 * TextLayouts::kGeneration; ++i)
    layouts.Get(std::to_string(i), font, QSize(60, 14), Flags(5), p.layoutDirection());
  EXPECT_LE(layouts.size(), 2 * TextLayouts::kGeneration);
  EXPECT_GE(layouts.size(), TextLayouts::kGeneration);
  p.end();
  // The first text went with its generation and is laid out again.
  const Drawing first{"0", QFont(), {60, 14}, Flags(5)};
  EXPECT_EQ(Draw(first, &layouts), Draw(first, nullptr));
}

}  // namespace
}  // namespace fwqt_test
