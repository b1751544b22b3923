// The parameter memory: values, attributes and limits by parameter number, as
// the installed definition table of the amplifier's model kind and motor type
// lays them down; reads of values and of the table, and checked writes.
#include "emulator/handlers_params.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/handlers.h"
#include "platform/win/paths.h"

namespace emu {

namespace {

constexpr std::size_t kValueSize = qli_rec::kParamValueSize;
// Two bytes of attribute word and three 6-byte values (initial, maximum, minimum): 2 + 3 x 6 = 20.
constexpr std::size_t kTableEntrySize = 20;
constexpr std::uint8_t kFlagSign = 0x01;
constexpr std::uint8_t kFlagNotSet = 0x08;
// The largest magnitude ten BCD digits can hold; PutValue clamps to it on both sides.
constexpr std::int64_t kTenDigits = 9999999999LL;

// First parameter number of each wire group, less one.
constexpr int kGroupBase[8] = {0, 0, 99, 198, 495, 297, 396, 594};

// Bits 8-11 of the attribute word are the decimals, so 0x0211 gives 2. A hexadecimal parameter is
// a raw value and has none.
int Decimals(std::uint16_t attr) { return (attr & kParamAttrHex) ? 0 : (attr >> 8) & 0x0F; }

std::int64_t Pow10(int d) {
  std::int64_t p = 1;
  while (d-- > 0) p *= 10;
  return p;
}

// The fields are views into the caller's text and live no longer than it does. Empty fields are
// kept, so column positions hold: "a\t\tb" gives three fields, and an empty line gives one empty
// field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> f;
  while (true) {
    const auto tab = line.find('\t');
    f.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return f;
}

// Takes 0x and one to four hexadecimal digits; on failure `out` stays as it was.
bool ParseHexWord(std::string_view text, std::uint16_t& out) {
  if (text.size() < 3 || text.size() > 6 || (text.substr(0, 2) != "0x" && text.substr(0, 2) != "0X")) return false;
  const std::string s(text.substr(2));
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (*end != '\0' || v > 0xFFFF) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// Turns a decimal text into whole counts: "12.5" with 2 decimals becomes 1250. Text left over
// after the number, an empty field or an infinite value fails the parse.
bool ParseCounts(std::string_view text, int decimals, std::int64_t& out) {
  const std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  // Rounds rather than truncates, since a product such as 0.29 x 100 can land just below 29 in
  // binary floating point.
  out = std::llround(v * static_cast<double>(Pow10(decimals)));
  return true;
}

// One table line (tab-separated: number, edited, name, attributes, initial,
// maximum, minimum, step, ..., class code in column 16) into a cell. A line
// that does not hold these leaves the number without a parameter.
ParamCell ParseLine(std::string_view line) {
  // The blank cell, whose attribute 0 means no parameter. The line is parsed into a second cell,
  // so a bad limit field cannot leave a half-filled cell that counts as present.
  ParamCell c;
  const auto f = SplitTabs(line);
  std::uint16_t attr = 0;
  if (f.size() < 9 || !ParseHexWord(f[3], attr) || attr == 0) return c;
  const int d = Decimals(attr);
  ParamCell p;
  p.attr = attr;
  if (!ParseCounts(f[5], d, p.initial) || !ParseCounts(f[6], d, p.max) || !ParseCounts(f[7], d, p.min)) return c;
  const std::string_view cls = f.size() > 15 ? f[15] : std::string_view{};
  // The limits of such a cell apply to the magnitude; ParamValueWrite drops the sign before it
  // compares.
  p.absolute = cls == "ZZ";
  p.option = cls == "C1" || cls == "C2" || cls == "O1" || cls == "O2";
  p.value = p.initial;
  return p;
}

// The installed table of (model kind, motor type): the Japanese one when it
// is there, else any language's, else one without a language.
std::string FindTable(int model, int motor) {
  const std::string folder = win::ProgramFolder();
  char stem[32];
  std::snprintf(stem, sizeof stem, "V9_SDP%d%d", model, motor);
  const std::string rsc = win::PathJoin(folder, "RSC");
  const std::string japanese = win::PathJoin(rsc, std::string(stem) + "0411.TBL");
  if (win::FileExists(japanese)) return japanese;
  // The four wildcards stand for the language digits; the first existing file in the order
  // ListFolder gives wins.
  for (const std::string& name : win::ListFolder(rsc, std::string(stem) + "????.TBL")) {
    const std::string path = win::PathJoin(rsc, name);
    if (win::FileExists(path)) return path;
  }
  for (const std::string& path : {win::PathJoin(rsc, std::string(stem) + ".TBL"),
                                  win::PathJoin(folder, std::string(stem) + ".TBL")})
    if (win::FileExists(path)) return path;
  // An empty path makes LoadTable leave every number without a parameter.
  return {};
}

// Replaces all cells, so values written earlier are lost. The cells get their full count even when
// no file can be read, which LoadParams relies on to tell that a load has taken place.
void LoadTable(const std::string& path, ParamStore& store) {
  store.cells.assign(kParamCount, ParamCell{});
  ++store.generation;
  store.ss_number = 0;
  std::string text;
  if (path.empty() || !win::ReadFile(path, text)) return;
  std::string_view rest(text);
  // After the header, the position of a line alone sets its parameter number (index + 1); the
  // number column is not read. A blank or malformed line must therefore still use up its index, or
  // the parameters after it would shift.
  int index = -1;  // line 1 is the header
  while (!rest.empty() && index < kParamCount) {
    const auto lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    // Left in place, the carriage return would stick to the last field, and a class code there
    // would no longer match.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (index >= 0) {
      store.cells[static_cast<std::size_t>(index)] = ParseLine(line);
      const auto f = SplitTabs(line);
      // The first valid "SS" row becomes the decimal-point parameter; 0 means the table has none,
      // and the cells then keep their own decimals.
      if (store.ss_number == 0 && f.size() > 15 && f[15] == "SS" && store.cells[static_cast<std::size_t>(index)].attr)
        store.ss_number = index + 1;
    }
    ++index;
  }
}

// Whether the amplifier has a parameter in this cell.
bool Present(const AmpState& s, const ParamCell& c) {
  return c.attr != 0 && (!c.option || s.ConditionByte(qli_rec::kCondOptionBits) != 0);
}

// Null for a number out of range and also before the first load, while the cells are not yet
// sized.
ParamCell* Cell(AmpState& s, int number) {
  if (number < 1 || number > kParamCount || s.params.cells.size() != kParamCount) return nullptr;
  return &s.params.cells[static_cast<std::size_t>(number - 1)];
}

// The decimals of a cell now: its own, or the decimal-point parameter's value
// for the position values.
int ShownDecimals(const ParamStore& p, const ParamCell& c) {
  if ((c.attr & kParamAttrFollowsSS) && !(c.attr & kParamAttrHex) && p.ss_number > 0) {
    const std::int64_t ss = p.cells[static_cast<std::size_t>(p.ss_number - 1)].value;
    // The parameter's value is limited to 0-5 decimals: 7 counts as 5, -1 as 0.
    return ss < 0 ? 0 : ss > 5 ? 5 : static_cast<int>(ss);
  }
  return Decimals(c.attr);
}

// The attribute word as sent: for a cell that follows the decimal-point parameter, bits 8-11 are
// replaced by the decimals in use, so that they agree with the flag bytes of the values beside
// them.
std::uint16_t ShownAttr(const ParamStore& p, const ParamCell& c) {
  if (!(c.attr & kParamAttrFollowsSS) || (c.attr & kParamAttrHex)) return c.attr;
  return static_cast<std::uint16_t>((c.attr & ~0x0F00) | (ShownDecimals(p, c) << 8));
}

// A value of 6 bytes: the flag byte and ten BCD digits of the counts, or the
// raw value for a hexadecimal parameter.
void PutValue(std::uint8_t* out, std::int64_t counts, bool hex, int decimals) {
  // The raw value goes out big-endian in five bytes, 0x1234 as 00 00 00 12 34. A negative one is
  // sent as 0, and the flag byte carries neither sign nor decimals.
  if (hex) {
    const auto u = static_cast<std::uint64_t>(counts < 0 ? 0 : counts);
    out[0] = 0;
    for (int i = 1; i <= 5; ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * (5 - i)));
    return;
  }
  const std::int64_t v = counts < -kTenDigits ? -kTenDigits : counts > kTenDigits ? kTenDigits : counts;
  // Decimals in the high nibble, sign in bit 0: -1250 counts with 2 decimals give the flag byte
  // 0x21.
  out[0] = static_cast<std::uint8_t>((decimals << 4) | (v < 0 ? kFlagSign : 0));
  PutBcd10(out + 1, v);
}

// The reverse of PutValue. The decimals in the flag byte are ignored, so the digits are taken as
// counts at the parameter's present decimals. Only a digit above 9 in a decimal value fails.
bool GetValue(const std::uint8_t* in, bool hex, std::int64_t& out) {
  if (hex) {
    std::uint64_t u = 0;
    for (int i = 1; i <= 5; ++i) u = (u << 8) | in[i];
    out = static_cast<std::int64_t>(u);
    return true;
  }
  std::int64_t v = 0;
  for (int i = 1; i <= 5; ++i) {
    const unsigned hi = in[i] >> 4, lo = in[i] & 0x0F;
    if (hi > 9 || lo > 9) return false;
    // Each byte adds two digits, most significant first: 00 00 00 12 50 becomes 12, then 12 x 100
    // + 50 = 1250.
    v = v * 100 + hi * 10 + lo;
  }
  out = (in[0] & kFlagSign) ? -v : v;
  return true;
}

// The parameters a request names: memory kind base + wire group, address low
// the BCD count, middle the BCD number within the group. False when they do
// not lie within one group (count 0 is allowed where `allow_empty`).
bool Span(const Request& r, std::uint8_t base, bool allow_empty, int& first, int& count) {
  // The memory kind less its base is the group: 0x23 with base 0x20 is group 3.
  const int group = r.mem_kind() - base;
  const unsigned n = FromBcd(r.adr_low());
  const unsigned in_group = FromBcd(r.adr_mid());
  if (group < 1 || group > 7 || n == 0xFF || in_group == 0xFF || in_group < 1) return false;
  if (n == 0 && !allow_empty) return false;
  // The last number must not pass 99: ten parameters from 90 end at 99 and fit, ten from 91 end at
  // 100 and do not.
  if (in_group + n - 1 > 99 && n > 0) return false;
  first = ParamNumber(group, static_cast<int>(in_group));
  count = static_cast<int>(n);
  return true;
}

}  // namespace

