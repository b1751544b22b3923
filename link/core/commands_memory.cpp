// Memory by address: RAM data, the analog and forced outputs, physical
// addresses and program blocks.
#include "link/core/commands.h"
#include "link/detail/exchange.h"

using onc_cmd::LowMid;
using onc_cmd::Exchange;
using onc_cmd::FitsAnswer;
using onc_cmd::ReadBytes;
using onc_cmd::WriteBlock;

// ---- RAM data, outputs --------------------------------------------------------------

OncStatus Onc_RamDat_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  // The same n serves twice: cut to 16 bits as the request data, and whole as the byte count for
  // ReadBytes. A range check has to use the whole one, since 65540 would show up as a harmless 4
  // after the cast.
  return ReadBytes(OncRow::Onc_RamDat_Rd, static_cast<std::uint16_t>(n), n, out, LowMid(low, mid));
}
OncStatus Onc_RamDat_Wt(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                        std::uint16_t* out) {
  // Nothing is tested here; count and data reach WriteBlock as the caller gave them.
  return WriteBlock(OncRow::Onc_RamDat_Wt, LowMid(low, mid), count, data, out);
}
OncStatus Onc_DaOut1_set(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                         std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_DaOut1_set, LowMid(low, mid), count, data, out);
}
OncStatus Onc_DaOut2_set(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                         std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_DaOut2_set, LowMid(low, mid), count, data, out);
}
OncStatus Onc_ForceIO_Regist(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                             std::uint16_t* out) {
  return WriteBlock(OncRow::Onc_ForceIO_Regist, LowMid(low, mid), count, data, out);
}
OncStatus Onc_ForceIO_Cancel(int, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                             std::uint16_t* out) {
  // Cancelling sends an address and a block just as registering does; only Onc_AllForceIO_Cancel
  // works without them.
  return WriteBlock(OncRow::Onc_ForceIO_Cancel, LowMid(low, mid), count, data, out);
}
OncStatus Onc_AllForceIO_Cancel(int, std::uint16_t* out) { return onc_cmd::StrWord(OncRow::Onc_AllForceIO_Cancel, out); }

// ---- Physical addresses ---------------------------------------------------------------

OncStatus Onc_PhysicalAdrs_Rd(int, std::uint32_t address, int words, std::uint8_t* out) {
  // 2LL widens before multiplying, so a huge word count is refused rather than overflowing int;
  // after this test the plain 2 * words below is in range. A null output is accepted only for zero
  // words.
  if (words < 0 || !FitsAnswer(2LL * words) || (words > 0 && !out)) return kOncNotStarted;
  Exchange x(OncRow::Onc_PhysicalAdrs_Rd);
  x.Address32(address).Data16(static_cast<std::uint16_t>(words));
  // The status is held, not acted on: a failed exchange still runs through the copy and End, and
  // its cleared answer gives the caller zeros.
  const OncStatus status = x.Run();
  onc_cmd::CopyOut(x.answer(), 25, 2 * words, out);
  // End follows the copy because it is handed the output buffer as the received bytes.
  x.End(status, 0, nullptr, 2 * words, out);
  return status;
}

OncStatus Onc_PhysicalAdrs_Wt(int, std::uint32_t address, int words, const std::uint8_t* values) {
  // The extra 2 is the 16-bit word count sent ahead of the values: 10 words need 22 bytes of room.
  if (words < 0 || 2LL * words + 2 > onc_cmd::kDataRoom || (words > 0 && !values)) return kOncNotStarted;
  Exchange x(OncRow::Onc_PhysicalAdrs_Wt);
  // The count goes first and is in words, while Data takes bytes: 10 words send the number 10,
  // then 20 bytes.
  x.Address32(address).Data16(static_cast<std::uint16_t>(words)).Data(values, static_cast<std::size_t>(2 * words));
  const OncStatus status = x.Run();
  x.End(status, 2 * words, values, 0, nullptr);
  return status;
}

// ---- Program -----------------------------------------------------------------------

OncStatus Onc_Program_Rd(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  return onc_cmd::RawRead(OncRow::Onc_Program_Rd, {}, count, data, n, out);
}
OncStatus Onc_Program_Wt(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  // The write shares RawRead with the read, so it too needs an output buffer for n answer bytes,
  // not a single STR word.
  return onc_cmd::RawRead(OncRow::Onc_Program_Wt, {}, count, data, n, out);
}
OncStatus Onc_ProgWtMode_On(int, std::uint16_t* out) { return onc_cmd::StrWord(OncRow::Onc_ProgWtMode_On, out); }
OncStatus Onc_ProgWt_Finish(int, std::uint16_t* out) { return onc_cmd::StrWord(OncRow::Onc_ProgWt_Finish, out); }
