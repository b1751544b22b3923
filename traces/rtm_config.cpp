// The real-time trace's configuration file, signal table, times, parameter
// block and trigger settings (traces/rtm_config.h).
#include "traces/rtm_config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "link/files/text_files.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {

// Milliseconds per sample, indexed by `sampling_code`: code 0 is 1 ms, code 7 is 200 ms.
constexpr int kRtmSamplingTable[kRtmSamplingCodes] = {1, 2, 5, 10, 20, 50, 100, 200};
// Width of the time axis in milliseconds, indexed by `time_axis_code`: the default code 2 is 500
// ms.
constexpr int kRtmTimeAxisTable[kRtmTimeAxisCodes] = {100, 200, 500, 1000, 2000, 5000, 10000, 20000};
// Answers for a code outside the tables. They are ordinary table values (codes 5 and 0), so a
// caller cannot tell a bad code from the result.
constexpr int kRtmSamplingOther = 50;
constexpr int kRtmTimeAxisOther = 100;

constexpr const char* kRtmConfigFile = "V9_MNTWAVE.DAT";
constexpr const char* kRtmSignalFile = "V9_LTRSPRM.MNT";

// Words of the parameter block and their fields (platform/qli/qli_records.h).
constexpr int kRtmWordPara1 = qli_rec::kTraceWordPara1, kRtmWordLevel = qli_rec::kTraceWordLevel,
              kRtmWordEdge = qli_rec::kTraceWordEdge, kRtmWordChannels = qli_rec::kTraceWordChannels,
              kRtmWordLines = qli_rec::kTraceWordLines, kRtmWordPost = qli_rec::kTraceWordPost,
              kRtmWordAnalogLevel = qli_rec::kTraceWordAnalogLevel;
constexpr std::uint16_t kRtmRealTimeBit = qli_rec::kTraceRealTime.Mask();
constexpr std::uint16_t kRtmSamplingOnBit = qli_rec::kTraceSamplingOn.Mask();
constexpr std::uint16_t kRtmRisingBit = qli_rec::kTraceAnalogRising.Mask();
// The engine's digital condition codes by grid condition 0..4 (10: none).
constexpr std::int16_t kRtmDigitalCodes[] = {10, 0, 1, 7, 8};

// The rows of the signal table the analogue source list offers from.
constexpr int kRtmSourceRows = 63;

// The spin ranges of the position column by row kind.
constexpr int kRtmAnalogPosLow = -32758, kRtmAnalogPosHigh = 32766, kRtmDigitalPosLow = 0, kRtmDigitalPosHigh = 20;
// The highest trigger condition of an analogue and of a digital row.
constexpr int kRtmAnalogEdgeHigh = 2, kRtmDigitalEdgeHigh = 4;

// Empty when the module folder is unknown; reading and writing the configuration both treat that
// as failure.
std::string RtmConfigPath() {
  const std::string folder = srvUieModuleFolder();
  return folder.empty() ? std::string() : win::PathJoin(folder, kRtmConfigFile);
}

// The file is the raw memory image of the record, and ReadChannelConfig copies it straight back.
// Any change to the layout of TRACE_CHANNEL_CONFIG therefore changes the file format.
bool RtmWriteRecord(const std::string& path, const TRACE_CHANNEL_CONFIG& c) {
  return win::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(&c), sizeof c));
}

// A number of a [TRACE] line, or `fallback` outside [low, high].
std::int16_t RtmTraceValue(const std::vector<std::string>& lines, int at, int low, int high, int fallback) {
  if (at < 0 || at >= static_cast<int>(lines.size())) return static_cast<std::int16_t>(fallback);
  // Text without a number reads as 0, which gives the fallback where `low` is 1 but counts as a
  // valid 0 for the list mode.
  const long v = std::strtol(lines[static_cast<std::size_t>(at)].c_str(), nullptr, 10);
  return static_cast<std::int16_t>(v >= low && v <= high ? v : fallback);
}

}  // namespace

