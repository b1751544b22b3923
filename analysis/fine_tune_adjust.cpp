// The fine-tuning gain adjustment: the recommendation written, offline and
// servo on, pattern runs with a stepped velocity gain and their traces, servo
// off and online, and the amplifier's parameters back to the snapshot
// (analysis/fine_tune_view.h).
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "analysis/detail/fine_tune_script.h"
#include "analysis/fine_calc.h"
#include "analysis/fine_tune_view.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/transaction.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/module_texts.h"
#include "platform/fw/resources.h"
#include "platform/fw/ui_thread.h"
#include "resources/mqd9/ids.h"

using namespace fw;

using namespace fine_tune;

namespace {

constexpr int kFineTuneTraceReads = 100;
constexpr int kFineTunePairsPerRead = 5;
// The bytes a trace read answers: 12 a pair and 8 more.
constexpr int kFineTuneTraceAnswer = kFineTunePairsPerRead * 12 + 8;

std::int16_t FineTuneI16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

int CFineTuneView::Adjust() {
  SetBusy(true);
  int result = 0;
  if (WriteParams(CFineTuneDoc::kGroupAdjustWrite)) {
    const int open = OpenLink();
    if (open != 0) {
      nLinkStatus = open;
    } else {
      station_ = 0;
      srvPrd_TargetAmpKyoku_Rd(station_);
      nLinkStatus = PrepareDrive(nError);
      if (nLinkStatus == 0 && nError == 0) result = AdjustLoop();
      // Servo off and online once on every ending, a time-out too; what the
      // line loses of them goes out again after the restore.
      int ignored = 0;
      drive_ending_lost_ = StopDrive(ignored) != 0;
      CloseLink();
    }
  }
  SetBusy(false);
  return result;
}

int CFineTuneView::PrepareDrive(int& error) {
  std::uint8_t answer[128];
  for (int e = kSysCondition; e <= kSequenceMode; ++e) {
    const int status = Send(kScript[e], nullptr, kScript[e][7], answer);
    if (status != 0) return status;
    if (e == kSysCondition && !srvPrd_AmpCode_Chk(answer[4], answer[8])) return OncSigned(kOncModelRefused);
    if (error != kFineTuneNoError) continue;
    error = AnswerError(e, answer);
    if (error != kFineTuneNoError) return 0;
  }
  return 0;
}

int CFineTuneView::WaitReady(int& error) {
  std::uint8_t answer[128];
  std::uint32_t waited = 0;
  for (;;) {
    const int status = Send(kScript[kSysCondition], nullptr, kScript[kSysCondition][7], answer);
    if (status != 0) return status;
    if (error != kFineTuneNoError) return 0;
    error = StopOrAlarm(answer);
    if (error != kFineTuneNoError) return 0;
    if (answer[1] & 0x80) return 0;
    if (!PollWait(waited)) return kPollTimedOut;
  }
}

int CFineTuneView::ReadPatternTrace(int& error, std::int16_t* a, std::int16_t* b) {
  std::memset(a, 0, sizeof(std::int16_t) * kTracePairs);
  std::memset(b, 0, sizeof(std::int16_t) * kTracePairs);
  const ExciteBytes set = ExciteSettings();
  std::uint8_t data[128] = {};
  data[0] = kRunPattern;
  data[1] = set.mode;
  data[2] = set.stroke;
  data[3] = set.torque;
  data[5] = set.disturbance;
  std::uint8_t answer[128];
  int status = Send(kScript[kExciteStart], data, kScript[kExciteStart][7], answer);
  if (status != 0) return status;
  if (error == kFineTuneNoError) {
    error = AnswerError(kExciteStart, answer);
    if (error != kFineTuneNoError) return 0;
  }
  int stored = 0;
  for (int r = 0; r < kFineTuneTraceReads; ++r) {
    std::uint32_t waited = 0;
    for (;;) {
      std::memset(answer, 0, sizeof answer);
      status = Onc_HisTraceDat_Rd7(station_, kFineTunePairsPerRead, static_cast<std::uint16_t>(kFineTunePairsPerRead * r),
                                   static_cast<int>(sizeof answer), answer);
      if (status != 0) return status;
      if (error != kFineTuneNoError) break;
      error = StopOrAlarm(answer);
      if (error == kFineTuneNoError && (answer[1] & 0x40)) error = kFineTuneRunFailed;
      else if (error == kFineTuneNoError && (answer[1] & 0x08)) error = kFineTuneStrokeExceeded;
      if (error != kFineTuneNoError) return 0;
      if (answer[1] & 0x10) break;
      if (!PollWait(waited)) return kPollTimedOut;
    }
    if (error != kFineTuneNoError) continue;
    // The pair count is the amplifier's: never more than the answer holds.
    const int n = std::min<int>(answer[2], (kFineTuneTraceAnswer - 14) / 12 + 1);
    for (int j = 0; j < n && stored < kTracePairs; ++j, ++stored) {
      a[stored] = FineTuneI16(answer + 10 + 12 * j);
      b[stored] = FineTuneI16(answer + 12 + 12 * j);
    }
  }
  return 0;
}

int CFineTuneView::StopDrive(int&) {
  // A lost servo off must not keep the amplifier offline: online ends the
  // test-run control, the servo with it.
  std::uint8_t answer[128];
  int lost = 0;
  for (const int e : {kServoOff, kOnline}) {
    const int status = Send(kScript[e], nullptr, kScript[e][7], answer);
    if (status != 0 && lost == 0) lost = status;
  }
  return lost;
}

void CFineTuneView::ResendDriveEnding() {
  drive_ending_lost_ = false;
  SetBusy(true);
  if (OpenLink() == 0) {
    int ignored = 0;
    StopDrive(ignored);
    CloseLink();
  }
  SetBusy(false);
}

int CFineTuneView::AdjustLoop() {
  CFineTuneDoc* doc = GetDocument();
  struct {
    double dwell_s = 0, kv2 = 0, kv1 = 0;
    int settling = 0, overshoot = 0;
    FT_SETTINGS s;
  } in;
  CallOnUiThread([&] {
    in.dwell_s = doc->m_Pattern[4].value;
    in.settling = doc->nSettlingLevel;
    in.overshoot = doc->nOvershootLevel;
    in.s = doc->m_Settings;
    double notch[4] = {};
    doc->ReadDesignResult(&in.kv1, &in.kv2, notch);
  });
  const FT_SETTINGS& s = in.s;
  // No design result gives no gain to start from.
  if (!(in.kv2 > 0)) {
    nError = kFineTuneBadResult;
    return 0;
  }
  const auto dwell_ms = static_cast<std::uint32_t>(in.dwell_s > 0 ? in.dwell_s * 1000 : 0);
  const double v = 2.0 + (0.0 - 2.0) * in.settling / 10;
  const double resp_ratio = 0.5714285714285714 / (2.2857142857142856 - v);
  const double kvmax = s.kvmaxcoeff * in.kv2;
  double kvlimit = kvmax;
  double kv = kvmax * s.kvinitcoeff;
  int stage = 0, check = 0, progress = 0, i = 0, more = 1;
  const double u = 0.4 + (0.9 - 0.4) * in.overshoot / 10;
  const int level = static_cast<std::uint16_t>(static_cast<int>(s.bibdetectlevel * 4096 / 1000));
  std::vector<std::int16_t> a(kTracePairs), b(kTracePairs);
  std::vector<int> ai(kTracePairs), bi(kTracePairs);

  // The wait between runs, in 10 ms steps of the link's clock; a stop ends it at once.
  auto dwell = [&] {
    for (std::uint32_t waited = 0; waited < dwell_ms && !StopRequested(); waited += 10) srvPrd_Wait_Msec(10);
  };
  auto write_gains = [&] { return WriteParams(CFineTuneDoc::kGroupGains); };

  for (;;) {
    if (!more) kv *= u;
    const int applied = CallOnUiThread([&] { return doc->ApplyGains(s.wtfcoeff, kv, s.kpratio, resp_ratio, i); });
    if (!applied) {
      nError = kFineTuneBadResult;
      return 0;
    }
    if (check != 0) {
      if (!write_gains()) return 0;
      nLinkStatus = WaitReady(nError);
      if (nLinkStatus != 0 || nError != 0) return 0;
      dwell();
    } else {
      if (i > 0) {
        nLinkStatus = WaitReady(nError);
        if (nLinkStatus != 0 || nError != 0) return 0;
        dwell();
      }
      if (!write_gains()) return 0;
    }
    if (!more) return 1;
    // Step mode: each run waits for GO.
    bGo.store(0);
    bool shown = false;
    while (bStepMode.load() && !bGo.load()) {
      if (StopRequested()) {
        nError = kFineTuneStopped;
        return 0;
      }
      if (!shown) {
        SetStatus(LoadString(mqd9::IDS_FINETUNE_PATTERN_PAUSED));
        shown = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (StopRequested()) {
      nError = kFineTuneStopped;
      return 0;
    }
    ++i;
    CallOnUiThread([&] {
      const std::string gain = doc->GetParam("1_56").GetValueText(0);
      SetDlgItemText(mqd9::IDC_FT_STATUS,
                     PrdFormat(LoadString(mqd9::IDS_FINETUNE_PATTERN_RUNNING).c_str(), i, gain.c_str()).c_str());
      m_prgAction.SetPos(progress);
    });
    nLinkStatus = ReadPatternTrace(nError, a.data(), b.data());
    if (nLinkStatus != 0 || nError != 0) return 0;
    const std::string name = "d:\\fbdata" + std::to_string(i) + ".txt";
    std::string trace;
    for (int k = 0; k < kTracePairs; ++k)
      ftCalc_Printf(trace, "%d, %d\n", a[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(k)]);
    ftCalc_WorkFile_Write(name.c_str(), trace);
    for (int k = 0; k < kTracePairs; ++k) {
      ai[static_cast<std::size_t>(k)] = a[static_cast<std::size_t>(k)];
      bi[static_cast<std::size_t>(k)] = b[static_cast<std::size_t>(k)];
    }
    const int vibration = ftCalc_Vibration_Chk(ai.data(), level);
    double amplitude = 0, frequency = 0;
    check = ftCalc_StepResp_Chk(vibration, bi.data(), s.trqbibdetectlevel, &amplitude, &frequency);
    more = ftCalc_KvStep_Next(&stage, &kv, check, kvmax, s.kvstepcoeff, s.kv2ndstepcoeff, &kvlimit);
    progress = ftCalc_Progress_Get(stage, kvlimit, kvmax, kv, s.kvinitcoeff);
  }
}

void CFineTuneView::RestoreAmpParams() {
  CFineTuneDoc* doc = GetDocument();
  const int status = nLinkStatus, error = nError;
  const auto& names = CFineTuneDoc::GroupParams(CFineTuneDoc::kGroupResult);
  std::vector<double> kept(names.size());
  CallOnUiThread([&] {
    for (std::size_t k = 0; k < names.size() && k < CFineTuneDoc::kSnapshotCount; ++k) {
      SPrdParaItem_Data& p = doc->GetParam(names[k]);
      kept[k] = p.Value;
      p.Value = doc->dSnapshot[k];
    }
  });
  WriteParamsLocked(CFineTuneDoc::kGroupResult);
  CallOnUiThread([&] {
    for (std::size_t k = 0; k < names.size() && k < CFineTuneDoc::kSnapshotCount; ++k)
      doc->GetParam(names[k]).Value = kept[k];
  });
  nLinkStatus = status;
  nError = error;
}
