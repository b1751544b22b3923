#pragma once
// Text and colours at the boundary between the model (CP932 bytes, COLORREF)
// and Qt (UTF-16, QColor).
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/types.h"

namespace fw::qt {

// CP932 to a Qt string. A byte sequence that is no CP932 shows as U+FFFD
// (one character per bad byte), so a broken text never hides the rest.
QString ToQ(std::string_view cp932);
// A Qt string to CP932; nullopt when a character has no CP932 form.
std::optional<std::string> FromQ(const QString& text);
// Same, with '?' for characters CP932 cannot hold (paths are never made this way).
std::string FromQLossy(const QString& text);

// Every CP932 character is one UTF-16 unit, so positions convert by counting
// characters: byte offset -> character index and back.
int ByteToChar(std::string_view cp932, int byte_pos);
int CharToByte(std::string_view cp932, int char_pos);

// A text wrapped into a width as the platform wraps it: at blanks and beside
// full-width characters, never inside a run of Latin letters or of half-width
// katakana (Qt's own breaking would cut such a run anywhere, as it cuts kana).
// With `mnemonic`, "&" marks the underlined access key and "&&" is one "&".
// Lines start at the top; `align` takes Qt's horizontal alignment flags.
class WrappedText {
 public:
  WrappedText(const QString& text, const QFont& font, qreal width, int align, bool mnemonic, qreal tab_stop = 0);
  // The text as shown (access-key marks taken out, line ends as in the text).
  const QString& Shown() const { return shown_; }
  // Where in Shown() the wrapping started a line (not at the text's own line ends).
  const std::vector<qsizetype>& Breaks() const { return breaks_; }
  qreal Height() const { return height_; }
  // The rectangle the lines take when drawn at `r`'s top left.
  QRectF Bounds(const QRectF& r) const;
  void Draw(QPainter& p, const QRectF& r) const;

 private:
  QString shown_;
  std::unique_ptr<QTextLayout> layout_;
  std::vector<qsizetype> breaks_;
  qreal height_ = 0;
};

// The WM_CHAR code of a character: one byte, or lead << 8 | trail; 0 when CP932 has none.
UINT CharCode(QChar ch);

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace fw::qt
