// The historical acquisition: START with its checks and give-ups, STOP, the
// re-read of the trace the amplifier holds, the worker that reads it, the
// completion on the user-interface thread with the display of new data, the
// end of a run (normal mode arms again), the status timer and the print
// information of a completed trace.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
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
#include "traces/htm_view.h"
#include "traces/param_snapshot.h"
#include "uikit/uie_settings.h"

namespace g = ocx::graph;

namespace {

constexpr std::uint8_t kStationLockBit = 0x04;
constexpr const char* kSnapshotFile = "zHstSnd.txt";
constexpr int kParamAnswerRoom = 128;
constexpr std::uint8_t kStoredTraceBit = 0x10;
// Statuses from this value up are engine errors; DisplayNewData strips the two top bits and shows
// the remaining two bytes as separate numbers.
constexpr std::uint16_t kEngineStatusError = 0x4000;

// The flag is a plain integer in the shared trace data, but the worker reads it while the
// user-interface thread may be writing it. Both sides have to go through this atomic view for as
// long as a worker can be running.
std::atomic_ref<std::int32_t> StopFlag(SHtmTrace_Data& t) { return std::atomic_ref<std::int32_t>(t.stopRequested); }

// The three station dialogs are locked and released together under the same bit, so a run cannot
// leave one of them in a different state from the others.
void SetStationLock(bool on) {
  CUieAmpIDSelDlg::SetLock(kStationLockBit, on);
  CUieAmpSearchDlg::SetLock(kStationLockBit, on);
  CUieAmpNameDlg::SetLock(kStationLockBit, on);
}

}  // namespace

void CHtmView::ReleaseStationLock() { SetStationLock(false); }

namespace {

void Warn(int id) { srvUieWarnBoxId(static_cast<fw::UINT>(id)); }

std::string StatusText(int status) { return srvPrd_ErrMsg_Text(static_cast<OncStatus>(status)); }

}  // namespace

// ---- The link ---------------------------------------------------------------------------------

bool CHtmView::OpenLink() {
  // The link flag is set on success only, and the other methods use it to decide whether there is
  // something to close. A failure has already been shown here, which is why callers give up with
  // message 0 and no text.
  const int status = TrgNetOpen();
  if (status == 0) {
    m_bLinkOpen = true;
    return true;
  }
  srvUieWarnBox(StatusText(status).c_str());
  return false;
}

void CHtmView::CloseLink() {
  TrgNetClose();
  m_bLinkOpen = false;
}

// Common exit of START and re-read for a run that never began. A message id wins over the text;
// with id 0 and an empty text it stays silent. Both callers use it before BeginRun, so it has no
// run state or station lock to undo. The 0 it returns is StartStop's own "not started" result, so
// that method can return the call directly.
int CHtmView::GiveUp(int message, const std::string& text) {
  if (message) Warn(message);
  else if (!text.empty()) srvUieWarnBox(text.c_str());
  if (m_bLinkOpen) CloseLink();
  // Only the bit of the historical trace is cleared; the activity bits of other users of the word
  // stay as they are.
  gwCommActivity = static_cast<std::uint16_t>(gwCommActivity & ~kCommHistoricalTrace);
  if (m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 0;
    m_wndStartStop.Invalidate();
  }
  return 0;
}

// The amplifier type and the series check of START and re-read: false with the message to show.
bool CHtmView::CheckAmplifier(std::string& message) {
  // The identity is read from the amplifier, so the link must be open before this is called. The
  // message is filled on failure only.
  SPrdAmpIdentity_Data identity{};
  if (const std::uint16_t status = readSysCondition(&identity); status != 0) {
    message = StatusText(status);
    return false;
  }
  m_strAmpType = PrdGetText(identity.AmpModel);
  // The series flag is text holding a hexadecimal number: "10" becomes 16. Text without a leading
  // hexadecimal number becomes 0.
  const int flag = static_cast<int>(std::strtol(PrdGetText(identity.SeriesFlag).c_str(), nullptr, 16));
  if (!srvPrd_AmpCode_Chk(identity.SeriesCode, flag)) {
    message = StatusText(-22);
    return false;
  }
  return true;
}

