/*
 * Hands a window's picture to the clipboard through a capture function installed at run time. One
 * mutex guards that function, and a copy of it is taken before it is called.
 */
#include "link/texts/window_picture.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_capture_mutex;
WndCaptureHook& CaptureHookLocked() {
  static WndCaptureHook hook;
  return hook;
}

}  // namespace

void srvPrd_WndClip_SetCapture(WndCaptureHook hook) {
  std::lock_guard lock(g_capture_mutex);
  CaptureHookLocked() = std::move(hook);
}

int srvPrd_WndClip_Copy(win::Hwnd window) {
  // Runs outside the lock, so a capture may install another without deadlock.
  WndCaptureHook hook;
  {
    std::lock_guard lock(g_capture_mutex);
    hook = CaptureHookLocked();
  }
  if (!hook) return 0;
  std::optional<win::ClipboardImage> image = hook(window);
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->argb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
    return 0;
  return win::ClipboardSetImage(*image) ? 1 : 0;
}
