/*
 * Holds the data behind the fine-tuning steps: the settings, the pattern and run values, a
 * parameter set of its own, the snapshot of the amplifier's values and the rows on display. The
 * run and pattern setters limit a value, store it and broadcast a hint for it. Recommend turns the
 * analysis results into parameter values, and ApplyGains does so for each round of the gain
 * search; both store into the set, where SelectParams flags the records to transfer. The settings
 * must be loaded before the work folder is used, and the set must exist before the rows are
 * filled.
 */
#include "analysis/fine_tune_doc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include "analysis/fine_calc.h"
#include "analysis/fine_tune_view.h"
#include "editors/prm_data_set.h"
#include "link/core/status.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/status_texts.h"
#include "link/texts/text_helpers.h"
#include "platform/fw/messages.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CFineTuneDoc, fw::CDocument)

namespace {

constexpr double kFtDocTwoPi = 2 * std::numbers::pi;
constexpr const char* kFtSection = "FTSettings";
// The ends of the apply level's scale; slider positions 0 to 10 divide it into steps of 0.05.
constexpr double kApplyLow = 0.4, kApplyHigh = 0.9;
// In bytes without the terminator, which is why the message buffers are one larger.
constexpr int kMessageLimit = 1023;

// Index i means the same pattern value here, in kPatternHints and in m_Pattern: 0 acceleration
// time, 1 deceleration time, 2 stroke, 3 speed, 4 dwell time. A reordering has to be made in all
// three and in the setters that pass the index.
const char* const kPatternNames[5] = {"1_37", "1_38", "1_20", "1_21", "1_22"};
const fw::LPARAM kPatternHints[5] = {CFineTuneDoc::kHintAccelTime, CFineTuneDoc::kHintDecelTime,
                                     CFineTuneDoc::kHintPatternStroke, CFineTuneDoc::kHintSpeed,
                                     CFineTuneDoc::kHintDwellTime};
// The recommended parameters that get a row. Recommend also sets 4_53 and 4_56, which are stored
// and transferred but not displayed.
const char* const kDisplayParams[CFineTuneDoc::kRecommendRows] = {
    "1_13", "1_14", "1_77", "1_95", "1_70", "1_71", "1_72", "1_74", "1_75", "4_51", "4_52", "4_54", "4_55", "4_57", "4_58"};
const char* const kResultParams[CFineTuneDoc::kResultRows] = {"1_54", "1_55", "1_56", "1_57", "1_59"};

// The number a setting's text begins with; the default when it is absent or
// empty, 0 when it does not begin with a number (or with one that is not finite).
double SettingReal(const char* key, double def) {
  const std::string text = srvUieIniStringGet(kFtSection, key);
  if (text.empty()) return def;
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}

// The integer counterpart of SettingReal: the default stands in only for an absent or empty text,
// while a text without a leading number, or a number beyond one million either way, gives 0.
int SettingInt(const char* key, int def) {
  const std::string text = srvUieIniStringGet(kFtSection, key);
  if (text.empty()) return def;
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left from an
  // earlier call would turn a good value into 0.
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v > 1000000 || v < -1000000) return 0;
  return static_cast<int>(v);
}

std::string Text(int id) {
  std::string t = fw::LoadString(id);
  if (t.size() > kMessageLimit) t.resize(srvPrd_DbcsLen_Get(t, kMessageLimit));
  return t;
}

// Caps the decimals taken from the attribute at 5, for every rounding to a parameter's resolution.
int Decimals(std::uint16_t attr) { return std::min(PrdParaAttrDecimals(attr), 5); }

}  // namespace

// ---- Plain functions

