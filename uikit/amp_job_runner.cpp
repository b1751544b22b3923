// The job runner: the progress dialog's worker and poll over the job's cells,
// the completion's texts, and the result. Of the link only the data services'
// inline progress cells: the safety loader runs its transfers on it too.
#include "uikit/amp_job_runner.h"

#include "link/amplifier/transfer_progress.h"
#include "link/core/status.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/app.h"
#include "platform/win/paths.h"
#include "uikit/progress_dlg.h"

namespace {

// The job's dialog: a job that may not be cancelled shows no Cancel and lets
// Escape pass while it runs (the dialog would otherwise ask the job to stop
// and stop showing its progress); the completion in the job's texts.
class CUieAmpJobDlg : public CUieProgressDlg {
 public:
  using CUieProgressDlg::CUieProgressDlg;
  std::string done_text, close_text;

  bool OnInitDialog() override {
    const bool focus = CUieProgressDlg::OnInitDialog();
    if (!m_bCancelAllowed)
      if (fw::CWnd* cancel = GetDlgItem(fw::IDCANCEL)) cancel->ShowWindow(fw::SW_HIDE);
    return focus;
  }
  void OnCancel() override {
    if (!m_bCancelAllowed && m_nState == kUieProgressRunning) return;
    CUieProgressDlg::OnCancel();
  }
  void OnTimer(fw::UINT_PTR id) override {
    const std::int32_t before = m_nState;
    CUieProgressDlg::OnTimer(id);
    if (before == kUieProgressCompleted || m_nState != kUieProgressCompleted) return;
    if (!done_text.empty()) SetDlgItemText(mqd9::IDC_PROGRESS_TEXT, done_text);
    if (!close_text.empty())
      if (fw::CWnd* cancel = GetDlgItem(fw::IDCANCEL)) cancel->SetWindowText(close_text);
  }
};

}  // namespace

struct CUieJob::OwnCells {
  PrdSharedInt32 total, done, cancel;
};

CUieJob::CUieJob()
    : own_(std::make_unique<OwnCells>()),
      total_(own_->total),
      done_(own_->done),
      cancel_(own_->cancel),
      progress_(std::make_unique<PrdTransferProgress>(total_, done_, cancel_)) {}

CUieJob::CUieJob(PrdSharedInt32& total, PrdSharedInt32& done, PrdSharedInt32& cancel)
    : total_(total), done_(done), cancel_(cancel), progress_(std::make_unique<PrdTransferProgress>(total, done, cancel)) {}

CUieJob::~CUieJob() = default;

bool CUieJob::Cancelled() const { return progress_->Cancelled(); }

std::string CUieJob::ClipPath() const { return win::PathJoin(win::ProgramFolder(), clip); }

int CUieJob::Run(fw::CWnd* parent) {
  result_ = 0;
  if (!HasWork()) return result_;
  done_ = 0;
  cancel_ = 0;
  // What a dialog that could not open leaves: the worker never started.
  result_ = OncSigned(kOncNotStarted);
  {
    CUieAmpJobDlg dlg(parent ? parent : fw::AfxGetMainWnd());
    dlg.m_strCaption = caption;
    dlg.m_strMessage = message;
    if (!clip.empty()) dlg.m_strAnimation = ClipPath();
    dlg.m_nIconId = icon;
    dlg.m_bCancelAllowed = cancellable;
    dlg.done_text = done_text;
    dlg.close_text = close_text;
    dlg.m_pWorker = &Worker;
    dlg.m_pCallback = &Poll;
    dlg.m_pParam = this;
    dlg.DoModal();
  }  // a run ends after the worker's return; a window destroyed from outside waits for it here
  return result_;
}

fw::UINT CUieJob::Worker(void* param) {
  auto& job = *static_cast<CUieJob*>(param);
  const int status = job.Work();
  job.result_ = status;
  job.progress_->Settle(static_cast<OncStatus>(status));
  return 0;
}

std::int32_t CUieJob::Poll(std::int32_t request, void* param) {
  auto& job = *static_cast<CUieJob*>(param);
  if (request == kUieProgressCancel) {
    if (job.cancellable) job.cancel_ = OncSigned(kOncCancelled);
    return 0;
  }
  const std::int32_t done = job.done_.load(), total = job.total_.load();
  if (done < 0) return -1;
  if (total == 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(done) * 100 / total);
}
