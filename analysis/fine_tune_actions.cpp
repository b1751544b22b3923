// The fine-tuning view's actions: the dispatcher, the completion, the four
// buttons, the start check, the worker thread, the group transfers and the
// analysis steps (analysis/fine_tune_view.h).
#include <cstdio>
#include <string>

#include "analysis/fine_calc.h"
#include "analysis/fine_tune_view.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/transaction.h"
#include "editors/prm_data_set.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/module_texts.h"
#include "onc/onc_manager.h"
#include "onc/station_dlgs.h"
#include "platform/fw/loop.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/ui_thread.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_settings.h"

using namespace fw;

namespace {

// CheckStart reads this item with the answer size below, and looks only at byte 7 of the answer.
constexpr int kFineTuneStartCheckItem = 358;
constexpr int kFineTuneStartCheckAnswer = 512;

}  // namespace

// ---- Dispatcher -------------------------------------------------------------------------------

void CFineTuneView::RequestAction(int a) {
  CFineTuneDoc* doc = GetDocument();
  if (!doc) return;
  // nAction keeps the action that is ending until the store near the end, so the completion can
  // still tell which one it was and whether it was stopped.
  const int running = nAction.load();
  // A start request while something runs becomes a stop, so pressing a button again ends the
  // action instead of queueing another.
  if (running != kActionIdle && a > 0) a = kActionStop;
  const bool stopped = running == kActionStop;
  switch (a) {
    case kActionAnalysis:
      ResetProgress(kAnalysisRange, "");
      doc->ResetAnalysis();
      doc->SetStep(FTSTEP_ANALYSING);
      break;
    case kActionAdjust:
      ResetProgress(kAdjustRange, "");
      doc->ResetAdjustment();
      doc->SetStep(FTSTEP_ADJUSTING);
      break;
    case kActionWrite: doc->SetStep(FTSTEP_WRITING); break;
    case kActionIdle: {
      // A stop takes precedence over an error code the worker may have set on its way out. An
      // empty text means there is nothing to show.
      const std::string text = FineTuneMessage(nLinkStatus, stopped ? kFineTuneStopped : nError);
      if (!text.empty()) srvUieMsgBox(text.c_str(), MB_OK);
      if (stopped || !bSucceeded) {
        // Starting an action set its running step, so one back is the state before the start and
        // one on is the finished state. This relies on the order of the step values.
        doc->SetStep(doc->nStep - 1);
        SetStatus(LoadString(mqd9::IDS_FINETUNE_STOPPED));
      } else {
        doc->SetStep(doc->nStep + 1);
        switch (running) {
          case kActionAnalysis:
            SetStatus(LoadString(mqd9::IDS_FINETUNE_EXCITATION_DONE));
            // ReadAnalysisResult has already placed the curves in the document, so the point count
            // can be raised before the graph is refreshed.
            doc->nResultPoints = CFineTuneDoc::kResponsePoints;
            doc->RefreshGraph();
            doc->LoadPatternParams();
            doc->FillRecommendRows(1);
            doc->Recommend();
            doc->FillResultRows(1);
            break;
          case kActionAdjust:
            SetStatus(LoadString(mqd9::IDS_FINETUNE_ADJUSTMENT_DONE));
            doc->FillResultRows(2);
            break;
          case kActionWrite:
            SetStatus(LoadString(mqd9::IDS_FINETUNE_RESULT_WRITTEN));
            doc->FillRecommendRows(1);
            doc->FillResultRows(1);
            srvUieMsgBoxId(mqd9::IDS_FINETUNE_PARAMS_WRITTEN, MB_OK | MB_ICONINFORMATION);
            break;
          default: break;
        }
      }
      break;
    }
    default: break;
  }
  // Stored before the event is set, because the worker reads nAction as soon as it wakes.
  nAction.store(a);
  doc->bRunning = a != kActionIdle;
  EnableControls();
  if (a > 0) {
    // Counted here and not in the worker: otherwise StopAction could see 0 between the event and
    // the worker waking, and return with an action about to start.
    busy_.fetch_add(1);
    command_event_.Set();
  }
}

