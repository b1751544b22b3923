// The servo analysis measurement: the start/stop button, the worker's script
// of 17 requests, its answer checks and block reads, the analysis and the end
// (analysis/sana_view.h).
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "analysis/sana_result.h"
#include "analysis/sana_view.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/generic_access.h"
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
constexpr int kSanaBlocks = 26;
constexpr int kSanaBlockSamples = 40;
constexpr int kSanaServoOff = 14, kSanaOnline = 15, kSanaLastEntry = 17;

// One request of the script: command, mode, memory kind, address low, middle,
// high, data length, answer length.
struct SanaScriptEntry {
  std::uint8_t command, mode, kind, low, mid, high;
  int data, answer;
};

constexpr SanaScriptEntry kSanaScript[kSanaLastEntry] = {
    {0x50, 0, 0x02, 0, 0x00, 0x04, 0, 17},   // 1 system condition
    {0x51, 0, 0x08, 0, 0x00, 0x00, 0, 2},    // 2 offline
    {0x51, 0, 0x08, 0, 0x01, 0x01, 0, 2},    // 3 servo on
    {0x50, 0, 0x02, 0, 0x00, 0x01, 0, 5},    // 4 sequence mode
    {0x52, 0, 0x0E, 0, 0x01, 0x10, 7, 2},    // 5 excitation start, run 0
    {0x52, 0, 0x0E, 0, 0x00, 0x17, 3, 85},   // 6 signal A
    {0x52, 0, 0x0E, 0, 0x00, 0x18, 3, 85},   // 7 signal B
    {0x52, 0, 0x0E, 0, 0x01, 0x10, 7, 2},    // 8 excitation start, run 1
    {0x52, 0, 0x0E, 0, 0x00, 0x17, 3, 85},   // 9
    {0x52, 0, 0x0E, 0, 0x00, 0x18, 3, 85},   // 10
    {0x52, 0, 0x0E, 0, 0x01, 0x10, 7, 2},    // 11 excitation start, run 2
    {0x52, 0, 0x0E, 0, 0x00, 0x17, 3, 85},   // 12
    {0x52, 0, 0x0E, 0, 0x00, 0x18, 3, 85},   // 13
    {0x51, 0, 0x08, 0, 0x00, 0x01, 0, 2},    // 14 servo off
    {0x51, 0, 0x08, 0, 0x01, 0x00, 0, 2},    // 15 online
    {0x51, 0, 0x08, 0, 0x01, 0x21, 0, 0},    // 16 trace parameters initialised
    {0x52, 0, 0x0E, 0, 0x01, 0x03, 0, 0},    // 17 trace started again
};

bool SanaIsStart(int d) { return d == 5 || d == 8 || d == 11; }
bool SanaIsBlockRead(int d) { return d >= 6 && d <= 13 && !SanaIsStart(d); }
int SanaRunOf(int d) { return (d - 5) / 3; }
bool SanaIsSignalA(int d) { return d == 6 || d == 9 || d == 12; }

