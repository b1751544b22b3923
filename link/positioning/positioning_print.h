#pragma once
// Positioning data as text: the identity lines of a record (label and value
// pairs: file, model kind, amplifier and motor model, comment, station,
// version), the print block the views print, and the CSV export that the file
// writer produces for a path ending in ".CSV".
//
// The wording comes from the data-services language module "prd9", loaded for
// each call. Every text lands in a bounded field: a text that does not fit is
// cut on a character boundary, never written past its field.
#include <cstdint>
#include <string>

#include "link/positioning/positioning_data.h"

// The print block of a record of N points.
template <int N>
struct SPrdPldPrintSet_Data {
  char Title[80];           // srvPrd_ItiTitle_Rd's title, or text IDS_NO_FILE
  char Caption[120];        // column captions (CSV: with a line feed)
  char SubCaption[120];     // units line (print only)
  char ModelLine[120];      // print: the amplifier model; CSV: model kind [, amplifier model] and a line feed
  std::int32_t LineCount;   // PointCount
  char CommentBlock[2128];  // text IDS_COMMENT_LABEL and the comment (CSV: and a line feed)
  char Lines[N][130];       // one line per point
};
struct SPrdPldPrint_Data : SPrdPldPrintSet_Data<kPrdPldPointCount> {};
struct SPrdPldTqPrint_Data : SPrdPldPrintSet_Data<kPrdPldTqPointCount> {};

// Identity text of kind 1..12: 1 kind label, 2 file name, 3 model kind,
// 4 amplifier model, 5 interface, 6 initial data, 7 extension, 8 motor model,
// 9 station name, 10 comment, 11 station number, 12 version. `value` is 0.
// 0; 237 for kind 11 when the record has no station number above 0 (text
// empty); 255 for another kind (text empty).
std::int16_t srvPrd_ItiDat_Ctl_Inf_Rd(const SPrdPld_Data& rec, int kind, std::int32_t& value, std::string& text);
std::int16_t srvPrd_ItiTqDat_Ctl_Inf_Rd(const SPrdPldTq_Data& rec, int kind, std::int32_t& value,
                                        std::string& text);

// FilePath split into drive ("C:" or ""), folder (up to and with its last
// separator) and the file name without its extension; title = text IDS_KIND_PLD, and
// four blanks and the file name when there is one. Always 0.
std::int16_t srvPrd_ItiTitle_Rd(const SPrdPld_Data& rec, std::string& drive, std::string& folder,
                                std::string& fileName, std::string& title);
std::int16_t srvPrd_ItiTqTitle_Rd(const SPrdPldTq_Data& rec, std::string& drive, std::string& folder,
                                  std::string& fileName, std::string& title);

// Fills the print block (the CSV variant while a PrdPldPrintCsvScope lives on
// the calling thread). Returns the status of the title split (0).
std::int16_t srvPrd_ItiDatPrint_mak(const SPrdPld_Data& rec, SPrdPldPrint_Data& block);
std::int16_t srvPrd_ItiTqDatPrint_mak(const SPrdPldTq_Data& rec, SPrdPldTqPrint_Data& block);

// The CSV export: identity kinds 1, 3, 4, 5, 8, 12 and 9, the comment block,
// the captions and one line per point, written atomically. -1 for a null or
// empty path, -3 when the file cannot be written (a previous file stays).
std::int16_t srvPrd_ItiDatCsvType_Wt(const char* path, const SPrdPld_Data& rec);
std::int16_t srvPrd_ItiTqDatCsvType_Wt(const char* path, const SPrdPldTq_Data& rec);

// While one lives on a thread, the print makers there build the CSV variant.
class PrdPldPrintCsvScope {
 public:
  PrdPldPrintCsvScope();
  ~PrdPldPrintCsvScope();
  PrdPldPrintCsvScope(const PrdPldPrintCsvScope&) = delete;
  PrdPldPrintCsvScope& operator=(const PrdPldPrintCsvScope&) = delete;

 private:
  bool previous_;
};

// The value texts of a point as the files and the print write them: 10 digits
// with StopPosDecimals decimals, 6 digits with 2, 6 digits with 2 +
// StopTimerDecimals, and the times 6 digits with 1 (fallbacks "%10.2f",
// "%6.2f", "%6.2f", "%6.1f" when a conversion fails). false when one failed.
bool PrdPld_PosText(double stopPos, int decimals, std::string& text);
bool PrdPld_SpeedText(double speed, std::string& text);
bool PrdPld_TimerText(double stopTimer, int timerDecimals, std::string& text);
bool PrdPld_TimeText(double time, std::string& text);