std::string FineTuneMessage(int status, int index) {
  // A link status outranks the error index: the index is looked up only when the status is 0, and
  // both at 0 give an empty text. The special texts for a time-out and a refused write apply only
  // with index 0; any other failing status gets the link's own message.
  if (status == 0 && index == 0) return {};
  if (status != 0) {
    if (index == 0 && status == CFineTuneView::kPollTimedOut) return Text(mqd9::IDS_FINETUNE_TIMEOUT);
    if (index == 0 && (status == OncSigned(kOncOutOfRange) || status == OncSigned(kOncStr1Bit7Bit2)))
      return Text(mqd9::IDS_FINETUNE_PARAMS_WRITE_FAILED);
    char buf[kMessageLimit + 1];
    srvPrd_ErrMsg_Rd(static_cast<OncStatus>(status), sizeof buf, buf);
    return buf;
  }
  // Indexed directly by the error code, so the entries must stay in the order of the codes; a new
  // code needs its entry at the same position. Entry 0 means no error and is not reached.
  static const int kTexts[kFineTuneStopped] = {
      0,
      mqd9::IDS_FINETUNE_ALARM,
      mqd9::IDS_FINETUNE_OTHER_FUNCTION_RUNNING,
      mqd9::IDS_FINETUNE_START_FAILED,        // condition refused
      mqd9::IDS_FINETUNE_OFFLINE_FAILED,
      mqd9::IDS_FINETUNE_SERVO_ON_FAILED,
      mqd9::IDS_FINETUNE_START_FAILED,        // start refused
      mqd9::IDS_FINETUNE_STROKE_EXCEEDED,
      mqd9::IDS_FINETUNE_START_FAILED,        // run failed
      mqd9::IDS_FINETUNE_TORQUE_TOO_HIGH,
      mqd9::IDS_FINETUNE_TORQUE_TOO_LOW,
      mqd9::IDS_FINETUNE_FAULT,
      mqd9::IDS_FINETUNE_INERTIA_TOO_HIGH,
      mqd9::IDS_FINETUNE_BAD_RESULT,
      mqd9::IDS_FINETUNE_DISCARD_ASK,
      mqd9::IDS_FINETUNE_RUNNING_CANNOT_CLOSE,
  };
  // The table has kFineTuneStopped entries, so this index lies just past its end and must be
  // handled before the lookup. A stop borrows the link's text for a cancelled call.
  if (index == kFineTuneStopped) {
    char buf[kMessageLimit + 1];
    srvPrd_ErrMsg_Rd(kOncCancelled, sizeof buf, buf);
    return buf;
  }
  if (index < kFineTuneAlarm || index > kFineTuneRunningCannotClose) return {};
  return Text(kTexts[index]);
}

// Rounds by way of decimal text, so the result is the double nearest to the printed number:
// 12.3456 with 2 decimals becomes "12.35" and then 12.35. Decimals outside 0 to 20 are clamped,
// and a failed conversion returns the value unchanged.
double FineTuneRound(double value, int decimals) {
  char text[256];
  const int n = std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 20), value);
  // A value too large for the text has no decimals left to round.
  if (n < 0 || n >= static_cast<int>(sizeof text)) return value;
  double out = value;
  if (std::sscanf(text, "%lf", &out) != 1) return value;
  return out;
}

double FineTuneRoundParam(double value, std::uint16_t attr) { return FineTuneRound(value, Decimals(attr)); }

int FineTuneApplyLevelToPosition(double level) {
  const double p = (level - kApplyLow) * 10 / (kApplyHigh - kApplyLow);
  if (!(p > 0)) return 0;  // also NaN
  // Catches large and infinite values before the cast to int, which is undefined for a value that
  // does not fit.
  if (p >= 10) return 10;
  return static_cast<int>(p);
}

// Position 5 gives 0.4 + 5 * 0.5 / 10 = 0.65. The position is not limited here, so callers pass 0
// to 10.
double FineTunePositionToApplyLevel(int position) {
  return kApplyLow + position * (kApplyHigh - kApplyLow) / 10;
}

// ---- Document

