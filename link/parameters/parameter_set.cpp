/*
 * Fills, copies, clears and formats the fixed-width records of a parameter set. Text enters a
 * field through PrdCopyText, which bounds it and zeroes the rest, while Copy carries whole records
 * field by field. The display side starts at GetValueText, which picks one of five values, limits
 * it and prints it in the format GetValueFormat derives from Attr.
 */
#include "link/parameters/parameter_set.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "platform/win/codepage.h"

void PrdCopyText(char* field, std::size_t width, const char* text) {
  // With width 0, the width - 1 below would wrap to a huge size.
  if (width == 0) return;
  std::string_view s(text ? text : "");
  std::size_t n = win::Cp932SafePrefix(s, width - 1);
  std::memcpy(field, s.data(), n);
  std::memset(field + n, 0, width - n);
}

void PrdCopyText(char* field, std::size_t width, const std::string& text) {
  if (width == 0) return;
  // Only the part before an embedded NUL is text.
  std::string_view s(text.c_str());
  std::size_t n = win::Cp932SafePrefix(s, width - 1);
  std::memcpy(field, s.data(), n);
  std::memset(field + n, 0, width - n);
}

namespace {

// Both arrays must have the same W, so a terminated text is never cut; an unterminated one loses
// its last byte to the NUL.
template <std::size_t W>
void CopyField(char (&to)[W], const char (&from)[W]) {
  std::size_t n = strnlen(from, W - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, W - n);
}

}  // namespace

void SPrdParaItem_Data::Copy(const SPrdParaItem_Data& o) {
  if (this == &o) return;
  No = o.No;
  Edited = o.Edited;
  CopyField(Name, o.Name);
  CopyField(Description, o.Description);
  CopyField(BitmapName, o.BitmapName);
  Attr = o.Attr;
  Attr2 = o.Attr2;
  Initial = o.Initial;
  Max = o.Max;
  Min = o.Min;
  Step = o.Step;
  CopyField(TableText, o.TableText);
  CopyField(ClassCode, o.ClassCode);
  CopyField(RangeText, o.RangeText);
  CopyField(HelpText, o.HelpText);
  CopyField(ChoiceTitle, o.ChoiceTitle);
  // Copied as raw bytes, unlike the texts above: whatever follows a NUL comes along and no
  // terminator is added.
  std::memcpy(Choice, o.Choice, sizeof(Choice));
  std::memcpy(PictureKey, o.PictureKey, sizeof(PictureKey));
  GroupMask = o.GroupMask;
  SpareValue = o.SpareValue;
  Value = o.Value;
  Error = o.Error;
  std::memcpy(Comment, o.Comment, sizeof(Comment));
  Flag = o.Flag;
}

void SPrdParaItem_Data::Clear() {
  Attr = 0;
  Attr2 = 0;
  Initial = Max = Min = Step = 0.0;
  std::memset(TableText, 0, sizeof(TableText));
  std::memset(ClassCode, 0, sizeof(ClassCode));
  std::memset(RangeText, 0, sizeof(RangeText));
  std::memset(HelpText, 0, sizeof(HelpText));
  std::memset(ChoiceTitle, 0, sizeof(ChoiceTitle));
  std::memset(Choice, 0, sizeof(Choice));
  std::memset(PictureKey, 0, sizeof(PictureKey));
  GroupMask = 0;
  SpareValue = 0.0;
  Value = 0.0;
  Error = 0;
  // Only the first byte is reset, which is what GetCellBackColor tests; later bytes stay and Copy
  // still carries them.
  Comment[0] = 0;
  Flag = 0;
}

const char* SPrdParaItem_Data::GetValueFormat() const {
  static const char* const kFormats[] = {"%.0lf", "%.1lf", "%.2lf", "%.3lf", "%.4lf", "%.5lf"};
  if (Attr & kPrdParaAttrHex) return "%04X";
  int d = PrdParaAttrDecimals(Attr);
  // Decimals can be 0 to 15, but the table ends at 5: Attr 0x0300 gives "%.3lf", 0x0900 gives
  // "%.5lf".
  return kFormats[d > 5 ? 5 : d];
}

std::string SPrdParaItem_Data::GetValueText(int kind) const {
  double v;
  switch (kind) {
    case 1: v = Max; break;
    case 2: v = Min; break;
    case 3: v = Step; break;
    case 4: v = Initial; break;
    default: v = Value; break;
  }
  // Keeps the longest text, 58 characters with sign and five decimals, within buf. NaN passes both
  // tests unchanged.
  if (v > 1e50) v = 1e50;
  if (v < -1e50) v = -1e50;
  char buf[96];
  if (Attr & kPrdParaAttrHex) {
    // The value truncated to 32 bits, as the amplifier's raw word.
    std::int64_t i = 0;
    // Only NaN fails here, as infinities are already clamped; it prints as 0000.
    if (std::isfinite(v)) {
      // Casting a double beyond the int64 range is undefined, hence the bounds just inside it.
      if (v >= 9.2e18) i = INT64_MAX;
      else if (v <= -9.2e18) i = INT64_MIN;
      else i = static_cast<std::int64_t>(v);
    }
    std::snprintf(buf, sizeof(buf), "%04X", static_cast<unsigned>(static_cast<std::uint32_t>(i)));
    return buf;
  }
  std::snprintf(buf, sizeof(buf), GetValueFormat(), v);
  std::string text(buf);
  if ((Attr2 & kPrdParaAttr2ZeroPad) && PrdParaAttrDecimals(Attr) == 0) {
    std::size_t s = (!text.empty() && text[0] == '-') ? 1 : 0;
    std::size_t digits = static_cast<std::size_t>(PrdParaAttrPadDigits(Attr2));
    // The sign is not counted as a digit: -5 with four digits becomes -0005.
    if (text.size() - s < digits) text.insert(s, digits - (text.size() - s), '0');
  }
  return text;
}
