#pragma once
// One amplifier job behind the progress dialog: a piece of work that talks to
// an amplifier on a worker thread while the user waits in CUieProgressDlg;
// its record, its worker, the user's cancel and its result, written once for
// every window that runs such work. CUieJob is the runner without a link of
// its own, in the controls' library that the safety loader carries too (its
// transfers talk to its pipe); CUieAmpJob adds the amplifier's link and the
// body.
//
//   CUieAmpJob job(set);              // the progress cells of a record, or CUieAmpJob job; for its own
//   job.clip = kUieJobReadClip;       // or an icon; caption, message, cancellable
//   job.link = UieJobLink{};          // optional: the job's link, opened through the amplifier session
//   job.body = [&](CUieAmpJob& j) { ... j.progress().Add(1) ... return status; };
//   const int status = job.Run();     // returns once the worker has ended
//
// Progress: the dialog shows done x 100 / total of the job's cells (0 while
// the total is 0) and takes the work for complete once done reaches the total.
// When the work has returned, the cells are settled (PrdTransferProgress::
// Settle): done := total on success, so the dialog completes, and done := -1
// on any other status, so it closes at once.
//
// Cancel: the user's Cancel sets the cancel cell to -31, which the body (or
// the data services it calls) looks at between two steps and answers by ending
// with -31. The result is the status the job ended with: a cancel that comes
// after the last step leaves the finished work's status. A job that is not
// cancellable hides its Cancel button and ignores Escape while it runs.
//
// Link: with `link` set, the worker opens a PrdAmpSession at the station
// before the body (a failed open is the result and the body does not run) and
// closes it after the body, on every path. Without it the body opens what it
// needs itself (the data services' transfers open their own session).
//
// Threads: the caller fills the job and calls Run on the user-interface
// thread; the work (`body`) runs on the dialog's worker thread and may use
// progress(), Cancelled() and session() there (and send to the user-interface
// thread, whose modal loop runs meanwhile); the dialog's poll and cancel run
// on the user-interface thread and touch only the cells. Run returns once the
// worker has returned, so the caller may read what the work wrote. One job
// runs at a time per object.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/amplifier/session.h"
#include "link/amplifier/transfer_progress.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/types.h"

namespace fw {
class CWnd;
}

// The transfer clips of the program folder, by direction.
inline constexpr const char* kUieJobWriteClip = "pc2amp.avi";  // to the amplifier
inline constexpr const char* kUieJobReadClip = "amp2pc.avi";   // from the amplifier

// The link a job opens before its body.
struct UieJobLink {
  // The station the session addresses; none: the connection file's current station.
  std::optional<int> station;
  PrdSessionSteps steps;
};

// The runner: the dialog, its worker and poll over the job's cells, the
// settling of the cells and the result, around the work a subclass does.
class CUieJob {
 public:
  // A job with progress cells of its own.
  CUieJob();
  // A job over a record's cells (ProgressTotal, ProgressDone, CancelRequest),
  // which the data services count in.
  CUieJob(PrdSharedInt32& total, PrdSharedInt32& done, PrdSharedInt32& cancel);
  virtual ~CUieJob() = default;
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
  PrdTransferProgress& progress() { return progress_; }
  bool Cancelled() const { return progress_.Cancelled(); }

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
  static fw::UINT Worker(void* param);
  static std::int32_t Poll(std::int32_t request, void* param);

  PrdSharedInt32 own_total_, own_done_, own_cancel_;
  PrdSharedInt32& total_;
  PrdSharedInt32& done_;
  PrdSharedInt32& cancel_;
  PrdTransferProgress progress_;
  int result_ = 0;
};

class CUieAmpJob : public CUieJob {
 public:
  CUieAmpJob() = default;
  CUieAmpJob(PrdSharedInt32& total, PrdSharedInt32& done, PrdSharedInt32& cancel) : CUieJob(total, done, cancel) {}
  template <typename R>
  explicit CUieAmpJob(R& rec) : CUieJob(rec.ProgressTotal, rec.ProgressDone, rec.CancelRequest) {}

  // ---- Set by the caller before Run
  std::optional<UieJobLink> link;
  // The work: 0, -31 when it stopped for the cancel, else its failure.
  std::function<int(CUieAmpJob& job)> body;

  // The open session while the body of a job with a link runs; null otherwise.
  PrdAmpSession* session() const { return session_; }

 protected:
  bool HasWork() const override { return static_cast<bool>(body); }
  int Work() override;
  std::string ClipPath() const override;

 private:
  PrdAmpSession* session_ = nullptr;
};
