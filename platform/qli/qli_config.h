#pragma once
// Where a configuration text leads: the reading of the texts and settings
// described in qli.h, apart from opening anything.
#include <optional>
#include <string>
#include <string_view>

namespace qli {

struct SerialSettings {
  int baud = 38400;
  int data_bits = 8;
  bool two_stop_bits = false;  // "2", and "1.5", which the line cannot do, as the nearest
  int parity = 0;              // 0 none, 1 odd, 2 even, 3 mark, 4 space
};

struct Target {
  enum class Kind { kEmulator, kTcp, kSerial };
  Kind kind = Kind::kEmulator;
  std::string host;  // kTcp
  int port = 0;      // kTcp
  std::string device;  // kSerial
  SerialSettings serial;
};

// Reads a zero-padded configuration text (up to its first zero byte) together
// with the settings V9_QLI_TARGET, V9_COM<n> and V9_QLI_USB. Nothing when the
// text or a setting is not of a known form.
std::optional<Target> ResolveTarget(std::string_view config);

}  // namespace qli
