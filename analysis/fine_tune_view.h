#pragma once
// The fine-tuning window's view (form 477): the assistant's three steps side
// by side, the exchange of the run settings, targets and pattern parameters
// with the document (analysis/fine_tune_doc.h), the reaction to its hints,
// the enabling of the controls by step, the response graph, and the three
// actions behind its buttons on a worker thread of its own:
//   1 the analysis: read the parameters, excite the machine and read its
//     torque and acceleration, analyse, design, show the curves and the
//     recommendation;
//   2 the adjustment: write the recommendation, then pattern runs with a
//     stepped velocity gain until the search ends, then the amplifier's
//     parameters back to the snapshot;
//   3 writing the results.
// A second press of the running action's button, Esc, a forced close of the
// window or the program's end ask the action to stop; every ending, a failed
// or dropped link too, sends servo off and online before it ends (the
// excitation's last two entries, StopDrive after the adjustment). Closing
// the window while an action runs is refused (the document asks first). A
// window destroyed without its document's close (the main window destroyed)
// stops its action before it lets go of the document: the adjustment's
// restore works on the document's parameter set.
//
// Threads: the view runs on the user-interface thread; the worker runs the
// actions. The worker touches controls and the graph only through
// fw::CallOnUiThread (the framework's calls onto the interface thread), the
// document as analysis/fine_tune_doc.h says, and ends an action with the
// synchronous WM_FT_ACTIONDONE. nAction, bStepMode and bGo are atomics the
// interface thread writes and the worker reads. nLinkStatus, nError and
// bSucceeded, and the link use (station_, link_opened_, port_cookie_,
// drive_ending_lost_), are handed over: the worker owns them from its
// wake-up by command_event_ (which the interface sets after its last use)
// until WM_FT_ACTIONDONE, whose handler reads them while the worker waits
// for it; the interface uses them only while no action runs (the start
// check, the pattern button). bFileInput and the view's copies of the run
// settings belong to the interface thread: the worker reads them only
// through CallOnUiThread. The interface thread never waits for the worker
// without handling its calls (StopAction).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/fine_tune_doc.h"
#include "link/core/status.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/view.h"
#include "platform/win/sync.h"
#include "platform/win/worker.h"
#include "trace/grp_mtq1.h"

class CFineTuneView : public fw::CFormView {
  FW_DECLARE_DYNCREATE(CFineTuneView)
 public:
  // The worker's end-of-action message (wParam and lParam 0).
  static constexpr fw::UINT WM_FT_ACTIONDONE = 0x1000;
  // nAction.
  static constexpr int kActionStop = -1, kActionIdle = 0, kActionAnalysis = 1, kActionAdjust = 2, kActionWrite = 3;
  static constexpr int kDisplayPoints = 2000;
  static constexpr int kControlCount = 21;
  static constexpr int kTracePairs = 500;
  // Progress of the analysis.
  static constexpr int kAnalysisRange = 4000, kAdjustRange = 100;
  // Polls and waits that never end on their own give up after this long, with
  // the link's status of no answer (its text is the fine-tuning time-out's).
  static constexpr std::uint32_t kPollLimitMs = 30'000;
  static constexpr int kPollTimedOut = kOncNoAnswer;
  // The items a group transfer counts.
  static constexpr int kTransferItems = 396;
  // Busy marks: gwCommActivity and the station dialogs' lock.
  static constexpr std::uint8_t kStationLockBit = 0x40;

  CFineTuneView();
  ~CFineTuneView() override;

  CFineTuneDoc* GetDocument() const;

  void OnInitialUpdate() override;
  void OnUpdate(fw::CView* sender, fw::LPARAM hint, fw::CObject* hint_object) override;
  void OnHScroll(fw::UINT code, fw::UINT pos, fw::CScrollBar* bar) override;

  // ---- Display (user-interface thread)
  void EnableControls();
  void UpdateGraph();
  void BuildGraphData();
  void LoadGraphColors();
  // One column per title of the resource texts (alignments, widths, titles), then one empty selected row.
  void InitList(fw::CListCtrl& list, int alignments, int widths, int titles);
  void FitParentFrame();

  // ---- Actions (user-interface thread)
  // 1, 2, 3 request an action (a press while one runs asks it to stop); 0 completes the running one.
  void RequestAction(int action);
  fw::LRESULT OnActionDone(fw::WPARAM, fw::LPARAM);
  void OnStartAnalysis();
  void OnStartAdjust();
  void OnWriteResults();
  void OnWritePattern();
  // 0 to go on, a resource number to show, or a negative status.
  int CheckStart();
  // Asks a running action to stop and waits until it has completed, handling
  // the worker's calls meanwhile (no-op when idle).
  void StopAction();
  bool ActionRunning() const { return nAction.load() != kActionIdle || busy_.load() > 0; }

