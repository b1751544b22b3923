/*
 * Turns a positioning record into text for views, printing and CSV export. The templates take
 * either record layout, and the exported functions near the end are thin wrappers that pick the
 * types and convert the status. Identity supplies label and value pairs and Title the split path;
 * PrintMak combines both with the formatted points in a fixed-size block. CsvWt has PrintMak build
 * the CSV form, then joins identity lines and block texts into one file. The only shared state is
 * a per-thread flag that selects the CSV form for the print makers.
 */
#include "link/positioning/positioning_print.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

#include "link/core/bcd.h"
#include "link/core/status.h"
#include "link/files/file_kinds.h"
#include "link/files/text_files.h"
#include "link/texts/module_texts.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "resources/prd9/ids.h"

namespace {

// Set by PrdPldPrintCsvScope and read by the two exported print makers; CsvWt passes its choice to
// PrintMak directly and does not depend on it.
thread_local bool tPldCsvMode = false;

constexpr std::uint8_t kPldNoMotor = 0xFF;

// The number in a station text (leading blanks skipped), 0 when none.
long StationNumber(const char* station, std::size_t width) {
  // The length is bounded by the field width, so a station that fills its field without a
  // terminator is not read past its end.
  std::string s(station, strnlen(station, width));
  // Base 10 keeps a leading zero harmless: "010" gives 10, and "07A" gives 7.
  return std::strtol(s.c_str(), nullptr, 10);
}

// Number of the text for `code` in a table at `base`; 0 (no text) for a code
// that no table holds, so that a wild code from a file never overflows.
int Id(int base, long long code) { return code >= 0 && code < 1000 ? base + static_cast<int>(code) : 0; }

// Word of a numbered table for a small code: "?" outside 0..max.
std::string CodeText(const PrdTexts& t, int base, int code, int max) {
  if (code < 0 || code > max) return "?";
  return t.Text(base + code);
}

template <typename R>
std::string AmpModel(const PrdTexts& t, const R& rec) {
  // AmpCode5 selects the capacity table and AmpCode7 the entry: with AmpCode7 = 4, an AmpCode5 of
  // 3 reads IDS_CAPACITY_BASE + 4, while 1 reads IDS_CAPACITY_400V_BASE + 4.
  const int capacity =
      Id(rec.AmpCode5 == 0 || rec.AmpCode5 == 3 ? prd9::IDS_CAPACITY_BASE : prd9::IDS_CAPACITY_400V_BASE, rec.AmpCode7);
  return "DRQ " + t.Word(capacity, 0) + t.Word(Id(prd9::IDS_SERIES_BASE, rec.AmpCode5), 0) + "9 - " +
         t.Word(Id(prd9::IDS_MODEL_KIND_BASE, rec.ModelKind), 0) +
         t.Word(Id(prd9::IDS_INTERFACE_POSITIONING_BASE, rec.AmpCode13), 0) + " " +
         t.Word(Id(prd9::IDS_VOLTAGE_BASE, rec.AmpCode6), 0);
}

template <typename R>
std::string MotorModel(const PrdTexts& t, const R& rec) {
  const int m9 = rec.MotorCode9, m10 = rec.MotorCode10, m11 = rec.MotorCode11, m12 = rec.MotorCode12;
  // Must come before the lookups: 0xFF is 255, which Id accepts as a valid code, so it would be
  // looked up like a real motor.
  if (m9 == kPldNoMotor) return "KM* ****** - ***";
  const std::string m1 = t.Word(Id(prd9::IDS_MOTOR_SERIES_BASE, m9), 0);
  // Both words come from the same series text: word 1 opens the model name and word 0 follows the
  // capacity.
  const std::string m2 = t.Word(Id(prd9::IDS_MOTOR_SERIES_BASE, m9), 1);
  int typeId = Id(m9 == 2 || m9 == 6 || m9 == 7 ? prd9::IDS_CAPACITY_400V_BASE : prd9::IDS_CAPACITY_BASE, m11);
  // This one combination has its own text, which replaces the capacity entry chosen above.
  if (m9 == 1 && (m12 == 0 || m12 == 2) && m11 == 4 && m10 == 2) typeId = prd9::IDS_MOTOR_400W_LOW_INERTIA;
  const std::string m3 = t.Word(typeId, 0);
  const std::string m4 = t.Word(Id(prd9::IDS_ENCODER_BASE, m12), 0);
  const std::string m5 = t.Word(Id(prd9::IDS_VOLTAGE_BASE, m10), 0);
  const std::string head = m2 + " " + m3 + m1;
  // The voltage word is added here only when it begins with '6'; rfind with position 0 tests just
  // the start of the string.
  if (m12 == 0 || m12 == 2) return head + "C1 - " + m4 + (m5.rfind('6', 0) == 0 ? m5 : std::string());
  if (m12 == 8 || m12 == 9) return head + "C2 - " + m4 + m5;
  // The remaining encoder codes fall in two groups: 12 and 13 give "7", all others "5".
  return head + " " + (m12 == 12 || m12 == 13 ? "7" : "5") + " - " + m4 + "*" + m5;
}

// Label and value of identity kind 1..12; false for another kind or for kind
// 11 without a station.
template <typename R>
bool Identity(const PrdTexts& t, const R& rec, int kind, std::string& label, std::string& value) {
  // Cleared first, so a false return leaves both empty and kind 1, which has no value, gives an
  // empty one.
  label.clear();
  value.clear();
  switch (kind) {
    case 1: label = t.Text(prd9::IDS_KIND_PLD); return true;
    case 2: {
      label = t.Text(prd9::IDS_FILE_LABEL);
      const std::string path = PrdGetText(rec.FilePath);
      value = path.empty() ? t.Text(prd9::IDS_NO_FILE) : win::PathSplit(path).name;
      return true;
    }
    case 3: {
      label = t.Text(prd9::IDS_MODEL_LABEL);
      const int m = rec.ModelKind;
      // Any model kind outside 0..2 shares the text at base + 3.
      value = t.Text(prd9::IDS_MODEL_WORD_BASE + (m >= 0 && m <= 2 ? m : 3));
      return true;
    }
    case 4:
      label = t.Text(prd9::IDS_AMP_MODEL_LABEL);
      value = AmpModel(t, rec);
      return true;
    case 5:
      label = t.Text(prd9::IDS_INTERFACE_LABEL);
      value = t.Word(Id(prd9::IDS_INTERFACE_BASE, rec.AmpCode13), 1);
      return true;
    case 6:
      label = t.Text(prd9::IDS_INITIAL_DATA_LABEL);
      value = CodeText(t, prd9::IDS_INITIAL_DATA_BASE, rec.InitCode, 3);
      return true;
    case 7:
      label = t.Text(prd9::IDS_EXTENSION_LABEL);
      value = CodeText(t, prd9::IDS_EXTENSION_BASE, rec.AmpFlags14, 5);
      return true;
    case 8:
      label = t.Text(prd9::IDS_MOTOR_LABEL);
      value = MotorModel(t, rec);
      return true;
    case 9:
      label = t.Text(prd9::IDS_STATION_NAME_LABEL);
      // The station decides, not the name: with an empty Station the dash is shown even if AmpName
      // holds text.
      value = rec.Station[0] != '\0' ? PrdGetText(rec.AmpName) : std::string(" - ");
      return true;
    case 10:
      label = t.Text(prd9::IDS_COMMENT_LABEL);
      value = PrdGetText(rec.Comment);
      return true;
    case 11: {
      const long no = StationNumber(rec.Station, sizeof(rec.Station));
      if (no <= 0) return false;
      label = t.Text(prd9::IDS_STATION_LABEL);
      // At least two digits: 7 gives "07", 123 stays "123".
      value = PrdFormat("%02ld", no);
      return true;
    }
    case 12: {
      label = t.Text(prd9::IDS_VERSION_LABEL);
      srvPrd_Version_Rd(value);
      return true;
    }
    default:
      return false;
  }
}

template <typename R>
OncStatus CtlInf(const R& rec, int kind, std::int32_t& value, std::string& text) {
  value = 0;
  text.clear();
  // Checked before Identity so that a false result below can only mean kind 11 without a station
  // number.
  if (kind < 1 || kind > 12) return kOncUnknownItem;
  PrdTexts t;
  std::string label, v;
  if (!Identity(t, rec, kind, label, v)) return kOncNoStationNumber;
  text = label + v;
  return kOncSuccess;
}

template <typename R>
OncStatus Title(const PrdTexts& t, const R& rec, std::string& drive, std::string& folder, std::string& fileName,
                std::string& title) {
  drive.clear();
  folder.clear();
  fileName.clear();
  win::PathPieces pieces = win::PathSplit(PrdGetText(rec.FilePath));
  drive = std::move(pieces.drive);
  folder = std::move(pieces.folder);
  fileName = std::move(pieces.name);
  // '.' is never the second byte of a character.
  const std::size_t dot = fileName.find_last_of('.');
  // Only the last extension goes: "data.old.V9L" becomes "data.old". A name such as ".V9L" becomes
  // empty, and the title then carries the kind text alone.
  if (dot != std::string::npos) fileName.resize(dot);
  title = t.Text(prd9::IDS_KIND_PLD);
  if (!fileName.empty()) title += "    " + fileName;
  return kOncSuccess;
}

// The status word of a print line: the table's text for 0..9, else "?".
std::string StatusWord(const PrdTexts& t, int base, std::int32_t value) {
  return value >= 0 && value <= 9 ? t.Text(base + value) : std::string("?");
}

template <typename R, typename B>
OncStatus PrintMak(const R& rec, B& block, bool csv) {
  // Leaves every field not filled below as an empty string, such as SubCaption in the CSV form. It
  // relies on the block holding plain data only; a member with a constructor, such as std::string,
  // would be corrupted.
  std::memset(static_cast<void*>(&block), 0, sizeof(block));
  PrdTexts t;
  std::string drive, folder, fileName, title;
  const OncStatus status = Title(t, rec, drive, folder, fileName, title);
  PrdSetText(block.Title, title.empty() ? t.Text(prd9::IDS_NO_FILE) : title);

  const int caption = kPrdPldIsTq<R> ? (csv ? prd9::IDS_V9V_CSV_CAPTION : prd9::IDS_V9V_PRINT_CAPTION)
                             : (csv ? prd9::IDS_PLD_CSV_CAPTION : prd9::IDS_PLD_PRINT_CAPTION);
  PrdSetText(block.Caption, t.Text(caption) + (csv ? "\n" : ""));
  if (!csv) PrdSetText(block.SubCaption, t.Text(kPrdPldIsTq<R> ? prd9::IDS_V9V_PRINT_UNITS : prd9::IDS_PLD_PRINT_UNITS));

  std::string label, model;
  Identity(t, rec, 4, label, model);
  if (csv) {
    std::string kindLabel, kindValue;
    Identity(t, rec, 3, kindLabel, kindValue);
    std::string line = kindLabel + kindValue;
    // The CSV form names the amplifier model only when a station is set. CsvWt does not write this
    // field; it takes its model line from Identity.
    if (rec.Station[0] != '\0') line += "," + model;
    PrdSetText(block.ModelLine, line + "\n");
  } else {
    PrdSetText(block.ModelLine, model);
  }

  const int count = rec.Count();
  block.LineCount = rec.PointCount;
  std::string comment = PrdGetText(rec.Comment);
  if (csv) {
    // The export is written with the platform's line ends; the comment's CR
    // LF pairs become single line breaks first.
    std::string lf;
    // Dropping single bytes splits no character, since CR is never the second byte of a code page
    // 932 character.
    for (char c : comment)
      if (c != '\r') lf += c;
    comment = lf + "\n";
  }
  PrdSetText(block.CommentBlock, t.Text(prd9::IDS_COMMENT_LABEL) + comment);

  // The line format comes from the language module; one that does not carry
  // the conversions of these values is replaced by a plain one.
  const char* kinds = kPrdPldIsTq<R> ? "isssssssiss" : "isssssiss";
  const int lineId = kPrdPldIsTq<R> ? (csv ? prd9::IDS_V9V_CSV_LINE : prd9::IDS_V9V_PRINT_LINE)
                            : (csv ? prd9::IDS_PLD_CSV_LINE : prd9::IDS_PLD_PRINT_LINE);
  std::string format = t.Text(lineId);
  // The kinds string has one letter per argument of the PrdFormat calls below: i for the point
  // number and the M code, s for texts. A mismatched conversion would read the wrong argument
  // type, so kinds, the plain formats and both argument lists must change together.
  if (!PrdFormatCarries(format, kinds))
    format = kPrdPldIsTq<R> ? "%d,%s,%s,%s,%s,%s,%s,%s,%02x,%s,%s" : "%d,%s,%s,%s,%s,%s,%02x,%s,%s";
  // Added after the check, so the module's format and the plain one both end their line.
  if (csv) format += "\n";

  for (int i = 0; i < count; ++i) {
    const auto& p = rec.Points[i];
    std::string pos, speed, timer;
    // The results of these conversions are not needed here: on failure the string already holds
    // the fallback text.
    PrdPld_PosText(p.StopPos, rec.StopPosDecimals, pos);
    PrdPld_SpeedText(p.Speed, speed);
    PrdPld_TimerText(p.StopTimer, PrdPldTimerDecimals(rec), timer);
    const std::string method = StatusWord(t, prd9::IDS_CMD_METHOD_BASE, p.CmdMethod);
    const std::string step = StatusWord(t, prd9::IDS_STEP_MODE_BASE, p.StepMode);
    const std::string enable = StatusWord(t, prd9::IDS_MCODE_ENABLE_BASE, p.MEnable);
    const std::string timing = StatusWord(t, prd9::IDS_MCODE_TIMING_BASE, p.MOutTiming);
    std::string line;
    // Must be resolved at compile time: a plain if would compile the acceleration and deceleration
    // access for both record types.
    if constexpr (kPrdPldIsTq<R>) {
      std::string accel, decel;
      PrdPld_TimeText(p.AccelTime, accel);
      PrdPld_TimeText(p.DecelTime, decel);
      line = PrdFormat(format.c_str(), p.No, method.c_str(), step.c_str(), pos.c_str(), speed.c_str(), accel.c_str(),
                    decel.c_str(), timer.c_str(), p.MCode, enable.c_str(), timing.c_str());
    } else {
      line = PrdFormat(format.c_str(), p.No, method.c_str(), step.c_str(), pos.c_str(), speed.c_str(), timer.c_str(),
                    p.MCode, enable.c_str(), timing.c_str());
    }
    // A field of 130 bytes holds 129 and the terminator. A line of 140 bytes is cut to at most
    // 128, then gets its line feed back, so it again fits; without this, PrdSetText would cut the
    // break away and two points would run together.
    if (csv && line.size() > sizeof(block.Lines[i]) - 1) {
      // Cut, but keep the line break that ends the line.
      line.resize(win::Cp932SafePrefix(line, sizeof(block.Lines[i]) - 2));
      line += '\n';
    }
    PrdSetText(block.Lines[i], line);
  }
  return status;
}

template <typename R, typename B>
OncStatus CsvWt(const char* path, const R& rec) {
  if (path == nullptr || path[0] == '\0') return kOncInvalid;
  // On the heap because of its size: the lines alone take 130 bytes per point.
  auto block = std::make_unique<B>();
  const OncStatus status = PrintMak(rec, *block, true);
  if (status != 0) return status;
  std::string out;
  {
    PrdTexts t;
    // The order here is the order of the lines in the file. Identity returns true for each of
    // these kinds, so its result needs no check; kind 11, which can fail, is not among them.
    for (int kind : {1, 3, 4, 5, 8, 12, 9}) {
      std::string label, value;
      Identity(t, rec, kind, label, value);
      out += label + value + "\n";
    }
  }
  // The comment block, caption and lines already carry their line feeds from PrintMak's CSV form,
  // so none is added.
  out += PrdGetText(block->CommentBlock);
  out += PrdGetText(block->Caption);
  for (int i = 0; i < rec.Count(); ++i) out += PrdGetText(block->Lines[i]);
  return PrdTextFile_WriteCrLf(path, out) ? kOncSuccess : kOncFileError;
}

// On failure the text is still usable for display, but the fallback width is only a minimum:
// "%6.2f" turns 12345.5 into "12345.50", eight characters. A caller that needs the fixed width
// must check the result.
bool ValueText(double x, int decimals, int width, const char* fallback, std::string& text) {
  if (srvPrd_Double_to_Str(x, PrdPldAttr(decimals), width, text) == 0) return true;
  text = PrdFormat(fallback, x);
  return false;
}

}  // namespace