double RtmSamplingMs(int code) {
  return code >= 0 && code < kRtmSamplingCodes ? kRtmSamplingTable[code] : kRtmSamplingOther;
}

double RtmTimeAxisMs(int code) {
  return code >= 0 && code < kRtmTimeAxisCodes ? kRtmTimeAxisTable[code] : kRtmTimeAxisOther;
}

// Sets only the fields named here and leaves the rest as they were, so a caller wanting pure
// defaults passes a cleared record. RtmResetConfig relies on this to keep the triggers that still
// fit.
void RtmDefaultConfig(TRACE_CHANNEL_CONFIG& c) {
  c.analog_count = 3;
  c.digital_count = 2;
  const std::int16_t kinds[kTraceChannelRows] = {1, 1, 1, 2, 2, 0, 0, 0, 0, 0};
  std::copy(std::begin(kinds), std::end(kinds), c.kind);
  // Only the first five rows get a source: three analogue signal codes, then two flag positions
  // that belong to the groups 9 and 10 set below.
  const std::uint8_t sources[] = {0x02, 0x10, 0x12, 0x09, 0x06};
  std::copy(std::begin(sources), std::end(sources), c.source);
  c.flag_group[3] = 9;
  c.flag_group[4] = 10;
  c.sampling_code = 0;
  c.post_trigger = 0;
  c.time_axis_code = 2;
  const std::int16_t amplitudes[] = {2, 2, 2, 0, 0};
  const std::int16_t positions[] = {1, 2, 3, 8, 10};
  for (int i = 0; i < kTraceAnalogMax; ++i) {
    c.amplitude[i] = amplitudes[i];
    c.position[i] = positions[i];
    c.y_zoom[i] = 0;
    // Must be above 0, or RtmConfigUsable would reject the analogue row.
    c.y_division[i] = 1;
  }
}

// Repairs a damaged record in place: layout, sources and scaling return to the defaults, while
// edges and trigger flags survive where they suit the row's new kind. A row that was digital with
// edge 4 and is now analogue (highest 2) loses both.
void RtmResetConfig(TRACE_CHANNEL_CONFIG& c) {
  RtmDefaultConfig(c);
  // A condition the row's kind does not have goes, with the row's trigger.
  for (int r = 0; r < kTraceChannelRows; ++r) {
    const int highest = c.kind[r] == kTraceChannelAnalog    ? kRtmAnalogEdgeHigh
                        : c.kind[r] == kTraceChannelDigital ? kRtmDigitalEdgeHigh
                                                            : -1;
    // Unused rows (-1) are skipped. A trigger flag left on one has no effect, as the code that
    // reads the flags also checks the kind.
    if (highest < 0 || (c.edge[r] >= 0 && c.edge[r] <= highest)) continue;
    c.edge[r] = 0;
    c.trigger_flag[r] = 0;
  }
}

// The three channel words carry the default analogue sources 0x02, 0x10 and 0x12 of
// RtmDefaultConfig in their upper bytes, so the two sets of defaults have to change together.
void RtmDefaultParaBlock(STrsPara_Data& b) {
  b = STrsPara_Data{};
  b.word[kRtmWordPara1] = 0x00C8;
  b.word[kRtmWordChannels + 0] = 0x0200;
  b.word[kRtmWordChannels + 1] = 0x1000;
  b.word[kRtmWordChannels + 2] = 0x1200;
  b.word[kRtmWordLines] = 0x7669;
}

