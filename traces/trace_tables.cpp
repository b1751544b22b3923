// The installed tables of a trace window and what the grid and the runs look
// up in them; the rule of the channel counts (traces/trace_tables.h).
#include "traces/trace_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "link/files/text_files.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/languages.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {

// Flag groups a table may hold: a damaged count never makes a huge table.
constexpr int kTblFlagGroupsMax = 256;

// Reads the fields of a signal-table line as its scan format does (numbers
// and texts after white space, one separator character after each field),
// but a text longer than its field makes the line not scan.
class TblLineScanner {
 public:
  // The scanner walks the line's own characters through p_, so the string must outlive it and stay
  // unchanged meanwhile. The first field that fails clears ok_, and the calls after it return
  // false without reading on.
  explicit TblLineScanner(const std::string& line) : p_(line.c_str()) {}
  bool Hex(long& v) { return Number(v, 16); }
  bool Dec(long& v) { return Number(v, 10); }
  // W counts the closing zero, so a field of 20 takes at most 19 characters. A text ends at white
  // space alone: "ab,5" is one text, not a text and a number.
  template <std::size_t W>
  bool Text(char (&field)[W]) {
    if (!ok_) return false;
    SkipSpace();
    const char* from = p_;
    while (*p_ && !std::isspace(static_cast<unsigned char>(*p_))) ++p_;
    const std::size_t n = static_cast<std::size_t>(p_ - from);
    if (n == 0 || n >= W) return ok_ = false;
    std::memcpy(field, from, n);
    field[n] = '\0';
    return Separator();
  }
  // The last field needs no separator after it.
  bool Last(long& v) {
    if (!ok_) return false;
    SkipSpace();
    char* end = nullptr;
    v = std::strtol(p_, &end, 10);
    return end != p_;
  }

 private:
  void SkipSpace() {
    while (*p_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_;
  }
  // One character after the digits is swallowed whatever it is: from "12,5" a decimal read gives
  // 12 and leaves p_ at the 5. Where no digits stand strtol does not advance, and that is the
  // failure test.
  bool Number(long& v, int base) {
    if (!ok_) return false;
    SkipSpace();
    char* end = nullptr;
    v = std::strtol(p_, &end, base);
    if (end == p_) return ok_ = false;
    p_ = end;
    return Separator();
  }
  // A line that ends here has no further field, so the end counts as a failure; that is why the
  // last field is read by Last instead.
  bool Separator() {
    if (!*p_) return ok_ = false;
    ++p_;
    return true;
  }
  const char* p_;
  bool ok_ = true;
};

}  // namespace

bool TraceScanSignalLine(const std::string& line, TRACE_SIGNAL_SOURCE& out) {
  // The row is built in a local record and copied at the end, so a line that does not scan leaves
  // `out` as it was.
  TRACE_SIGNAL_SOURCE s{};
  TblLineScanner in(line);
  long code = 0, scale = 0, sign = 0, number8 = 0, signed_flag = 0, unit = 0, kind = 0;
  char positive[20] = {}, negative[20] = {};
  // The && chain reads the fields in their order on the line, so a field added or moved in the
  // table has to change place here too.
  if (!(in.Hex(code) && in.Dec(scale) && in.Text(s.scale_text) && in.Dec(sign) && in.Text(s.name) &&
        in.Text(s.text2) && in.Text(s.text3) && in.Dec(number8) && in.Dec(signed_flag) && in.Text(s.text4) &&
        in.Dec(unit) && in.Text(positive) && in.Text(negative) && in.Last(kind)))
    return false;
  // The casts keep just the low bits of a number too large for its field: a code of 102
  // hexadecimal becomes 2.
  s.code = static_cast<std::uint8_t>(code);
  s.scale_value = static_cast<std::int32_t>(scale);
  s.sign_word = static_cast<std::int16_t>(sign);
  s.value = static_cast<std::int16_t>(number8);
  s.signed_flag = static_cast<std::int16_t>(signed_flag);
  s.unit_index = static_cast<std::int16_t>(unit);
  // The divisors are scanned as texts and converted here; atof gives 0 for a text that is no
  // number, so such a text does not make the row fail.
  s.positive_divisor = static_cast<float>(std::atof(positive));
  s.negative_divisor = static_cast<float>(std::atof(negative));
  s.kind = static_cast<std::int16_t>(kind);
  out = s;
  return true;
}


