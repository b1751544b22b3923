// Parameters, trace parameters and positioning points.
#include <algorithm>
#include <cstring>

#include "link/core/bcd.h"
#include "link/core/commands.h"
#include "link/core/link_state.h"
#include "link/detail/exchange.h"

using onc_cmd::Address;
using onc_cmd::LowMid;
using onc_cmd::Exchange;
using onc_cmd::FitsAnswer;
using onc_cmd::ReadBytes;
using onc_cmd::WriteBlock;

namespace {

// A write of `count` items of `size` bytes: the 16-bit count x size, then the
// items; the STR word back. `log_count` is what the log shows as sent.
OncStatus WriteItems(OncRow row, const Address& adr, int count, int size, int log_count, const std::uint8_t* items,
                     std::uint16_t* out, std::uint16_t envelope = 0) {
  // The callers keep count and size positive, so bytes is never negative here. The block has to
  // leave two bytes of kDataRoom for the 16-bit length sent before it: 4 items of 5 bytes make 20,
  // and 22 with the length. A refusal at this point comes before the Exchange exists, so it
  // returns without a Run or an End.
  const int bytes = count * size;
  if (bytes + 2 > onc_cmd::kDataRoom || (bytes > 0 && !items)) return kOncNotStarted;
  Exchange x(row);
  // An optional without a value leaves its setter uncalled. The standard and system writes give no
  // kind, while ParaAddress fills in kind, low and mid.
  if (adr.kind) x.Kind(*adr.kind);
  if (adr.low) x.Low(*adr.low);
  if (adr.mid) x.Mid(*adr.mid);
  x.Data16(static_cast<std::uint16_t>(bytes)).Data(items, static_cast<std::size_t>(bytes));
  if (envelope) x.Envelope(envelope);
  const OncStatus status = x.Run();
  // The STR word is handed over whatever the status, so a caller has to look at the returned
  // status before using *out. A null out is allowed.
  const std::uint16_t word = x.answer().StrWord();
  if (out) *out = word;
  const std::uint8_t logged[2] = {x.answer().str1, x.answer().str2};
  // log_count shapes only the log, never what is sent. It is held between 0 and bytes so that the
  // log cannot read past the items: 30 with a 20-byte block logs 20, and a negative value logs
  // none.
  const int logged_sent = log_count < 0 ? 0 : std::min(log_count, bytes);
  x.End(status, logged_sent, items, 2, logged);
  return status;
}

// The memory kind and address of `count` parameters from `number` in the
// parameter memory of kind `base` + group; false when they cannot be named
// (a number below 1, or one whose number within its group exceeds two BCD digits).
bool ParaAddress(int base, int count, int number, Address& adr) {
  // The group moves the kind up from base and the place within the group goes out as BCD. With
  // base 0x20, number 120 splits into group 2, place 21, giving kind 0x22 and mid 0x21; a count of
  // 12 gives low 0x12. The group comes from the first number alone.
  int group = 0, in_group = 0;
  // Only group 7 can go past 99, because it has no upper end: number 693 is its place 99 and
  // passes, 694 would be place 100 and is refused.
  if (srvPrd_NewParaNo_Split(number, group, in_group) != 0 || in_group > 99) return false;
  adr.kind = static_cast<std::uint8_t>(base + group);
  adr.low = PrdBcdByte(count);
  adr.mid = PrdBcdByte(in_group);
  return true;
}

// Simulated reads without an exchange: zeros.
OncStatus SimZeros(int n, std::uint8_t* out) {
  // With n at 0 the buffer is not touched, so a null out is fine then.
  if (n > 0) std::memset(out, 0, static_cast<std::size_t>(n));
  return kOncSuccess;
}

}  // namespace

// Cuts the running parameter number into groups of 99, each counted from 1. The groups do not
// follow the numbers in order: 298 to 396 are group 5, 397 to 495 group 6 and 496 to 594 group 4,
// so the group cannot be had by dividing. Number 300 gives group 5, place 3, and 500 gives group
// 4, place 5. A number below 1 returns an error and leaves both outputs unset.
std::int16_t srvPrd_NewParaNo_Split(int number, int& group, int& number_in_group) {
  if (number < 1) return OncSigned(kOncInvalid);
  if (number <= 99) {
    group = 1, number_in_group = number;
  } else if (number <= 198) {
    group = 2, number_in_group = number - 99;
  } else if (number <= 297) {
    group = 3, number_in_group = number - 198;
  } else if (number <= 396) {
    group = 5, number_in_group = number - 297;
  } else if (number <= 495) {
    group = 6, number_in_group = number - 396;
  } else if (number <= 594) {
    group = 4, number_in_group = number - 495;
  } else {
    // Everything from 595 up lands here without a limit, so a caller that needs a two-digit place
    // has to check it, as ParaAddress does.
    group = 7, number_in_group = number - 594;
  }
  return 0;
}

// ---- Standard and system parameters -----------------------------------------------

