/*
 * Holds the historical trace's configuration and translates it between three forms: the rows the
 * user edits, the parameter block the amplifier takes, and the trigger settings of the trace
 * engine. The configuration is loaded from and saved to a file in the module folder, and defaults
 * are put in when that file is missing or its counts are out of range. BuildParaBlock and
 * ParaBlockToConfig are the two directions between rows and block; both read the signal and flag
 * tables again first, because sources, levels and flag bits are looked up there. The methods work
 * on the shared trace data handed to the constructor and keep its file header in step when a
 * configuration is loaded or decoded.
 */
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

// Indexed by the sampling code: code 0 is 0.1 ms, code 3 is 1 ms. The order is part of the stored
// configuration, so entries must not be moved.
constexpr double kSamplingMs[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200};
constexpr double kTimeAxisMs[] = {10, 20, 50, 62.5, 100, 125, 200, 250, 500, 1000, 2000, 5000, 10000, 20000};

constexpr const char* kConfigFile = "V9_HIMWAVE.DAT";
constexpr const char* kSignalFile = "V9_LTRSPRM.MNT";

// Words of the parameter block and their fields (platform/qli/qli_records.h).
constexpr int kWordPara1 = qli_rec::kTraceWordPara1, kWordLevel = qli_rec::kTraceWordLevel,
              kWordEdge = qli_rec::kTraceWordEdge, kWordChannels = qli_rec::kTraceWordChannels,
              kWordLines = qli_rec::kTraceWordLines, kWordPost = qli_rec::kTraceWordPost,
              kWordAnalogLevel = qli_rec::kTraceWordAnalogLevel;
constexpr std::uint16_t kAtrgEdg = qli_rec::kTraceAnalogRising.Mask();
// Marks an analogue slot or a digital line that is not in use; ParaBlockToConfig skips these.
constexpr std::uint8_t kUnused = qli_rec::kTraceUnused;

// The condition kinds of the engine's digital search by edge 1..4; 10 none.
constexpr std::int16_t kDigitalConditions[] = {10, 0, 1, 7, 8};

// Exchanges the two bytes: 0x1234 becomes 0x3412.
std::uint16_t Swap(std::uint16_t w) { return static_cast<std::uint16_t>((w >> 8) | (w << 8)); }

std::uint8_t LineByte(const STrsPara_Data& b, int line) {
  return static_cast<std::uint8_t>(qli_rec::TraceLineByte(line).Of(b.word[qli_rec::TraceLineWord(line)]));
}
// Changes only this line's byte; the rest of the word belongs to another line and is kept.
void SetLineByte(STrsPara_Data& b, int line, std::uint8_t value) {
  std::uint16_t& w = b.word[qli_rec::TraceLineWord(line)];
  w = qli_rec::TraceLineByte(line).With(w, value);
}

}  // namespace

// Codes can come from a file or from the amplifier, so one outside the table gives 1 ms instead of
// reading past its end: 10 is the last valid code, 11 already gives 1.0.
double HtmSamplingMs(int code) { return code >= 0 && code < static_cast<int>(std::size(kSamplingMs)) ? kSamplingMs[code] : 1.0; }

double HtmTimeAxisMs(int code) {
  return code >= 0 && code < static_cast<int>(std::size(kTimeAxisMs)) ? kTimeAxisMs[code] : 1000.0;
}

// Three analogue rows followed by two digital ones, with the trigger on the falling edge of the
// second digital row. Only the fields named here are set; the others keep what the record held, so
// a caller that wants a full default passes an empty one.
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

// Fixed words, not derived from HtmDefaultConfig: a change to the defaults there has to be carried
// over here by hand. BuildParaBlock replaces the whole block later on.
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
  // The scale cancels out, so this is the level divided by the factor, cut toward zero: level 10
  // with scale 2 and factor 4 gives 10 / 8 * 2 = 2.5, stored as 2.
  return static_cast<std::int16_t>(static_cast<long>(level / (scale * factor) * scale));
}

