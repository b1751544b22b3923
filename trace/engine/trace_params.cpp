// The trace parameter block: its text form in "LTRS.INI" / "HTRS.INI" (one
// key per bit field) and its transfer to the amplifier.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "platform/win/profile.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

// One key of the file: its bits of a block word.
struct Field {
  // Index into the block's fifteen 16-bit words.
  int word;
  // This points at string literals, so copying a Field into the vector needs no ownership of the
  // section name.
  const char* section;
  std::string key;
  // The shift counts from bit 0 of the word, and the width is the number of bits taken from there.
  int shift;
  int width;
  // Set for trgmode alone, whose stored word is read back as a negative number when its top bit is
  // set.
  bool is_signed = false;
};

// Builds the table that ties each key to its bits. Reading the file walks the whole table, while
// writing it looks keys up by name, so a key renamed here must also be renamed in
// WriteLtrsTriggInf, which otherwise returns 0 without writing.
std::vector<Field> MakeFields() {
  using namespace qli_rec;
  auto key = [](int word, const char* section, std::string key, WordBits bits, bool is_signed = false) {
    return Field{word, section, std::move(key), bits.shift, bits.width, is_signed};
  };
  std::vector<Field> f = {
      key(kTraceWordPara1, "para1", "trcreal", kTraceRealTime),
      key(kTraceWordPara1, "para1", "smplon", kTraceSamplingOn),
      key(kTraceWordPara1, "para1", "ch4src", kTraceCh4Source),
      key(kTraceWordPara1, "para1", "smpltsel", kTraceSampling),
      key(kTraceWordPara1, "para1", "trgsrc", kTraceTriggerSource),
      key(kTraceWordPara1, "para1", "atrgedg", kTraceAnalogRising),
      key(kTraceWordPara1, "para1", "atrgch", kTraceAnalogChannel),
  };
  // The digital line keys count from 0, and the mask and pattern bits of a line share one word for
  // levels and another for edges.
  for (int i = 0; i < kTraceLines; ++i) {
    const std::string n = std::to_string(i);
    f.push_back(key(kTraceWordLevel, "dtrglv", "dtlmsk" + n, TraceLineTaken(i)));
    f.push_back(key(kTraceWordLevel, "dtrglv", "dtlptn" + n, TraceLineHigh(i)));
    f.push_back(key(kTraceWordEdge, "dtrgedg", "dtemsk" + n, TraceLineTaken(i)));
    f.push_back(key(kTraceWordEdge, "dtrgedg", "dteptn" + n, TraceLineHigh(i)));
  }
  static const char* const kChSections[kTraceChannels] = {"ch1set", "ch2set", "ch3set", "ch4set", "ch5set"};
  // Channel keys count from 1 but the words from 0: c = 0 gives "lpft1", "ch1fnc" and "asrcp1" in
  // word kTraceWordChannels.
  for (int c = 0; c < kTraceChannels; ++c) {
    const std::string n = std::to_string(c + 1);
    f.push_back(key(kTraceWordChannels + c, kChSections[c], "lpft" + n, kTraceChannelFilter));
    f.push_back(key(kTraceWordChannels + c, kChSections[c], "ch" + n + "fnc", kTraceChannelFunction));
    f.push_back(key(kTraceWordChannels + c, kChSections[c], "asrcp" + n, kTraceChannelItem));
  }
  // A line's byte: "U" its signal word, "L" its bit; a section holds two lines.
  static const char* const kBitSections[kTraceLines / 2] = {"bitsel1", "bitsel2", "bitsel3", "bitsel4"};
  for (int line = 0; line < kTraceLines; ++line) {
    const std::string n = std::to_string(line);
    // The position inside the word is the shift of the line's byte plus the shift of the part
    // within that byte, hence the sums below.
    const int word = TraceLineWord(line), at = TraceLineByte(line).shift;
    const char* section = kBitSections[line / 2];
    f.push_back(key(word, section, "bsrcp" + n + "U", {at + kTraceLineSignal.shift, kTraceLineSignal.width}));
    f.push_back(key(word, section, "bsrcp" + n + "L", {at + kTraceLineBit.shift, kTraceLineBit.width}));
  }
  f.push_back(key(kTraceWordPost, "para2", "psttrg", kTraceWord));
  f.push_back(key(kTraceWordAnalogLevel, "para2", "atrglv", kTraceWord));
  f.push_back(key(kTraceWordMode, "para2", "trgmode", kTraceWord, true));
  return f;
}

