// The servo analysis measurement: the start/stop button, and the worker's run
// of the script (analysis/detail/sana_script.h) in steps: the amplifier
// checked, offline and servo on, three excitations with the blocks of their
// two signals, the ending, then the analysis or the reason it stopped
// (analysis/sana_view.h).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include "analysis/analysis_script.h"
#include "analysis/detail/sana_script.h"
#include "analysis/sana_result.h"
#include "analysis/sana_view.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/transaction.h"
#include "link/texts/module_texts.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "onc/station_dlgs.h"
#include "platform/fw/loop.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

using namespace fw;

namespace {

constexpr std::uint8_t kSanaStationLockBit = 0x40;
constexpr std::size_t kSanaRunTimeStampMax = 22;

// What the check of an answer looks at besides the alarm, which every answer shows.
enum class SanaCheck { kAlarmOnly, kOffline, kServoOn, kStart, kBlock };

// The message code of a failed check (0: the answer is good).
int SanaCheckAnswer(SanaCheck check, const std::uint8_t* a) {
  if (analysis_script::Alarm(a)) return kSanaCheckAlarm;
  switch (check) {
    case SanaCheck::kOffline: return analysis_script::IsOffline(a) ? 0 : kSanaCheckOffline;
    case SanaCheck::kServoOn: return analysis_script::ServoIsOn(a) ? 0 : kSanaCheckSequence;
    case SanaCheck::kStart: return analysis_script::SettingError(a) ? kSanaCheckSetting : 0;
    case SanaCheck::kBlock: return analysis_script::DoneFailed(a) ? kSanaCheckStroke : 0;
    default: return 0;
  }
}

std::string SanaTimeStampNow() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  if (!localtime_r(&t, &local)) return {};
  char text[128];
  if (std::strftime(text, sizeof text, LoadString(mqd9::IDS_TRACE_TIME_STAMP_FORMAT).c_str(), &local) == 0) return {};
  const std::string s = text;
  return s.substr(0, win::Cp932SafePrefix(s, kSanaRunTimeStampMax));
}

int SanaBoxOfCode(int code) {
  switch (code) {
    case kSanaCheckOffline: return mqd9::IDS_SANA_OFFLINE_FAILED;
    case kSanaCheckSequence: return mqd9::IDS_SANA_SERVO_ON_FAILED;
    case kSanaCheckSetting: return mqd9::IDS_SANA_START_FAILED;
    case kSanaCheckStroke: return mqd9::IDS_SANA_STROKE_EXCEEDED;
    case kSanaCheckAlarm: return mqd9::IDS_SANA_ALARM;
    default: return 0;
  }
}

void SanaSetStationLock(bool on) {
  CUieAmpIDSelDlg::SetLock(kSanaStationLockBit, on);
  CUieAmpSearchDlg::SetLock(kSanaStationLockBit, on);
  CUieAmpNameDlg::SetLock(kSanaStationLockBit, on);
}

}  // namespace

// One press's run of the script on the worker. Each step of the script ends
// in one of three ways: the script goes on; it goes on with its ending (an
// answer's check failed, the user stopped it, a data error); or the link
// failed, and the run ends as a link failure.
class CSanaView::Measurement {
 public:
  Measurement(CSanaView& view, int station) : view_(view), store_(SanaResult()), script_(station) {}

  void Run() {
    if (!OpenLink()) return;
    TakeRunSettings();
    Next next = CheckAmplifier();
    if (next == Next::kGoOn) next = Prepare();
    for (int run = 0; run < kSanaRuns && next == Next::kGoOn; ++run) next = Excite(run);
    // Whatever stopped the script before, its ending follows.
    if (next != Next::kFailed) next = Ending();
    if (next == Next::kFailed) EndAsLinkFailure();
    else Finish();
  }

 private:
  enum class Next { kGoOn, kToEnding, kFailed };
  using Request = analysis_script::Request;

  // ---- The steps

  // The trace link; when it cannot be had, its text and the end, nothing sent.
  bool OpenLink() {
    const int open = TrgNetOpen();
    if (open == 0) return true;
    CallOnUiThread([&] { srvUieWarnBox(srvPrd_ErrMsg_Text(static_cast<OncStatus>(open)).c_str()); });
    view_.EndMeasurement(false, false);
    return false;
  }

  // The run settings as the press left them (the controls are disabled
  // meanwhile), and the sample table's index columns.
  void TakeRunSettings() {
    CallOnUiThread([&] {
      set_.mode = view_.IsDlgButtonChecked(mqd9::IDC_SANA_MODE_UP_DOWN) ? 1 : 0;
      set_.notch = view_.IsDlgButtonChecked(mqd9::IDC_SANA_NOTCH_ON) ? 1 : 0;
      set_.torque = view_.m_nTorque;
      set_.stroke = view_.m_nStroke;
      view_.m_prgRun.SetRange32(0, kProgressMax);
    });
    for (int r = 0; r < kSanaRuns; ++r)
      for (int k = 0; k < kSanaSamples; ++k) view_.m_samples.index[r][k] = k;
  }

