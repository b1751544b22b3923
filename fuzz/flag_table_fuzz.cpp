// The historical trace's digital flag table "RSC/V9_DIGIFLG<language>.TBL": a
// refused text leaves the caller's table as it was; a read one holds no more
// complete groups than its room, every name with its terminator, and the
// lists the channel grid offers map each listed flag's place back to its bit.
#include <cstring>
#include <filesystem>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "platform/fw/headless.h"
#include "tests/support/test_paths.h"
#include "traces/htm_config.h"

namespace {

// Kept to the end of the process: torn down at exit, the windows would go
// after the framework's thread state.
fw::TestSession* g_session = nullptr;
std::unique_ptr<SHtmTrace_Data> g_trace;

void Init() {
  fuzz::InstallProgramFolder();
  g_session = new fw::TestSession;
  g_trace = std::make_unique<SHtmTrace_Data>();
}

std::vector<TRACE_DIGITAL_GROUP> CallerGroups() {
  TRACE_DIGITAL_GROUP g{};
  std::strcpy(g.group_name, "caller");
  std::strcpy(g.flag_name[0], "flag");
  return {g};
}

int Run(std::string_view input) {
  std::vector<TRACE_DIGITAL_GROUP>& groups = g_trace->flagTable;
  groups = CallerGroups();
  std::int32_t& count = g_trace->flagGroupCount;
  count = 1;
  const int message = HtmParseFlagTable(std::string(input), groups, count);
  if (message != 0) {
    const auto caller = CallerGroups();
    V9_FUZZ_CHECK(count == 1 && groups.size() == 1 && std::memcmp(groups.data(), caller.data(), sizeof caller[0]) == 0,
                  "a refused flag table changed the caller's table");
    return message;
  }
  V9_FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= groups.size() && groups.size() <= 256,
                "more flag groups than the table has room for");
  for (int g = 0; g < count; ++g) {
    const TRACE_DIGITAL_GROUP& group = groups[static_cast<std::size_t>(g)];
    bool held = fuzz::Terminated(group.group_name);
    for (const auto& name : group.flag_name) held = held && fuzz::Terminated(name);
    V9_FUZZ_CHECK(held, "a flag table name lost its terminator");
  }
  // The lists the grid offers, as the view takes them.
  const CHtmChannelConfig config(*g_trace);
  config.GetGroupList();
  for (int g = -1; g <= count; ++g) {
    const std::vector<std::string> flags = config.GetFlagList(g);
    V9_FUZZ_CHECK(flags.size() <= static_cast<std::size_t>(kTraceFlagsPerGroup), "a group lists more than 16 flags");
    for (int place = 0; place < static_cast<int>(flags.size()); ++place) {
      const int bit = config.FlagIndexToBit(g, place);
      V9_FUZZ_CHECK(config.FlagBitToIndex(g, bit) == place, "a listed flag's place does not map back to its bit");
      std::string name;
      V9_FUZZ_CHECK(config.GetFlagName(g, bit, name) && name == flags[static_cast<std::size_t>(place)],
                    "a listed flag's bit names another flag");
    }
  }
  return 0;
}

// The installed tables, as the build's table writer makes them.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const char* name : {"RSC/V9_DIGIFLG0411.TBL", "RSC/V9_DIGIFLG0409.TBL"}) {
    const std::string path = std::string(v9test::BinDir()) + "/" + name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) seeds.push_back(fuzz::ReadFile(path));
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "flag_table", .run = Run, .seeds = Seeds, .init = Init, .separators = ",\n",
               .refused_note = "the caller's table unchanged");
