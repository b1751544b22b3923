/*
 * Text crosses here between the model's CP932 bytes and Qt's UTF-16, and is wrapped into lines for
 * drawing. The conversions go through UTF-8 and try the whole string first; ToQ and FromQLossy go
 * character by character only when that fails. CharLen is the one rule for how many bytes a
 * character takes, so ToQ and the two position functions step through a string alike. WrappedText
 * does its whole layout in the constructor, and its other methods only read the result.
 */
#include "platform/fw/qt/text.h"

#include <QTextOption>
#include <algorithm>

#include "platform/win/codepage.h"

namespace fw::qt {

namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Bytes of the character at `i`: two for a lead byte with a byte that may follow it, else one.
std::size_t CharLen(std::string_view t, std::size_t i) {
  // A lead byte at the very end counts as one byte, so callers never step past the text.
  if (i + 1 >= t.size() || !win::IsDbcsLeadByte(static_cast<unsigned char>(t[i]))) return 1;
  const auto trail = static_cast<unsigned char>(t[i + 1]);
  return (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) ? 2 : 1;
}

bool HalfWidthKana(QChar c) { return c.unicode() >= 0xFF66 && c.unicode() <= 0xFF9F; }  // U+FF61..65 are marks

}  // namespace

WrappedText::WrappedText(const QString& text, const QFont& font, qreal width, int align, bool mnemonic,
                         qreal tab_stop) {
  int key = -1;
  // Takes the marks out: "&File && x" becomes "File & x" with the key at index 0. Only the first
  // marked character is underlined, and an "&" at the very end stays as it is.
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (mnemonic && text[i] == u'&' && i + 1 < text.size()) {
      if (text[++i] != u'&' && key < 0) key = static_cast<int>(shown_.size());
    }
    if (text[i] != u'\r') shown_ += text[i];
  }
  QString laid = shown_;
  // QTextLayout breaks at a line separator, not at "\n". One unit replaces one, so indices in
  // `laid` are also indices in `shown_`.
  laid.replace(u'\n', QChar::LineSeparator);
  layout_ = std::make_unique<QTextLayout>(laid, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  option.setAlignment(Qt::Alignment(align & Qt::AlignHorizontal_Mask));
  if (tab_stop > 0) option.setTabStopDistance(tab_stop);
  layout_->setTextOption(option);
  if (key >= 0) {
    QTextLayout::FormatRange underline;
    underline.start = key;
    underline.length = 1;
    underline.format.setFontUnderline(true);
    layout_->setFormats({underline});
  }
  layout_->beginLayout();
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
    line.setLineWidth(width);
    const qsizetype start = line.textStart(), end = start + line.textLength();
    // A break inside a run of half-width katakana moves to the run's start,
    // unless the run alone is wider than the line.
    if (end < laid.size() && HalfWidthKana(laid[end - 1]) && HalfWidthKana(laid[end])) {
      qsizetype run = end - 1;
      while (run > start && HalfWidthKana(laid[run - 1])) --run;
      // Cutting this line short makes the next createLine() start at the run. With two letters and
      // then three kana, broken after the first kana, `run` goes from 2 to 2 and the line keeps
      // two columns.
      if (run > start) line.setNumColumns(static_cast<int>(run - start));
    }
    // A line that follows a separator began at the text's own line end, so it is not recorded.
    if (start > 0 && laid[start - 1] != QChar::LineSeparator) breaks_.push_back(start);
    line.setPosition(QPointF(0, height_));
    height_ += line.height();
  }
  layout_->endLayout();
}

// Unites the natural rectangles of the lines, so the result is as wide as the text and not as the
// wrapping width.
QRectF WrappedText::Bounds(const QRectF& r) const {
  QRectF used;
  for (int i = 0; i < layout_->lineCount(); ++i) used |= layout_->lineAt(i).naturalTextRect();
  return used.translated(r.topLeft());
}

void WrappedText::Draw(QPainter& p, const QRectF& r) const { layout_->draw(&p, r.topLeft()); }

QString ToQ(std::string_view cp932) {
  std::string utf8;
  if (win::TryCp932ToUtf8(cp932, utf8)) return FromUtf8(utf8);
  // Character by character, so only the bad bytes are lost.
  QString out;
  out.reserve(static_cast<qsizetype>(cp932.size()));
  // A character CP932 does not know (or a lead byte with nothing that may
  // follow it) shows as one replacement; what follows is read afresh.
  for (std::size_t i = 0; i < cp932.size();) {
    // For the bytes 82 20 the length is 1: 82 becomes U+FFFD and the blank after it is kept.
    const std::size_t n = CharLen(cp932, i);
    std::string one;
    if (win::TryCp932ToUtf8(cp932.substr(i, n), one)) out += FromUtf8(one);
    else out += QChar(0xFFFD);
    i += n;
  }
  return out;
}

std::optional<std::string> FromQ(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::string out;
  if (!win::TryUtf8ToCp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), out))
    return std::nullopt;
  return out;
}

std::string FromQLossy(const QString& text) {
  if (auto s = FromQ(text)) return *s;
  std::string out;
  for (QChar ch : text) {
    const UINT code = CharCode(ch);
    if (code > 0xFF) {
      out += static_cast<char>((code >> 8) & 0xFF);
      out += static_cast<char>(code & 0xFF);
    } else {
      out += code ? static_cast<char>(code) : '?';
    }
  }
  return out;
}

// An offset inside a two-byte character counts that character whole: in 82 A0 41, offsets 1 and 2
// both give 1, and 3 gives 2. Negative offsets give 0.
int ByteToChar(std::string_view t, int byte_pos) {
  int chars = 0;
  std::size_t i = 0;
  const std::size_t end = static_cast<std::size_t>(std::max(byte_pos, 0));
  while (i < end && i < t.size()) {
    i += CharLen(t, i);
    ++chars;
  }
  return chars;
}

// Stops at the end of the text, so a position past the last character gives the text's size.
int CharToByte(std::string_view t, int char_pos) {
  std::size_t i = 0;
  for (int n = 0; n < char_pos && i < t.size(); ++n) i += CharLen(t, i);
  return static_cast<int>(i);
}

UINT CharCode(QChar ch) {
  if (ch.unicode() < 0x80) return ch.unicode();
  const auto s = FromQ(QString(ch));
  if (!s || s->empty() || s->size() > 2) return 0;
  if (s->size() == 1) return static_cast<unsigned char>((*s)[0]);
  // The lead byte goes high: U+3042, bytes 82 A0, gives 0x82A0. FromQLossy splits it again in the
  // same order.
  return (static_cast<UINT>(static_cast<unsigned char>((*s)[0])) << 8) | static_cast<unsigned char>((*s)[1]);
}

}  // namespace fw::qt
