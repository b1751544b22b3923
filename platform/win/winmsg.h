#pragma once
// Window messages to windows given by number. Windows of this process register
// a receiver; a message to a handle with no receiver is dropped (there is no
// other program's window to reach on this platform).
#include <cstdint>
#include <functional>

namespace win {

using Hwnd = std::uintptr_t;
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

constexpr std::uint32_t kWmUser = 0x0400;
constexpr std::uint32_t kWmApp = 0x8000;

using MessageReceiver = std::function<void(std::uint32_t msg, WParam, LParam)>;

void RegisterWindowReceiver(Hwnd hwnd, MessageReceiver receiver);
void UnregisterWindowReceiver(Hwnd hwnd);
// Delivers through the receiver (which queues it for its own thread); false when dropped.
bool PostMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam);

}  // namespace win
