// The CSV form of a trace document's current trace: one labelled line per
// header and configuration field, three heading rows, one row per stored
// sample. The labels are the language module's texts, written as it gives
// them (CP932), each "\n" as CR LF.
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "link/files/file_kinds.h"
#include "link/files/text_files.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/module_texts.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_engine.h"
#include "traces/trace_docs.h"
#include "uikit/uie_settings.h"

namespace {

// Whether a module text carries one "%lu" (or "%ld").
bool CarriesLong(const std::string& format) {
  return PrdFormatCarriesOne(format, 'u', "l") || PrdFormatCarriesOne(format, 'd', "l");
}

// A module text that does not carry what its line needs is never handed to
// printf: its label (up to the first conversion) and the values follow instead.
std::string Fallback(const std::string& format, const std::string& values) {
  return format.substr(0, format.find('%')) + values + "\n";
}

std::string Line(int id, const std::string& value) {
  const std::string format = fw::LoadString(id);
  return PrdFormatCarries(format, "s") ? PrdFormat(format.c_str(), value.c_str()) : Fallback(format, value);
}

std::string Line(int id, unsigned long value) {
  const std::string format = fw::LoadString(id);
  return CarriesLong(format) ? PrdFormat(format.c_str(), value) : Fallback(format, std::to_string(value));
}

template <std::size_t N>
std::string Line(int id, const std::array<int, N>& values) {
  const std::string format = fw::LoadString(id);
  if (!PrdFormatCarries(format, std::string(N, 'i').c_str())) {
    std::string joined;
    for (std::size_t i = 0; i < N; ++i) joined += (i ? "," : "") + std::to_string(values[i]);
    return Fallback(format, joined);
  }
  return [&]<std::size_t... I>(std::index_sequence<I...>) { return PrdFormat(format.c_str(), values[I]...); }(std::make_index_sequence<N>{});
}

std::string Line(int id, int value) { return Line(id, std::array<int, 1>{value}); }

// A text of the module without conversions, or one that takes one integer.
std::string Text(int id) { return fw::LoadString(id); }
std::string Numbered(int id, int value) {
  const std::string format = fw::LoadString(id);
  return PrdFormatCarries(format, "i") ? PrdFormat(format.c_str(), value) : format.substr(0, format.find('%')) + std::to_string(value);
}

template <typename Field>
std::array<int, kTraceChannelRows> Rows(const Field& field) {
  std::array<int, kTraceChannelRows> out{};
  for (int i = 0; i < kTraceChannelRows; ++i) out[static_cast<std::size_t>(i)] = field[i];
  return out;
}

}  // namespace

