#include "safety/com_sender.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win/time.h"

CWDLComSender::CWDLComSender() : wait_([](std::uint32_t ms) { win::Sleep(ms); }) {}

CWDLComSender::~CWDLComSender() = default;

bool CWDLComSender::OpenPipe() {
  for (int i = 0; i < kOpenTries; ++i) {
    if (pipe.Open(kWdlPipeName)) return true;
    wait_(kOpenRetryMs);
  }
  return false;
}

void CWDLComSender::BuildRequest(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value,
                                 std::uint8_t out[10]) {
  out[0] = command;
  out[1] = sequence;
  out[2] = b;
  out[3] = c;
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  crc.Compute(out, 0, 8);
  // Compute has reset the register; the result is the register byte-swapped.
  const std::uint16_t result = *crc.GetResult();
  PutCrcHighFirst(static_cast<std::uint16_t>((result >> 8) | (result << 8)), out + 8);
}

int CWDLComSender::SendCommand(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value,
                               std::uint8_t reply[16]) {
  // The guard decides before anything leaves: a refused request reaches no amplifier.
  if (callback && !callback(callbackContext, this, command, b, c)) return kWdlGuardRefused;
  if (!OpenPipe()) return kWdlNoPipe;
  std::uint8_t request[10];
  BuildRequest(command, b, c, value, request);
  ++sequence;
  int result = kWdlOk;
  std::size_t got = 0;
  if (!pipe.Write(request, sizeof request) || !pipe.Flush() || !pipe.Read(reply, 16, &got, reply_limit_ms_))
    result = kWdlPipeFailed;
  pipe.Close();
  return result;
}

void CWDLComSender::CheckReply(const std::uint8_t reply[16], int& code) {
  if (code != kWdlOk) return;
  const std::uint32_t status = static_cast<std::uint32_t>(reply[0]) | (static_cast<std::uint32_t>(reply[1]) << 8) |
                               (static_cast<std::uint32_t>(reply[2]) << 16) |
                               (static_cast<std::uint32_t>(reply[3]) << 24);
  if (status != 0) {
    code = kWdlLinkFailed;
    return;
  }
  if (reply[7] != sequence) {
    code = kWdlBadSequence;
    return;
  }
  CCrc16 check;
  check.Update(reply, 6, 8);
  if (check.Register() != CrcHighFirst(reply + 14)) {
    code = kWdlBadCrc;
    return;
  }
  if (reply[6] & 0x80) code = kWdlRefused;
}

int CWDLComSender::SendPassword(int password) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", password);
  const auto bcd = static_cast<std::uint32_t>(std::strtoul(digits, nullptr, 16));
  std::uint8_t reply[16] = {};
  int code = SendCommand(kWdlWrite, kWdlArgPassword, 0, bcd, reply);
  CheckReply(reply, code);
  ++sequence;
  return code;
}

std::uint32_t WdlReplyValue(const std::uint8_t reply[16]) {
  return (static_cast<std::uint32_t>(reply[10]) << 24) | (static_cast<std::uint32_t>(reply[11]) << 16) |
         (static_cast<std::uint32_t>(reply[12]) << 8) | reply[13];
}