const std::vector<const char*>& CFineTuneDoc::GroupParams(int group) {
  // The group number is the index of the list. The first list contains every name of the others
  // and is the one that has 1_97; the last joins the second and fourth. The order within a list
  // matters where values are paired with it by index, as the snapshot does.
  static const std::vector<const char*> kGroups[5] = {
      {"1_97", "1_22", "1_13", "1_14", "1_77", "1_95", "1_54", "1_55", "1_56", "1_57", "1_59", "1_37", "1_38", "1_20",
       "1_21", "1_70", "1_71", "1_72", "1_74", "1_75", "4_51", "4_52", "4_53", "4_54", "4_55", "4_56", "4_57", "4_58"},
      {"1_13", "1_14", "1_77", "1_95", "1_70", "1_71", "1_72", "1_74", "1_75", "4_51", "4_52", "4_53", "4_54", "4_55",
       "4_56", "4_57", "4_58"},
      {"1_37", "1_38", "1_20", "1_21", "1_22"},
      {"1_54", "1_55", "1_56", "1_57", "1_59"},
      {"1_13", "1_14", "1_77", "1_95", "1_54", "1_55", "1_56", "1_57", "1_59", "1_70", "1_71", "1_72", "1_74", "1_75",
       "4_51", "4_52", "4_53", "4_54", "4_55", "4_56", "4_57", "4_58"},
  };
  static const std::vector<const char*> kNone;
  // An unknown group gives an empty list, so SelectParams then leaves no record flagged.
  return group >= 0 && group < 5 ? kGroups[group] : kNone;
}

CFineTuneDoc::CFineTuneDoc() {
  // Placeholder limits; LoadPatternParams replaces them with the minimum and maximum of the
  // parameter records.
  for (auto& r : m_Pattern) r = {0, 1000, 0};
  m_Pattern[4] = {0, 5, 0};
  MapUpdate(fw::ID_FILE_SAVE, [](fw::CCmdUI* ui) { ui->Enable(false); });
  MapUpdate(fw::ID_FILE_SAVE_AS, [](fw::CCmdUI* ui) { ui->Enable(false); });
  MapUpdate(kIdFileSaveCopyAs, [](fw::CCmdUI* ui) { ui->Enable(false); });
  InitData();
}

CFineTuneDoc::~CFineTuneDoc() { ftCalc_WorkDir_Delete(); }

std::string CFineTuneDoc::GetTitle() const {
  static const std::string title = fw::LoadString(mqd9::IDS_FINETUNE_TITLE);
  return title;
}

void CFineTuneDoc::LoadSettings() {
  FT_SETTINGS& s = m_Settings;
  s.WorkDir = srvUieIniStringGet(kFtSection, "WorkDir");
  s.kpratio = SettingReal("kpratio", 0.25);
  s.kvinitcoeff = SettingReal("kvinitcoeff", 0.5);
  s.kvstepcoeff = SettingReal("kvstepcoeff", 0.1);
  s.kv2ndstepcoeff = SettingReal("kv2ndstepcoeff", 0.05);
  s.kvmaxcoeff = SettingReal("kvmaxcoeff", 1);
  s.wtfcoeff = SettingReal("wtfcoeff", 12);
  s.bibdetectlevel = SettingReal("bibdetectlevel", 2.5);
  s.notchlevel = SettingInt("notchlevel", 7);
  s.zmargin = SettingReal("zmargin", 0.5);
  s.trqbibdetectlevel = SettingReal("trqbibdetectlevel", 30);
  s.Jm = SettingReal("Jm", 1.35e-5);
  s.T100 = SettingReal("T100", 0.637);
  s.kvapplylevel = SettingReal("kvapplylevel", (kApplyLow + kApplyHigh) / 2);
  // The overshoot position comes from the stored level, which is why InitData does not set it
  // beside the other run settings. Without a stored level the default (0.4 + 0.9) / 2 = 0.65 gives
  // position 5.
  nOvershootLevel = FineTuneApplyLevelToPosition(s.kvapplylevel);
  ftCalc_WorkDir_Set(s.WorkDir.empty() ? "%temp%\\FTWORK" : s.WorkDir.c_str());
}

