#pragma once
// The installed parameter definition tables: which file a set comes from and
// how it is read into a parameter set.
//
// A table is a text file, lines ending in LF, fields separated by TAB. Line 1
// is the header: its non-empty fields 1..27 are captions, field 28 the set's
// column title and fields 29..33 the names of the five function groups. Then
// one line per parameter (line k fills item k - 1), 33 columns:
//   1 No  2 Edited  3 Name  4 Attr (hex, "0x" prefix)  5 Attr2 (hex)
//   6 Initial  7 Max  8 Min  9 Step  10 range text (also the help text)
//   11-13 description, joined  14 bitmap name  15 table text  16 class code
//   17 choice title  18-27 choices 1..10  28 picture key  29-33 group flags
#include <cstdint>
#include <string>

#include "link/parameters/parameter_set.h"

// File identifier (PrdFileId) of the definition table of (model kind, motor
// type, kind): motorType + 10 x (modelKind + 50 / 60 / 70 for kind 0 / 1 / 2).
// -1 when the arguments name no identifier (kind outside 0..2, a motor type
// outside 0..9 or a negative model kind, which would otherwise run into the
// identifiers of another model kind).
int PrdParaTable_FileId(int modelKind, int motorType, int kind);

// How a table is read.
struct PrdParaTableRead {
  bool keepEdited = false;        // leave the records' Edited flags as they are
  bool initialData = false;       // progress and cancel, Value = Initial, Error = 0
  std::size_t headerLimit = 499;  // bytes of the header line that are read
  // Progress and cancel cells to use instead of the set's own (a reader that
  // fills a scratch set reports on the caller's).
  PrdSharedInt32* progressDone = nullptr;
  const PrdSharedInt32* cancel = nullptr;
};

// Reads the table at `path` into the set. -3 when the file cannot be opened
// (the set is untouched); -31 when cancelled (initial data only); else 0, also
// for a short table, whose remaining items keep their contents.
std::int16_t PrdParaTable_ReadFile(const std::string& path, int modelKind, int motorType, int kind,
                                   SPrdNewPara_Data& set, const PrdParaTableRead& how);

// Splits a header line at TAB and LF, empty fields skipped, and sets Title and
// the five function groups (missing names stay empty).
void PrdParaTable_ParseHeader(const std::string& line, SPrdNewPara_Data& set);
// Reads one parameter line into `item`. True when columns 1 to 9 were read;
// when a word column among 1, 2 and 4..9 has no word the rest of the line is
// ignored and the item keeps what it held.
bool PrdParaTable_ParseLine(const std::string& line, SPrdParaItem_Data& item, bool keepEdited);

// Reads the table of (model kind, motor type, kind) into the set; with
// keepEdited the Edited fields stay as they are. -1 when there is no table for
// these numbers (every kind 1 set), -3 when it cannot be opened; the set is
// then untouched.
std::int16_t srvPrd_NewParaIni_Rd(int modelKind, int motorType, int kind, SPrdNewPara_Data* set,
                                  bool keepEdited);