bool RtmConfigUsable(const TRACE_CHANNEL_CONFIG& c) {
  // The unsigned cast lets one comparison catch negative counts too: -1 becomes 65535 and fails
  // the maximum.
  const auto a = static_cast<std::uint16_t>(c.analog_count), d = static_cast<std::uint16_t>(c.digital_count);
  if (a > kTraceAnalogMax || d > kTraceDigitalMax) return false;
  if (c.sampling_code < 0 || c.sampling_code >= kRtmSamplingCodes || c.post_trigger < 0) return false;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    // Rows must lie in one order without gaps: analogue, digital, unused. With counts 3 and 2,
    // rows 0 to 2 are analogue, 3 and 4 digital, and the rest unused.
    const std::int16_t want = r < a ? kTraceChannelAnalog : r < a + d ? kTraceChannelDigital : kTraceChannelUnused;
    if (c.kind[r] != want) return false;
    if (want == kTraceChannelAnalog) {
      if (c.edge[r] < 0 || c.edge[r] > kRtmAnalogEdgeHigh || c.position[r] < kRtmAnalogPosLow || c.position[r] > kRtmAnalogPosHigh)
        return false;
      if (r < kTraceAnalogMax && c.y_division[r] <= 0) return false;
    } else if (want == kTraceChannelDigital) {
      // In a digital row `source` is a flag position within its group, hence the different bound
      // from an analogue row's signal code.
      if (c.source[r] >= kTraceFlagsPerGroup || c.edge[r] < 0 || c.edge[r] > kRtmDigitalEdgeHigh || c.position[r] < kRtmDigitalPosLow ||
          c.position[r] > kRtmDigitalPosHigh)
        return false;
    }
  }
  return true;
}

// Converts a trigger level to the engine's units as |level| * scale / limit, with the limit chosen
// by the level's sign. The level enters by magnitude, so a negative result comes from the signs of
// the table values. For example, level 50 with scale 1000 and limit 200 gives 250.
std::int16_t RtmLevelToEngine(int level, const TRACE_SIGNAL_SOURCE& s) {
  const double limit = level < 0 ? s.negative_divisor : s.positive_divisor;
  // A table row without a limit gives level 0, not a division by zero.
  if (limit == 0.0 || !std::isfinite(limit)) return 0;
  const double v = std::abs(level) * static_cast<double>(s.scale_value) / limit;
  // Clamping comes before the casts because converting an out-of-range double to an integer is
  // undefined; the fraction is then cut off.
  return static_cast<std::int16_t>(static_cast<long>(std::clamp(v, -32768.0, 32767.0)));
}

// Returns false only when the number under [LAST] yields zero. A missing [TRACE] or [LAST] section
// adds a message but still returns true, and without [TRACE] the caller's preset `values` stay.
// The table is replaced only once a usable [LAST] number is found.
bool RtmParseSignalTable(const std::string& text, std::vector<TRACE_SIGNAL_SOURCE>& table, std::int32_t& count,
                         SRtmTableValues& values, std::vector<int>& messages) {
  const std::vector<std::string> lines = PrdText_Lines(text);
  if (const int trace = TraceFindLine(lines, "[TRACE]"); trace >= 0) {
    values.engineBlock = RtmTraceValue(lines, trace + 1, 1, 5000, 100);
    values.pollMs = RtmTraceValue(lines, trace + 2, 1, 5000, 50);
    values.listMode = RtmTraceValue(lines, trace + 3, 0, 1, 0);
    values.listModeRead = true;
  } else {
    messages.push_back(mqd9::IDS_UIE_MONTABLE_READ_FAILED);
  }
  const int last = TraceFindLine(lines, "[LAST]");
  if (last < 0) {
    messages.push_back(mqd9::IDS_UIE_MONTABLE_READ_FAILED);
    return true;
  }
  // The number is hexadecimal, cut to its low byte, and is the last index rather than a count:
  // "1F" gives 31 and so 32 rows, while "100" gives 0 and fails.
  const unsigned long n = last + 1 < static_cast<int>(lines.size())
                              ? std::strtoul(lines[static_cast<std::size_t>(last + 1)].c_str(), nullptr, 16) & 0xFF
                              : 0;
  if (n == 0) return false;
  // Invalidates every pointer into the former rows.
  table.assign(n + 1, TRACE_SIGNAL_SOURCE{});
  count = 0;
  const int analogue = TraceFindLine(lines, "[ANALOGUE]");
  if (analogue < 0) return true;
  for (std::size_t i = static_cast<std::size_t>(analogue) + 1; i < lines.size() && count < static_cast<int>(n + 1); ++i) {
    // The first line that does not scan ends the list. `count` then holds the rows really read,
    // and the table's remaining rows stay empty.
    if (!TraceScanSignalLine(lines[i], table[static_cast<std::size_t>(count)])) break;
    ++count;
  }
  return true;
}