void CFineTuneDoc::InitData() {
  // Has to come first: it sets the work folder that the next two calls act on.
  LoadSettings();
  ftCalc_WorkDir_Delete();
  ftCalc_WorkDir_Get();
  pnTorque.assign(kSamples, 0);
  pnAccel.assign(kSamples, 0);
  pdFit.assign(kResponsePoints, 0.0);
  pdAvg.assign(kResponsePoints, 0.0);
  nResultPoints = 0;
  nStep = FTSTEP_START;
  bRunning = bClosing = false;
  // The set is replaced here, so references obtained from GetParam before this point are no longer
  // valid. The rows below need the new set, since a new recommendation row takes its name text
  // from the record.
  set_ = std::make_unique<CPrmNewDataSet>(kPrmKindSdp);
  set_->LoadInitialValues();
  FillRecommendRows(0);
  FillResultRows(0);
  // Set directly, not through SetPattern, which would clamp to the limits, write to the parameter
  // set and broadcast.
  for (auto& r : m_Pattern) r.value = 0;
  nExciteMode = 0;
  nExciteTorque = 50;
  nAllowedStroke = 3;
  nDisturbance = 1;
  nSettlingLevel = 5;
}

// Turns a name of the form group_number into the set's running number: "1_56" is 56, and "4_51" is
// 3 * kPrdParaGroupSize + 51. A malformed name or a number outside the set throws
// std::invalid_argument. The result refers to the record itself, so writing to it changes the set.
SPrdParaItem_Data& CFineTuneDoc::GetParam(const char* name) {
  std::vector<std::string> parts;
  srvPrd_Str_SplitChr(parts, name != nullptr ? name : "", '_');
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) throw std::invalid_argument("parameter name");
  const int g = std::atoi(parts[0].c_str()), nn = std::atoi(parts[1].c_str());
  const int number = (g - 1) * kPrdParaGroupSize + nn;
  if (number < 1 || number > kPrdParaCount) throw std::invalid_argument("parameter name");
  return set_->GetParam(number);
}

// ---- Setters

void CFineTuneDoc::SetRunSetting(int& field, int value, int lo, int hi, fw::LPARAM hint) {
  // The hint goes out even when the clamped value equals the old one, so a control showing an
  // out-of-range entry can be brought back to the stored value.
  field = std::clamp(value, lo, hi);
  Broadcast(hint);
}

void CFineTuneDoc::SetExciteMode(int mode) { SetRunSetting(nExciteMode, mode > 0 ? 1 : 0, 0, 1, kHintMode); }
void CFineTuneDoc::SetExciteTorque(int percent) { SetRunSetting(nExciteTorque, percent, 1, 200, kHintTorque); }
void CFineTuneDoc::SetAllowedStroke(int revolutions) { SetRunSetting(nAllowedStroke, revolutions, 1, 30, kHintStroke); }
void CFineTuneDoc::SetDisturbance(int percent) { SetRunSetting(nDisturbance, percent, 1, 200, kHintDisturbance); }
void CFineTuneDoc::SetSettlingLevel(int position) { SetRunSetting(nSettlingLevel, position, 0, 10, kHintSettling); }
void CFineTuneDoc::SetOvershootLevel(int position) { SetRunSetting(nOvershootLevel, position, 0, 10, kHintOvershoot); }
void CFineTuneDoc::SetStep(int step) { SetRunSetting(nStep, step, FTSTEP_START, FTSTEP_WRITTEN, kHintEnabling); }

// The index must be 0 to 4. m_Pattern keeps the clamped value unrounded, while the record gets it
// rounded to the parameter's decimals, so the two can differ slightly. A value that is not finite
// leaves both as they were.
void CFineTuneDoc::SetPattern(int index, double value) {
  if (!std::isfinite(value)) return;
  FT_PARAM_RANGE& r = m_Pattern[index];
  double v = std::min(value, r.maximum);
  v = std::max(v, r.minimum);  // the minimum wins when the range is inverted
  r.value = v;
  SPrdParaItem_Data& p = GetParam(kPatternNames[index]);
  p.Value = FineTuneRoundParam(v, p.Attr);
  Broadcast(kPatternHints[index]);
}

void CFineTuneDoc::SetAccelTime(double ms) { SetPattern(0, ms); }
void CFineTuneDoc::SetDecelTime(double ms) { SetPattern(1, ms); }
void CFineTuneDoc::SetStroke(double rev) { SetPattern(2, rev); }
void CFineTuneDoc::SetSpeed(double rpm) { SetPattern(3, rpm); }
void CFineTuneDoc::SetDwellTime(double s) { SetPattern(4, s); }

