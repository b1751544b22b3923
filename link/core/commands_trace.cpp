// The trace commands: switching the trace function, arming and stopping it,
// the trace parameter block and the trace data blocks.
#include <algorithm>
#include <cstring>

#include "link/core/commands.h"
#include "link/core/link_state.h"
#include "link/detail/exchange.h"

using onc_cmd::Address;
using onc_cmd::Exchange;
using onc_cmd::FitsAnswer;
using onc_cmd::ReadBytes;
using onc_cmd::RawRead;

namespace {

// Trace switches whose simulation sends nothing: the output 0, status 0.
OncStatus SimNothing(std::uint16_t* out) {
  // A null out is accepted, and the caller then gets only the status.
  if (out) *out = 0;
  return kOncSuccess;
}

// The real-time data blocks hand back the trace status word with the two top
// bits of STR2 cleared.
OncStatus RealTimeBlock(OncRow row, Exchange& x, int n, std::uint8_t* out) {
  // The order matters: the answer is copied out, then masked, and only then given to End, so the
  // log shows the same bytes as the caller gets. The copy is made whatever the status.
  const OncStatus status = x.Run();
  onc_cmd::CopyOut(x.answer(), 25, n, out);
  // Byte 1 exists only when n is at least 2. A value of 0xC5 there becomes 0x05.
  if (n > 1) out[1] &= 0x3F;
  x.End(status, 0, nullptr, n, out);
  return status;
}

}  // namespace

OncStatus Onc_Trace_Stop(int, std::uint16_t* out) {
  // The simulation is answered before any request is built, and so it is for Onc_Trace_Start and
  // Onc_RealTrace_On.
  if (Onc_Link().simulation) return SimNothing(out);
  return onc_cmd::StrWord(OncRow::Onc_Trace_Stop, out);
}

OncStatus Onc_Trace_Start(int, std::uint16_t* out) {
  if (Onc_Link().simulation) return SimNothing(out);
  return onc_cmd::StrWord(OncRow::Onc_Trace_Start, out);
}

OncStatus Onc_HistTrace_On(int, std::uint16_t* out) {
  // Unlike the other switches this one has no early return for the simulation; it goes through
  // StrWord with a callback that sets the word to 0.
  return onc_cmd::StrWord(OncRow::Onc_HistTrace_On, out, std::nullopt, [](std::uint16_t& w) { w = 0; });
}

OncStatus Onc_RealTrace_On(int, std::uint16_t* out) {
  if (Onc_Link().simulation) return SimNothing(out);
  return onc_cmd::StrWord(OncRow::Onc_RealTrace_On, out);
}

OncStatus Onc_RealTraceDat_Rd(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  // The request bytes come from the caller as they are, with an empty address. The RawRead
  // commands that follow differ only in their row.
  return RawRead(OncRow::Onc_RealTraceDat_Rd, {}, count, data, n, out);
}
OncStatus Onc_RealTraceDat_Rd2(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  return RawRead(OncRow::Onc_RealTraceDat_Rd2, {}, count, data, n, out);
}
OncStatus Onc_RealTraceDat_Rd3(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  return RawRead(OncRow::Onc_RealTraceDat_Rd3, {}, count, data, n, out);
}
OncStatus Onc_RealTraceDat_Rd4(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  return RawRead(OncRow::Onc_RealTraceDat_Rd4, {}, count, data, n, out);
}
OncStatus Onc_HisTraceDat_Rd2(int, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  return RawRead(OncRow::Onc_HisTraceDat_Rd2, {}, count, data, n, out);
}

OncStatus Onc_HisTraceDat_Rd(int, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out) {
  return ReadBytes(OncRow::Onc_HisTraceDat_Rd, static_cast<std::uint16_t>(n), n, out, Address{std::nullopt, low, mid, std::nullopt});
}

OncStatus Onc_TPD_Rd(int, int n, std::uint8_t* out) { return ReadBytes(OncRow::Onc_TPD_Rd, static_cast<std::uint16_t>(n), n, out); }

OncStatus Onc_RealTraceDat_Rd7(int, int n, std::uint8_t* out) {
  // The check stands before the Exchange is made, so a refused call starts nothing, and
  // RealTimeBlock can rely on n and out.
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(OncRow::Onc_RealTraceDat_Rd7);
  // After the 16-bit length comes the number of 12-byte blocks that fit behind 4 leading bytes: n
  // = 100 gives 8, and n = 27 gives 1 with the remainder dropped. Below 4 the number is set to 0,
  // as the subtraction would go negative.
  x.Data16(static_cast<std::uint16_t>(n)).Byte(static_cast<std::uint8_t>(n >= 4 ? (n - 4) / 12 : 0)).Byte(0);
  return RealTimeBlock(OncRow::Onc_RealTraceDat_Rd7, x, n, out);
}