// ---- The configuration ------------------------------------------------------------------------

CRtmChannelConfig::CRtmChannelConfig(SRtmTrace_Data& trace)
    : CTraceChannelTables(trace, {kTraceFlagsPerGroup, true, kRtmSourceRows, 2}), trace_(trace) {
  channels_.SetParamBlock(&trace_.para);
}

// Loads the configuration, creating the file with defaults when it is absent and repairing it when
// its content is unusable; both cases return true. False means there is no module folder or the
// new file could not be written, and then the applied and header copies are not touched.
bool CRtmChannelConfig::ReadChannelConfig() {
  const std::string path = RtmConfigPath();
  if (path.empty()) return false;
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  c = TRACE_CHANNEL_CONFIG{};
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    TRACE_CHANNEL_CONFIG defaults{};
    RtmDefaultConfig(defaults);
    if (!RtmWriteRecord(path, defaults)) {
      srvUieWarnBoxId(mqd9::IDS_RTM_CHANNEL_FILE_CREATE_FAILED);
      return false;
    }
    c = defaults;
    SetDefaultTraceParameter();
  } else {
    std::string bytes;
    win::ReadFile(path, bytes);
    // At most one record is copied. After a short or unreadable file, the missing bytes keep the
    // zeros set above, and RtmConfigUsable judges the result.
    std::memcpy(static_cast<void*>(&c), bytes.data(), std::min(bytes.size(), sizeof c));
    if (!RtmConfigUsable(c)) {
      srvUieWarnBoxId(mqd9::IDS_RTM_CHANNEL_FILE_DAMAGED);
      RtmResetConfig(c);
      RtmWriteRecord(path, c);
    }
  }
  trace_.appliedConfig = c;
  trace_.header.config = c;
  return true;
}

bool CRtmChannelConfig::WriteChannelConfig() {
  const std::string path = RtmConfigPath();
  std::error_code ec;
  // Only an existing file is overwritten; creating it is left to ReadChannelConfig. A file deleted
  // meanwhile therefore gives the warning and false.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec) || !RtmWriteRecord(path, trace_.config)) {
    srvUieWarnBoxId(mqd9::IDS_RTM_CHANNEL_FILE_WRITE_FAILED);
    return false;
  }
  return true;
}

// ---- The tables -------------------------------------------------------------------------------

bool CRtmChannelConfig::ReadSignalTable() {
  const std::string path = TraceTablePath(kRtmSignalFile);
  std::string text;
  // A missing or unreadable table is no error here: the signals and times already held stay in
  // use, without a message.
  if (path.empty() || !win::ReadFile(path, text)) return true;
  // Preset with the current times, so a table without a [TRACE] section does not change them.
  SRtmTableValues values;
  values.engineBlock = trace_.engineBlock;
  values.pollMs = trace_.pollMs;
  std::vector<int> messages;
  const bool read = RtmParseSignalTable(text, trace_.signalTable, trace_.signalCount, values, messages);
  for (int m : messages) srvUieWarnBoxId(static_cast<fw::UINT>(m));
  trace_.engineBlock = values.engineBlock;
  trace_.pollMs = values.pollMs;
  if (values.listModeRead) {
    trace_.config.source_list_mode = values.listMode;
    trace_.header.config.source_list_mode = values.listMode;
  }
  BindHelper();
  return read;
}

bool CRtmChannelConfig::ReadDigitalFlagTable() {
  ReadFlagTable();
  // Success means that flag groups are held after the read; what ReadFlagTable itself returns is
  // not used.
  return trace_.flagGroupCount > 0;
}

