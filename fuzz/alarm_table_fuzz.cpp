// The alarm sub-code table "V9_MN2AL<language>.TBL": whatever the file holds,
// the table keeps at most 255 rows of alarms 1..47 with texts cut to their
// field on a character boundary, and ends with its closing row.
#include "fuzz/fuzz.h"
#include "platform/win/codepage.h"
#include "trace/engine/alarm_table.h"

namespace {

int Run(std::string_view input) {
  const auto rows = CTrgAlarmTable::Parse(input);
  V9_FUZZ_CHECK(!rows.empty() && rows.size() <= CTrgAlarmTable::kMaxRows + 1, "the table has room for 255 rows");
  const CTrgAlarmTable::Row& last = rows.back();
  V9_FUZZ_CHECK(last.alarm == 0 && last.sub_code == 0 && last.text.empty(), "the table ends with its closing row");
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const CTrgAlarmTable::Row& r = rows[i];
    V9_FUZZ_CHECK(r.alarm >= 1 && r.alarm <= 47, "a row of no alarm was kept");
    V9_FUZZ_CHECK(r.text.size() <= CTrgAlarmTable::kTextMax, "a text longer than its field");
    V9_FUZZ_CHECK(win::Cp932SafePrefix(r.text, r.text.size()) == r.text.size(), "a text cut inside a character");
  }
  return rows.size() > 1 ? 0 : 1;
}

std::vector<std::string> Seeds() {
  return {"title\n3\t0x0001\ttext\n15\t2\t\x83\x67\x83\x8b\x83\x4e\n37\t0x0001\n"};
}

}  // namespace

V9_FUZZ_TARGET(.name = "alarm_table", .run = Run, .seeds = Seeds, .separators = "\t\n",
               .refused_note = "no row of an alarm kept");
