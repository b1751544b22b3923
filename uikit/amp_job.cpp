// The amplifier job: the progress dialog's worker and poll over the job's
// cells, the link it opens through the amplifier session, and the result.
#include "uikit/amp_job.h"

#include "platform/fw/app.h"
#include "uikit/progress_dlg.h"
#include "uikit/uie_settings.h"

namespace {

// The job's dialog: a job that may not be cancelled shows no Cancel and lets
// Escape pass while it runs (the dialog would otherwise ask the job to stop
// and stop showing its progress).
class CUieAmpJobDlg : public CUieProgressDlg {
 public:
  using CUieProgressDlg::CUieProgressDlg;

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
};

}  // namespace

CUieAmpJob::CUieAmpJob() : CUieAmpJob(own_total_, own_done_, own_cancel_) {}

CUieAmpJob::CUieAmpJob(PrdSharedInt32& total, PrdSharedInt32& done, PrdSharedInt32& cancel)
    : total_(total), done_(done), cancel_(cancel), progress_(total, done, cancel) {}

int CUieAmpJob::Run(fw::CWnd* parent) {
  result_ = 0;
  if (!body) return result_;
  done_ = 0;
  cancel_ = 0;
  // What a dialog that could not open leaves: the worker never started.
  result_ = OncSigned(kOncNotStarted);
  {
    CUieAmpJobDlg dlg(parent ? parent : fw::AfxGetMainWnd());
    dlg.m_strCaption = caption;
    dlg.m_strMessage = message;
    if (!clip.empty()) dlg.m_strAnimation = srvUieModuleFolder() + clip;
    dlg.m_nIconId = icon;
    dlg.m_bCancelAllowed = cancellable;
    dlg.m_pWorker = &Worker;
    dlg.m_pCallback = &Poll;
    dlg.m_pParam = this;
    dlg.DoModal();
  }  // a run ends after the worker's return; a window destroyed from outside waits for it here
  return result_;
}

fw::UINT CUieAmpJob::Worker(void* param) {
  auto& job = *static_cast<CUieAmpJob*>(param);
  const int status = job.Work();
  job.result_ = status;
  job.progress_.Settle(static_cast<OncStatus>(status));
  return 0;
}

int CUieAmpJob::Work() {
  if (!link) return body(*this);
  int station = 0;
  if (link->station) {
    station = *link->station;
  } else if (const OncStatus s = PrdStation_Current(station); s != kOncSuccess) {
    return OncSigned(s);
  }
  PrdAmpSession session;
  if (const OncStatus s = session.Open(station, link->steps); s != kOncSuccess) return OncSigned(s);
  if (Cancelled()) return OncSigned(kOncCancelled);
  session_ = &session;
  const int status = body(*this);
  session_ = nullptr;
  return status;
}

std::int32_t CUieAmpJob::Poll(std::int32_t request, void* param) {
  auto& job = *static_cast<CUieAmpJob*>(param);
  if (request == kUieProgressCancel) {
    if (job.cancellable) job.cancel_ = OncSigned(kOncCancelled);
    return 0;
  }
  const std::int32_t done = job.done_.load(), total = job.total_.load();
  if (done < 0) return -1;
  if (total == 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(done) * 100 / total);
}
