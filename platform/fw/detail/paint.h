#pragma once
// The paint in progress, as the window procedures take part in it (framework
// use only; windows paint through CPaintDC, backends read PaintWindow).
#include "platform/fw/dc.h"

namespace fw::detail {

// The surface of the paint in progress for `hwnd`, or null.
CDC* CurrentPaintDC(HWND hwnd);
// A window's default painting was asked for (its kind's standard look).
void MarkNativePaint(HWND hwnd);
// Records the parent's control-colour answer in the paint in progress.
void RecordCtlColor(HWND hwnd, CDC* dc, LRESULT brush);
// The default answer to a control-colour request of kind `msg`.
LRESULT DefaultCtlColor(CDC* dc, UINT msg);

}  // namespace fw::detail