bool PrdPld_PosText(double stopPos, int decimals, std::string& text) {
  return ValueText(stopPos, decimals, 10, "%10.2f", text);
}
bool PrdPld_SpeedText(double speed, std::string& text) { return ValueText(speed, 2, 6, "%6.2f", text); }
bool PrdPld_TimerText(double stopTimer, int timerDecimals, std::string& text) {
  // Expects the total number of decimals, as PrdPldTimerDecimals gives it, not the record's
  // StopTimerDecimals: a field value of 1 means 3 here.
  return ValueText(stopTimer, timerDecimals, 6, "%6.2f", text);
}
bool PrdPld_TimeText(double time, std::string& text) { return ValueText(time, 1, 6, "%6.1f", text); }

// Saving the previous value lets scopes nest: when an inner one ends, the flag stays true for the
// outer one. Scopes must end on their own thread, in reverse order of creation.
PrdPldPrintCsvScope::PrdPldPrintCsvScope() : previous_(tPldCsvMode) { tPldCsvMode = true; }
PrdPldPrintCsvScope::~PrdPldPrintCsvScope() { tPldCsvMode = previous_; }

std::int16_t srvPrd_ItiDat_Ctl_Inf_Rd(const SPrdPld_Data& rec, int kind, std::int32_t& value, std::string& text) {
  return OncSigned(CtlInf(rec, kind, value, text));
}
std::int16_t srvPrd_ItiTqDat_Ctl_Inf_Rd(const SPrdPldTq_Data& rec, int kind, std::int32_t& value,
                                        std::string& text) {
  return OncSigned(CtlInf(rec, kind, value, text));
}

