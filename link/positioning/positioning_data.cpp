/*
 * Edits a positioning record in memory: one set of templates serves both point layouts, and the
 * srvPrd_ functions below bind them to a record type and turn the status into a 16-bit value. A
 * change or an insert first gathers its arguments in a PointValues, which StoreValues then writes
 * into the point. Range checks come before the first write, so a refused call leaves the record as
 * it was. Changing decimals rewrites the stored values through MovePoint and leaves the Edit flags
 * alone.
 */
#include "link/positioning/positioning_data.h"

#include <cmath>
#include <type_traits>

#include "link/core/bcd.h"
#include "link/core/status.h"

namespace {

// The values of a point that the editor sets, in both layouts.
struct PointValues {
  // The entry points fill this struct by position, so the field order must match their brace
  // lists; swapping two fields of one type would still compile and store values in the wrong
  // place.
  std::int32_t cmdMethod, stepMode;
  double stopPos, speed, accelTime, decelTime, stopTimer;
  std::int32_t mCode, mEnable, mOutTiming;
};

// Used with if constexpr, because the points of the first layout have no AccelTime or DecelTime
// and a plain if would not compile for them.
template <typename P>
constexpr bool kHasTimes = std::is_same_v<P, SPrdPldTqPoint_Data>;

template <typename P>
void StoreValues(P& p, const PointValues& v) {
  p.CmdMethod = v.cmdMethod;
  p.StepMode = v.stepMode;
  p.StopPos = v.stopPos;
  p.Speed = v.speed;
  if constexpr (kHasTimes<P>) {
    p.AccelTime = v.accelTime;
    p.DecelTime = v.decelTime;
  }
  p.StopTimer = v.stopTimer;
  p.MCode = v.mCode;
  p.MEnable = v.mEnable;
  p.MOutTiming = v.mOutTiming;
}

// The values of `from` into `to`; number, edit flag and error stay.
template <typename P>
void MoveValues(P& to, const P& from) {
  // The two zeros stand in for the times; they are replaced below for the second layout and
  // ignored by StoreValues for the first.
  PointValues v{from.CmdMethod, from.StepMode, from.StopPos, from.Speed, 0, 0, from.StopTimer,
                from.MCode, from.MEnable, from.MOutTiming};
  if constexpr (kHasTimes<P>) {
    v.accelTime = from.AccelTime;
    v.decelTime = from.DecelTime;
  }
  StoreValues(to, v);
}

template <typename R>
OncStatus Chg(R& rec, int n, const PointValues& v) {
  // Count() is bounded to 0..N, so a damaged PointCount cannot lead outside Points; with a count
  // of 0 every n is refused.
  if (n < 1 || n > rec.Count()) return kOncInvalid;
  auto& p = rec.Points[n - 1];
  StoreValues(p, v);
  p.Edit = 1;
  return kOncSuccess;
}

template <typename R>
OncStatus Insert(R& rec, int n, const PointValues& v) {
  const int count = rec.Count();
  if (n < 1 || n > count) return kOncInvalid;
  // Runs from the top down so that each point is read before it is overwritten. With count 5 and n
  // 3, point 4 goes to 5, then 3 to 4, and Chg fills 3. With n equal to count nothing moves.
  for (int k = count - 1; k >= n; --k) {  // point k moves to k + 1
    auto& to = rec.Points[k];
    MoveValues(to, rec.Points[k - 1]);
    // A point already marked 1 keeps its 1.
    if (to.Edit == 0) to.Edit = 2;
  }
  return Chg(rec, n, v);
}

template <typename R>
OncStatus CommentWt(R& rec, const std::string& text) {
  // The length alone is not enough: 1100 bare line feeds pass here but read back as 2200
  // characters, over the 2057 that fit beside the terminating zero.
  if (text.size() >= kPrdPldCommentMax) return kOncInvalid;
  // What is stored must come back whole from a file written from it.
  if (PrdPldComment_ReadBackSize(text) > kPrdPldCommentSize - 1) return kOncInvalid;
  PrdSetText(rec.Comment, text);
  return kOncSuccess;
}

// The digits of x (width digits, `from` decimals) with the decimal point
// moved to `to` decimals.
double MovePoint(double x, int width, int from, int to) {
  std::uint8_t bcd[kPrdBcdSize] = {};
  if (srvPrd_Double_to_Bcd(x, PrdPldAttr(from), width, bcd) == 0) {
    // The high half of the first byte holds the decimals, the low half is kept. Rewriting it moves
    // the point without touching the digits: 1.50 from 2 to 3 decimals keeps 150 and becomes
    // 0.150.
    bcd[0] = static_cast<std::uint8_t>((bcd[0] & 0x0F) | (to << 4));
    double back = 0;
    if (srvPrd_Bcd_to_Double(bcd, width, back) == 0) return back;
  }
  // Too wide for the amplifier's digits: the same move in plain arithmetic.
  return x * std::pow(10.0, from - to);
}

template <typename R>
OncStatus AttChg(R& rec, int decimals) {
  if (decimals < 0 || decimals > kPrdPldMaxPosDecimals) return kOncInvalid;
  const int old = rec.StopPosDecimals;
  // With unchanged decimals the values skip the BCD round trip and stay exactly as they are.
  if (decimals != old) {
    for (int i = 0; i < rec.Count(); ++i) rec.Points[i].StopPos = MovePoint(rec.Points[i].StopPos, 10, old, decimals);
  }
  rec.StopPosDecimals = static_cast<std::uint16_t>(decimals);
  return kOncSuccess;
}

template <typename R>
OncStatus AttChg2(R& rec, int decimals) {
  if (decimals < 0 || decimals > kPrdPldMaxTimerDecimals) return kOncInvalid;
  const int old = rec.StopTimerDecimals;
  // The setting counts decimals beyond the fixed two, so 0 to 1 moves the timers from 2 to 3
  // decimals.
  if (decimals != old) {
    for (int i = 0; i < rec.Count(); ++i)
      rec.Points[i].StopTimer = MovePoint(rec.Points[i].StopTimer, 6, 2 + old, 2 + decimals);
  }
  rec.StopTimerDecimals = static_cast<std::uint16_t>(decimals);
  return kOncSuccess;
}

}  // namespace

