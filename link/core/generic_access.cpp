#include "link/core/generic_access.h"

#include <cstring>

#include "link/core/command_table.h"
#include "link/core/transaction.h"
#include "link/detail/exchange.h"

namespace {

// Requests of the caller's bytes run as row 1, whose per-command log they write.
constexpr int kGenericRow = OncRowNumber(OncRow::Onc_Mondat_Rd);

bool NeedsOwnFunction(std::uint8_t command, std::uint8_t mode, std::uint8_t kind, std::uint8_t high) {
  if (command == 0x52 && mode == 0 && kind == 0x0E && high == 0) return true;
  if (command == 0x53 && mode == 0 && kind == 0x0B && (high == 0 || high == 1)) return true;
  return false;
}

}  // namespace

OncStatus srvPrd_Onc_General_Acs(int, std::uint8_t command, std::uint8_t mode, std::uint8_t mem_kind,
                                 std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high, int n,
                                 const std::uint8_t* data, int m, std::uint8_t* out) {
  if (NeedsOwnFunction(command, mode, mem_kind, adr_high)) return kOncInvalid;
  if (n < 0 || n + 2 > onc_cmd::kDataRoom || (n > 0 && !data)) return kOncInvalid;
  if (!onc_cmd::FitsAnswer(m) || !out) return kOncInvalid;  // m = 0 still hands back the STR word

  SOncFrame_Data frame;
  Onc_Frame_Header(frame);
  std::size_t at = 0;
  auto put16 = [&](int v) {
    frame.data[at++] = static_cast<std::uint8_t>(v & 0xFF);
    frame.data[at++] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  if (n == 0) {
    put16(m > 2 ? m : 0);
  } else {
    put16(m > 2 ? m : n);
    std::memcpy(frame.data + at, data, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
  }
  Onc_Frame_SetEnvelope(frame, static_cast<std::uint16_t>(23 + n));  // bytes 17-18 = 6 + n
  OncMutex mutex;
  if (Onc_Acs_Start(kGenericRow, mutex, frame, command, mode, mem_kind, adr_low, adr_mid, adr_high) != 0) {
    Onc_CloseMutex(mutex);
    return kOncNotStarted;
  }
  SOncAns_Data answer{};
  const OncStatus status = srvPrd_Onc_TransRecv(kGenericRow, frame, frame.envelope_length + 3, answer);
  const int copy = m == 0 ? 2 : m;
  onc_cmd::CopyOut(answer, 25, copy, out);
  Onc_Acs_End(kGenericRow, status, n, data, copy, out, mutex);
  return status;
}

OncStatus srvPrd_Onc_General_Acs2(int, std::uint8_t command, std::uint8_t mode, std::uint8_t mem_kind,
                                  std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high, int a_len,
                                  const std::uint8_t* a, int b_len, const std::uint8_t* b, int m,
                                  std::uint8_t* out) {
  if (a_len < 0 || b_len < 0 || a_len + b_len + 2 > onc_cmd::kDataRoom) return kOncInvalid;
  if ((a_len > 0 && !a) || (b_len > 0 && !b)) return kOncInvalid;
  if (!onc_cmd::FitsAnswer(m) || (m > 0 && !out)) return kOncInvalid;

  SOncFrame_Data frame;
  Onc_Frame_Header(frame);
  std::size_t at = 0;
  auto put = [&](const std::uint8_t* p, int size) {
    if (size <= 0) return;
    std::memcpy(frame.data + at, p, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
  };
  auto put16 = [&](int v) {
    frame.data[at++] = static_cast<std::uint8_t>(v & 0xFF);
    frame.data[at++] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  put(a, a_len);
  if (b_len > 0) {
    put16(b_len);
    put(b, b_len);
  } else {
    put16(m);
  }
  Onc_Frame_SetEnvelope(frame, static_cast<std::uint16_t>(a_len + b_len + 23));  // bytes 17-18 = a + b + 6
  OncMutex mutex;
  if (Onc_Acs_Start(kGenericRow, mutex, frame, command, mode, mem_kind, adr_low, adr_mid, adr_high) != 0) {
    Onc_CloseMutex(mutex);
    return kOncNotStarted;
  }
  SOncAns_Data answer{};
  const OncStatus status = srvPrd_Onc_TransRecv(kGenericRow, frame, frame.envelope_length + 3, answer);
  if (status == kOncSuccess) onc_cmd::CopyOut(answer, 25, m, out);
  Onc_CloseMutex(mutex);
  return status;
}

OncStatus srvPrd_Onc_STR_ERR_Chk(const std::uint8_t* answer) {
  if (!answer) return kOncSuccess;
  const std::uint8_t str1 = answer[0];
  if (str1 & 0x80) return (str1 & 0x04) ? kOncStr1Bit7Bit2 : kOncStr1Bit7;
  if (str1 & 0x40) return kOncStr1Bit6;
  if (str1 & 0x20) return kOncStr1Bit5;
  if (str1 & 0x08) return kOncStr1Bit3;
  return kOncSuccess;
}