std::vector<std::string> CRtmChannelConfig::BuildChoiceList(int kind, int group) const {
  switch (kind) {
    case 0: return GetGroupList();
    case 1: return GetFlagList(group);
    case 2: return GetSourceList();
    default: return {};
  }
}

// Repairs as well as reads: a code outside the table is set to 0 in both the configuration and the
// header, giving 100 ms instead of passing the bad code on.
double CRtmChannelConfig::GetTimeAxisWidth() {
  const int code = trace_.config.time_axis_code;
  if (code < 0 || code >= kRtmTimeAxisCodes) {
    trace_.config.time_axis_code = 0;
    trace_.header.config.time_axis_code = 0;
  }
  return RtmTimeAxisMs(trace_.config.time_axis_code);
}

// ---- The run's settings -----------------------------------------------------------------------

bool CRtmChannelConfig::BothTriggerKinds() const {
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  bool analog = false, digital = false;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    if (c.trigger_flag[r] == 0) continue;
    analog = analog || c.kind[r] == kTraceChannelAnalog;
    digital = digital || c.kind[r] == kTraceChannelDigital;
  }
  return analog && digital;
}

// Rebuilds the engine's block from zero out of the configuration. Both tables are read again
// first, because the flag positions below are translated through them; the call can thus show
// table warnings and change the poll time and engine block size.
void CRtmChannelConfig::BuildTraceParameter() {
  ReadSignalTable();
  ReadDigitalFlagTable();
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  STrsPara_Data& b = trace_.para;
  b = STrsPara_Data{};
  std::uint16_t& w0 = b.word[kRtmWordPara1];
  // The block's sampling codes start three higher: code 0 (1 ms) is written as 3, code 7 as 10. An
  // invalid code leaves the field at zero.
  if (c.sampling_code >= 0 && c.sampling_code < kRtmSamplingCodes) w0 = static_cast<std::uint16_t>(c.sampling_code + 3);
  w0 = static_cast<std::uint16_t>((w0 & ~kRtmSamplingOnBit) | kRtmRealTimeBit);
  for (int r = 0; r < kTraceChannelRows; ++r) {
    if (c.trigger_flag[r] == 0) continue;
    // The field holds one trigger kind, so the last flagged row decides; BothTriggerKinds tells
    // when flags of both kinds are set.
    if (c.kind[r] == kTraceChannelAnalog) w0 = qli_rec::kTraceTriggerSource.With(w0, qli_rec::kTraceTriggerAnalog);
    else if (c.kind[r] == kTraceChannelDigital) w0 = qli_rec::kTraceTriggerSource.With(w0, qli_rec::kTraceTriggerDigital);
  }
  int d = 0, line = 0;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    if (c.kind[r] == kTraceChannelAnalog && d < kTraceAnalogMax) {
      if (c.trigger_flag[r] != 0) {
        // `d` counts the analogue rows passed so far, so this is the channel's place among them,
        // starting at 0.
        w0 = qli_rec::kTraceAnalogChannel.With(w0, static_cast<unsigned>(d));
        if (c.edge[r] == 1) w0 |= kRtmRisingBit;
        else w0 = static_cast<std::uint16_t>(w0 & ~kRtmRisingBit);
        // The level is not passed through the block; PrepareTriggerSearch hands it over in its
        // settings.
        b.word[kRtmWordAnalogLevel] = 0;
      }
      b.word[kRtmWordChannels + d] = static_cast<std::uint16_t>(
          qli_rec::kTraceChannelFilter.With(0, static_cast<unsigned>(c.low_pass[d])) |
          qli_rec::kTraceChannelFunction.With(0, static_cast<unsigned>(c.function[d])) |
          qli_rec::kTraceChannelItem.With(0, c.source[r]));
      ++d;
    } else if (c.kind[r] == kTraceChannelDigital) {
      if (c.trigger_flag[r] != 0 && line < kRtmDigitalLines) {
        const int e = c.edge[r];
        // Conditions 3 and 4 test a line's level, 1 and 2 its edge. The first mask selects the
        // line, the second adds the high or rising sense: 4 sets both level masks, 3 only the
        // first; 1 and 2 do the same in the edge word.
        if (e == 3 || e == 4) b.word[kRtmWordLevel] |= qli_rec::TraceLineTaken(line).Mask();
        if (e == 4) b.word[kRtmWordLevel] |= qli_rec::TraceLineHigh(line).Mask();
        if (e == 1 || e == 2) b.word[kRtmWordEdge] |= qli_rec::TraceLineTaken(line).Mask();
        if (e == 1) b.word[kRtmWordEdge] |= qli_rec::TraceLineHigh(line).Mask();
      }
      if (line < kRtmDigitalLines) {
        const int group = c.flag_group[r];
        const int bit = FlagIndexToPosition(group, FlagPositionToIndex(group, c.source[r]));
        const unsigned value = qli_rec::kTraceLineSignal.With(0, static_cast<unsigned>(group)) |
                               qli_rec::kTraceLineBit.With(0, static_cast<unsigned>(bit));
        std::uint16_t& w = b.word[qli_rec::TraceLineWord(line)];
        // Replaces only this line's part of the word, keeping what another line has already stored
        // there.
        w = qli_rec::TraceLineByte(line).With(w, value);
      }
      ++line;
    }
  }
  b.word[kRtmWordPost] = static_cast<std::uint16_t>(c.post_trigger);
}