void CFineTuneDoc::SetSpeedGain(double hz) {
  if (!std::isfinite(hz)) return;
  SPrdParaItem_Data& p = GetParam("1_56");
  // Held within 1 to 2000 before rounding; unlike the pattern setters, this one sends no hint.
  p.Value = FineTuneRoundParam(std::clamp(hz, 1.0, 2000.0), p.Attr);
}

// ---- Parameter groups and snapshot

void CFineTuneDoc::SelectParams(int group) {
  // The transfer flag of the set's services is the record's Edited mark: a
  // flagged record is read or written, the others are not.
  for (int n = 1; n <= kPrdParaCount; ++n) set_->GetParam(n).Edited = 0;
  // The flags were cleared first, so this selection replaces the previous one instead of adding to
  // it.
  for (const char* name : GroupParams(group)) GetParam(name).Edited = 1;
}

// Call this once the set holds the amplifier's values and before Recommend or ApplyGains changes
// them. RestoreAmpParams writes dSnapshot[k] back to the k-th name of kGroupResult, so both sides
// must use the same list and order, and the list must have at least kSnapshotCount names.
void CFineTuneDoc::TakeSnapshot() {
  m_Settings.Tvdet = GetParam("1_97").Value / 1000;
  const auto& names = GroupParams(kGroupResult);
  for (int k = 0; k < kSnapshotCount; ++k) dSnapshot[k] = GetParam(names[k]).Value;
}

void CFineTuneDoc::LoadPatternParams() {
  for (int i = 0; i < 5; ++i) {
    const SPrdParaItem_Data& p = GetParam(kPatternNames[i]);
    // The limits must be in place before SetPattern, which clamps the record's value to them.
    m_Pattern[i].minimum = p.Min;
    m_Pattern[i].maximum = p.Max;
    SetPattern(i, p.Value);
  }
}

// ---- Results

int CFineTuneDoc::ReadDesignResult(double* kv1, double* kv2, double notch[4]) {
  *kv1 = *kv2 = 0;
  // The outputs are zeroed before anything can fail, and filled only after the whole file has been
  // read, so a caller sees either a complete result or zeros. The gain search relies on this: a
  // kv2 of 0 stops it before its first run.
  for (int i = 0; i < 4; ++i) notch[i] = 0;
  std::FILE* f = ftCalc_WorkFile_Open("d:\\testtest.csv", "r");
  if (f == nullptr) return 0;
  double a = 0, b = 0, n[4] = {};
  const bool ok = std::fscanf(f, "kv1 = %lf\n", &a) == 1 &&
                  std::fscanf(f, "wnot = %lf , wnot2 = %lf , gnot2 = %lf , gnot1 = %lf\n", &n[0], &n[1], &n[2], &n[3]) == 4 &&
                  std::fscanf(f, "kv2 = %lf\n", &b) == 1;
  std::fclose(f);
  // fscanf accepts "inf" and "nan" as numbers, so a successful read alone does not prove usable
  // values.
  bool finite = std::isfinite(a) && std::isfinite(b);
  for (double v : n) finite = finite && std::isfinite(v);
  if (!ok || !finite) return 0;
  *kv1 = a;
  *kv2 = b;
  for (int i = 0; i < 4; ++i) notch[i] = n[i];
  return 1;
}

