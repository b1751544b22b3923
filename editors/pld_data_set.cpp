/*
 * Keeps a positioning table in one of two record layouts and offers both through one base class.
 * The base class formats, parses, limits and compares values using the layout's field table and
 * PldPointValues copies; the template below it reaches the record through overloads chosen by
 * record type. An edit takes a copy with GetValues, changes it with ParseValue and hands it back
 * with ChangePoint. Amplifier transfers go through RunTransfer, which calls TransferRead or
 * TransferWrite from a progress job. Points are numbered from 1, items from 0.
 */
#include "editors/pld_data_set.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "editors/data_set_watch.h"
#include "editors/prm_data_set.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/positioning/positioning_print.h"
#include "link/positioning/positioning_transfer.h"
#include "platform/fw/fw.h"
#include "resources/mqd9/ids.h"
#include "uikit/amp_job.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

namespace {

using F = PldField;
// The position in this array is the item number used by the formatting, parsing and compare
// methods, so reordering it renumbers the items.
constexpr F kFields1[] = {F::kCmdMethod, F::kStepMode,  F::kStopPos,    F::kSpeed,
                          F::kStopTimer, F::kMCode,     F::kMOutTiming, F::kMEnable};
constexpr F kFields2[] = {F::kCmdMethod, F::kStepMode, F::kStopPos, F::kSpeed,      F::kAccelTime,
                          F::kDecelTime, F::kStopTimer, F::kMCode,  F::kMOutTiming, F::kMEnable};
// Runs parallel to kFields1: the label at an index belongs to the field at that index.
constexpr int kLabels1[] = {mqd9::IDS_PLD_LABEL_METHOD,      mqd9::IDS_PLD_LABEL_STEP_MODE,
                            mqd9::IDS_PLD_LABEL_STOP_POSITION, mqd9::IDS_PLD_LABEL_SPEED,
                            mqd9::IDS_PLD_LABEL_TIMER,         mqd9::IDS_PLD_LABEL_MCODE,
                            mqd9::IDS_PLD_LABEL_MCODE_TIMING,  mqd9::IDS_PLD_LABEL_MCODE_ENABLE};
constexpr int kLabels2[] = {mqd9::IDS_PLD_LABEL_METHOD,      mqd9::IDS_PLD_LABEL_STEP_MODE,
                            mqd9::IDS_PLD_LABEL_STOP_POSITION, mqd9::IDS_PLD_LABEL_SPEED,
                            mqd9::IDS_PLD_LABEL_ACCEL_TIME,    mqd9::IDS_PLD_LABEL_DECEL_TIME,
                            mqd9::IDS_PLD_LABEL_TIMER,         mqd9::IDS_PLD_LABEL_MCODE,
                            mqd9::IDS_PLD_LABEL_MCODE_TIMING,  mqd9::IDS_PLD_LABEL_MCODE_ENABLE};

constexpr double kTimeMax = 99999.9;
constexpr int kCommentMax = 999;

// ---- The services of each layout under one name (statuses signed) ------------------------------------

std::int16_t Chg(SPrdPld_Data& r, int n, const PldPointValues& v) {
  // The service takes MEnable before MOutTiming, the reverse of the item order. Both are integers,
  // so a swap would compile unnoticed. No, Edit and Error are not passed on.
  return srvPrd_ItiDat_Chg(r, n, v.CmdMethod, v.StepMode, v.StopPos, v.Speed, v.StopTimer, v.MCode, v.MEnable,
                           v.MOutTiming);
}
std::int16_t Chg(SPrdPldTq_Data& r, int n, const PldPointValues& v) {
  return srvPrd_ItiTqDat_Chg(r, n, v.CmdMethod, v.StepMode, v.StopPos, v.Speed, v.AccelTime, v.DecelTime,
                             v.StopTimer, v.MCode, v.MEnable, v.MOutTiming);
}
std::int16_t Ins(SPrdPld_Data& r, int n, const PldPointValues& v) {
  return srvPrd_ItiDat_Insert(r, n, v.CmdMethod, v.StepMode, v.StopPos, v.Speed, v.StopTimer, v.MCode, v.MEnable,
                              v.MOutTiming);
}
std::int16_t Ins(SPrdPldTq_Data& r, int n, const PldPointValues& v) {
  return srvPrd_ItiTqDat_Insert(r, n, v.CmdMethod, v.StepMode, v.StopPos, v.Speed, v.AccelTime, v.DecelTime,
                                v.StopTimer, v.MCode, v.MEnable, v.MOutTiming);
}
// The callers in this file give a path or a station text, never both; the unused one is null.
int ComRd(const char* path, const char* station, SPrdPld_Data& r) { return OncSigned(srvPrd_ItiDat_ComRd(path, station, r)); }
int ComRd(const char* path, const char* station, SPrdPldTq_Data& r) {
  return OncSigned(srvPrd_ItiTqDat_ComRd(path, station, r));
}
int ComWt(const char* path, const char* station, int all, SPrdPld_Data& r) {
  return OncSigned(srvPrd_ItiDat_ComWt(path, station, all, r));
}
int ComWt(const char* path, const char* station, int all, SPrdPldTq_Data& r) {
  return OncSigned(srvPrd_ItiTqDat_ComWt(path, station, all, r));
}
std::int16_t CmtRd(const SPrdPld_Data& r, std::string& t) { return srvPrd_ItiDat_FileCmt_Rd(r, t); }
std::int16_t CmtRd(const SPrdPldTq_Data& r, std::string& t) { return srvPrd_ItiTqDat_FileCmt_Rd(r, t); }
std::int16_t CmtWt(SPrdPld_Data& r, const std::string& t) { return srvPrd_ItiDat_FileCmt_Wt(r, t); }
std::int16_t CmtWt(SPrdPldTq_Data& r, const std::string& t) { return srvPrd_ItiTqDat_FileCmt_Wt(r, t); }
std::int16_t AttChg(SPrdPld_Data& r, int d) { return srvPrd_ItiAtt_Chg(r, d); }
std::int16_t AttChg(SPrdPldTq_Data& r, int d) { return srvPrd_ItiTqAtt_Chg(r, d); }
// Chg2 sets the stop timer's decimals, the plain Chg above the stop position's.
std::int16_t AttChg2(SPrdPld_Data& r, int d) { return srvPrd_ItiAtt_Chg2(r, d); }
std::int16_t AttChg2(SPrdPldTq_Data& r, int d) { return srvPrd_ItiTqAtt_Chg2(r, d); }
std::int16_t CtlInf(const SPrdPld_Data& r, int kind, std::string& t) {
  // The service also returns a number, which is dropped; only the text is wanted.
  std::int32_t value = 0;
  return srvPrd_ItiDat_Ctl_Inf_Rd(r, kind, value, t);
}
std::int16_t CtlInf(const SPrdPldTq_Data& r, int kind, std::string& t) {
  std::int32_t value = 0;
  return srvPrd_ItiTqDat_Ctl_Inf_Rd(r, kind, value, t);
}

// Point fields copied by value: the records are packed.
void ToValues(const SPrdPldPoint_Data& p, PldPointValues& v) {
  // AccelTime and DecelTime are left alone, since this layout has no such fields; the caller's
  // values for them stay.
  v.No = p.No;
  v.Edit = p.Edit;
  v.CmdMethod = p.CmdMethod;
  v.StepMode = p.StepMode;
  v.StopPos = p.StopPos;
  v.Speed = p.Speed;
  v.StopTimer = p.StopTimer;
  v.MCode = p.MCode;
  v.MEnable = p.MEnable;
  v.MOutTiming = p.MOutTiming;
  v.Error = p.Error;
}
void ToValues(const SPrdPldTqPoint_Data& p, PldPointValues& v) {
  v.No = p.No;
  v.Edit = p.Edit;
  v.CmdMethod = p.CmdMethod;
  v.StepMode = p.StepMode;
  v.StopPos = p.StopPos;
  v.Speed = p.Speed;
  v.AccelTime = p.AccelTime;
  v.DecelTime = p.DecelTime;
  v.StopTimer = p.StopTimer;
  v.MCode = p.MCode;
  v.MEnable = p.MEnable;
  v.MOutTiming = p.MOutTiming;
  v.Error = p.Error;
}

std::string Printf(const char* format, double v) {
  // The format must hold exactly one conversion for a double. A longer result is cut to 63
  // characters.
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// A decimal number at the start of the text (blanks skipped), nothing more
// than blanks after it; false when there is none.
bool ReadNumber(const std::string& text, double& out) {
  const char* s = text.c_str();
  char* end = nullptr;
  // strtod sets errno only on an error, so an old ERANGE must be cleared first.
  errno = 0;
  const double v = std::strtod(s, &end);
  // Refuses empty text, overflow such as 1e999, and the words "inf" and "nan", which strtod
  // accepts. With the test below, " 12.5 " gives 12.5 and "12.5mm" is refused; out is written only
  // on success.
  if (end == s || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  if (*end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

// The second value is the item count. It must equal the length of both arrays, as loops and range
// checks rely on it alone.
const PldLayout kPldLayout1 = {kPrdPldPointCount, 8, kFields1, kLabels1, 0x20, ".V9L", "MotiqPLD", 133};
const PldLayout kPldLayout2 = {kPrdPldTqPointCount, 10, kFields2, kLabels2, 0x400, ".V9V", "MotiqPVD", 138};

// Gives -1 for a field the layout lacks: kAccelTime is item 4 in the second layout and -1 in the
// first.
int PldLayout::ItemOf(PldField f) const {
  for (int i = 0; i < items; ++i)
    if (fields[i] == f) return i;
  return -1;
}

double PldPointValues::Get(PldField f) const {
  switch (f) {
    case F::kCmdMethod: return CmdMethod;
    case F::kStepMode: return StepMode;
    case F::kStopPos: return StopPos;
    case F::kSpeed: return Speed;
    case F::kAccelTime: return AccelTime;
    case F::kDecelTime: return DecelTime;
    case F::kStopTimer: return StopTimer;
    case F::kMCode: return MCode;
    case F::kMOutTiming: return MOutTiming;
    case F::kMEnable: return MEnable;
  }
  return 0;
}

void PldPointValues::Set(PldField f, double v) {
  // Converting a double outside the range of int is undefined, so non-finite values and those of
  // 2e9 or more in size become -1. Others lose their fraction: 3.9 becomes 3. The double fields
  // take v as it is; range checks are up to the caller.
  const int i = std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : -1;
  switch (f) {
    case F::kCmdMethod: CmdMethod = i; break;
    case F::kStepMode: StepMode = i; break;
    case F::kStopPos: StopPos = v; break;
    case F::kSpeed: Speed = v; break;
    case F::kAccelTime: AccelTime = v; break;
    case F::kDecelTime: DecelTime = v; break;
    case F::kStopTimer: StopTimer = v; break;
    case F::kMCode: MCode = i; break;
    case F::kMOutTiming: MOutTiming = i; break;
    case F::kMEnable: MEnable = i; break;
  }
}

// ---- CPldDataSetBase -------------------------------------------------------------------

CPldDataSetBase::~CPldDataSetBase() { DataSetGone(this); }

// A failing point does not stop the loop. The status returned is that of the last failure, or 0.
int CPldDataSetBase::InitAllPoints() {
  int last = 0;
  for (int n = 1; n <= PointCount(); ++n)
    if (const int st = InitPoint(n); st != 0) last = st;
  return last;
}

// A point counts as pending when it has an edit mark or an error; deleteLine relies on this by
// marking the places it changes.
bool CPldDataSetBase::HasPendingPoints() const {
  for (int n = 1; n <= PointCount(); ++n) {
    const PldPointValues p = GetValues(n);
    if (p.Edit != 0 || p.Error != 0) return true;
  }
  return false;
}

int CPldDataSetBase::RunTransfer(int station, bool write, int send_all) {
  // Set before the job is built, because the job is given this total along with the progress count
  // and the cancel request.
  ProgressTotal() = layout_.points;
  CUieAmpJob job(ProgressTotal(), ProgressDone(), CancelRequest());
  return UieRunTransferJob(job, station, write, layout_.doc_resource, [&](const char* text) {
    return write ? TransferWrite(text, send_all) : TransferRead(text);
  });
}

int CPldDataSetBase::ReadFromAmp(int station) { return RunTransfer(station, false, 0); }

// Returns 0 both for a successful transfer and when the station is not confirmed. Only *refused
// tells them apart, so a caller that cares must pass it.
int CPldDataSetBase::WriteToAmp(int station, bool send_all, bool* refused) {
  if (refused) *refused = false;
  if (!UieConfirmSheetStation(station, StationNumber())) {
    if (refused) *refused = true;
    return 0;
  }
  return RunTransfer(station, true, send_all ? 1 : 0);
}

PldLimits CPldDataSetBase::Limits() const {
  PldLimits l{};
  const int d = StopPosDecimals();
  // With 2 decimals the step is 0.01 and the limit 2e9 x 0.01 = 20,000,000 either way.
  l.pos_step = std::pow(10.0, -d);
  l.pos_limit = 2e9 * l.pos_step;
  l.speed_min = 0.01;
  l.speed_max = 0;
  // The motor's maximum speed; a record without a known motor keeps the
  // amplifier's own speed limit.
  int speed = 0, torque = 0, third = 0;
  l.speed_max = srvPrd_MotorSpec_Rd(MotorCode(), speed, torque, third) == 0 && speed > 0 ? speed : 7999.99;
  // The timer always spans 65535 steps: up to 655.35 with the decimals setting at 0, up to 65.535
  // otherwise.
  l.timer_step = StopTimerDecimals() == 0 ? 0.01 : 0.001;
  l.timer_max = 65535 * l.timer_step;
  l.time_max = kTimeMax;
  return l;
}

// "%s" stands for items shown as words. FormatValue does not use the format for those, and it must
// never be applied to a numeric item.
std::string CPldDataSetBase::GetValueFormat(int item) const {
  if (item < 0 || item >= layout_.items) return "%s";
  switch (layout_.fields[item]) {
    case F::kStopPos: return "%." + std::to_string(StopPosDecimals()) + "lf";
    case F::kSpeed: return "%.2lf";
    case F::kAccelTime:
    case F::kDecelTime: return "%.1lf";
    case F::kStopTimer: return StopTimerDecimals() == 0 ? "%.2lf" : "%.3lf";
    case F::kMCode: return "%02x";
    default: return "%s";
  }
}

std::string CPldDataSetBase::FormatValue(int n, int item) const {
  return FormatValue(GetValues(n), item, GetValueFormat(item));
}

// The format has to suit the item, since it goes straight to snprintf: a double conversion for the
// numeric fields, an unsigned one for the M code. Values without a word of their own, such as step
// mode 0, give empty text.
std::string CPldDataSetBase::FormatValue(const PldPointValues& p, int item, const std::string& format) const {
  if (item < 0 || item >= layout_.items) return {};
  const char* f = format.c_str();
  // A point whose M code is not enabled shows blanks for the code and its timing, unless the
  // display setting asks for them. FormatCompareLine compares these texts, so two hidden codes
  // count as equal.
  const bool mcode_shown = p.MEnable == 1 || srvUieDisplayMCodeColumn();
  switch (layout_.fields[item]) {
    case F::kCmdMethod: return p.CmdMethod == 0 ? "ABS" : p.CmdMethod == 1 ? "INC" : "";
    case F::kStepMode: return p.StepMode == 1 ? "CO" : p.StepMode == 2 ? "CEND" : "";
    case F::kStopPos:
    case F::kSpeed:
    case F::kAccelTime:
    case F::kDecelTime:
    case F::kStopTimer: return Printf(f, p.Get(layout_.fields[item]));
    case F::kMCode: {
      if (!mcode_shown) return {};
      char buf[32];
      std::snprintf(buf, sizeof buf, f, static_cast<unsigned>(p.MCode));
      return buf;
    }
    case F::kMOutTiming:
      if (!mcode_shown) return {};
      return p.MOutTiming == 0 ? "MW" : p.MOutTiming == 1 ? "MA" : "";
    case F::kMEnable:
      return fw::LoadString(p.MEnable == 1 ? mqd9::IDS_PLD_MCODE_ENABLED : mqd9::IDS_PLD_MCODE_DISABLED);
  }
  return {};
}

// Uses fixed formats, independent of the set's decimals and the display setting. The step mode
// words are the same resource texts that ParseValue looks for.
std::string CPldDataSetBase::FormatCopyValue(const PldPointValues& p, int item) const {
  if (item < 0 || item >= layout_.items) return {};
  switch (layout_.fields[item]) {
    case F::kCmdMethod: return p.CmdMethod == 0 ? "ABS" : p.CmdMethod == 1 ? "INC" : "";
    case F::kStepMode:
      return p.StepMode == 1   ? fw::LoadString(mqd9::IDS_PLD_STEP_CONTINUE)
             : p.StepMode == 2 ? fw::LoadString(mqd9::IDS_PLD_STEP_CYCLE_END)
                               : "";
    case F::kStopPos: return Printf("%13.5lf", p.StopPos);
    case F::kSpeed: return Printf("%10.2lf", p.Speed);
    case F::kAccelTime: return Printf("%7.1lf", p.AccelTime);
    case F::kDecelTime: return Printf("%7.1lf", p.DecelTime);
    case F::kStopTimer: return Printf("%10.2lf", p.StopTimer);
    case F::kMCode: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned>(p.MCode));
      return buf;
    }
    // Timing and enable travel together as one item: timing 1 with enable 0 gives "MA 0". That is
    // why kMEnable gives empty text here and is refused by ParseValue.
    case F::kMOutTiming: {
      if (p.MOutTiming != 0 && p.MOutTiming != 1) return {};
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s %d", p.MOutTiming == 0 ? "MW" : "MA", p.MEnable);
      return buf;
    }
    case F::kMEnable: return {};
  }
  return {};
}

// On failure CmdMethod or StepMode is left at -1, while the other fields keep their old values.
// Callers should therefore parse into a copy and use it only when this returns true.
bool CPldDataSetBase::ParseValue(PldPointValues& p, int item, const std::string& text) const {
  if (item < 0 || item >= layout_.items) return false;
  const PldLimits l = Limits();
  const F f = layout_.fields[item];
  double v = 0;
  switch (f) {
    case F::kCmdMethod:
      p.CmdMethod = ::strcasecmp(text.c_str(), "ABS") == 0 ? 0 : ::strcasecmp(text.c_str(), "INC") == 0 ? 1 : -1;
      return p.CmdMethod >= 0;
    case F::kStepMode: {
      const std::string co = fw::LoadString(mqd9::IDS_PLD_STEP_CONTINUE);
      const std::string cend = fw::LoadString(mqd9::IDS_PLD_STEP_CYCLE_END);
      // Empty text is valid and means 0, matching the empty text FormatCopyValue gives for that
      // mode.
      p.StepMode = text.empty()                                  ? 0
                   : ::strcasecmp(text.c_str(), co.c_str()) == 0   ? 1
                   : ::strcasecmp(text.c_str(), cend.c_str()) == 0 ? 2
                                                                   : -1;
      return p.StepMode >= 0;
    }
    case F::kStopPos:
    case F::kSpeed:
    case F::kAccelTime:
    case F::kDecelTime:
    case F::kStopTimer: {
      // A field that does not read as a number is invalid: it never takes an
      // undefined value.
      if (!ReadNumber(text, v)) return false;
      // Both ends of the range are allowed. Speed starts at 0.01, so 0 is refused there but
      // accepted for the times; with the timer decimals at 0, 700 is over the limit of 655.35.
      double lo = 0, hi = 0;
      if (f == F::kStopPos) lo = -l.pos_limit, hi = l.pos_limit;
      else if (f == F::kSpeed) lo = l.speed_min, hi = l.speed_max;
      else if (f == F::kStopTimer) lo = 0, hi = l.timer_max;
      else lo = 0, hi = l.time_max;
      if (v < lo || v > hi) return false;
      p.Set(f, v);
      return true;
    }
    case F::kMCode: {
      const char* s = text.c_str();
      while (*s == ' ') ++s;
      char* end = nullptr;
      // Read as hexadecimal: "1F" gives 31, and "100" is 256 and refused. Text too large for a
      // long comes back as the largest or smallest long, which the range check also refuses.
      const long code = std::strtol(s, &end, 16);
      if (end == s || code < 0 || code > 255) return false;
      while (*end == ' ' || *end == '\r') ++end;
      if (*end != '\0') return false;
      p.MCode = static_cast<int>(code);
      return true;
    }
    case F::kMOutTiming: {
      char word[8] = {};
      int enable = -1;
      // Both parts are required, so "MA" alone fails. The width of 7 leaves room in word for the
      // terminating zero.
      if (std::sscanf(text.c_str(), "%7s %d", word, &enable) != 2) return false;
      const int timing = std::strcmp(word, "MW") == 0 ? 0 : std::strcmp(word, "MA") == 0 ? 1 : -1;
      if (timing < 0 || (enable != 0 && enable != 1)) return false;
      p.MOutTiming = timing;
      p.MEnable = enable;
      return true;
    }
    case F::kMEnable: return false;
  }
  return false;
}

std::string CPldDataSetBase::GetItemLabel(int item) const {
  return item >= 0 && item < layout_.items ? fw::LoadString(static_cast<fw::UINT>(layout_.labels[item])) : "";
}

// Writes point number, label and both texts to out, separating the sides with tabs, and returns 2
// for a difference or 1 for none. The number comes from a, so both arguments should be the same
// point.
int CPldDataSetBase::FormatCompareLine(const PldPointValues& a, const PldPointValues& b, int item,
                                       const std::string& format, std::string& out) const {
  const std::string ta = FormatValue(a, item, format), tb = FormatValue(b, item, format);
  char no[16];
  std::snprintf(no, sizeof no, "%02d", a.No);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%2s %12s\t%s\t%s", no, GetItemLabel(item).c_str(), ta.c_str(), tb.c_str());
  out = buf;
  // When both step modes are 4 or more, differences in method, stop position and stop timer are
  // not counted. With modes 4 and 5 a different position gives 1, yet the step mode item itself
  // still gives 2.
  const bool both_high = a.StepMode >= 4 && b.StepMode >= 4;
  if (item < 0 || item >= layout_.items) return both_high ? 2 : 1;
  const F f = layout_.fields[item];
  switch (f) {
    // These items compare stored values, so a difference too small to show still counts.
    case F::kCmdMethod:
    case F::kStopPos:
    case F::kStopTimer: return a.Get(f) != b.Get(f) && !both_high ? 2 : 1;
    case F::kStepMode:
    case F::kSpeed:
    case F::kMEnable: return a.Get(f) != b.Get(f) ? 2 : 1;
    // The remaining items compare the shown text: acceleration times 1.01 and 1.04 both print as
    // 1.0 with one decimal and count as equal.
    default: return ta != tb ? 2 : 1;
  }
}

// ---- CPldDataSetT ----------------------------------------------------------------------

template <class Rec>
CPldDataSetT<Rec>::CPldDataSetT()
    : CPldDataSetBase(Rec::kPoints == kPrdPldPointCount ? kPldLayout1 : kPldLayout2), rec_(new Rec) {}

template <class Rec>
CPldDataSetT<Rec>::~CPldDataSetT() = default;

template <class Rec>
std::unique_ptr<CPldDataSetBase> CPldDataSetT<Rec>::MakeEmpty() const {
  // The point count tells the two layouts apart, so it must stay different between the record
  // types.
  if constexpr (Rec::kPoints == kPrdPldPointCount) return std::make_unique<CPldDataSet>();
  else return std::make_unique<CPldTqDataSet>();
}

template <class Rec>
PldPointValues CPldDataSetT<Rec>::GetValues(int n) const {
  // A number for which the record has no point gives the default values, not an error.
  PldPointValues v;
  if (const auto* p = rec_->Point(n)) ToValues(*p, v);
  return v;
}

template <class Rec>
int CPldDataSetT<Rec>::ChangePoint(int n, const PldPointValues& v) {
  return Chg(*rec_, n, v);
}

template <class Rec>
int CPldDataSetT<Rec>::InsertPoint(int n, const PldPointValues& v) {
  return Ins(*rec_, n, v);
}

// Moves every later point up one place and resets the last. Deleting point 3 puts the contents of
// 4 into 3, of 5 into 4, and so on. A number out of range returns -1 before anything changes.
template <class Rec>
int CPldDataSetT<Rec>::deleteLine(int n) {
  const int last = PointCount();
  if (n < 1 || n > last) return -1;
  for (int k = n; k < last; ++k) {
    // Points is indexed from 0, so this is place k and the next line is the point after it.
    auto& to = rec_->Points[k - 1];
    const auto& from = rec_->Points[k];
    // Number, Edit and Error stay with the place.
    const std::int32_t no = to.No, edit = to.Edit, error = to.Error;
    to = from;
    to.No = no;
    to.Error = error;
    // An unmarked place becomes 2, because its contents have changed; an existing mark is kept.
    to.Edit = edit == 0 ? 2 : edit;
  }
  const int st = srvUiePosInitialValue(last, rec_.get());
  // Set after the reset, so the mark holds whatever the reset leaves in Edit. It is set even when
  // st reports a failure.
  rec_->Points[last - 1].Edit = 2;
  return st;
}

template <class Rec>
void CPldDataSetT<Rec>::SetPointNo(int n, int no) {
  if (auto* p = rec_->Point(n)) p->No = no;
}

template <class Rec>
int CPldDataSetT<Rec>::InitPoint(int n) {
  return srvUiePosInitialValue(n, rec_.get());
}

// The answer is whether the record's setting changed, not the service's status: asking for the
// current number of decimals gives false.
template <class Rec>
bool CPldDataSetT<Rec>::SetStopPosDecimals(int d) {
  const int old = rec_->StopPosDecimals;
  AttChg(*rec_, d);
  return rec_->StopPosDecimals != old;
}

template <class Rec>
bool CPldDataSetT<Rec>::SetStopTimerDecimals(int d) {
  const int old = rec_->StopTimerDecimals;
  AttChg2(*rec_, d);
  return rec_->StopTimerDecimals != old;
}

// A failed read looks the same as an empty comment.
template <class Rec>
std::string CPldDataSetT<Rec>::GetComment() const {
  std::string text;
  return CmtRd(*rec_, text) == 0 ? text : std::string();
}

template <class Rec>
int CPldDataSetT<Rec>::SetComment(const char* text) {
  // Null is taken as an empty comment. The cut below counts bytes.
  std::string t = text ? text : "";
  if (t.size() > kCommentMax) t.resize(kCommentMax);
  return CmtWt(*rec_, t);
}

template <class Rec>
int CPldDataSetT<Rec>::StationNumber() const {
  // The station field is copied into a zeroed buffer one byte longer, so atoi finds an end even
  // when all 9 bytes are used. Text without a leading number gives 0.
  char first[10] = {};
  std::memcpy(first, rec_->Station, 9);
  return std::atoi(first);
}

template <class Rec>
int CPldDataSetT<Rec>::CtlInfRd(int kind, std::string& text) const {
  return CtlInf(*rec_, kind, text);
}

template <class Rec>
void CPldDataSetT<Rec>::CopyRecordFrom(const CPldDataSetBase& other) {
  // A set of the other layout fails the cast, and this record stays as it was, without any report.
  if (const auto* o = dynamic_cast<const CPldDataSetT<Rec>*>(&other)) rec_->CopyContents(*o->rec_);
}

namespace {
// A path cut to the 259 characters a record's path holds.
std::string Cut(const char* path) {
  // A null path must be handled before the call, as a std::string cannot be built from null.
  std::string p = path;
  if (p.size() > 259) p.resize(259);
  return p;
}
}  // namespace

template <class Rec>
int CPldDataSetT<Rec>::ReadFromFile(const char* path) {
  if (!path) return ComRd(nullptr, nullptr, *rec_);
  // The shortened path is a temporary that lives until the call returns, so its c_str() must not
  // be kept longer.
  return ComRd(Cut(path).c_str(), nullptr, *rec_);
}

template <class Rec>
int CPldDataSetT<Rec>::WriteToFile(const char* path) {
  // The flag 1 is fixed for files; only TransferWrite lets the caller choose it.
  if (!path) return ComWt(nullptr, nullptr, 1, *rec_);
  return ComWt(Cut(path).c_str(), nullptr, 1, *rec_);
}

template <class Rec>
int CPldDataSetT<Rec>::TransferRead(const char* station) {
  return ComRd(nullptr, station, *rec_);
}

template <class Rec>
int CPldDataSetT<Rec>::TransferWrite(const char* station, int send_all) {
  return ComWt(nullptr, station, send_all, *rec_);
}

// The member definitions are in this .cpp, so other sources can link only against the types
// instantiated here. Another record type needs a line here and its own set of the overloads above.
template class CPldDataSetT<SPrdPld_Data>;
template class CPldDataSetT<SPrdPldTq_Data>;