// Written only when the Scp setting is not 0, and off by default. Despite its .txt name the file
// is the raw memory image of the parameter block. The result of the write is ignored, so a failed
// snapshot does not hold up a run.
void CHtmView::WriteSnapshotBlock(const std::string& folder) {
  if (srvUieIniIntGet("Motiq", "Scp", 0) == 0) return;
  win::WriteFileAtomic(win::PathJoin(folder, kSnapshotFile),
                       std::string_view(reinterpret_cast<const char*>(&T().para), sizeof T().para));
}

// ---- START ------------------------------------------------------------------------------------

int CHtmView::StartStop() {
  // One button serves both directions: any state but 0 goes to Stop, which itself acts only in
  // state 1, so a press while the run is already stopping changes nothing. The result is 1 for a
  // started or stopped run and 0 after GiveUp; EndOfRun relies on that when it arms the next run.
  SHtmTrace_Data& t = T();
  if (t.state != 0) {
    Stop();
    return 1;
  }
  // Marked before the checks begin. From here a failing path has to leave through GiveUp, or the
  // bit would stay set with no run behind it.
  gwCommActivity = static_cast<std::uint16_t>(gwCommActivity | kCommHistoricalTrace);
  std::string folder = srvUieModuleFolder();
  if (folder.empty()) return GiveUp(mqd9::IDS_HTM_PARAMS_SAVE_FAILED);
  if (m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 1;
    m_wndStartStop.Invalidate();
  }
  if (m_wndStatus.m_hWnd) m_wndStatus.SetSel(0, -1);
  const TRACE_CHANNEL_CONFIG& c = t.config;
  // The counts are signed and each is checked for itself, because the sum alone would let -1 and 5
  // pass as 4.
  const int a = c.analog_count, d = c.digital_count;
  // The amplifier records five channels at most, analogue and digital together.
  if (a < 0 || d < 0 || a > kTraceAnalogMax || d > kTraceDigitalMax || a + d > kHtmTraceChannels)
    return GiveUp(mqd9::IDS_HTM_CHANNEL_COUNT_ERROR);
  // The parameter block has a single field for the trigger source, so an analogue and a digital
  // trigger cannot both be sent. All rows are looked at, not just the first a + d.
  bool analog_trigger = false, digital_trigger = false;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    if (c.trigger_flag[row] == 0) continue;
    if (c.kind[row] == kTraceChannelAnalog) analog_trigger = true;
    if (c.kind[row] == kTraceChannelDigital) digital_trigger = true;
  }
  if (analog_trigger && digital_trigger) return GiveUp(mqd9::IDS_HTM_TRIGGER_BOTH_KINDS);
  if (a + d == 0) return GiveUp(mqd9::IDS_HTM_NO_CHANNEL);

  // Kept before the cursors are zeroed below, for OnTraceDone to put back: slots 0 to 2 hold the
  // page's choices, 3 to 6 the four cursor positions. Without a page the first three are -1, which
  // OnTraceDone replaces by its default selection.
  t.savedSelection[0] = m_pCurrent ? m_pCurrent->CursorKind() : -1;
  t.savedSelection[1] = m_pCurrent ? m_pCurrent->MovedCursor() : -1;
  t.savedSelection[2] = m_pCurrent ? m_pCurrent->Channel() : -1;
  t.savedSelection[3] = m_nVCursorA;
  t.savedSelection[4] = m_nVCursorB;
  t.savedSelection[5] = m_nHCursorA;
  t.savedSelection[6] = m_nHCursorB;
  if (HasSamples() || t.refRecord.count > 0) {
    m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
    GSet(g::kVCursorXA, fw::Variant(0.0f));
    GSet(g::kVCursorXB, fw::Variant(0.0f));
    GSet(g::kHCursorPosA, fw::Variant(std::int32_t{0}));
    GSet(g::kHCursorPosB, fw::Variant(std::int32_t{0}));
    GRefresh(1);
  }
  // DisplayNewData ignores a trace that is not longer than the last one shown, so without this
  // reset a second trace of equal length would never be displayed.
  m_nLastShown = 0;
  ApplyColours();
  folder = srvUieModuleFolder();
  if (folder.empty()) {
    char text[512];
    std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_HTM_TRIGGER_FILE_MISSING).c_str(), folder.c_str());
    return GiveUp(0, text);
  }
  // A link left open is closed first, so that each run has one open and one close of its own.
  if (m_bLinkOpen) CloseLink();
  if (!OpenLink()) return GiveUp(0);
  std::string message;
  if (!CheckAmplifier(message)) return GiveUp(0, message);
  ReadPositionUnit();
  WriteSourceInf();
  TraceStop();
  // The block is rebuilt from the configuration before its two users: the snapshot file and the
  // parameter write both take t.para as it stands.
  BuildParaBlock();
  WriteSnapshotBlock(folder);
  if (!WriteTraceParameter(kTrgKindHistorical, folder.c_str(), &t.para)) return GiveUp(mqd9::IDS_HTM_TRIGGER_WRITE_FAILED);
  std::uint16_t answer = 0;
  // Control code 1 starts the trace, and 0, used by Stop and EndOfRun, ends it. The parameters
  // have to be written before this order.
  if (TrgTraceCtrl(1, kTrgKindHistorical, &answer) != 0) return GiveUp(mqd9::IDS_HTM_START_FAILED);
  // Tells EndOfRun that this run still needs its stop order.
  stop_sent_ = false;
  BeginRun();
  if (m_wndStatus.m_hWnd) m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_HTM_STATE_WAITING).c_str());
  // -1 takes the old trigger mark away until DisplayNewData or Stop has a new position.
  GSet(g::kTriggerPosition, fw::Variant(std::int32_t{-1}));
  GRefresh(0);
  // A single run clears the old trace at once. In repeat mode it stays visible while the amplifier
  // waits, and DisplayNewData replaces it when new data has come.
  if (t.repeatMode == 0) {
    ShowCurrentTrace(false);
    GRefresh(1);
    if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
    if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  }
  // Comes after BeginRun, because the worker is given the record name that is set there, and the
  // configuration copied here is the one a failed run goes back to.
  StartWorker();
  SetTimer(kStatusTimer, 500);
  return 1;
}

