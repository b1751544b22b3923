/*
 * Finds and reads the definition table of a parameter set. The numbers of the set give a file
 * identifier and the identifier a path; a caller with its own path enters one step later, at the
 * same private reader. That reader opens the file before it touches the set, writes default
 * identity codes, then takes the header line and one line per item. A single position runs through
 * a parameter line, so its columns must be read in their order.
 */
#include "link/parameters/definition_table.h"

#include <cstdio>
#include <string_view>

#include "link/core/status.h"
#include "link/detail/line_parsing.h"
#include "link/files/file_ids.h"
#include "platform/win/paths.h"

namespace {

// Parameter lines are read as at most 3999 bytes.
constexpr std::size_t kLineLimit = 3999;

// An empty file still counts as success: the codes below are then set, while title, group names
// and items keep what they held.
OncStatus ReadTable(const std::string& path, int modelKind, int motorType, int kind, SPrdNewPara_Data& set,
                    const PrdParaTableRead& how) {
  std::FILE* f = win::OpenFile(path, "rb");
  if (!f) return kOncFileError;
  prdparse::FileCloser closer{f};

  set.Station[0] = 0;
  set.AmpName[0] = 0;
  set.FilePath[0] = 0;
  PrdSetText(set.TablePath, path);
  set.Kind = kind;
  set.ModelKind = modelKind;
  set.AmpCode13 = motorType;
  set.ParamCount = kPrdParaCount;
  set.ItemCount = 10;
  set.AmpCode5 = 0xFF;
  set.AmpCode7 = 0xFF;
  set.AmpCode6 = 0xFF;
  set.SpareByte1 = 0;
  set.AmpCode8 = 0;
  set.SpareByte2 = 0;
  set.ExtFlags = 0;
  set.AmpFlags14 = 0;
  set.FixedCode = 3;
  set.AmpWord11 = -1;
  // ApplyDecimals takes 0xFF as no motor, so the limits read from the table stand until a motor
  // code is set.
  set.MotorCode9 = 0xFF;
  set.MotorCode11 = 0xFF;
  set.SpareByte3 = 0;
  set.MotorCode12 = 0;
  set.SpareWord1 = 0;
  set.SpareWord2 = 0;
  set.SetupCode = 0;

  std::string line;
  if (!prdparse::ReadLine(f, how.headerLimit, line)) return kOncSuccess;
  PrdParaTable_ParseHeader(line, set);

  for (int k = 0; k < kPrdParaCount; ++k) {
    if (!prdparse::ReadLine(f, kLineLimit, line)) break;
    SPrdParaItem_Data& item = set.Items[k];
    bool complete = PrdParaTable_ParseLine(line, item, how.keepEdited);
    // PrdParaTable_ParseLine never writes Value or Error, so they are set here, for lines whose
    // nine leading columns were read. Progress counts incomplete lines too.
    if (how.initialData) {
      if (complete) {
        item.Value = item.Initial;
        item.Error = 0;
      }
      (how.progressDone ? *how.progressDone : set.ProgressDone) += 1;
      // Tested after the item is stored, so a cancelled read leaves the set partly filled. The
      // request cell holds the cancelled status itself, not a flag of 1.
      if ((how.cancel ? *how.cancel : set.CancelRequest).load() == OncSigned(kOncCancelled)) return kOncCancelled;
    }
  }
  return kOncSuccess;
}

// Reads without progress or cancel, and Value and Error stay as they were. The checks come before
// any write to the set.
OncStatus ReadInitialTable(int modelKind, int motorType, int kind, SPrdNewPara_Data* set, bool keepEdited) {
  if (!set) return kOncInvalid;
  int id = PrdParaTable_FileId(modelKind, motorType, kind);
  if (id < 0) return kOncInvalid;
  std::string path;
  if (srvPrd_FullPath_Get(id, path) != 0) return kOncInvalid;
  PrdParaTableRead how;
  how.keepEdited = keepEdited;
  return ReadTable(path, modelKind, motorType, kind, *set, how);
}

}  // namespace

// The motor type is the last digit and the model kind is added to the tens, which is why both must
// stay within 0 to 9: model kind 1, motor type 3 and kind 2 give 3 + 10 x (1 + 70) = 713.
int PrdParaTable_FileId(int modelKind, int motorType, int kind) {
  int base;
  switch (kind) {
    case kPrmKindSdp: base = 50; break;
    case kPrmKindSyp: base = 60; break;
    case kPrmKindScp: base = 70; break;
    default: return -1;
  }
  if (motorType < 0 || motorType > 9 || modelKind < 0 || modelKind > 9) return -1;
  return motorType + 10 * (modelKind + base);
}