  // The system condition read once before the script: an amplifier of
  // another series is refused before anything is switched. The store takes
  // the run settings.
  Next CheckAmplifier() {
    if ((failure_ = script_.Send(analysis_script::kSysCondition, nullptr, answer_)) != 0) return Next::kFailed;
    if (!analysis_script::Condition(answer_).Served()) {
      failure_ = kOncModelRefused;
      return Next::kFailed;
    }
    CallOnUiThread([&] {
      store_.nMode = set_.mode;
      store_.nTorque = set_.torque;
      store_.nStroke = set_.stroke;
      store_.nNotch = set_.notch;
    });
    return Next::kGoOn;
  }

  // The system condition again, offline, servo on and the sequence mode.
  Next Prepare() {
    Next next = Single(analysis_script::kSysCondition, SanaCheck::kAlarmOnly);
    if (next == Next::kGoOn) next = Single(analysis_script::kOffline, SanaCheck::kOffline);
    if (next == Next::kGoOn) next = Single(analysis_script::kServoOn, SanaCheck::kAlarmOnly);
    if (next == Next::kGoOn) next = Single(analysis_script::kSequenceMode, SanaCheck::kServoOn);
    return next;
  }

  // Run 0, 1 or 2: the excitation's start with the run's torque, then the
  // blocks of signal A and of signal B.
  Next Excite(int run) {
    std::uint8_t data[sana_script::kExciteStart.data] = {};
    data[0] = static_cast<std::uint8_t>(set_.mode * 2 + set_.notch);
    data[1] = static_cast<std::uint8_t>(SanaRunTorque(set_.torque, run));
    data[2] = static_cast<std::uint8_t>(run);
    data[4] = static_cast<std::uint8_t>(set_.stroke);
    const std::string text = PrdFormat(LoadString(mqd9::IDS_SANA_EXCITING).c_str(), run + 1);
    Next next = Single(sana_script::kExciteStart, SanaCheck::kStart, text, data);
    if (next == Next::kGoOn) next = ReadSignal(run, true);
    if (next == Next::kGoOn) next = ReadSignal(run, false);
    return next;
  }

  // Servo off, online, the trace parameters initialised and the trace
  // started again, each sent whatever the one before answered; only the link
  // failing ends them.
  Next Ending() {
    for (const Request* r : {&analysis_script::kServoOff, &analysis_script::kOnline, &sana_script::kTraceParamsInit})
      if (Single(*r, SanaCheck::kAlarmOnly) == Next::kFailed) return Next::kFailed;
    const Next last = Single(sana_script::kTraceStart, SanaCheck::kAlarmOnly, LoadString(mqd9::IDS_SANA_ANALYSING));
    return last == Next::kFailed ? Next::kFailed : Next::kGoOn;
  }

  // A failed exchange after the switch to offline still tries servo off and
  // online once, whatever they answer; then the link's text.
  void EndAsLinkFailure() {
    script_.EndAfterFailure();
    TrgNetClose();
    CallOnUiThread([&] { srvUieWarnBox(srvPrd_ErrMsg_Text(failure_).c_str()); });
    view_.EndMeasurement(false, true);
  }

  // After the ending: the box of a failed check, or the analysis of a run
  // that was neither stopped nor had a data error.
  void Finish() {
    TrgNetClose();
    const int state = store_.nRunState.load();
    if (check_ != 0) {
      view_.SetStatus(LoadString(mqd9::IDS_SANA_STOPPED));
      CallOnUiThread([&] { srvUieMsgBoxId(static_cast<UINT>(SanaBoxOfCode(check_)), MB_OK); });
    } else if (state == kSanaIdle || state == kSanaRunning) {
      SanaResponse response;
      const bool analysed = SanaAnalyzeResponse(view_.m_samples, response);
      CallOnUiThread([&] { view_.TakeResult(analysed ? &response : nullptr, set_); });
    }
    view_.EndMeasurement(true, false);
  }

  // ---- The requests

  // One request outside the blocks: its status text, the send, the check of
  // its answer, the progress step and the run state.
  Next Single(const Request& r, SanaCheck check, const std::string& text = {}, const std::uint8_t* data = nullptr) {
    view_.SetStatus(text);
    if ((failure_ = script_.Send(r, data, answer_)) != 0) return Next::kFailed;
    if (CheckFails(check)) return Next::kToEnding;
    return Stepped();
  }

