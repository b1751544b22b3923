// The signal-source table "RSC/V9_LTRSPRM<language>.MNT", through both of its
// readers: the monitor table and the historical trace's signal table. A
// refused text leaves the caller's table as it was (the monitor table: its
// rows, when the [LAST] line is missing); a read table holds no more rows than
// its room, every text with its terminator; the channel helper and the
// trigger level take every source read.
#include <cstring>
#include <filesystem>
#include <memory>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "platform/fw/headless.h"
#include "tests/support/test_paths.h"
#include "traces/htm_config.h"
#include "traces/trace_channels.h"
#include "uikit/uie_montable.h"

namespace {

// Kept to the end of the process: torn down at exit, the windows would go
// after the framework's thread state.
fw::TestSession* g_session = nullptr;
std::unique_ptr<SUieMonTable_Data> g_caller_mon, g_mon;

void Init() {
  fuzz::InstallProgramFolder();
  g_session = new fw::TestSession;
  g_caller_mon = std::make_unique<SUieMonTable_Data>();
  g_mon = std::make_unique<SUieMonTable_Data>();
  std::memset(static_cast<void*>(g_caller_mon.get()), 0x5A, sizeof *g_caller_mon);
}

template <std::size_t W>
bool Held(const char (&field)[W]) {
  return fuzz::Terminated(field);
}

void CheckMonitorTable(const std::string& text, bool has_last) {
  *g_mon = *g_caller_mon;
  g_session->backend().ClearBoxes();
  const int status = srvUieMonTableParse(text.c_str(), *g_mon);
  V9_FUZZ_CHECK(status == 0 || status == 1, "the monitor table's status is neither 0 nor 1");
  if (!has_last) {
    V9_FUZZ_CHECK(status == 1 && !g_session->backend().Boxes().empty(), "a table without [LAST] was not reported");
    V9_FUZZ_CHECK(g_mon->RowCount == g_caller_mon->RowCount &&
                      std::memcmp(g_mon->Rows, g_caller_mon->Rows, sizeof g_mon->Rows) == 0,
                  "a table without [LAST] changed the caller's rows");
    return;
  }
  if (status == 0) return;  // [LAST] 0: no rows read
  if (g_mon->RowCount == g_caller_mon->RowCount) return;  // no [ANALOGUE] section: the rows stay
  V9_FUZZ_CHECK(g_mon->RowCount <= kUieMonRowMax, "more monitor rows than the table has room for");
  for (int i = 0; i < g_mon->RowCount; ++i) {
    const SUieMonRow_Data& r = g_mon->Rows[i];
    V9_FUZZ_CHECK(Held(r.Name) && Held(r.Text2) && Held(r.Text3) && Held(r.Text4) && Held(r.Unit),
                  "a monitor row's text lost its terminator");
    std::int32_t value1 = 0;
    char name[32];
    V9_FUZZ_CHECK(srvUieMonItemGet(*g_mon, r.ChannelId, &value1, name, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 1,
                  "a monitor row read is not found by its channel");
  }
}

// A table of the caller's before the read: one record of its own.
std::vector<TRACE_SIGNAL_SOURCE> CallerSignals() {
  TRACE_SIGNAL_SOURCE s{};
  s.code = 0x42;
  std::strcpy(s.name, "caller");
  std::strcpy(s.scale_text, "1/1:0");
  return {s, s};
}

int CheckSignalTable(const std::string& text) {
  std::vector<TRACE_SIGNAL_SOURCE> table = CallerSignals();
  std::int32_t count = 2;
  std::int16_t mode = 7;
  const int message = HtmParseSignalTable(text, table, count, mode);
  if (message != 0) {
    const std::vector<TRACE_SIGNAL_SOURCE> caller = CallerSignals();
    V9_FUZZ_CHECK(count == 2 && table.size() == caller.size() &&
                      std::memcmp(table.data(), caller.data(), sizeof(TRACE_SIGNAL_SOURCE) * caller.size()) == 0,
                  "a refused signal table changed the caller's table");
    return message;
  }
  V9_FUZZ_CHECK(mode == 0 || mode == 1, "a list mode other than 0 and 1");
  V9_FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= table.size() &&
                    table.size() <= static_cast<std::size_t>(kTraceSignalSourcesMax),
                "more signal sources than the table has room for");
  CTraceChannelHelper helper;
  helper.SetSignalTable(table.data(), count);
  for (int i = 0; i < count; ++i) {
    const TRACE_SIGNAL_SOURCE& s = table[static_cast<std::size_t>(i)];
    V9_FUZZ_CHECK(Held(s.scale_text) && Held(s.name) && Held(s.text2) && Held(s.text3) && Held(s.text4),
                  "a signal source's text lost its terminator");
    std::string unit;
    for (int raw : {0, 1, -1, 32767, -32768, 65535}) helper.RawToPhysical(raw, s.code, &unit, true);
    for (int level : {0, 1, -1, 32767, -32768}) HtmLevelToAmp(level, s);
    std::string name;
    helper.SourceCode(helper.SourcePosition(s.code), &name);
  }
  return 0;
}

int Run(std::string_view input) {
  const std::string text(input);
  const std::string c_text(text.c_str());  // the monitor table reads the text up to its first NUL
  // Whether the first line that begins with "[LAST]" has a line after it.
  bool has_last = false;
  for (std::size_t at = 0; (at = c_text.find("[LAST]", at)) != std::string::npos; ++at) {
    if (at != 0 && c_text[at - 1] != '\n') continue;
    const std::size_t next = c_text.find('\n', at);
    has_last = next != std::string::npos && next + 1 < c_text.size();
    break;
  }
  CheckMonitorTable(text, has_last);
  return CheckSignalTable(text);
}

// The installed tables, as the build's table writer makes them.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const char* name : {"RSC/V9_LTRSPRM0411.MNT", "RSC/V9_LTRSPRM0409.MNT"}) {
    const std::string path = std::string(v9test::BinDir()) + "/" + name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) seeds.push_back(fuzz::ReadFile(path));
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "signal_table", .run = Run, .seeds = Seeds, .init = Init, .separators = "\t \n",
               .refused_note = "the caller's tables unchanged");