// What START and re-read share once the amplifier took the block.
void CHtmView::BeginRun() {
  // From here the run is live: state 1 makes the next press of the button a stop, and the station
  // dialogs stay locked until EndOfRun.
  SHtmTrace_Data& t = T();
  SetWaveNames();
  t.state = 1;
  SetStationLock(true);
  // The caption is set once for a whole series of repeated runs; EndOfRun clears the mark when the
  // series ends.
  if (!t.captionSet) {
    if (CHtmDoc* doc = GetHtmDoc())
      if (fw::CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(doc->GetFrameTitle().c_str());
    t.captionSet = 1;
  }
  // StartWorker copies this name for the engine's read, so it must be set before the worker
  // starts.
  PrdSetText(t.record.name, "S1");
  PrdSetText(t.digitalData.name, "S1");
  PrdSetText(t.digitalGlitch.name, "S1");
  // The time of the last sample: the axis length less one sampling period. An axis of 1000 ms
  // sampled at 0.1 ms ends at 999.9 ms.
  m_fStopTime = TimeAxisMs() - HtmSamplingMs(t.config.sampling_code);
}

// ---- STOP -------------------------------------------------------------------------------------

void CHtmView::Stop() {
  // Asks the run to end but does not wait for it. State 2 lasts until the worker's message reaches
  // OnTraceDone, and EndOfRun then sets 0. A second call during that time returns at once.
  SHtmTrace_Data& t = T();
  if (t.state != 1) return;
  // Raised before the stop order is sent, so that a worker whose read ends empty because of that
  // order already sees it and reports a stop rather than a read.
  StopFlag(t).store(1);
  // The position comes from the last poll of the status timer; bit 0 says that a trigger was
  // found.
  if (m_nTrgStatus & 0x0001) GSet(g::kTriggerPosition, fw::Variant(static_cast<std::int32_t>(m_nTrgPosition)));
  t.state = 2;
  std::uint16_t answer = 0;
  if (TrgTraceCtrl(0, kTrgKindHistorical, &answer) != 0) Warn(mqd9::IDS_HTM_ABORT_FAILED);
  // Set even when the order failed and was warned about, so that EndOfRun does not send a second
  // one.
  stop_sent_ = true;
  if (m_wndStatus.m_hWnd) m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_STARTED).c_str());
  if (HasSamples() || t.repeatMode == 1) SetScrollRanges();
  else if (m_wndTraceBar.m_hWnd) m_wndTraceBar.EnableWindow(false);
}

