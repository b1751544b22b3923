#pragma once
// The progress dialogs. CUieProgressDlg runs a long transfer: the caller sets
// the members below, then DoModal. The dialog starts the worker procedure on
// its own thread, polls the callback on a timer for the percentage done,
// shows a clip or an icon, lets the user cancel, shows the completion and
// closes itself. CUieSimpleProgressDlg fills its bar over a given time.
//
// Threads: the worker runs on its own thread; the dialog, its timers and every
// callback call run on the user-interface thread. The worker and the callback
// share a record of the caller's; the dialog never touches it. The modal run
// ends only once the worker has returned (the dialog's loop runs meanwhile,
// so a worker may send to the user-interface thread), so the caller may read
// the record as soon as DoModal returns.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/dialog.h"
#include "platform/win/worker.h"
#include "resources/mqd9/ids.h"

// Requests of the poll callback.
constexpr std::int32_t kUieProgressPoll = 0;    // answer the percentage done (above 99: complete; negative: failed)
constexpr std::int32_t kUieProgressCancel = 1;  // the user asked to stop; tell the worker

// Timers of the dialog window.
constexpr fw::UINT_PTR kUieProgressPollTimer = 1001, kUieProgressCloseTimer = 1002, kUieProgressCancelTimer = 1003;

// States of a run.
constexpr std::int32_t kUieProgressCreated = 0, kUieProgressRunning = 1, kUieProgressCompleted = 2,
                       kUieProgressClosing = 3;

using UieProgressWorker = fw::UINT (*)(void* param);
using UieProgressCallback = std::int32_t (*)(std::int32_t request, void* param);

class CUieProgressDlg : public fw::CDialog {
 public:
  explicit CUieProgressDlg(fw::CWnd* parent = nullptr);
  ~CUieProgressDlg() override;

  // ---- Set by the caller before DoModal
  std::string m_strCaption;           // empty keeps the template's
  std::string m_strMessage;           // text of the message line; empty keeps the template's
  bool m_bCancelAllowed = true;       // whether Cancel starts enabled
  fw::UINT m_nIconId = 0;             // icon shown without a clip; 0 keeps the template's
  std::string m_strAnimation;         // a clip's path or resource ("#<id>"); empty shows the icon
  fw::UINT m_nCloseDelay = 1500;      // completion to automatic close, ms
  fw::UINT m_nPollPeriod = 400;       // poll and cancel-retry period, ms
  UieProgressWorker m_pWorker = nullptr;      // run on a new thread; none starts no thread
  UieProgressCallback m_pCallback = nullptr;  // required
  void* m_pParam = nullptr;           // passed to the worker and to every callback call
  fw::UINT m_nWatchdog = 0;           // ms after the opening at which a running dialog gives up; 0 none

  // ---- Read by the caller after DoModal (which always answers IDCANCEL)
  std::int32_t m_nResult = -1;        // 0 when the callback reported completion

  fw::CAnimateCtrl m_Animation;
  fw::CProgressCtrl m_Progress;
  std::int32_t m_nState = kUieProgressCreated;
  std::uint64_t m_dwStart = 0;        // tick count of the opening

  // Whether a worker was started and has not returned yet.
  bool WorkerRunning() const;

  void DoDataExchange(fw::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnTimer(fw::UINT_PTR id) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  struct Worker;
  void Poll();
  void Close();
  void OnWorkerEnded();

  fw::CBitmap m_Icon;  // the icon the control shows, while it shows it
  std::shared_ptr<Worker> worker_;
  win::WorkerThread thread_;
  bool end_pending_ = false;  // closed; the run ends when the worker returns
  bool cancelling_ = false;   // asking the worker to stop once per poll period
};

// A progress dialog without a worker: the bar fills over `duration_ms` (at
// least 100) and the dialog closes by itself; Cancel stops it early.
class CUieSimpleProgressDlg : public CUieProgressDlg {
 public:
  explicit CUieSimpleProgressDlg(fw::UINT duration_ms, fw::CWnd* parent = nullptr);
  fw::UINT m_nDuration;
  CUieSimpleProgressDlg* m_pOwner;
  bool m_bCancel = false;

 private:
  static std::int32_t Callback(std::int32_t request, void* param);
};