OncStatus SanaSend(int station, int d, const std::uint8_t* data, int answer_length, std::uint8_t* answer) {
  const SanaScriptEntry& e = kSanaScript[d - 1];
  std::memset(answer, 0, 128);
  return srvPrd_Onc_General_Acs(station, e.command, e.mode, e.kind, e.low, e.mid, e.high, e.data, data, answer_length,
                                answer);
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
  SSanaResult_Data& s = SanaResult();
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  const int open = TrgNetOpen();
  if (open != 0) {
    CallOnUiThread([&] { srvUieWarnBox(srvPrd_ErrMsg_Text(static_cast<OncStatus>(open)).c_str()); });
    EndMeasurement(false, false);
    return;
  }

  // Run settings as the press left them (the controls are disabled meanwhile).
  RunSettings set;
  CallOnUiThread([&] {
    set.mode = IsDlgButtonChecked(mqd9::IDC_SANA_MODE_UP_DOWN) ? 1 : 0;
    set.notch = IsDlgButtonChecked(mqd9::IDC_SANA_NOTCH_ON) ? 1 : 0;
    set.torque = m_nTorque;
    set.stroke = m_nStroke;
    m_prgRun.SetRange32(0, kProgressMax);
  });

  std::uint8_t answer[128];
  std::uint8_t data[8] = {};
  int E = 0;
  OncStatus failure = 0;
  bool switching = false;  // entry 2 (offline) was sent: the amplifier may be offline or servo on
  auto running = [&s] { return s.nRunState.load(); };

  for (int d = 1; d <= kSanaLastEntry && failure == 0; ++d) {
    if (d == 1) {
      for (int r = 0; r < kSanaRuns; ++r)
        for (int k = 0; k < kSanaSamples; ++k) m_samples.index[r][k] = k;
      failure = SanaSend(station, 1, nullptr, kSanaScript[0].answer, answer);
      if (failure != 0) break;
      if (!srvPrd_AmpCode_Chk(answer[4], answer[8])) {
        failure = -22;
        break;
      }
      CallOnUiThread([&] {
        s.nMode = set.mode;
        s.nTorque = set.torque;
        s.nStroke = set.stroke;
        s.nNotch = set.notch;
      });
    }
    if (SanaIsStart(d)) {
      std::memset(data, 0, sizeof data);
      data[0] = static_cast<std::uint8_t>(set.mode * 2 + set.notch);
      data[1] = static_cast<std::uint8_t>(SanaRunTorque(set.torque, SanaRunOf(d)));
      data[2] = static_cast<std::uint8_t>(SanaRunOf(d));
      data[4] = static_cast<std::uint8_t>(set.stroke);
    }
    if (d >= 2) switching = true;
    const int count = SanaIsBlockRead(d) ? kSanaBlocks : 1;
    bool to_end = false;  // continue with entry 14
    for (int i = 0; i < count && failure == 0; ++i) {
      if (!SanaIsBlockRead(d)) {
        std::string text;
        if (SanaIsStart(d)) text = PrdFormat(LoadString(mqd9::IDS_SANA_EXCITING).c_str(), SanaRunOf(d) + 1);
        else if (d == kSanaLastEntry) text = LoadString(mqd9::IDS_SANA_ANALYSING);
        SetStatus(text);
      }
      int answer_length = kSanaScript[d - 1].answer;
      if (SanaIsBlockRead(d)) {
        const int n = i < kSanaBlocks - 1 ? kSanaBlockSamples : kSanaSamples - kSanaBlockSamples * (kSanaBlocks - 1);
        const int first = kSanaBlockSamples * i + 1;
        data[0] = static_cast<std::uint8_t>(n);
        data[1] = static_cast<std::uint8_t>(first & 0xFF);
        data[2] = static_cast<std::uint8_t>(first >> 8);
        answer_length = 5 + 2 * n;
      }
      failure = SanaSend(station, d, data, answer_length, answer);
      if (failure != 0) break;
      if (E == 0) {
        const int code = SanaCheckAnswer(d, answer);
        if (code != 0) {
          E = code;
          SetStatus(LoadString(mqd9::IDS_SANA_STOPPED));
          to_end = true;
          break;
        }
      }
      if (E == 0 && SanaIsBlockRead(d)) {
        // Block 0 waits for the run's samples, 10 ms a try, until the stop
        // button or the limit; past the limit the run is a data error.
        for (int waits = 0; i == 0 && !(answer[1] & 0x80) && running() == kSanaRunning; ++waits) {
          if (waits >= kReadyWaits) {
            s.nRunState.store(kSanaDataError);
            break;
          }
          srvPrd_Wait_Msec(10);
          failure = SanaSend(station, d, data, answer_length, answer);
          if (failure != 0) break;
        }
        if (failure != 0) break;
        if ((answer[1] & 0xC0) == 0x80) {
          if (answer[0] & 0x40) {
            s.nRunState.store(kSanaDataError);
          } else {
            const int run = SanaRunOf(d);
            SetStatus(PrdFormat(LoadString(mqd9::IDS_SANA_READING_RESULT).c_str(), run + 1,
                                SanaIsSignalA(d) ? i / 4 + 1 : i / 4 + 8));
            double* column = SanaIsSignalA(d) ? m_samples.a[run] : m_samples.b[run];
            const int n = std::min<int>(answer[2], (answer_length - 5) / 2);
            for (int k = 0; k < n && kSanaBlockSamples * i + k < kSanaSamples; ++k)
              column[kSanaBlockSamples * i + k] =
                  static_cast<std::int16_t>(answer[5 + 2 * k] | (answer[6 + 2 * k] << 8));
          }
        }
      }
      CallOnUiThread([&] { m_prgRun.SetPos(m_prgRun.GetPos() + 1); });
      const int state = running();
      if (state == kSanaStopRequested || state == kSanaDataError) {
        SetStatus(LoadString(state == kSanaStopRequested ? mqd9::IDS_SANA_CANCELLED_BY_USER
                                                         : mqd9::IDS_SANA_EXCITATION_READ_ERROR));
        if (d < kSanaServoOff) to_end = true;
        break;
      }
    }
    if (to_end && failure == 0 && d < kSanaServoOff) d = kSanaServoOff - 1;
  }

  if (failure != 0) {
    // A failed exchange after the switch to offline still tries servo off and
    // online once, whatever they answer.
    if (switching) {
      SanaSend(station, kSanaServoOff, nullptr, kSanaScript[kSanaServoOff - 1].answer, answer);
      SanaSend(station, kSanaOnline, nullptr, kSanaScript[kSanaOnline - 1].answer, answer);
    }
    TrgNetClose();
    CallOnUiThread([&] { srvUieWarnBox(srvPrd_ErrMsg_Text(failure).c_str()); });
    EndMeasurement(false, true);
    return;
  }

  TrgNetClose();
  const int state = running();
  if (E != 0) {
    SetStatus(LoadString(mqd9::IDS_SANA_STOPPED));
    CallOnUiThread([&] { srvUieMsgBoxId(static_cast<UINT>(SanaBoxOfCode(E)), MB_OK); });
  } else if (state == kSanaIdle || state == kSanaRunning) {
    SanaResponse response;
    const bool analysed = SanaAnalyzeResponse(m_samples, response);
    CallOnUiThread([&] { TakeResult(analysed ? &response : nullptr, set); });
  }
  EndMeasurement(true, false);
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
