/*
 * Splits a configuration text into blank-separated fields, picks its form by the field count and
 * first words, and fills a Target whose kind stays the emulator until a host or a device is found.
 * The V9_QLI_TARGET setting is applied last, over what the text gave, so serial settings read from
 * the text survive it.
 */
#include "platform/qli/qli_config.h"

#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/qli/qli.h"
#include "platform/win/serial.h"

namespace qli {

namespace {

std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

bool Number(std::string_view text, int& out) {
  if (text.empty()) return false;
  // from_chars skips no blanks and takes no plus sign; the end check refuses trailing text, so
  // "12x" fails although `out` already holds 12.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string Env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

// "host" or "host:port" (a bracketed IPv6 address may carry a port too).
bool HostPort(std::string_view text, int default_port, Target& t) {
  t.kind = Target::Kind::kTcp;
  t.port = default_port;
  std::string_view host = text;
  bool has_port = false;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return false;
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      has_port = true;
      port = text.substr(close + 2);
    }
  } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
    // The last colon splits: "amp:5011" gives host "amp" and port 5011, while "amp:" leaves an
    // empty port, which Number refuses.
    host = text.substr(0, colon);
    has_port = true;
    port = text.substr(colon + 1);
  }
  if (host.empty()) return false;
  if (has_port && !Number(port, t.port)) return false;
  if (t.port <= 0 || t.port > 65535) return false;
  t.host = std::string(host);
  return true;
}

// The V9_QLI_TARGET setting.
std::optional<Target> Override(const std::string& value, const Target& from_text) {
  Target t = from_text;
  if (value == "emulator") {
    t.kind = Target::Kind::kEmulator;
    return t;
  }
  if (value.rfind("tcp:", 0) == 0) {
    // The default port 0 fails HostPort's range check, so a "tcp:" setting must name its port.
    if (!HostPort(std::string_view(value).substr(4), 0, t)) return std::nullopt;
    return t;
  }
  for (const char* prefix : {"pty:", "serial:"}) {
    const std::string p(prefix);
    // A bare "pty:" names no device and falls through to the refusal below.
    if (value.rfind(p, 0) == 0 && value.size() > p.size()) {
      t.kind = Target::Kind::kSerial;
      t.device = value.substr(p.size());
      return t;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Target> ResolveTarget(std::string_view config) {
  const auto zero = config.find('\0');
  if (zero != std::string_view::npos) config = config.substr(0, zero);
  const auto f = Fields(config);
  Target t;
  bool known = false;
  if (f.size() == 2 && f[0] == "ETHER") {
    known = HostPort(f[1], kQliEtherPort, t);
  } else if (f.size() == 8 && f[0] == "V24COM" && f[1] == "COM") {
    int port = 0, channel = 0;
    SerialSettings s;
    known = Number(f[2], port) && port >= 1 && Number(f[3], channel) && Number(f[4], s.baud) &&
            Number(f[5], s.data_bits) && s.data_bits >= 5 && s.data_bits <= 8 && Number(f[7], s.parity) &&
            s.parity >= 0 && s.parity <= 4 && (f[6] == "1" || f[6] == "1.5" || f[6] == "2");
    if (known) {
      s.two_stop_bits = f[6] != "1";
      // Kept even when no device is set for the port, so that a "pty:" or "serial:" override still
      // gets this line's settings: "V24COM COM 1 0 9600 8 1 2" carries 9600 baud and even parity
      // there.
      t.serial = s;
      const std::string device = win::ComPortSetting(port);
      if (!device.empty()) {
        t.kind = Target::Kind::kSerial;
        t.device = device;
      }
    }
  } else if (f.size() == 2 && (f[0] == "USB" || f[0] == "KTUSB")) {
    int n = 0;
    known = Number(f[1], n);
    const std::string device = Env("V9_QLI_USB");
    if (known && !device.empty()) {
      t.kind = Target::Kind::kSerial;
      t.device = device;
      t.serial.baud = 115200;
    }
  }
  const std::string target = Env("V9_QLI_TARGET");
  // Comes before the test of `known`, so a text of no valid form goes to the override too; a
  // malformed override refuses every text instead of falling back to the text's own target.
  if (!target.empty()) return Override(target, t);
  if (!known) return std::nullopt;
  return t;
}

}  // namespace qli
