// Linked into a program (object library v9emu_builtin), this makes the
// in-process emulator the communication library's built-in peer from start-up:
// the shell program, the tests and the benchmarks reach it wherever no device
// is configured.
#include "emulator/transport.h"

namespace {

const bool registered = [] {
  emu::RegisterTransport();
  return true;
}();

}  // namespace