// The bases do not rise with the group number: group 4 starts after 495, group 5 after 297. Number
// 5 of group 4 is thus parameter 500.
int ParamNumber(int group, int number_in_group) {
  if (group < 1 || group > 7 || number_in_group < 1 || number_in_group > 99) return 0;
  return kGroupBase[group] + number_in_group;
}

void LoadParams(AmpState& s) {
  int model = s.ConditionByte(qli_rec::kCondModelKind);
  if (model == 4) model = 2;  // the bus variants use the tables of their base kind
  if (model == 5) model = 0;
  const int motor = s.ConditionByte(qli_rec::kCondAmpKind);
  ParamStore& p = s.params;
  // Nothing to do while kind and motor type stay the same, which lets every request call this
  // first without losing written values. A missing table is remembered in the same way and not
  // searched for again.
  if (p.model == model && p.motor == motor && p.cells.size() == kParamCount) return;
  p.model = model;
  p.motor = motor;
  p.table = FindTable(model, motor);
  LoadTable(p.table, p);
}

// Does not load the memory; before the first load it answers 0.
int ParamDecimals(const AmpState& s, int number) {
  if (number < 1 || number > kParamCount || s.params.cells.size() != kParamCount) return 0;
  return ShownDecimals(s.params, s.params.cells[static_cast<std::size_t>(number - 1)]);
}