// Handles the message the worker sends at the end of a command. The worker waits in SendMessage
// meanwhile, so its result fields do not change under the completion.
LRESULT CFineTuneView::OnActionDone(WPARAM, LPARAM) {
  RequestAction(kActionIdle);
  return 0;
}

// Returns only when busy_ is back to 0. It belongs on the UI thread, which has to keep handling
// messages: a plain wait would deadlock with a worker blocked in CallOnUiThread.
void CFineTuneView::StopAction() {
  if (!ActionRunning()) return;
  if (nAction.load() > 0) nAction.store(kActionStop);
  // The worker's calls onto this thread (its completion too) are handled while it ends.
  while (busy_.load() > 0)
    if (!PumpMessage()) WaitForQueuedWork(std::nullopt, 5);
}

// ---- Buttons ------------------------------------------------------------------------------------

void CFineTuneView::OnStartAnalysis() {
  // A press while the analysis runs asks it to stop, without the start
  // check: a refusing check would leave no way to stop it.
  if (nAction.load() != kActionIdle) {
    RequestAction(kActionAnalysis);
    return;
  }
  // The sign tells the kind of result: above 0 a text id to show, below 0 a link error to
  // translate, 0 free to start.
  const int r = CheckStart();
  if (r > 0) srvUieMsgBoxId(static_cast<UINT>(r), MB_OK);
  else if (r < 0) srvUieMsgBox(FineTuneMessage(r, 0).c_str(), MB_OK);
  else RequestAction(kActionAnalysis);
}

// Runs without CheckStart; the worker puts the stroke question before it calls Adjust.
void CFineTuneView::OnStartAdjust() { RequestAction(kActionAdjust); }
void CFineTuneView::OnWriteResults() { RequestAction(kActionWrite); }

