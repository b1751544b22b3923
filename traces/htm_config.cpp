#include "traces/htm_config.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "link/files/text_files.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/languages.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

namespace {

constexpr double kSamplingMs[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200};
constexpr double kTimeAxisMs[] = {10, 20, 50, 62.5, 100, 125, 200, 250, 500, 1000, 2000, 5000, 10000, 20000};

constexpr const char* kConfigFile = "V9_HIMWAVE.DAT";
constexpr const char* kSignalFile = "V9_LTRSPRM.MNT";
constexpr const char* kFlagFile = "V9_DIGIFLG.TBL";

// Flag groups a table may hold: a damaged count never makes a huge table.
constexpr int kFlagGroupsMax = 256;

// Words of the parameter block and their fields.
constexpr int kWordPara1 = 0, kWordLevel = 1, kWordEdge = 2, kWordChannels = 3, kWordLines = 8, kWordPost = 12,
              kWordAnalogLevel = 13;
constexpr std::uint16_t kTrgSrcMask = 0x0300;
constexpr int kTrgSrcShift = 8;
constexpr std::uint16_t kAtrgEdg = 0x1000;
constexpr int kAtrgChShift = 13;
constexpr std::uint16_t kTrcReal = 0x0080;
constexpr std::uint8_t kUnused = 0xFF;

// The condition kinds of the engine's digital search by edge 1..4; 10 none.
constexpr std::int16_t kDigitalConditions[] = {10, 0, 1, 7, 8};

std::uint16_t Swap(std::uint16_t w) { return static_cast<std::uint16_t>((w >> 8) | (w << 8)); }

std::uint8_t LineByte(const STrsPara_Data& b, int line) {
  const std::uint16_t w = b.word[kWordLines + line / 2];
  return static_cast<std::uint8_t>(line % 2 == 0 ? w & 0xFF : w >> 8);
}
void SetLineByte(STrsPara_Data& b, int line, std::uint8_t value) {
  std::uint16_t& w = b.word[kWordLines + line / 2];
  w = line % 2 == 0 ? static_cast<std::uint16_t>((w & 0xFF00) | value)
                    : static_cast<std::uint16_t>((w & 0x00FF) | (value << 8));
}

int FindLine(const std::vector<std::string>& lines, const char* header) {
  const std::size_t n = std::strlen(header);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, n, header) == 0) return static_cast<int>(i);
  return -1;
}

// Reads the fields of a signal-table line as its scan format does (numbers
// and texts after white space, one separator character after each field),
// but a text longer than its field makes the line not scan.
class LineScanner {
 public:
  explicit LineScanner(const std::string& line) : p_(line.c_str()) {}
  bool Hex(long& v) { return Number(v, 16); }
  bool Dec(long& v) { return Number(v, 10); }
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
  bool Number(long& v, int base) {
    if (!ok_) return false;
    SkipSpace();
    char* end = nullptr;
    v = std::strtol(p_, &end, base);
    if (end == p_) return ok_ = false;
    p_ = end;
    return Separator();
  }
  bool Separator() {
    if (!*p_) return ok_ = false;
    ++p_;
    return true;
  }
  const char* p_;
  bool ok_ = true;
};

bool ScanSignalLine(const std::string& line, TRACE_SIGNAL_SOURCE& out) {
  TRACE_SIGNAL_SOURCE s{};
  LineScanner in(line);
  long code = 0, scale = 0, sign = 0, number8 = 0, signed_flag = 0, unit = 0, kind = 0;
  char positive[20] = {}, negative[20] = {};
  if (!(in.Hex(code) && in.Dec(scale) && in.Text(s.scale_text) && in.Dec(sign) && in.Text(s.name) &&
        in.Text(s.text2) && in.Text(s.text3) && in.Dec(number8) && in.Dec(signed_flag) && in.Text(s.text4) &&
        in.Dec(unit) && in.Text(positive) && in.Text(negative) && in.Last(kind)))
    return false;
  s.code = static_cast<std::uint8_t>(code);
  s.scale_value = static_cast<std::int32_t>(scale);
  s.sign_word = static_cast<std::int16_t>(sign);
  s.value = static_cast<std::int16_t>(number8);
  s.signed_flag = static_cast<std::int16_t>(signed_flag);
  s.unit_index = static_cast<std::int16_t>(unit);
  s.positive_divisor = static_cast<float>(std::atof(positive));
  s.negative_divisor = static_cast<float>(std::atof(negative));
  s.kind = static_cast<std::int16_t>(kind);
  out = s;
  return true;
}