std::optional<double> ParamValue(AmpState& s, int number) {
  LoadParams(s);
  const ParamCell* c = Cell(s, number);
  if (!c || !Present(s, *c)) return std::nullopt;
  return static_cast<double>(c->value) / static_cast<double>(Pow10(ShownDecimals(s.params, *c)));
}

bool SetParamValue(AmpState& s, int number, double value) {
  LoadParams(s);
  ParamCell* c = Cell(s, number);
  if (!c || !Present(s, *c)) return false;
  // The reverse of ParamValue: 12.5 at 2 decimals is stored as 1250 counts.
  c->value = std::llround(value * static_cast<double>(Pow10(ShownDecimals(s.params, *c))));
  ++s.params.generation;
  c->set = true;
  return true;
}

// Works on the cells as they are and loads nothing, so it is false until a load has taken place.
bool WriteProhibited(const AmpState& s) {
  if (s.params.cells.size() != kParamCount) return false;
  const ParamCell& c = s.params.cells[kParamWriteProhibit - 1];
  return c.attr != 0 && c.value != 0;
}

void ParamValueRead(AmpState& s, const Request& r, AnswerBody& b) {
  LoadParams(s);
  b.data.assign(WantedData(r), 0);
  int first = 0, count = 0;
  if (!Span(r, qli_req::kKindParamValues, false, first, count)) {
    Refuse(b);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * kValueSize;
    // Only whole entries are written; those beyond the answer length asked for are left out.
    if (at + kValueSize > b.data.size()) break;
    // Cell gives no null here: LoadParams has sized the cells and Span keeps the numbers within
    // one group.
    const ParamCell& c = *Cell(s, first + i);
    if (!Present(s, c)) continue;
    PutValue(b.data.data() + at, c.value, c.attr & kParamAttrHex, ShownDecimals(s.params, c));
    if (!c.set) b.data[at] |= kFlagNotSet;
  }
}

