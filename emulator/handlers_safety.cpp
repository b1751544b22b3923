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
#include "emulator/handlers.h"
#include "platform/win/crc16.h"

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

bool ValidParam(std::uint8_t c) { return c >= 1 && c <= kSafetyParamMax; }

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
      if (b != 1 || !ValidParam(c)) return kRefused;
      value = value_of(st.stored);
      return 0;
    case 2:  // read back what was written (the value in force when nothing was)
      if (b != 1 || !ValidParam(c)) return kRefused;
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
        if (!ValidParam(c)) return kRefused;
        st.written[c] = v;
        value = v;
        return 0;
      }
      if (b == 100 && c == 0) {
        if (!st.maintenance || v > 2) return kRefused;
        st.init_value = v;
        for (std::uint8_t n = 1; n <= kSafetyParamMax; ++n) st.written[n] = 0;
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
      if (!st.logged_in) return kRefused;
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
  ++st.requests;
  if (r.data_size() < 12 || r.data_u16() != 10) {
    Refuse(b);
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
}

// Row 100: the answer to the last request, as many bytes as asked.
void RelayRead(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  std::copy_n(s.safety.answer.begin() + 2, std::min<std::size_t>(b.data.size(), 10), b.data.begin());
}

}  // namespace

void InstallSafetyHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdWrite, 0x28, 0x01, RelayWrite);
  amp.SetHandler(kCmdRead, 0x28, 0x00, RelayRead);
}

}  // namespace emu