int HtmParseSignalTable(const std::string& text, std::vector<TRACE_SIGNAL_SOURCE>& table, std::int32_t& count,
                        std::int16_t& list_mode) {
  const std::vector<std::string> lines = PrdText_Lines(text);
  // Both sections are required; if one is missing the message id is returned and the caller's
  // table, count and mode stay as they were.
  const int trace = TraceFindLine(lines, "[TRACE]");
  const int last = TraceFindLine(lines, "[LAST]");
  if (trace < 0 || last < 0) return mqd9::IDS_UIE_MONTABLE_READ_FAILED;
  // The list mode stands on the third line after the [TRACE] heading. 1 is taken as it is, and any
  // other value or a missing line gives 0.
  if (trace + 3 < static_cast<int>(lines.size())) {
    const int mode = std::atoi(lines[static_cast<std::size_t>(trace + 3)].c_str());
    list_mode = static_cast<std::int16_t>(mode == 1 ? 1 : 0);
  } else {
    list_mode = 0;
  }
  // The number after [LAST] is hexadecimal and names the last entry, hence the one record more
  // below: "1F" is 31 and makes room for 32, up to the table's limit.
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
  // Reading ends at the first line that does not scan, or when the room is used up. count is the
  // number of lines read, while the table keeps its full size with empty records behind them.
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
  // The helper works on the same block that BuildParaBlock fills and ParaBlockToConfig reads.
  channels_.SetParamBlock(&trace_.para);
}

// With block false the parameter block is left alone, as when only a damaged configuration is
// replaced.
void CHtmChannelConfig::SetDefaults(bool block) {
  HtmDefaultConfig(trace_.config);
  if (block) HtmDefaultParaBlock(trace_.para);
}

void CHtmChannelConfig::ReadConfigFile() {
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return;
  const std::string path = win::PathJoin(folder, kConfigFile);
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  // Emptied first, so that a file shorter than the record leaves the remaining fields at their
  // initial values.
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
    // The file is the raw memory image of the record, so a change to the record's layout changes
    // the meaning of existing files. The smaller size is copied: a longer file is cut off and a
    // shorter one fills only the front.
    std::memcpy(static_cast<void*>(&c), bytes.data(), std::min(bytes.size(), sizeof c));
  }
  const int a = c.analog_count, d = c.digital_count;
  // Guards the row loops and tables, not the amplifier's limit. START checks the sum against a
  // limit of its own, so a configuration accepted here can still be refused there.
  if (a < 0 || a > kTraceAnalogMax || d < 0 || d > kTraceDigitalMax || a + d > kTraceChannelRows) {
    srvUieWarnBoxId(mqd9::IDS_HTM_CHANNEL_FILE_DAMAGED);
    SetDefaults(false);
    // The repaired configuration is written back, so the next load does not meet the same damage.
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
  // Writes over an existing file only; a missing one gives the warning instead of being made anew,
  // since ReadConfigFile is the one that creates it.
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  if (!std::filesystem::is_regular_file(path, ec) ||
      !win::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(&c), sizeof c)))
    srvUieWarnBoxId(mqd9::IDS_HTM_CHANNEL_FILE_WRITE_FAILED);
}

// ---- The tables -------------------------------------------------------------------------------

void CHtmChannelConfig::ReadSignalTable() {
  const std::string path = TraceTablePath(kSignalFile);
  std::string text;
  // Without a readable table the one already loaded stays in use, and no warning is given.
  if (path.empty() || !win::ReadFile(path, text)) return;
  std::int16_t mode = 0;
  if (const int message = HtmParseSignalTable(text, trace_.signalTable, trace_.signalCount, mode)) {
    srvUieWarnBoxId(static_cast<fw::UINT>(message));
  } else {
    trace_.config.source_list_mode = mode;
    trace_.header.config.source_list_mode = mode;
  }
  // Done after a refused table as well as after a good one: filling the table may have moved its
  // records, so the helper must be given them again.
  BindHelper();
}

// ---- The parameter block ----------------------------------------------------------------------

