#pragma once
// The servo analysis result file ".V9B" and its CSV export, as plain
// functions over the result store (analysis/sana_result.h).
//
// .V9B, little-endian, 36,884 bytes: the 479 points (entries 7 to 485) as
// three doubles each (frequency [Hz], gain [dB], phase [deg]), the end marker
// (65535.0, 0.0, 0.0), 1056 triples of 0.0, then the five int32 settings
// nMode, nTorque, nStroke, nNotch, nReserved.
//
// Reading takes the 479 points, ignores the 1057 triples after them whatever
// they hold, and takes each setting only inside its range, the stored bits
// read as unsigned (mode below 2, torque up to 200, stroke up to 30, notch
// below 2, the fifth below 65536); a setting outside it stays 0.
//
// Threads: any; the functions touch only what they are given.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/sana_result.h"

constexpr std::size_t kSanaFileSize = 36884;
constexpr std::size_t kSanaFileTriples = 1536;  // 479 points, the end marker, 1056 zero triples

// What a file holds.
struct SanaFileContent {
  std::array<double, kSanaPoints> freq{}, gain{}, phase{};
  // The settings as stored, read as unsigned.
  std::array<std::uint32_t, 5> raw_settings{};
};

// The file image of the store's result (its entries 7 to 485 and settings);
// an entry the store lacks (no arrays) is written as 0.0.
std::string SanaFileBytes(const SSanaResult_Data& store);
// Parses a file image; false when it is shorter than kSanaFileSize (longer
// files are read as far as the layout goes).
bool SanaFileParse(std::string_view bytes, SanaFileContent& out);

// Which settings a file's stored values give: each one in range is taken.
struct SanaFileSettings {
  std::int32_t mode = 0, torque = 0, stroke = 0, notch = 0, reserved = 0;
  bool mode_taken = false, torque_taken = false, stroke_taken = false, notch_taken = false, reserved_taken = false;
};
SanaFileSettings SanaFileTakeSettings(const std::array<std::uint32_t, 5>& raw);

// The CSV text of the store's result, with "\n" line ends (the writer puts the
// platform's text form): "%e,%e,%e" per point, two empty lines, then the four
// settings "mode", "additional torque", "permission stroke", "notch filter".
std::string SanaCsvText(const SSanaResult_Data& store);
