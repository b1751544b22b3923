// The safety function behind the safety relay (memory kind 0x28): a request
// of 10 bytes is written (row 101), the answer of 12 bytes read afterwards
// (row 100).
//
// Request:  0 command (1 read, 2 read back, 3 write, 4 store), 1 sequence,
//           2 b, 3 c, 4-7 value (most significant byte first),
//           8-9 CRC-16/MODBUS of bytes 0-7, register high byte first.
// Answer, from STR1: 0 STR1, 1 STR2, 2 status (bit 7: refused), 3 the request's
//           sequence + 1, 4-5 zero, 6-9 value (most significant first),
//           10-11 CRC-16/MODBUS of bytes 2-9, register high byte first.
//
// Writes: b 0 logs in with the password (four digits as BCD; the maintenance
// code is taken too), b 1 writes parameter c, b 100 with c 0 initialises every
// parameter (after a login with the maintenance code; the value 0-2 names the
// preset), b 100 with c 1 sets a new password. Written values and a new
// password take effect with the store; a read back shows a written value
// before it. Everything but reads needs a login; a switch-off ends the login.
//
// The parameters are those of the installed definition table
// ("RSC/V9_SFP000411.tbl", tab-separated after a header line: name "SF04",
// item, text, minimum, maximum, unit, initial, text, decimals, BCD flag,
// hidden flag, picture): they start at their initial values, numbers outside
// the table are refused, and so are writes outside a parameter's range (a BCD
// row takes BCD digits only). An initialisation writes the initial values.
// Without a table every number 1-99 is taken, starting at 0. The faults of
// SafetyStore::fault spoil the answers from the request after fault_after on.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/handlers.h"
#include "platform/win/crc16.h"
#include "platform/win/paths.h"

namespace emu {

namespace {

constexpr std::uint8_t kRefused = 0x80;

std::uint32_t Be32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool IsBcd4(std::uint32_t v) {
  if (v > 0xFFFF) return false;
  for (int i = 0; i < 4; ++i)
    if (((v >> (4 * i)) & 0xF) > 9) return false;
  return true;
}

std::uint32_t BcdToDecimal(std::uint32_t v) {
  std::uint32_t out = 0, scale = 1;
  for (int i = 0; i < 8; ++i, v >>= 4, scale *= 10) out += (v & 0xF) * scale;
  return out;
}

bool IsBcd(std::uint32_t v) {
  for (int i = 0; i < 8; ++i, v >>= 4)
    if ((v & 0xF) > 9) return false;
  return true;
}

std::uint32_t DecimalToBcd(std::int64_t v) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32 && v > 0; shift += 4, v /= 10) out |= static_cast<std::uint32_t>(v % 10) << shift;
  return out;
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return f;
    at = tab + 1;
  }
}

std::int64_t Scaled(const std::string& text, int decimals) {
  return std::llround(std::atof(text.c_str()) * std::pow(10.0, decimals));
}

void LoadSafetyTable(SafetyStore& st) {
  st.table_loaded = true;
  std::string text;
  if (!win::ReadFile(win::PathJoin(win::PathJoin(win::ProgramFolder(), "RSC"), "V9_SFP000411.tbl"), text)) return;
  bool header = true;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(at, lf - at);
    at = lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    if (header) {
      header = false;
      continue;
    }
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() < 10 || f[0].size() < 3) continue;
    const int number = std::atoi(f[0].c_str() + 2);
    if (number < 1 || number > kSafetyParamMax) continue;
    SafetyParamDef d;
    d.bcd = std::atoi(f[9].c_str()) != 0;
    const int decimals = d.bcd ? 0 : std::atoi(f[8].c_str());
    d.min = Scaled(f[3], decimals);
    d.max = Scaled(f[4], decimals);
    d.initial = Scaled(f[6], decimals);
    st.defs[static_cast<std::uint8_t>(number)] = d;
  }
  // The values in force start at the initial ones (unless a test set them first).
  for (const auto& [n, d] : st.defs)
    if (!st.stored.count(n))
      st.stored[n] = d.bcd ? DecimalToBcd(d.initial) : static_cast<std::uint32_t>(d.initial);
}

bool ValidParam(const SafetyStore& st, std::uint8_t c) {
  if (c < 1 || c > kSafetyParamMax) return false;
  return st.defs.empty() || st.defs.count(c) != 0;
}

// Whether a written value lies in the parameter's range.
bool InRange(const SafetyStore& st, std::uint8_t c, std::uint32_t v) {
  const auto it = st.defs.find(c);
  if (it == st.defs.end()) return st.defs.empty();
  const SafetyParamDef& d = it->second;
  std::int64_t value;
  if (d.bcd) {
    if (!IsBcd(v)) return false;
    value = BcdToDecimal(v);
  } else {
    value = d.min < 0 ? static_cast<std::int64_t>(static_cast<std::int32_t>(v)) : static_cast<std::int64_t>(v);
  }
  return value >= d.min && value <= d.max;
}

bool SafetyFaultActive(const SafetyStore& st, SafetyFault kind) {
  return st.fault == kind && st.requests > st.fault_after;
}