int CTraceFileDoc::ExportCsv(const char* path) {
  STrace_Data& t = trace_;
  std::uint32_t first = 0, trigger = 0;
  const std::uint32_t count = GetSaveCount(&first, &trigger);
  t.header.data_count = count;
  const TRACE_FILE_HEADER& h = t.header;
  const TRACE_CHANNEL_CONFIG& c = h.config;

  std::string version;
  srvPrd_Version_Rd(version);
  std::string csv;
  csv += Line(mqd9::IDS_TRACE_CSV_KIND,
              Text(h.trace_type == 1 ? mqd9::IDS_GRP_REALTIME_TRACE : mqd9::IDS_GRP_HISTORICAL_TRACE));
  csv += Line(mqd9::IDS_CSV_VERSION, version);
  csv += Line(mqd9::IDS_TRACE_CSV_AMP_TYPE, Text(mqd9::IDS_SERIES_VELTA9));
  csv += Line(mqd9::IDS_TRACE_CSV_BANK_FAILED, h.bank_failure != 0 ? 1 : 0);
  csv += Line(mqd9::IDS_TRACE_CSV_TRIGGER_FOUND, h.trigger_found != 0 ? 1 : 0);
  csv += Line(mqd9::IDS_TRACE_CSV_TRIGGER_INDEX, static_cast<unsigned long>(trigger));
  csv += Line(mqd9::IDS_TRACE_CSV_TRIGGER_CHANNEL, static_cast<int>(h.trigger_channel));
  csv += "\n";
  csv += Text(mqd9::IDS_TRACE_CSV_GRAPH_SECTION);
  csv += Line(mqd9::IDS_TRACE_CSV_X_UNIT, static_cast<int>(h.x_unit));
  int sample_time = h.sample_ms;
  if (!kind_.realtime) {
    // Below 1 ms the historical sampling time is written in microseconds.
    const double ms = GetSamplingMs();
    sample_time = static_cast<int>(ms < 1.0 ? ms * 1000.0 : ms);
  }
  csv += Line(mqd9::IDS_TRACE_CSV_SAMPLE_TIME, sample_time);
  csv += Line(mqd9::IDS_TRACE_CSV_X_SCALE_MAX, static_cast<int>(h.x_scale_max));
  csv += Line(mqd9::IDS_TRACE_CSV_X_GRID_INTERVAL, static_cast<int>(h.x_grid));
  csv += "\n";
  csv += Text(mqd9::IDS_TRACE_CSV_CHANNEL_SECTION);
  csv += Line(mqd9::IDS_TRACE_CSV_ANALOG_COUNT, static_cast<int>(c.analog_count));
  csv += Line(mqd9::IDS_TRACE_CSV_DIGITAL_COUNT, static_cast<int>(c.digital_count));
  csv += Line(mqd9::IDS_TRACE_CSV_CHANNEL_KINDS, Rows(c.kind));
  csv += Line(mqd9::IDS_TRACE_CSV_SOURCE_INDEXES, Rows(c.source));
  csv += Line(mqd9::IDS_TRACE_CSV_DIGITAL_INDEXES, Rows(c.flag_group));
  std::array<int, kTraceChannelRows> flags{};
  for (int i = 0; i < kTraceChannelRows; ++i) flags[static_cast<std::size_t>(i)] = c.trigger_flag[i] != 0 ? 1 : 0;
  csv += Line(mqd9::IDS_TRACE_CSV_TRIGGER_FLAGS, flags);
  std::array<int, kTraceAnalogMax> levels{};
  for (int i = 0; i < kTraceAnalogMax; ++i) levels[static_cast<std::size_t>(i)] = c.trigger_level[i];
  csv += Line(mqd9::IDS_TRACE_CSV_TRIGGER_LEVELS, levels);
  csv += Line(mqd9::IDS_TRACE_CSV_EDGE_FLAGS, Rows(c.edge));
  csv += Line(mqd9::IDS_TRACE_CSV_SAMPLING_TIME, static_cast<int>(c.sampling_code));
  csv += Line(mqd9::IDS_TRACE_CSV_POST_TRIGGER, static_cast<int>(c.post_trigger));
  csv += Line(mqd9::IDS_TRACE_CSV_TIME_AXIS, static_cast<int>(c.time_axis_code));
  csv += Line(mqd9::IDS_TRACE_CSV_POSITIONS, Rows(c.position));
  csv += "\n";
  csv += Text(mqd9::IDS_CSV_DATA_PART);
  csv += Line(mqd9::IDS_CSV_DATA_COUNT, static_cast<unsigned long>(count));

  // The headings: each digital channel takes two columns under one heading.
  const int analog = std::clamp<int>(c.analog_count, 0, kTraceAnalogMax);
  const int digital = std::clamp<int>(c.digital_count, 0, kTraceChannelRows - analog);
  csv += Text(mqd9::IDS_CSV_WAVE_KIND);
  for (int i = 1; i <= analog; ++i) csv += Numbered(mqd9::IDS_CSV_CHANNEL, i);
  for (int j = 1; j <= digital; ++j) csv += Numbered(mqd9::IDS_TRACE_CSV_DIGITAL_CHANNEL, analog + j);
  csv += "\n";
  csv += Text(mqd9::IDS_CSV_WAVE_KIND);
  for (int i = 0; i < analog; ++i) csv += Text(mqd9::IDS_TRACE_CSV_ANALOG_COLUMN);
  for (int j = 0; j < digital; ++j) csv += Text(mqd9::IDS_TRACE_CSV_DIGITAL_COLUMNS);
  csv += "\n";
  csv += Text(mqd9::IDS_CSV_WAVE_NAME);
  for (int i = 0; i < analog; ++i) csv += "," + PrdGetText(c.wave_name[i]);
  for (int j = 0; j < digital; ++j) csv += "," + PrdGetText(c.wave_name[analog + j]) + ",";
  csv += "\n";

  // The rows: physical values of the analogue channels, data and glitch bit of each digital line.
  const STrgTrace_Data& r = t.record;
  char cell[64];
  for (std::uint32_t row = 0; row < count; ++row) {
    const std::uint64_t s = static_cast<std::uint64_t>(first) + row;
    for (int ch = 0; ch < analog; ++ch) {
      const std::int16_t* words = TrgArray(&r, ch);
      const std::int16_t word = words != nullptr && s < r.capacity ? words[s] : 0;
      const auto format = static_cast<std::uint16_t>(h.display_format[ch]);
      const float raw = (format & kTraceFormatSigned) ? static_cast<float>(word)
                                                      : static_cast<float>(static_cast<std::uint16_t>(word));
      const int decimals = format & kTraceFormatDecimals;
      if (decimals > 0) {
        const float value = raw * h.scale[ch] + h.offset[ch];
        csv += PrdFormat(",%.*f", decimals, static_cast<double>(value));
      } else {
        const float value = raw * h.scale[ch];
        std::snprintf(cell, sizeof cell, ",%.0f", static_cast<double>(value));
        csv += cell;
      }
    }
    for (int k = 0; k < digital; ++k) {
      auto bit = [&](const STrgDigital_Data& d) {
        const std::uint8_t* bits = k < kTrgDigitalArrays ? d.bits[k] : nullptr;
        return bits != nullptr && s < d.capacity ? (bits[s] != 0 ? 1 : 0) : 0;
      };
      std::snprintf(cell, sizeof cell, ",%d,%d", bit(t.digitalData), bit(t.digitalGlitch));
      csv += cell;
    }
    csv += "\n";
  }

  if (!PrdTextFile_WriteCrLf(path ? path : "", csv)) {
    srvUieWarnBoxId(mqd9::IDS_SAVE_CREATE_FAILED);
    return 0;
  }
  t.config.save_range = 0;
  t.header.config.save_range = 0;
  return 1;
}
