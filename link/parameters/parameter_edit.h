#pragma once
// Editing and print services of a parameter set. The editors change a set only
// through these: change or reset one value, read one record, find parameters by
// their classification code, apply the decimal-point position and the motor's
// limits, read the identity texts of a set, check a typed value, and build the
// print text (which the CSV export writes as well).
//
// Every service returns a 16-bit status: 0, -1 (a number, item or code out of
// range, an empty choice), -6 (no parameter at that number) or -15 (a value
// outside the limits). Texts come from the data-services language module.
#include <cstdint>
#include <string>
#include <vector>

#include "link/parameters/parameter_set.h"

// Group codes of the two-letter classification codes.
constexpr int kPrdClassKK = 0;   // motor-dependent limits (maximum speed)
constexpr int kPrdClassTT = 1;
constexpr int kPrdClassC1 = 2;   // input terminals of the I/O option (no duplicates)
constexpr int kPrdClassC2 = 3;
constexpr int kPrdClassO1 = 4;   // output terminals of the I/O option
constexpr int kPrdClassO2 = 5;
constexpr int kPrdClassSS = 6;   // decimal-point position of the position values
constexpr int kPrdClassAA = 7;
constexpr int kPrdClassBB = 8;
constexpr int kPrdClassDD = 9;
constexpr int kPrdClassNN = 10;
constexpr int kPrdClassC0 = 12;  // basic input terminals
constexpr int kPrdClassO0 = 14;  // basic output terminals
constexpr int kPrdClassZZ = 15;  // the limits bound the absolute value
constexpr int kPrdClassFF = 16;
constexpr int kPrdClassOP = 17;
constexpr int kPrdClassZO = 18;
constexpr int kPrdClassHK = 19;
constexpr int kPrdClassS2 = 20;  // decimals of the positioning stop timer
constexpr int kPrdClassIP = 21;
constexpr int kPrdClassSC = 22;
constexpr int kPrdClassNone = 100;

// The group code of a classification code; 100 for any other text.
int PrdParaClassGroup(const char* code);
// The classification code of a group code; nullptr for a code without one.
const char* PrdParaGroupClass(int group);

// Checks and stores a new current value of parameter n: -1 for n outside
// 1..ParamCount, -15 (nothing changes) outside the limits (for "ZZ" the
// absolute value must lie within them). Sets Edited; a changed "SS" value
// applies the decimal-point position to the whole set.
std::int16_t srvPrd_NewPara_Dat_Chg(SPrdNewPara_Data* set, int n, double value);
// The limit check of srvPrd_NewPara_Dat_Chg alone: 0, -1 or -15; changes nothing.
std::int16_t PrdPara_Range_Chk(const SPrdNewPara_Data* set, int n, double value);
// Resets parameter n to its initial value (Edited 1, Error 0); -6 for a record
// without a parameter whose value differs from its initial value.
std::int16_t srvPrd_NewPara_Dat_Init(SPrdNewPara_Data* set, int n);
// Copies the editable fields of parameter n into `out`; -6 without a parameter.
std::int16_t srvPrd_NewPara_Dat_Rd(const SPrdNewPara_Data* set, int n, SPrdParaItem_Data* out);
// The group code of parameter n.
std::int16_t srvPrd_NewPara_No_Skubun_Rd(const SPrdNewPara_Data* set, int n, int* group);
// The first parameter with the classification code of `group` (the last one
// for the terminal codes 2..5, 9, 12 and 14 with fromEnd 1); -1 when none or
// for a group code without a classification code (11, 13, 17..19, 21, 22).
std::int16_t srvPrd_NewPara_Skubun_No_Rd(const SPrdNewPara_Data* set, int group, int fromEnd, int* n);
// Choice text 1..10 of parameter n; -1 when it is empty.
std::int16_t srvPrd_NewPara_ValueString_Rd(const SPrdNewPara_Data* set, int n, int choice, std::string& text);
// A typed value: trimmed, hexadecimal digits for a hexadecimal parameter, else
// a whole finite decimal number; true when it lies within the limits (for
// "ZZ" its absolute value). `value` gets the number with its sign.
bool srvPrd_NewPara_Value_Chk(const SPrdNewPara_Data* set, int n, const std::string& text, double* value);

