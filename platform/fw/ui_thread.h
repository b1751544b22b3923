#pragma once
// The user-interface thread, and calls onto it from any thread: what the
// window model's core takes from the loop (loop.h has the rest of the loop).
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace fw {

// Makes the calling thread the user-interface thread (the first thread that
// creates a window becomes it otherwise).
void BindUiThread();
bool IsUiThread();

// Runs `fn` on the user-interface thread; from another thread the caller
// waits until it ran (or the framework shuts down, which leaves it unrun).
void RunOnUiThread(const std::function<void()>& fn);
// The same with a result (a default one when it did not run).
template <class F>
auto CallOnUiThread(F&& f) -> decltype(f()) {
  if (IsUiThread()) return f();
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    RunOnUiThread([&] { f(); });
  } else {
    std::optional<R> out;
    RunOnUiThread([&] { out.emplace(f()); });
    if (!out) return R{};
    return std::move(*out);
  }
}

}  // namespace fw
