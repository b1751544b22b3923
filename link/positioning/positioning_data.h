#pragma once
// Positioning data: the table of positioning points an amplifier with
// positioning control holds, in one flat record per layout.
//
//   SPrdPld_Data    first layout (L type): 99 points of SPrdPldPoint_Data,
//                   files ".V9L"
//   SPrdPldTq_Data  second layout: 31 points of SPrdPldTqPoint_Data, which add
//                   an acceleration and a deceleration time, files ".V9V"
//
// Both share one 2450-byte header (station, name, path, the amplifier's
// identity bytes, the decimals of stop position and stop timer, the comment
// and the three progress cells of a running transfer). The records are packed
// with the field order and widths that files, transfers and editors share.
//
// The record operations here change points one by one, read and set the
// comment and move the decimal point of every stop position or stop timer.
// Every function returns a 16-bit status: 0, or -1 for a point number or a
// decimals value out of range, or a comment that would not fit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "link/parameters/parameter_set.h"  // PrdSharedInt32, PrdSetText, PrdGetText

constexpr int kPrdPldPointCount = 99;
constexpr int kPrdPldTqPointCount = 31;
constexpr int kPrdPldItemCount = 10;    // fields of a point line in a ".V9L" file
constexpr int kPrdPldTqItemCount = 12;  // in a ".V9V" file
constexpr int kPrdPldFixedCode = 3;
constexpr int kPrdPldMaxPosDecimals = 5;
constexpr int kPrdPldMaxTimerDecimals = 1;
constexpr std::size_t kPrdPldCommentSize = 2058;
// A new comment of this many characters or more is refused.
constexpr std::size_t kPrdPldCommentMax = 2048;

#pragma pack(push, 1)

// One point of the first layout, 56 bytes.
struct SPrdPldPoint_Data {
  std::int32_t No;          // point number 1..99
  std::int32_t Edit;        // 0 unchanged, 1 changed, 2 moved by an insert; nonzero: to be sent
  std::int32_t CmdMethod;   // 0 ABS, 1 INC
  std::int32_t StepMode;    // 0 none, 1 CO, 2 CEND
  double StopPos;           // StopPosDecimals decimals
  double Speed;             // r/min, 2 decimals
  double StopTimer;         // s, 2 + StopTimerDecimals decimals
  std::int32_t MCode;       // 255 when the amplifier reports the point as not set
  std::int32_t MEnable;     // 1 M code valid
  std::int32_t MOutTiming;  // 0 "MW", 1 "MA"
  std::int32_t Error;       // last conversion or transfer error of the point; 0 none
};
static_assert(sizeof(SPrdPldPoint_Data) == 56);

// One point of the second layout, 72 bytes.
struct SPrdPldTqPoint_Data {
  std::int32_t No;          // point number 1..31
  std::int32_t Edit;
  std::int32_t CmdMethod;
  std::int32_t StepMode;
  double StopPos;
  double Speed;
  double AccelTime;         // 1 decimal, 0 .. 99999.9
  double DecelTime;
  double StopTimer;
  std::int32_t MCode;
  std::int32_t MEnable;
  std::int32_t MOutTiming;
  std::int32_t Error;
};
static_assert(sizeof(SPrdPldTqPoint_Data) == 72);

// A positioning record of N points of type P. Aligned to 64 bytes so that the
// shared progress cells never straddle a cache line (see PrdSharedInt32).
template <typename P, int N>
struct alignas(64) SPrdPldSet_Data {
  using PointType = P;
  static constexpr int kPoints = N;

