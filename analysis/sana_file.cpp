/*
 * Turns the result store into the fixed-size .V9B image or the CSV text, and reads an image back.
 * Numbers pass through the byte helpers by shifting, so the layout does not depend on the
 * machine's byte order. Reading has two stages: SanaFileParse checks the length and copies the
 * stored values out, then SanaFileTakeSettings picks the settings that are in range. Nothing here
 * opens a file or changes the store.
 */
#include "analysis/sana_file.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kSanaPointsBytes = kSanaPoints * 3 * sizeof(double);
constexpr std::size_t kSanaSettingsAt = kSanaFileTriples * 3 * sizeof(double);  // 36864

void SanaPutDouble(std::string& out, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void SanaPutInt32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// The bytes go in from the highest down, each as unsigned char, since a plain char of 0xFF could
// sign-extend and overwrite the bits above it. The caller makes sure that at + 8 lies within b.
double SanaGetDouble(std::string_view b, std::size_t at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::uint32_t SanaGetUInt32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

double SanaEntry(const std::unique_ptr<double[]>& a, int i) { return a ? a[i] : 0.0; }

}  // namespace

std::string SanaFileBytes(const SSanaResult_Data& s) {
  std::string out;
  out.reserve(kSanaFileSize);
  for (int i = kSanaFirstPoint; i < kSanaEntries; ++i) {
    SanaPutDouble(out, SanaEntry(s.pdFreq, i));
    SanaPutDouble(out, SanaEntry(s.pdGain, i));
    SanaPutDouble(out, SanaEntry(s.pdPhase, i));
  }
  SanaPutDouble(out, 65535.0);
  SanaPutDouble(out, 0.0);
  SanaPutDouble(out, 0.0);
  // 480 triples are written by now, 11520 bytes; the resize adds 25344 zero bytes, which read back
  // as 1056 triples of 0.0.
  out.resize(kSanaSettingsAt, '\0');  // the zero triples
  for (std::int32_t v : {s.nMode, s.nTorque, s.nStroke, s.nNotch, s.nReserved}) SanaPutInt32(out, v);
  return out;
}

bool SanaFileParse(std::string_view bytes, SanaFileContent& out) {
  // A short image leaves out untouched.
  if (bytes.size() < kSanaFileSize) return false;
  static_assert(kSanaPointsBytes < kSanaSettingsAt);
  for (int i = 0; i < kSanaPoints; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 24;
    out.freq[static_cast<std::size_t>(i)] = SanaGetDouble(bytes, at);
    out.gain[static_cast<std::size_t>(i)] = SanaGetDouble(bytes, at + 8);
    out.phase[static_cast<std::size_t>(i)] = SanaGetDouble(bytes, at + 16);
  }
  for (std::size_t k = 0; k < out.raw_settings.size(); ++k) out.raw_settings[k] = SanaGetUInt32(bytes, kSanaSettingsAt + 4 * k);
  return true;
}

SanaFileSettings SanaFileTakeSettings(const std::array<std::uint32_t, 5>& raw) {
  SanaFileSettings s;
  auto take = [](std::uint32_t v, std::uint32_t limit, std::int32_t& field, bool& taken) {
    // A stored -1 reads as 0xFFFFFFFF and fails the upper limit, so negatives need no test of
    // their own. Torque 200 is taken; 201 leaves the field 0 and its flag false.
    if (v > limit) return;
    field = static_cast<std::int32_t>(v);
    taken = true;
  };
  take(raw[0], 1, s.mode, s.mode_taken);
  take(raw[1], 200, s.torque, s.torque_taken);
  take(raw[2], 30, s.stroke, s.stroke_taken);
  take(raw[3], 1, s.notch, s.notch_taken);
  take(raw[4], 65535, s.reserved, s.reserved_taken);
  return s;
}

std::string SanaCsvText(const SSanaResult_Data& s) {
  std::string t;
  char line[128];
  for (int i = kSanaFirstPoint; i < kSanaEntries; ++i) {
    std::snprintf(line, sizeof line, "%e,%e,%e\n", SanaEntry(s.pdFreq, i), SanaEntry(s.pdGain, i), SanaEntry(s.pdPhase, i));
    t += line;
  }
  t += "\n\n";
  std::snprintf(line, sizeof line, "mode,%d\n", static_cast<int>(s.nMode));
  t += line;
  std::snprintf(line, sizeof line, "additional torque,%d\n", static_cast<int>(s.nTorque));
  t += line;
  std::snprintf(line, sizeof line, "permission stroke,%d\n", static_cast<int>(s.nStroke));
  t += line;
  std::snprintf(line, sizeof line, "notch filter,%d\n", static_cast<int>(s.nNotch));
  t += line;
  return t;
}