// Carries out one request; returns the status byte and sets the value.
std::uint8_t Execute(SafetyStore& st, const std::uint8_t* q, std::uint32_t& value) {
  const std::uint16_t crc = win::Crc16Modbus(q, 8);
  if (q[8] != static_cast<std::uint8_t>(crc >> 8) || q[9] != static_cast<std::uint8_t>(crc & 0xFF)) return kRefused;
  const std::uint8_t command = q[0], b = q[2], c = q[3];
  const std::uint32_t v = Be32(q + 4);
  auto value_of = [&](const std::map<std::uint8_t, std::uint32_t>& m) {
    const auto it = m.find(c);
    return it == m.end() ? 0u : it->second;
  };
  switch (command) {
    case 1:  // read the value in force
      if (b != 1 || !ValidParam(st, c)) return kRefused;
      value = value_of(st.stored);
      return 0;
    case 2:  // read back what was written (the value in force when nothing was)
      if (b != 1 || !ValidParam(st, c)) return kRefused;
      value = st.written.count(c) ? st.written.at(c) : value_of(st.stored);
      return 0;
    case 3:
      if (b == 0) {
        st.logged_in = v == st.password || v == st.maintenance_code;
        st.maintenance = st.logged_in && v == st.maintenance_code;
        return st.logged_in ? 0 : kRefused;
      }
      if (!st.logged_in) return kRefused;
      if (b == 1) {
        if (!ValidParam(st, c) || !InRange(st, c, v) || SafetyFaultActive(st, SafetyFault::kRefuseWrite))
          return kRefused;
        st.written[c] = SafetyFaultActive(st, SafetyFault::kSkewWrite) ? v + 1 : v;
        value = st.written[c];
        return 0;
      }
      if (b == 100 && c == 0) {
        if (!st.maintenance || v > 2) return kRefused;
        st.init_value = v;
        if (st.defs.empty()) {
          for (std::uint8_t n = 1; n <= kSafetyParamMax; ++n) st.written[n] = 0;
        } else {
          for (const auto& [n, d] : st.defs)
            st.written[n] = d.bcd ? DecimalToBcd(d.initial) : static_cast<std::uint32_t>(d.initial);
        }
        return 0;
      }
      if (b == 100 && c == 1) {
        if (!IsBcd4(v)) return kRefused;
        st.new_password = static_cast<std::uint16_t>(v);
        st.password_pending = true;
        return 0;
      }
      return kRefused;
    case 4:  // store
      if (!st.logged_in || SafetyFaultActive(st, SafetyFault::kRefuseStore)) return kRefused;
      for (const auto& [n, w] : st.written) st.stored[n] = w;
      st.written.clear();
      if (st.password_pending) st.password = st.new_password;
      st.password_pending = false;
      return 0;
    default:
      return kRefused;
  }
}

// Row 101: the 16-bit count 10, then the request.
void RelayWrite(AmpState& s, const Request& r, AnswerBody& b) {
  SafetyStore& st = s.safety;
  if (!st.table_loaded) LoadSafetyTable(st);
  ++st.requests;
  if (r.data_size() < 12 || r.data_u16() != 10) {
    Refuse(b);
    return;
  }
  if (SafetyFaultActive(st, SafetyFault::kDrop)) {
    b.end_code = kEndNotTaken;  // the exchange fails on the link
    return;
  }
  const std::uint8_t* q = r.data() + 2;
  std::uint32_t value = 0;
  const std::uint8_t status = Execute(st, q, value);
  std::array<std::uint8_t, 12>& a = st.answer;
  a.fill(0);
  a[2] = status;
  a[3] = static_cast<std::uint8_t>(q[1] + 1);
  a[6] = static_cast<std::uint8_t>(value >> 24);
  a[7] = static_cast<std::uint8_t>(value >> 16);
  a[8] = static_cast<std::uint8_t>(value >> 8);
  a[9] = static_cast<std::uint8_t>(value);
  const std::uint16_t crc = win::Crc16Modbus(a.data() + 2, 8);
  a[10] = static_cast<std::uint8_t>(crc >> 8);
  a[11] = static_cast<std::uint8_t>(crc & 0xFF);
  if (SafetyFaultActive(st, SafetyFault::kBadSequence)) ++a[3];
  if (SafetyFaultActive(st, SafetyFault::kBadCrc)) a[11] = static_cast<std::uint8_t>(~a[11]);
}

// Row 100: the answer to the last request, as many bytes as asked.
void RelayRead(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  std::copy_n(s.safety.answer.begin() + 2, std::min<std::size_t>(b.data.size(), 10), b.data.begin());
}

}  // namespace

bool ParseSafetyFault(std::string_view text, SafetyFault& fault, std::uint32_t& after) {
  static constexpr std::pair<std::string_view, SafetyFault> kKinds[] = {
      {"none", SafetyFault::kNone},           {"bad-sequence", SafetyFault::kBadSequence},
      {"bad-crc", SafetyFault::kBadCrc},      {"refuse-write", SafetyFault::kRefuseWrite},
      {"refuse-store", SafetyFault::kRefuseStore}, {"drop", SafetyFault::kDrop},
      {"skew-write", SafetyFault::kSkewWrite}};
  const std::size_t at = text.find('@');
  const std::string_view name = text.substr(0, at);
  std::uint32_t k = 0;
  if (at != std::string_view::npos) {
    const std::string digits(text.substr(at + 1));
    char* end = nullptr;
    const unsigned long v = std::strtoul(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || v > 1000000) return false;
    k = static_cast<std::uint32_t>(v);
  }
  for (const auto& [n, kind] : kKinds) {
    if (n != name) continue;
    fault = kind;
    after = k;
    return true;
  }
  return false;
}

void InstallSafetyHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdWrite, qli_req::kKindSafetyRelay, qli_req::kParamWrite, RelayWrite);
  amp.SetHandler(kCmdRead, qli_req::kKindSafetyRelay, qli_req::kParamRead, RelayRead);
}

}  // namespace emu