// ---- Re-read ----------------------------------------------------------------------------------

void CHtmView::ReRead() {
  // Takes over the trace the amplifier already holds: its parameters are read first and turned
  // into the configuration, then the samples come through the same worker as after START. A call
  // during a run stops that run instead, and one during state 2 is ignored.
  SHtmTrace_Data& t = T();
  if (t.state == 1) {
    Stop();
    return;
  }
  if (t.state != 0) return;
  gwCommActivity = static_cast<std::uint16_t>(gwCommActivity | kCommHistoricalTrace);
  const std::string folder = srvUieModuleFolder();
  if (folder.empty()) {
    GiveUp(mqd9::IDS_HTM_PARAMS_SAVE_FAILED);
    return;
  }
  if (m_wndStartStop.m_hWnd) {
    m_wndStartStop.m_bPressed = 1;
    m_wndStartStop.Invalidate();
  }
  if (m_wndStatus.m_hWnd) m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_TRACE_STATUS_RUNNING).c_str());
  m_nLastShown = 0;
  ApplyColours();
  if (m_bLinkOpen) CloseLink();
  if (!OpenLink()) {
    GiveUp(0);
    return;
  }
  std::string message;
  if (!CheckAmplifier(message)) {
    GiveUp(0, message);
    return;
  }
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  std::uint8_t answer[kParamAnswerRoom] = {};
  const OncStatus status = Onc_TracePara_Rd7(station, qli_rec::kTraceReadData, answer);
  if (status != kOncSuccess) {
    GiveUp(0, StatusText(status));
    return;
  }
  // This bit in the answer's second byte says that a trace is stored. Without it there is nothing
  // to read, and the current configuration is still untouched.
  if (!(answer[1] & kStoredTraceBit)) {
    GiveUp(mqd9::IDS_HTM_NO_DATA);
    return;
  }
  STrsPara_Data& b = t.para;
  // The words are taken one by one through the record's accessor, because the answer is a byte
  // buffer and not a block in memory order.
  for (int w = 0; w < qli_rec::kTraceWords; ++w) b.word[w] = qli_rec::TraceReadWord(answer, w);
  // The order matters: the amplifier's block becomes the configuration first, and only then is the
  // block built again from it. BuildParaBlock starts by clearing t.para, so the other way round
  // would lose what was just read.
  ParaBlockToConfig();
  t.appliedConfig = t.config;
  WriteSourceInf();
  BuildParaBlock();
  WriteSnapshotBlock(folder);
  if (!WriteTraceParameter(kTrgKindHistorical, folder.c_str(), &t.para)) {
    GiveUp(mqd9::IDS_HTM_TRIGGER_WRITE_FAILED);
    return;
  }
  // No start order is sent here, since the trace is already recorded and only has to be fetched.
  // EndOfRun still sends the stop order, as after START.
  stop_sent_ = false;
  BeginRun();
  if (HasSamples() || t.refRecord.count > 0) {
    for (fw::DISPID id : {g::kVCursorShownA, g::kVCursorShownB, g::kHCursorShownA, g::kHCursorShownB})
      GSet(id, fw::Variant(false));
    m_nVCursorA = m_nVCursorB = m_nHCursorA = m_nHCursorB = 0;
  }
  GSet(g::kTriggerPosition, fw::Variant(std::int32_t{-1}));
  GRefresh(0);
  if (t.repeatMode == 0) {
    ShowCurrentTrace(false);
    if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
    if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  }
  StartWorker();
  SetTimer(kStatusTimer, 500);
  // The display settings the block does not carry come from the graph and the page.
  TRACE_CHANNEL_CONFIG& c = t.config;
  // Configuration and file header are written together here and below, so that the two do not
  // drift apart.
  for (int i = 0; i < kTraceAnalogMax; ++i) {
    const std::int32_t div = GGet(g::kDiv[static_cast<std::size_t>(i)]).ToLong();
    c.y_division[i] = div;
    t.header.config.y_division[i] = div;
  }
  for (int i = 0; i < kTraceChannelRows; ++i) {
    const auto pos = static_cast<std::int16_t>(GGet(g::kPosition[static_cast<std::size_t>(i)]).ToLong());
    c.position[i] = pos;
    t.header.config.position[i] = pos;
  }
  if (m_pMonSetting && m_pMonSetting->m_hWnd) {
    // The list answers -1 when nothing is selected; the time axis then keeps the code it has.
    const int axis = static_cast<int>(m_pMonSetting->SendDlgItemMessage(mqd9::IDC_HTM_TIME_AXIS, fw::CB_GETCURSEL, 0, 0));
    if (axis >= 0) {
      c.time_axis_code = static_cast<std::int16_t>(axis);
      t.header.config.time_axis_code = c.time_axis_code;
    }
    m_pMonSetting->Refresh();
  }
  FillChannelGrid(-1, -1);
}

