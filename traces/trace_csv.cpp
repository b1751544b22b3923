// The CSV form of a trace document's current trace: one labelled line per
// header and configuration field, three heading rows, one row per stored
// sample. The labels are the language module's texts, written as it gives
// them (CP932), each "\n" as CR LF.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "link/files/file_kinds.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/module_texts.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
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

// The text with each "\n" written as CR LF, as the platform's text mode writes it.
void AppendCrLf(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    if (lf == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, lf - at));
    out += "\r\n";
    at = lf + 1;
  }
}

// What a row needs of an analogue channel, read once for the whole export.
struct CsvAnalogColumn {
  const std::int16_t* words = nullptr;
  bool is_signed = false;
  int decimals = 0;
  float scale = 0.0f;
  float offset = 0.0f;
};

// `value` with `decimals` digits after the point at `at`, the text printf's
// "%.*f" gives: the decimal nearest the exact binary value, a tie going to the
// even digit, "-" for every negative value and negative zero ("-0", "-0.00"),
// and "inf", "-inf", "nan" and "-nan" as the C library writes them. Up to 12
// decimals a float times the power of ten is exact in a double, so rounding
// it to a whole number is that decimal; other values go through std::to_chars
// with the precision, which is exact too. `at` has room for kCellRoom bytes.
constexpr int kFastDecimals = 12;
constexpr int kSmallDecimals = 64;
constexpr std::size_t kCellRoom = 1 + 39 + 1 + kSmallDecimals;  // a float has at most 39 digits before the point
char* WriteFixed(char* at, float value, int decimals) {
  static constexpr double kPow10[kFastDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,
                                                       1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
  const double v = value;
  if (decimals <= kFastDecimals && std::isfinite(v)) {
    const double scaled = std::fabs(v) * kPow10[decimals];
    if (scaled < 9.0e15) {  // below 2^53: the whole number is exact
      const auto n = static_cast<std::uint64_t>(std::nearbyint(scaled));
      if (std::signbit(v)) *at++ = '-';
      char digits[20];
      const int len = static_cast<int>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
      const int whole = len - decimals;
      if (decimals == 0) {
        std::memcpy(at, digits, static_cast<std::size_t>(len));
        return at + len;
      }
      if (whole <= 0) {
        *at++ = '0';
        *at++ = '.';
        std::memset(at, '0', static_cast<std::size_t>(-whole));
        at += -whole;
        std::memcpy(at, digits, static_cast<std::size_t>(len));
        return at + len;
      }
      std::memcpy(at, digits, static_cast<std::size_t>(whole));
      at += whole;
      *at++ = '.';
      std::memcpy(at, digits + whole, static_cast<std::size_t>(decimals));
      return at + decimals;
    }
  }
  return std::to_chars(at, at + kCellRoom, v, std::chars_format::fixed, decimals).ptr;
}

// The physical value of an analogue cell: with the channel's offset when it
// has decimals, else without (and then rounded to a whole number).
float CellValue(const CsvAnalogColumn& col, std::int16_t word) {
  const float raw = col.is_signed ? static_cast<float>(word) : static_cast<float>(static_cast<std::uint16_t>(word));
  if (col.decimals > 0) return raw * col.scale + col.offset;
  return raw * col.scale;
}

// ",<value>" for a format word that asks for more decimals than a cell's room
// (a file may ask for up to 32,767).
void AppendWideCell(std::string& out, const CsvAnalogColumn& col, std::int16_t word) {
  std::string wide(static_cast<std::size_t>(col.decimals) + 48, '\0');
  const auto end = std::to_chars(wide.data(), wide.data() + wide.size(), static_cast<double>(CellValue(col, word)),
                                 std::chars_format::fixed, col.decimals).ptr;
  out += ',';
  out.append(wide.data(), static_cast<std::size_t>(end - wide.data()));
}

// A digital line's bit at sample s; '0' where the line has no array or the
// array ends before s.
char CsvBit(const STrgDigital_Data& d, int line, std::uint64_t s) {
  const std::uint8_t* bits = line < kTrgDigitalArrays ? d.bits[line] : nullptr;
  return bits != nullptr && s < d.capacity && bits[s] != 0 ? '1' : '0';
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

  // The rows: physical values of the analogue channels, data and glitch bit of
  // each digital line. They hold nothing but numbers, commas and line ends, so
  // they are written with CR LF at once after the header's converted text.
  std::string out;
  out.reserve(csv.size() + csv.size() / 16 + static_cast<std::size_t>(count) * (2 + 12 * analog + 4 * digital));
  AppendCrLf(out, csv);
  std::array<CsvAnalogColumn, kTraceAnalogMax> columns{};
  for (int ch = 0; ch < analog; ++ch) {
    CsvAnalogColumn& col = columns[static_cast<std::size_t>(ch)];
    col.words = TrgArray(&t.record, ch);
    const auto format = static_cast<std::uint16_t>(h.display_format[ch]);
    col.is_signed = (format & kTraceFormatSigned) != 0;
    col.decimals = format & kTraceFormatDecimals;
    col.scale = h.scale[ch];
    col.offset = h.offset[ch];
  }
  const std::uint32_t capacity = t.record.capacity;
  const STrgDigital_Data& data_bits = t.digitalData;
  const STrgDigital_Data& glitch_bits = t.digitalGlitch;
  bool wide = false;
  for (int ch = 0; ch < analog; ++ch) wide |= columns[static_cast<std::size_t>(ch)].decimals > kSmallDecimals;
  // A row is made in one buffer and appended whole.
  std::array<char, kTraceAnalogMax * (1 + kCellRoom) + kTraceChannelRows * 4 + 2> line;
  for (std::uint32_t row = 0; row < count; ++row) {
    const std::uint64_t s = static_cast<std::uint64_t>(first) + row;
    char* at = line.data();
    for (int ch = 0; ch < analog; ++ch) {
      const CsvAnalogColumn& col = columns[static_cast<std::size_t>(ch)];
      const std::int16_t word = col.words != nullptr && s < capacity ? col.words[s] : 0;
      if (wide) {  // then no analogue cell goes into the buffer
        AppendWideCell(out, col, word);
        continue;
      }
      *at++ = ',';
      at = WriteFixed(at, CellValue(col, word), col.decimals);
    }
    for (int k = 0; k < digital; ++k) {
      *at++ = ',';
      *at++ = CsvBit(data_bits, k, s);
      *at++ = ',';
      *at++ = CsvBit(glitch_bits, k, s);
    }
    *at++ = '\r';
    *at++ = '\n';
    out.append(line.data(), static_cast<std::size_t>(at - line.data()));
  }

  if (!win::WriteFileAtomic(path ? path : "", out)) {
    srvUieWarnBoxId(mqd9::IDS_SAVE_CREATE_FAILED);
    return 0;
  }
  t.config.save_range = 0;
  t.header.config.save_range = 0;
  return 1;
}
