#pragma once
// The safety loader's files: the SFD file (".SFD", the settings of every
// entry under a CRC-16 per file and per record) and its two-column CSV form
// (CP932, CR LF). Writers write the `setting` of every entry; readers set the
// `setting` of the entries a file names and leave the rest. A writer writes a
// temporary file beside the target and renames it, so a failed write keeps
// the previous file; a reader that fails has changed nothing it reports as
// read (the document hands it a copy).
//
// SFD, little-endian unless said:
//   0  "SFD\0"   4  CRC of bytes 6..end, register low byte first   6  0
//   8  00 00 00 01   12  "VELTA9" zero-padded to 16   28  0   32  record count n
//   34 n records of 20 bytes:
//     0  0   2  CRC of record bytes 4..19, low byte first   4  18 (length from 2 on)
//     6  name ("SF04"), zero-padded to 8   14  decimals   15  0
//     16 the setting x 10^decimals as a 32-bit integer
//
// Plain functions; any thread. Texts 406 and 410 come from the language module.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "safety/param_entry.h"

constexpr std::size_t kSfdHeadSize = 6;
constexpr std::size_t kSfdHeaderSize = 34;  // head and the fields up to the count
constexpr std::size_t kSfdRecordSize = 20;
constexpr const char* kSfdSeriesName = "VELTA9";

struct SfdRecord {
  char name[8] = {};
  std::uint8_t decimals = 0;
  std::uint32_t value = 0;
};

bool WriteSfdFile(std::string_view path, const SfParamList& entries);
bool WriteSfdBytes(std::string_view path, const std::uint8_t head[kSfdHeadSize], const std::uint8_t* body,
                   std::size_t body_length);
void MakeSfdRecord(const SfParamEntry& entry, std::uint8_t record[kSfdRecordSize]);
// The bytes of the file WriteSfdFile writes.
std::string SfdFileBytes(const SfParamList& entries);

bool ReadSfdFile(std::string_view path, SfParamList& entries);
// The same over a file already read.
bool ReadSfdBytes(std::string_view bytes, SfParamList& entries);
bool CheckSfdFileCrc(const std::uint8_t* bytes, std::size_t length);
bool ReadSfdRecords(const std::uint8_t* records, std::size_t count, std::size_t rest, std::vector<SfdRecord>& out);
void ApplySfdRecords(SfParamList& entries, std::size_t count, const std::vector<SfdRecord>& records);

bool WriteCsvFile(std::string_view path, const SfParamList& entries);
std::string CsvFileText(const SfParamList& entries);  // as written, CR LF
// False when the file cannot be read, a row the scan reaches is not a
// parameter and a number, or its number lies outside 32 bits.
bool ReadCsvFile(std::string_view path, SfParamList& entries);
bool ReadCsvRows(const SfDelimitedRows& rows, SfParamList& entries);
