// Reads of the amplifier's state and identity: sequence mode, system
// condition, status word, inputs and outputs, alarms, monitors, versions.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/debug_log.h"
#include "link/core/link_state.h"
#include "link/detail/exchange.h"

using onc_cmd::Address;
using onc_cmd::ReadBytes;

namespace {

// Drops a byte that lies beyond the caller's buffer, so the callbacks below can set fixed
// positions whatever n is. With n at 4, a write to position 4 does nothing.
void SetByte(std::uint8_t* out, int n, int at, std::uint8_t v) {
  if (at < n) out[at] = v;
}

// Narrows the caller's size to the 16-bit wanted length; the full n still goes to ReadBytes beside
// it.
std::uint16_t Wanted(int n) { return static_cast<std::uint16_t>(n); }

}  // namespace

OncStatus Onc_Mondat_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_Mondat_Rd, Wanted(n), n, out, Address{std::nullopt, low, mid, std::nullopt});
}
OncStatus Onc_PlaceCondition_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_PlaceCondition_Rd, Wanted(n), n, out); }
OncStatus Onc_DiDo_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_DiDo_Rd, Wanted(n), n, out); }
OncStatus Onc_AlarmHis_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_AlarmHis_Rd, Wanted(n), n, out); }
OncStatus Onc_IoLink_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_IoLink_Rd, Wanted(n), n, out); }

OncStatus Onc_Seqmod_Rd(int, int n, std::uint8_t* out) {
  // The wanted length stays 5 whatever n is, and n only sizes the output. The callback leaves the
  // bytes alone unless the command log is on, and then sets bytes 2 to 4, as far as the buffer
  // holds them.
  return ReadBytes(OncRow::Onc_Seqmod_Rd, 5, n, out, {}, [](std::uint8_t* o, int size) {
    if (!srvPrd_OncLog_IsOn()) return;
    SetByte(o, size, 2, 0x01);
    SetByte(o, size, 3, 0x01);
    SetByte(o, size, 4, 1);
  });
}

OncStatus Onc_SysCondition_Rd(int, int n, std::uint8_t* out) {
  // The callback sets the one byte at kCondSeries to 2 and leaves the rest of the record as it is.
  return ReadBytes(OncRow::Onc_SysCondition_Rd, kOncSysConditionSize, n, out, {},
                   [](std::uint8_t* o, int size) { SetByte(o, size, qli_rec::kCondSeries, 2); });
}

OncStatus Onc_Status_Rd(int, std::uint16_t* out) { return onc_cmd::StrWordWanted(OncRow::Onc_Status_Rd, 2, out); }
OncStatus Onc_Status_Rd2(int, std::uint16_t* out) { return onc_cmd::StrWordWanted(OncRow::Onc_Status_Rd2, 2, out); }

OncStatus Onc_DiDo_Rd2(int, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_DiDo_Rd2, 10, n, out, {}, [](std::uint8_t* o, int size) {
    // The counters keep their values between calls and wrap from 255 to 0. They fill bytes 2 to 9
    // of the 10 wanted: the first run of the callback gives 1 in each, the next 2. All eight
    // advance even when the buffer is too short to show them.
    static std::array<std::uint8_t, 8> counters{};  // under the command mutex
    for (std::size_t i = 0; i < counters.size(); ++i) {
      ++counters[i];
      SetByte(o, size, static_cast<int>(2 + i), counters[i]);
    }
  });
}

OncStatus Onc_AlarmHis_Rd2(int, int count, int first, int n, std::uint8_t* out) {
  // Both go into one address byte as BCD.
  if (count < 0 || count > 99 || first < 0 || first > 99) return kOncNotStarted;
  // An entry takes 32 bytes after the two leading ones, so 3 entries want 98 bytes and the largest
  // count, 99, wants 3170.
  return ReadBytes(OncRow::Onc_AlarmHis_Rd2, static_cast<std::uint16_t>(count * 32 + 2), n, out,
                   Address{std::nullopt, PrdBcdByte(count), PrdBcdByte(first), std::nullopt});
}

OncStatus Onc_Mondat_Rd2(int, int n, std::uint8_t* out) {
  // Checked here as well because the simulated branch fills out directly, without ReadBytes.
  if (!onc_cmd::FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  if (Onc_Link().simulation) {
    // No exchange, so no command mutex: the counter is shared by every caller.
    static std::atomic<std::uint16_t> counter{0};
    // The counter goes up by 1000 to 10000 and then back to 0. When another caller gets in first,
    // or the weak exchange fails for no reason, now is reloaded, so next has to be worked out
    // again inside the loop.
    std::uint16_t now = counter.load();
    std::uint16_t next = 0;
    do {
      next = static_cast<std::uint16_t>(now + 1000 > 10000 ? 0 : now + 1000);
    } while (!counter.compare_exchange_weak(now, next));
    // Only the low byte of the counter is used: the first call reaches 1000, which is 0x03E8, and
    // fills the buffer with 0xE8.
    if (n > 0) std::memset(out, next & 0xFF, static_cast<std::size_t>(n));
    // The two leading bytes are cleared after the fill, which would otherwise leave the counter's
    // byte in them.
    SetByte(out, n, 0, 0);
    SetByte(out, n, 1, 0);
    return kOncSuccess;
  }
  return ReadBytes(OncRow::Onc_Mondat_Rd2, 0, n, out);
}

OncStatus Onc_ExtDiDo_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_ExtDiDo_Rd, 6, n, out); }

OncStatus Onc_ObjDic_Rd(int, std::uint16_t index, std::uint8_t sub_index, int n, std::uint8_t* out, int* count) {
  // The 16-bit index is split over two address bytes, the low half in mid and the high half in the
  // last field, with the sub-index in low. Index 0x6041 gives mid 0x41 and 0x60 in the last field.
  return onc_cmd::Capped(OncRow::Onc_ObjDic_Rd,
                         Address{std::nullopt, sub_index, static_cast<std::uint8_t>(index & 0xFF),
                                 static_cast<std::uint8_t>(index >> 8)},
                         n, out, count);
}

OncStatus Onc_VerAndZNo_Rd(int, int n, std::uint8_t* out, int* count) { return onc_cmd::Capped(OncRow::Onc_VerAndZNo_Rd, {}, n, out, count); }
OncStatus Onc_RomNo_Rd(int, int n, std::uint8_t* out, int* count) { return onc_cmd::Capped(OncRow::Onc_RomNo_Rd, {}, n, out, count); }
OncStatus Onc_OpNo_Rd(int, int n, std::uint8_t* out, int* count) { return onc_cmd::Capped(OncRow::Onc_OpNo_Rd, {}, n, out, count); }

OncStatus Onc_DiagnoseData_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_DiagnoseData_Rd, Wanted(n), n, out, Address{std::nullopt, low, mid, std::nullopt});
}
OncStatus Onc_DiagnoseData_Wt(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                              std::uint16_t* out) {
  // Takes the same low and mid as Onc_DiagnoseData_Rd, passed on unchanged and not converted to
  // BCD.
  return onc_cmd::WriteBlock(OncRow::Onc_DiagnoseData_Wt, Address{std::nullopt, low, mid, std::nullopt}, count, data, out);
}
