// The real-time trace run: START with its checks, the poll of timer 1 (the
// engine's handover, the trigger mark, the end after the post-trigger count),
// the error ending and STOP. Every ending gives back what the run holds: the
// timer, bit 0x100 of the activity word, the station dialogs' lock, the link.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/transaction.h"
#include "link/files/setup_files.h"
#include "link/parameters/parameter_set.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "onc/station_dlgs.h"
#include "platform/fw/frame.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph_ids.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "traces/param_snapshot.h"
#include "traces/rtm_view.h"
#include "uikit/uie_settings.h"

namespace g = ocx::graph;

namespace {

constexpr std::uint8_t kRtmStationLockBit = 0x08;
constexpr const char* kRtmParamCopyFile = "zRtmSnd.txt";
constexpr std::uint16_t kRtmErrorBits = 0xC000;
// Contains both bits of kRtmErrorBits plus 0x1000, so a stop condition also passes Poll's error
// test and is told apart only in ErrorEnding.
constexpr std::uint16_t kRtmStopBits = 0xD000;
constexpr int kRtmIdleWaitMs = 5;
constexpr int kRtmRunCountMax = 100;

// The three dialogs are locked and released together under one bit, which leaves locks set under
// other bits alone. Each path that ends a run must call this with false, or the station dialogs
// stay locked.
void RtmStationLock(bool on) {
  CUieAmpIDSelDlg::SetLock(kRtmStationLockBit, on);
  CUieAmpSearchDlg::SetLock(kRtmStationLockBit, on);
  CUieAmpNameDlg::SetLock(kRtmStationLockBit, on);
}

// Changes only the real-time trace's bit, as the other bits of the word belong to other users of
// the link.
void RtmActivity(bool on) {
  gwCommActivity = static_cast<std::uint16_t>(on ? gwCommActivity | kCommRealTimeTrace
                                                 : gwCommActivity & ~kCommRealTimeTrace);
}

std::string RtmStatusText(int status) { return srvPrd_ErrMsg_Text(static_cast<OncStatus>(status)); }

}  // namespace

// ---- The link and the small steps ---------------------------------------------------------------

bool CRtmView::OpenTraceLink() {
  // A status of 0 means success. A failure has been reported when this returns, so StartTrace
  // passes FailStart 0 and no second message appears.
  const int status = TrgNetOpen();
  if (status == 0) {
    m_bLinkOpen = 1;
    return true;
  }
  srvUieWarnBox(RtmStatusText(status).c_str());
  return false;
}

void CRtmView::CloseTraceLink() {
  TrgNetClose();
  m_bLinkOpen = 0;
}

// Mode 1 shows the first picture at once and restarts the count. Otherwise the picture changes on
// every kBlinkTicks-th call, and the calls between return before touching the bitmap.
void CRtmView::BlinkIndicator(int mode) {
  if (mode == 1) {
    m_nBlink = 0;
    m_bBlinkOther = false;
  } else if (++m_nBlink >= kBlinkTicks) {
    m_nBlink = 0;
    m_bBlinkOther = !m_bBlinkOther;
  } else {
    return;
  }
  if (m_wndIndicator.m_hWnd) m_wndIndicator.SetBitmap(m_bBlinkOther ? &m_bmpIndicatorIdle : &m_bmpIndicator);
}

void CRtmView::ShowErrorCode(int code) {
  if (code >= 100 && code <= 104) {
    // Codes 100..104 are the engine's own and map to its texts 1015..1019, so 102 shows text 1017.
    // Other codes are looked up as link statuses.
    srvUieWarnBox(TrgEngine().Text(1015 + code - 100).c_str());
    return;
  }
  srvUieWarnBox(RtmStatusText(code).c_str());
}

void CRtmView::ReadAmpTraceOption() { ReadPositionUnit(); }