void CHtmChannelConfig::BuildParaBlock() {
  // Both tables come first, because the levels and the flag bits below are looked up in them.
  ReadSignalTable();
  ReadFlagTable();
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  STrsPara_Data& b = trace_.para;
  b = STrsPara_Data{};
  // Each analogue slot and digital line starts as unused, and only those that get a row are
  // overwritten. A zero would read back as a real signal.
  for (int w = kWordChannels; w < kWordChannels + kTraceAnalogMax; ++w) b.word[w] = 0xFF00;
  for (int w = kWordLines; w < kWordLines + 4; ++w) b.word[w] = 0xFFFF;
  b.word[kWordPara1] = qli_rec::kTraceSampling.With(0, static_cast<unsigned>(c.sampling_code));
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.trigger_flag[row] == 0) continue;
    const unsigned src = c.kind[row] == kTraceChannelAnalog ? qli_rec::kTraceTriggerAnalog
                         : c.kind[row] == kTraceChannelDigital ? qli_rec::kTraceTriggerDigital : 0;
    if (src == 0) continue;
    // There is one source field, so with several trigger rows the last one decides; START has
    // already refused a mix of both kinds.
    b.word[kWordPara1] = qli_rec::kTraceTriggerSource.With(b.word[kWordPara1], src);
  }
  int a = 0, d = 0;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.kind[row] == kTraceChannelAnalog && a < kTraceAnalogMax) {
      if (c.trigger_flag[row] != 0) {
        std::uint16_t& w0 = b.word[kWordPara1];
        // The trigger names the slot, not the row; the two differ as soon as a digital or empty
        // row stands before an analogue one.
        w0 = qli_rec::kTraceAnalogChannel.With(w0, static_cast<unsigned>(a));
        if (c.edge[row] == 1) w0 |= kAtrgEdg;
        else if (c.edge[row] == 2) w0 = static_cast<std::uint16_t>(w0 & ~kAtrgEdg);
        const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[row]);
        const int level = row < kTraceAnalogMax ? c.trigger_level[row] : 0;
        // A source that is not in the table gives level 0.
        b.word[kWordAnalogLevel] = static_cast<std::uint16_t>(s ? HtmLevelToAmp(level, *s) : 0);
      }
      std::uint16_t& w = b.word[kWordChannels + a];
      // Function and filter are kept by slot, the source by row, hence the two different indexes.
      w = qli_rec::kTraceChannelFunction.With(w, static_cast<unsigned>(c.function[a]));
      w = qli_rec::kTraceChannelFilter.With(w, static_cast<unsigned>(c.low_pass[a]));
      w = qli_rec::kTraceChannelItem.With(w, c.source[row]);
      ++a;
    } else if (c.kind[row] == kTraceChannelDigital && d < kHtmDigitalLines) {
      if (c.trigger_flag[row] != 0) {
        const int e = c.edge[row];
        if (e == 3 || e == 4) b.word[kWordLevel] |= qli_rec::TraceLineTaken(d).Mask();
        if (e == 4) b.word[kWordLevel] |= qli_rec::TraceLineHigh(d).Mask();
        if (e == 1 || e == 2) b.word[kWordEdge] |= qli_rec::TraceLineTaken(d).Mask();
        if (e == 1) b.word[kWordEdge] |= qli_rec::TraceLineHigh(d).Mask();
      }
      const int group = c.flag_group[row];
      const int bit = FlagIndexToBit(group, FlagBitToIndex(group, c.source[row]));
      SetLineByte(b, d, static_cast<std::uint8_t>(qli_rec::kTraceLineSignal.With(0, static_cast<unsigned>(group)) |
                                                  qli_rec::kTraceLineBit.With(0, static_cast<unsigned>(bit))));
      ++d;
    }
  }
  b.word[kWordPost] = static_cast<std::uint16_t>(c.post_trigger);
  // A side effect to know about: the run mode that the acquisition reads is taken over here, not
  // when the user changes it.
  trace_.repeatMode = c.trigger_mode;
}

