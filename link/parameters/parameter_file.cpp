#include "link/parameters/parameter_file.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "link/amplifier/amplifier_names.h"
#include "link/core/bcd.h"
#include "link/core/debug_log.h"
#include "link/core/status.h"
#include "link/detail/line_parsing.h"
#include "link/files/file_ids.h"
#include "link/files/file_kinds.h"
#include "link/files/setup_files.h"
#include "link/files/text_files.h"
#include "link/parameters/definition_table.h"
#include "link/parameters/parameter_edit.h"
#include "link/texts/module_texts.h"
#include "link/texts/text_helpers.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "resources/prd9/ids.h"

std::atomic<int> gnCsvAllGroups{0};

namespace {

// Lines of a parameter file are read as at most 3998 bytes.
constexpr std::size_t kFileLineLimit = 3998;
constexpr std::size_t kRecordCommentFileMax = 512;
constexpr std::size_t kFieldMax = 1999;
constexpr std::size_t kLimitFieldMax = 14;

std::string WithoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Splits a line at commas. A field that starts (after blanks) with a double
// quote runs to the closing quote, a doubled quote standing for one; `closed`
// tells whether every quoted field was closed.
std::vector<std::string> SplitCsv(std::string_view line, bool& closed) {
  std::vector<PrdCsvField> split = PrdCsv_Fields(line, " ");
  std::vector<std::string> fields;
  fields.reserve(split.size());
  closed = true;
  for (PrdCsvField& f : split) {
    if (!f.closed) closed = false;
    fields.push_back(std::move(f.text));
  }
  return fields;
}

bool StrictDouble(const std::string& text, double& out) {
  std::string_view t = prdparse::Trim(text);
  if (t.empty()) return false;
  std::size_t used = 0;
  double v = prdparse::ParseDouble(t, &used);
  if (used != t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool StrictHex(const std::string& text, unsigned long long& out) {
  std::string_view t = prdparse::Trim(text);
  if (t.empty() || t.size() > 16) return false;
  std::size_t used = 0;
  unsigned long long v = prdparse::ParseHex(t, &used);
  if (used != t.size()) return false;
  out = v;
  return true;
}

bool StrictInt(const std::string& text, std::int32_t& out) {
  std::string_view t = prdparse::Trim(text);
  if (t.empty() || t.size() > 11) return false;
  std::size_t used = 0;
  long long v = prdparse::ParseInt(t, &used);
  if (used != t.size() || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

const char* ModelWord(int modelKind) {
  switch (modelKind) {
    case 0: return "VEL";
    case 1: return "ROR";
    case 2: return "LIN";
    default: return "ETC";
  }
}

// The model kind whose table holds the definitions: the bus variants
// "LIN_QX" (4) and "VEL_QX" (5) use the tables of LIN and VEL.
int BaseModelKind(int modelKind) {
  if (modelKind == 4) return 2;
  if (modelKind == 5) return 0;
  return modelKind;
}

// The table of (model kind, motor type, kind) as the file and initial-data
// reads choose it: the Scp table of identifier 700 for kind 2.
OncStatus TablePath(int modelKind, int motorType, int kind, std::string& path) {
  int id = kind == kPrmKindScp ? kPrdFileScpDef00 : PrdParaTable_FileId(modelKind, motorType, kind);
  if (id < 0) return kOncInvalid;
  return srvPrd_FullPath_Get(id, path) == 0 ? kOncSuccess : kOncInvalid;
}

// Reads the header line of a parameter file into the set. The result is -5
// when a field is missing or damaged; the field then keeps the table's value.
OncStatus ReadHeader(const std::string& line, SPrdNewPara_Data& set) {
  bool closed = true;
  std::vector<std::string> f = SplitCsv(WithoutLineEnd(line), closed);
  OncStatus status = closed ? kOncSuccess : kOncWrongKind;
  auto field = [&](std::size_t i) -> const std::string* { return i < f.size() ? &f[i] : nullptr; };
  if (const std::string* s = field(2)) {
    std::string_view station = prdparse::Trim(*s);
    PrdSetText(set.Station, std::string(station));
  } else {
    status = kOncWrongKind;
  }
  if (const std::string* s = field(3)) {
    // A name that was empty is written as one blank.
    PrdSetText(set.AmpName, *s == " " ? std::string() : *s);
  } else {
    status = kOncWrongKind;
  }
  // The identity fields in hexadecimal. Bytes keep their low 8 bits; the
  // 16- and 32-bit words keep their whole value, as they were written.
  std::uint8_t* bytes[] = {&set.AmpCode5, &set.AmpCode7,  &set.SpareByte1, &set.AmpCode8,  &set.SpareByte2,
                           &set.AmpCode6, &set.AmpFlags14, &set.FixedCode};
  std::size_t i = 4;
  unsigned long long v = 0;
  for (std::uint8_t* b : bytes) {
    const std::string* s = field(i++);
    if (s && StrictHex(*s, v)) *b = static_cast<std::uint8_t>(v & 0xFF);
    else status = kOncWrongKind;
  }
  {
    const std::string* s = field(i++);
    if (s && StrictHex(*s, v)) set.AmpWord11 = static_cast<std::int16_t>(v & 0xFFFF);
    else status = kOncWrongKind;
  }
  std::uint8_t* motor[] = {&set.MotorCode9, &set.MotorCode11, &set.SpareByte3, &set.MotorCode12};
  for (std::uint8_t* b : motor) {
    const std::string* s = field(i++);
    if (s && StrictHex(*s, v)) *b = static_cast<std::uint8_t>(v & 0xFF);
    else status = kOncWrongKind;
  }
  for (std::int32_t* w : {&set.SpareWord1, &set.SpareWord2, &set.AmpCode13}) {
    const std::string* s = field(i++);
    if (s && StrictHex(*s, v)) *w = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    else status = kOncWrongKind;
  }
  {
    const std::string* s = field(i++);
    if (s && StrictHex(*s, v)) set.MotorCode10 = static_cast<std::uint8_t>(v & 0xFF);
    else status = kOncWrongKind;
    if (set.MotorCode11 == 0xFF) set.MotorCode10 = 0xFF;
  }
  return status;
}

// A value as the writer puts it in a parameter line: its text of ten digits
// by the attribute word, or, when the value lies beyond them, the wide
// fallback form with the conversion's status.
OncStatus FileValueText(std::uint16_t attr, double v, std::string& text) {
  const OncStatus status = OncOf(srvPrd_Double_to_Str(v, attr, 10, text));
  if (status != 0) text = PrdFormat("%10.2f", v);
  return status;
}

// One parameter line into the record. 1 on success, 0 when the line was
// damaged but the next lines are read, -1 when the parameter lines end here.
int ReadParamLine(const std::string& line, SPrdParaItem_Data& r) {
  bool closed = true;
  std::vector<std::string> f = SplitCsv(WithoutLineEnd(line), closed);
  auto has = [&](std::size_t i) { return i < f.size() && !prdparse::Trim(f[i]).empty(); };
  if (!has(0)) return -1;
  std::int32_t number = 0;
  if (!StrictInt(f[0], number)) return -1;
  double value = 0;
  if (!has(1) || f[1].size() > kFieldMax || !StrictDouble(f[1], value)) return -1;
  r.Value = value;
  unsigned long long attr = 0;
  if (!has(2) || !StrictHex(f[2], attr) || attr > 0xFFFF) return 0;
  r.Attr = static_cast<std::uint16_t>(attr);
  int ok = 1;
  for (std::size_t i = 3; i <= 5; ++i) {
    double x = 0;
    bool good = has(i) && prdparse::Trim(f[i]).size() <= kLimitFieldMax && StrictDouble(f[i], x);
    if (!good) ok = 0;
    // Assigned, never bound to a reference: the packed record's fields may lie unaligned.
    const double value = good ? x : 0;  // a missing limit reads as 0
    if (i == 3) r.Initial = value;
    else if (i == 4) r.Max = value;
    else r.Min = value;
  }
  // A value or limit the writer could not write back as a value text (1e308)
  // is refused, so that every set read can be saved and opened again.
  std::string text;
  for (const double v : {r.Value, r.Initial, r.Max, r.Min})
    if (FileValueText(r.Attr, v, text) != 0) ok = 0;
  std::int32_t error = 0;
  if (has(6) && StrictInt(f[6], error)) r.Error = error;
  else ok = 0;
  if (f.size() > 7 && closed && f[7].size() <= kFieldMax) {
    // The first 512 bytes of the comment; each CR gets its LF back.
    std::string text = f[7].substr(0, win::Cp932SafePrefix(f[7], kRecordCommentFileMax));
    std::string comment;
    for (char c : text) {
      if (c == '\n') continue;
      comment += c;
      if (c == '\r') comment += '\n';
    }
    PrdSetText(r.Comment, comment);
  } else {
    ok = 0;
  }
  return ok;
}

// The initial data of a table into the set (no file follows).
OncStatus ReadInitial(int kind, SPrdNewPara_Data& set, const PrdParaTableRead& how, int modelKind, int motorType) {
  std::string path;
  if (TablePath(modelKind, motorType, kind, path) != 0) return kOncInvalid;
  return OncOf(PrdParaTable_ReadFile(path, modelKind, motorType, kind, set, how));
}

// ---- The services, by status ------------------------------------------------------

OncStatus WriteCsv(const char* path, SPrdNewPara_Data* set);

// The scratch set a file is read into, kept for the thread's next read: a set
// is 5 MB, and a new one for each read is zeroed and faulted in page by page.
// A read inside a read (none does so today) gets a set of its own.
class ScratchSet {
 public:
  ScratchSet() {
    if (t_busy) {
      own_ = std::make_unique<SPrdNewPara_Data>();
      set_ = own_.get();
      return;
    }
    if (!t_kept) t_kept = std::make_unique<SPrdNewPara_Data>();
    set_ = t_kept.get();
    t_busy = owner_ = true;
  }
  ~ScratchSet() {
    if (owner_) t_busy = false;
  }
  ScratchSet(const ScratchSet&) = delete;
  ScratchSet& operator=(const ScratchSet&) = delete;
  SPrdNewPara_Data* get() const { return set_; }

 private:
  static thread_local std::unique_ptr<SPrdNewPara_Data> t_kept;
  static thread_local bool t_busy;
  std::unique_ptr<SPrdNewPara_Data> own_;
  SPrdNewPara_Data* set_ = nullptr;
  bool owner_ = false;
};
thread_local std::unique_ptr<SPrdNewPara_Data> ScratchSet::t_kept;
thread_local bool ScratchSet::t_busy = false;

OncStatus ReadSet(const char* path, int kind, SPrdNewPara_Data* set, std::optional<int> initialModelKind) {
  if (!set) return kOncInvalid;
  PrdParaTableRead how;
  how.initialData = true;
  how.headerLimit = kFileLineLimit;

  if (!path || !*path) {
    // Initial data: the setup file chooses the table.
    set->ProgressTotal = kPrdParaCount;
    SPrdSup_Data setup;
    srvPrd_Set_Rd(setup);  // a missing setup file leaves the defaults
    int modelKind = BaseModelKind(initialModelKind.value_or(setup.ModelKind));
    int motorType = setup.MotorType;
    int motorMax = initialModelKind ? 3 : 9;
    if (motorType < 0 || motorType > motorMax) motorType = 0;
    OncStatus status = ReadInitial(kind, *set, how, modelKind, motorType);
    if (status == kOncInvalid || status == kOncFileError) return status;
    PrdSetText(set->Station, "0");
    set->AmpCode13 = setup.MotorType;
    set->MotorCode9 = static_cast<std::uint8_t>(setup.MotorValue2);
    set->SetupCode = setup.MotorValue2;
    set->MotorCode12 = static_cast<std::uint8_t>(setup.MotorValue3);
    set->MotorCode10 = 0xFF;
    return status;
  }

  // A parameter file: read into a scratch set, so that a damaged file leaves
  // the caller's set as it was; progress and cancel go through the caller's.
  std::string file(path);
  set->ProgressTotal = 2 * kPrdParaCount;
  std::int32_t fileKind = -1, modelKind = 0, motorType = 0;
  std::string station;
  OncStatus status = OncOf(srvPrd_File_Chk(file, fileKind, modelKind, motorType, station, nullptr));
  if (status != 0) return status;
  if (modelKind == kPrdModelEmptyFile) return kOncWrongKind;  // an empty file holds no set
  if (fileKind != kPrdKindV9P && fileKind != kPrdKindSYP && fileKind != kPrdKindV9S && fileKind != kPrdKindV9V)
    return kOncWrongKind;

  ScratchSet scratch;
  SPrdNewPara_Data* work = scratch.get();
  *work = *set;
  how.progressDone = &set->ProgressDone;
  how.cancel = &set->CancelRequest;
  srvPrd_FileAmpNameFlg_Wt(1);
  status = ReadInitial(kind, *work, how, modelKind, motorType);
  if (status != 0) return status;
  PrdSetText(work->FilePath, file);

  std::FILE* f = win::OpenFile(file, "rb");
  if (!f) return kOncFileError;
  prdparse::FileCloser closer{f};
  std::string line;
  OncStatus result = kOncSuccess;
  if (!prdparse::ReadLine(f, kFileLineLimit, line)) return kOncWrongKind;
  if (ReadHeader(line, *work) != 0) result = kOncWrongKind;
  if (!prdparse::ReadLine(f, kFileLineLimit, line)) result = kOncWrongKind;  // the caption line

  int count = work->Count();
  for (int k = 0; k < count; ++k) {
    if (!prdparse::ReadLine(f, kFileLineLimit, line)) {
      result = kOncWrongKind;
      break;
    }
    int ok = ReadParamLine(line, work->Items[k]);
    if (ok <= 0) result = kOncWrongKind;
    set->ProgressDone += 1;
    if (set->CancelRequest.load() == OncSigned(kOncCancelled)) return kOncCancelled;
    if (ok < 0) break;
  }

  std::string ampName;
  work->Comment[0] = 0;
  std::string comment;
  bool more = prdparse::ReadLine(f, kFileLineLimit, line);
  if (const std::size_t at = more ? win::Cp932FindText(line, "ampname=") : std::string::npos; at != std::string::npos) {
    ampName = WithoutLineEnd(line.substr(at + 8));
    more = prdparse::ReadLine(f, kFileLineLimit, line);
  }
  while (more && !line.empty()) {
    bool lf = line.back() == '\n';
    std::string text = lf ? line.substr(0, line.size() - 1) : line;
    if (comment.size() + text.size() + (lf ? 2 : 0) > kPrdParaCommentMax) {
      result = kOncWrongKind;
      break;
    }
    comment += text;
    if (lf) comment += "\r\n";
    more = prdparse::ReadLine(f, kFileLineLimit, line);
  }
  PrdSetText(work->Comment, comment);
  if (result != 0) return result;

  // Everything read: the set takes it, but its progress cells stay live.
  std::int32_t total = set->ProgressTotal.load();
  std::int32_t done = set->ProgressDone.load();
  std::int32_t cancel = set->CancelRequest.load();
  *set = *work;
  set->ProgressTotal = total;
  set->ProgressDone = done;
  set->CancelRequest = cancel;
  srvPrd_FileAmpName_Wt(ampName);
  return kOncSuccess;
}

OncStatus WriteSet(const char* path, SPrdNewPara_Data* set) {
  if (!set) return kOncInvalid;
  set->ProgressTotal = set->ParamCount;
  std::string file = path && *path ? std::string(path) : PrdGetText(set->FilePath);
  if (file.empty()) return kOncNoPath;
  if (file.size() <= 4) return kOncWrongKind;
  PrdFileKind kind = PrdFileKind_Of(file);
  if (kind == kPrdKindCSV) return WriteCsv(file.c_str(), set);
  if (kind != kPrdKindV9P && kind != kPrdKindSYP && kind != kPrdKindV9S && kind != kPrdKindV9V) return kOncWrongKind;

  PrdFileTextModeScope fileMode;
  std::string out;
  out += "SERVO,";
  out += ModelWord(set->ModelKind);
  out += ", ";
  // A comma or quote in the station or the name would split the line's
  // fields: such a text goes quoted.
  auto field = [](std::string text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted;
    srvPrd_CsvQuote_Mak(text, quoted);
    return quoted;
  };
  std::string station = PrdGetText(set->Station);
  if (!station.empty()) {
    std::string name = PrdGetText(set->AmpName);
    out += field(station) + "," + (name.empty() ? std::string(" ") : field(name));
  } else {
    out += ",";
  }
  std::string tag;
  srvPrd_Version_Rd(tag);
  out += PrdFormat(",%02X,%02X,%02X,%02X,%02X,%02X,%02X,%02X,%04X,%02X,%02X,%02X,%02X,%08X,%08X,%02X,%02X,%s\n",
                set->AmpCode5, set->AmpCode7, set->SpareByte1, set->AmpCode8, set->SpareByte2, set->AmpCode6,
                set->AmpFlags14, set->FixedCode, static_cast<unsigned>(set->AmpWord11) & 0xFFFF, set->MotorCode9,
                set->MotorCode11, set->SpareByte3, set->MotorCode12, static_cast<unsigned>(set->SpareWord1),
                static_cast<unsigned>(set->SpareWord2), static_cast<unsigned>(set->AmpCode13), set->MotorCode10,
                tag.c_str());
  {
    PrdTexts texts;
    std::string caption = texts.Text(prd9::IDS_PARA_FILE_CAPTION);
    // The reader skips exactly one line here.
    caption = caption.substr(0, caption.find_first_of("\r\n"));
    out += caption + "\n";
  }

  OncStatus status = kOncSuccess;
  auto valueText = [&](const SPrdParaItem_Data& r, double v) {
    std::string s;
    const OncStatus st = FileValueText(r.Attr, v, s);
    if (status == 0) status = st;
    return s;
  };
  int count = set->Count();
  for (int k = 0; k < count; ++k) {
    const SPrdParaItem_Data& r = set->Items[k];
    std::string quoted;
    srvPrd_CsvQuote_Mak(PrdGetText(r.Comment), quoted);
    out += PrdFormat("%3d, %s, %04X, %s, %s, %s, %d,", k + 1, valueText(r, r.Value).c_str(), r.Attr,
                  valueText(r, r.Initial).c_str(), valueText(r, r.Max).c_str(), valueText(r, r.Min).c_str(),
                  r.Error);
    out += quoted + "\n";
    set->ProgressDone += 1;
    // A cancelled save writes nothing: the previous file stays.
    if (set->CancelRequest.load() == OncSigned(kOncCancelled)) return kOncCancelled;
  }
  std::string ampName = srvPrd_AmpName_Rd();
  if (!ampName.empty()) out += "ampname=" + ampName + "\n";
  for (char c : PrdGetText(set->Comment))
    if (c != '\r') out += c;

  if (!win::WriteFileAtomic(file, out)) return kOncCreateFailed;
  return status;
}

OncStatus WriteCsv(const char* path, SPrdNewPara_Data* set) {
  int all = gnCsvAllGroups.exchange(0);
  if (!path || !*path) return kOncInvalid;
  if (!set) return kOncInvalid;
  auto block = std::make_unique<SPrdNewParaPrint_Data>();
  OncStatus status;
  {
    PrdParaPrintCsvScope csv;
    status = OncOf(srvPrd_NewParaPrint_Mak(set, block.get(), all ? 1 : 0, 0, 0, nullptr));
  }
  if (status != 0) return status;
  std::string out;
  int count = 0;
  for (int item : {1, 4, 8, 12, 9}) {
    std::string text;
    srvPrd_NewPara_Ctl_Inf_Rd(set, item, &count, text);
    out += text + "\n";
  }
  out += block->CommentText;
  out += block->Caption;
  for (const std::string& l : block->Lines) out += l;
  std::string file(path);
  if (!win::WriteFileAtomic(file, out)) return kOncFileError;
  return kOncSuccess;
}

OncStatus ReadComment(const SPrdNewPara_Data* set, std::string& text) {
  text = set ? PrdGetText(set->Comment) : std::string();
  return kOncSuccess;
}

OncStatus WriteComment(SPrdNewPara_Data* set, const std::string& text) {
  if (!set) return kOncInvalid;
  std::string given = text.substr(0, text.find('\0'));
  if (given.size() >= 2048) return kOncInvalid;
  // Line ends are CR LF in memory, whatever the caller used, so that the
  // comment reads back from its file as it was stored.
  std::string normal;
  for (std::size_t i = 0; i < given.size(); ++i) {
    char c = given[i];
    if (c == '\r') {
      normal += "\r\n";
      if (i + 1 < given.size() && given[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      normal += "\r\n";
    } else {
      normal += c;
    }
  }
  if (normal.size() > kPrdParaCommentMax) return kOncInvalid;
  PrdSetText(set->Comment, normal);
  return kOncSuccess;
}

}  // namespace

std::int16_t srvPrd_NewPara_Rd(const char* path, int kind, SPrdNewPara_Data* set) {
  return PrdPara_Rd(path, kind, set, std::nullopt);
}

std::int16_t PrdPara_Rd(const char* path, int kind, SPrdNewPara_Data* set, std::optional<int> initialModelKind) {
  return OncSigned(ReadSet(path, kind, set, initialModelKind));
}

std::int16_t srvPrd_NewPara_Wt(const char* path, SPrdNewPara_Data* set) { return OncSigned(WriteSet(path, set)); }

std::int16_t srvPrd_NewParaCsvType_Wt(const char* path, SPrdNewPara_Data* set) {
  return OncSigned(WriteCsv(path, set));
}

std::int16_t srvPrd_NewPara_FileCmt_Rd(const SPrdNewPara_Data* set, std::string& text) {
  return OncSigned(ReadComment(set, text));
}

std::int16_t srvPrd_NewPara_FileCmt_Wt(SPrdNewPara_Data* set, const std::string& text) {
  return OncSigned(WriteComment(set, text));
}