void CFineTuneDoc::Recommend() {
  double jrest = 0, dest = 0, wa[4], wm[4], zz[4], zp[4];
  int peaks = 0;
  // Either missing input ends the call with the set and the rows untouched.
  if (ftCalc_Resonance_Rd(&jrest, &dest, &peaks, wa, wm, zz, zp) != 1) return;
  double kv1 = 0, kv2 = 0, notch[4];
  if (ReadDesignResult(&kv1, &kv2, notch) != 1) return;
  // The file lists the second gain before the first, hence the crossed indexes.
  const double wnot = notch[0], wnot2 = notch[1], gnot2 = notch[2], gnot1 = notch[3];
  // A notch whose peak was not found gets 4000 and gain 0. The frequencies are divided by 2 pi, so
  // a wnot of 6283 becomes about 1000, and a jrest of 3.5 stores 2.5 in 1_14, with 0 as the floor.
  const struct {
    const char* name;
    double value;
  } rows[17] = {
      {"1_13", 2},
      {"1_14", std::max(jrest - 1, 0.0)},
      {"1_95", 3},
      {"1_77", 0},
      {"4_51", peaks >= 1 ? wnot / kFtDocTwoPi : 4000},
      {"4_52", peaks >= 1 ? std::fabs(gnot1) : 0},
      {"4_53", 2},
      {"4_54", peaks >= 2 ? wnot2 / kFtDocTwoPi : 4000},
      {"4_55", peaks >= 2 ? std::fabs(gnot2) : 0},
      {"4_56", 2},
      {"1_70", 0},
      {"1_71", 4000},
      {"1_72", 0},
      {"1_74", 4000},
      {"1_75", 0},
      {"4_57", 4000},
      {"4_58", 0},
  };
  // The values are stored only together with their record: the texts are made
  // from rounded copies, and the set changes once the file is written.
  double rounded[17];
  std::string text;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    // A copy on purpose: the text can be formatted from the new value while the set still holds
    // the old one.
    SPrdParaItem_Data p = GetParam(rows[i].name);
    p.Value = rounded[i] = FineTuneRoundParam(rows[i].value, p.Attr);
    ftCalc_Printf(text, "%s, %s\n", rows[i].name, p.GetValueText(0).c_str());
  }
  if (ftCalc_WorkFile_Write("d:\\fffrslt.csv", text) == 1) {
    for (std::size_t i = 0; i < std::size(rows); ++i) GetParam(rows[i].name).Value = rounded[i];
  }
  FillRecommendRows(2);
}

// One round's gains from the velocity gain kv. Everything is calculated before the first store, so
// a return of 0 leaves the set unchanged; the gain search reports that as a bad result. The time
// constant needs kp, so ftCalc_Gains_Calc has to run first.
int CFineTuneDoc::ApplyGains(double wtfcoeff, double kv, double kpratio, double respRatio, int index) {
  double kp = 0, ti = 0, tf = 0, tr = 0;
  // A gain of 0 or below would give infinite time constants: nothing is stored.
  if (!(kv > 0) || !std::isfinite(kv)) return 0;
  if (ftCalc_Gains_Calc(wtfcoeff, kpratio, kv, &kp, &ti, &tf) != 1) return 0;
  if (ftCalc_TimeConst_Calc(kp, respRatio, &tr) != 1) return 0;
  // kv is an angular value and the parameter is in Hz: 628.3 is stored as about 100.
  SetSpeedGain(kv / kFtDocTwoPi);
  const struct {
    const char* name;
    double value;
  } gains[4] = {{"1_55", kp}, {"1_54", tr}, {"1_57", ti}, {"1_59", tf}};
  for (const auto& g : gains) {
    SPrdParaItem_Data& p = GetParam(g.name);
    p.Value = FineTuneRoundParam(g.value, p.Attr);
  }
  char name[32];
  // The index counts the runs already made, so the gains applied before the first run go to
  // updprm1.csv.
  std::snprintf(name, sizeof name, "d:\\updprm%d.csv", index + 1);
  std::string text;
  for (const char* n : kResultParams) ftCalc_Printf(text, "%s, %s\n", n, GetParam(n).GetValueText(0).c_str());
  // The result of the write is not checked: the gains are already in the set, and the search goes
  // on without the file.
  ftCalc_WorkFile_Write(name, text);
  return 1;
}

// ---- Rows

void CFineTuneDoc::FillRecommendRows(int mode) {
  // Mode 0 creates the rows the first time and blanks them afterwards, mode 1 fills the current
  // column and any other mode the recommended one. The texts come from the set as it is now, so
  // call this after the values have been stored. Filling does nothing until mode 0 has made the
  // rows.
  for (int i = 0; i < kRecommendRows; ++i) {
    const char* name = kDisplayParams[i];
    if (mode == 0) {
      if (i < static_cast<int>(m_Recommend.size())) {
        m_Recommend[i].current.clear();
        m_Recommend[i].recommended.clear();
      } else {
        m_Recommend.push_back({std::string("PA") + name, PrdGetText(GetParam(name).Name), "", ""});
      }
    } else if (i < static_cast<int>(m_Recommend.size())) {
      (mode == 1 ? m_Recommend[i].current : m_Recommend[i].recommended) = GetParam(name).GetValueText(0);
    }
  }
  Broadcast(kHintRecommend);
}

