// The amplifier job: its body in the link it opens through the amplifier
// session, and its clips in the plug-in's program folder (the runner is
// uikit/amp_job_runner.cpp).
#include "uikit/amp_job.h"

#include "uikit/uie_settings.h"

std::string CUieAmpJob::ClipPath() const { return srvUieModuleFolder() + clip; }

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