// The file of the current language in the program folder's "RSC" folder; "" without a folder.
std::string TablePath(const char* name) {
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return {};
  std::string file = name;
  CICMCountry country;
  country.AddLangIDToFileName(file);
  return win::PathJoin(folder, "RSC/" + file);
}

bool NamedFlag(const std::string& name) {
  return name != fw::LoadString(mqd9::IDS_CMP_UNUSED) && name != fw::LoadString(mqd9::IDS_TRACE_SOURCE_NONE) &&
         name.size() > 1;
}

}  // namespace

std::vector<std::string> HtmCommaFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = line.find(',', from);
    fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return fields;
    from = comma + 1;
  }
}

double HtmSamplingMs(int code) { return code >= 0 && code < static_cast<int>(std::size(kSamplingMs)) ? kSamplingMs[code] : 1.0; }

double HtmTimeAxisMs(int code) {
  return code >= 0 && code < static_cast<int>(std::size(kTimeAxisMs)) ? kTimeAxisMs[code] : 1000.0;
}

void HtmDefaultConfig(TRACE_CHANNEL_CONFIG& c) {
  c.analog_count = 3;
  c.digital_count = 2;
  const std::int16_t kinds[] = {1, 1, 1, 2, 2, 0, 0, 0, 0, 0};
  std::copy(std::begin(kinds), std::end(kinds), c.kind);
  c.source[0] = 0x02;
  c.source[1] = 0x10;
  c.source[2] = 0x12;
  c.flag_group[3] = 9;
  c.source[3] = 9;
  c.flag_group[4] = 10;
  c.source[4] = 6;
  c.trigger_flag[4] = 1;
  c.edge[4] = 2;
  c.trigger_level[4] = 10;
  c.sampling_code = 0;
  c.post_trigger = 50;
  c.time_axis_code = 0;
  const std::int16_t amplitudes[] = {2, 2, 2, 0, 0};
  const std::int16_t positions[] = {1, 2, 3, 8, 10};
  for (int i = 0; i < 5; ++i) {
    c.amplitude[i] = amplitudes[i];
    c.position[i] = positions[i];
    c.y_zoom[i] = 0;
    c.y_division[i] = 1;
  }
}

void HtmDefaultParaBlock(STrsPara_Data& b) {
  b = STrsPara_Data{};
  b.word[0] = 0x0240;
  b.word[2] = 0x0010;
  b.word[3] = 0x0200;
  b.word[4] = 0x1000;
  b.word[5] = 0x1200;
  b.word[8] = 0x7669;
  b.word[12] = 50;
}

std::int16_t HtmLevelToAmp(int level, const TRACE_SIGNAL_SOURCE& source) {
  const double scale = source.scale_value;
  const double factor = srvUieScaleFactor(source.scale_text);
  // A table line without a scale (value or factor 0) gives level 0, not a division by zero.
  if (scale == 0.0 || factor == 0.0) return 0;
  return static_cast<std::int16_t>(static_cast<long>(level / (scale * factor) * scale));
}