OncStatus Onc_StdPara_Rd(int, int count, std::uint8_t number, int n, std::uint8_t* out) {
  // The unnamed first argument is ignored here and in the other commands that leave it unnamed.
  // The wanted length is two bytes plus five for each parameter, so the largest request of 4 wants
  // 22.
  if (count < 1 || count > 4) return kOncNotStarted;
  return ReadBytes(OncRow::Onc_StdPara_Rd, static_cast<std::uint16_t>(count * 5 + 2), n, out,
                   Address{std::nullopt, static_cast<std::uint8_t>(count), number, std::nullopt});
}

OncStatus Onc_SysPara_Rd(int, int count, std::uint8_t number, int n, std::uint8_t* out) {
  if (count < 1 || count > 4) return kOncNotStarted;
  // The size and the pointer are checked here because the simulated path writes to out itself and
  // never gets to ReadBytes.
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  if (Onc_Link().simulation) {
    std::uint8_t sim[2 + 4 * 5] = {};
    // The last byte of each five-byte item gets a value of its own: offsets 6, 11, 16 and 21 hold
    // 1, 6, 11 and 16. The array has room for exactly 4 items, which the count check above
    // guarantees.
    for (int i = 0; i < count; ++i) sim[2 + i * 5 + 4] = static_cast<std::uint8_t>(1 + 5 * i);
    // All n bytes are cleared first, since the copy below stops at 2 + count * 5. With count 1 and
    // n 10, bytes 0 to 6 come from sim and 7 to 9 stay zero.
    SimZeros(n, out);
    std::memcpy(out, sim, static_cast<std::size_t>(std::min<int>(n, 2 + count * 5)));
    return kOncSuccess;
  }
  return ReadBytes(OncRow::Onc_SysPara_Rd, static_cast<std::uint16_t>(count * 5 + 2), n, out,
                   Address{std::nullopt, static_cast<std::uint8_t>(count), number, std::nullopt});
}

OncStatus Onc_StdPara_Wt(int, int count, std::uint8_t number, int log_count, const std::uint8_t* values,
                         std::uint16_t* out) {
  // The same limit of 4 as for the reads. It also keeps the cast of count to one address byte from
  // losing anything.
  if (count < 1 || count > 4) return kOncNotStarted;
  return WriteItems(OncRow::Onc_StdPara_Wt, Address{std::nullopt, static_cast<std::uint8_t>(count), number, std::nullopt}, count, 5,
                    log_count, values, out);
}

OncStatus Onc_SysPara_Wt(int, int count, std::uint8_t number, int log_count, const std::uint8_t* values,
                         std::uint16_t* out) {
  if (count < 1 || count > 4) return kOncNotStarted;
  return WriteItems(OncRow::Onc_SysPara_Wt, Address{std::nullopt, static_cast<std::uint8_t>(count), number, std::nullopt}, count, 5,
                    log_count, values, out);
}

OncStatus Onc_StdParaTbl_Rd(int, std::uint8_t count, std::uint8_t number, int n, std::uint8_t* out) {
  // Here n leaves out the two leading bytes: ReadBytes is given n + 2 as the output size, so the
  // caller's buffer needs two bytes more than n. A negative n must be refused before the addition,
  // or -1 would become a valid looking 1.
  if (n < 0 || n > onc_cmd::kAnswerRoom - 2) return kOncNotStarted;
  return ReadBytes(OncRow::Onc_StdParaTbl_Rd, static_cast<std::uint16_t>(count * 14), n + 2, out,
                   Address{std::nullopt, count, number, std::nullopt});
}

OncStatus Onc_SysParaTbl_Rd(int, std::uint8_t count, std::uint8_t number, int n, std::uint8_t* out) {
  if (n < 0 || n > onc_cmd::kAnswerRoom - 2) return kOncNotStarted;
  // The count is not limited, but as a byte it asks for at most 255 * 14 = 3570 bytes, which fits
  // the 16-bit length.
  return ReadBytes(OncRow::Onc_SysParaTbl_Rd, static_cast<std::uint16_t>(count * 14), n + 2, out,
                   Address{std::nullopt, count, number, std::nullopt});
}

OncStatus Onc_TraceParaTbl_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  // n serves both as the length wanted from the amplifier and as the size of the output.
  return ReadBytes(OncRow::Onc_TraceParaTbl_Rd, static_cast<std::uint16_t>(n), n, out, Address{std::nullopt, low, mid, std::nullopt});
}

OncStatus Onc_TracePara_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_TracePara_Rd, static_cast<std::uint16_t>(n), n, out); }
OncStatus Onc_TracePara_Wt(int, int count, const std::uint8_t* data, std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_TracePara_Wt, {}, count, data, out);
}

// ---- Copy memory -------------------------------------------------------------

OncStatus Onc_CpyStdPara_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_CpyStdPara_Rd, static_cast<std::uint16_t>(n), n, out, LowMid(low, mid));
}
OncStatus Onc_CpySysPara_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_CpySysPara_Rd, static_cast<std::uint16_t>(n), n, out, LowMid(low, mid));
}
OncStatus Onc_CpyPlaceDat_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_CpyPlaceDat_Rd, static_cast<std::uint16_t>(n), n, out, LowMid(low, mid));
}
OncStatus Onc_CpyStdPara_Wt(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                            std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_CpyStdPara_Wt, LowMid(low, mid), count, data, out);
}
OncStatus Onc_CpySysPara_Wt(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                            std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_CpySysPara_Wt, LowMid(low, mid), count, data, out);
}
OncStatus Onc_CpyPlaceDat_Wt(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                             std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_CpyPlaceDat_Wt, LowMid(low, mid), count, data, out);
}

