// The servo analysis result file ".V9B": whatever the file holds, a refused
// (short) file leaves what it was read into as it was; an accepted one gives
// settings inside their ranges only, and its points and settings, written
// and read back, come back the same.
#include <cstring>

#include "analysis/sana_file.h"
#include "fuzz/fuzz.h"

namespace {

// Marks the first frequency and all five raw settings with nonzero values, so a refused parse that
// cleared or overwrote them shows up in SameContent.
SanaFileContent Before() {
  SanaFileContent c;
  c.freq[0] = 1.5;
  c.raw_settings = {1, 2, 3, 4, 5};
  return c;
}

// The sizeof lengths cover the whole arrays only while the members hold their elements inline.
bool SameContent(const SanaFileContent& a, const SanaFileContent& b) {
  // Compared as bytes: a not-a-number reads back as itself.
  return std::memcmp(a.freq.data(), b.freq.data(), sizeof a.freq) == 0 &&
         std::memcmp(a.gain.data(), b.gain.data(), sizeof a.gain) == 0 &&
         std::memcmp(a.phase.data(), b.phase.data(), sizeof a.phase) == 0 && a.raw_settings == b.raw_settings;
}

// The store as a file read leaves it.
void Fill(SSanaResult_Data& s, const SanaFileContent& c, const SanaFileSettings& t) {
  // The count has to be set before the allocation, which is given nothing but the store to size
  // its arrays from.
  s.nPoints = kSanaEntries;
  SanaResult_Allocate(s);
  // File point i lands at kSanaFirstPoint + i; the entries below kSanaFirstPoint are not filled
  // from the file.
  for (int i = 0; i < kSanaPoints; ++i) {
    const auto u = static_cast<std::size_t>(i);
    s.pdFreq[kSanaFirstPoint + i] = c.freq[u];
    s.pdGain[kSanaFirstPoint + i] = c.gain[u];
    s.pdPhase[kSanaFirstPoint + i] = c.phase[u];
  }
  // The taken settings go in, not the raw ones, so an out-of-range value in the input never
  // reaches the written file.
  s.nMode = t.mode;
  s.nTorque = t.torque;
  s.nStroke = t.stroke;
  s.nNotch = t.notch;
  s.nReserved = t.reserved;
}

int Run(std::string_view input) {
  const SanaFileContent before = Before();
  SanaFileContent out = Before();
  if (!SanaFileParse(input, out)) {
    // Length alone may cause a refusal: input of kSanaFileSize bytes or more must parse, whatever
    // it holds.
    V9_FUZZ_CHECK(input.size() < kSanaFileSize, "a file of the whole layout was refused");
    V9_FUZZ_CHECK(SameContent(out, before), "a refused file changed what it was read into");
    return 1;
  }
  const SanaFileSettings t = SanaFileTakeSettings(out.raw_settings);
  V9_FUZZ_CHECK(t.mode >= 0 && t.mode <= 1 && t.torque >= 0 && t.torque <= 200 && t.stroke >= 0 && t.stroke <= 30 &&
                    t.notch >= 0 && t.notch <= 1 && t.reserved >= 0 && t.reserved <= 65535,
                "a setting outside its range was taken");
  SSanaResult_Data store;
  Fill(store, out, t);
  const std::string bytes = SanaFileBytes(store);
  V9_FUZZ_CHECK(bytes.size() == kSanaFileSize, "the written file is not of the layout's size");
  SanaFileContent again;
  V9_FUZZ_CHECK(SanaFileParse(bytes, again), "what was read cannot be read back once written");
  V9_FUZZ_CHECK(std::memcmp(again.freq.data(), out.freq.data(), sizeof out.freq) == 0 &&
                    std::memcmp(again.gain.data(), out.gain.data(), sizeof out.gain) == 0 &&
                    std::memcmp(again.phase.data(), out.phase.data(), sizeof out.phase) == 0,
                "written and read back, the points differ");
  // Compared after SanaFileTakeSettings, since the raw values may rightly differ: a torque of 250
  // in the input has to be taken as something within 0 to 200, and that is what was written.
  const SanaFileSettings t2 = SanaFileTakeSettings(again.raw_settings);
  V9_FUZZ_CHECK(t2.mode == t.mode && t2.torque == t.torque && t2.stroke == t.stroke && t2.notch == t.notch &&
                    t2.reserved == t.reserved,
                "written and read back, the settings differ");
  return 0;
}

std::vector<std::string> Seeds() {
  SSanaResult_Data s;
  s.nPoints = kSanaEntries;
  SanaResult_Allocate(s);
  // Gives every point its own values, so shifted or swapped points would show: entry 100 has
  // frequency 19.5312, gain -19 and phase -140.
  for (int i = kSanaFirstPoint; i < kSanaEntries; ++i) {
    s.pdFreq[i] = i * 0.195312;
    s.pdGain[i] = -20.0 + i * 0.01;
    s.pdPhase[i] = -90.0 - i * 0.5;
  }
  s.nMode = 1;
  s.nTorque = 200;
  s.nStroke = 30;
  s.nNotch = 1;
  s.nReserved = 65535;
  std::string full = SanaFileBytes(s);
  // Only the torque leaves its range here; the others stay at their upper limits. The bytes in
  // full were already made and keep 200.
  s.nTorque = 250;
  std::string out_of_range = SanaFileBytes(s);
  // One byte short is the longest input Run lets the parser refuse, so this seed reaches the
  // refusal branch.
  return {full, out_of_range, full.substr(0, kSanaFileSize - 1)};
}

}  // namespace

V9_FUZZ_TARGET(.name = "sana_file", .run = Run, .seeds = Seeds, .separators = "",
               .refused_note = "content unchanged");
