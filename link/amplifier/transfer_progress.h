#pragma once
// The progress and cancel cells of a running operation, as one helper.
//
// A transfer runs on the progress dialog's worker; the dialog's thread reads
// the total and the count done and may write the cancel request meanwhile
// (the cells are PrdSharedInt32, see link/parameters/parameter_set.h). The
// dialog takes the work for complete once done reaches the total and for
// failed once done is negative; the user's cancel sets the request to -31.
//
// Two ways to finish, as the records' callers expect them:
//   Finish  only a flow that set no total marks the end itself (1 and 1, or
//           -1): the positioning documents settle the cells after their flows.
//   Settle  the flow settles the cells in any case (done = total, or -1), so
//           the dialog of a parameter transfer ends on the cells alone.
#include <algorithm>
#include <cstdint>

#include "link/core/status.h"
#include "link/parameters/parameter_set.h"

class PrdTransferProgress {
 public:
  PrdTransferProgress(PrdSharedInt32& total, PrdSharedInt32& done, const PrdSharedInt32& cancel)
      : total_(total), done_(done), cancel_(cancel) {}
  // The cells of a parameter set or a positioning record.
  template <typename R>
  explicit PrdTransferProgress(R& rec) : PrdTransferProgress(rec.ProgressTotal, rec.ProgressDone, rec.CancelRequest) {}

  // Whether the user asked the operation to stop.
  bool Cancelled() const { return cancel_.load() == OncSigned(kOncCancelled); }

  std::int32_t total() const { return total_.load(); }
  void SetTotal(std::int32_t n) { total_ = n; }
  void SetDone(std::int32_t n) { done_ = n; }
  // n more done; the count may reach the total.
  void Add(std::int32_t n) { done_ += n; }
  // Done is at least `n` while the flow still works, but stays below a set
  // total, so that the dialog does not take the work for finished too early.
  void RaiseBelowTotal(std::int32_t n) {
    const std::int32_t total = total_.load();
    if (total > 0) n = std::min(n, total - 1);
    if (n > done_.load()) done_ = n;
  }
  void AddBelowTotal(std::int32_t n) { RaiseBelowTotal(done_.load() + n); }

  void Finish(OncStatus status) {
    if (total_.load() != 0) return;
    if (status != kOncSuccess) {
      done_ = -1;
    } else {
      total_ = 1;
      done_ = 1;
    }
  }
  void Settle(OncStatus status) {
    if (status != kOncSuccess) {
      done_ = -1;
      return;
    }
    if (total_.load() <= 0) total_ = 1;
    done_ = total_.load();
  }

 private:
  PrdSharedInt32& total_;
  PrdSharedInt32& done_;
  const PrdSharedInt32& cancel_;
};
