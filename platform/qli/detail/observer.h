#pragma once
// The library's side of the call observer.
#include <memory>

#include "platform/qli/qli_observer.h"

namespace qli {

// The observer in place now, or null; called outside any lock of the library.
std::shared_ptr<const CallObserver> CurrentObserver();

}  // namespace qli
