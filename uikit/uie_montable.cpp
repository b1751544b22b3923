/*
 * Turns the text of a monitor definition file into a table of channel rows and looks rows up by
 * channel id. The reader loads the file for the current language and hands its text to the parser,
 * which splits it into lines, finds the sections by their headers and converts the rows one at a
 * time. Nothing is kept between calls: the results live in the caller's table, so a lookup finds
 * only what an earlier parse put there.
 */
#include "uikit/uie_montable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/texts/languages.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {

// Blank lines are kept, because the parser addresses values by their distance from a header.
// "a\r\n\r\nb" gives "a", "" and "b"; a last line needs no line end.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += *p;
    }
  }
  if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The line index of a section header, -1 when there is none.
int FindLine(const std::vector<std::string>& lines, const char* header) {
  // A header matches as a prefix from the first column: text after it is ignored, a blank before
  // it prevents the match. The first match wins.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, std::strlen(header), header) == 0) return static_cast<int>(i);
  return -1;
}

// One row: fourteen columns, each followed by one separator character; texts end at white space.
bool ReadRow(const std::string& line, SUieMonRow_Data& row) {
  // Locals first: the row's fields are packed, so they cannot take the reader's pointers.
  unsigned channel = 0;
  int value1 = 0;
  short value2 = 0, value3 = 0, value4 = 0, value5 = 0, value6 = 0;
  float scale1 = 0, scale2 = 0;
  char name[32] = {}, text2[42] = {}, text3[32] = {}, text4[32] = {}, unit[32] = {};
  // The widths 31 and 41 leave room for the terminator in the buffers of 32 and 42. The skipped
  // separators do not count in the result, so a full row gives 14. %s skips leading white space,
  // so a text column left empty would take the next column's text.
  const int n = std::sscanf(line.c_str(),
                            "%x%*c%d%*c%31s%*c%hd%*c%41s%*c%31s%*c%31s%*c%hd%*c%hd%*c%31s%*c%hd%*c%f%*c%f%*c%hd",
                            &channel, &value1, name, &value2, text2, text3, text4, &value3, &value4, unit, &value5,
                            &scale1, &scale2, &value6);
  if (n != 14) return false;
  // The caller's row is written only after all columns were read; a failed line leaves it as it
  // was.
  SUieMonRow_Data r{};
  r.ChannelId = static_cast<std::uint8_t>(channel);
  r.Value1 = value1;
  std::memcpy(r.Name, name, sizeof r.Name);
  r.Value2 = value2;
  std::memcpy(r.Text2, text2, sizeof r.Text2);
  std::memcpy(r.Text3, text3, sizeof r.Text3);
  std::memcpy(r.Text4, text4, sizeof r.Text4);
  r.Value3 = value3;
  r.Value4 = value4;
  std::memcpy(r.Unit, unit, sizeof r.Unit);
  r.Value5 = value5;
  r.Scale1 = scale1;
  r.Scale2 = scale2;
  r.Value6 = value6;
  row = r;
  return true;
}

}  // namespace

int srvUieMonTableParse(const char* text, SUieMonTable_Data& table) {
  const std::vector<std::string> lines = Lines(text ? text : "");
  const int trace = FindLine(lines, "[TRACE]");
  // The period stands on the second line below its header, while [LAST] has its value on the
  // first. Without it the user is warned, TracePeriod keeps its value and parsing goes on.
  if (trace >= 0 && trace + 2 < static_cast<int>(lines.size())) {
    const int period = std::atoi(lines[static_cast<std::size_t>(trace + 2)].c_str());
    // 1 to 5000 is taken as it is; 0, a negative number, text without a leading number or 5001
    // becomes 50.
    table.TracePeriod = static_cast<std::uint16_t>(period <= 0 || period > 5000 ? 50 : period);
  } else {
    srvUieWarnBoxId(mqd9::IDS_UIE_MONTABLE_READ_FAILED);
  }
  const int last = FindLine(lines, "[LAST]");
  if (last < 0 || last + 1 >= static_cast<int>(lines.size())) {
    srvUieWarnBoxId(mqd9::IDS_UIE_MONTABLE_READ_FAILED);
    return 1;
  }
  // Read as hexadecimal, so "1F" gives 31; only the low eight bits are kept.
  table.Last = static_cast<std::uint8_t>(std::strtoul(lines[static_cast<std::size_t>(last + 1)].c_str(), nullptr, 16));
  if (table.Last == 0) return 0;
  // Cleared before the section is looked for, so a text without [ANALOGUE] gives an empty table.
  // The return for a zero Last comes earlier and leaves the count and rows alone.
  table.RowCount = 0;
  const int analogue = FindLine(lines, "[ANALOGUE]");
  if (analogue < 0) return 1;
  for (std::size_t i = static_cast<std::size_t>(analogue) + 1; i < lines.size() && table.RowCount < kUieMonRowMax; ++i) {
    // The first line that is not a full row ends the list, be it blank or the next header; rows
    // after it are not read.
    if (!ReadRow(lines[i], table.Rows[table.RowCount])) break;
    ++table.RowCount;
  }
  return 1;
}

int srvUieMonTableRead(SUieMonTable_Data& table) {
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return 1;
  std::string name = "V9_LTRSPRM.MNT";
  {
    CICMCountry country;
    country.AddLangIDToFileName(name);
  }
  std::string text;
  if (!win::ReadFile(win::PathJoin(folder, "RSC/" + name), text)) return 1;
  return srvUieMonTableParse(text.c_str(), table);
}

int srvUieMonItemGet(const SUieMonTable_Data& table, std::uint8_t channel, std::int32_t* value1, char* name,
                     std::int16_t* value2, char* text2, char* text3, char* text4, std::int16_t* value3,
                     std::int16_t* value4, char* unit, std::int16_t* value5, float* scale1, float* scale2,
                     std::int16_t* value6) {
  // Limits the count to the array, as the caller can set RowCount itself.
  const int count = table.RowCount < kUieMonRowMax ? table.RowCount : kUieMonRowMax;
  for (int i = 0; i < count; ++i) {
    const SUieMonRow_Data& r = table.Rows[i];
    if (r.ChannelId != channel) continue;
    if (value1) *value1 = r.Value1;
    // Text fields are copied at full size, not up to the terminator: text2 must hold 42 bytes, the
    // other text buffers 32. When no row matches, no output is written.
    if (name) std::memcpy(name, r.Name, sizeof r.Name);
    if (value2) *value2 = r.Value2;
    if (text2) std::memcpy(text2, r.Text2, sizeof r.Text2);
    if (text3) std::memcpy(text3, r.Text3, sizeof r.Text3);
    if (text4) std::memcpy(text4, r.Text4, sizeof r.Text4);
    if (value3) *value3 = r.Value3;
    if (value4) *value4 = r.Value4;
    if (unit) std::memcpy(unit, r.Unit, sizeof r.Unit);
    if (value5) *value5 = r.Value5;
    if (scale1) *scale1 = r.Scale1;
    if (scale2) *scale2 = r.Scale2;
    if (value6) *value6 = r.Value6;
    return 1;
  }
  return 0;
}
