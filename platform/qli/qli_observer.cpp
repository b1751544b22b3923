/*
 * Keeps one observer behind a mutex and hands out shared ownership of it, so a caller can run its
 * callbacks after the lock is released even if another thread replaces it meanwhile.
 */
#include "platform/qli/qli_observer.h"

#include <memory>
#include <mutex>

#include "platform/qli/detail/observer.h"

namespace qli {

namespace {
std::mutex g_mu;
std::shared_ptr<const CallObserver> g_observer;
}  // namespace

void SetCallObserver(CallObserver observer) {
  // With no callback set this stores null, which removes the observer.
  auto next = (observer.init || observer.connect || observer.disconnect || observer.exit)
                  ? std::make_shared<const CallObserver>(std::move(observer))
                  : nullptr;
  std::lock_guard lock(g_mu);
  g_observer = std::move(next);
}

std::shared_ptr<const CallObserver> CurrentObserver() {
  std::lock_guard lock(g_mu);
  return g_observer;
}

}  // namespace qli
