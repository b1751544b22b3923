#pragma once
// Positioning data files: ".V9L" (first layout) and ".V9V" (second layout),
// and the installed initial data a new document starts from.
//
// A file is text with CR LF line ends (LF alone is read as well):
//   1  "SERVO", model-kind word, station, name, stop-position decimals,
//      stop-timer decimals, 17 identity fields in hexadecimal, version tag
//   2  a caption line, skipped when read (a first-layout file tagged
//      "V4-V1.3" has none)
//   3  one line per point: "%03d, 0, %02d, %02d, position, speed,
//      [acceleration, deceleration,] timer, %03d, %d, %d"
//   then an optional "ampname=" line and the comment, to the end of the file.
// The initial-data tables "PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL" and
// "PVD_TMP.TBL" have the same form, with a line 1 of which fields 5..10 are
// read as hexadecimal: stop-position decimals, stop-timer decimals, motor
// code 9, amplifier code 5, bus flag, initial-data code.
//
// Statuses: 0; -3 the file cannot be opened; -5 wrong kind or model kind, a
// path too short, a missing or malformed field, a value beyond the digits
// its value text holds (the writer could not write it back), missing point
// lines, a comment longer than the record holds; -7 no path at all; -24 the file
// cannot be written; -31 cancelled through CancelRequest; else the status of
// the file check or of the file-id lookup.
//
// A read fills the record only when it succeeds: a damaged or cancelled read
// leaves the record as it was (its progress cells excepted). A write goes
// through a temporary file and a rename, so a failed or cancelled write
// leaves the previous file as it was.
#include <cstdint>

#include "link/positioning/positioning_data.h"

// Reads a ".V9L" file, or the initial data of the setup file's model kind
// when the path is null or empty. A path ending in ".CSV" is no data file (-5).
std::int16_t srvPrd_ItiDatFil_Rd(const char* path, SPrdPld_Data& rec);
// Writes the record to the path, or to its FilePath when the path is null or
// empty; a ".CSV" path writes the CSV export instead. On success every
// point's Edit becomes 0.
std::int16_t srvPrd_ItiDatFil_Wt(const char* path, SPrdPld_Data& rec);

std::int16_t srvPrd_ItiTqDatFil_Rd(const char* path, SPrdPldTq_Data& rec);
std::int16_t srvPrd_ItiTqDatFil_Wt(const char* path, SPrdPldTq_Data& rec);
