#pragma once
// Text and colours at the boundary between the model (CP932 bytes, COLORREF)
// and Qt (UTF-16, QColor).
#include <QColor>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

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

// The WM_CHAR code of a character: one byte, or lead << 8 | trail; 0 when CP932 has none.
UINT CharCode(QChar ch);

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace fw::qt