// Applies the decimal-point position (the value of the first "SS" parameter)
// and, with motorLimits, the limits of the amplifier's motor:
//  - the motor-dependent codes KK, TT (maximum speed), FF, OP (torque limits),
//    SC (third limit) get maximum and initial value from the motor, ZO, HK and
//    IP (speeds) their maximum, the initial value kept within it; a value that
//    equalled the old initial value follows it;
//  - the option terminals (C1, C2, O1, O2) are removed from a set whose
//    amplifier has neither ExtFlags nor AmpFlags14: name text IDS_NO_PARAMETER, Attr 0,
//    limits 0 (a value at its initial value becomes 0 with it);
//  - with `apply`, records whose Attr has bit 4 get their initial value and
//    limits re-expressed with that many decimals (their digits stay, the
//    point moves), and their Attr decimals and step follow.
// `change` marks a new decimal position; the re-expression keeps the digits,
// so applying the same position again changes nothing. `text` is unused.
std::int16_t srvPrd_NewPara_Syousuh_Chg(SPrdNewPara_Data* set, int change, int apply, const char* text,
                                        int motorLimits);

// Identity text of item 1..12 of a set (kind, file, model kind, amplifier
// model, interface, -, -, motor model, station name, comment, station,
// version); `count` is 9. -1 for another item (text empty).
std::int16_t srvPrd_NewPara_Ctl_Inf_Rd(const SPrdNewPara_Data* set, int item, int* count, std::string& text);

// FilePath split into drive ("C:" or ""), folder (with its closing
// separator) and file name; the print title is the file name, or text
// IDS_NO_FILE without a file; the kind text is item 1.
std::int16_t srvPrd_NewParaTitle_Rd(const SPrdNewPara_Data* set, std::string& drive, std::string& folder,
                                    std::string& fileName, std::string& title, std::string& kindText);

// What the print maker needs of a printer.
struct PrdPrintDevice {
  int pageHeight = 0;  // printable height, in the units of lineHeight
  int lineHeight = 0;  // height of one line of the selected font
  int fontSize = 0;    // set by the print maker: 0x7E Japanese, 0x80 Korean, else 0x85
  // Half-width character cells a printed line holds from the text's left
  // edge to the printable area's right edge; 0 for those of A4 portrait at
  // the Japanese print font (89).
  int lineChars = 0;
};

// The print text of a set.
struct SPrdNewParaPrint_Data {
  std::string Title;        // print title (file)
  std::string FileName;
  std::string KindText;     // item 1
  std::string IdentText;    // amplifier model (item 4)
  std::string CommentText;  // text IDS_COMMENT_LABEL and the set's comment
  std::string Caption;      // column captions
  int PrintCount = 0;       // records printed
  std::vector<std::string> Lines;
  int LineCount = 0;
  int GroupEnd[6] = {-1, -1, -1, -1, -1, -1};  // number of the last line of groups 1..6 (-1: none)
  int LinesPerPage = 0;     // with a printer: 20..254
  void* Font = nullptr;     // the caller's printer font; not owned

  SPrdNewParaPrint_Data() = default;
  ~SPrdNewParaPrint_Data() = default;  // the lines go with the block
};

// Builds the print text: groups 1..7 with allGroups, else 1..4; with `filter`
// only the records of the function groups in `mask` (mask 0: those changed
// from their initial value). Every record in the range is checked against its
// limits first; a failing one gets the check's status as its Error.
std::int16_t srvPrd_NewParaPrint_Mak(SPrdNewPara_Data* set, SPrdNewParaPrint_Data* block, int allGroups,
                                     int filter, int mask, PrdPrintDevice* printer);

// The print maker writes CSV lines while one of these lives on the thread
// ("%d_%02d ,%-32s ,%10s ,%10s ,%-64s": number, name, value, initial value, range).
class PrdParaPrintCsvScope {
 public:
  PrdParaPrintCsvScope();
  ~PrdParaPrintCsvScope();
  PrdParaPrintCsvScope(const PrdParaPrintCsvScope&) = delete;
  PrdParaPrintCsvScope& operator=(const PrdParaPrintCsvScope&) = delete;

 private:
  bool previous_;
};