const std::vector<Field>& Fields() {
  // Built at the first call and never changed afterwards, so the pointers handed out by FindField
  // stay valid.
  static const std::vector<Field> fields = MakeFields();
  return fields;
}

// Compares names without looking at the section, so a key has to be unique over the whole table.
// An unknown key gives nullptr.
const Field* FindField(const char* key) {
  for (const Field& f : Fields())
    if (f.key == key) return &f;
  return nullptr;
}

// Shifting an unsigned int lets a width of 16 work: (1 << 16) - 1 is 0xFFFF. A width of 2 at shift
// 4 gives 0x0030.
std::uint16_t Mask(const Field& f) { return static_cast<std::uint16_t>(((1u << f.width) - 1) << f.shift); }

int FieldValue(const STrsPara_Data& b, const Field& f) {
  const unsigned raw = (b.word[f.word] & Mask(f)) >> f.shift;
  // The cast extends the sign from bit 15 only, so is_signed suits a field that fills the word:
  // 0xFFFF becomes -1. A narrower signed field would come out positive.
  return f.is_signed ? static_cast<std::int16_t>(raw) : static_cast<int>(raw);
}

// The file of a kind in `folder` ("LTRS.INI" for 1, else "HTRS.INI"); it
// becomes the engine's current file.
std::string MakePath(CTrgAcs& e, std::int16_t kind, const char* folder) {
  // No separator is added, so the folder must already end with one. A null folder leaves the bare
  // file name.
  std::string path = folder ? folder : "";
  path += kind == 1 ? "LTRS.INI" : "HTRS.INI";
  // The current path keeps at most 260 characters, as the callers' buffers do.
  if (path.size() > 260) path.resize(260);
  // PutTrsData has no path argument and writes to whatever path was stored here last.
  e.para_path = path;
  return path;
}

int KindIndex(std::int16_t kind) { return kind == 1 ? 1 : 0; }

bool Put(const std::string& path, const char* section, const std::string& key, int value) {
  // Sixteen bytes hold the longest int, "-2147483648", and its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return win::WriteProfileString(path, section, key, std::string(text));
}

}  // namespace

