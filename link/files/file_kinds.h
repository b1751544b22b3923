#pragma once
// Kinds of the program's data files and their common header line.
//
// A file's kind follows from its extension. The data files proper (kinds 0, 1,
// 2, 6, 7) begin with the line
//   "SERVO", model-kind word, station text, format-specific fields..., version tag
// whose fields are separated by commas. The version tag "Vs-V" + the program
// version up to its second dot is set once at start-up.
#include <cstdint>
#include <string>
#include <string_view>

enum PrdFileKind : std::int32_t {
  kPrdKindNone = -1,
  kPrdKindV9P = 0,  // ".V9P" parameter set
  kPrdKindSYP = 1,  // ".SYP" system-parameter set
  kPrdKindV9L = 2,  // ".V9L" positioning data, first layout
  kPrdKindSET = 3,  // ".SET" setup file
  kPrdKindCON = 4,  // ".CON" connection file
  kPrdKindCSV = 5,  // ".CSV" CSV export
  kPrdKindV9S = 6,  // ".V9S" parameter set of the second kind
  kPrdKindV9V = 7,  // ".V9V" positioning data, second layout
};

// Model kind reported for an empty data file.
constexpr std::int32_t kPrdModelEmptyFile = 4;
// Longest station text of a header line.
constexpr std::size_t kPrdStationTextMax = 19;
// Longest first line the check reads.
constexpr std::size_t kPrdHeaderLineMax = 498;
// Longest version tag.
constexpr std::size_t kPrdVersionTagMax = 9;

// The kind of a path by its last four characters (case-insensitive), or -1.
PrdFileKind PrdFileKind_Of(std::string_view path);

// Checks a data file: its kind by extension and, for the data files proper,
// the header line. Sets kind -1, model kind 0 and code 0 first (after the
// length check). Returns 0; -5 for a path of fewer than 5 characters, an
// unknown extension, a first field that is not "SERVO", an unknown model word,
// a missing or too long station field, or a code field outside 0-9; -3 when
// the file cannot be opened. An empty file gives model kind 4 and 0. `identity`
// may be null; it receives field 9 (field 10 for ".V9L") read as hexadecimal.
std::int16_t srvPrd_File_Chk(std::string_view path, std::int32_t& kind, std::int32_t& model_kind,
                             std::int32_t& code, std::string& station, std::uint32_t* identity);

// Builds the version tag from the program version ("1.20.3.0" gives "Vs-V1.20").
void srvPrd_Version_Set(std::string_view version);
// The version tag ("" until it was set).
void srvPrd_Version_Rd(std::string& tag);
