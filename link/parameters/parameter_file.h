#pragma once
// Parameter set files (".V9P"; ".SYP", ".V9S" and ".V9V" take the same
// writer), their CSV export, and the initial data of the definition tables.
//
// File format, lines ending in LF:
//   1      "SERVO,<model word>, <station>,<name>,<identity fields in hex>,<version tag>"
//   2      the caption text IDS_PARA_FILE_CAPTION of the data-services module
//          (skipped on reading)
//   3..695 "%3d, %s, %04X, %s, %s, %s, %d,%s": number, value, Attr, initial
//          value, maximum, minimum, error code and the quoted record comment
//   696    "ampname=<name>" when the saving window had a name
//   then   the file comment to the end of the file
// In memory the comments end their lines with CR LF; the file has LF only.
//
// Every reader leaves the caller's set as it was when it fails (only the
// progress cells move); every writer replaces the file atomically, so a
// failed or cancelled save leaves the previous file.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "link/parameters/parameter_set.h"

// Longest file comment a set holds, in bytes (the field is 2058 bytes).
constexpr std::size_t kPrdParaCommentMax = 2057;

// 1 while the parameter document saves with all seven groups; the CSV export
// reads and clears it.
extern std::atomic<int> gnCsvAllGroups;

// With a path: the definition table of the file's model kind and motor type
// (the Scp table for kind 2), then the file's values over it. With none or an
// empty one: the initial data of the setup file's model kind and motor type.
// -1 no table, -3 a file that cannot be opened, -5 a file that is not a
// parameter file or a damaged line, -31 cancelled.
std::int16_t srvPrd_NewPara_Rd(const char* path, int kind, SPrdNewPara_Data* set);
// Writes the set to the path (to its FilePath without one); a ".CSV" path
// makes the CSV export. -7 no path, -5 a path of 4 bytes or fewer or a kind
// that is not a parameter file, -24 the file cannot be created, -2 a write
// failed, -31 cancelled; a value that cannot be written as a value text gives
// its conversion status (the file is complete all the same).
std::int16_t srvPrd_NewPara_Wt(const char* path, SPrdNewPara_Data* set);
// The CSV export: identity lines, comment, caption and the print lines of
// groups 1..4 (all seven while gnCsvAllGroups is set, which it clears).
// -1 no path, -3 the file cannot be created, -2 a write failed.
std::int16_t srvPrd_NewParaCsvType_Wt(const char* path, SPrdNewPara_Data* set);

// The set's comment. Rd always gives 0. Wt gives -1 and keeps the old comment
// for a text of 2048 bytes or more, or one whose line ends, made CR LF, no
// longer fit the field.
std::int16_t srvPrd_NewPara_FileCmt_Rd(const SPrdNewPara_Data* set, std::string& text);
std::int16_t srvPrd_NewPara_FileCmt_Wt(SPrdNewPara_Data* set, const std::string& text);

// srvPrd_NewPara_Rd with the model kind of the initial data given: without a
// path, the table of that model kind instead of the setup file's, with the
// setup file's motor type taken only when it is 0..3 (the initial data of
// srvPrd_NewPara_Create). A path reads the file as srvPrd_NewPara_Rd does.
std::int16_t PrdPara_Rd(const char* path, int kind, SPrdNewPara_Data* set, std::optional<int> initialModelKind);
