/*
 * Turns the installed alarm text file into rows and finds a text by alarm and sub-code. The first
 * look-up reads and parses the whole file, and later ones search the rows kept in memory. One
 * mutex covers loading, searching and forgetting, so a look-up during a load waits for it.
 */
#include "trace/engine/alarm_table.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "link/files/file_ids.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace {

// A whole C integer literal (decimal, 0x hexadecimal, 0 octal) as unsigned;
// false for anything else (an empty field, trailing characters, a value out of range).
bool Number(const std::string& field, unsigned long& value) {
  std::size_t a = field.find_first_not_of(" \r");
  std::size_t b = field.find_last_not_of(" \r");
  if (a == std::string::npos) return false;
  const std::string s = field.substr(a, b - a + 1);
  // strtoul would accept a minus sign and wrap the value round to a large unsigned one.
  if (s[0] == '-' || s[0] == '+') return false;
  // strtoul sets errno on overflow but never clears it, so an old error would refuse a good
  // number.
  errno = 0;
  char* end = nullptr;
  value = std::strtoul(s.c_str(), &end, 0);
  // The end check refuses a partly read field: "08" is octal, stops at the 8 and fails.
  return errno == 0 && end != s.c_str() && *end == '\0';
}

}  // namespace

std::vector<CTrgAlarmTable::Row> CTrgAlarmTable::Parse(std::string_view content) {
  std::vector<Row> rows;
  std::size_t at = content.find('\n');  // the first line is skipped
  while (at != std::string_view::npos && rows.size() < kMaxRows) {
    const std::size_t from = at + 1;
    at = content.find('\n', from);
    std::string_view line = content.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> fields;
    std::size_t p = 0;
    while (fields.size() < 3) {
      // Only the first two tabs separate fields; later ones stay in the text.
      const std::size_t tab = fields.size() < 2 ? line.find('\t', p) : std::string_view::npos;
      fields.emplace_back(line.substr(p, tab == std::string_view::npos ? std::string_view::npos : tab - p));
      if (tab == std::string_view::npos) break;
      p = tab + 1;
    }
    if (fields.size() < 2) continue;
    unsigned long alarm = 0, sub = 0;
    if (!Number(fields[0], alarm) || !Number(fields[1], sub)) continue;
    // Only the low byte counts: 0x120 becomes 32 and is kept, 0x132 becomes 50 and is dropped.
    const unsigned code = static_cast<unsigned>(alarm & 0xFF);
    if (code < 1 || code > 47) continue;
    Row row;
    row.alarm = static_cast<std::uint8_t>(code);
    row.sub_code = static_cast<std::uint16_t>(sub & 0xFFFF);
    if (fields.size() > 2) row.text = fields[2].substr(0, win::Cp932SafePrefix(fields[2], kTextMax));
    rows.push_back(std::move(row));
  }
  // Comes on top of kMaxRows, so a full table has 256 rows.
  rows.push_back(Row{});
  return rows;
}

bool CTrgAlarmTable::Lookup(int alarm, int sub_code, std::string& text) {
  std::lock_guard lock(mu_);
  if (!loaded_) {
    std::string path;
    if (srvPrd_FullPath_Get(kPrdFileAlarmTable, path) == 0) {
      std::ifstream in(win::ToFsPath(path), std::ios::binary);
      if (in) {
        std::ostringstream content;
        content << in.rdbuf();
        rows_ = Parse(content.str());
        loaded_ = true;
      }
    }
  }
  std::size_t i = 0;
  while (i < rows_.size() && !(rows_[i].alarm != 0 && rows_[i].alarm == alarm)) ++i;
  // Stops at the first row of another alarm; a later group of the same alarm is not searched.
  for (; i < rows_.size() && rows_[i].alarm == alarm; ++i) {
    if (rows_[i].sub_code == sub_code) {
      text = rows_[i].text;
      return true;
    }
  }
  return false;
}

void CTrgAlarmTable::Forget() {
  std::lock_guard lock(mu_);
  loaded_ = false;
  // Without this, a failed reload would leave the old rows answering.
  rows_.clear();
}