int HtmParseSignalTable(const std::string& text, std::vector<TRACE_SIGNAL_SOURCE>& table, std::int32_t& count,
                        std::int16_t& list_mode) {
  const std::vector<std::string> lines = PrdText_Lines(text);
  const int trace = FindLine(lines, "[TRACE]");
  const int last = FindLine(lines, "[LAST]");
  if (trace < 0 || last < 0) return mqd9::IDS_UIE_MONTABLE_READ_FAILED;
  if (trace + 3 < static_cast<int>(lines.size())) {
    const int mode = std::atoi(lines[static_cast<std::size_t>(trace + 3)].c_str());
    list_mode = static_cast<std::int16_t>(mode == 1 ? 1 : 0);
  } else {
    list_mode = 0;
  }
  const unsigned long n =
      last + 1 < static_cast<int>(lines.size()) ? std::strtoul(lines[static_cast<std::size_t>(last + 1)].c_str(), nullptr, 16) : 0;
  if (n == 0) {
    table.clear();
    count = 0;
    return 0;
  }
  // The channel helper finds sources among this many records.
  const std::size_t room = std::min<unsigned long>(n + 1, kTraceSignalSourcesMax);
  table.assign(room, TRACE_SIGNAL_SOURCE{});
  count = 0;
  const int analogue = FindLine(lines, "[ANALOGUE]");
  if (analogue < 0) return 0;
  for (std::size_t i = static_cast<std::size_t>(analogue) + 1; i < lines.size() && static_cast<std::size_t>(count) < room;
       ++i) {
    if (!ScanSignalLine(lines[i], table[static_cast<std::size_t>(count)])) break;
    ++count;
  }
  return 0;
}

int HtmParseFlagTable(const std::string& text, std::vector<TRACE_DIGITAL_GROUP>& groups, std::int32_t& count) {
  const std::vector<std::string> lines = PrdText_Lines(text);
  const int g = lines.size() > 1 ? std::atoi(lines[1].c_str()) : 0;
  if (g <= 0) return mqd9::IDS_HTM_FLAG_FILE_DAMAGED;
  const int room = std::min(g, kFlagGroupsMax);
  groups.assign(static_cast<std::size_t>(room), TRACE_DIGITAL_GROUP{});
  count = 0;
  std::vector<std::string> names = lines.size() > 2 ? HtmCommaFields(lines[2]) : std::vector<std::string>{};
  if (names.size() > static_cast<std::size_t>(g)) names.resize(static_cast<std::size_t>(g));
  for (std::string& name : names)
    if (name.size() >= sizeof TRACE_DIGITAL_GROUP{}.group_name) name.resize(sizeof TRACE_DIGITAL_GROUP{}.group_name - 1);
  bool in_group = false;
  int flag = 0;
  for (std::size_t i = 3; i < lines.size() && count < room; ++i) {
    const std::vector<std::string> f = HtmCommaFields(lines[i]);
    const std::string& first = f[0];
    if (!first.empty()) {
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
    PrdSetText(groups[static_cast<std::size_t>(count)].flag_name[flag], f.size() > 2 ? f[2] : std::string());
    if (++flag == kTraceFlagsPerGroup) {
      ++count;
      in_group = false;
    }
  }
  return 0;
}

// ---- The configuration -----------------------------------------------------------------------

CHtmChannelConfig::CHtmChannelConfig(SHtmTrace_Data& trace) : trace_(trace) { BindHelper(); }

void CHtmChannelConfig::BindHelper() {
  channels_.SetSignalTable(trace_.signalTable.data(), trace_.signalCount);
  channels_.SetFlagTable(trace_.flagTable.data(), trace_.flagGroupCount);
  channels_.SetConfig(&trace_.config, &trace_.appliedConfig);
  channels_.SetParamBlock(&trace_.para);
}

void CHtmChannelConfig::SetDefaults(bool block) {
  HtmDefaultConfig(trace_.config);
  if (block) HtmDefaultParaBlock(trace_.para);
}

void CHtmChannelConfig::ReadConfigFile() {
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return;
  const std::string path = win::PathJoin(folder, kConfigFile);
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  c = TRACE_CHANNEL_CONFIG{};
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    TRACE_CHANNEL_CONFIG defaults{};
    HtmDefaultConfig(defaults);
    if (!win::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(&defaults), sizeof defaults))) {
      srvUieWarnBoxId(mqd9::IDS_HTM_CHANNEL_FILE_CREATE_FAILED);
      return;
    }
    SetDefaults(true);
  } else {
    std::string bytes;
    win::ReadFile(path, bytes);
    std::memcpy(static_cast<void*>(&c), bytes.data(), std::min(bytes.size(), sizeof c));
  }
  const int a = c.analog_count, d = c.digital_count;
  if (a < 0 || a > kTraceAnalogMax || d < 0 || d > kTraceDigitalMax || a + d > kTraceChannelRows) {
    srvUieWarnBoxId(mqd9::IDS_HTM_CHANNEL_FILE_DAMAGED);
    SetDefaults(false);
    win::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
  }
  trace_.appliedConfig = c;
  trace_.header.config = c;
}