// Writes directly on the calling thread and leaves nAction alone, so neither the step nor the
// completion is involved.
void CFineTuneView::OnWritePattern() {
  if (WriteParamsLocked(CFineTuneDoc::kGroupPattern)) {
    srvUieMsgBoxId(mqd9::IDS_FINETUNE_PARAMS_WRITTEN, MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string text = FineTuneMessage(nLinkStatus, 0);
  if (!text.empty()) srvUieMsgBox(text.c_str(), MB_OK);
}

// Opens the link just for the check. Once it is open, every path runs through CloseLink, so the
// port is free again before the action starts.
int CFineTuneView::CheckStart() {
  const int open = OpenLink();
  if (open != 0) return open;
  int station = 0;
  int r = srvPrd_TargetAmpKyoku_Rd(station);
  if (r == 0) {
    std::uint8_t answer[kFineTuneStartCheckAnswer] = {};
    // A failed read is reported as -27 whatever the call returned, while an error from the station
    // lookup above is passed on unchanged.
    if (Onc_Para_Rd2(station, 2, kFineTuneStartCheckItem, kFineTuneStartCheckAnswer, answer) != 0) r = -27;
    else if (answer[7] != 0) r = mqd9::IDS_FINETUNE_OTHER_FUNCTION_RUNNING;
  }
  CloseLink();
  return r;
}

// ---- Link use and busy marks ------------------------------------------------------------------

int CFineTuneView::OpenLink() {
  // Takes the port lock first and then opens the connection; if opening fails the lock is given
  // back at once. link_opened_ is set only when both succeeded, so CloseLink may be called after a
  // failure.
  int cookie = 0;
  const int lock = TrgComPortLock(&cookie);
  if (lock != 0) return lock;
  port_cookie_ = cookie;
  const int open = TrgNetOpen();
  if (open != 0) {
    TrgComPortUnLock(port_cookie_);
    return open;
  }
  link_opened_ = true;
  return 0;
}

// Undoes OpenLink in reverse order; a second call does nothing.
void CFineTuneView::CloseLink() {
  if (!link_opened_) return;
  TrgNetClose();
  TrgComPortUnLock(port_cookie_);
  link_opened_ = false;
}

void CFineTuneView::SetBusy(bool on) {
  CallOnUiThread([on] {
    // Sets or clears only the fine-tuning bit, so marks made by other users of the link survive.
    // Worker and UI thread both come here, and running the change on the UI thread keeps this read
    // and write from overlapping.
    gwCommActivity = static_cast<std::uint16_t>(on ? gwCommActivity | kCommFineTuning : gwCommActivity & ~kCommFineTuning);
    CUieAmpIDSelDlg::SetLock(kStationLockBit, on);
    CUieAmpSearchDlg::SetLock(kStationLockBit, on);
    CUieAmpNameDlg::SetLock(kStationLockBit, on);
  });
}

// Blocks the calling thread until the box is answered; anything but Yes counts as no.
bool CFineTuneView::Ask(int text_id) {
  return CallOnUiThread([text_id] {
           return srvUieMsgBoxId(static_cast<UINT>(text_id), MB_YESNO | MB_ICONQUESTION);
         }) == IDYES;
}

// The caller owns the counter and starts it at 0 for each wait. It counts the requested 10 ms, not
// measured time: a limit of 1000 would allow 100 waits.
bool CFineTuneView::PollWait(std::uint32_t& waited) {
  if (waited >= kPollLimitMs) return false;
  srvPrd_Wait_Msec(10);
  waited += 10;
  return true;
}

void CFineTuneView::ResetProgress(int range, const std::string& text) {
  // Capturing by reference works because CallOnUiThread hands back the lambda's result, so the
  // lambda has finished before the arguments go away.
  CallOnUiThread([&] {
    m_prgAction.SetRange32(0, range);
    m_prgAction.SetPos(0);
    SetDlgItemText(mqd9::IDC_FT_STATUS, text.c_str());
  });
}

// Empties the bar but keeps the range that ResetProgress set.
void CFineTuneView::SetStatus(const std::string& text) {
  CallOnUiThread([&] {
    m_prgAction.SetPos(0);
    SetDlgItemText(mqd9::IDC_FT_STATUS, text.c_str());
  });
}

// Collects the settings on the UI thread and squeezes them into single bytes.
CFineTuneView::ExciteBytes CFineTuneView::ExciteSettings() {
  ExciteBytes b;
  CFineTuneDoc* doc = GetDocument();
  CallOnUiThread([&] {
    // The sense is inverted: selection 0 is sent as 1, any other as 0.
    b.mode = m_nExciteMode == 0 ? 1 : 0;
    // The larger of the allowed stroke and PA1_20 + 1.1, whole revolutions, at most one byte.
    double stroke = doc->GetParam("1_20").Value + 1.1;
    if (static_cast<double>(m_nAllowedStroke) > stroke) stroke = m_nAllowedStroke;
    // Limited before the cast, since 300 would wrap to 44 in a byte. Fractions are cut off: a
    // parameter of 2.0 with an allowed stroke of 3 gives 3.1 and is sent as 3.
    b.stroke = static_cast<std::uint8_t>(stroke >= 255 ? 255 : stroke <= 0 ? 0 : static_cast<int>(stroke));
    b.torque = static_cast<std::uint8_t>(m_nExciteTorque < 0 ? 0 : m_nExciteTorque > 255 ? 255 : m_nExciteTorque);
    b.disturbance = static_cast<std::uint8_t>(m_nDisturbance < 0 ? 0 : m_nDisturbance > 255 ? 255 : m_nDisturbance);
  });
  return b;
}

// ---- The worker ---------------------------------------------------------------------------------

int CFineTuneView::WorkerThreadProc(CFineTuneView* v) {
  for (;;) {
    // Index 0 is the command event; the exit event or a failed wait ends the thread.
    const int woke = win::WaitForEvents({&v->command_event_, &v->exit_event_}, false, win::kInfinite);
    if (woke != 0) return 0;
    // Cleared for each command so that the completion does not report the previous one's outcome.
    v->nLinkStatus = 0;
    v->nError = 0;
    v->bSucceeded = 0;
    CFineTuneDoc* doc = v->GetDocument();
    // True when the stroke parameter plus 0.1 stays below the allowed stroke, or the user agrees
    // to go on. With 3 allowed, 2.0 passes silently and 2.95 brings up the question.
    auto stroke_ok = [v, doc] {
      const bool over = CallOnUiThread([v, doc] {
        return doc->GetParam("1_20").Value + 0.1 >= static_cast<double>(v->m_nAllowedStroke);
      });
      return !over || v->Ask(mqd9::IDS_FINETUNE_STROKE_ASK);
    };
    switch (v->nAction.load()) {
      case kActionAnalysis:
        // Each step runs only if the one before succeeded. The calculation steps pass their data
        // on through work files, so their order is fixed.
        v->bSucceeded = v->ReadParams(CFineTuneDoc::kGroupAnalysisRead);
        if (v->bSucceeded) v->bSucceeded = stroke_ok() ? 1 : 0;
        if (v->bSucceeded) v->bSucceeded = v->Excite();
        if (v->bSucceeded) v->bSucceeded = v->RunAnalysis();
        if (v->bSucceeded) v->bSucceeded = v->RunDesign();
        if (v->bSucceeded) v->bSucceeded = v->ReadAnalysisResult();
        break;
      case kActionAdjust:
        // Cleared before the run so that the check after the restore speaks of this run only.
        v->drive_ending_lost_ = false;
        // Declining leaves bSucceeded at 0, which the completion treats as a failure; the
        // parameters are restored in either case.
        if (stroke_ok()) v->bSucceeded = v->Adjust();
        v->RestoreAmpParams();
        // What the line lost of the ending goes out again after the restore.
        if (v->drive_ending_lost_) v->ResendDriveEnding();
        break;
      case kActionWrite:
        if (v->Ask(mqd9::IDS_FINETUNE_WRITE_RESULT_ASK))
          v->bSucceeded = v->WriteParamsLocked(CFineTuneDoc::kGroupResult);
        CallOnUiThread([doc] {
          doc->SaveApplyLevel();
          doc->TakeSnapshot();
        });
        break;
      default: break;
    }
    // Comes before the count drops: SendMessage returns after the completion has run, so
    // StopAction cannot return while a completion is still outstanding.
    v->SendMessage(WM_FT_ACTIONDONE, 0, 0);
    v->busy_.fetch_sub(1);
  }
}

// ---- Group transfers ----------------------------------------------------------------------------

int CFineTuneView::ReadParams(int group) {
  CFineTuneDoc* doc = GetDocument();
  // The data set is shared by all transfers, so the group has to be selected before the transfer.
  CallOnUiThread([&] { doc->SelectParams(group); });
  SetBusy(true);
  const std::string station = std::to_string(srvPrd_CurAmpKyoku_Rd());
  CPrmNewDataSet& set = doc->DataSet();
  set.ProgressTotal = kTransferItems;
  set.ProgressDone = 0;
  // Clears a cancel request left from an earlier transfer.
  set.CancelRequest = 0;
  nLinkStatus = srvPrd_NewPara_ComRd(nullptr, station.c_str(), 0, &set, 0, 0, 1, 0);
  SetBusy(false);
  // The snapshot is taken from the set's values also after a failed read.
  if (group == CFineTuneDoc::kGroupAnalysisRead) CallOnUiThread([doc] { doc->TakeSnapshot(); });
  return nLinkStatus == 0;
}

// Sets no busy marks itself; WriteParamsLocked puts them around it. The link status stays in
// nLinkStatus for the message, and the result is 1 on success.
int CFineTuneView::WriteParams(int group) {
  CFineTuneDoc* doc = GetDocument();
  CallOnUiThread([&] { doc->SelectParams(group); });
  const std::string station = std::to_string(srvPrd_CurAmpKyoku_Rd());
  CPrmNewDataSet& set = doc->DataSet();
  set.ProgressTotal = kTransferItems;
  set.ProgressDone = 0;
  set.CancelRequest = 0;
  nLinkStatus = srvPrd_NewPara_ComWt(nullptr, station.c_str(), 0, 0, &set);
  return nLinkStatus == 0;
}

int CFineTuneView::WriteParamsLocked(int group) {
  SetBusy(true);
  const int ok = WriteParams(group);
  SetBusy(false);
  return ok;
}

// ---- Analysis, design, result -----------------------------------------------------------------

int CFineTuneView::RunAnalysis() {
  CFineTuneDoc* doc = GetDocument();
  CallOnUiThread([this] {
    SetDlgItemText(mqd9::IDC_FT_STATUS, LoadString(mqd9::IDS_FINETUNE_ANALYSING).c_str());
    m_prgAction.SetPos(3000);
  });
  // Must be written before the analysis starts. FtSamples_Rd maps a raw torque of 8192 to this
  // maximum, so a T100 of 1.3 makes full scale 3.9.
  ftCalc_AParam_Wt(3 * doc->m_Settings.T100, doc->m_Settings.Jm, doc->nExciteMode);
  // A code outside 0 to 4 leaves nError as the worker cleared it.
  switch (ftCalc_Resp_Analyze()) {
    case 0: nError = kFineTuneNoError; break;
    case 1: nError = kFineTuneTorqueTooHigh; break;
    case 2: nError = kFineTuneTorqueTooLow; break;
    case 3: nError = kFineTuneInertiaTooHigh; break;
    case 4: nError = kFineTuneBadResult; break;
    default: break;
  }
  return nError == kFineTuneNoError;
}

int CFineTuneView::RunDesign() {
  CFineTuneDoc* doc = GetDocument();
  CallOnUiThread([this] {
    SetDlgItemText(mqd9::IDC_FT_STATUS, LoadString(mqd9::IDS_FINETUNE_DESIGNING).c_str());
    m_prgAction.SetPos(3500);
  });
  const FT_SETTINGS& s = doc->m_Settings;
  // Goes first because the design run reads its settings from this file.
  ftCalc_FParam_Wt(s.Tvdet, s.kpratio, s.zmargin, s.notchlevel);
  // The result is not passed on, so the chain goes on to ReadAnalysisResult either way.
  ftCalc_Design_Run();
  return 1;
}

// Reads a heading and then kResponsePoints rows of six numbers. The curves reach the document only
// when all rows were good, so a bad file leaves the earlier ones in place.
int CFineTuneView::ReadAnalysisResult() {
  CFineTuneDoc* doc = GetDocument();
  std::FILE* f = ftCalc_WorkFile_Open("d:\\ftestf.csv", "r");
  if (!f) {
    nError = kFineTuneBadResult;
    return 0;
  }
  char line[1024];
  bool ok = std::fgets(line, sizeof line, f) != nullptr;  // the heading
  std::vector<double> fit(CFineTuneDoc::kResponsePoints), avg(CFineTuneDoc::kResponsePoints);
  for (int i = 0; ok && i < CFineTuneDoc::kResponsePoints; ++i) {
    float c[6] = {};
    // One short or malformed row clears ok and ends the loop.
    ok = std::fgets(line, sizeof line, f) != nullptr &&
         std::sscanf(line, "%f , %f , %f , %f, %f, %f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]) == 6;
    if (ok) {
      // The sixth column is the fitted curve and the fifth the averaged one; the first four are
      // read only to check the row.
      fit[static_cast<std::size_t>(i)] = c[5];
      avg[static_cast<std::size_t>(i)] = c[4];
    }
  }
  std::fclose(f);
  if (!ok) {
    nError = kFineTuneBadResult;
    return 0;
  }
  // Moved in on the UI thread, so code running there does not meet a half-replaced pair of curves.
  CallOnUiThread([&] {
    doc->pdFit = std::move(fit);
    doc->pdAvg = std::move(avg);
  });
  return 1;
}