std::size_t PrdPldComment_ReadBackSize(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) {
    // CR is not counted and LF counts as two, so "a\nb" and "a\r\nb" both give 4.
    if (c == '\r') continue;
    n += c == '\n' ? 2 : 1;
  }
  return n;
}

std::int16_t srvPrd_ItiDat_Chg(SPrdPld_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                               double stopPos, double speed, double stopTimer, std::int32_t mCode,
                               std::int32_t mEnable, std::int32_t mOutTiming) {
  // The zeros fill the time fields, which this layout does not store.
  return OncSigned(Chg(rec, n, {cmdMethod, stepMode, stopPos, speed, 0, 0, stopTimer, mCode, mEnable, mOutTiming}));
}

std::int16_t srvPrd_ItiDat_Insert(SPrdPld_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                                  double stopPos, double speed, double stopTimer, std::int32_t mCode,
                                  std::int32_t mEnable, std::int32_t mOutTiming) {
  return OncSigned(Insert(rec, n, {cmdMethod, stepMode, stopPos, speed, 0, 0, stopTimer, mCode, mEnable, mOutTiming}));
}

std::int16_t srvPrd_ItiDat_FileCmt_Rd(const SPrdPld_Data& rec, std::string& text) {
  text = PrdGetText(rec.Comment);
  return 0;
}

std::int16_t srvPrd_ItiDat_FileCmt_Wt(SPrdPld_Data& rec, const std::string& text) {
  return OncSigned(CommentWt(rec, text));
}
std::int16_t srvPrd_ItiAtt_Chg(SPrdPld_Data& rec, int decimals) { return OncSigned(AttChg(rec, decimals)); }
std::int16_t srvPrd_ItiAtt_Chg2(SPrdPld_Data& rec, int decimals) { return OncSigned(AttChg2(rec, decimals)); }

std::int16_t srvPrd_ItiTqDat_Chg(SPrdPldTq_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                                 double stopPos, double speed, double accelTime, double decelTime,
                                 double stopTimer, std::int32_t mCode, std::int32_t mEnable,
                                 std::int32_t mOutTiming) {
  return OncSigned(
      Chg(rec, n, {cmdMethod, stepMode, stopPos, speed, accelTime, decelTime, stopTimer, mCode, mEnable, mOutTiming}));
}

std::int16_t srvPrd_ItiTqDat_Insert(SPrdPldTq_Data& rec, int n, std::int32_t cmdMethod, std::int32_t stepMode,
                                    double stopPos, double speed, double accelTime, double decelTime,
                                    double stopTimer, std::int32_t mCode, std::int32_t mEnable,
                                    std::int32_t mOutTiming) {
  return OncSigned(Insert(
      rec, n, {cmdMethod, stepMode, stopPos, speed, accelTime, decelTime, stopTimer, mCode, mEnable, mOutTiming}));
}

std::int16_t srvPrd_ItiTqDat_FileCmt_Rd(const SPrdPldTq_Data& rec, std::string& text) {
  text = PrdGetText(rec.Comment);
  return 0;
}

std::int16_t srvPrd_ItiTqDat_FileCmt_Wt(SPrdPldTq_Data& rec, const std::string& text) {
  return OncSigned(CommentWt(rec, text));
}
std::int16_t srvPrd_ItiTqAtt_Chg(SPrdPldTq_Data& rec, int decimals) { return OncSigned(AttChg(rec, decimals)); }
std::int16_t srvPrd_ItiTqAtt_Chg2(SPrdPldTq_Data& rec, int decimals) { return OncSigned(AttChg2(rec, decimals)); }