void CHtmChannelConfig::WriteConfigFile() {
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return;
  const std::string path = win::PathJoin(folder, kConfigFile);
  std::error_code ec;
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  if (!std::filesystem::is_regular_file(path, ec) ||
      !win::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(&c), sizeof c)))
    srvUieWarnBoxId(mqd9::IDS_HTM_CHANNEL_FILE_WRITE_FAILED);
}

// ---- The tables -------------------------------------------------------------------------------

void CHtmChannelConfig::ReadSignalTable() {
  const std::string path = TablePath(kSignalFile);
  std::string text;
  if (path.empty() || !win::ReadFile(path, text)) return;
  std::int16_t mode = 0;
  if (const int message = HtmParseSignalTable(text, trace_.signalTable, trace_.signalCount, mode)) {
    srvUieWarnBoxId(static_cast<fw::UINT>(message));
  } else {
    trace_.config.source_list_mode = mode;
    trace_.header.config.source_list_mode = mode;
  }
  BindHelper();
}

void CHtmChannelConfig::ReadFlagTable() {
  trace_.flagTable.clear();
  trace_.flagGroupCount = 0;
  BindHelper();
  const std::string path = TablePath(kFlagFile);
  std::string text;
  int message = 0;
  if (path.empty()) message = mqd9::IDS_HTM_FLAG_FILE_UNREADABLE;
  else if (!win::ReadFile(path, text)) message = mqd9::IDS_HTM_FLAG_FILE_MISSING;
  else message = HtmParseFlagTable(text, trace_.flagTable, trace_.flagGroupCount);
  if (message) {
    trace_.flagTable.clear();
    trace_.flagGroupCount = 0;
    srvUieWarnBoxId(static_cast<fw::UINT>(message));
  }
  BindHelper();
}

const TRACE_SIGNAL_SOURCE* CHtmChannelConfig::LookupSignalSource(int code) const {
  const int n = std::min<int>(trace_.signalCount, static_cast<int>(trace_.signalTable.size()));
  for (int i = 0; i < n; ++i)
    if (trace_.signalTable[static_cast<std::size_t>(i)].code == code) return &trace_.signalTable[static_cast<std::size_t>(i)];
  return nullptr;
}

std::vector<std::string> CHtmChannelConfig::GetSourceList() const {
  std::vector<std::string> list;
  const std::string none = fw::LoadString(mqd9::IDS_TRACE_NONE);
  const int n = std::min<int>(trace_.signalCount, static_cast<int>(trace_.signalTable.size()));
  for (int i = 0; i < n; ++i) {
    const TRACE_SIGNAL_SOURCE& s = trace_.signalTable[static_cast<std::size_t>(i)];
    const std::string name = PrdGetText(s.name);
    if (name == none || name.size() <= 1) continue;
    if (trace_.config.source_list_mode != 1 && s.kind != 1 && s.kind != 3) continue;
    list.push_back(name);
  }
  return list;
}