// The order of the tests decides: no rows gives 0, route kinds 1 and 3 give 2 at any sampling, and
// mode 4 needs route 0, medium 0 and one of the two fastest sampling codes. Everything else gets
// 3.
int CRtmView::TransferMode() const {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  if (c.analog_count + c.digital_count == 0) return 0;
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  if (setup.RouteKind == 1 || setup.RouteKind == 3) return 2;
  if (setup.RouteKind == 0 && setup.Medium == 0 && (c.sampling_code == 0 || c.sampling_code == 1)) return 4;
  return 3;
}

// Keeps the samples up to `post` after the trigger. With trigger 400, post 500 and 1000 samples,
// keep is 900, so 901 remain (0..900) and 99 are dropped from the end; the write position moves
// back by the same 99, not below 0. A record that ends earlier is left whole. The digital and
// glitch records must get the same count as the analogue one, because they share its sample index.
void CRtmView::TrimToTrigger(std::uint16_t position, int post) {
  SRtmTrace_Data& t = T();
  const bool digital = t.config.digital_count > 0;
  const std::uint32_t count = digital ? t.digitalData.count : t.record.count;
  const std::uint32_t keep = static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(std::max(post, 0));
  if (keep >= count) return;
  const std::uint32_t drop = count - (keep + 1);
  t.record.count = keep + 1;
  t.record.write = t.record.write >= drop ? t.record.write - drop : 0;
  if (digital) {
    t.digitalData.count = t.digitalGlitch.count = keep + 1;
    t.digitalData.write = t.digitalGlitch.write = t.digitalData.write >= drop ? t.digitalData.write - drop : 0;
  }
}

// Takes the count from the record as it stands, so it must follow the last take and any trimming;
// called earlier, the header would name samples that are gone.
void CRtmView::FinishTraceHeader() {
  SRtmTrace_Data& t = T();
  t.header.format = 1;
  t.header.trace_type = 1;
  t.header.data_count = GetDataCount();
  t.lastCursorPos = t.header.data_count > 0 ? static_cast<std::int32_t>(t.header.data_count) - 1 : 0;
  t.header.config = t.config;
}

void CRtmView::TakeSnapshot() {
  SRtmTrace_Data& t = T();
  srvUieParamSnapshot(t.header);
  t.ShowParams(t.header.params);
}

// Without an open current page the stored kinds are 1, 1 and 0, the same values
// RtmRestoreSelections falls back to. The order of the seven entries is fixed, as they are told
// apart by index alone.
void CRtmView::SaveCursorState() {
  SRtmTrace_Data& t = T();
  t.savedSelection[0] = m_pCurrent && m_pCurrent->m_hWnd ? m_pCurrent->CursorKind() : 1;
  t.savedSelection[1] = m_pCurrent && m_pCurrent->m_hWnd ? m_pCurrent->MovedCursor() : 1;
  t.savedSelection[2] = m_pCurrent && m_pCurrent->m_hWnd ? m_pCurrent->Channel() : 0;
  t.savedSelection[3] = m_nVCursorA;
  t.savedSelection[4] = m_nVCursorB;
  t.savedSelection[5] = static_cast<std::int32_t>(GGet(g::kHCursorPosA).ToLong());
  t.savedSelection[6] = static_cast<std::int32_t>(GGet(g::kHCursorPosB).ToLong());
}

// Selections below 0 become 1, 1, 0 again.
static void RtmRestoreSelections(SRtmTrace_Data& t) {
  if (t.savedSelection[0] < 0 || t.savedSelection[1] < 0 || t.savedSelection[2] < 0) {
    t.savedSelection[0] = 1;
    t.savedSelection[1] = 1;
    t.savedSelection[2] = 0;
  }
}