// ---- Parameters by number -----------------------------------------------------------

OncStatus Onc_Para_Rd2(int, int count, int number, int n, std::uint8_t* out) {
  // At 50 parameters the wanted length is 50 * 6 + 2 = 302 bytes. The limit also keeps count
  // within the two BCD digits that ParaAddress puts into low.
  if (count < 1 || count > 50) return kOncNotStarted;
  Address adr;
  if (!ParaAddress(0x20, count, number, adr)) return kOncNotStarted;
  return ReadBytes(OncRow::Onc_Para_Rd2, static_cast<std::uint16_t>(count * 6 + 2), n, out, adr);
}

OncStatus Onc_ParaTbl_Rd2(int, int count, int number, int n, std::uint8_t* out) {
  // The count goes into one address byte as BCD.
  if (count < 0 || count > 99) return kOncNotStarted;
  Address adr;
  // Base 0x30 names the table where Onc_Para_Rd2 uses 0x20 for the values, so number 1 has kind
  // 0x31 here and 0x21 there. An entry takes 20 bytes, and a count of 0 is let through and wants
  // just the two leading bytes.
  if (!ParaAddress(0x30, count, number, adr)) return kOncNotStarted;
  return ReadBytes(OncRow::Onc_ParaTbl_Rd2, static_cast<std::uint16_t>(count * 20 + 2), n, out, adr);
}

OncStatus Onc_Para_Wt2(int, int count, int number, int log_count, const std::uint8_t* values, std::uint16_t* out) {
  if (count < 1 || count > 50) return kOncNotStarted;
  Address adr;
  // The same base as in Onc_Para_Rd2, so a value is written to the address it is read from.
  // Changing one base without the other would separate the two.
  if (!ParaAddress(0x20, count, number, adr)) return kOncNotStarted;
  return WriteItems(OncRow::Onc_Para_Wt2, adr, count, 6, log_count, values, out);
}

// ---- Positioning points -------------------------------------------------------------

OncStatus Onc_PlaceDat_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_PlaceDat_Rd, static_cast<std::uint16_t>(n), n, out, LowMid(low, mid));
}
OncStatus Onc_PlaceDat_Wt(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                          std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_PlaceDat_Wt, LowMid(low, mid), count, data, out);
}

// Up to 6 points of 16 bytes each, where Onc_PlaceDat_Rd3 takes up to 4 points of 24. Both limits
// come to 96 bytes of points, or 98 wanted with the two leading bytes.
OncStatus Onc_PlaceDat_Rd2(int, int count, std::uint8_t first, int n, std::uint8_t* out) {
  if (count < 1 || count > 6) return kOncNotStarted;
  // These checks must come before the simulation branch, since SimZeros writes n bytes without
  // looking at the pointer.
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  if (Onc_Link().simulation) return SimZeros(n, out);
  return ReadBytes(OncRow::Onc_PlaceDat_Rd2, static_cast<std::uint16_t>(count * 16 + 2), n, out,
                   LowMid(static_cast<std::uint8_t>(count), first));
}

OncStatus Onc_PlaceDat_Rd3(int, int count, std::uint8_t first, int n, std::uint8_t* out) {
  if (count < 1 || count > 4) return kOncNotStarted;
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  if (Onc_Link().simulation) return SimZeros(n, out);
  return ReadBytes(OncRow::Onc_PlaceDat_Rd3, static_cast<std::uint16_t>(count * 24 + 2), n, out,
                   LowMid(static_cast<std::uint8_t>(count), first));
}

OncStatus Onc_PlaceDat_Wt2(int, int count, std::uint8_t first, int log_count, const std::uint8_t* points,
                           std::uint16_t* out) {
  if (count < 1 || count > 6) return kOncNotStarted;
  // The item size has to match the 16 bytes of Onc_PlaceDat_Rd2. The count goes into the address
  // as a plain byte; up to 6 this equals its BCD form.
  return WriteItems(OncRow::Onc_PlaceDat_Wt2, LowMid(static_cast<std::uint8_t>(count), first), count, 16, log_count, points, out);
}

OncStatus Onc_PlaceDat_Wt3(int, int count, std::uint8_t first, int log_count, const std::uint8_t* points,
                           std::uint16_t* out) {
  if (count < 1 || count > 4) return kOncNotStarted;
  // The 24-byte counterpart to Onc_PlaceDat_Rd3; points must hold count * 24 bytes, 96 at most.
  return WriteItems(OncRow::Onc_PlaceDat_Wt3, LowMid(static_cast<std::uint8_t>(count), first), count, 24, log_count, points, out);
}

OncStatus Onc_CurrentPlace_Wt(int, int count, const std::uint8_t* data, std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_CurrentPlace_Wt, {}, count, data, out);
}
