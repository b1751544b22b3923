/*
 * Carries one command at a time to the plug-in and judges the answer. Exchange drives the path:
 * SendCommand asks the guard, opens the pipe, sends the request and reads the reply, then
 * CheckReply turns a bad reply into a result code. The sequence counter ties the two together and
 * moves twice per completed exchange.
 */
#include "safety/com_sender.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/win/time.h"

CWDLComSender::CWDLComSender() : wait_([](std::uint32_t ms) { win::Sleep(ms); }) {
  pipe.BindToServer(WdlToolFromEnvironment());
}

CWDLComSender::~CWDLComSender() = default;

bool CWDLComSender::OpenPipe() {
  for (int i = 0; i < kOpenTries; ++i) {
    switch (pipe.Open(kWdlPipeName)) {
      case WdlOpen::kOpened: return true;
      // Another tool serves the channel now; ours will not come back to it.
      case WdlOpen::kOtherServer: return false;
      // Leaves only the switch, so the loop goes on to the pause and the next try.
      case WdlOpen::kNotServed: break;
    }
    wait_(kOpenRetryMs);
  }
  return false;
}

WDLComRequest CWDLComSender::BuildRequest(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value) {
  WDLComRequest request = WdlMakeRequest(command, sequence, b, c, value);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&request);
  crc.Compute(bytes, 0, offsetof(WDLComRequest, crc));
  // Compute has reset the register; the result is the register byte-swapped.
  const std::uint16_t result = *crc.GetResult();
  // Swapping the result back restores the plain register: register 0x1234 gives result 0x3412, and
  // the request carries 0x12, 0x34.
  PutCrcHighFirst(static_cast<std::uint16_t>((result >> 8) | (result << 8)), request.crc);
  return request;
}

int CWDLComSender::SendCommand(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value,
                               WDLComReply& reply) {
  // The guard decides before anything leaves: a refused request reaches no amplifier.
  if (callback && !callback(callbackContext, this, command, b, c)) return kWdlGuardRefused;
  if (!OpenPipe()) return kWdlNoPipe;
  const WDLComRequest request = BuildRequest(command, b, c, value);
  ++sequence;
  int result = kWdlOk;
  std::size_t got = 0;
  if (!pipe.Write(&request, sizeof request) || !pipe.Flush() || !pipe.Read(&reply, sizeof reply, &got, reply_limit_ms_))
    result = kWdlPipeFailed;
  pipe.Close();
  return result;
}

// The first fault found wins, and an earlier send failure is kept. The refusal bit is read last,
// once the sequence and CRC have shown that the answer belongs to this request and arrived intact.
void CWDLComSender::CheckReply(const WDLComReply& reply, int& code) {
  if (code != kWdlOk) return;
  if (WdlLinkStatus(reply) != kWdlAnswered) {
    code = kWdlLinkFailed;
    return;
  }
  // SendCommand has moved the sequence on: the answer carries the request's + 1.
  if (reply.answer[kWdlAnswerSequence] != sequence) {
    code = kWdlBadSequence;
    return;
  }
  CCrc16 check;
  check.Update(reply.answer, kWdlAnswerCrcFrom, kWdlAnswerCrc - kWdlAnswerCrcFrom);
  if (check.Register() != CrcHighFirst(reply.answer + kWdlAnswerCrc)) {
    code = kWdlBadCrc;
    return;
  }
  if (reply.answer[kWdlAnswerStatus] & kWdlAnswerRefused) code = kWdlRefused;
}

int CWDLComSender::Exchange(std::uint8_t command, std::uint8_t b, std::uint8_t c, std::uint32_t value,
                            std::uint32_t* answer) {
  WDLComReply reply{};
  int code = SendCommand(command, b, c, value, reply);
  CheckReply(reply, code);
  // Steps past the answer's number: request 10 is answered with 11 and the next request is 12. The
  // 8-bit counter wraps from 255 to 0.
  ++sequence;
  // Filled in whatever the result, so the caller must check the code before using the value.
  if (answer) *answer = WdlAnswerValue(reply);
  return code;
}

int CWDLComSender::SendPassword(int password) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", password);
  // Reading the decimal digits as hexadecimal packs them as BCD: 1234 becomes 0x1234, and 42
  // becomes 0x42.
  const auto bcd = static_cast<std::uint32_t>(std::strtoul(digits, nullptr, 16));
  return Exchange(kWdlWrite, kWdlArgPassword, 0, bcd);
}