// Can follow StopTrace, as ErrorEnding does: the link is closed only if it is still open, and the
// other steps may be repeated. The timer goes first and the thread is stopped before the link
// closes, so that neither works on a closed link.
void CRtmView::ReleaseRun() {
  SRtmTrace_Data& t = T();
  KillTimer(kPollTimer);
  TrgEngine().StopThread();
  t.state = 0;
  RtmStationLock(false);
  SetStatus(mqd9::IDS_TRACE_STATUS_STARTED);
  if (m_bLinkOpen) CloseTraceLink();
  RtmActivity(false);
}

// ---- START and STOP ---------------------------------------------------------------------------------

void CRtmView::OnStartStop() {
  // 0 means a start that failed, and the button is released again. StartStopTrace returns 1 after
  // a stop too, so that is not taken for a failure.
  const int result = StartStopTrace();
  if (result != 0) {
    RefreshPanels(false);
  } else if (m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 0;
    m_wndStartStop.Invalidate();
  }
  ShowRunControls();
}

void CRtmView::ShowRunControls() {
  // State 2, the stop in progress, counts as not running here.
  const bool running = T().state == 1;
  LockChannelSettings(running);
  if (m_wndSelector.m_hWnd) m_wndSelector.ShowWindow(running ? fw::SW_HIDE : fw::SW_SHOW);
  if (m_wndIndicator.m_hWnd) m_wndIndicator.ShowWindow(running ? fw::SW_SHOW : fw::SW_HIDE);
}

int CRtmView::StartStopTrace() {
  if (T().state == 0) return StartTrace();
  StopTrace();
  return 1;
}

void CRtmView::StopPolling() {
  KillTimer(kPollTimer);
  LockChannelSettings(false);
  if (m_wndSelector.m_hWnd) m_wndSelector.ShowWindow(fw::SW_SHOW);
  if (m_wndIndicator.m_hWnd) m_wndIndicator.ShowWindow(fw::SW_HIDE);
}

// Every refused start leaves through here to give back the activity bit taken at the top of
// StartTrace. Message 0 means the failing step has already told the user.
int CRtmView::FailStart(int message) {
  if (message) srvUieWarnBoxId(static_cast<fw::UINT>(message));
  RtmActivity(false);
  return 0;
}

// START: the settings checked, the window cleared for the new run, the
// amplifier checked over a link of the trace's own, the trace set up on it,
// and the recording begun. A step that fails says why (or has said so) and
// leaves the link closed.
int CRtmView::StartTrace() {
  RtmActivity(true);
  if (srvUieModuleFolder().empty()) return FailStart(mqd9::IDS_HTM_PARAMS_SAVE_FAILED);
  if (m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 1;
    m_wndStartStop.Invalidate();
  }
  // Checked before ClearForNewRun, so a refused setting leaves the earlier trace on show.
  if (const int refused = RefusedChannelSetting()) return FailStart(refused);
  ClearForNewRun();
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) return FailStart(mqd9::IDS_RTM_PARAMS_READ_FAILED);
  if (!OpenCheckedTraceLink()) return FailStart(0);
  if (const int failed = SetUpAmplifierTrace(folder)) {
    CloseTraceLink();
    return FailStart(failed);
  }
  if (!BeginRecording()) return FailStart(0);
  return 1;
}

int CRtmView::RefusedChannelSetting() const {
  const TRACE_CHANNEL_CONFIG& c = T().config;
  // The cast to unsigned lets one comparison catch negative counts as well: -1 becomes 65535 and
  // fails the upper limit.
  const auto a = static_cast<std::uint16_t>(c.analog_count), d = static_cast<std::uint16_t>(c.digital_count);
  if (a > kTraceAnalogMax || d > kTraceDigitalMax) return mqd9::IDS_RTM_CHANNEL_COUNT_ERROR;
  if (a + d == 0) return mqd9::IDS_HTM_NO_CHANNEL;
  if (BothTriggerKinds()) return mqd9::IDS_HTM_TRIGGER_BOTH_KINDS;
  return 0;
}

