#include "platform/fw/backend.h"

#include <atomic>

#include "platform/fw/loop.h"
#include "platform/fw/messages.h"

namespace fw {

namespace {

// Without a presentation: boxes take their default button, nothing is shown.
class QuietBackend : public Backend {};

QuietBackend g_quiet;
std::atomic<Backend*> g_backend{&g_quiet};

}  // namespace

Backend& GetBackend() { return *g_backend.load(); }
void SetBackend(Backend* backend) { g_backend.store(backend ? backend : &g_quiet); }

bool Backend::WaitForWork(std::optional<std::uint64_t> deadline_ms) {
  // Only real waits make sense here: a worker or a timer of the real clock may bring work.
  if (!deadline_ms) return WaitForQueuedWork(std::nullopt, 50);
  return WaitForQueuedWork(deadline_ms, 1000);
}

int Backend::MessageBox(const MessageBoxRequest& r) {
  // The default button of the box's kind.
  const UINT buttons = r.type & MB_TYPEMASK;
  const UINT def = (r.type & MB_DEFMASK) >> 8;
  switch (buttons) {
    case MB_OKCANCEL: return def == 1 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return def == 1 ? IDRETRY : def == 2 ? IDIGNORE : IDABORT;
    case MB_YESNOCANCEL: return def == 1 ? IDNO : def == 2 ? IDCANCEL : IDYES;
    case MB_YESNO: return def == 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL: return def == 1 ? IDCANCEL : IDRETRY;
    default: return IDOK;
  }
}

int Backend::RunFileDialog(CFileDialog&) { return IDCANCEL; }

CSize Backend::DialogBaseUnits(const LOGFONT&) { return {6, 12}; }

}  // namespace fw
