/*
 * Works on a parameter set in memory: checks, changes, resets and reads single records, adapts
 * them to decimal point and motor, and builds identity texts and print or CSV lines. The private
 * functions take 1-based parameter numbers and return a status, which thin public functions turn
 * into signed 16-bit results. A record's class code decides its treatment, and Attr 0 marks a
 * removed record. A change or reset of the SS record runs through ApplyDecimals, which rewrites
 * the records that follow it. Apart from the per-thread CSV switch, the state lives in the
 * caller's set and print block.
 */
#include "link/parameters/parameter_edit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "link/core/bcd.h"
#include "link/core/debug_log.h"
#include "link/core/status.h"
#include "link/files/file_ids.h"
#include "link/files/file_kinds.h"
#include "link/texts/languages.h"
#include "link/texts/module_texts.h"
#include "link/texts/text_helpers.h"
#include "platform/win/paths.h"
#include "resources/prd9/ids.h"

namespace {

struct ClassEntry {
  const char* code;
  int group;
};
// Searched by code or by number. Numbers 11 and 13 have no entry, so PrdParaGroupClass gives null
// for them.
constexpr ClassEntry kClasses[] = {
    {"KK", 0},  {"TT", 1},  {"C1", 2},  {"C2", 3},  {"O1", 4},  {"O2", 5},  {"SS", 6},
    {"AA", 7},  {"BB", 8},  {"DD", 9},  {"NN", 10}, {"C0", 12}, {"O0", 14}, {"ZZ", 15},
    {"FF", 16}, {"OP", 17}, {"ZO", 18}, {"HK", 19}, {"S2", 20}, {"IP", 21}, {"SC", 22},
};

// Rows of the motor table by motor code 0..10: maximum speed [r/min], torque
// limit [%], third limit [%]. Larger codes take the largest values.
struct MotorRow {
  int speed, torque, third;
};
constexpr MotorRow kMotors[] = {
    {5000, 300, 100}, {5000, 300, 100}, {2500, 300, 30}, {6000, 300, 300}, {6000, 300, 300}, {6000, 300, 300},
    {3000, 300, 30},  {3000, 300, 30},  {6000, 300, 300}, {5000, 300, 300}, {2500, 300, 30},
};
constexpr MotorRow kMotorLargest = {6000, 300, 300};
// A motor code whose limits the amplifier reports itself: the set keeps them.
constexpr int kMotorOwnLimits = 23;
constexpr int kNoMotor = 0xFF;

// Turns a 1-based number into its record, item 0 for n = 1; null for a null set or a number
// outside 1 to Count(), so callers test the result instead of the number.
const SPrdParaItem_Data* Record(const SPrdNewPara_Data* set, int n) {
  if (!set || n < 1 || n > set->Count()) return nullptr;
  return &set->Items[n - 1];
}
SPrdParaItem_Data* Record(SPrdNewPara_Data* set, int n) {
  if (!set || n < 1 || n > set->Count()) return nullptr;
  return &set->Items[n - 1];
}

int GroupOf(const SPrdParaItem_Data& r) { return PrdParaClassGroup(PrdGetText(r.ClassCode).c_str()); }

// Values as the print and CSV texts show them (file-output mode is on).
std::string ValueText(const SPrdParaItem_Data& r, double v, bool initial) {
  if (r.Attr & kPrdParaAttrHex) {
    // Non-finite values show as 0. The mask keeps 40 bits, ten hex digits: 255 gives FF
    // right-aligned in ten places before the H, and -1 gives FFFFFFFFFF.
    long long i = std::isfinite(v) ? static_cast<long long>(v) : 0;
    return PrdFormat(initial ? "%10llXH" : " %10llXH", static_cast<unsigned long long>(i) & 0xFFFFFFFFFFULL);
  }
  std::string s;
  int options = (r.Attr2 & kPrdParaAttr2ZeroPad) ? kPrdStrZeroPad : 0;
  if (srvPrd_Double_to_StrEx(v, r.Attr, options, 10, s) != 0) return PrdFormat("%10.2f", v);
  return s;
}

std::string PadRight(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string WithoutTrailingColon(std::string s) {
  // The labels end in a full-width colon (81 46) or an ASCII one.
  if (s.size() >= 2 && static_cast<unsigned char>(s[s.size() - 2]) == 0x81 &&
      static_cast<unsigned char>(s.back()) == 0x46)
    s.resize(s.size() - 2);
  else if (!s.empty() && s.back() == ':')
    s.pop_back();
  return s;
}

// Set by PrdParaPrintCsvScope and read once at the start of MakePrint. Each thread has its own, so
// a CSV export does not alter a print made on another thread.
thread_local bool tCsvMode = false;

constexpr int kPrintNameWidth = 40;
// A4 portrait: 200 mm printable, the text 553 twips in, 120 twips a cell.
constexpr int kPrintLineChars = 89;
// A range line is indented by this many blanks.
constexpr int kPrintRangeIndent = 6;

// ---- The services, by status ------------------------------------------------------

OncStatus NumberOfGroup(const SPrdNewPara_Data* set, int group, int fromEnd, int* n);
OncStatus ApplyDecimals(SPrdNewPara_Data* set, int change, int apply, const char* text, int motorLimits);

OncStatus CheckRange(const SPrdNewPara_Data* set, int n, double value) {
  const SPrdParaItem_Data* r = Record(set, n);
  if (!r) return kOncInvalid;
  // Class ZZ is limited by magnitude: with Min 0 and Max 10 a value of -5 passes as 5.
  double v = GroupOf(*r) == kPrdClassZZ ? std::fabs(value) : value;
  // Written as a negation so that NaN, which fails both comparisons, is refused.
  if (!(v >= r->Min && v <= r->Max)) return kOncOutOfRange;
  return kOncSuccess;
}

OncStatus ChangeValue(SPrdNewPara_Data* set, int n, double value) {
  OncStatus status = CheckRange(set, n, value);
  if (status != 0) return status;
  SPrdParaItem_Data& r = set->Items[n - 1];
  int mode = 0;
  // Must be settled before the store below, after which value and r.Value would be equal. Mode 0,
  // for the other classes, skips the pass over the set.
  if (GroupOf(r) == kPrdClassSS) mode = value == r.Value ? 2 : 1;
  r.Value = value;
  r.Edited = 1;
  if (mode == 1) return ApplyDecimals(set, 1, 1, nullptr, 0);
  if (mode == 2) return ApplyDecimals(set, 0, 1, nullptr, 0);
  return kOncSuccess;
}

OncStatus ResetValue(SPrdNewPara_Data* set, int n) {
  SPrdParaItem_Data* r = Record(set, n);
  if (!r) {
    char text[64];
    std::snprintf(text, sizeof(text), "srvPrd_NewPara_Dat_Init():No.%02d", n);
    srvPrd_Onc_Log_Wt(text, -1);
    return kOncInvalid;
  }
  // A removed record can be reset only when it already holds its initial value; otherwise it is
  // refused unchanged.
  if (r->Attr == 0 && !(r->Value == r->Initial)) return kOncNoParameter;
  r->Value = r->Initial;
  r->Edited = 1;
  r->Error = 0;
  int ss = 0;
  // The first SS record sets the decimal point, so a reset of another number needs no pass. Motor
  // limits are applied here as well, unlike in ChangeValue.
  if (NumberOfGroup(set, kPrdClassSS, 0, &ss) == 0 && ss == n) ApplyDecimals(set, 1, 1, nullptr, 1);
  return kOncSuccess;
}

// No, Attr2, HelpText, PictureKey and GroupMask are not copied, so out keeps its own. On failure
// out is not touched.
OncStatus ReadRecord(const SPrdNewPara_Data* set, int n, SPrdParaItem_Data* out) {
  const SPrdParaItem_Data* r = Record(set, n);
  if (!r || !out) return kOncInvalid;
  if (r->Attr == 0) return kOncNoParameter;
  out->Edited = r->Edited;
  PrdSetText(out->Name, PrdGetText(r->Name));
  out->Attr = r->Attr;
  out->Initial = r->Initial;
  out->Max = r->Max;
  out->Min = r->Min;
  out->Step = r->Step;
  PrdSetText(out->RangeText, PrdGetText(r->RangeText));
  PrdSetText(out->Description, PrdGetText(r->Description));
  PrdSetText(out->BitmapName, PrdGetText(r->BitmapName));
  PrdSetText(out->TableText, PrdGetText(r->TableText));
  PrdSetText(out->ClassCode, PrdGetText(r->ClassCode));
  out->Value = r->Value;
  out->Error = r->Error;
  PrdSetText(out->ChoiceTitle, PrdGetText(r->ChoiceTitle));
  for (int c = 0; c < 10; ++c) PrdSetText(out->Choice[c], PrdGetText(r->Choice[c]));
  return kOncSuccess;
}

OncStatus GroupOfNumber(const SPrdNewPara_Data* set, int n, int* group) {
  const SPrdParaItem_Data* r = Record(set, n);
  if (!r || !group) return kOncInvalid;
  *group = GroupOf(*r);
  return kOncSuccess;
}

OncStatus NumberOfGroup(const SPrdNewPara_Data* set, int group, int fromEnd, int* n) {
  if (!set || !n) return kOncInvalid;
  // Each group admitted here has an entry in kClasses, so the code below is never null when it is
  // compared with a string.
  bool searchable = (group >= 0 && group <= 10) || group == 12 || group == 14 || group == 15 || group == 16 ||
                    group == 20;
  if (!searchable) return kOncInvalid;
  const char* code = PrdParaGroupClass(group);
  // The other groups ignore fromEnd and give their first record. Searching backward among 3
  // records, i = 0 looks at item 2 and returns number 3.
  bool backward = fromEnd == 1 && ((group >= 2 && group <= 5) || group == 9 || group == 12 || group == 14);
  int count = set->Count();
  for (int i = 0; i < count; ++i) {
    int k = backward ? count - 1 - i : i;
    if (PrdGetText(set->Items[k].ClassCode) == code) {
      *n = k + 1;
      return kOncSuccess;
    }
  }
  return kOncInvalid;
}

OncStatus ChoiceText(const SPrdNewPara_Data* set, int n, int choice, std::string& text) {
  text.clear();
  const SPrdParaItem_Data* r = Record(set, n);
  if (!r || choice < 1 || choice > 10) return kOncInvalid;
  text = PrdGetText(r->Choice[choice - 1]);
  return text.empty() ? kOncInvalid : kOncSuccess;
}

// Brings the records in line with the SS record, motor code and option flags in one pass. For each
// record the motor limits come first, then the removal of option records, then the decimal point,
// so the new limits are rescaled too and a removed record is not.
OncStatus ApplyDecimals(SPrdNewPara_Data* set, int change, int apply, const char* text, int motorLimits) {
  (void)change;
  (void)text;
  if (!set) return kOncInvalid;

  // The decimal-point position of the position values.
  int d = 0;
  int ss = 0;
  SPrdParaItem_Data probe;
  if (NumberOfGroup(set, kPrdClassSS, 0, &ss) == 0 && ReadRecord(set, ss, &probe) == 0) {
    double v = probe.Value;
    // Truncated to 0 to 5. Another value falls back to the debug level when that is 0 to 5, else
    // to 5. Without a readable SS record d stays 0.
    if (v >= 0 && v <= 5) {
      d = static_cast<int>(v);
    } else {
      int forced = srvPrd_DebugLevel_Get();
      d = forced >= 0 && forced <= 5 ? forced : 5;
    }
  }

  std::unique_ptr<PrdTexts> texts;  // loaded only when a record is removed
  MotorRow motor{};
  bool haveMotor = false;
  if (motorLimits) {
    // Motor code 2 takes the row 2500, 300, 30 and code 15 the largest row; 0xFF and 23 take none,
    // so the records keep their limits.
    int code = set->MotorCode9;
    if (code != kNoMotor && code != kMotorOwnLimits) {
      motor = code >= 0 && code <= 10 ? kMotors[code] : kMotorLargest;
      haveMotor = true;
    }
  }
  bool hasOption = set->ExtFlags != 0 || set->AmpFlags14 != 0;

  int count = set->Count();
  for (int k = 0; k < count; ++k) {
    SPrdParaItem_Data& r = set->Items[k];
    if (r.Attr == 0) continue;
    int g = GroupOf(r);
    int limitKind = 0;  // 2..9 for the motor-dependent codes
    switch (g) {
      case kPrdClassKK: limitKind = 2; break;
      case kPrdClassTT: limitKind = 3; break;
      case kPrdClassFF: limitKind = 4; break;
      case kPrdClassOP: limitKind = 5; break;
      case kPrdClassZO: limitKind = 6; break;
      case kPrdClassHK: limitKind = 7; break;
      case kPrdClassIP: limitKind = 8; break;
      case kPrdClassSC: limitKind = 9; break;
      default: break;
    }
    if (limitKind && haveMotor) {
      double max = 0;
      bool initialFollows = true;
      switch (limitKind) {
        case 2: case 3: max = motor.speed; break;
        case 4: case 5: max = motor.torque; break;
        case 9: max = motor.third; break;
        default: max = motor.speed; initialFollows = false; break;  // speeds: keep within the maximum
      }
      double oldInitial = r.Initial;
      // Where the initial value does not follow, it is capped, not replaced: with a 2500 r/min
      // motor 3000 becomes 2500 and 1000 stays. Min is applied last and so wins over the cap.
      double initial = initialFollows ? max : std::fmin(r.Initial, max);
      if (initial < r.Min) initial = r.Min;
      r.Max = max;
      r.Initial = initial;
      // An untouched value moves with its initial value; a changed one stays, and CheckRange
      // refuses it if it now exceeds Max.
      if (r.Value == oldInitial) r.Value = initial;
    }
    if (g >= kPrdClassC1 && g <= kPrdClassO2 && !hasOption) {
      if (!texts) texts = std::make_unique<PrdTexts>();
      PrdSetText(r.Name, texts->Text(prd9::IDS_NO_PARAMETER));
      // From here on ReadRecord answers kOncNoParameter for the record and MakePrint leaves it
      // out.
      r.Attr = 0;
      // A value at its initial value follows it, so that a removed record
      // never counts as changed from its initial value.
      if (r.Value == r.Initial) r.Value = 0;
      r.Initial = r.Max = r.Min = r.Step = 0;
      continue;
    }
    // Motor-limited classes other than SC keep their own decimals even with the attribute set.
    bool follows = (r.Attr & kPrdParaAttrFollowsSS) && (limitKind == 0 || g == kPrdClassSC);
    if (follows && apply) {
      // The record is packed: its doubles are copied, never pointed at.
      auto redecimal = [&](double v) {
        // Keeps the digits and moves the point: the high half of byte 0 takes d, the low half
        // stays. Digits 1234 that read 1.234 with three decimals read 12.34 when d = 2. If either
        // conversion fails, the value is returned as it was.
        std::uint8_t bcd[kPrdBcdSize] = {};
        if (srvPrd_Double_to_Bcd(v, r.Attr, 10, bcd) != 0) return v;
        bcd[0] = static_cast<std::uint8_t>((bcd[0] & 0x0F) | (d << 4));
        double back = 0;
        return srvPrd_Bcd_to_Double(bcd, 10, back) == 0 ? back : v;
      };
      r.Initial = redecimal(r.Initial);
      r.Max = redecimal(r.Max);
      r.Min = redecimal(r.Min);
      // Comes after the three conversions, which still use the old Attr. The decimals sit in bits
      // 8 to 11: Attr 0x1310 with d = 2 becomes 0x1210, and the step becomes 0.01.
      r.Attr = static_cast<std::uint16_t>((r.Attr & ~0x0F00) | (d << 8));
      r.Step = std::pow(10.0, -d);
    }
  }
  return kOncSuccess;
}

// Gives one text of the set's identity by item number. A count that is asked for receives 9 even
// on failure; items 6 and 7 succeed with an empty text.
OncStatus IdentityText(const SPrdNewPara_Data* set, int item, int* count, std::string& text) {
  text.clear();
  if (count) *count = 9;
  if (!set || item < 1 || item > 12) return kOncInvalid;
  if (item == 6 || item == 7) return kOncSuccess;
  PrdTexts t;
  switch (item) {
    case 1: {
      int id = set->Kind == kPrmKindSdp   ? prd9::IDS_KIND_SDP
               : set->Kind == kPrmKindSyp ? prd9::IDS_KIND_SYP
               : set->Kind == kPrmKindScp ? prd9::IDS_KIND_SCP
                                          : 0;
      if (id) text = t.Text(id);
      break;
    }
    case 2: {
      std::string path = PrdGetText(set->FilePath);
      text = path.empty() ? t.Text(prd9::IDS_NO_FILE) : t.Text(prd9::IDS_FILE_LABEL) + win::PathSplit(path).name;
      break;
    }
    case 3: {
      int m = set->ModelKind;
      text = t.Text(prd9::IDS_MODEL_LABEL) + t.Text(prd9::IDS_MODEL_WORD_BASE + (m >= 0 && m <= 2 ? m : 3));
      break;
    }
    case 4: {
      // The codes are offsets into runs of text identifiers, so the order of those identifiers
      // must match the codes.
      int capacity =
          (set->AmpCode5 != 0 && set->AmpCode5 != 3 ? prd9::IDS_CAPACITY_400V_BASE : prd9::IDS_CAPACITY_BASE) +
          set->AmpCode7;
      int iface =
          (set->ModelKind == 0 ? prd9::IDS_INTERFACE_BASE : prd9::IDS_INTERFACE_POSITIONING_BASE) + set->AmpCode13;
      text = t.Text(prd9::IDS_AMP_MODEL_LABEL) + "DRQ " + t.Word(capacity, 0) +
             t.Word(prd9::IDS_SERIES_BASE + set->AmpCode5, 0) + "9 - " +
             t.Word(prd9::IDS_MODEL_KIND_BASE + set->ModelKind, 0) + t.Word(iface, 0) + " " +
             t.Word(prd9::IDS_VOLTAGE_BASE + set->AmpCode6, 0);
      break;
    }
    case 5: text = t.Text(prd9::IDS_INTERFACE_LABEL) + t.Word(prd9::IDS_INTERFACE_BASE + set->AmpCode13, 1); break;
    case 8: {
      text = t.Text(prd9::IDS_MOTOR_LABEL);
      int m9 = set->MotorCode9, m10 = set->MotorCode10, m11 = set->MotorCode11, m12 = set->MotorCode12;
      if (m9 == kNoMotor) {
        text += "KM* ****** - ***";
        break;
      }
      std::string m1 = t.Word(prd9::IDS_MOTOR_SERIES_BASE + m9, 0);
      std::string m2 = t.Word(prd9::IDS_MOTOR_SERIES_BASE + m9, 1);
      int typeId = (m9 == 2 || m9 == 6 || m9 == 7 || m9 == 10) ? prd9::IDS_CAPACITY_400V_BASE + m11
                                                               : prd9::IDS_CAPACITY_BASE + m11;
      if (m9 == 1 && (m12 == 0 || m12 == 2) && m11 == 4 && m10 == 2) typeId = prd9::IDS_MOTOR_400W_LOW_INERTIA;
      std::string m3 = t.Word(typeId, 0);
      std::string m4 = t.Word(prd9::IDS_ENCODER_BASE + m12, 0);
      std::string m5 = t.Word(prd9::IDS_VOLTAGE_BASE + m10, 0);
      std::string head = m2 + " " + m3 + m1;
      // The order of the branches matters: the test with m9 == 10 must come before the plain 8 or
      // 9 branch, or it would never be reached.
      if (m12 == 0 || m12 == 2) {
        text += head + "C1 - " + m4 + (m5.rfind("6", 0) == 0 ? m5 : std::string());
      } else if ((m12 == 8 || m12 == 9) && m9 == 10) {
        text += head + " 6 - " + m4 + "*" + m5;
      } else if (m12 == 8 || m12 == 9) {
        text += head + "C2 - " + m4 + m5;
      } else {
        bool seven = m12 == 12 || m12 == 13 || m9 == 8 || m9 == 11 || m9 == 12 || m9 == 13;
        text += head + " " + (seven ? "7" : "5") + " - " + m4 + "*" + m5;
      }
      break;
    }
    case 9:
      text = t.Text(prd9::IDS_STATION_NAME_LABEL) + (set->Station[0] ? PrdGetText(set->AmpName) : std::string(" - "));
      break;
    case 10: text = t.Text(prd9::IDS_COMMENT_LABEL) + PrdGetText(set->Comment); break;
    case 11: {
      std::string station = PrdGetText(set->Station);
      char* end = nullptr;
      // Reads the leading number: station 3 shows as 03, while 0, a negative number or plain text
      // leaves the text empty with success.
      long no = std::strtol(station.c_str(), &end, 10);
      if (!station.empty() && end != station.c_str() && no >= 1)
        text = t.Text(prd9::IDS_STATION_LABEL) + PrdFormat("%02ld", no);
      break;
    }
    case 12: {
      std::string tag;
      srvPrd_Version_Rd(tag);
      text = t.Text(prd9::IDS_VERSION_LABEL) + tag;
      break;
    }
    default:
      break;
  }
  return kOncSuccess;
}

// The outputs are cleared before the null check, so a failure leaves no old texts behind. Without
// a file the title takes the no-file text while fileName stays empty.
OncStatus TitleParts(const SPrdNewPara_Data* set, std::string& drive, std::string& folder, std::string& fileName,
                     std::string& title, std::string& kindText) {
  drive.clear();
  folder.clear();
  fileName.clear();
  title.clear();
  kindText.clear();
  if (!set) return kOncInvalid;
  win::PathPieces pieces = win::PathSplit(PrdGetText(set->FilePath));
  drive = std::move(pieces.drive);
  folder = std::move(pieces.folder);
  fileName = std::move(pieces.name);
  PrdTexts t;
  title = fileName.empty() ? t.Text(prd9::IDS_NO_FILE) : fileName;
  int count = 0;
  IdentityText(set, 1, &count, kindText);
  return kOncSuccess;
}

// Fills the print block, and writes to the set as well: PageFirst, PageLast and the Error of
// records out of range. Without a printer LinesPerPage is left as it is.
OncStatus MakePrint(SPrdNewPara_Data* set, SPrdNewParaPrint_Data* block, int allGroups, int filter, int mask,
                    PrdPrintDevice* printer) {
  if (!set || !block) return kOncInvalid;
  const bool csv = tCsvMode;
  if (printer) {
    int lang = CICMCountry().GetLangID();
    printer->fontSize = lang == 0x0411 ? 0x7E : lang == 0x0412 ? 0x80 : 0x85;
    int lines = printer->lineHeight > 0 ? printer->pageHeight / printer->lineHeight : 0;
    // Held to 20 to 254; a line height of 0 counts as 0 lines and so gives 20.
    block->LinesPerPage = lines < 20 ? 20 : lines > 254 ? 254 : lines;
  }

  const int last = allGroups ? kPrdParaCount : kPrdParaShownCount;
  set->PageFirst = 0;
  set->PageLast = last;
  const int end = last < set->Count() ? last : set->Count();
  // The limit check of a write, keeping only its verdict.
  for (int n = 1; n <= end; ++n) {
    SPrdParaItem_Data& r = set->Items[n - 1];
    if (r.Attr == 0) continue;
    OncStatus status = CheckRange(set, n, r.Value);
    if (status != 0) r.Error = OncSigned(status);
  }

  PrdTexts t;
  std::string comment = PrdGetText(set->Comment);
  if (csv) {
    std::string lf;
    // LF alone stays as the line break: a text-mode writer such as PrdTextFile_WriteCrLf puts a CR
    // before each LF, and a CR kept here would be doubled.
    for (char c : comment)
      if (c != '\r') lf += c;
    comment = lf + "\n";
  }
  block->CommentText = t.Text(prd9::IDS_COMMENT_LABEL) + comment;
  std::string drive, folder;
  TitleParts(set, drive, folder, block->FileName, block->Title, block->KindText);
  int count = 0;
  IdentityText(set, 4, &count, block->IdentText);

  if (csv) {
    block->Caption = t.Text(prd9::IDS_CAPTION_NUMBER) + " ," + t.Text(prd9::IDS_CAPTION_ITEM) + " ," +
                     t.Text(prd9::IDS_CAPTION_VALUE) + " ," +
                     WithoutTrailingColon(t.Text(prd9::IDS_INITIAL_DATA_LABEL)) + " ," +
                     t.Text(prd9::IDS_CAPTION_RANGE) + "\n";
  } else {
    block->Caption = PadRight(t.Text(prd9::IDS_CAPTION_NUMBER), 7) +
                     PadRight(t.Text(prd9::IDS_CAPTION_ITEM), kPrintNameWidth + 1) + t.Text(prd9::IDS_CAPTION_VALUE);
  }

  // The module's line format is used only when its conversions are the
  // expected ones (two integers, two texts).
  std::string lineFormat = t.Text(prd9::IDS_PARA_PRINT_LINE);
  if (!PrdFormatCarries(lineFormat, "iiss")) lineFormat = "%d_%02d  %-40s %s";

  const int lineChars = printer && printer->lineChars > 0 ? printer->lineChars : kPrintLineChars;
  // With the default of 89 cells this is 83. At least 2, so that one double-byte character fits.
  const int rangeWidth = std::max(2, lineChars - kPrintRangeIndent);
  block->Lines.clear();
  block->PrintCount = 0;
  for (int& e : block->GroupEnd) e = -1;
  PrdFileTextModeScope fileMode;
  for (int n = 1; n <= end; ++n) {
    const SPrdParaItem_Data& r = set->Items[n - 1];
    if (r.Attr == 0) continue;
    if (filter) {
      // A mask keeps records that share a bit with it: mask 5 keeps GroupMask 4 and drops
      // GroupMask 2. A zero mask keeps records changed from their initial value.
      bool keep = mask != 0 ? (r.GroupMask & mask) != 0 : r.DiffersFromInitial() != 0;
      if (!keep) continue;
    }
    int group = PrdParaGroupOf(n);
    int inGroup = PrdParaNoInGroup(n);
    std::string value = ValueText(r, r.Value, false);
    std::string name = PrdGetText(r.Name);
    std::string range = PrdGetText(r.RangeText);
    if (csv) {
      block->Lines.push_back(PrdFormat("%d_%02d ,%-32s ,%10s ,%10s ,%-64s\n", group, inGroup, name.c_str(),
                                    value.c_str(), ValueText(r, r.Initial, true).c_str(), range.c_str()));
    } else {
      std::string cut;
      srvPrd_DbcsCut_Mak(cut, name, kPrintNameWidth);
      // The format was checked above to take two ints and two texts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      block->Lines.push_back(PrdFormat(lineFormat.c_str(), group, inGroup, cut.c_str(), value.c_str()));
#pragma GCC diagnostic pop
      // Wrapped to what the line leaves after the indent, never inside a
      // double-byte character (a byte is a cell in the printout).
      std::vector<std::string> pieces;
      srvPrd_Str_Wrap(range, pieces, rangeWidth);
      for (const std::string& p : pieces) block->Lines.push_back(std::string(kPrintRangeIndent, ' ') + p);
    }
    // Counts records, while Lines also holds the wrapped range lines of a printout.
    ++block->PrintCount;
    // Overwritten by each printed record of the group, so the last one leaves the index just past
    // its lines: two records with one range line each in group 1 give 4. A group with nothing
    // printed keeps -1.
    if (group <= 6) block->GroupEnd[group - 1] = static_cast<int>(block->Lines.size());
  }
  block->LineCount = static_cast<int>(block->Lines.size());
  return kOncSuccess;
}

}  // namespace

int PrdParaClassGroup(const char* code) {
  if (!code) return kPrdClassNone;
  for (const ClassEntry& e : kClasses)
    if (std::strcmp(e.code, code) == 0) return e.group;
  return kPrdClassNone;
}

// Null for a number without a code, so callers must check or limit the number first, as
// NumberOfGroup does.
const char* PrdParaGroupClass(int group) {
  for (const ClassEntry& e : kClasses)
    if (e.group == group) return e.code;
  return nullptr;
}

std::int16_t PrdPara_Range_Chk(const SPrdNewPara_Data* set, int n, double value) {
  return OncSigned(CheckRange(set, n, value));
}

std::int16_t srvPrd_NewPara_Dat_Chg(SPrdNewPara_Data* set, int n, double value) {
  return OncSigned(ChangeValue(set, n, value));
}

std::int16_t srvPrd_NewPara_Dat_Init(SPrdNewPara_Data* set, int n) { return OncSigned(ResetValue(set, n)); }

std::int16_t srvPrd_NewPara_Dat_Rd(const SPrdNewPara_Data* set, int n, SPrdParaItem_Data* out) {
  return OncSigned(ReadRecord(set, n, out));
}

std::int16_t srvPrd_NewPara_No_Skubun_Rd(const SPrdNewPara_Data* set, int n, int* group) {
  return OncSigned(GroupOfNumber(set, n, group));
}

std::int16_t srvPrd_NewPara_Skubun_No_Rd(const SPrdNewPara_Data* set, int group, int fromEnd, int* n) {
  return OncSigned(NumberOfGroup(set, group, fromEnd, n));
}

std::int16_t srvPrd_NewPara_ValueString_Rd(const SPrdNewPara_Data* set, int n, int choice, std::string& text) {
  return OncSigned(ChoiceText(set, n, choice, text));
}

// Checks typed text without changing the set: it is read as hex or decimal according to Attr, then
// held against the same limits as in CheckRange, ZZ by magnitude.
bool srvPrd_NewPara_Value_Chk(const SPrdNewPara_Data* set, int n, const std::string& input, double* value) {
  const SPrdParaItem_Data* r = Record(set, n);
  if (!r) return false;
  std::string text = input;
  double x = 0;
  bool ok = (r->Attr & kPrdParaAttrHex) ? srvPrd_HexToDouble_Chk(text, x) : srvPrd_StrToDouble_Chk(text, x);
  if (!ok) return false;
  // Stored as soon as the text is a number, so the caller gets it even when the range test then
  // returns false.
  if (value) *value = x;
  double v = GroupOf(*r) == kPrdClassZZ ? std::fabs(x) : x;
  return v >= r->Min && v <= r->Max;
}

std::int16_t srvPrd_NewPara_Syousuh_Chg(SPrdNewPara_Data* set, int change, int apply, const char* text,
                                        int motorLimits) {
  return OncSigned(ApplyDecimals(set, change, apply, text, motorLimits));
}

std::int16_t srvPrd_NewPara_Ctl_Inf_Rd(const SPrdNewPara_Data* set, int item, int* count, std::string& text) {
  return OncSigned(IdentityText(set, item, count, text));
}

std::int16_t srvPrd_NewParaTitle_Rd(const SPrdNewPara_Data* set, std::string& drive, std::string& folder,
                                    std::string& fileName, std::string& title, std::string& kindText) {
  return OncSigned(TitleParts(set, drive, folder, fileName, title, kindText));
}

// Remembering the previous state lets scopes nest: leaving the inner one keeps CSV mode on for the
// outer. A scope must end on the thread that began it.
PrdParaPrintCsvScope::PrdParaPrintCsvScope() : previous_(tCsvMode) { tCsvMode = true; }
PrdParaPrintCsvScope::~PrdParaPrintCsvScope() { tCsvMode = previous_; }

std::int16_t srvPrd_NewParaPrint_Mak(SPrdNewPara_Data* set, SPrdNewParaPrint_Data* block, int allGroups, int filter,
                                     int mask, PrdPrintDevice* printer) {
  return OncSigned(MakePrint(set, block, allGroups, filter, mask, printer));
}