// The cursors back at the start and the graph empty, while a record of an
// earlier run (or a reference) is still shown.
void CRtmView::ClearForNewRun() {
  SRtmTrace_Data& t = T();
  // Has to come before the cursors are set to 0, or the zeros would be saved.
  SaveCursorState();
  if (HasSamples() || t.refRecord.count > 0) {
    for (fw::CScrollBar* bar : {&m_wndVCursorBar, &m_wndHCursorBar})
      if (bar->m_hWnd) bar->SetScrollPos(0);
    m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
    GSet(g::kVCursorXA, fw::Variant(0.0f));
    GSet(g::kVCursorXB, fw::Variant(0.0f));
    GSet(g::kHCursorPosA, TraceInt(0));
    GSet(g::kHCursorPosB, TraceInt(0));
    // -1 takes the earlier run's trigger mark away; 0 would be a valid sample.
    GSet(g::kTriggerPosition, TraceInt(-1));
    SetTraceShown(false);
    GRefresh(1);
  }
  // Poll compares the record's count with this, so it starts from 0 and the first samples count as
  // new.
  m_nLastCount = 0;
  m_bFirstDisplay = 0;
  InitGraphStyle();
  std::memset(t.monitorBlock, 0, sizeof t.monitorBlock);
}

// The trace's link opened anew and the amplifier's system condition read: an
// amplifier of a series this tool serves, its trace option and model taken
// into the record. False when it failed; the link is closed then.
bool CRtmView::OpenCheckedTraceLink() {
  SRtmTrace_Data& t = T();
  // A timer left from an earlier run must not poll while the link is closed and opened again.
  StopPolling();
  if (m_bLinkOpen) CloseTraceLink();
  if (!OpenTraceLink()) return false;
  m_szSysCond = SPrdAmpIdentity_Data{};
  if (const std::uint16_t status = readSysCondition(&m_szSysCond); status != 0) {
    srvUieWarnBox(RtmStatusText(status).c_str());
    CloseTraceLink();
    SetStatus(mqd9::IDS_TRACE_STATUS_STARTED);
    return false;
  }
  // The Z-number text holds the flag byte as two hexadecimal digits.
  const int flag = static_cast<int>(std::strtol(PrdGetText(m_szSysCond.SeriesFlag).c_str(), nullptr, 16));
  // The flag is the parsed number, so a text of "1A" is checked as 26. An amplifier outside the
  // served series ends the start before anything is written to it.
  if (!srvPrd_AmpCode_Chk(m_szSysCond.SeriesCode, flag)) {
    CloseTraceLink();
    srvUieWarnBox(RtmStatusText(-22).c_str());
    return false;
  }
  ReadAmpTraceOption();
  const std::string model = PrdGetText(m_szSysCond.AmpModel);
  setWaveInfForPrintMcnType(kTrgKindRealTime, model.c_str());
  PrdSetText(t.header.amp_type, model);
  // Replaces the name of a file shown before. UpdateWaveNames looks for a trace file's extension
  // in it and would otherwise set the from-file status over the running one.
  setWaveInfForPrintFileName(kTrgKindRealTime, fw::LoadString(mqd9::IDS_TRACE_UNTITLED).c_str());
  return true;
}

// The trigger and the parameter block written to the amplifier and its trace
// started there; the text of the step that failed, else 0.
int CRtmView::SetUpAmplifierTrace(const std::string& folder) {
  SRtmTrace_Data& t = T();
  const TrgSourceSettings s = PrepareTriggerSearch();
  WriteSourceInf(s.analog_channel, s.spare, s.signed_flag, s.level, s.edge, s.post_trigger, s.digital_channel,
                 s.lines.data(), s.kinds.data());
  // A trace still active is stopped before the new parameter block is built and written.
  TraceStop();
  BuildTraceParameter();
  if (srvUieIniIntGet("Motiq", "Scp", 0) != 0)
    win::WriteFileAtomic(win::PathJoin(folder, kRtmParamCopyFile),
                         std::string_view(reinterpret_cast<const char*>(&t.para), sizeof t.para));
  // The folder must not be empty, since back() needs a character; StartTrace has checked that.
  const std::string folder_slash = folder.back() == '/' ? folder : folder + "/";
  if (!WriteTraceParameter(kTrgKindRealTime, folder_slash.c_str(), &t.para)) return mqd9::IDS_HTM_TRIGGER_WRITE_FAILED;
  std::uint16_t answer = 0;
  if (TrgTraceCtrl(1, kTrgKindRealTime, &answer) != 0) return mqd9::IDS_HTM_START_FAILED;
  return 0;
}