  // The 26 blocks of one signal of a run into the sample table.
  Next ReadSignal(int run, bool signal_a) {
    const Request& signal = signal_a ? sana_script::kSignalA : sana_script::kSignalB;
    for (int block = 0; block < sana_script::kBlocks; ++block) {
      const int n = block < sana_script::kBlocks - 1
                        ? sana_script::kBlockSamples
                        : kSanaSamples - sana_script::kBlockSamples * (sana_script::kBlocks - 1);
      const int first = sana_script::kBlockSamples * block + 1;
      const std::uint8_t data[sana_script::kSignalA.data] = {
          static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(first & 0xFF), static_cast<std::uint8_t>(first >> 8)};
      const int answer_length = sana_script::kBlockHead + 2 * n;
      if ((failure_ = script_.Send(signal, data, answer_length, answer_)) != 0) return Next::kFailed;
      if (CheckFails(SanaCheck::kBlock)) return Next::kToEnding;
      if (block == 0 && !WaitForSamples(signal, data, answer_length)) return Next::kFailed;
      StoreBlock(run, signal_a, block, answer_length);
      if (const Next next = Stepped(); next != Next::kGoOn) return next;
    }
    return Next::kGoOn;
  }

  // Block 0 waits for the run's samples, 10 ms a try, until the stop button
  // or the limit; past the limit the run is a data error. False when the link
  // failed.
  bool WaitForSamples(const Request& signal, const std::uint8_t* data, int answer_length) {
    for (int waits = 0; !analysis_script::Done(answer_) && store_.nRunState.load() == kSanaRunning; ++waits) {
      if (waits >= kReadyWaits) {
        store_.nRunState.store(kSanaDataError);
        break;
      }
      srvPrd_Wait_Msec(10);
      if ((failure_ = script_.Send(signal, data, answer_length, answer_)) != 0) return false;
    }
    return true;
  }

  // A block that is ready goes into the sample table, unless its data are
  // faulty (a data error); one that is not ready is skipped.
  void StoreBlock(int run, bool signal_a, int block, int answer_length) {
    if (!analysis_script::DoneGood(answer_)) return;
    if (analysis_script::SettingError(answer_)) {
      store_.nRunState.store(kSanaDataError);
      return;
    }
    view_.SetStatus(PrdFormat(LoadString(mqd9::IDS_SANA_READING_RESULT).c_str(), run + 1,
                              signal_a ? block / 4 + 1 : block / 4 + 8));
    double* column = signal_a ? view_.m_samples.a[run] : view_.m_samples.b[run];
    const int at = sana_script::kBlockSamples * block;
    const int n = std::min<int>(answer_[2], (answer_length - sana_script::kBlockHead) / 2);
    for (int k = 0; k < n && at + k < kSanaSamples; ++k) {
      const std::uint8_t* sample = answer_ + sana_script::kBlockHead + 2 * k;
      column[at + k] = static_cast<std::int16_t>(sample[0] | (sample[1] << 8));
    }
  }

  // The check of an answer while none has failed: the first failure's code
  // is kept and the status says the analysis stopped.
  bool CheckFails(SanaCheck check) {
    if (check_ != 0) return false;
    check_ = SanaCheckAnswer(check, answer_);
    if (check_ == 0) return false;
    view_.SetStatus(LoadString(mqd9::IDS_SANA_STOPPED));
    return true;
  }

  // The progress step after a request, then the run state: a stop asked for
  // or a data error goes on with the ending.
  Next Stepped() {
    CallOnUiThread([&] { view_.m_prgRun.SetPos(view_.m_prgRun.GetPos() + 1); });
    const int state = store_.nRunState.load();
    if (state != kSanaStopRequested && state != kSanaDataError) return Next::kGoOn;
    view_.SetStatus(LoadString(state == kSanaStopRequested ? mqd9::IDS_SANA_CANCELLED_BY_USER
                                                           : mqd9::IDS_SANA_EXCITATION_READ_ERROR));
    return Next::kToEnding;
  }

  CSanaView& view_;
  SSanaResult_Data& store_;
  analysis_script::Runner script_;
  RunSettings set_;
  std::uint8_t answer_[analysis_script::kAnswerBytes] = {};
  int check_ = 0;          // the message code of the first failed check
  OncStatus failure_ = 0;  // the link's status of a failed exchange, or the refusal
};

bool CSanaView::Measuring() const { return worker_.Joinable() && !worker_.Ended(); }