std::vector<std::string> CHtmChannelConfig::GetGroupList() const {
  std::vector<std::string> list;
  for (int g = 0; g < trace_.flagGroupCount; ++g) {
    const std::string name = PrdGetText(trace_.flagTable[static_cast<std::size_t>(g)].group_name);
    if (!name.empty()) list.push_back(name);
  }
  return list;
}

bool CHtmChannelConfig::GetFlagName(int group, int bit, std::string& name) const {
  name.clear();
  if (group < 0 || group >= trace_.flagGroupCount || bit < 0 || bit >= kTraceFlagsPerGroup) return false;
  name = PrdGetText(trace_.flagTable[static_cast<std::size_t>(group)].flag_name[kTraceFlagsPerGroup - 1 - bit]);
  return true;
}

bool CHtmChannelConfig::FlagListed(int group, int bit) const {
  std::string name;
  return GetFlagName(group, bit, name) && NamedFlag(name);
}

std::vector<std::string> CHtmChannelConfig::GetFlagList(int group) const {
  std::vector<std::string> list;
  std::string name;
  for (int bit = 0; bit < kTraceFlagsPerGroup; ++bit)
    if (FlagListed(group, bit) && GetFlagName(group, bit, name)) list.push_back(name);
  return list;
}

int CHtmChannelConfig::FlagBitToIndex(int group, int bit) const {
  int index = 0;
  for (int b = 0; b < std::min(bit, kTraceFlagsPerGroup); ++b)
    if (FlagListed(group, b)) ++index;
  return index;
}

int CHtmChannelConfig::FlagIndexToBit(int group, int position) const {
  int at = 0;
  for (int bit = 0; bit < kTraceFlagsPerGroup; ++bit)
    if (FlagListed(group, bit) && at++ == position) return bit;
  return 0;
}

// ---- The parameter block ----------------------------------------------------------------------

void CHtmChannelConfig::BuildParaBlock() {
  ReadSignalTable();
  ReadFlagTable();
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  STrsPara_Data& b = trace_.para;
  b = STrsPara_Data{};
  for (int w = kWordChannels; w < kWordChannels + kTraceAnalogMax; ++w) b.word[w] = 0xFF00;
  for (int w = kWordLines; w < kWordLines + 4; ++w) b.word[w] = 0xFFFF;
  b.word[kWordPara1] = static_cast<std::uint16_t>(c.sampling_code & 0x0F);
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.trigger_flag[row] == 0) continue;
    const int src = c.kind[row] == kTraceChannelAnalog ? 1 : c.kind[row] == kTraceChannelDigital ? 2 : 0;
    if (src == 0) continue;
    b.word[kWordPara1] = static_cast<std::uint16_t>((b.word[kWordPara1] & ~kTrgSrcMask) | (src << kTrgSrcShift));
  }
  int a = 0, d = 0;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.kind[row] == kTraceChannelAnalog && a < kTraceAnalogMax) {
      if (c.trigger_flag[row] != 0) {
        std::uint16_t& w0 = b.word[kWordPara1];
        w0 = static_cast<std::uint16_t>((w0 & 0x1FFF) | (a << kAtrgChShift));
        if (c.edge[row] == 1) w0 |= kAtrgEdg;
        else if (c.edge[row] == 2) w0 = static_cast<std::uint16_t>(w0 & ~kAtrgEdg);
        const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[row]);
        const int level = row < kTraceAnalogMax ? c.trigger_level[row] : 0;
        b.word[kWordAnalogLevel] = static_cast<std::uint16_t>(s ? HtmLevelToAmp(level, *s) : 0);
      }
      std::uint16_t& w = b.word[kWordChannels + a];
      w = static_cast<std::uint16_t>((w & 0xFF0C) | (c.function[a] & 0x03) | ((c.low_pass[a] & 0x0F) << 4));
      w = static_cast<std::uint16_t>((w & 0x00FF) | (c.source[row] << 8));
      ++a;
    } else if (c.kind[row] == kTraceChannelDigital && d < kHtmDigitalLines) {
      if (c.trigger_flag[row] != 0) {
        const int e = c.edge[row];
        if (e == 3 || e == 4) b.word[kWordLevel] |= static_cast<std::uint16_t>(1u << d);
        if (e == 4) b.word[kWordLevel] |= static_cast<std::uint16_t>(0x100u << d);
        if (e == 1 || e == 2) b.word[kWordEdge] |= static_cast<std::uint16_t>(1u << d);
        if (e == 1) b.word[kWordEdge] |= static_cast<std::uint16_t>(0x100u << d);
      }
      const int group = c.flag_group[row];
      const int bit = FlagIndexToBit(group, FlagBitToIndex(group, c.source[row]));
      SetLineByte(b, d, static_cast<std::uint8_t>(((group & 0x0F) << 4) | (bit & 0x0F)));
      ++d;
    }
  }
  b.word[kWordPost] = static_cast<std::uint16_t>(c.post_trigger);
  trace_.repeatMode = c.trigger_mode;
}

