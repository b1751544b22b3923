// Linked into a program that people use (motiq), this lets the built-in
// emulator's motor move in real time (from when the emulator is first used). Tests link only v9emu_builtin and keep
// the manual clock they advance themselves.
#include "emulator/amplifier.h"

namespace {

const bool bound = [] {
  emu::SetInProcessClock(emu::SteadyMicros);
  return true;
}();

}  // namespace