void CSanaView::OnStartStop() {
  SSanaResult_Data& s = SanaResult();
  UpdateData(true);
  // A press while a measurement runs asks it to stop; while it stops, nothing.
  int expected = kSanaRunning;
  if (s.nRunState.compare_exchange_strong(expected, kSanaStopRequested) || expected != kSanaIdle) return;
  if (worker_.Joinable()) worker_.Join();  // the last one has ended
  gwCommActivity = static_cast<std::uint16_t>(gwCommActivity | kCommServoAnalysis);
  SanaSetStationLock(true);
  EnableRunSettings(false);
  EnableParamGroup(false);
  ShowStartBitmap(false);
  s.nRunState.store(kSanaRunning);
  SetDlgItemText(mqd9::IDC_SANA_STATUS, "");
  worker_ = win::WorkerThread([this] { MeasureThreadProc(this); });
  if (!worker_.Joinable()) EndMeasurement(false, true);
}

void CSanaView::StopMeasurement() {
  if (!worker_.Joinable()) return;
  int expected = kSanaRunning;
  SanaResult().nRunState.compare_exchange_strong(expected, kSanaStopRequested);
  // The worker's calls onto this thread are handled while it ends.
  while (!worker_.Ended())
    if (!PumpMessage()) WaitForQueuedWork(std::nullopt, 5);
  worker_.Join();
}

int CSanaView::MeasureThreadProc(CSanaView* view) {
  view->RunMeasurement();
  return 1;
}

void CSanaView::SetStatus(const std::string& text) {
  CallOnUiThread([&] { SetDlgItemText(mqd9::IDC_SANA_STATUS, text.c_str()); });
}

// The end of every run that reached the script; the station lock and the busy bit go last.
void CSanaView::EndMeasurement(bool reset_progress, bool param_group) {
  CallOnUiThread([&] {
    if (reset_progress) m_prgRun.SetPos(0);
    ShowStartBitmap(true);
    EnableRunSettings(true);
    if (param_group && SanaResult().nPoints != 0) EnableParamGroup(true);
    SanaResult().nRunState.store(kSanaIdle);
    SanaSetStationLock(false);
    gwCommActivity = static_cast<std::uint16_t>(gwCommActivity & ~kCommServoAnalysis);
  });
}

void CSanaView::RunMeasurement() {
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  Measurement(*this, station).Run();
}

void CSanaView::TakeResult(const SanaResponse* response, const RunSettings& set) {
  if (response) StoreResponse(*response);
  SetDlgItemText(mqd9::IDC_SANA_STATUS, LoadString(mqd9::IDS_SANA_DONE).c_str());
  setWaveInfForPrintTimeStamp(kTrgPrintServoAnalysis, SanaTimeStampNow().c_str());
  setWaveInfForPrintFileName(kTrgPrintServoAnalysis, LoadString(mqd9::IDS_TRACE_UNTITLED).c_str());
  setWaveInfForPrintModeName(kTrgPrintServoAnalysis,
                             LoadString(set.mode ? mqd9::IDS_SANA_MODE_UP_DOWN : mqd9::IDS_SANA_MODE_NORMAL).c_str());
  setWaveInfForPrintTorque(kTrgPrintServoAnalysis, std::to_string(set.torque).c_str());
  setWaveInfForPrintKyoyou(kTrgPrintServoAnalysis, std::to_string(set.stroke).c_str());
  setWaveInfForPrintNocchi(kTrgPrintServoAnalysis,
                           LoadString(set.notch ? mqd9::IDS_SANA_NOTCH_ON : mqd9::IDS_SANA_NOTCH_OFF).c_str());
  SanaResult().bModified = 1;
}

void CSanaView::StoreResponse(const SanaResponse& response) {
  SSanaResult_Data& s = SanaResult();
  s.nPoints = kSanaEntries;
  if (!s.pdFreq || !s.pdGain || !s.pdPhase) {
    // Arrays let go of meanwhile come back; the allocation clears the settings it keeps.
    const std::int32_t kept[5] = {s.nMode, s.nTorque, s.nStroke, s.nNotch, s.nReserved};
    SanaResult_Allocate(s);
    s.nMode = kept[0];
    s.nTorque = kept[1];
    s.nStroke = kept[2];
    s.nNotch = kept[3];
    s.nReserved = kept[4];
  }
  if (s.pdFreq && s.pdGain && s.pdPhase) {
    for (int i = 0; i < kSanaFirstPoint; ++i) s.pdFreq[i] = s.pdGain[i] = s.pdPhase[i] = 0.0;
    for (int i = 0; i < kSanaPoints; ++i) {
      const auto u = static_cast<std::size_t>(i);
      s.pdFreq[kSanaFirstPoint + i] = response.freq[u];
      s.pdGain[kSanaFirstPoint + i] = response.gain[u];
      s.pdPhase[kSanaFirstPoint + i] = response.phase[u];
    }
    s.nGraphPoints = s.nPoints;
  } else {
    s.nPoints = 0;
  }
  SetUpGraphStyle();
  SetUpGraphData();
  EnableParamGroup(s.nPoints != 0);
  UpdateReadout();
  PostMessage(WM_COMMAND, mqd9::IDC_SANA_UPDATE, 0);
}
