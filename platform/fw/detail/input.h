#pragma once
// The user's actions on the standard controls, as the model performs them
// (framework use; windows and backends go through fw/input.h).
#include <cstdint>

#include "platform/fw/types.h"

namespace fw::detail {

void SpinStep(HWND hwnd, bool up, std::uint32_t held_ms);
void SliderTrack(HWND hwnd, int pos);
void ScrollUser(HWND hwnd, int bar, UINT code, int pos);
bool TabUserSelect(HWND hwnd, int index);
void ListViewUserSelect(HWND hwnd, int index, bool double_click);
bool TreeSelect(HWND hwnd, std::uintptr_t item, UINT action);
struct WindowState;
bool ListViewSetState(WindowState* ws, int index, UINT state, UINT mask);

}  // namespace fw::detail