// Mode 0 creates or blanks the rows, 1 fills the values before, 2 the values after, and 3 blanks
// only the values after.
void CFineTuneDoc::FillResultRows(int mode) {
  for (int i = 0; i < kResultRows; ++i) {
    const char* name = kResultParams[i];
    if (mode == 0) {
      if (i < static_cast<int>(m_Results.size())) {
        m_Results[i].before.clear();
        m_Results[i].after.clear();
      } else {
        m_Results.push_back({std::string("PA") + name, "", ""});
      }
    } else if (i < static_cast<int>(m_Results.size())) {
      if (mode == 1) m_Results[i].before = GetParam(name).GetValueText(0);
      if (mode == 2) m_Results[i].after = GetParam(name).GetValueText(0);
      if (mode == 3) m_Results[i].after.clear();
    }
  }
  Broadcast(kHintResults);
}

void CFineTuneDoc::ResetAnalysis() {
  // Zeroed before the hint goes out, so that a view handling it already finds no points.
  nResultPoints = 0;
  Broadcast(kHintGraph);
  FillRecommendRows(0);
  FillResultRows(0);
  // Only the module's own work files: the folder may hold nothing else of ours.
  for (int i = 0; i < kFtWorkFilePatternCount; ++i) ftCalc_WorkFiles_Delete(kFtWorkFilePatterns[i]);
}

void CFineTuneDoc::ResetAdjustment() {
  // Mode 3 keeps the values from before the adjustment, which remain the comparison for the next
  // attempt.
  FillResultRows(3);
  // Each search numbers its files from 1 again, so a shorter search would otherwise leave the
  // higher-numbered files of the previous one among its own.
  ftCalc_WorkFiles_Delete("updprm*.csv");
  ftCalc_WorkFiles_Delete("fbdata*.txt");
}

void CFineTuneDoc::RefreshGraph() { Broadcast(kHintGraph); }

void CFineTuneDoc::SaveApplyLevel() {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", FineTunePositionToApplyLevel(std::clamp(nOvershootLevel, 0, 10)));
  // Read back from the text so that memory holds the same two-decimal value as the settings file;
  // position 7 gives 0.75 in both.
  m_Settings.kvapplylevel = std::strtod(text, nullptr);
  srvUieIniStringSet(kFtSection, "kvapplylevel", text);
}

// ---- Closing

bool CFineTuneDoc::SaveModified() {
  // A running action refuses the close outright, before any question about discarding is asked.
  if (bRunning) {
    srvUieWarnBox(fw::LoadString(mqd9::IDS_FINETUNE_RUNNING_CANNOT_CLOSE).c_str());
    return false;
  }
  // In these two steps closing needs a yes; any other answer keeps the document open. The
  // remaining steps go straight to the base class.
  if (nStep == FTSTEP_ADJUSTED || nStep == FTSTEP_WRITING) {
    if (srvUieMsgBox(fw::LoadString(mqd9::IDS_FINETUNE_DISCARD_ASK).c_str(), fw::MB_ICONWARNING | fw::MB_YESNO) !=
        fw::IDYES)
      return false;
  }
  return fw::CDocument::SaveModified();
}

void CFineTuneDoc::OnCloseDocument() {
  // The action is stopped while the views still exist, before the base class closes the document.
  for (fw::CView* v : GetViews())
    if (auto* view = dynamic_cast<CFineTuneView*>(v)) view->StopAction();
  fw::CDocument::OnCloseDocument();
}

void CFineTuneDoc::PreCloseFrame(fw::CFrameWnd* frame) {
  // Set before the base class acts, so code that runs during the close can already see it.
  bClosing = true;
  fw::CDocument::PreCloseFrame(frame);
}
