// The fine-tuning gain adjustment: the recommendation written, offline and
// servo on, the gain search in steps (the gains applied and written around the
// wait for the amplifier, the pause for GO, a pattern run and its trace, the
// next gain), servo off and online, and the amplifier's parameters back to the
// snapshot (analysis/fine_tune_view.h).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "analysis/analysis_script.h"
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
// Byte 1 of a trace read's answer.
constexpr std::uint8_t kFineTuneTraceFailed = 0x40, kFineTuneTraceReady = 0x10, kFineTuneTraceStroke = 0x08;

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

int CFineTuneView::WaitReady(int& error) {
  analysis_script::Runner script(station_);
  std::uint8_t answer[analysis_script::kAnswerBytes];
  std::uint32_t waited = 0;
  for (;;) {
    const int status = script.Send(analysis_script::kSysCondition, nullptr, answer);
    if (status != 0) return status;
    if (error != kFineTuneNoError) return 0;
    error = StopOrAlarm(answer);
    if (error != kFineTuneNoError) return 0;
    if (analysis_script::Done(answer)) return 0;
    if (!PollWait(waited)) return kPollTimedOut;
  }
}

int CFineTuneView::ReadPatternTrace(int& error, std::int16_t* a, std::int16_t* b) {
  std::memset(a, 0, sizeof(std::int16_t) * kTracePairs);
  std::memset(b, 0, sizeof(std::int16_t) * kTracePairs);
  const ExciteBytes set = ExciteSettings();
  const RunData data = MakeRunData(kRunPattern, set.mode, set.stroke, set.torque, set.disturbance);
  analysis_script::Runner script(station_);
  std::uint8_t answer[analysis_script::kAnswerBytes];
  int status = script.Send(kScript[kExciteStart], data.data(), answer);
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
      if (error == kFineTuneNoError && (answer[1] & kFineTuneTraceFailed)) error = kFineTuneRunFailed;
      else if (error == kFineTuneNoError && (answer[1] & kFineTuneTraceStroke)) error = kFineTuneStrokeExceeded;
      if (error != kFineTuneNoError) return 0;
      if (answer[1] & kFineTuneTraceReady) break;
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
  return analysis_script::Runner(station_).SendEnding();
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

// The gain search of one adjustment. Each round applies the gains of the
// current velocity gain and writes them around the wait for the amplifier,
// waits for GO in step mode, runs the pattern and reads its trace, and takes
// the next gain from the trace's checks; once the search is over, the gain
// found, reduced by the applied level, is written last. Every failure and a
// stop end the search with 0, the reason in nLinkStatus or nError.
class CFineTuneView::Adjustment {
 public:
  explicit Adjustment(CFineTuneView& view)
      : view_(view), doc_(view.GetDocument()), a_(kTracePairs), b_(kTracePairs), ai_(kTracePairs), bi_(kTracePairs) {}

  int Run() {
    if (!TakeInputs()) return 0;
    for (;;) {
      if (!more_) kv_ *= applied_level_;
      if (!ApplyGains() || !WriteGains()) return 0;
      if (!more_) return 1;
      if (!WaitForGo() || !RunPattern()) return 0;
      NextGain();
    }
  }

 private:
  // What the document holds for the search; no design result gives no gain to start from.
  bool TakeInputs() {
    double dwell_s = 0, kv1 = 0, kv2 = 0;
    int settling = 0, overshoot = 0;
    CallOnUiThread([&] {
      dwell_s = doc_->m_Pattern[4].value;
      settling = doc_->nSettlingLevel;
      overshoot = doc_->nOvershootLevel;
      s_ = doc_->m_Settings;
      double notch[4] = {};
      doc_->ReadDesignResult(&kv1, &kv2, notch);
    });
    if (!(kv2 > 0)) {
      view_.nError = kFineTuneBadResult;
      return false;
    }
    dwell_ms_ = static_cast<std::uint32_t>(dwell_s > 0 ? dwell_s * 1000 : 0);
    const double v = 2.0 + (0.0 - 2.0) * settling / 10;
    resp_ratio_ = 0.5714285714285714 / (2.2857142857142856 - v);
    kvmax_ = s_.kvmaxcoeff * kv2;
    kvlimit_ = kvmax_;
    kv_ = kvmax_ * s_.kvinitcoeff;
    applied_level_ = 0.4 + (0.9 - 0.4) * overshoot / 10;
    level_ = static_cast<std::uint16_t>(static_cast<int>(s_.bibdetectlevel * 4096 / 1000));
    return true;
  }

  // The five gains of kv into the data set (and updprm<n>.csv).
  bool ApplyGains() {
    if (CallOnUiThread([&] { return doc_->ApplyGains(s_.wtfcoeff, kv_, s_.kpratio, resp_ratio_, runs_); }))
      return true;
    view_.nError = kFineTuneBadResult;
    return false;
  }

  // After a run whose check found vibration the gains go out at once, then
  // the wait for the amplifier and the dwell; otherwise the wait and the
  // dwell come first (none before the first run).
  bool WriteGains() {
    if (check_ != 0) return WriteToAmplifier() && WaitAndDwell();
    return (runs_ == 0 || WaitAndDwell()) && WriteToAmplifier();
  }
  bool WriteToAmplifier() { return view_.WriteParams(CFineTuneDoc::kGroupGains) != 0; }
  bool WaitAndDwell() {
    view_.nLinkStatus = view_.WaitReady(view_.nError);
    if (view_.nLinkStatus != 0 || view_.nError != 0) return false;
    // The wait between runs, in 10 ms steps of the link's clock; a stop ends it at once.
    for (std::uint32_t waited = 0; waited < dwell_ms_ && !view_.StopRequested(); waited += 10) srvPrd_Wait_Msec(10);
    return true;
  }

  // Step mode: each run waits for GO. A stop asked for ends the search before the run.
  bool WaitForGo() {
    view_.bGo.store(0);
    bool shown = false;
    while (view_.bStepMode.load() && !view_.bGo.load() && !view_.StopRequested()) {
      if (!shown) view_.SetStatus(LoadString(mqd9::IDS_FINETUNE_PATTERN_PAUSED));
      shown = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!view_.StopRequested()) return true;
    view_.nError = kFineTuneStopped;
    return false;
  }

  // The next pattern run: its status text with the velocity gain, the
  // progress of the run before, the run and its trace, the trace's file.
  bool RunPattern() {
    ++runs_;
    CallOnUiThread([&] {
      const std::string gain = doc_->GetParam("1_56").GetValueText(0);
      view_.SetDlgItemText(
          mqd9::IDC_FT_STATUS,
          PrdFormat(LoadString(mqd9::IDS_FINETUNE_PATTERN_RUNNING).c_str(), runs_, gain.c_str()).c_str());
      view_.m_prgAction.SetPos(progress_);
    });
    view_.nLinkStatus = view_.ReadPatternTrace(view_.nError, a_.data(), b_.data());
    if (view_.nLinkStatus != 0 || view_.nError != 0) return false;
    const std::string name = "d:\\fbdata" + std::to_string(runs_) + ".txt";
    std::string trace;
    for (int k = 0; k < kTracePairs; ++k)
      ftCalc_Printf(trace, "%d, %d\n", a_[static_cast<std::size_t>(k)], b_[static_cast<std::size_t>(k)]);
    ftCalc_WorkFile_Write(name.c_str(), trace);
    return true;
  }

  // The trace's checks, the next velocity gain by the stepping rule, and the progress.
  void NextGain() {
    std::copy(a_.begin(), a_.end(), ai_.begin());
    std::copy(b_.begin(), b_.end(), bi_.begin());
    const int vibration = ftCalc_Vibration_Chk(ai_.data(), level_);
    double amplitude = 0, frequency = 0;
    check_ = ftCalc_StepResp_Chk(vibration, bi_.data(), s_.trqbibdetectlevel, &amplitude, &frequency);
    more_ = ftCalc_KvStep_Next(&stage_, &kv_, check_, kvmax_, s_.kvstepcoeff, s_.kv2ndstepcoeff, &kvlimit_);
    progress_ = ftCalc_Progress_Get(stage_, kvlimit_, kvmax_, kv_, s_.kvinitcoeff);
  }

  CFineTuneView& view_;
  CFineTuneDoc* doc_;
  FT_SETTINGS s_;
  std::uint32_t dwell_ms_ = 0;
  double resp_ratio_ = 0, kvmax_ = 0, kvlimit_ = 0, kv_ = 0, applied_level_ = 0;
  int level_ = 0;  // the vibration level
  int stage_ = 0, check_ = 0, progress_ = 0, runs_ = 0, more_ = 1;
  std::vector<std::int16_t> a_, b_;  // the last run's trace
  std::vector<int> ai_, bi_;
};

int CFineTuneView::AdjustLoop() { return Adjustment(*this).Run(); }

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
