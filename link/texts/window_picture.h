#pragma once
// The picture of a window to the clipboard, for the data services' copy of a
// window: the window framework installs its capture, the services copy.
#include <functional>
#include <optional>

#include "platform/win/clipboard.h"
#include "platform/win/winmsg.h"

// The picture of a window, clipped to the main window's rectangle, as the
// window framework captures it; nullopt when it cannot.
using WndCaptureHook = std::function<std::optional<win::ClipboardImage>(win::Hwnd window)>;
// The framework installs its capture here (nullptr removes it).
void srvPrd_WndClip_SetCapture(WndCaptureHook hook);
// Copies the window's picture to the clipboard: 1 on success, 0 when there is
// no capture, the capture fails or the clipboard refuses the picture.
int srvPrd_WndClip_Copy(win::Hwnd window);
