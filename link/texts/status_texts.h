#pragma once
// The text of a status, and the notifications that tell an outside
// programming tool how far a transfer it asked for has come.
//
// Status texts live in the data-services language module "prd9" of the
// current language, so that each language carries its own wording (ids of
// resources/prd9/ids.h):
//   0 and negative statuses -N   text IDS_STATUS_NEG_BASE + N, else "<IDS_STATUS_NEG_LABEL> = -N"
//   positive statuses N          text IDS_STATUS_POS_BASE + N, else "<IDS_STATUS_POS_LABEL> = 0x%04X"
//
// Notifications are window messages posted (never sent, so that a busy or
// vanished receiver does not hold up the transfer) to the tool's window:
//   progress   WM_APP + 0x832, wParam = count, lParam = 0
//   end        WM_APP + 0x833, wParam = lParam = 0
// A window with no receiver in this process gets nothing.
#include <cstdint>
#include <string>

#include "link/core/status.h"
#include "platform/win/winmsg.h"

constexpr std::uint32_t kPrdNotifyProgressMsg = win::kWmApp + 0x832;
constexpr std::uint32_t kPrdNotifyEndMsg = win::kWmApp + 0x833;

// Writes the text of `status` (taken as a signed 16-bit value) into `buffer`
// of `size` bytes, cut to fit without splitting a double-byte character. Returns 0.
std::int16_t srvPrd_ErrMsg_Rd(OncStatus status, int size, char* buffer);
// The same text as a string.
std::string srvPrd_ErrMsg_Text(OncStatus status);

// The tool's window for the notifications; 0 clears it.
void srvPrd_NotifyWnd_Set(win::Hwnd window);
win::Hwnd srvPrd_NotifyWnd_Get();
// Posts the progress message when a window is registered and `count` is 0 or
// differs from the count posted last.
void srvPrd_NotifyProgress_Post(std::int32_t count);
// Posts the end message when a window is registered.
void srvPrd_NotifyEnd_Post();
