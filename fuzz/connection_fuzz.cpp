// The connection file "V9_SERVO.CON": a row that does not read leaves the
// caller's outputs as they were; a row that reads, rewritten with its own
// station and name, reads the same and leaves every other row as it was.
#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/files/setup_files.h"

#include <utility>

namespace {

std::string Path() { return fuzz::ProgramPath("V9_SERVO.CON"); }

struct RowRead {
  std::int16_t status = 0;
  int count = -7, station = -7, flag = -7;
  std::string name = "caller's";
  bool operator==(const RowRead&) const = default;
};

RowRead ReadRow(int row) {
  RowRead r;
  r.status = srvPrd_AmpData_Rd(row, 0, r.count, r.station, r.name, r.flag);
  if (r.status != 0)
    V9_FUZZ_CHECK(r.count == -7 && r.station == -7 && r.flag == -7 && r.name == "caller's",
                  "a row that does not read changed the caller's outputs");
  return r;
}

std::vector<RowRead> ReadRows() {
  std::vector<RowRead> rows;
  for (int row = 0; row <= kPrdStationRows; ++row) rows.push_back(ReadRow(row));
  return rows;
}

int Run(std::string_view input) {
  fuzz::WriteFile(Path(), input);
  std::string current = "caller's";
  const std::int16_t header = srvPrd_Amp_Rd(current);
  if (header != 0) V9_FUZZ_CHECK(current == "caller's", "a header that does not read changed the caller's text");
  const std::vector<RowRead> rows = ReadRows();

  int count = -7, first = -7, station = -7, flag = -7;
  std::string name = "caller's";
  const std::int16_t used = srvPrd_Yukou_AmpData_Rd(count, first, station, name, flag);
  // A row reads only with the row count of line 2, which counting does not
  // need: compare the two when some row reads.
  bool some = false;
  for (int row = 1; row <= kPrdStationRows; ++row) some = some || rows[row].status == 0;
  if (used == 0 && some) {
    int expected = 0, expected_first = -7;
    for (int row = 1; row <= kPrdStationRows; ++row)
      if (rows[row].status == 0 && rows[row].station != kPrdStationUnused && expected++ == 0) expected_first = row;
    V9_FUZZ_CHECK(count == expected, "the rows in use are counted otherwise than read");
    if (expected > 0)
      V9_FUZZ_CHECK(first == expected_first && station == rows[first].station && name == rows[first].name,
                    "the first row in use is not the first row read in use");
  }

  // Each row that reads, rewritten as it is: the same rows read afterwards.
  // A row reads from the file's bytes alone, so the rows are read again only
  // when a rewrite changed them (most rewrites as it is write nothing).
  std::string before = fuzz::ReadFile(Path());
  for (int row = 1; row <= kPrdStationRows; ++row) {
    const RowRead& r = rows[row];
    // A name the writer's text argument cannot carry (a NUL) or that a line
    // cannot hold is no name a caller could give back.
    if (r.status != 0 || r.name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) continue;
    const std::int16_t wrote = srvPrd_AmpData_Wt(row, r.station, r.name.c_str());
    std::string now = fuzz::ReadFile(Path());
    if (wrote != 0) {
      V9_FUZZ_CHECK(now == before, "a refused rewrite changed the file");
      continue;
    }
    if (now == before) continue;
    before = std::move(now);
    const std::vector<RowRead> after = ReadRows();
    for (int other = 0; other <= kPrdStationRows; ++other)
      V9_FUZZ_CHECK(after[other] == rows[other],
                    "rewriting row " + std::to_string(row) + " as it is changed row " + std::to_string(other) +
                        " (status " + std::to_string(rows[other].status) + " to " + std::to_string(after[other].status) +
                        ", station " + std::to_string(rows[other].station) + " to " +
                        std::to_string(after[other].station) + ", name of " + std::to_string(rows[other].name.size()) +
                        " bytes to " + std::to_string(after[other].name.size()) + ")");
  }
  return header != 0 ? header : rows[1].status;
}

// Files the writer makes: rows renamed, moved to other stations and freed.
std::vector<std::string> Seeds() {
  std::string file = "SERVO,1\n31\n000,0,\n";
  for (int row = 1; row <= kPrdStationRows; ++row) file += "999,0,\n";
  fuzz::WriteFile(Path(), file);
  std::vector<std::string> seeds{file};
  srvPrd_AmpData_Wt(1, 1, "ｱﾝﾌﾟ1");
  srvPrd_AmpData_Wt(2, 5, "axis, \"two\"");
  srvPrd_AmpData_Wt(3, 248, " leading blank");
  srvPrd_AmpData_Wt(31, 0, "");
  seeds.push_back(fuzz::ReadFile(Path()));
  srvPrd_AmpData_Wt(2, kPrdStationUnused, nullptr);
  srvPrd_AmpData_Wt(1, kPrdStationKeep, "表示");
  seeds.push_back(fuzz::ReadFile(Path()));
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "connection", .run = Run, .seeds = Seeds, .init = fuzz::InstallProgramFolder, .separators = ",",
               .refused_note = "the caller's outputs unchanged");
