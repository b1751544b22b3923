// The progress dialogs: opening (clip or icon, the worker's thread), the poll
// timer, completion and the automatic close, cancelling while the worker
// runs, and the close that waits for the worker's return.
#include "uikit/progress_dlg.h"

#include <algorithm>

#include "platform/fw/clock.h"
#include "platform/fw/ddx.h"
#include "platform/fw/loop.h"
#include "platform/fw/resources.h"

using namespace fw;
using namespace mqd9;

namespace {
// Posted by the worker's thread when the procedure has returned.
constexpr UINT kWorkerEndedMsg = WM_APP + 0x115;
}  // namespace

// What the worker's thread shares with the dialog; it outlives the dialog when
// a window goes away before its worker returns.
struct CUieProgressDlg::Worker {
  std::atomic<bool> ended{false};
  std::atomic<HWND> notify{0};
};

CUieProgressDlg::CUieProgressDlg(CWnd* parent) : CDialog(IDD_PROGRESS, parent) {
  MapMessage(kWorkerEndedMsg, [this](WPARAM, LPARAM) -> LRESULT {
    OnWorkerEnded();
    return 0;
  });
}

CUieProgressDlg::~CUieProgressDlg() {
  if (!thread_.Joinable()) return;
  // A run ends after the worker's return, so this is immediate. A window
  // destroyed from outside while its worker runs asks the worker to stop, as
  // Cancel does, and waits for it, serving what the worker sends meanwhile:
  // no worker outlives its dialog.
  if (!worker_->ended) {
    worker_->notify = 0;
    if (m_pCallback) m_pCallback(kUieProgressCancel, m_pParam);
    while (!worker_->ended) {
      if (IsUiThread()) {
        PumpUntilIdle();
        WaitForQueuedWork(std::nullopt, 10);
      } else {
        std::this_thread::yield();
      }
    }
  }
  thread_.Join();
}

bool CUieProgressDlg::WorkerRunning() const { return worker_ && !worker_->ended; }

void CUieProgressDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_CLIP, m_Animation);
  DDX_Control(dx, IDC_PROGRESS_BAR, m_Progress);
}

bool CUieProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Progress.SetRange(0, 100);
  if (!m_strCaption.empty()) SetWindowText(m_strCaption);
  if (!m_strMessage.empty()) SetDlgItemText(IDC_PROGRESS_TEXT, m_strMessage);
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(m_bCancelAllowed);

  if (m_strAnimation.empty()) {
    auto* icon = static_cast<CStatic*>(GetDlgItem(IDC_PROGRESS_ICON));
    if (icon) {
      icon->ShowWindow(SW_SHOW);
      if (m_nIconId && m_Icon.LoadBitmap(m_nIconId)) icon->SetIcon(&m_Icon);
    }
  } else {
    m_Animation.ShowWindow(SW_SHOW);
    // A clip that cannot be opened leaves the area empty.
    if (m_Animation.Open(m_strAnimation.c_str())) m_Animation.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
  }

  if (m_pWorker) {
    worker_ = std::make_shared<Worker>();
    worker_->notify = m_hWnd;
    std::shared_ptr<Worker> shared = worker_;
    thread_ = win::WorkerThread([shared, proc = m_pWorker, param = m_pParam] {
      proc(param);
      shared->ended = true;
      if (const HWND h = shared->notify) fw::PostMessage(h, kWorkerEndedMsg, 0, 0);
    });
  }

  m_dwStart = GetTickCount64();
  SetTimer(kUieProgressPollTimer, m_nPollPeriod);
  m_nState = kUieProgressRunning;
  return true;
}

void CUieProgressDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kUieProgressPollTimer:
      if (m_nState == kUieProgressRunning) Poll();
      break;
    case kUieProgressCloseTimer:
      if (m_nState == kUieProgressCompleted) PostMessage(WM_CLOSE);
      break;
    case kUieProgressCancelTimer: PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); break;
    default: CDialog::OnTimer(id); break;
  }
}

