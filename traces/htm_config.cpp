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

}  // namespace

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
  const int trace = TraceFindLine(lines, "[TRACE]");
  const int last = TraceFindLine(lines, "[LAST]");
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
  const int analogue = TraceFindLine(lines, "[ANALOGUE]");
  if (analogue < 0) return 0;
  for (std::size_t i = static_cast<std::size_t>(analogue) + 1; i < lines.size() && static_cast<std::size_t>(count) < room;
       ++i) {
    if (!TraceScanSignalLine(lines[i], table[static_cast<std::size_t>(count)])) break;
    ++count;
  }
  return 0;
}

// ---- The configuration -----------------------------------------------------------------------

CHtmChannelConfig::CHtmChannelConfig(SHtmTrace_Data& trace)
    : CTraceChannelTables(trace, {0, false, 0, 1}), trace_(trace) {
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
  const std::string path = TraceTablePath(kSignalFile);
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

