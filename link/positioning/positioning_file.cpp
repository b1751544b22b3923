#include "link/positioning/positioning_file.h"

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "link/amplifier/amplifier_names.h"
#include "link/amplifier/transfer_progress.h"
#include "link/core/status.h"
#include "link/detail/line_parsing.h"
#include "link/files/file_ids.h"
#include "link/files/file_kinds.h"
#include "link/files/setup_files.h"
#include "link/files/text_files.h"
#include "link/positioning/positioning_print.h"
#include "link/texts/module_texts.h"
#include "link/texts/text_helpers.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "resources/prd9/ids.h"

namespace {

// Longest line of the header and the point lines (the rest of a longer line is dropped).
constexpr std::size_t kLineMax = 498;
// Longest point field, and longest text of a value.
constexpr int kPointFieldSize = 101;
constexpr std::size_t kValueTextMax = 15;
constexpr std::size_t kStationMax = 19;
constexpr std::size_t kNameMax = 49;
constexpr std::size_t kAmpNameMax = 99;
constexpr std::size_t kTagMax = 9;
constexpr int kHexFields = 17;
constexpr const char* kOldTag = "V4-V1.3";
constexpr const char* kAmpNameKey = "ampname=";

template <typename R>
struct Layout;

template <>
struct Layout<SPrdPld_Data> {
  static constexpr PrdFileKind kKind = kPrdKindV9L;
  static constexpr int kCaption = prd9::IDS_V9L_FILE_CAPTION;
  static constexpr int kItems = kPrdPldItemCount;
  static constexpr bool kTimes = false;
  static constexpr bool kOldTagHasNoCaption = true;
  static constexpr bool kInitialHasTail = true;  // "ampname=" and comment read from initial data
  static constexpr std::int32_t kInitialModelKind = 2;
  static int InitialTableId(std::int32_t modelKind) {
    return modelKind == 2 ? kPrdFilePldLinTable : modelKind == 4 ? kPrdFilePldLinsTable : kPrdFilePldTable;
  }
  static std::int32_t InitialAmpCode13(const SPrdSup_Data& setup) { return setup.MotorType; }
};

template <>
struct Layout<SPrdPldTq_Data> {
  static constexpr PrdFileKind kKind = kPrdKindV9V;
  static constexpr int kCaption = prd9::IDS_V9V_FILE_CAPTION;
  static constexpr int kItems = kPrdPldTqItemCount;
  static constexpr bool kTimes = true;
  static constexpr bool kOldTagHasNoCaption = false;
  static constexpr bool kInitialHasTail = false;
  static constexpr std::int32_t kInitialModelKind = 0;
  // The ids of model kinds 2 and 4 name no file: those kinds have no second layout.
  static int InitialTableId(std::int32_t modelKind) {
    return kPrdFilePvdTable + (modelKind == 2 ? 2 : modelKind == 4 ? 4 : kOncSuccess);
  }
  static std::int32_t InitialAmpCode13(const SPrdSup_Data&) { return kOncSuccess; }
};

// Base kind and bus flag of a model kind: 4 is LIN on a bus, 5 VEL on a bus.
std::uint8_t BusFlagOf(std::int32_t modelKind) { return modelKind == 4 || modelKind == 5 ? 1 : 0; }

std::string KindWord(std::int32_t modelKind) {
  switch (modelKind) {
    case 0:
      return "VEL";
    case 1:
      return "ROR";
    case 2:
      return "LIN";
    default:
      return "ETC";
  }
}

// ---- Reading --------------------------------------------------------------------

// Lines of an open file. A line keeps no line break; `ended` tells whether it
// had one (CR LF and LF both end a line).
class Lines {
 public:
  explicit Lines(std::FILE* f) : f_(f) {}
  ~Lines() { std::fclose(f_); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  bool Next(std::string& line, std::size_t limit, bool* ended = nullptr) {
    if (!prdparse::ReadLine(f_, limit, line)) return false;
    bool lf = !line.empty() && line.back() == '\n';
    if (lf) line.pop_back();
    // A CR ends the line before its LF, and also as the file's last byte: it
    // is never part of a name or of the comment's text.
    if (!line.empty() && line.back() == '\r' && (lf || std::feof(f_))) {
      line.pop_back();
      lf = true;
    }
    if (ended) *ended = lf;
    return true;
  }

 private:
  std::FILE* f_;
};

// The comma-separated fields of line 1, blanks around each skipped; a field
// that starts with '"' runs to the next single '"' ("" is one quote).
std::vector<std::string> HeaderFields(const std::string& line) {
  std::vector<std::string> fields;
  for (const PrdCsvField& f : PrdCsv_Fields(line, " \t"))
    fields.push_back(f.quoted ? f.text : std::string(PrdCsv_TrimBlanks(f.raw)));
  return fields;
}

bool IsHexText(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool IsDecimalText(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Line 1 of a data file into the record; -5 when a field is missing or
// malformed (the other fields are still read), else 0.
template <typename R>
OncStatus ParseFullHeader(const std::string& line, R& rec, std::string& tag) {
  const std::vector<std::string> f = HeaderFields(line);
  OncStatus status = kOncSuccess;
  auto field = [&](std::size_t i) -> const std::string* { return i < f.size() ? &f[i] : nullptr; };
  if (!field(0) || *field(0) != "SERVO") status = kOncWrongKind;
  if (!field(1) || field(1)->empty()) status = kOncWrongKind;
  if (const std::string* s = field(2); s && s->size() <= kStationMax) {
    PrdSetText(rec.Station, *s);
  } else {
    status = kOncWrongKind;
  }
  if (const std::string* s = field(3); s && s->size() <= kNameMax) {
    PrdSetText(rec.AmpName, *s);
  } else {
    status = kOncWrongKind;
  }
  if (const std::string* s = field(4); s && IsDecimalText(*s) && std::stoi(*s) <= kPrdPldMaxPosDecimals) {
    rec.StopPosDecimals = static_cast<std::uint16_t>(std::stoi(*s));
  } else {
    status = kOncWrongKind;
  }
  if (const std::string* s = field(5); s && IsDecimalText(*s) && std::stoi(*s) <= kPrdPldMaxTimerDecimals) {
    rec.StopTimerDecimals = static_cast<std::uint16_t>(std::stoi(*s));
  } else {
    status = kOncWrongKind;
  }
  std::uint32_t hex[kHexFields] = {};
  bool present[kHexFields] = {};
  for (int i = 0; i < kHexFields; ++i) {
    const std::string* s = field(6 + i);
    if (s && IsHexText(*s)) {
      hex[i] = static_cast<std::uint32_t>(prdparse::ParseHex(*s));
      present[i] = true;
    } else {
      status = kOncWrongKind;
    }
  }
  // The fields in the order written; a field that was not read keeps its default.
  auto byte = [&](int i, std::uint8_t& to) {
    if (present[i]) to = static_cast<std::uint8_t>(hex[i] & 0xFF);
  };
  byte(0, rec.AmpCode5);
  byte(1, rec.AmpCode7);
  byte(2, rec.Spare337);
  byte(3, rec.AmpCode8);
  byte(4, rec.BusFlag);
  byte(5, rec.AmpCode6);
  byte(6, rec.AmpFlags14);
  byte(7, rec.FixedCode);
  // The wide fields keep the whole value that was written: the word as the
  // signed 16-bit value it came from, the spares as 32 bits.
  if (present[8]) rec.AmpWord11 = static_cast<std::int16_t>(hex[8] & 0xFFFF);
  byte(9, rec.MotorCode9);
  byte(10, rec.MotorCode11);
  byte(11, rec.Spare350);
  byte(12, rec.MotorCode12);
  if (present[13]) rec.Spare352 = static_cast<std::int32_t>(hex[13]);
  if (present[14]) rec.Spare356 = static_cast<std::int32_t>(hex[14]);
  if (present[15]) rec.AmpCode13 = static_cast<std::int32_t>(hex[15]);
  byte(16, rec.MotorCode10);
  if (rec.MotorCode11 == 0xFF) rec.MotorCode10 = 0xFF;
  if (const std::string* s = field(6 + kHexFields); s && s->size() <= kTagMax) {
    tag = *s;
  } else {
    status = kOncWrongKind;
  }
  return status;
}

// Line 1 of an initial-data table: fields 5..10 in hexadecimal; an empty
// field leaves its target as it is.
template <typename R>
void ParseInitialHeader(const std::string& line, R& rec) {
  std::vector<std::string> f;
  srvPrd_Str_SplitChr(f, line, ',');
  auto hex = [&](std::size_t i, auto& to) {
    if (i >= f.size()) return;
    const std::string_view s = PrdCsv_TrimBlanks(f[i]);
    if (s.empty()) return;
    to = static_cast<std::remove_reference_t<decltype(to)>>(prdparse::ParseHex(s));
  };
  hex(4, rec.StopPosDecimals);
  hex(5, rec.StopTimerDecimals);
  hex(6, rec.MotorCode9);
  hex(7, rec.AmpCode5);
  hex(8, rec.BusFlag);
  hex(9, rec.InitCode);
  // A table with impossible decimals is taken as having none, as the
  // amplifier's own settings are.
  if (rec.StopPosDecimals > kPrdPldMaxPosDecimals) rec.StopPosDecimals = 0;
  if (rec.StopTimerDecimals > kPrdPldMaxTimerDecimals) rec.StopTimerDecimals = 0;
}

// One point line; -5 when a field is missing, too long, or a value text
// longer than 15 characters (what was read is still stored).
template <typename P>
OncStatus ParsePoint(const std::string& line, int items, P& p) {
  constexpr bool kTimes = std::is_same_v<P, SPrdPldTqPoint_Data>;
  OncStatus status = kOncSuccess;
  const char* pos = line.c_str();
  char tok[kPointFieldSize];
  for (int i = 0; i < items; ++i) {
    pos = srvPrd_CsvToken_Get(pos, tok, kPointFieldSize);
    if (pos == nullptr) return kOncWrongKind;
    const std::string_view t(tok);
    // Values, never references: the fields of a packed record may lie unaligned.
    const std::int32_t integer = prdparse::ParseInt32(t);
    const double real = prdparse::ParseDouble(t);
    int k = i;
    if constexpr (kTimes) {
      if (k == 6 || k == 7) {
        (k == 6 ? p.AccelTime : p.DecelTime) = real;
        if (t.size() > kValueTextMax) status = kOncWrongKind;
        continue;
      }
      if (k > 7) k -= 2;
    }
    if ((k == 4 || k == 5 || k == 6) && t.size() > kValueTextMax) status = kOncWrongKind;
    switch (k) {
      case 0: p.No = integer; break;
      case 1: p.Edit = integer; break;
      case 2: p.CmdMethod = integer; break;
      case 3: p.StepMode = integer; break;
      case 4: p.StopPos = real; break;
      case 5: p.Speed = real; break;
      case 6: p.StopTimer = real; break;
      case 7: p.MCode = integer; break;
      case 8: p.MEnable = integer; break;
      case 9: p.MOutTiming = integer; break;
      default: break;
    }
  }
  p.Error = 0;
  return status;
}

// Whether the writer can write every value of the point as a value text of
// its digits, the only form the reader takes back: a value beyond them (1e308)
// would be written in the wide fallback form, and the saved file would no
// longer open.
template <typename R, typename P>
bool ValuesWritable(const R& rec, const P& p) {
  std::string t;
  bool ok = PrdPld_PosText(p.StopPos, rec.StopPosDecimals, t) && PrdPld_SpeedText(p.Speed, t) &&
            PrdPld_TimerText(p.StopTimer, PrdPldTimerDecimals(rec), t);
  if constexpr (std::is_same_v<P, SPrdPldTqPoint_Data>)
    ok = ok && PrdPld_TimeText(p.AccelTime, t) && PrdPld_TimeText(p.DecelTime, t);
  return ok;
}

template <typename R>
OncStatus FilRd(const char* path, R& out) {
  using L = Layout<R>;
  out.ProgressTotal = L::kItems;
  const bool initial = path == nullptr || path[0] == '\0';

  auto rec = std::make_unique<R>();
  std::string file;
  std::int32_t modelKind = L::kInitialModelKind;
  std::uint8_t busFlag = 0;
  std::int32_t ampCode13 = 0;
  if (!initial) {
    std::int32_t kind = 0, code = 0;
    std::string station;
    const OncStatus check = OncOf(srvPrd_File_Chk(path, kind, modelKind, code, station, nullptr));
    if (check != 0) return check;
    if (kind != L::kKind || modelKind == kPrdModelEmptyFile) return kOncWrongKind;
    file = path;
  } else {
    SPrdSup_Data setup;
    srvPrd_Set_Rd(setup);  // without a setup file its defaults choose the table
    const OncStatus lookup = OncOf(srvPrd_FullPath_Get(L::InitialTableId(setup.ModelKind), file));
    if (lookup != 0) return lookup;
    busFlag = BusFlagOf(setup.ModelKind);
    ampCode13 = L::InitialAmpCode13(setup);
  }

  std::FILE* f = win::OpenFile(file, "rt");
  if (f == nullptr) return kOncFileError;
  Lines lines(f);
  out.ProgressDone = 0;
  out.CancelRequest = 0;

  PrdSetText(rec->Station, initial ? "0" : "");
  if (!initial) PrdSetText(rec->FilePath, file);
  rec->ModelKind = modelKind;
  rec->AmpCode5 = 0xFF;
  rec->AmpCode7 = 0xFF;
  rec->AmpCode6 = 0xFF;
  rec->BusFlag = busFlag;
  rec->FixedCode = kPrdPldFixedCode;
  rec->AmpWord11 = -1;
  rec->MotorCode9 = 0xFF;
  rec->MotorCode11 = 0xFF;
  rec->AmpCode13 = ampCode13;
  rec->PointCount = R::kPoints;
  rec->ItemCount = L::kItems;

  OncStatus status = kOncSuccess;
  std::string line;
  std::string tag;
  if (lines.Next(line, kLineMax)) {
    if (initial) {
      ParseInitialHeader(line, *rec);
    } else if (ParseFullHeader(line, *rec, tag) != 0) {
      status = kOncWrongKind;
    }
  } else {
    status = kOncWrongKind;
  }

  const bool captionLine = !(L::kOldTagHasNoCaption && !initial && tag == kOldTag);
  if (captionLine) lines.Next(line, kLineMax);

  for (int i = 0; i < rec->Count(); ++i) {
    if (!lines.Next(line, kLineMax)) {
      status = kOncWrongKind;
      break;
    }
    if (ParsePoint(line, rec->ItemCount, rec->Points[i]) != 0 || !ValuesWritable(*rec, rec->Points[i]))
      status = kOncWrongKind;
    out.ProgressDone += 1;
    if (PrdTransferProgress(out).Cancelled()) return kOncCancelled;
  }

  std::string ampName;
  if (!initial || L::kInitialHasTail) {
    bool ended = false;
    bool more = lines.Next(line, kPrdPldCommentSize, &ended);
    if (more && line.find(kAmpNameKey) != std::string::npos) {
      ampName = line.substr(line.find(kAmpNameKey) + std::char_traits<char>::length(kAmpNameKey));
      ampName.resize(win::Cp932SafePrefix(ampName, kAmpNameMax));
      more = lines.Next(line, kPrdPldCommentSize, &ended);
    }
    // The comment: every further line, each line break back as CR LF.
    std::string comment;
    while (more) {
      comment += line;
      if (ended) comment += "\r\n";
      if (comment.size() > kPrdPldCommentSize - 1) {
        status = kOncWrongKind;
        break;
      }
      more = lines.Next(line, kPrdPldCommentSize, &ended);
    }
    PrdSetText(rec->Comment, comment);
  }

  if (status != 0) return status;
  out.CopyContents(*rec);
  if (!initial || L::kInitialHasTail) srvPrd_FileAmpName_Wt(ampName);
  if (!initial) srvPrd_FileAmpNameFlg_Wt(1);
  return kOncSuccess;
}

// ---- Writing --------------------------------------------------------------------

// A text field of line 1 (station, name): as it is, or quoted when it holds
// what would otherwise end or change the field.
std::string TextField(const std::string& name) {
  if (name.empty()) return " ";
  const bool quote = name.find_first_of(",\"") != std::string::npos || name.front() == ' ' ||
                     name.back() == ' ' || name.front() == '\t' || name.back() == '\t';
  if (!quote) return name;
  std::string quoted;
  srvPrd_CsvQuote_Mak(name, quoted);
  return quoted;
}

template <typename R>
std::string HeaderLine(const R& rec) {
  std::string line = "SERVO," + KindWord(rec.ModelKind) + ", ";
  const std::string station = PrdGetText(rec.Station);
  if (!station.empty()) {
    line += TextField(station) + "," + TextField(PrdGetText(rec.AmpName)) + ",";
  } else {
    line += " , ,";
  }
  line += PrdFormat("%d,%d,", rec.StopPosDecimals, rec.StopTimerDecimals);
  line += PrdFormat("%02X,%02X,%02X,%02X,%02X,%02X,%02X,%02X,", rec.AmpCode5, rec.AmpCode7, rec.Spare337,
                 rec.AmpCode8, rec.BusFlag, rec.AmpCode6, rec.AmpFlags14, rec.FixedCode);
  line += PrdFormat("%04X,", static_cast<unsigned>(rec.AmpWord11) & 0xFFFFu);
  line += PrdFormat("%02X,%02X,%02X,%02X,", rec.MotorCode9, rec.MotorCode11, rec.Spare350, rec.MotorCode12);
  line += PrdFormat("%08X,%08X,", static_cast<unsigned>(rec.Spare352), static_cast<unsigned>(rec.Spare356));
  line += PrdFormat("%02X,%02X,", static_cast<unsigned>(rec.AmpCode13), rec.MotorCode10);
  std::string tag;
  srvPrd_Version_Rd(tag);
  return line + tag + "\n";
}

template <typename R>
std::string PointLine(const R& rec, const typename R::PointType& p) {
  std::string pos, speed, timer;
  PrdPld_PosText(p.StopPos, rec.StopPosDecimals, pos);
  PrdPld_SpeedText(p.Speed, speed);
  PrdPld_TimerText(p.StopTimer, PrdPldTimerDecimals(rec), timer);
  std::string line = PrdFormat("%03d, %d, %02d, %02d,", p.No, 0, p.CmdMethod, p.StepMode);
  line += " " + pos + ", " + speed + ",";
  if constexpr (Layout<R>::kTimes) {
    std::string accel, decel;
    PrdPld_TimeText(p.AccelTime, accel);
    PrdPld_TimeText(p.DecelTime, decel);
    line += " " + accel + ", " + decel + ",";
  }
  line += " " + timer + ",";
  line += PrdFormat(" %03d, %d, %d\n", p.MCode, p.MEnable, p.MOutTiming);
  return line;
}

template <typename R>
OncStatus FilWt(const char* path, R& rec) {
  using L = Layout<R>;
  rec.ProgressTotal = rec.PointCount;
  rec.ProgressDone = 0;
  const std::string target = path != nullptr && path[0] != '\0' ? std::string(path) : PrdGetText(rec.FilePath);
  if (target.empty()) return kOncNoPath;
  if (target.size() <= 4) return kOncWrongKind;
  const PrdFileKind kind = PrdFileKind_Of(target);
  if (kind == kPrdKindCSV) {
    if constexpr (L::kTimes) {
      return OncOf(srvPrd_ItiTqDatCsvType_Wt(target.c_str(), rec));
    } else {
      return OncOf(srvPrd_ItiDatCsvType_Wt(target.c_str(), rec));
    }
  }
  if (kind != L::kKind) return kOncWrongKind;

  std::string out = HeaderLine(rec);
  {
    PrdTexts texts;
    std::string caption = texts.Text(L::kCaption);
    // Readers skip line 2, so it must be one line whatever the module holds.
    if (caption.empty() || caption.back() != '\n') caption += '\n';
    out += caption;
  }
  for (int i = 0; i < rec.Count(); ++i) {
    out += PointLine(rec, rec.Points[i]);
    rec.ProgressDone += 1;
    if (PrdTransferProgress(rec).Cancelled()) return kOncCancelled;
  }
  const std::string ampName = srvPrd_AmpName_Rd();
  const std::string comment = PrdGetText(rec.Comment);
  // Readers take a first comment line holding the key for the name line; such
  // a comment gets an empty name line before it so that it comes back whole.
  const bool keyInComment = comment.substr(0, comment.find('\n')).find(kAmpNameKey) != std::string::npos;
  if (!ampName.empty() || keyInComment) out += kAmpNameKey + ampName + "\n";
  for (char c : comment)
    if (c != '\r') out += c;

  if (!PrdTextFile_WriteCrLf(target, out)) return kOncCreateFailed;
  for (int i = 0; i < rec.Count(); ++i) rec.Points[i].Edit = 0;
  return kOncSuccess;
}

}  // namespace

std::int16_t srvPrd_ItiDatFil_Rd(const char* path, SPrdPld_Data& rec) { return OncSigned(FilRd(path, rec)); }
std::int16_t srvPrd_ItiDatFil_Wt(const char* path, SPrdPld_Data& rec) { return OncSigned(FilWt(path, rec)); }
std::int16_t srvPrd_ItiTqDatFil_Rd(const char* path, SPrdPldTq_Data& rec) { return OncSigned(FilRd(path, rec)); }
std::int16_t srvPrd_ItiTqDatFil_Wt(const char* path, SPrdPldTq_Data& rec) { return OncSigned(FilWt(path, rec)); }