// Compares only the first n characters, so text after the header does not matter; a line shorter
// than the header does not match.
int TraceFindLine(const std::vector<std::string>& lines, const char* header) {
  const std::size_t n = std::strlen(header);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, n, header) == 0) return static_cast<int>(i);
  return -1;
}


// The file of the current language in the program folder's "RSC" folder; "" without a folder.
std::string TraceTablePath(const char* name) {
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return {};
  std::string file = name;
  CICMCountry country;
  country.AddLangIDToFileName(file);
  return win::PathJoin(folder, "RSC/" + file);
}


namespace {
// The unused and none texts come from the resources in the current language, so the table has to
// be in that language too. The size test also drops empty and one-byte names.
bool TblNamedFlag(const std::string& name) {
  return name != fw::LoadString(mqd9::IDS_CMP_UNUSED) && name != fw::LoadString(mqd9::IDS_TRACE_SOURCE_NONE) &&
         name.size() > 1;
}

}  // namespace

// Returns at least one field, which lets callers read element 0 unchecked: "" gives one empty
// field, and "a,,b" gives "a", "" and "b".
std::vector<std::string> TraceCommaFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = line.find(',', from);
    fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return fields;
    from = comma + 1;
  }
}

int TraceParseFlagTable(const std::string& text, std::vector<TRACE_DIGITAL_GROUP>& groups, std::int32_t& count) {
  const std::vector<std::string> lines = PrdText_Lines(text);
  const int g = lines.size() > 1 ? std::atoi(lines[1].c_str()) : 0;
  // Returns before `groups` and `count` are touched, so the caller's table is unchanged after this
  // failure.
  if (g <= 0) return mqd9::IDS_HTM_FLAG_FILE_DAMAGED;
  const int room = std::min(g, kTblFlagGroupsMax);
  groups.assign(static_cast<std::size_t>(room), TRACE_DIGITAL_GROUP{});
  count = 0;
  std::vector<std::string> names = lines.size() > 2 ? TraceCommaFields(lines[2]) : std::vector<std::string>{};
  // Names beyond the announced count are dropped, so a group headed by one of them is skipped as
  // unknown.
  if (names.size() > static_cast<std::size_t>(g)) names.resize(static_cast<std::size_t>(g));
  for (std::string& name : names)
    if (name.size() >= sizeof TRACE_DIGITAL_GROUP{}.group_name) name.resize(sizeof TRACE_DIGITAL_GROUP{}.group_name - 1);
  bool in_group = false;
  int flag = 0;
  for (std::size_t i = 3; i < lines.size() && count < room; ++i) {
    const std::vector<std::string> f = TraceCommaFields(lines[i]);
    const std::string& first = f[0];
    if (!first.empty()) {
      // A heading that is not among the names closes the group, and its flag rows are passed over
      // until a known heading comes.
      in_group = std::find(names.begin(), names.end(), first) != names.end();
      if (in_group) {
        // An earlier group that ended before its sixteenth flag is replaced.
        groups[static_cast<std::size_t>(count)] = TRACE_DIGITAL_GROUP{};
        PrdSetText(groups[static_cast<std::size_t>(count)].group_name, first);
        flag = 0;
      }
      continue;
    }
    if (!in_group) continue;
    // The flag's name is the third field. A row with fewer fields still takes its place with an
    // empty name, so the rows after it keep their bits.
    PrdSetText(groups[static_cast<std::size_t>(count)].flag_name[flag], f.size() > 2 ? f[2] : std::string());
    // `count` moves on only at the sixteenth flag, so the groups below it are complete. Leaving
    // the group here also keeps `flag` from running past the array.
    if (++flag == kTraceFlagsPerGroup) {
      ++count;
      in_group = false;
    }
  }
  return 0;
}

// ---- The tables ------------------------------------------------------------------------------

CTraceChannelTables::CTraceChannelTables(STrace_Data& trace, const Rules& rules) : tables_(trace), rules_(rules) {
  BindHelper();
}