void ParamTableRead(AmpState& s, const Request& r, AnswerBody& b) {
  LoadParams(s);
  b.data.assign(WantedData(r), 0);
  int first = 0, count = 0;
  // Unlike a value read, a count of 0 is accepted and answered with zeros.
  if (!Span(r, qli_req::kKindParamTable, true, first, count)) {
    Refuse(b);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * kTableEntrySize;
    if (at + kTableEntrySize > b.data.size()) break;
    const ParamCell& c = *Cell(s, first + i);
    if (!Present(s, c)) continue;
    std::uint8_t* e = b.data.data() + at;
    const std::uint16_t attr = ShownAttr(s.params, c);
    const bool hex = c.attr & kParamAttrHex;
    const int d = ShownDecimals(s.params, c);
    e[0] = static_cast<std::uint8_t>(attr >> 8);
    e[1] = static_cast<std::uint8_t>(attr & 0xFF);
    PutValue(e + 2, c.initial, hex, d);
    PutValue(e + 8, c.max, hex, d);
    PutValue(e + 14, c.min, hex, d);
  }
}

// Works in two passes: the first decodes and checks every value, the second stores them. A bad
// value late in the request thus leaves the earlier parameters unchanged.
void ParamValueWrite(AmpState& s, const Request& r, AnswerBody& b) {
  LoadParams(s);
  ParamStore& p = s.params;
  int first = 0, count = 0;
  const std::size_t bytes = static_cast<std::size_t>(r.data_u16());
  if (!Span(r, qli_req::kKindParamValues, false, first, count) ||
      bytes != static_cast<std::size_t>(count) * kValueSize || r.data_size() < 2 + bytes) {
    Refuse(b);
    ++p.writes_refused;
    return;
  }
  // Each well-formed write uses up one of the refusals set here, before the prohibition or any
  // value is looked at.
  if (p.refuse_writes > 0) {
    --p.refuse_writes;
    Refuse(b);
    ++p.writes_refused;
    return;
  }
  // While writing is prohibited only the prohibition itself may change.
  if (WriteProhibited(s) && !(count == 1 && first == kParamWriteProhibit)) {
    b.str1 |= kStr1Error;
    ++p.writes_refused;
    return;
  }
  std::vector<std::int64_t> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const ParamCell& c = *Cell(s, first + i);
    if (!Present(s, c)) continue;  // nothing there: taken and forgotten
    std::int64_t v = 0;
    if (!GetValue(r.data() + 2 + static_cast<std::size_t>(i) * kValueSize, c.attr & kParamAttrHex, v)) {
      Refuse(b);
      ++p.writes_refused;
      return;
    }
    // With limits 0 to 300, -250 is checked as 250 but stored with its sign.
    const std::int64_t checked = c.absolute && v < 0 ? -v : v;
    if (checked < c.min || checked > c.max) {
      Refuse(b);
      ++p.writes_refused;
      return;
    }
    values[static_cast<std::size_t>(i)] = v;
  }
  for (int i = 0; i < count; ++i) {
    ParamCell& c = *Cell(s, first + i);
    if (!Present(s, c)) continue;
    c.value = values[static_cast<std::size_t>(i)];
    // Moves on for each stored value, even an equal one, as it does in SetParamValue and
    // LoadTable.
    ++p.generation;
    c.set = true;
    ++p.values_written;
  }
}

void InstallParamHandlers(Amplifier& amp) {
  for (std::uint8_t g = 1; g <= 7; ++g) {
    // Value and table reads share command and high address and differ only in the memory kind, so
    // each group needs its own three entries.
    amp.SetHandler(kCmdRead, qli_req::ParamValuesKind(g), qli_req::kParamRead, ParamValueRead);
    amp.SetHandler(kCmdRead, qli_req::ParamTableKind(g), qli_req::kParamRead, ParamTableRead);
    amp.SetHandler(kCmdWrite, qli_req::ParamValuesKind(g), qli_req::kParamWrite, ParamValueWrite);
  }
}

}  // namespace emu