// ---- The worker -------------------------------------------------------------------------------

void CHtmView::StartWorker() {
  SHtmTrace_Data& t = T();
  // The read fills the engine's own buffer and the worker's snapshot, never
  // the record the graph and the pages show: the completion takes the new
  // trace over, and a stopped or failed run keeps the one shown.
  run_config_ = t.config;
  // Copies of the configuration and header as the run finds them, for RestoreRunStart.
  run_header_ = t.header;
  // An earlier worker has to be finished first, since both would write the same snapshot and
  // engine buffer.
  if (worker_.Joinable()) worker_.Join();
  // The window handle and the name are copied, so the worker reads neither the view's members nor
  // the record. The trace data and the snapshot are only referred to and must outlive the worker;
  // OnTraceDone joins it.
  const fw::HWND hwnd = m_hWnd;
  const std::string name = PrdGetText(t.record.name);
  TRACE_FILE_HEADER* snapshot = &snapshot_;
  worker_ = win::WorkerThread([&t, hwnd, name, snapshot] {
    CTrgAcs& e = TrgEngine();
    const int ok = e.ReadHistorical(kTrgKindHistorical, name.c_str());
    // A successful call can still bring no samples. With a stop requested that counts as stopped;
    // without one it stays a read with count 0. Samples that did arrive count as a read even after
    // a stop.
    const bool read = ok && e.HistoricalCount() > 0;
    fw::WPARAM result = kDoneRead;
    fw::LPARAM error = 0;
    if (!ok) {
      result = kDoneFailed;
      // The error is fetched here, right after the failing call, and travels with the message.
      error = getErrStatus();
    } else if (!read && StopFlag(t).load()) {
      result = kDoneStopped;
    }
    // The snapshot belongs to the run: a line that fails there fails the run,
    // though every sample had come.
    if (result == kDoneRead)
      if (const std::int16_t status = srvUieParamSnapshot(*snapshot); status != 0) {
        result = kDoneFailed;
        error = status;
      }
    // The worker touches no window itself. It posts its result, and the record, the graph and the
    // pages are changed by OnTraceDone on the window's own thread.
    win::PostMessage(hwnd, kTraceDoneMessage, result, error);
  });
}

// A run that brought nothing: the configuration and the header as the run
// found them (the record was never touched), the graph over them again.
void CHtmView::RestoreRunStart() {
  SHtmTrace_Data& t = T();
  t.config = run_config_;
  t.header = run_header_;
  SetupGraph(true);
}

// The completed read into the record the graph and the pages read, with its parameter snapshot.
bool CHtmView::TakeRead() {
  SHtmTrace_Data& t = T();
  // This is the point where the shown record changes. If the engine refuses, nothing has been
  // altered yet and OnTraceDone treats the run as failed.
  if (!TrgEngine().TakeHistorical(&t.record)) return false;
  // Only the parameters of the snapshot are taken; the rest of the header belongs to the view and
  // is filled in by OnTraceDone.
  std::memcpy(static_cast<void*>(t.header.params), snapshot_.params, sizeof t.header.params);
  t.ShowParams(t.header.params);
  return true;
}

