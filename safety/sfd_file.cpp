/*
 * Converts a list of parameter settings to and from two file forms, a binary one protected by CRCs
 * and a comma-separated text. Writing builds the whole file in memory and hands it to one atomic
 * write. Reading the binary form goes in stages: the file CRC and the fixed header fields are
 * checked, the records are decoded into a vector of their own, and only then are settings changed,
 * matched by parameter name. A binary file refused at one of these stages leaves the caller's list
 * untouched, while the CSV reader edits the list as it scans and can fail part way.
 */
#include "safety/sfd_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/wdl/ids.h"
#include "safety/crc_register.h"

namespace {

constexpr std::uint8_t kMagic[4] = {'S', 'F', 'D', 0};
constexpr std::uint8_t kVersion[4] = {0, 0, 0, 1};
constexpr std::uint16_t kRecordLength = 18;

void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The register of a CRC over bytes, as the files carry it.
std::uint16_t CrcRegister(const std::uint8_t* bytes, std::size_t length) {
  CCrc16 crc;
  crc.Update(bytes, 0, length);
  return crc.Register();
}

// The zero fill is part of the match: ReadSfdBytes compares all 16 bytes, padding included.
void SeriesName(std::uint8_t out[16]) {
  std::memset(out, 0, 16);
  std::memcpy(out, kSfdSeriesName, std::strlen(kSfdSeriesName));
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal number written out to its end (sign, digits, a point): its value.
bool DecimalNumber(std::string_view s, double& out) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses a text without a digit, such as "", "+" or "."; "5." and ".5" pass.
  if (digits == 0) return false;
  // The copy gives strtod the terminating zero that a string_view need not have.
  out = std::strtod(std::string(s).c_str(), nullptr);
  return std::isfinite(out);
}

}  // namespace

// Fills one record in place. The CRC goes in last because it covers bytes 4 to 19, which must be
// final by then. A setting "1.5" with one decimal is stored as the word 15.
void MakeSfdRecord(const SfParamEntry& entry, std::uint8_t record[kSfdRecordSize]) {
  std::memset(record, 0, kSfdRecordSize);
  PutU16(record + 4, kRecordLength);
  const std::string name = MakeParamName(entry);
  // Seven characters at most, so byte 13 stays zero and ends the name.
  std::memcpy(record + 6, name.data(), std::min<std::size_t>(name.size(), 7));
  record[14] = static_cast<std::uint8_t>(entry.decimals);
  // Rounded, not truncated: 0.29 x 100 comes out just under 29 in binary floating point and would
  // otherwise be stored as 28.
  const double scaled = std::round(std::atof(entry.setting.c_str()) * PowerOfTen(entry.decimals));
  // The nearest integer, as a two's-complement 32-bit word.
  const double bounded = std::isfinite(scaled) ? std::fmax(-2147483648.0, std::fmin(4294967295.0, scaled)) : 0.0;
  // The step through a signed 64-bit integer is needed because converting a negative double
  // straight to an unsigned type is undefined; this way -15 becomes 0xFFFFFFF1. The bounds span
  // the lowest signed to the highest unsigned 32-bit value, as either reading may apply on load.
  PutU32(record + 16, static_cast<std::uint32_t>(static_cast<std::int64_t>(bounded)));
  PutCrcLowFirst(CrcRegister(record + 4, 16), record + 2);
}

std::string SfdFileBytes(const SfParamList& entries) {
  // The body is what the file CRC covers. It starts at file offset 6, so a position in it is the
  // file offset less 6, and bytes not set below stay zero.
  std::vector<std::uint8_t> body(kSfdHeaderSize - kSfdHeadSize + kSfdRecordSize * entries.size(), 0);
  std::memcpy(body.data() + 2, kVersion, 4);  // offset 8
  SeriesName(body.data() + 6);                 // offset 12
  PutU16(body.data() + 26, static_cast<std::uint16_t>(entries.size()));  // offset 32
  for (std::size_t i = 0; i < entries.size(); ++i)
    MakeSfdRecord(entries[i], body.data() + (kSfdHeaderSize - kSfdHeadSize) + kSfdRecordSize * i);
  std::uint8_t head[kSfdHeadSize] = {};
  std::memcpy(head, kMagic, 4);
  // Computed only after the records are filled in, since it covers them too.
  PutCrcLowFirst(CrcRegister(body.data(), body.size()), head + 4);
  std::string bytes(reinterpret_cast<const char*>(head), kSfdHeadSize);
  bytes.append(reinterpret_cast<const char*>(body.data()), body.size());
  return bytes;
}

bool WriteSfdBytes(std::string_view path, const std::uint8_t head[kSfdHeadSize], const std::uint8_t* body,
                   std::size_t body_length) {
  std::string bytes(reinterpret_cast<const char*>(head), kSfdHeadSize);
  bytes.append(reinterpret_cast<const char*>(body), body_length);
  return win::WriteFileAtomic(path, bytes);
}

bool WriteSfdFile(std::string_view path, const SfParamList& entries) {
  const std::string bytes = SfdFileBytes(entries);
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return WriteSfdBytes(path, p, p + kSfdHeadSize, bytes.size() - kSfdHeadSize);
}