  char Station[20];          // "%03d" after an amplifier read, "0" in initial data, else from the file
  char AmpName[50];          // name of line 1 of the file; after an amplifier read its date and time
  char FilePath[260];        // file the record was read from; empty for initial data and amplifier reads
  std::int32_t ModelKind;    // 0 VEL, 1 ROR, 2 LIN, 3 ETC
  std::uint8_t AmpCode5;     // system-condition bytes
  std::uint8_t AmpCode7;
  std::uint8_t AmpCode6;
  std::uint8_t Spare337;     // carried through files only
  std::uint8_t AmpCode8;
  std::uint8_t BusFlag;
  std::uint8_t InitCode;     // from the initial-data table: identity text IDS_INITIAL_DATA_BASE + value
  std::uint8_t AmpFlags14;
  std::uint8_t FixedCode;    // always 3
  std::int32_t AmpWord11;    // system-condition bytes 11-12 as a signed 16-bit value
  std::uint8_t MotorCode9;   // 0xFF: no motor
  std::uint8_t MotorCode10;
  std::uint8_t MotorCode11;
  std::uint8_t Spare350;     // carried through files only
  std::uint8_t MotorCode12;
  std::int32_t Spare352;     // carried through files only
  std::int32_t Spare356;     // carried through files only
  std::int32_t AmpCode13;    // interface type of the amplifier
  std::int32_t Spare364;     // always 0
  std::int32_t PointCount;   // N
  std::int32_t ItemCount;    // fields of a point line in the file
  std::uint16_t StopPosDecimals;    // 0..5
  std::uint16_t StopTimerDecimals;  // 0..1: the timer has 2 + this many decimals
  char Comment[kPrdPldCommentSize];  // CR LF line ends
  PrdSharedInt32 ProgressTotal;  // shared with the progress dialog while an operation runs
  PrdSharedInt32 ProgressDone;   // -1 when an operation failed before it set a total
  PrdSharedInt32 CancelRequest;  // -31 asks the running operation to stop
  P Points[N];                   // index 0 = point 1

  // Every byte zero.
  SPrdPldSet_Data() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
  SPrdPldSet_Data(const SPrdPldSet_Data& other) = default;
  SPrdPldSet_Data& operator=(const SPrdPldSet_Data& other) = default;

  void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

  // Point n (1..N); nullptr outside.
  P* Point(int n) { return n >= 1 && n <= N ? &Points[n - 1] : nullptr; }
  const P* Point(int n) const { return n >= 1 && n <= N ? &Points[n - 1] : nullptr; }
  // PointCount bounded by the points the record holds.
  int Count() const { return PointCount < 0 ? 0 : (PointCount > N ? N : PointCount); }

  // Everything but the three progress cells, which belong to the operation
  // that runs on the record.
  void CopyContents(const SPrdPldSet_Data& other) {
    if (this == &other) return;
    constexpr std::size_t kHead = offsetof(SPrdPldSet_Data, ProgressTotal);
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), kHead);
    std::memcpy(static_cast<void*>(Points), static_cast<const void*>(other.Points), sizeof(Points));
  }
};

#pragma pack(pop)

struct SPrdPld_Data : SPrdPldSet_Data<SPrdPldPoint_Data, kPrdPldPointCount> {};
struct SPrdPldTq_Data : SPrdPldSet_Data<SPrdPldTqPoint_Data, kPrdPldTqPointCount> {};

// Whether a positioning record is of the TQ layout (points with acceleration and deceleration times).
template <typename R>
inline constexpr bool kPrdPldIsTq = std::is_same_v<R, SPrdPldTq_Data>;

static_assert(offsetof(SPrdPld_Data, Spare337) == 337);
static_assert(offsetof(SPrdPld_Data, Spare350) == 350);
static_assert(offsetof(SPrdPld_Data, Spare352) == 352);
static_assert(offsetof(SPrdPld_Data, Spare364) == 364);
static_assert(offsetof(SPrdPld_Data, Comment) == 380);
// The header is 2450 bytes; the points follow without a gap.
static_assert(offsetof(SPrdPld_Data, Points) == 2450);
static_assert(offsetof(SPrdPldTq_Data, Points) == 2450);
static_assert(offsetof(SPrdPld_Data, Points) + sizeof(SPrdPld_Data::Points) == 2450 + 99 * 56);
static_assert(offsetof(SPrdPldTq_Data, Points) + sizeof(SPrdPldTq_Data::Points) == 2450 + 31 * 72);
// The 64-byte alignment pads the types.
static_assert(sizeof(SPrdPld_Data) == 8000);
static_assert(sizeof(SPrdPldTq_Data) == 4736);
static_assert(offsetof(SPrdPld_Data, ProgressTotal) % 64 <= 60 && offsetof(SPrdPld_Data, ProgressDone) % 64 <= 60 &&
              offsetof(SPrdPld_Data, CancelRequest) % 64 <= 60);

