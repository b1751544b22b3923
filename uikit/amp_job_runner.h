#pragma once
// The job runner: a piece of work on a worker thread while the user waits in
// CUieProgressDlg; its worker, the user's cancel and its result, written once
// for every window that runs such work. It holds nothing of the link, so the
// safety loader, whose transfers talk to its pipe, runs on it too; the
// amplifier job (uikit/amp_job.h) adds the link. The cells it counts in and
// the progress helper it hands the work are the data services' own
// (PrdSharedInt32, PrdTransferProgress of link/amplifier/transfer_progress.h):
// named here, used only by the runner's source and by the work.
//
// Progress: the dialog shows done x 100 / total of the job's cells (0 while
// the total is 0) and takes the work for complete once done reaches the total.
// When the work has returned, the cells are settled (PrdTransferProgress::
// Settle): done := total on success, so the dialog completes, and done := -1
// on any other status, so it closes at once.
//
// Cancel: the user's Cancel sets the cancel cell to -31, which the work (or
// the data services it calls) looks at between two steps and answers by ending
// with -31. The result is the status the job ended with: a cancel that comes
// after the last step leaves the finished work's status. A job that is not
// cancellable hides its Cancel button and ignores Escape while it runs.
//
// Threads: the caller fills the job and calls Run on the user-interface
// thread; the work runs on the dialog's worker thread and may use progress()
// and Cancelled() there (and send to the user-interface thread, whose modal
// loop runs meanwhile); the dialog's poll and cancel run on the user-interface
// thread and touch only the cells. Run returns once the worker has returned,
// so the caller may read what the work wrote. One job runs at a time per object.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fw/types.h"

namespace fw {
class CWnd;
}
class PrdSharedInt32;
class PrdTransferProgress;

// The transfer clips of the program folder, by direction.
inline constexpr const char* kUieJobWriteClip = "pc2amp.avi";  // to the amplifier
inline constexpr const char* kUieJobReadClip = "amp2pc.avi";   // from the amplifier

// The dialog, its worker and poll over the job's cells, the settling of the
// cells and the result, around the work a subclass does.
class CUieJob {
 public:
  // A job with progress cells of its own.
  CUieJob();
  // A job over a record's cells (ProgressTotal, ProgressDone, CancelRequest),
  // which the data services count in.
  CUieJob(PrdSharedInt32& total, PrdSharedInt32& done, PrdSharedInt32& cancel);
  virtual ~CUieJob();
  CUieJob(const CUieJob&) = delete;
  CUieJob& operator=(const CUieJob&) = delete;

  // ---- Set by the caller before Run
  std::string caption;          // empty keeps the dialog's
  std::string message;          // empty keeps the dialog's
  std::string clip;             // a clip of the program folder (kUieJobReadClip, ...); empty shows the icon
  fw::UINT icon = 0;            // the icon shown without a clip; 0 keeps the dialog's
  bool cancellable = true;
  // The completion's texts, for a program whose language module numbers
  // them otherwise (the safety loader); empty keeps the dialog's.
  std::string done_text, close_text;

  // Clears the count done and the cancel (the total stays as the caller set
  // it), runs the work behind the modal progress dialog and returns the
  // job's status once the worker has ended. Without work: 0 at once.
  int Run(fw::CWnd* parent = nullptr);

  // ---- For the work, on the worker thread
  PrdTransferProgress& progress() { return *progress_; }
  bool Cancelled() const;

  // The status of the last run.
  int result() const { return result_; }

 protected:
  // Whether there is work to run.
  virtual bool HasWork() const = 0;
  // The work, on the worker thread: 0, -31 when it stopped for the cancel, else its failure.
  virtual int Work() = 0;
  // The path of `clip`.
  virtual std::string ClipPath() const;

 private:
  struct OwnCells;
  static fw::UINT Worker(void* param);
  static std::int32_t Poll(std::int32_t request, void* param);

  std::unique_ptr<OwnCells> own_;  // only a job without a record's cells has them
  PrdSharedInt32& total_;
  PrdSharedInt32& done_;
  PrdSharedInt32& cancel_;
  std::unique_ptr<PrdTransferProgress> progress_;
  int result_ = 0;
};
