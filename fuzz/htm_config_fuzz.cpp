// The historical trace's channel configuration "V9_HIMWAVE.DAT" (one
// TRACE_CHANNEL_CONFIG): a file whose channel counts are out of range is
// reported and replaced by the defaults over what it held; any other is taken
// byte for byte (a short one padded with zeros). The configuration taken,
// written and read back, is the same; the parameter block, the trigger
// settings and a change of the channel counts take it as it is.
#include <cstring>
#include <filesystem>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "platform/fw/app.h"
#include "platform/fw/headless.h"
#include "traces/htm_config.h"

namespace {

// Kept to the end of the process: torn down at exit, the windows would go
// after the framework's thread state.
fw::TestSession* g_session = nullptr;
fw::CWinApp* g_app = nullptr;
std::unique_ptr<SHtmTrace_Data> g_trace;

void Init() {
  fuzz::InstallProgramFolder();
  g_session = new fw::TestSession;
  g_app = new fw::CWinApp("fuzz");
  fw::AfxSetApp(g_app);
  g_trace = std::make_unique<SHtmTrace_Data>();
}

std::string Bytes(const TRACE_CHANNEL_CONFIG& c) { return std::string(reinterpret_cast<const char*>(&c), sizeof c); }

int Run(std::string_view input) {
  const std::string path = fuzz::ProgramPath("V9_HIMWAVE.DAT");
  fuzz::WriteFile(path, input);
  *g_trace = SHtmTrace_Data{};
  CHtmChannelConfig config(*g_trace);
  g_session->backend().ClearBoxes();
  config.ReadConfigFile();
  const TRACE_CHANNEL_CONFIG& c = g_trace->config;

  TRACE_CHANNEL_CONFIG held{};
  std::memcpy(static_cast<void*>(&held), input.data(), std::min(input.size(), sizeof held));
  const int a = held.analog_count, d = held.digital_count;
  const bool damaged = a < 0 || a > kTraceAnalogMax || d < 0 || d > kTraceDigitalMax || a + d > kTraceChannelRows;
  if (damaged) {
    V9_FUZZ_CHECK(g_session->backend().Boxes().size() == 1, "a damaged configuration was not reported once");
    TRACE_CHANNEL_CONFIG defaults = held;
    HtmDefaultConfig(defaults);
    V9_FUZZ_CHECK(Bytes(c) == Bytes(defaults), "a damaged configuration did not become the defaults");
    V9_FUZZ_CHECK(fuzz::ReadFile(path) == Bytes(c), "a damaged file was not replaced by the defaults");
  } else {
    V9_FUZZ_CHECK(g_session->backend().Boxes().empty(), "a configuration in range was reported");
    V9_FUZZ_CHECK(Bytes(c) == Bytes(held), "a configuration in range was not taken as the file holds it");
  }
  V9_FUZZ_CHECK(Bytes(g_trace->appliedConfig) == Bytes(c) && Bytes(g_trace->header.config) == Bytes(c),
                "the applied and header copies are not the configuration read");

  // Written and read back.
  const std::string taken = Bytes(c);
  config.WriteConfigFile();
  V9_FUZZ_CHECK(fuzz::ReadFile(path) == taken, "the written file is not the configuration");
  g_session->backend().ClearBoxes();
  config.ReadConfigFile();
  V9_FUZZ_CHECK(g_session->backend().Boxes().empty() && Bytes(g_trace->config) == taken,
                "the written configuration reads back otherwise");

  // What the view makes of it.
  config.BuildParaBlock();
  config.TriggerSettings();
  for (int row = 0; row < kTraceChannelRows; ++row) {
    config.LookupSignalSource(c.source[row]);
    config.GetFlagList(c.flag_group[row]);
  }
  config.ChangeChannelCounts(c.digital_count, c.analog_count);
  const TRACE_CHANNEL_CONFIG& changed = g_trace->config;
  V9_FUZZ_CHECK(changed.analog_count >= 0 && changed.analog_count <= kTraceAnalogMax && changed.digital_count >= 0 &&
                    changed.digital_count <= kTraceDigitalMax,
                "a change of the channel counts left them out of range");
  return damaged ? 1 : 0;
}

// Files the view's writer makes: the defaults, and a configuration of every
// analogue and digital row with triggers, names and the normal trigger mode.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  auto trace = std::make_unique<SHtmTrace_Data>();
  CHtmChannelConfig config(*trace);
  const std::string path = fuzz::ProgramPath("V9_HIMWAVE.DAT");
  std::filesystem::remove(path);
  config.ReadConfigFile();  // a missing file is made with the defaults
  seeds.push_back(fuzz::ReadFile(path));
  TRACE_CHANNEL_CONFIG& c = trace->config;
  config.ChangeChannelCounts(kTraceAnalogMax, kTraceDigitalMax);
  for (int row = 0; row < kTraceChannelRows; ++row) {
    c.trigger_flag[row] = row % 3 == 0;
    c.edge[row] = static_cast<std::int16_t>(row % 5);
    std::snprintf(c.wave_name[row], sizeof c.wave_name[row], "波形%d", row);
    if (row >= kTraceAnalogMax) c.flag_group[row] = static_cast<std::uint8_t>(row);
  }
  c.trigger_mode = 1;
  c.sampling_code = 10;
  c.time_axis_code = 13;
  config.WriteConfigFile();
  seeds.push_back(fuzz::ReadFile(path));
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "htm_config", .run = Run, .seeds = Seeds, .init = Init, .separators = "",
               .refused_note = "damaged: reported, the defaults taken and written");
