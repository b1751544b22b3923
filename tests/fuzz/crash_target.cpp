// A target that writes through a wild pointer when its input says "crash".
#include <cstdint>

#include "fuzz/fuzz.h"

namespace {

int Run(std::string_view input) {
  if (input.substr(0, 5) == "crash") {
    // An address no mapping holds, made at run time so that the compiler keeps the store.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
  }
  return 0;
}

}  // namespace

V9_FUZZ_TARGET(.name = "driver_crash", .run = Run);
