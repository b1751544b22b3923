/*
 * Maps window handles to receivers in one mutex-guarded table and delivers a posted message by
 * calling the receiver at once, on the posting thread. Handle 0 is never registered, so posting to
 * it returns false.
 */
#include "platform/win/winmsg.h"

#include <map>
#include <memory>
#include <mutex>

namespace win {
namespace {
std::mutex g_mutex;
std::map<Hwnd, std::shared_ptr<const MessageReceiver>> g_receivers;
}  // namespace

void RegisterWindowReceiver(Hwnd hwnd, MessageReceiver receiver) {
  if (hwnd == 0) return;
  std::lock_guard lock(g_mutex);
  if (receiver)
    g_receivers[hwnd] = std::make_shared<const MessageReceiver>(std::move(receiver));
  else
    g_receivers.erase(hwnd);
}

void UnregisterWindowReceiver(Hwnd hwnd) {
  std::lock_guard lock(g_mutex);
  g_receivers.erase(hwnd);
}

bool PostMessage(Hwnd hwnd, std::uint32_t msg, WParam wparam, LParam lparam) {
  std::shared_ptr<const MessageReceiver> receiver;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_receivers.find(hwnd);
    if (it == g_receivers.end()) return false;
    // Shares ownership, so the receiver outlives the call even if its window is unregistered
    // meanwhile.
    receiver = it->second;
  }
  // Called outside the lock: a receiver may register or unregister windows.
  (*receiver)(msg, wparam, lparam);
  return true;
}

}  // namespace win
