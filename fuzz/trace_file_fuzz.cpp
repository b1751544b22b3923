// Trace files (".V9R" real-time, ".V9H" historical) through their documents:
// the trace type field of the input chooses the document. A refused file
// leaves no count and no arrays behind; an accepted one is held within its
// record, written and read back gives the same file, and the written file
// carries the input's header, rows, bank words and comment.
#include <cstring>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/files/file_kinds.h"
#include "platform/fw/headless.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"
#include "traces/trace_docs.h"

namespace {

std::unique_ptr<fw::TestSession> g_session;
std::unique_ptr<CRtmDoc> g_rtm;
std::unique_ptr<CHtmDoc> g_htm;

constexpr std::size_t kHeader = sizeof(TRACE_FILE_HEADER);

void Init() {
  fuzz::InstallProgramFolder();
  g_session = std::make_unique<fw::TestSession>();
  srvPrd_Version_Set("Vs-V1.00");
  g_rtm = std::make_unique<CRtmDoc>();
  g_htm = std::make_unique<CHtmDoc>();
}

// A trace in memory before the open, as a window holds one.
void HoldTrace(STrace_Data& t, bool realtime) {
  TrgEngine().FreeArrays(&t.record);
  std::memset(static_cast<void*>(&t.record), 0, sizeof t.record);
  if (realtime ? GetTraceDataArea(1, &t.record) : GetHstTraceDataArea(1, &t.record)) {
    std::strcpy(t.record.name, realtime ? "R1" : "S1");
    t.record.capacity = realtime ? kTrgRealTimeCapacity : kTrgHistoricalCapacity;
    t.record.count = 10;
    t.record.write = 9;
    t.header.data_count = 10;
  }
  t.comment = "held";
}

// The header as its writer gives it back: the version tag is the writer's, the
// save range 0; a time-axis code outside its table reads as the one of 1 s.
std::string HeaderAsWritten(std::string header, const TRACE_CHANNEL_CONFIG& read) {
  const std::size_t config = offsetof(TRACE_FILE_HEADER, config);
  std::memset(header.data() + config + offsetof(TRACE_CHANNEL_CONFIG, save_range), 0, 2);
  std::memcpy(header.data() + config + offsetof(TRACE_CHANNEL_CONFIG, time_axis_code), &read.time_axis_code, 2);
  std::memcpy(header.data() + config + offsetof(TRACE_CHANNEL_CONFIG, version), read.version, sizeof read.version);
  return header;
}

int Run(std::string_view input) {
  std::int16_t type = 1;
  if (input.size() >= 4) std::memcpy(&type, input.data() + 2, sizeof type);
  const bool realtime = type == 1;
  STrace_Data& t = realtime ? static_cast<STrace_Data&>(gRtmTrace) : static_cast<STrace_Data&>(gHtmTrace);
  CTraceFileDoc& doc = realtime ? static_cast<CTraceFileDoc&>(*g_rtm) : static_cast<CTraceFileDoc&>(*g_htm);
  const char* ext = realtime ? ".V9R" : ".V9H";
  const std::uint32_t capacity = realtime ? kTrgRealTimeCapacity : kTrgHistoricalCapacity;
  HoldTrace(t, realtime);

  const std::string path = fuzz::WorkPath(std::string("input") + ext);
  fuzz::WriteFile(path, input);
  if (!doc.OnOpenDocument(path.c_str())) {
    V9_FUZZ_CHECK(t.header.data_count == 0 && t.record.count == 0, "a refused file left a sample count");
    for (int c = 0; c < kTrgChannels; ++c) V9_FUZZ_CHECK(t.record.data[c] == nullptr, "a refused file left arrays");
    return 1;
  }
  const TRACE_CHANNEL_CONFIG& cfg = t.header.config;
  V9_FUZZ_CHECK(cfg.analog_count >= 0 && cfg.analog_count <= 5 && cfg.digital_count >= 0 && cfg.digital_count <= 5,
                "an accepted file has channel counts beyond the record");
  V9_FUZZ_CHECK(t.record.count == t.header.data_count && t.record.count <= capacity,
                "an accepted file holds more samples than its record");

  int arrays[kTrgChannels];
  const std::size_t row = 2 * static_cast<std::size_t>(TraceFile_Slots(cfg.analog_count, cfg.digital_count, arrays));
  const std::size_t rows = row * t.record.count, bank = realtime ? 2 * std::size_t{t.record.count} : 0;
  const std::string comment = t.comment;

  // Written and read back: the same file, carrying what the input did.
  t.config.save_range = 0;  // a file can hold 1; the view's dialog chooses the range of a save
  const std::string first_path = fuzz::WorkPath(std::string("first") + ext);
  doc.SetDataPresent(true);
  V9_FUZZ_CHECK(doc.OnSaveDocument(first_path.c_str()), "an accepted file cannot be written");
  const std::string first = fuzz::ReadFile(first_path);
  V9_FUZZ_CHECK(first.size() == kHeader + rows + bank + 4 + comment.size(), "the written file has another size");
  V9_FUZZ_CHECK(first.compare(0, kHeader, HeaderAsWritten(std::string(input.substr(0, kHeader)), t.config)) == 0,
                "the written header differs from the one read (" +
                    fuzz::FirstDifference(first.substr(0, kHeader),
                                          HeaderAsWritten(std::string(input.substr(0, kHeader)), t.config)) +
                    ")");
  V9_FUZZ_CHECK(first.compare(kHeader, rows + bank, input.substr(kHeader, rows + bank)) == 0,
                "the written rows or bank words differ from the ones read");
  V9_FUZZ_CHECK(first.substr(kHeader + rows + bank + 4) == comment, "the written comment differs");

  V9_FUZZ_CHECK(doc.OnOpenDocument(first_path.c_str()), "the written file of an accepted one is refused");
  V9_FUZZ_CHECK(t.comment == comment, "the comment did not come back");
  const std::string second_path = fuzz::WorkPath(std::string("second") + ext);
  V9_FUZZ_CHECK(doc.OnSaveDocument(second_path.c_str()) && fuzz::ReadFile(second_path) == first,
                "a file read back writes another file");
  return 0;
}

// Files the documents write: a real-time trace of two analogue and one digital
// channel with gaps and a Japanese comment, a full historical trace, an empty one.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  auto save = [&](STrace_Data& t, CTraceFileDoc& doc, const char* ext) {
    const std::string path = fuzz::WorkPath(std::string("seed") + ext);
    if (doc.OnSaveDocument(path.c_str())) seeds.push_back(fuzz::ReadFile(path));
  };
  for (int kind = 0; kind < 3; ++kind) {
    const bool realtime = kind != 1;
    STrace_Data& t = realtime ? static_cast<STrace_Data&>(gRtmTrace) : static_cast<STrace_Data&>(gHtmTrace);
    HoldTrace(t, realtime);
    const std::uint32_t count = kind == 0 ? 40 : kind == 1 ? 500 : 0;
    t.record.count = t.header.data_count = count;
    t.record.write = count ? count - 1 : 0;
    t.header.format = 1;
    t.header.trace_type = realtime ? 1 : 0;
    TRACE_CHANNEL_CONFIG& c = t.config;
    c = TRACE_CHANNEL_CONFIG{};
    c.analog_count = kind == 1 ? 3 : 2;
    c.digital_count = kind == 1 ? 0 : 1;
    c.sampling_code = 3;
    c.time_axis_code = 3;
    std::strcpy(c.wave_name[0], "速度");
    for (int ch = 0; ch < kTrgChannels && count; ++ch)
      for (std::uint32_t s = 0; s < count; ++s) t.record.data[ch][s] = static_cast<std::int16_t>(ch * 300 + s);
    if (c.digital_count > 0) TrgDigitalMemSeparation(&t.record, kTrgChannels, &t.digitalData, &t.digitalGlitch);
    if (realtime && GetBnkStsArea()) {
      t.bankBuffer = getBankBuff();
      for (std::uint32_t s = 0; s < count; s += 5) t.bankBuffer[s] = 1;
    }
    t.comment = kind == 0 ? "測定１回目\r\nload 50%" : "";
    save(t, realtime ? static_cast<CTraceFileDoc&>(*g_rtm) : static_cast<CTraceFileDoc&>(*g_htm),
         realtime ? ".V9R" : ".V9H");
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "trace_file", .run = Run, .seeds = Seeds, .init = Init, .separators = "",
               .refused_note = "no count, no arrays");
