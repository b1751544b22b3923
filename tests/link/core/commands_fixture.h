#pragma once
// The command functions against the emulated amplifier over the real link:
// what the amplifier received, and its state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "tests/link/core/link_fixture.h"

class OncCmdTest : public OncLinkTest {
 protected:
  // The last request the amplifier received, from its 0xFF byte.
  static Bytes Last() {
    const auto requests = Amp().Requests();
    return requests.empty() ? Bytes{} : requests.back();
  }
  // Request bytes from 16 on: memory kind, address, data.
  static Bytes Tail(const Bytes& request) {
    return request.size() > 16 ? Bytes(request.begin() + 16, request.end()) : Bytes{};
  }
  static int L(const Bytes& request) { return request.size() >= 16 ? request[14] | (request[15] << 8) : -1; }
  static emu::AmpState State() { return Amp().State(); }
  static void Change(const std::function<void(emu::AmpState&)>& change) { Amp().UpdateState(change); }
  // A fresh buffer that shows which bytes a function wrote.
  static Bytes Filled(std::size_t n) { return Bytes(n, 0xAA); }
};

// Hex text of bytes, for readable failures.
inline std::string Hex(const Bytes& b) {
  std::string s;
  char x[4];
  for (std::uint8_t v : b) {
    std::snprintf(x, sizeof x, "%02X ", v);
    s += x;
  }
  return s;
}
