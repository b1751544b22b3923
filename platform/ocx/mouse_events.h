#pragma once
// The stock mouse events the outside controls raise: their ids, the codes of
// their button and shift arguments, and the arguments of a mouse message.
#include <vector>

#include "platform/fw/dispatch.h"
#include "platform/fw/input.h"
#include "platform/fw/types.h"

namespace ocx::mouse {

// (short button, short shift, long x, long y), in the control's client pixels.
constexpr fw::DISPID kMouseDownEvent = -605;
constexpr fw::DISPID kMouseMoveEvent = -606;
constexpr fw::DISPID kMouseUpEvent = -607;
constexpr short kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;
constexpr short kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;

// The buttons held during a move, from a mouse message's key flags.
inline short Buttons(fw::WPARAM flags) {
  short b = 0;
  if (flags & fw::MK_LBUTTON) b |= kLeftButton;
  if (flags & fw::MK_RBUTTON) b |= kRightButton;
  return b;
}

// An event's arguments from a mouse message's key flags and point.
inline std::vector<fw::Variant> EventArgs(short button, fw::WPARAM flags, fw::CPoint pt) {
  short shift = 0;
  if (flags & fw::MK_SHIFT) shift |= kShiftMask;
  if (flags & fw::MK_CONTROL) shift |= kCtrlMask;
  if (fw::GetKeyState(fw::VK_MENU) < 0) shift |= kAltMask;
  return {fw::Variant(button), fw::Variant(shift), fw::Variant(static_cast<std::int32_t>(pt.x)),
          fw::Variant(static_cast<std::int32_t>(pt.y))};
}

}  // namespace ocx::mouse
