#pragma once
// The amplifier job: the job runner (uikit/amp_job_runner.h) with the work as
// a body and, when asked for, the amplifier's link around it, for every window
// that talks to an amplifier behind the progress dialog.
//
//   CUieAmpJob job(set);              // the progress cells of a record, or CUieAmpJob job; for its own
//   job.clip = kUieJobReadClip;       // or an icon; caption, message, cancellable
//   job.link = UieJobLink{};          // optional: the job's link, opened through the amplifier session
//   job.body = [&](CUieAmpJob& j) { ... j.progress().Add(1) ... return status; };
//   const int status = job.Run();     // returns once the worker has ended
//
// Link: with `link` set, the worker opens a PrdAmpSession at the station
// before the body (a failed open is the result and the body does not run) and
// closes it after the body, on every path. Without it the body opens what it
// needs itself (the data services' transfers open their own session).
//
// Threads: as the runner's; the body runs on the worker thread and may use
// session() there besides progress() and Cancelled().
#include <functional>
#include <optional>

#include "link/amplifier/session.h"
#include "link/amplifier/transfer_progress.h"
#include "link/parameters/parameter_set.h"
#include "uikit/amp_job_runner.h"

// The link a job opens before its body.
struct UieJobLink {
  // The station the session addresses; none: the connection file's current station.
  std::optional<int> station;
  PrdSessionSteps steps;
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