// Turns the rows into the settings of the trigger search. The first flagged analogue row supplies
// channel, level and edge; the channel counts from 1, so 0 means none. If row 1 of three analogue
// rows is flagged, the channel is 2.
TrgSourceSettings CRtmChannelConfig::PrepareTriggerSearch() const {
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  TrgSourceSettings s;
  // Stays -1 without an analogue trigger; otherwise it becomes 1 for condition 1 and 0 for the
  // others.
  s.edge = -1;
  bool any_digital = false;
  int analog = 0, line = 0;
  for (int r = 0; r < kTraceChannelRows; ++r) {
    if (c.kind[r] == kTraceChannelAnalog) {
      ++analog;
      if (c.trigger_flag[r] == 0 || s.analog_channel != 0) continue;
      s.analog_channel = static_cast<std::int16_t>(analog);
      if (const TRACE_SIGNAL_SOURCE* src = LookupSignalSource(c.source[r])) {
        s.spare = static_cast<std::int16_t>(src->scale_value & 0xFFFF);
        s.signed_flag = src->sign_word;
        s.level = RtmLevelToEngine(r < kTraceAnalogMax ? c.trigger_level[r] : 0, *src);
      }
      s.edge = c.edge[r] == 1 ? 1 : 0;
    } else if (c.kind[r] == kTraceChannelDigital) {
      any_digital = true;
      if (line < kRtmDigitalLines) {
        const int e = c.edge[r];
        const bool on = e >= 1 && e <= 4;
        s.lines[static_cast<std::size_t>(line)] = on ? 1 : 0;
        // Conditions 1, 2, 3 and 4 become the engine codes 0, 1, 7 and 8; anything else becomes
        // 10, no condition.
        s.kinds[static_cast<std::size_t>(line)] = kRtmDigitalCodes[on ? e : 0];
      }
      ++line;
    }
  }
  // Lines without a row need the code for no condition explicitly, since 0 is a real condition to
  // the engine.
  for (int l = line; l < kRtmDigitalLines; ++l) s.kinds[static_cast<std::size_t>(l)] = kRtmDigitalCodes[0];
  // The post-trigger amount counts only with an analogue trigger or at least one digital row,
  // whether or not that row has a condition.
  s.post_trigger = s.analog_channel != 0 || any_digital ? c.post_trigger : 0;
  s.digital_channel = kTrgChannels;
  return s;
}
