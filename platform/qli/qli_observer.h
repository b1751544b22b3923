#pragma once
// What the communication library is asked: an observer sees every call with
// its arguments and result, so that a test can check the configuration texts
// and the order of the calls over the real library. None by default.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/qli/qli.h"

namespace qli {

struct CallObserver {
  std::function<void(int version)> init;
  // `config`: all kQliConfigSize bytes as passed, zero padding included;
  // `timeout`: the first integer of the time block (0 when there is none).
  std::function<void(std::string_view config, std::int32_t timeout, std::uint16_t result, qliHandle handle)> connect;
  std::function<void(qliHandle handle)> disconnect;
  std::function<void()> exit;
};

// Installs an observer (an empty one removes it). Calls of every thread reach it.
void SetCallObserver(CallObserver observer);

}  // namespace qli