// The helper is given the vectors' present storage and counts. Clearing, assigning or growing a
// table can move that storage, so this has to follow such a change before the helper is used
// again.
void CTraceChannelTables::BindHelper() {
  channels_.SetSignalTable(tables_.signalTable.data(), tables_.signalCount);
  channels_.SetFlagTable(tables_.flagTable.data(), tables_.flagGroupCount);
  channels_.SetConfig(&tables_.config, &tables_.appliedConfig);
}

void CTraceChannelTables::LetGoTables() {
  tables_.ForgetTables();
  BindHelper();
}

// The helper is bound to an empty table first and to the result last, so it sees no groups while a
// message box is open.
void CTraceChannelTables::ReadFlagTable() {
  tables_.flagTable.clear();
  tables_.flagGroupCount = 0;
  BindHelper();
  const std::string path = TraceTablePath("V9_DIGIFLG.TBL");
  std::string text;
  int message = 0;
  if (path.empty()) message = mqd9::IDS_HTM_FLAG_FILE_UNREADABLE;
  else if (!win::ReadFile(path, text)) message = mqd9::IDS_HTM_FLAG_FILE_MISSING;
  else message = TraceParseFlagTable(text, tables_.flagTable, tables_.flagGroupCount);
  if (message) {
    tables_.flagTable.clear();
    tables_.flagGroupCount = 0;
    srvUieWarnBoxId(static_cast<fw::UINT>(message));
  }
  BindHelper();
}

// The smaller of the count and the vector's size bounds the search, so a count that disagrees with
// the table cannot read past it. With a repeated code the first row wins.
const TRACE_SIGNAL_SOURCE* CTraceChannelTables::LookupSignalSource(int code) const {
  const int n = std::min<int>(tables_.signalCount, static_cast<int>(tables_.signalTable.size()));
  for (int i = 0; i < n; ++i)
    if (tables_.signalTable[static_cast<std::size_t>(i)].code == code) return &tables_.signalTable[static_cast<std::size_t>(i)];
  return nullptr;
}

// Skipped rows make list positions differ from table rows: with kinds 1, 2 and 3 in rows 0 to 2
// and a list mode other than 1, the third row stands at position 1.
std::vector<std::string> CTraceChannelTables::GetSourceList() const {
  std::vector<std::string> list;
  const std::string none = fw::LoadString(mqd9::IDS_TRACE_NONE);
  int n = std::min<int>(tables_.signalCount, static_cast<int>(tables_.signalTable.size()));
  if (rules_.sourceRows > 0) n = std::min(n, rules_.sourceRows);
  for (int i = 0; i < n; ++i) {
    const TRACE_SIGNAL_SOURCE& s = tables_.signalTable[static_cast<std::size_t>(i)];
    const std::string name = PrdGetText(s.name);
    if (name == none || name.size() <= 1) continue;
    if (tables_.config.source_list_mode != 1 && s.kind != 1 && s.kind != 3) continue;
    list.push_back(name);
  }
  return list;
}

std::vector<std::string> CTraceChannelTables::GetGroupList() const {
  std::vector<std::string> list;
  for (int g = 0; g < tables_.flagGroupCount; ++g) {
    const std::string name = PrdGetText(tables_.flagTable[static_cast<std::size_t>(g)].group_name);
    if (name.size() >= rules_.groupNameMin) list.push_back(name);
  }
  return list;
}

// The table lists a group's flags from the highest bit down: bit 15 is the first row and bit 0 the
// sixteenth. `name` is emptied even when the result is false.
bool CTraceChannelTables::GetFlagName(int group, int bit, std::string& name) const {
  name.clear();
  if (group < 0 || group >= tables_.flagGroupCount || bit < 0 || bit >= kTraceFlagsPerGroup) return false;
  name = PrdGetText(tables_.flagTable[static_cast<std::size_t>(group)].flag_name[kTraceFlagsPerGroup - 1 - bit]);
  return true;
}

bool CTraceChannelTables::FlagListed(int group, int bit) const {
  std::string name;
  return GetFlagName(group, bit, name) && TblNamedFlag(name);
}

std::vector<std::string> CTraceChannelTables::GetFlagList(int group) const {
  std::vector<std::string> list;
  std::string name;
  for (int bit = 0; bit < kTraceFlagsPerGroup; ++bit)
    if (FlagListed(group, bit) && GetFlagName(group, bit, name)) list.push_back(name);
  return list;
}