fw::LRESULT CHtmView::OnTraceDone(fw::WPARAM result, fw::LPARAM error) {
  // Posting the message is the worker's last act, so the wait is short. After it the snapshot and
  // the engine's buffer have no second user.
  if (worker_.Joinable()) worker_.Join();
  SHtmTrace_Data& t = T();
  run_failed_ = false;
  // Done before the branches, so that a read that cannot be taken over goes the same way as one
  // that failed in the worker.
  if (result == kDoneRead && !TakeRead()) {
    result = kDoneFailed;
    error = getErrStatus();
  }
  if (result == kDoneStopped) {
    // Nothing was read after the stop: the previous trace stays as it was.
    RestoreRunStart();
    m_nVCursorA = t.savedSelection[3];
    m_nVCursorB = t.savedSelection[4];
    m_nHCursorA = t.savedSelection[5];
    m_nHCursorB = t.savedSelection[6];
    if (m_pCurrent) m_pCurrent->Refresh();
  } else if (result == kDoneRead) {
    // Must come before the header is filled: it splits the digital samples, and the data count
    // below is read from that result.
    DisplayNewData();
    UpdateCursorValues(0);
    TRACE_FILE_HEADER& h = t.header;
    h.format = 1;
    h.trace_type = 0;
    h.bank_failure = 0;
    // With digital lines the length is that of the split digital record, otherwise that of the
    // analogue one.
    h.data_count = t.config.digital_count > 0 ? t.digitalData.count : t.record.count;
    h.config = t.config;
    if (m_wndTraceBar.m_hWnd) m_wndTraceBar.SetScrollPos(0);
    m_nScrollStart = 0;
    MoveVCursorA(t.savedSelection[3]);
    MoveVCursorB(t.savedSelection[4]);
    MoveHCursorA(t.savedSelection[5]);
    MoveHCursorB(t.savedSelection[6]);
    // The selections go back into the page; none chosen becomes vertical A and B, A moving, CH-1.
    if (t.savedSelection[0] < 0) {
      t.savedSelection[0] = kCursorKindVAB;
      t.savedSelection[1] = kMovedA;
      t.savedSelection[2] = 0;
    }
    if (m_pCurrent) m_pCurrent->Refresh();
    GRefresh(1);
  } else {
    // A failed read keeps the trace shown before the run, in either mode.
    run_failed_ = true;
    if (error != 0) {
      // After a stop request a failing read is no news to the user, so no box is shown.
      if (!StopFlag(t).load()) srvUieWarnBox(StatusText(static_cast<int>(error)).c_str());
      // The failure is turned into a stop, so that EndOfRun does not arm the next run in repeat
      // mode and bring the same error again and again.
      StopFlag(t).store(1);
    }
    RestoreRunStart();
    // START hid the old trace in single mode; it is shown again if there is one.
    ShowCurrentTrace(HasSamples());
    GRefresh(1);
  }
  // Runs last for all three results: it clears the stop flag that the branches above still read,
  // and it may start the next run.
  EndOfRun();
  return 0;
}

void CHtmView::DisplayNewData() {
  SHtmTrace_Data& t = T();
  if (m_wndStartStop.m_hWnd) m_wndStartStop.m_bPressed = 1;
  // Refreshes the members that Stop and the status timer use as well.
  m_nTrgStatus = getTrgStatus(&m_nTrgChannel, &m_nTrgPosition);
  std::uint16_t status = getStatus();
  if (status >= kEngineStatusError) {
    TraceStop();
    // What is left is two bytes shown as separate numbers: 0x4105 becomes 0x0105 and is printed as
    // 5 and 1.
    status &= 0x3FFF;
    if (t.state != 0) {
      char text[512];
      std::snprintf(text, sizeof text, fw::LoadString(mqd9::IDS_HTM_ENGINE_ERROR).c_str(), StatusText(3).c_str(),
                    status & 0xFF, status >> 8);
      srvUieWarnBox(text);
    }
    return;
  }
  const bool channels = t.config.analog_count + t.config.digital_count > 0;
  const std::uint32_t count = t.record.count;
  // Nothing new has come. As START sets the mark to 0, an empty trace also ends here, before the
  // trigger and the graph are touched.
  if (channels && count <= m_nLastShown) return;
  m_nLastShown = count;
  // The digital lines are recorded together as one channel, the one numbered kTrgChannels; this
  // splits them into their data and their glitches.
  if (t.config.digital_count > 0 &&
      !TrgDigitalMemSeparation(&t.record, kTrgChannels, &t.digitalData, &t.digitalGlitch)) {
    Warn(mqd9::IDS_HTM_DIGITAL_READ_FAILED);
    return;
  }
  std::uint16_t channel = 0, position = 0;
  const std::uint16_t trg = getTrgStatus(&channel, &position);
  t.savedTrigger.status = trg;
  t.savedTrigger.position = position;
  t.savedTrigger.channel = static_cast<std::int16_t>(channel);
  if (trg & 0x0001) {
    // Bit 15, the sign bit, marks a digital trigger: 0x0001 is analogue, 0x8001 digital. A digital
    // trigger is given to the graph as channel 0 and leaves the header's channel unchanged.
    const bool analog = static_cast<std::int16_t>(trg) >= 0;
    GSet(g::kTriggerPosition, fw::Variant(static_cast<std::int32_t>(position)));
    GSet(g::kTriggerChannel, fw::Variant(static_cast<std::int32_t>(analog && channel >= 1 ? channel : 0)));
    t.header.trigger_found = 1;
    t.header.trigger_index = position;
    if (analog) t.header.trigger_channel = static_cast<std::int16_t>(channel);
  }
  // In repeat mode the previous trace is still on the graph, so it is taken away before the new
  // one is drawn.
  if (t.repeatMode == 1) {
    ShowCurrentTrace(false);
    GRefresh(1);
  }
  ShowCurrentTrace(true);
  SetupGraph(false);
  if (HasSamples()) SetScrollRanges();
  else if (m_wndTraceBar.m_hWnd) m_wndTraceBar.EnableWindow(false);
}