std::int16_t srvPrd_ItiTitle_Rd(const SPrdPld_Data& rec, std::string& drive, std::string& folder,
                                std::string& fileName, std::string& title) {
  // Title takes the texts as a parameter so that PrintMak can share the set it has already loaded;
  // a direct call loads its own.
  PrdTexts t;
  return OncSigned(Title(t, rec, drive, folder, fileName, title));
}
std::int16_t srvPrd_ItiTqTitle_Rd(const SPrdPldTq_Data& rec, std::string& drive, std::string& folder,
                                  std::string& fileName, std::string& title) {
  PrdTexts t;
  return OncSigned(Title(t, rec, drive, folder, fileName, title));
}

std::int16_t srvPrd_ItiDatPrint_mak(const SPrdPld_Data& rec, SPrdPldPrint_Data& block) {
  // The flag is read once per call, so a block is wholly of one form.
  return OncSigned(PrintMak(rec, block, tPldCsvMode));
}
std::int16_t srvPrd_ItiTqDatPrint_mak(const SPrdPldTq_Data& rec, SPrdPldTqPrint_Data& block) {
  return OncSigned(PrintMak(rec, block, tPldCsvMode));
}

std::int16_t srvPrd_ItiDatCsvType_Wt(const char* path, const SPrdPld_Data& rec) {
  // The block type appears in no argument of CsvWt, so it cannot be deduced and has to be named
  // with its matching record type.
  return OncSigned(CsvWt<SPrdPld_Data, SPrdPldPrint_Data>(path, rec));
}
std::int16_t srvPrd_ItiTqDatCsvType_Wt(const char* path, const SPrdPldTq_Data& rec) {
  return OncSigned(CsvWt<SPrdPldTq_Data, SPrdPldTqPrint_Data>(path, rec));
}
