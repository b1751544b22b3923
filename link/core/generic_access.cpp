#include "link/core/generic_access.h"


#include "link/core/command_table.h"
#include "link/detail/exchange.h"

namespace {

// Requests of the caller's bytes run as row 1, whose per-command log they write.
constexpr OncRow kGenericRow = OncRow::Onc_Mondat_Rd;

// The requests of their own command functions: the real-time trace's data
// (Onc_RealTraceDat_Rd) and the program blocks (Onc_Program_Rd, Onc_Program_Wt).
bool NeedsOwnFunction(std::uint8_t command, std::uint8_t mode, std::uint8_t kind, std::uint8_t high) {
  using namespace qli_req;
  if (command == kCmdTrace && mode == 0 && kind == kKindTrace && high == kTraceRealTimeData) return true;
  if (command == kCmdProgram && mode == 0 && kind == kKindProgram && (high == kProgramRead || high == kProgramWrite))
    return true;
  return false;
}

// The command bytes the caller chose.
struct GenericBytes {
  std::uint8_t command, mode, kind, low, mid, high;
};

// The one exchange of both requests: row 1's frame with the caller's command
// bytes, the request data `put` appends (the envelope follows from it, 21 +
// data), then the transaction. Without the command mutex nothing is sent and
// nothing handed back (1); otherwise `take` hands back the answer, with the
// transaction's status, and writes the log when it is to be written.
template <typename Put, typename Take>
OncStatus RunGeneric(const GenericBytes& b, Put put, Take take) {
  onc_cmd::Exchange x(kGenericRow);
  x.Command(b.command).Mode(b.mode).Kind(b.kind).Low(b.low).Mid(b.mid).High(b.high);
  put(x);
  const OncStatus status = x.Run();
  if (x.mutex_failed()) return kOncNotStarted;
  take(x, status);
  return status;
}

}  // namespace

OncStatus srvPrd_Onc_General_Acs(int, std::uint8_t command, std::uint8_t mode, std::uint8_t mem_kind,
                                 std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high, int n,
                                 const std::uint8_t* data, int m, std::uint8_t* out) {
  if (NeedsOwnFunction(command, mode, mem_kind, adr_high)) return kOncInvalid;
  if (n < 0 || n + 2 > onc_cmd::kDataRoom || (n > 0 && !data)) return kOncInvalid;
  if (!onc_cmd::FitsAnswer(m) || !out) return kOncInvalid;  // m = 0 still hands back the STR word
  return RunGeneric(
      {command, mode, mem_kind, adr_low, adr_mid, adr_high},
      [&](onc_cmd::Exchange& x) {
        if (n == 0) {
          x.Data16(static_cast<std::uint16_t>(m > 2 ? m : 0));
        } else {
          x.Data16(static_cast<std::uint16_t>(m > 2 ? m : n)).Data(data, static_cast<std::size_t>(n));
        }
      },
      [&](onc_cmd::Exchange& x, OncStatus status) {
        const int copy = m == 0 ? 2 : m;
        onc_cmd::CopyOut(x.answer(), 25, copy, out);
        x.End(status, n, data, copy, out);
      });
}

OncStatus srvPrd_Onc_General_Acs2(int, std::uint8_t command, std::uint8_t mode, std::uint8_t mem_kind,
                                  std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high, int a_len,
                                  const std::uint8_t* a, int b_len, const std::uint8_t* b, int m,
                                  std::uint8_t* out) {
  if (a_len < 0 || b_len < 0 || a_len + b_len + 2 > onc_cmd::kDataRoom) return kOncInvalid;
  if ((a_len > 0 && !a) || (b_len > 0 && !b)) return kOncInvalid;
  if (!onc_cmd::FitsAnswer(m) || (m > 0 && !out)) return kOncInvalid;
  return RunGeneric(
      {command, mode, mem_kind, adr_low, adr_mid, adr_high},
      [&](onc_cmd::Exchange& x) {
        if (a_len > 0) x.Data(a, static_cast<std::size_t>(a_len));
        if (b_len > 0) {
          x.Data16(static_cast<std::uint16_t>(b_len)).Data(b, static_cast<std::size_t>(b_len));
        } else {
          x.Data16(static_cast<std::uint16_t>(m));
        }
      },
      // No per-command log: the exchange releases the mutex as it ends.
      [&](onc_cmd::Exchange& x, OncStatus status) {
        if (status == kOncSuccess) onc_cmd::CopyOut(x.answer(), 25, m, out);
      });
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