  // ---- The worker
  static int WorkerThreadProc(CFineTuneView* view);
  int ReadParams(int group);
  int WriteParams(int group);
  int WriteParamsLocked(int group);
  int RunAnalysis();
  int RunDesign();
  int ReadAnalysisResult();
  void ResetProgress(int range, const std::string& text);
  void SetStatus(const std::string& text);
  // The excitation (1 go on with the analysis, 0 stop) and its script: the
  // status of its last request, -22 for a refused amplifier; the error
  // (FineTuneError) goes to `error`.
  int Excite();
  int RunExcitation(int& error);
  // The error an answer shows: a stop asked for, else the alarm bit; and for
  // an entry of the script (analysis/detail/fine_tune_script.h) then its own
  // check. The trace reads check the rest themselves.
  int StopOrAlarm(const std::uint8_t* answer) const;
  int AnswerError(int entry, const std::uint8_t* answer) const;
  // The adjustment (1 the loop ended normally) and its pieces.
  int Adjust();
  int AdjustLoop();
  int PrepareDrive(int& error);
  int WaitReady(int& error);
  int ReadPatternTrace(int& error, std::int16_t* a, std::int16_t* b);
  // Servo off, then online whatever the servo off gave: the status of the
  // first request lost on the line, else 0.
  int StopDrive(int& error);
  void RestoreAmpParams();
  // The ending sent again in a link use of its own, after the restore, when
  // the adjustment's StopDrive lost a request.
  void ResendDriveEnding();

  // The excitation's settings (mode byte, stroke limit, torque, disturbance)
  // from the run settings and PA1_20.
  struct ExciteBytes {
    std::uint8_t mode = 1, stroke = 3, torque = 50, disturbance = 1;
  };
  ExciteBytes ExciteSettings();

  // ---- View data
  std::atomic<int> nAction{kActionIdle};
  int nLinkStatus = 0;
  int nError = 0;
  int bSucceeded = 0;
  int bFileInput = 0;
  std::atomic<int> bStepMode{0};
  std::atomic<int> bGo{0};
  int m_nExciteMode = 0;  // radio group index: 0 normal, 1 up-down
  int m_nExciteTorque = 50;
  int m_nAllowedStroke = 3;
  int m_nDisturbance = 1;
  int m_nSettlingLevel = 5;
  int m_nOvershootLevel = 5;
  // PA1_37, PA1_38, PA1_20, PA1_21, PA1_22 and their value formats.
  double m_dPattern[5] = {};
  std::string m_strPatternFormat[5];
  std::vector<double> m_dDisplayA, m_dDisplayB;
  std::int32_t m_nDisplayCount = 0;
  std::string m_strAdjustPrefix;

  CGrpMtq1 m_Graph;
  fw::CListCtrl m_lstRecommend, m_lstResult;
  fw::CSliderCtrl m_sldSettling, m_sldOvershoot;
  fw::CSpinButtonCtrl m_spnTorque, m_spnStroke, m_spnDisturbance;
  fw::CProgressCtrl m_prgAction;
  fw::CButton m_btnStart;
  fw::CBitmap m_bmpStart, m_bmpStop;

 protected:
  void DoDataExchange(fw::CDataExchange* dx) override;
  void PostNcDestroy() override;

 private:
  void OnEditKillFocus(int id);
  void OnModeRadio();
  void ListRows(fw::CListCtrl& list, const std::vector<std::vector<std::string>>& rows);
  void ShowAction();
  // The link use of the actions: 0 opened (nLinkStatus untouched), else the open's status.
  int OpenLink();
  void CloseLink();
  void SetBusy(bool on);
  bool Ask(int text_id);
  // The steps of the excitation's script and of the gain search
  // (fine_tune_excite.cpp, fine_tune_adjust.cpp).
  class Excitation;
  class Adjustment;
  // Waits 10 ms of the link's clock; false once `waited` has reached the poll limit.
  bool PollWait(std::uint32_t& waited);
  bool StopRequested() const { return nAction.load() == kActionStop; }

  win::Event command_event_{false};
  win::Event exit_event_{false};
  win::WorkerThread worker_;
  // The actions requested and not yet done with by the worker (from the
  // request to the worker's return from WM_FT_ACTIONDONE). A count, not a
  // flag: the next request may come while the worker still returns from the
  // last one's completion, and must not be cleared by it.
  std::atomic<int> busy_{0};
  int station_ = 0;
  bool link_opened_ = false;
  bool drive_ending_lost_ = false;  // the adjustment's StopDrive lost a request on the line
  int port_cookie_ = 0;
  bool initial_done_ = false;
  bool debug_ = false;  // [Motiq] FTTest: the debug controls are there
};