void CUieProgressDlg::Poll() {
  const std::int32_t p = m_pCallback ? m_pCallback(kUieProgressPoll, m_pParam) : -1;
  if (p >= 0) m_Progress.SetPos(p);
  if (p > 99) {
    m_nState = kUieProgressCompleted;
    m_nResult = 0;
    KillTimer(kUieProgressPollTimer);
    KillTimer(kUieProgressCancelTimer);
    SetTimer(kUieProgressCloseTimer, m_nCloseDelay);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
      cancel->EnableWindow(true);
      cancel->SetWindowText(LoadString(IDS_PROGRESS_CLOSE));
    }
    SetDlgItemText(IDC_PROGRESS_TEXT, LoadString(IDS_PROGRESS_DONE));
    if (!m_strAnimation.empty()) m_Animation.Stop();
    return;
  }
  if (p < 0) {
    Close();
    return;
  }
  if (m_nWatchdog && GetTickCount64() - m_dwStart >= m_nWatchdog) {
    // Given up: a worker is asked to stop as by Cancel, and the run ends uncompleted.
    if (!WorkerRunning()) {
      Close();
      return;
    }
    if (m_pCallback) m_pCallback(kUieProgressCancel, m_pParam);
    KillTimer(kUieProgressPollTimer);
    SetTimer(kUieProgressCancelTimer, m_nPollPeriod);
    cancelling_ = true;
  }
}

// Enter reaches the hidden OK button; it must not end a run.
void CUieProgressDlg::OnOK() {}

void CUieProgressDlg::OnCancel() {
  if (m_nState == kUieProgressRunning) {
    SetDlgItemText(IDC_PROGRESS_TEXT, LoadString(IDS_PROGRESS_CANCELLING));
    if (m_pCallback) m_pCallback(kUieProgressCancel, m_pParam);
    if (WorkerRunning()) {
      KillTimer(kUieProgressPollTimer);
      SetTimer(kUieProgressCancelTimer, m_nPollPeriod);
      cancelling_ = true;
      return;
    }
    KillTimer(kUieProgressCancelTimer);
    Close();
  } else if (m_nState == kUieProgressCompleted) {
    Close();
  }
}

void CUieProgressDlg::Close() {
  KillTimer(kUieProgressCloseTimer);
  KillTimer(kUieProgressPollTimer);
  KillTimer(kUieProgressCancelTimer);
  m_nState = kUieProgressClosing;
  if (WorkerRunning()) {
    end_pending_ = true;  // OnWorkerEnded ends the run
    return;
  }
  EndDialog(IDCANCEL);
}

void CUieProgressDlg::OnWorkerEnded() {
  if (end_pending_) {
    end_pending_ = false;
    EndDialog(IDCANCEL);
  } else if (cancelling_ && m_nState == kUieProgressRunning) {
    // The cancel the dialog kept asking for has taken effect.
    Close();
  }
}

// ---- CUieSimpleProgressDlg

CUieSimpleProgressDlg::CUieSimpleProgressDlg(UINT duration_ms, CWnd* parent)
    : CUieProgressDlg(parent), m_nDuration(std::max<UINT>(duration_ms, 100)), m_pOwner(this) {
  m_pWorker = nullptr;
  m_pCallback = &CUieSimpleProgressDlg::Callback;
  m_pParam = this;
  m_bCancelAllowed = true;
  m_nPollPeriod = std::max<UINT>(m_nDuration / 40, 100);
  m_strAnimation.clear();
  m_strMessage.clear();
}

std::int32_t CUieSimpleProgressDlg::Callback(std::int32_t request, void* param) {
  auto* self = static_cast<CUieSimpleProgressDlg*>(param);
  if (request == kUieProgressCancel) {
    self->m_bCancel = true;
    return 0;
  }
  if (request != kUieProgressPoll) return 0;
  if (self->m_bCancel) return -31;
  const std::uint64_t elapsed = GetTickCount64() - self->m_dwStart;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(elapsed * 100 / self->m_nDuration, 100));
}