void CHtmChannelConfig::ParaBlockToConfig() {
  ReadSignalTable();
  ReadFlagTable();
  const std::int16_t list_mode = trace_.config.source_list_mode;
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  c = TRACE_CHANNEL_CONFIG{};
  c.source_list_mode = list_mode;
  const STrsPara_Data& b = trace_.para;
  const int trgsrc = (b.word[kWordPara1] & kTrgSrcMask) >> kTrgSrcShift;
  const int atrgch = b.word[kWordPara1] >> kAtrgChShift;
  const bool rising = (b.word[kWordPara1] & kAtrgEdg) != 0;
  int rows = 0, trigger_row = -1;
  for (int slot = 0; slot < kTraceAnalogMax && rows < kTraceChannelRows; ++slot) {
    const std::uint16_t w = b.word[kWordChannels + slot];
    if ((w >> 8) == kUnused) continue;
    c.kind[rows] = kTraceChannelAnalog;
    c.source[rows] = static_cast<std::uint8_t>(w >> 8);
    ++c.analog_count;
    if (trgsrc == 1 && atrgch == slot) {
      c.trigger_flag[rows] = 1;
      c.edge[rows] = rising ? 1 : 2;
      trigger_row = rows;
    }
    ++rows;
  }
  for (int line = 0; line < kHtmDigitalLines && rows < kTraceChannelRows; ++line) {
    const std::uint8_t v = LineByte(b, line);
    if (v == kUnused) continue;
    c.kind[rows] = kTraceChannelDigital;
    c.source[rows] = v & 0x0F;
    c.flag_group[rows] = v >> 4;
    ++c.digital_count;
    if (b.word[kWordLevel] & (1u << line)) {
      c.trigger_flag[rows] = 2;
      c.edge[rows] = (b.word[kWordLevel] & (0x100u << line)) ? 4 : 3;
    } else if (b.word[kWordEdge] & (1u << line)) {
      c.trigger_flag[rows] = 2;
      c.edge[rows] = (b.word[kWordEdge] & (0x100u << line)) ? 1 : 2;
    }
    ++rows;
  }
  for (int k = 0; k < kTraceAnalogMax; ++k) {
    c.function[k] = static_cast<std::int16_t>(b.word[kWordChannels + k] & 0x03);
    c.low_pass[k] = static_cast<std::int16_t>((b.word[kWordChannels + k] >> 4) & 0x0F);
  }
  // The level belongs to the row that took the trigger slot (the same row as
  // the slot's number when the block's channels have no gap).
  if (trigger_row >= 0) {
    const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[trigger_row]);
    const double factor = s ? srvUieScaleFactor(s->scale_text) : 0.0;
    const std::uint16_t raw = Swap(b.word[kWordAnalogLevel]);
    c.trigger_level[trigger_row] = static_cast<std::int16_t>(static_cast<long>((raw + (factor != 1.0 ? 1 : 0)) * factor));
    c.print_trigger_value = static_cast<std::int16_t>(b.word[kWordAnalogLevel]);
  }
  c.post_trigger = static_cast<std::int16_t>(b.word[kWordPost]);
  c.sampling_code = static_cast<std::int16_t>(b.word[kWordPara1] & 0x0F);
  trace_.header.config = c;
}