OncStatus Onc_RealTraceDat_Rd7_2(int, int n, std::uint8_t* out) {
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(OncRow::Onc_RealTraceDat_Rd7_2);
  // A fixed request, whatever n is: 64 bytes with 5 blocks, which agrees with the formula of
  // Onc_RealTraceDat_Rd7, (64 - 4) / 12 = 5. Here n only sets how much of the answer is handed
  // back.
  x.Data16(64).Byte(5).Envelope(31);
  return RealTimeBlock(OncRow::Onc_RealTraceDat_Rd7_2, x, n, out);
}

OncStatus Onc_HisTraceDat_Rd7(int, int block, std::uint16_t value, int n, std::uint8_t* out) {
  // The limit keeps the number within the single byte sent below. The length asked for is 12 bytes
  // a block plus 8, so 50 blocks ask for 608.
  if (block < 1 || block > 50) return kOncNotStarted;
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(OncRow::Onc_HisTraceDat_Rd7);
  x.Data16(static_cast<std::uint16_t>(block * 12 + 8)).Byte(static_cast<std::uint8_t>(block)).Data16(value);
  const OncStatus status = x.Run();
  // Copied out even when the run failed, so the returned status decides whether the bytes count.
  // Unlike in RealTimeBlock, no bits are cleared.
  onc_cmd::CopyOut(x.answer(), 25, n, out);
  x.End(status, 0, nullptr, n, out);
  return status;
}

OncStatus Onc_TracePara_Rd7(int, int n, std::uint8_t* out) {
  // As with the parameter tables, n leaves out two bytes and out needs room for n + 2. The wanted
  // length is fixed at 31.
  if (n < 0 || n > onc_cmd::kAnswerRoom - 2) return kOncNotStarted;
  return ReadBytes(OncRow::Onc_TracePara_Rd7, 31, n + 2, out);
}

OncStatus Onc_TracePara_Wt7(int, int log_count, const std::uint8_t* block) {
  if (!block) return kOncNotStarted;
  Exchange x(OncRow::Onc_TracePara_Wt7);
  // The whole block is sent whatever log_count says, so the caller's buffer must hold
  // kTraceBlockSent bytes.
  x.Data16(qli_rec::kTraceBlockSent).Data(block, qli_rec::kTraceBlockSent);
  const OncStatus status = x.Run();
  // log_count is held between 0 and the block size, so the log stays inside the block. No answer
  // bytes are logged or returned, only the status.
  x.End(status, log_count < 0 ? 0 : std::min(log_count, qli_rec::kTraceBlockSent), block, 0, nullptr);
  return status;
}

namespace {
// Shared by the three sampling commands, which differ only in their row. Input and output are both
// checked before the Exchange is made, and either may be empty with a null pointer.
OncStatus Sampling(OncRow row, std::uint32_t address, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  if (count < 0 || count > onc_cmd::kDataRoom || (count > 0 && !data)) return kOncNotStarted;
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(row);
  // The 32-bit address goes in along with the caller's bytes, and no length word is added here.
  x.Address32(address).Data(data, static_cast<std::size_t>(count));
  const OncStatus status = x.Run();
  onc_cmd::CopyOut(x.answer(), 25, n, out);
  // All of the request can be logged without trimming, because count is the length just sent and
  // was checked above.
  x.End(status, count, data, n, out);
  return status;
}
}  // namespace

OncStatus Onc_SamplingTrace2Para_Wt(int, std::uint32_t address, int count, const std::uint8_t* data, int n,
                                    std::uint8_t* out) {
  return Sampling(OncRow::Onc_SamplingTrace2Para_Wt, address, count, data, n, out);
}
OncStatus Onc_SamplingTrace2Para_Rd(int, std::uint32_t address, int count, const std::uint8_t* data, int n,
                                    std::uint8_t* out) {
  return Sampling(OncRow::Onc_SamplingTrace2Para_Rd, address, count, data, n, out);
}
OncStatus Onc_SamplingTrace2Dat_Rd(int, std::uint32_t address, int count, const std::uint8_t* data, int n,
                                   std::uint8_t* out) {
  return Sampling(OncRow::Onc_SamplingTrace2Dat_Rd, address, count, data, n, out);
}
OncStatus Onc_SamplingTraceState_Rd(int, int n, std::uint8_t* out) {
  // n is both the length wanted and the size of the output; no address is given.
  return ReadBytes(OncRow::Onc_SamplingTraceState_Rd, static_cast<std::uint16_t>(n), n, out);
}