// ---- The end of a run -------------------------------------------------------------------------

void CHtmView::SetRunPrintInfo() {
  // Asks the amplifier once more for its type, so it has to run while the link is open. If that
  // fails, the print information of the previous trace stays.
  SHtmTrace_Data& t = T();
  SPrdAmpIdentity_Data identity{};
  if (const std::uint16_t status = readSysCondition(&identity); status != 0) {
    srvUieWarnBox(StatusText(status).c_str());
    return;
  }
  const std::string type = PrdGetText(identity.AmpModel);
  setWaveInfForPrintMcnType(kTrgKindHistorical, type.c_str());
  PrdSetText(t.header.amp_type, type);
  setWaveInfForPrintFileName(kTrgKindHistorical, fw::LoadString(mqd9::IDS_TRACE_UNTITLED).c_str());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[128] = {};
  // If the local time cannot be had, the stamp stays an empty string.
  if (localtime_r(&now, &local))
    std::strftime(stamp, sizeof stamp, fw::LoadString(mqd9::IDS_TRACE_TIME_STAMP_FORMAT).c_str(), &local);
  setWaveInfForPrintTimeStamp(kTrgKindHistorical, stamp);
  char axis[32], sampling[32];
  std::snprintf(axis, sizeof axis, "%.1f[ms]", TimeAxisMs());
  std::snprintf(sampling, sizeof sampling, "%.3f[ms]", HtmSamplingMs(t.config.sampling_code));
  setWaveInfForPrintGraph(kTrgKindHistorical, axis, sampling, t.config.edge);
  SetPrintTriggerInfo();
}