void PrdParaTable_ParseHeader(const std::string& line, SPrdNewPara_Data& set) {
  for (int g = 0; g < kPrdParaFuncGroupCount; ++g) {
    set.Groups[g].GroupMaskBit = 1 << g;
    set.Groups[g].GroupName[0] = 0;
  }
  set.Title[0] = 0;
  int field = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == '\t' || line[i] == '\n')) ++i;
    if (i >= line.size()) break;
    std::size_t start = i;
    while (i < line.size() && line[i] != '\t' && line[i] != '\n') ++i;
    ++field;
    std::string text = line.substr(start, i - start);
    if (field == 28) {
      PrdSetText(set.Title, text);
    } else if (field >= 29 && field <= 33) {
      PrdSetText(set.Groups[field - 29].GroupName, text);
    }
    if (field >= 33) break;
  }
}

bool PrdParaTable_ParseLine(const std::string& text, SPrdParaItem_Data& item, bool keepEdited) {
  std::string_view line(text);
  std::string w;
  std::size_t pos = 0;

  auto word = [&]() -> bool {
    auto next = prdparse::TabWord(line, pos, w);
    if (!next) return false;
    pos = *next;
    return true;
  };
  auto field = [&]() -> std::string {
    std::string f;
    pos = prdparse::TabField(line, pos, f);
    return f;
  };
  auto hex = [](const std::string& s) -> std::uint16_t {
    // The word carries a two-character prefix ("0x").
    if (s.size() <= 2) return 0;
    return static_cast<std::uint16_t>(prdparse::ParseHex(std::string_view(s).substr(2)));
  };

  if (!word()) return false;
  item.No = prdparse::ParseInt32(w);
  if (!word()) return false;
  if (!keepEdited) item.Edited = prdparse::ParseInt32(w);
  PrdSetText(item.Name, field());
  if (!word()) return false;
  item.Attr = hex(w);
  if (!word()) return false;
  item.Attr2 = hex(w);
  if (!word()) return false;
  item.Initial = prdparse::ParseDouble(w);
  if (!word()) return false;
  item.Max = prdparse::ParseDouble(w);
  if (!word()) return false;
  item.Min = prdparse::ParseDouble(w);
  if (!word()) return false;
  item.Step = prdparse::ParseDouble(w);

  std::string range = field();
  PrdSetText(item.RangeText, range);
  PrdSetText(item.HelpText, range);
  std::string description = field();
  // Three columns joined with nothing between them.
  description += field();
  description += field();
  PrdSetText(item.Description, description);
  // An empty bitmap column, or one that starts with a text byte, gives no
  // word; the line goes on with the next field.
  if (auto next = prdparse::TabWord(line, pos, w)) {
    pos = *next;
    PrdSetText(item.BitmapName, w);
  } else {
    item.BitmapName[0] = 0;
    pos = prdparse::SkipTabField(line, pos);
  }
  PrdSetText(item.TableText, field());
  PrdSetText(item.ClassCode, field());
  PrdSetText(item.ChoiceTitle, field());
  for (int c = 0; c < 10; ++c) PrdSetText(item.Choice[c], field());
  PrdSetText(item.PictureKey, field());
  item.GroupMask = 0;
  for (int g = 0; g < kPrdParaFuncGroupCount; ++g) {
    // The bits match GroupMaskBit of the header's groups: flags 1, 0, 1, 0, 0 give 1 + 4 = 5.
    if (prdparse::ParseInt(field()) != 0) item.GroupMask |= 1 << g;
  }
  return true;
}

std::int16_t PrdParaTable_ReadFile(const std::string& path, int modelKind, int motorType, int kind,
                                   SPrdNewPara_Data& set, const PrdParaTableRead& how) {
  return OncSigned(ReadTable(path, modelKind, motorType, kind, set, how));
}

std::int16_t srvPrd_NewParaIni_Rd(int modelKind, int motorType, int kind, SPrdNewPara_Data* set,
                                  bool keepEdited) {
  return OncSigned(ReadInitialTable(modelKind, motorType, kind, set, keepEdited));
}