TrgSourceSettings CHtmChannelConfig::TriggerSettings() const {
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  TrgSourceSettings s;
  bool any_digital = false;
  int analog_number = 0, line = 0;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.kind[row] == kTraceChannelAnalog) {
      ++analog_number;
      if (c.trigger_flag[row] == 0 || s.analog_channel != 0) continue;
      s.analog_channel = static_cast<std::int16_t>(analog_number);
      if (const TRACE_SIGNAL_SOURCE* src = LookupSignalSource(c.source[row])) {
        s.spare = static_cast<std::int16_t>(src->scale_value);
        s.signed_flag = src->sign_word;
        s.level = HtmLevelToAmp(row < kTraceAnalogMax ? c.trigger_level[row] : 0, *src);
      }
      s.edge = c.edge[row] == 1 ? 1 : 0;
    } else if (c.kind[row] == kTraceChannelDigital) {
      any_digital = true;
      if (line < kTraceDigitalMax) {
        const int e = c.edge[row];
        s.lines[static_cast<std::size_t>(line)] = e != 0 ? 1 : 0;
        s.kinds[static_cast<std::size_t>(line)] = e >= 1 && e <= 4 ? kDigitalConditions[e] : kDigitalConditions[0];
      }
      ++line;
    }
  }
  for (int l = line; l < kTraceDigitalMax; ++l) s.kinds[static_cast<std::size_t>(l)] = kDigitalConditions[0];
  s.post_trigger = s.analog_channel != 0 || any_digital ? c.post_trigger : 0;
  s.digital_channel = kTrgChannels;
  return s;
}

void CHtmChannelConfig::WriteSourceInf() const {
  const TrgSourceSettings s = TriggerSettings();
  ::WriteSourceInf(s.analog_channel, s.spare, s.signed_flag, s.level, s.edge, s.post_trigger, s.digital_channel,
                   s.lines.data(), s.kinds.data());
}

// ---- Channel counts ---------------------------------------------------------------------------

void CHtmChannelConfig::ChangeChannelCounts(int analog, int digital) {
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  analog = std::clamp(analog, 0, kTraceAnalogMax);
  digital = std::clamp(digital, 0, kTraceDigitalMax);
  const int a0 = std::clamp<int>(c.analog_count, 0, kTraceAnalogMax);
  const int d0 = std::clamp<int>(c.digital_count, 0, kTraceDigitalMax);
  if (analog == c.analog_count && digital == c.digital_count) return;
  trace_.appliedConfig = c;
  const TRACE_CHANNEL_CONFIG& old = trace_.appliedConfig;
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
  for (int i = std::min(a0, analog); i < kTraceChannelRows; ++i) reset(i);
  c.analog_count = static_cast<std::int16_t>(analog);
  c.digital_count = static_cast<std::int16_t>(digital);
  for (int i = 0; i < kTraceChannelRows; ++i)
    c.kind[i] = i < analog ? kTraceChannelAnalog : i < analog + digital ? kTraceChannelDigital : kTraceChannelUnused;
  for (int i = std::min(a0, analog); i < analog + digital; ++i) {
    if (i < analog) {
      if (i < a0) copy(i, i);
    } else if (i < analog + d0) {
      copy(i, i + (a0 - analog));
    }
  }
}