// ---- Record operations, first layout ------------------------------------------

// Stores the eight values into point n (1..PointCount, else -1) and sets its
// Edit to 1; No and Error stay.
std::int16_t srvPrd_ItiDat_Chg(SPrdPld_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                               double stopPos, double speed, double stopTimer, std::int32_t mCode,
                               std::int32_t mEnable, std::int32_t mOutTiming);
// Moves the values of points n..PointCount-1 one place up (the last point's
// values are lost; No, Edit and Error stay with their places, a receiving point
// whose Edit was 0 gets 2), then srvPrd_ItiDat_Chg for point n.
std::int16_t srvPrd_ItiDat_Insert(SPrdPld_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                                  double stopPos, double speed, double stopTimer, std::int32_t mCode,
                                  std::int32_t mEnable, std::int32_t mOutTiming);
// The comment (CR LF line ends). Always 0.
std::int16_t srvPrd_ItiDat_FileCmt_Rd(const SPrdPld_Data& rec, std::string& text);
// Sets the comment: -1 (unchanged) when the text has 2048 characters or more,
// or when the form a file gives back would not fit into the record.
std::int16_t srvPrd_ItiDat_FileCmt_Wt(SPrdPld_Data& rec, const std::string& text);
// New stop-position decimals 0..5 (else -1): every stop position keeps its
// digits and its decimal point moves (123.45 with 2 becomes 12.345 with 3).
std::int16_t srvPrd_ItiAtt_Chg(SPrdPld_Data& rec, int decimals);
// New stop-timer decimals 0..1 (else -1), the same for every stop timer.
std::int16_t srvPrd_ItiAtt_Chg2(SPrdPld_Data& rec, int decimals);

// ---- Second layout ------------------------------------------------------------

std::int16_t srvPrd_ItiTqDat_Chg(SPrdPldTq_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                                 double stopPos, double speed, double accelTime, double decelTime,
                                 double stopTimer, std::int32_t mCode, std::int32_t mEnable,
                                 std::int32_t mOutTiming);
std::int16_t srvPrd_ItiTqDat_Insert(SPrdPldTq_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                                    double stopPos, double speed, double accelTime, double decelTime,
                                    double stopTimer, std::int32_t mCode, std::int32_t mEnable,
                                    std::int32_t mOutTiming);
std::int16_t srvPrd_ItiTqDat_FileCmt_Rd(const SPrdPldTq_Data& rec, std::string& text);
std::int16_t srvPrd_ItiTqDat_FileCmt_Wt(SPrdPldTq_Data& rec, const std::string& text);
std::int16_t srvPrd_ItiTqAtt_Chg(SPrdPldTq_Data& rec, int decimals);
std::int16_t srvPrd_ItiTqAtt_Chg2(SPrdPldTq_Data& rec, int decimals);

// ---- Shared by the services of both layouts -------------------------------------

// Attribute word of a value with d decimals, for the BCD and text conversions.
constexpr std::uint32_t PrdPldAttr(int decimals) { return static_cast<std::uint32_t>(decimals) << 8; }
// Decimals of the stop timer of a record: 2 + StopTimerDecimals.
template <typename R>
int PrdPldTimerDecimals(const R& rec) {
  return 2 + rec.StopTimerDecimals;
}
// Length of the comment that a file written from `text` gives back when read:
// every CR is dropped on writing, every line comes back ending in CR LF.
std::size_t PrdPldComment_ReadBackSize(const std::string& text);