extern "C" {

// Fills the block from the file and keeps a copy in the engine. The path becomes current even when
// the block is null, so such a call can serve just to select the file for PutTrsData.
int CreTrsMem(std::int16_t kind, const char* folder, STrsPara_Data* block) {
  CTrgAcs& e = TrgEngine();
  const std::string path = MakePath(e, kind, folder);
  if (block == nullptr) return 1;
  // Working from the caller's block keeps the bits that no key covers.
  STrsPara_Data b = *block;
  const win::ProfileSnapshot file(path);  // read once for all the keys
  for (const Field& f : Fields()) {
    const int v = file.Int(f.section, f.key, 0);
    // Clears the field's bits, then sets them from the value. Bits beyond the width are dropped so
    // that they cannot spill into a neighbour: 5 in a two-bit field is stored as 1.
    b.word[f.word] = static_cast<std::uint16_t>((b.word[f.word] & ~Mask(f)) |
                                                ((static_cast<unsigned>(v) << f.shift) & Mask(f)));
  }
  *block = b;
  e.para[KindIndex(kind)] = b;
  return 1;
}

// The key is not checked against the table. One of the functions that take a folder must have run
// before, because it sets the file.
int PutTrsData(const char* section, const char* key, int value) {
  if (section == nullptr || key == nullptr) return 0;
  return Put(TrgEngine().para_path, section, key, value) ? 1 : 0;
}

// Writes the block's fields to the file, except that the digital trigger keys come from the
// condition codes and not from the block's level and edge words. Neither the block nor the
// engine's copy is changed.
int WriteLtrsTriggInf(std::int16_t kind, const char* folder, STrsPara_Data* block, const std::int16_t* conditions) {
  CTrgAcs& e = TrgEngine();
  const std::string path = MakePath(e, kind, folder);
  if (block == nullptr) return 0;
  const STrsPara_Data b = *block;
  // Every key in one write of the file, in the order they were written one by one.
  std::vector<win::ProfileEntry> keys;
  auto put = [&](const char* section, const std::string& key, int value) {
    keys.push_back({section, key, std::to_string(value)});
  };
  // False means the table lacks the key. The callers then return before the file is written, so it
  // is left as it was.
  auto field = [&](const std::string& key) {
    const Field* f = FindField(key.c_str());
    if (f) put(f->section, f->key, FieldValue(b, *f));
    return f != nullptr;
  };
  for (const char* key : {"trcreal", "smplon", "smpltsel", "trgsrc", "atrgch", "atrgedg"})
    if (!field(key)) return 0;
  // The digital keys of lines 0..4 from the condition codes: dtlmsk, dtlptn, dtemsk, dteptn.
  int last[4] = {0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    static const int kByCode[5][4] = {{0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}};
    const int code = conditions ? conditions[i] : 0;
    if (code >= 0 && code <= 4) std::copy(kByCode[code], kByCode[code] + 4, last);
    const std::string n = std::to_string(i);
    put("dtrglv", "dtlmsk" + n, last[0]);
    put("dtrglv", "dtlptn" + n, last[1]);
    put("dtrgedg", "dtemsk" + n, last[2]);
    put("dtrgedg", "dteptn" + n, last[3]);
  }
  for (int c = 1; c <= 5; ++c) {
    const std::string n = std::to_string(c);
    for (const std::string& key : {"lpft" + n, "ch" + n + "fnc", "asrcp" + n})
      if (!field(key)) return 0;
  }
  for (int line = 0; line < 8; line += 2) {
    const std::string even = std::to_string(line), odd = std::to_string(line + 1);
    for (const std::string& key : {"bsrcp" + even + "U", "bsrcp" + even + "L", "bsrcp" + odd + "U", "bsrcp" + odd + "L"})
      if (!field(key)) return 0;
  }
  for (const char* key : {"psttrg", "atrglv", "trgmode"})
    if (!field(key)) return 0;
  return win::WriteProfileStrings(path, keys) ? 1 : 0;
}

// Stores the block in the engine and sends it to the connected amplifier; the file itself is not
// written here.
int WriteTraceParameter(std::int16_t kind, const char* folder, STrsPara_Data* block) {
  CTrgAcs& e = TrgEngine();
  MakePath(e, kind, folder);
  if (block == nullptr) return 0;
  // Stored before the bytes are exchanged, so the engine's copy keeps the level in normal order,
  // and it is updated even when the link is closed.
  e.para[KindIndex(kind)] = *block;
  if (!e.NetOpened()) return 0;
  // The amplifier takes the analogue trigger level high byte first; the
  // caller's block keeps the exchanged word (callers rebuild the block).
  const std::uint16_t level = block->word[qli_rec::kTraceWordAnalogLevel];
  // 0x1234 becomes 0x3412, which the little-endian block then carries as 0x12, 0x34. Sending the
  // same block again without rebuilding it would exchange the bytes back.
  block->word[qli_rec::kTraceWordAnalogLevel] = static_cast<std::uint16_t>((level >> 8) | (level << 8));
  std::uint8_t bytes[sizeof(STrsPara_Data)];
  std::memcpy(bytes, block, sizeof bytes);
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  return Onc_TracePara_Wt7(station, qli_rec::kTraceBlockSent, bytes) == kOncSuccess ? 1 : 0;
}

}  // extern "C"