void CHtmChannelConfig::ParaBlockToConfig() {
  ReadSignalTable();
  ReadFlagTable();
  // The list mode comes from the signal table and is not in the block, so it is carried across the
  // clearing below.
  const std::int16_t list_mode = trace_.config.source_list_mode;
  TRACE_CHANNEL_CONFIG& c = trace_.config;
  c = TRACE_CHANNEL_CONFIG{};
  c.source_list_mode = list_mode;
  const STrsPara_Data& b = trace_.para;
  const unsigned trgsrc = qli_rec::kTraceTriggerSource.Of(b.word[kWordPara1]);
  const int atrgch = static_cast<int>(qli_rec::kTraceAnalogChannel.Of(b.word[kWordPara1]));
  const bool rising = (b.word[kWordPara1] & kAtrgEdg) != 0;
  int rows = 0, trigger_row = -1;
  // Unused slots are skipped, so the rows close up while the trigger is still compared by slot:
  // with slots 0 and 2 in use and a trigger on slot 2, it lands in row 1.
  for (int slot = 0; slot < kTraceAnalogMax && rows < kTraceChannelRows; ++slot) {
    const std::uint16_t w = b.word[kWordChannels + slot];
    if (qli_rec::kTraceChannelItem.Of(w) == kUnused) continue;
    c.kind[rows] = kTraceChannelAnalog;
    c.source[rows] = static_cast<std::uint8_t>(qli_rec::kTraceChannelItem.Of(w));
    ++c.analog_count;
    if (trgsrc == qli_rec::kTraceTriggerAnalog && atrgch == slot) {
      // Decoded trigger flags are 1 for analogue and 2 for digital; the code that builds the block
      // only asks whether they differ from 0.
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
    c.source[rows] = static_cast<std::uint8_t>(qli_rec::kTraceLineBit.Of(v));
    c.flag_group[rows] = static_cast<std::uint8_t>(qli_rec::kTraceLineSignal.Of(v));
    ++c.digital_count;
    // The level word is looked at first, so a line marked in both words becomes a level trigger.
    if (qli_rec::TraceLineTaken(line).Of(b.word[kWordLevel])) {
      c.trigger_flag[rows] = 2;
      c.edge[rows] = qli_rec::TraceLineHigh(line).Of(b.word[kWordLevel]) ? 4 : 3;
    } else if (qli_rec::TraceLineTaken(line).Of(b.word[kWordEdge])) {
      c.trigger_flag[rows] = 2;
      c.edge[rows] = qli_rec::TraceLineHigh(line).Of(b.word[kWordEdge]) ? 1 : 2;
    }
    ++rows;
  }
  for (int k = 0; k < kTraceAnalogMax; ++k) {
    c.function[k] = static_cast<std::int16_t>(qli_rec::kTraceChannelFunction.Of(b.word[kWordChannels + k]));
    c.low_pass[k] = static_cast<std::int16_t>(qli_rec::kTraceChannelFilter.Of(b.word[kWordChannels + k]));
  }
  // The level belongs to the row that took the trigger slot (the same row as
  // the slot's number when the block's channels have no gap).
  if (trigger_row >= 0) {
    const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[trigger_row]);
    const double factor = s ? srvUieScaleFactor(s->scale_text) : 0.0;
    const std::uint16_t raw = Swap(b.word[kWordAnalogLevel]);
    // The word is swapped and scaled back, with one step added for a factor other than 1 before
    // the cut: 0x6400 becomes 100, and with factor 0.5 that is 101 * 0.5 = 50.5, stored as 50.
    // With factor 1 it stays 100, and an unknown source, whose factor is 0, gives 0.
    c.trigger_level[trigger_row] = static_cast<std::int16_t>(static_cast<long>((raw + (factor != 1.0 ? 1 : 0)) * factor));
    c.print_trigger_value = static_cast<std::int16_t>(b.word[kWordAnalogLevel]);
  }
  c.post_trigger = static_cast<std::int16_t>(b.word[kWordPost]);
  c.sampling_code = static_cast<std::int16_t>(qli_rec::kTraceSampling.Of(b.word[kWordPara1]));
  trace_.header.config = c;
}

TrgSourceSettings CHtmChannelConfig::TriggerSettings() const {
  const TRACE_CHANNEL_CONFIG& c = trace_.config;
  TrgSourceSettings s;
  bool any_digital = false;
  int analog_number = 0, line = 0;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.kind[row] == kTraceChannelAnalog) {
      // Channels count from 1 among the analogue rows, so 0 in the result means that no analogue
      // row triggers. Only the first such row is taken.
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
        // A digital line counts as taking part by its edge alone, without a look at its trigger
        // flag. Edge 2, for example, gives line value 1 and condition kind 1.
        const int e = c.edge[row];
        s.lines[static_cast<std::size_t>(line)] = e != 0 ? 1 : 0;
        s.kinds[static_cast<std::size_t>(line)] = e >= 1 && e <= 4 ? kDigitalConditions[e] : kDigitalConditions[0];
      }
      ++line;
    }
  }
  // Lines without a row get the "none" condition, because their initial value could be taken for a
  // real one.
  for (int l = line; l < kTraceDigitalMax; ++l) s.kinds[static_cast<std::size_t>(l)] = kDigitalConditions[0];
  // Without an analogue trigger and without digital rows the post-trigger share is 0.
  s.post_trigger = s.analog_channel != 0 || any_digital ? c.post_trigger : 0;
  s.digital_channel = kTrgChannels;
  return s;
}

void CHtmChannelConfig::WriteSourceInf() const {
  // The leading :: in the call below picks the engine's free function; without it the name would
  // find this method, which takes no arguments.
  const TrgSourceSettings s = TriggerSettings();
  ::WriteSourceInf(s.analog_channel, s.spare, s.signed_flag, s.level, s.edge, s.post_trigger, s.digital_channel,
                   s.lines.data(), s.kinds.data());
}