void CHtmView::EndOfRun() {
  SHtmTrace_Data& t = T();
  // First of all, so that no tick puts the "receiving" text over the final state.
  KillTimer(kStatusTimer);
  const bool single = t.repeatMode == 0;
  // Mode and stop request are read now, because the flag is cleared below and a new START may set
  // the mode again.
  const bool stopped = StopFlag(t).load() != 0;
  if (single) {
    SetGridColumnsGrey(false);
    if (m_pMonSetting && m_pMonSetting->m_hWnd) m_pMonSetting->EnableInputs(0);
    if (m_wndSelector.m_hWnd) m_wndSelector.ShowWindow(fw::SW_SHOW);
    if (m_wndStatusIcon.m_hWnd) {
      m_wndStatusIcon.ShowWindow(fw::SW_HIDE);
      m_wndStatusIcon.SetBitmap(&m_bmpIcon);
      m_bBlinkOn = false;
    }
  }
  // Copied and cleared before StartStop can begin another run, which must not inherit the failure.
  const bool failed = run_failed_;
  run_failed_ = false;
  // Samples alone prove nothing: a stopped or failed run keeps the previous trace, so HasSamples
  // may be true for old data.
  const bool completed = HasSamples() && !stopped && !failed;
  if (completed) {
    t.completedRead = 1;
    // Needs the link, which is closed further down.
    SetRunPrintInfo();
  }
  if (m_wndStatus.m_hWnd)
    m_wndStatus.SetWindowText(fw::LoadString(failed      ? mqd9::IDS_HTM_STATE_FAILED
                                             : completed ? mqd9::IDS_HTM_STATE_DONE
                                                         : mqd9::IDS_TRACE_STATUS_STARTED)
                                  .c_str());
  if (m_bLinkOpen) {
    std::uint16_t answer = 0;
    // Sent unless Stop has already done so. A failure is only warned about, and the link is closed
    // either way.
    if (!stop_sent_ && TrgTraceCtrl(0, kTrgKindHistorical, &answer) != 0) Warn(mqd9::IDS_HTM_STOP_FAILED);
    CloseLink();
  }
  // Must be 0 before StartStop is called below, which would otherwise take the call as a stop. The
  // flag in the next line is cleared for the same reason: the next worker reads it.
  t.state = 0;
  StopFlag(t).store(0);
  gwCommActivity = static_cast<std::uint16_t>(gwCommActivity & ~kCommHistoricalTrace);
  // A single or stopped run ends here and gives the station dialogs back. Otherwise repeat mode
  // arms the next run through StartStop; a 0 from it means that it gave up, and the button and run
  // controls go back to rest.
  if (single || stopped) {
    if (m_wndStartStop.m_hWnd) {
      m_wndStartStop.m_bPressed = 0;
      m_wndStartStop.Invalidate();
    }
    SetStationLock(false);
    t.captionSet = 0;
    if (!single) ShowRunControls(false);
  } else if (!StartStop()) {
    if (m_wndStartStop.m_hWnd) {
      m_wndStartStop.m_bPressed = 0;
      m_wndStartStop.Invalidate();
    }
    ShowRunControls(false);
  }
  if (m_pCurrent && m_pCurrent->m_hWnd) m_pCurrent->Refresh();
  if (m_pFft && m_pFft->m_hWnd) m_pFft->Refresh();
  if (m_pDisplayFit && m_pDisplayFit->m_hWnd) m_pDisplayFit->Refresh();
}

// ---- The status timer and the trigger lines ---------------------------------------------------

void CHtmView::OnTimer(fw::UINT_PTR id) {
  if (id != kStatusTimer) {
    fw::CFormView::OnTimer(id);
    return;
  }
  if (m_wndStatusIcon.m_hWnd) {
    m_bBlinkOn = !m_bBlinkOn;
    m_wndStatusIcon.SetBitmap(m_bBlinkOn ? &m_bmpBlink : &m_bmpIcon);
  }
  // The result is kept in the members, because Stop uses the last polled position for the trigger
  // mark.
  m_nTrgStatus = getTrgStatus(&m_nTrgChannel, &m_nTrgPosition);
  if ((m_nTrgStatus & 0x0001) && m_wndStatus.m_hWnd)
    m_wndStatus.SetWindowText(fw::LoadString(mqd9::IDS_HTM_STATE_RECEIVING).c_str());
}

// Passes each row's trigger settings to the print information. A level is given only for an
// analogue row that triggers; other rows get 0.
void CHtmView::SetPrintTriggerInfo() {
  TRACE_CHANNEL_CONFIG& c = T().config;
  for (int row = 0; row < kTraceChannelRows; ++row) {
    int level = 0;
    if (c.kind[row] == kTraceChannelAnalog && row < kTraceAnalogMax && c.trigger_flag[row] != 0) {
      level = c.trigger_level[row];
      c.print_trigger_value = c.trigger_level[row];
      std::string unit;
      // Called for the unit text alone; the converted value of 0 is dropped.
      if (const TRACE_SIGNAL_SOURCE* s = LookupSignalSource(c.source[row])) Channels().RawToPhysical(0, s->code, &unit, true);
      PrdSetText(c.print_trigger_unit, unit);
    }
    setWaveInfForPrintTrgInf(kTrgKindHistorical, row, c.kind[row], c.trigger_flag[row], c.edge[row], level,
                             c.print_trigger_value, PrdGetText(c.print_trigger_unit).c_str());
  }
  // The loop has changed the print fields of the configuration, so the header is brought level
  // with it.
  T().header.config = c;
}