// Counts the listed flags below the bit. With bits 0, 3 and 5 listed, bit 5 gives 2; the unlisted
// bit 4 gives 2 as well, or 3 under unlistedGivesAll.
int CTraceChannelTables::FlagBitToIndex(int group, int bit) const {
  if (rules_.unlistedGivesAll && !FlagListed(group, bit)) return static_cast<int>(GetFlagList(group).size());
  int index = 0;
  for (int b = 0; b < std::min(bit, kTraceFlagsPerGroup); ++b)
    if (FlagListed(group, b)) ++index;
  return index;
}

int CTraceChannelTables::FlagIndexToBit(int group, int position) const {
  int at = 0;
  // `at` advances on listed flags alone, because && stops before it on the others. With bits 0, 3
  // and 5 listed, position 1 gives bit 3, while position 3 or a negative one gives noFlagBit.
  for (int bit = 0; bit < kTraceFlagsPerGroup; ++bit)
    if (FlagListed(group, bit) && at++ == position) return bit;
  return rules_.noFlagBit;
}

// ---- Channel counts ---------------------------------------------------------------------------

void CTraceChannelTables::ChangeChannelCounts(int analog, int digital) {
  TRACE_CHANNEL_CONFIG& c = tables_.config;
  analog = std::clamp(analog, 0, kTraceAnalogMax);
  digital = std::clamp(digital, 0, kTraceDigitalMax);
  const int a0 = std::clamp<int>(c.analog_count, 0, kTraceAnalogMax);
  const int d0 = std::clamp<int>(c.digital_count, 0, kTraceDigitalMax);
  if (analog == c.analog_count && digital == c.digital_count) return;
  // The old rows are kept in appliedConfig, and `old` refers to it, so rows can be copied from
  // there while those in `c` are overwritten.
  tables_.appliedConfig = c;
  const TRACE_CHANNEL_CONFIG& old = tables_.appliedConfig;
  auto reset = [&](int i) {
    c.hide[i] = 0;
    c.source[i] = static_cast<std::uint8_t>(i < analog ? 2 : 0);
    c.flag_group[i] = 0;
    c.trigger_flag[i] = 0;
    c.edge[i] = 0;
    c.amplitude[i] = 0;
    c.position[i] = 0;
    if (i < kTraceAnalogMax) {
      c.function[i] = 0;
      c.low_pass[i] = 0;
      c.trigger_level[i] = 0;
      c.y_division[i] = 1;
    }
  };
  auto copy = [&](int i, int from) {
    c.hide[i] = old.hide[from];
    c.source[i] = old.source[from];
    c.flag_group[i] = old.flag_group[from];
    c.trigger_flag[i] = old.trigger_flag[from];
    c.edge[i] = old.edge[from];
    c.amplitude[i] = old.amplitude[from];
    c.position[i] = old.position[from];
    if (i < kTraceAnalogMax && from < kTraceAnalogMax) {
      c.function[i] = old.function[from];
      c.low_pass[i] = old.low_pass[from];
      c.trigger_level[i] = old.trigger_level[from];
      c.y_division[i] = old.y_division[from];
    }
  };
  // Rows below the smaller analogue count are left untouched; those from there on start from
  // defaults, and the old digital rows are then copied over them.
  for (int i = std::min(a0, analog); i < kTraceChannelRows; ++i) reset(i);
  c.analog_count = static_cast<std::int16_t>(analog);
  c.digital_count = static_cast<std::int16_t>(digital);
  for (int i = 0; i < kTraceChannelRows; ++i)
    c.kind[i] = i < analog ? kTraceChannelAnalog : i < analog + digital ? kTraceChannelDigital : kTraceChannelUnused;
  for (int i = std::min(a0, analog); i < analog + digital; ++i) {
    if (i < analog) {
      if (i < a0) copy(i, i);
    } else if (i < analog + d0) {
      // Digital rows shift by the change in the analogue count. Going from 3 analogue and 2
      // digital to 2 and 3, row 2 takes old row 3, row 3 takes old row 4, and row 4 keeps its
      // defaults.
      copy(i, i + (a0 - analog));
    }
  }
}
