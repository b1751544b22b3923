#include "safety/param_entry.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/wdl/ids.h"

namespace {

constexpr char kEndOfText = 0x1A;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// The delimited reader: its states, the kinds of character it tells apart,
// and what each kind does in each state.
enum class Lex { kLineStart, kAfterDelimiter, kSlash, kInQuotes, kQuoteInQuotes, kUnquoted, kComment };
enum class LexKind { kDelimiter, kQuote, kLineFeed, kSlash, kOther };
enum class LexAct {
  kNone,   // the character is dropped
  kKeep,   // the character goes into the field
  kDrop,   // the field so far is dropped
  kField,  // the field ends
  kRow,    // the field and the row end
};
struct LexArm {
  LexAct act;
  Lex next;
};

// The delimiter is a tab or a comma, never one of the other kinds.
LexKind KindOf(char c, char delimiter) {
  if (c == delimiter) return LexKind::kDelimiter;
  switch (c) {
    case '"': return LexKind::kQuote;
    case '\n': return LexKind::kLineFeed;
    case '/': return LexKind::kSlash;
    default: return LexKind::kOther;
  }
}

// By state (rows) and kind (columns: delimiter, quote, line feed, slash, other).
// Only a slash right at a line's start may open a comment, and only a second
// one does: after the first, any character is text.
constexpr LexArm kLexTable[7][5] = {
    // line start
    {{LexAct::kField, Lex::kAfterDelimiter}, {LexAct::kNone, Lex::kInQuotes}, {LexAct::kDrop, Lex::kLineStart},
     {LexAct::kKeep, Lex::kSlash}, {LexAct::kKeep, Lex::kUnquoted}},
    // after a delimiter
    {{LexAct::kField, Lex::kAfterDelimiter}, {LexAct::kNone, Lex::kInQuotes}, {LexAct::kRow, Lex::kLineStart},
     {LexAct::kKeep, Lex::kUnquoted}, {LexAct::kKeep, Lex::kUnquoted}},
    // one slash at line start
    {{LexAct::kKeep, Lex::kUnquoted}, {LexAct::kKeep, Lex::kUnquoted}, {LexAct::kKeep, Lex::kUnquoted},
     {LexAct::kNone, Lex::kComment}, {LexAct::kKeep, Lex::kUnquoted}},
    // in quotes
    {{LexAct::kKeep, Lex::kInQuotes}, {LexAct::kNone, Lex::kQuoteInQuotes}, {LexAct::kKeep, Lex::kInQuotes},
     {LexAct::kKeep, Lex::kInQuotes}, {LexAct::kKeep, Lex::kInQuotes}},
    // a quote in quotes: a second one is a quote of the text
    {{LexAct::kField, Lex::kAfterDelimiter}, {LexAct::kKeep, Lex::kInQuotes}, {LexAct::kRow, Lex::kLineStart},
     {LexAct::kKeep, Lex::kUnquoted}, {LexAct::kKeep, Lex::kUnquoted}},
    // unquoted
    {{LexAct::kField, Lex::kAfterDelimiter}, {LexAct::kKeep, Lex::kUnquoted}, {LexAct::kRow, Lex::kLineStart},
     {LexAct::kKeep, Lex::kUnquoted}, {LexAct::kKeep, Lex::kUnquoted}},
    // a comment, to the end of its line
    {{LexAct::kNone, Lex::kComment}, {LexAct::kNone, Lex::kComment}, {LexAct::kDrop, Lex::kLineStart},
     {LexAct::kNone, Lex::kComment}, {LexAct::kNone, Lex::kComment}},
};

int LeadingInt(const std::string& text) { return std::atoi(text.c_str()); }

// A double as an integer of `T`, cut to its range (a value of a file or the
// link may be anything).
template <typename T>
T Clamped(double v) {
  if (!(v == v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

// The field of a row, empty when the row is shorter (a short row's missing
// fields are empty).
const std::string& Field(const std::vector<std::string>& row, std::size_t i) {
  static const std::string kEmpty;
  return i < row.size() ? row[i] : kEmpty;
}

}  // namespace

std::string MakeParamName(const SfParamEntry& entry) { return entry.prefix + entry.number; }

int ParamNumber(const SfParamEntry& entry) { return std::atoi(entry.number.c_str()); }

bool HasSignedValues(const SfParamEntry& entry) { return entry.bcd == 0 && std::atof(entry.minimum.c_str()) < 0; }

double PowerOfTen(int n) { return std::pow(10.0, n); }

std::string TextModeBytes(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == kEndOfText) break;
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;  // the LF follows
    out.push_back(c);
  }
  return out;
}

bool ReadTextModeFile(std::string_view path, std::string& out) {
  std::string raw;
  if (!win::ReadFile(path, raw)) return false;
  out = TextModeBytes(raw);
  return true;
}

SfDelimitedRows ParseDelimitedText(std::string_view text, char delimiter) {
  SfDelimitedRows rows;
  std::vector<std::string> row;
  std::string pending;
  auto end_field = [&] {
    row.push_back(std::move(pending));
    pending.clear();
  };
  Lex state = Lex::kLineStart;
  for (const char c : text) {
    const LexArm& arm = kLexTable[static_cast<int>(state)][static_cast<int>(KindOf(c, delimiter))];
    switch (arm.act) {
      case LexAct::kNone: break;
      case LexAct::kKeep: pending.push_back(c); break;
      case LexAct::kDrop: pending.clear(); break;
      case LexAct::kField: end_field(); break;
      case LexAct::kRow:
        end_field();
        rows.push_back(std::move(row));
        row.clear();
        break;
    }
    state = arm.next;
  }
  // The last line without its line feed still ends its field and row.
  if (state != Lex::kLineStart && state != Lex::kComment) {
    end_field();
    rows.push_back(std::move(row));
  }
  return rows;
}

SfDelimitedRows ReadDelimitedFile(std::string_view path, char delimiter, bool* opened) {
  std::string text;
  const bool ok = ReadTextModeFile(path, text);
  if (opened) *opened = ok;
  if (!ok) return {};
  return ParseDelimitedText(text, delimiter);
}

std::string FormatSettingValue(int decimals, double scaled, int bcd) {
  if (bcd == 1) return Printf("%04d", Clamped<int>(std::trunc(scaled)));
  return Printf("%.*lf", decimals, scaled / PowerOfTen(decimals));
}

std::string FormatAmpValue(int decimals, double raw, int bcd, bool* valid) {
  if (valid) *valid = true;
  if (bcd == 1) {
    const std::string hex = Printf("%x", static_cast<unsigned>(static_cast<std::uint32_t>(Clamped<std::int64_t>(raw))));
    // A digit above 9 is no BCD digit: the value has no decimal text.
    if (hex.find_first_not_of("0123456789") != std::string::npos) {
      if (valid) *valid = false;
      return {};
    }
    return Printf("%04d", std::atoi(hex.c_str()));
  }
  return Printf("%.*lf", decimals, raw / PowerOfTen(decimals));
}

std::uint32_t SettingToAmpValue(const std::string& setting, int decimals, int bcd) {
  const double scaled = std::atof(setting.c_str()) * PowerOfTen(decimals);
  long value = std::atol(Printf("%.0f", scaled).c_str());
  if (bcd == 1) value = std::strtol(Printf("%ld", value).c_str(), nullptr, 16);
  return static_cast<std::uint32_t>(value);
}

double AmpRawValue(const SfParamEntry& entry, std::uint32_t value) {
  return HasSignedValues(entry) ? static_cast<double>(static_cast<std::int32_t>(value)) : static_cast<double>(value);
}

std::string GetParameterTablePath() {
  return win::PathJoin(win::ProgramFolder(), fw::LoadString(wdl::IDS_PARAM_TABLE_FILE));
}

bool LoadParameterTableFile(std::string_view path, int scp, SfParamList& out) {
  const SfDelimitedRows rows = ReadDelimitedFile(path, '\t');
  if (rows.size() < 2) return false;
  int grid_row = 2;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& f = rows[r];
    SfParamEntry e;
    const std::string& name = Field(f, 0);
    e.prefix = name.substr(0, std::min<std::size_t>(2, name.size()));
    e.number = name.size() > 2 ? name.substr(2) : std::string();
    e.item = Field(f, 1);
    e.tableText2 = Field(f, 2);
    e.minimum = Field(f, 3);
    e.maximum = Field(f, 4);
    e.unit = Field(f, 5);
    e.initial = Field(f, 6);
    e.tableText7 = Field(f, 7);
    e.decimals = LeadingInt(Field(f, 8));
    e.bcd = LeadingInt(Field(f, 9)) != 0 ? 1 : 0;
    e.hidden = LeadingInt(Field(f, 10)) != 0 ? 1 : 0;
    e.picture = Field(f, 11);
    if (scp != 1 && e.hidden != 0) continue;
    e.gridRow = grid_row++;
    out.push_back(std::move(e));
  }
  return true;
}