// The length test must come first: it keeps the reads of magic and CRC in bounds and stops length
// - 6 from wrapping round.
bool CheckSfdFileCrc(const std::uint8_t* bytes, std::size_t length) {
  if (length < kSfdHeaderSize || std::memcmp(bytes, kMagic, 4) != 0) return false;
  return CrcRegister(bytes + 6, length - 6) == CrcLowFirst(bytes + 4);
}

// Decodes the records that follow the header. The sizes must agree exactly, so a count of 3 needs
// 60 bytes, and a short file or trailing bytes are refused. After a false return `out` may still
// hold the records decoded before the bad one.
bool ReadSfdRecords(const std::uint8_t* records, std::size_t count, std::size_t rest, std::vector<SfdRecord>& out) {
  out.clear();
  if (rest == 0) return count == 0;
  if (rest != count * kSfdRecordSize) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* r = records + kSfdRecordSize * i;
    const std::size_t remaining = rest - kSfdRecordSize * i;
    if (U16(r) != 0 || U16(r + 4) > remaining) return false;
    if (CrcRegister(r + 4, 16) != CrcLowFirst(r + 2)) return false;
    SfdRecord rec;
    std::memcpy(rec.name, r + 6, 8);
    rec.name[7] = '\0';  // seven characters at most, the eighth always the end
    rec.decimals = r[14];
    rec.value = U32(r + 16);
    out.push_back(rec);
  }
  return true;
}

// Entries form the outer loop, so a record that names no entry is ignored, an entry without a
// record keeps its setting, and the first of two records with the same name wins.
void ApplySfdRecords(SfParamList& entries, std::size_t count, const std::vector<SfdRecord>& records) {
  const std::size_t n = std::min(count, records.size());
  for (SfParamEntry& e : entries) {
    const std::string name = MakeParamName(e);
    for (std::size_t i = 0; i < n; ++i) {
      const SfdRecord& r = records[i];
      if (name != r.name) continue;
      // Stored as a 32-bit word: signed for an entry whose values may be negative.
      const double value = HasSignedValues(e) ? static_cast<double>(static_cast<std::int32_t>(r.value))
                                              : static_cast<double>(r.value);
      // The decimals are the record's, not the entry's, because the word was scaled with them: 15
      // with one decimal stands for 1.5.
      e.setting = FormatSettingValue(r.decimals, value, e.bcd);
      break;
    }
  }
}

bool ReadSfdBytes(std::string_view data, SfParamList& entries) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(data.data());
  const std::size_t n = data.size();
  if (n < kSfdHeaderSize || !CheckSfdFileCrc(b, n)) return false;
  std::uint8_t series[16];
  SeriesName(series);
  // A file whose CRC is right is still refused when its version, series name or zero fields
  // differ.
  if (U16(b + 6) != 0 || std::memcmp(b + 8, kVersion, 4) != 0 || std::memcmp(b + 12, series, 16) != 0 ||
      U32(b + 28) != 0)
    return false;
  const std::size_t count = U16(b + 32);
  std::vector<SfdRecord> records;
  if (!ReadSfdRecords(b + kSfdHeaderSize, count, n - kSfdHeaderSize, records)) return false;
  ApplySfdRecords(entries, count, records);
  return true;
}

bool ReadSfdFile(std::string_view path, SfParamList& entries) {
  std::string data;
  if (!win::ReadFile(path, data)) return false;
  return ReadSfdBytes(data, entries);
}

// ReadCsvRows compares the first column with MakeParamName, so changing how the name is put
// together here would stop the files from being read back.
std::string CsvFileText(const SfParamList& entries) {
  const std::string prefix = fw::LoadString(wdl::IDS_SFD_FILE_PREFIX);
  std::string text = fw::LoadString(wdl::IDS_SFD_CSV_HEADER) + "\r\n";
  for (const SfParamEntry& e : entries) text += prefix + e.number + "," + e.setting + "\r\n";
  return text;
}

bool WriteCsvFile(std::string_view path, const SfParamList& entries) {
  return win::WriteFileAtomic(path, CsvFileText(entries));
}

// Scans the rows after the header once per entry, until the entry's name is found. Each row passed
// on the way must hold a number in its second column, even if it belongs to another entry; rows
// beyond the furthest match are not examined. Without a data row nothing changes and the result is
// true.
bool ReadCsvRows(const SfDelimitedRows& rows, SfParamList& entries) {
  if (rows.size() < 2) return true;
  for (SfParamEntry& e : entries) {
    const std::string name = MakeParamName(e);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string>& row = rows[r];
      if (row.size() < 2 || row[1].empty()) return false;
      double number = 0;
      if (!DecimalNumber(TrimBlanks(row[1]), number) || number < -2147483648.0 || number > 2147483647.0)
        return false;
      if (row[0] == name) {
        // The column holds the plain value, so it is scaled first: "1.5" for an entry with one
        // decimal is passed on as 15, the same form as a word from a binary record.
        e.setting = FormatSettingValue(e.decimals, number * PowerOfTen(e.decimals), e.bcd);
        break;
      }
    }
  }
  return true;
}

bool ReadCsvFile(std::string_view path, SfParamList& entries) {
  bool opened = false;
  const SfDelimitedRows rows = ReadDelimitedFile(path, ',', &opened);
  // A file that cannot be read is no import, whatever the list would allow.
  if (!opened) return false;
  return ReadCsvRows(rows, entries);
}
