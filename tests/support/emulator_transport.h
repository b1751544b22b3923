#pragma once
// The amplifier emulator's transport as the test program registered it, kept
// for a test that takes it away (a link that cannot be opened, as with the
// interface unplugged) or puts another in its place: registered again at the
// end of the scope, whatever the test left.
#include "platform/qli/qli_transport.h"

namespace v9test {

struct KeptEmulatorTransport {
  KeptEmulatorTransport() = default;
  KeptEmulatorTransport(const KeptEmulatorTransport&) = delete;
  KeptEmulatorTransport& operator=(const KeptEmulatorTransport&) = delete;
  ~KeptEmulatorTransport() { qli::RegisterTransport(qli::kEmulatorTransport, emulator); }

  const qli::Transport emulator = qli::FindTransport(qli::kEmulatorTransport);
};

}  // namespace v9test