// The run under way: the window says so, the stations are locked, the record
// named, and the trace thread reads the amplifier's samples. False when the
// thread did not start (it said why); the run is undone then.
bool CRtmView::BeginRecording() {
  SRtmTrace_Data& t = T();
  SetStatus(mqd9::IDS_TRACE_STATUS_RUNNING);
  UpdateWaveNames();
  // State, station lock and status are set before the thread is started, and the failure branch
  // below takes back these three and closes the link. A new step placed before the start needs its
  // undoing there too.
  t.state = 1;
  RtmStationLock(true);
  if (CRtmDoc* doc = GetRtmDoc())
    if (fw::CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(doc->GetFrameTitle().c_str());
  m_bTrgMarked = 0;
  t.header.trigger_found = 0;
  PrdSetText(t.record.name, "R1");
  // The digital records are emptied whether or not this run has digital rows, so none of the
  // earlier run's lines remain.
  t.digitalData = STrgDigital_Data{};
  t.digitalGlitch = STrgDigital_Data{};
  PrdSetText(t.digitalData.name, "R1");
  PrdSetText(t.digitalGlitch.name, "R1");
  const int mode = TransferMode();
  m_nTimeAxisMs = static_cast<std::int32_t>(GetTimeAxisWidth());
  const bool digital = t.config.digital_count > 0;
  // Without digital rows the engine gets null for both digital records. The records and the
  // monitor block lie in the shared trace state, so they outlive this call.
  if (!TrgRealTimeTrace(-1, 0, &t.record, digital ? &t.digitalData : nullptr, digital ? &t.digitalGlitch : nullptr,
                        t.monitorBlock, t.engineBlock, 0, 0, 0, mode, static_cast<std::uint16_t>(m_nTimeAxisMs))) {
    ShowErrorCode(getErrStatus());
    CloseTraceLink();
    SetStatus(mqd9::IDS_TRACE_STATUS_STARTED);
    t.state = 0;
    RtmStationLock(false);
    return false;
  }
  m_bFirstDisplay = 1;
  // The period is at least 1 ms, also for a pollMs of 0 or less.
  SetTimer(kPollTimer, static_cast<fw::UINT>(std::max<int>(1, t.pollMs)));
  t.firstStart = 1;
  // Counts 1..100 and then begins again at 1, so 0 is seen only before the first run.
  t.runCount = t.runCount >= kRtmRunCountMax ? 1 : t.runCount + 1;
  return true;
}

// The timer stops first so that no Poll interferes, then the amplifier is told while the link is
// still open, then the thread is stopped and its last samples taken. Only after that are the
// digital lines separated and the header filled, as both depend on the final count.
void CRtmView::StopTrace() {
  SRtmTrace_Data& t = T();
  KillTimer(kPollTimer);
  LockChannelSettings(false);
  if (m_wndSelector.m_hWnd) m_wndSelector.ShowWindow(fw::SW_SHOW);
  if (m_wndIndicator.m_hWnd) m_wndIndicator.ShowWindow(fw::SW_HIDE);
  BlinkIndicator(1);
  // Neither idle nor running: StartStopTrace would not start a new trace from this state.
  t.state = 2;
  std::uint16_t answer = 0;
  const bool stopped = TrgTraceCtrl(0, kTrgKindRealTime, &answer) == 0;
  // If the amplifier does not confirm, the state and the station lock are given back at once, but
  // the rest still runs so that the recorded samples are kept.
  if (!stopped) {
    srvUieWarnBoxId(mqd9::IDS_HTM_ABORT_FAILED);
    t.state = 0;
    RtmStationLock(false);
  }
  // The thread's last block is taken: what was recorded so far stays on show.
  TrgEngine().StopThread();
  TrgEngine().TakeRealTime(&t.record);
  // The digital lines are cut out of the raw record, so the separation has to be repeated after
  // the last take or they would end earlier than the analogue samples.
  if (t.config.digital_count > 0 && t.record.count > 0)
    TrgDigitalMemSeparation(&t.record, kTrgChannels, &t.digitalData, &t.digitalGlitch);
  TakeSnapshot();
  if (m_bLinkOpen) CloseTraceLink();
  SetStatus(mqd9::IDS_TRACE_STATUS_STARTED);
  RtmRestoreSelections(t);
  if (HasSamples()) {
    SetTraceShown(true);
    UpdateScrollRanges();
  } else if (m_wndTraceBar.m_hWnd) {
    m_wndTraceBar.EnableWindow(false);
  }
  if (stopped) {
    t.state = 0;
    RtmStationLock(false);
  }
  FinishTraceHeader();
  SetPrintInfo();
  GRefresh(0);
  RtmActivity(false);
}

// ---- The poll -------------------------------------------------------------------------------------

void CRtmView::OnTimer(fw::UINT_PTR id) {
  BlinkIndicator(0);
  if (id == kPollTimer) Poll();
}

void CRtmView::Poll() {
  SRtmTrace_Data& t = T();
  // A tick that arrives after the link was closed does nothing.
  if (!m_bLinkOpen) return;
  // The thread publishes its last block before it tells that the trace is
  // complete: read before the take, a completion comes with every sample,
  // also when an earlier tick already took them all.
  const bool complete = (getTrgStatus(nullptr, nullptr) & kTrgComplete) != 0;
  // The blocks the engine's thread published since the last tick.
  TrgEngine().TakeRealTime(&t.record);
  m_wTrgSts = getTrgStatus(&m_wTrgCh, &m_wTrgPos);
  // While the engine is moving the samples their positions are not settled, so this tick draws
  // nothing. The count is forgotten because after the move it may be the same although the samples
  // differ.
  if (m_wTrgSts & kTrgShifting) {
    m_nLastCount = 0;
    return;
  }
  if (m_wTrgSts & kTrgShifted) m_nLastCount = 0;
  m_wTrcSts = getStatus();
  // Tested before the check for new samples, since a failed trace may deliver none and would
  // otherwise just wait.
  if (m_wTrcSts & kRtmErrorBits) {
    ErrorEnding();
    return;
  }
  const TRACE_CHANNEL_CONFIG& c = t.config;
  // An unchanged count means nothing to draw, unless the trace is complete: then the tick must go
  // on to reach EndTrace even without a new sample.
  if (c.analog_count + c.digital_count > 0 && t.record.count == m_nLastCount && !complete) {
    srvPrd_Wait_Msec(kRtmIdleWaitMs);
    return;
  }
  m_nLastCount = t.record.count;
  SetTraceShown(true);
  // The digital records are rebuilt from the whole record before anything is drawn, so both kinds
  // reach the graph with the same samples.
  if (c.digital_count > 0 && !TrgDigitalMemSeparation(&t.record, kTrgChannels, &t.digitalData, &t.digitalGlitch)) {
    StopPolling();
    srvUieWarnBoxId(mqd9::IDS_HTM_DIGITAL_READ_FAILED);
    ReleaseRun();
    return;
  }
  std::uint16_t channel = 0, position = 0;
  std::uint16_t status = getTrgStatus(&channel, &position);
  // The trigger is marked once a run; m_bTrgMarked is cleared again in BeginRecording. A digital
  // trigger or channel 0 gives the graph channel 0 and leaves the header's trigger channel as it
  // was.
  if ((status & kTrgFound) && !m_bTrgMarked) {
    GSet(g::kTriggerPosition, TraceInt(position));
    const bool analog = (status & kTrgDigital) == 0 && channel > 0;
    GSet(g::kTriggerChannel, TraceInt(analog ? channel : 0));
    if (analog) t.header.trigger_channel = static_cast<std::int16_t>(channel);
    m_bTrgMarked = 1;
    t.header.trigger_found = 1;
    t.header.trigger_index = position;
  }
  if (complete) {
    EndTrace();
    return;
  }
  UpdateGraphData();
  UpdateDisplayStart();
}

void CRtmView::EndTrace() {
  SRtmTrace_Data& t = T();
  if (m_wndStartStop.m_hWnd && m_wndStartStop.m_bPressed) {
    m_wndStartStop.m_bPressed = 0;
    m_wndStartStop.Invalidate();
  }
  // Completion makes Poll skip its own graph update, so a record that ends while the first display
  // is still due is handed to the graph here.
  if (m_bFirstDisplay) UpdateGraphData();
  RtmRestoreSelections(t);
  BlinkIndicator(1);
  StopPolling();
  std::uint16_t channel = 0, position = 0;
  getTrgStatus(&channel, &position);
  // Trimmed before the scroll ranges and the header are set, as both take their size from the
  // record's count.
  TrimToTrigger(position, t.config.post_trigger);
  srvUieWarnBoxId(mqd9::IDS_RTM_POST_TRIGGER_DONE);
  t.state = 0;
  RtmStationLock(false);
  SetStatus(mqd9::IDS_TRACE_STATUS_STARTED);
  std::uint16_t answer = 0;
  // The stop command needs the link, so it goes out before the link is closed. A failure is
  // reported, but the ending goes on.
  if (TrgTraceCtrl(0, kTrgKindRealTime, &answer) != 0) srvUieWarnBoxId(mqd9::IDS_HTM_STOP_FAILED);
  if (m_bLinkOpen) CloseTraceLink();
  if (HasSamples()) UpdateScrollRanges();
  else if (m_wndTraceBar.m_hWnd) m_wndTraceBar.EnableWindow(false);
  FinishTraceHeader();
  SetPrintInfo();
  TakeSnapshot();
  GRefresh(0);
  RtmActivity(false);
}

// Turns the engine's status bits into one message and then releases the run. In state 0 there is
// no run to report, so only the release is done.
void CRtmView::ErrorEnding() {
  SRtmTrace_Data& t = T();
  StopPolling();
  if (t.state != 0) {
    const std::uint16_t bits = m_wTrcSts;
    // Both error bits together mean that the engine holds a detailed code; 0x8000 alone gives
    // status 2 and 0x4000 alone status 3. A status of 0xD000 replaces that by 13 and goes through
    // StopTrace, which keeps the samples recorded so far.
    int code = (bits & kRtmErrorBits) == kRtmErrorBits ? getErrStatus() : (bits & 0x8000) ? 2 : 3;
    const bool stop = (bits & kRtmStopBits) == kRtmStopBits;
    if (stop) {
      code = 13;
      StopTrace();
    }
    srvUieWarnBox(RtmStatusText(code).c_str());
    if (stop) {
      TakeSnapshot();
      if (m_wndStartStop.m_hWnd) {
        m_wndStartStop.m_bPressed = 0;
        m_wndStartStop.Invalidate();
      }
    }
  }
  // Clears the two error bits and keeps the rest of the status, so the reported error does not
  // stay in m_wTrcSts.
  m_wTrcSts = static_cast<std::uint16_t>(m_wTrcSts & 0x3FFF);
  ReleaseRun();
}
