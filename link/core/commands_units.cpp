// The safety relay, the line and the bus unit, and the route command.
#include <algorithm>
#include <cstring>

#include "link/core/command_table.h"
#include "link/core/commands.h"
#include "link/core/link_state.h"
#include "link/core/route_command.h"
#include "link/detail/exchange.h"

using onc_cmd::Exchange;

// ---- Safety relay ----------------------------------------------------------------------

extern "C" OncStatus Onc_WardlokRead(int, std::uint8_t* out) {
  // No size is passed in, so out must have room for the 12 bytes that are always copied.
  if (!out) return kOncNotStarted;
  Exchange x(OncRow::Onc_Wardlok_Read);
  static constexpr std::uint8_t kAsk[4] = {0x10, 0x00, 0x00, 0x00};
  // The four request bytes go out without a length word in front, unlike the write below.
  x.Data(kAsk, sizeof kAsk);
  const OncStatus status = x.Run();
  onc_cmd::CopyOut(x.answer(), 25, 12, out);
  x.End(status, 0, nullptr, 12, out);
  return status;
}

extern "C" OncStatus Onc_WardlokWrite(int, const std::uint8_t* request, std::uint16_t* out) {
  // The request must hold ten bytes; this is the only check possible, since no length comes with
  // the pointer.
  if (!request) return kOncNotStarted;
  Exchange x(OncRow::Onc_Wardlok_Write);
  // The length word 10 has to agree with the ten bytes that follow it, and the envelope is set
  // explicitly, so changing the request size means changing these numbers together.
  x.Data16(10).Data(request, 10).Envelope(35);
  const OncStatus status = x.Run();
  const std::uint16_t word = x.answer().StrWord();
  // Set whatever the status is, and a null out is allowed. The log takes the two STR bytes
  // separately, so it does not depend on out.
  if (out) *out = word;
  const std::uint8_t logged[2] = {x.answer().str1, x.answer().str2};
  x.End(status, 10, request, 2, logged);
  return status;
}

// ---- Line and bus unit ---------------------------------------------------------------------

namespace {

OncStatus BareStrWord(OncRow row, std::uint16_t* out) {
  Exchange x(row);
  // Neither this helper nor BareRead adds data to the request; the row alone tells the commands
  // apart.
  x.Bare();
  const OncStatus status = x.Run();
  const std::uint16_t word = x.answer().StrWord();
  if (out) *out = word;
  const std::uint8_t logged[2] = {x.answer().str1, x.answer().str2};
  x.End(status, 0, nullptr, 2, logged);
  return status;
}

// The unit requests hand back the answer from its byte 16 on (record byte 19).
constexpr int kUnitFrom = 19;
// The room is counted from byte 19 to the end of the frame record, which keeps the copy in
// BareRead inside it.
constexpr int kUnitRoom = static_cast<int>(kOncFrameSize) - kUnitFrom;

OncStatus BareRead(OncRow row, int n, std::uint8_t* out) {
  // Checked against kUnitRoom because this copy starts at byte 19 rather than at the 25 used by
  // the other reads.
  if (n < 0 || n > kUnitRoom || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(row);
  x.Bare();
  const OncStatus status = x.Run();
  onc_cmd::CopyOut(x.answer(), kUnitFrom, n, out);
  x.End(status, 0, nullptr, n, out);
  return status;
}

}  // namespace

OncStatus Onc_InterLock_Set(int, std::uint16_t* out) { return BareStrWord(OncRow::Onc_InterLock_Set, out); }
OncStatus Onc_InterLock_Reset(int, std::uint16_t* out) { return BareStrWord(OncRow::Onc_InterLock_Reset, out); }
OncStatus Onc_IdCode_Rd(int, int n, std::uint8_t* out) { return BareRead(OncRow::Onc_IdCode_Rd, n, out); }
OncStatus Onc_ModuleStateRd(int, int n, std::uint8_t* out) { return BareRead(OncRow::Onc_ModuleStateRd, n, out); }

OncStatus Onc_CheckResourceStatus(std::uint8_t* out, int station) {
  if (!out) return kOncNotStarted;
  constexpr int kRow = OncRowNumber(OncRow::Onc_CheckResourceStatus);
  SOncFrame_Data frame;
  // The header has to be filled before the lines below, which replace its link type and route for
  // this one request. The shared link settings are left as they are.
  Onc_Frame_Header(frame);
  // Asked through the bus unit whatever the link's own type.
  frame.conn_type = kOncLinkQx;
  frame.route1 = static_cast<std::uint8_t>(station);
  frame.route2 = 0;
  std::memset(frame.fixed1 + 2, 0, 4);  // bytes 9-12
  // Sets the envelope after the header fields are in place; the 20 given to the exchange further
  // down is the size of the answer block handed back.
  Onc_Frame_SetEnvelope(frame, 17);
  OncMutex mutex;
  const SOncCmd_Data& r = OncCmdTable[kRow];
  if (Onc_Acs_Start(kRow, mutex, frame, r.command, r.mode, 0, 0, 0, 0) != 0) {
    // On this path Onc_Acs_End is never reached, so the mutex has to be closed here; otherwise it
    // is handed to Onc_Acs_End.
    Onc_CloseMutex(mutex);
    return kOncNotStarted;
  }
  SOncAns_Data answer{};
  const OncStatus status = srvPrd_Onc_TransRecv(kRow, frame, 20, answer);
  // Twenty bytes are copied whatever the status, so out must hold 20. The answer starts zeroed, so
  // the copy never reads unset memory.
  std::memcpy(out, answer.bytes() + kUnitFrom, 20);
  Onc_Acs_End(kRow, status, 0, nullptr, 20, out, mutex);
  return status;
}

extern "C" OncStatus IsPlcRunning(int* running, int station) {
  // Cleared first, so a failed request leaves 0 rather than an old value. A 0 therefore means not
  // running only when the status is kOncSuccess.
  if (running) *running = 0;
  std::uint8_t status_bytes[20] = {};
  const OncStatus status = Onc_CheckResourceStatus(status_bytes, station);
  // Only bit 0 of the first byte counts: 0x03 gives 1 and 0x02 gives 0.
  if (status == kOncSuccess && running) *running = status_bytes[0] & 0x01;
  return status;
}

// ---- Route command ---------------------------------------------------------------

OncStatus Onc_Keiro_Snd(int station, int mode_flag, int a_len, const std::uint8_t* a, int b_len, const std::uint8_t* b,
                        int m, std::uint8_t* out) {
  // Passes a null answered, which skips the length report and changes nothing else.
  return Onc_Keiro_Snd_Answered(station, mode_flag, a_len, a, b_len, b, m, out, nullptr);
}

OncStatus Onc_Keiro_Snd_Answered(int, int mode_flag, int a_len, const std::uint8_t* a, int b_len, const std::uint8_t* b,
                                 int m, std::uint8_t* out, int* answered) {
  constexpr int kBlocksFrom = 19;
  constexpr int kAnswerFrom = 20;
  // Both blocks share the space from byte 19 to the end of the frame, so it is their sum that is
  // limited. These checks need no mutex and come first, so a refusal has nothing to release.
  if (a_len < 0 || b_len < 0 || a_len + b_len > static_cast<int>(kOncFrameSize) - kBlocksFrom) return kOncNotStarted;
  if ((a_len > 0 && !a) || (b_len > 0 && !b)) return kOncNotStarted;
  if (m < 0 || m > static_cast<int>(kOncFrameSize) - kAnswerFrom || (m > 0 && !out)) return kOncNotStarted;

  // Must be held before route_frame is touched, because that frame belongs to the shared link
  // state, and kept until the answer has been taken. Any return added after this point has to
  // close it.
  OncMutex mutex = Onc_OpenMutex();
  if (!mutex) return kOncNotStarted;
  OncLinkState& link = Onc_Link();
  SOncFrame_Data& frame = link.route_frame;
  // The frame is reused between calls, so bytes of a longer earlier request would otherwise remain
  // behind this one.
  std::memset(&frame, 0, sizeof frame);
  std::uint8_t* f = frame.bytes();
  const int blocks = a_len + b_len;
  // The envelope counts the 19 bytes before the blocks as well, and both lengths are stored low
  // byte first. Blocks of 200 and 100 bytes give 300, stored as 0x2C 0x01, and an envelope of 319,
  // stored as 0x3F 0x01.
  const int envelope = blocks + 19;
  f[0] = kOncEnvelopeMark;
  f[1] = static_cast<std::uint8_t>(envelope & 0xFF);
  f[2] = static_cast<std::uint8_t>(envelope >> 8);
  static constexpr std::uint8_t kHead[] = {0xFF, 0x7A, 0x00, 0x00, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  // The ten bytes fill f[3] to f[12], so the single bytes set next continue at f[13].
  std::memcpy(f + 3, kHead, sizeof kHead);
  f[13] = 0x08;
  f[14] = mode_flag ? 0x02 : 0x01;
  f[15] = 0x00;
  f[16] = 0x01;
  f[17] = static_cast<std::uint8_t>(blocks & 0xFF);
  f[18] = static_cast<std::uint8_t>(blocks >> 8);
  if (a_len > 0) std::memcpy(f + kBlocksFrom, a, static_cast<std::size_t>(a_len));
  // The second block follows the first without a gap or mark; the frame carries only their
  // combined length.
  if (b_len > 0) std::memcpy(f + kBlocksFrom + a_len, b, static_cast<std::size_t>(b_len));

  SOncAns_Data answer{};
  // Runs as the generic row 1, whose echo rule is the default one.
  const OncStatus status = srvPrd_Onc_TransRecv(OncRowNumber(OncRow::Onc_Mondat_Rd), frame, envelope, answer);
  // Unlike the other reads, this one leaves out untouched when the exchange fails.
  if (status == kOncSuccess) onc_cmd::CopyOut(answer, kAnswerFrom, m, out);
  if (answered) {
    // L counts the answer from its byte 16 on; the output starts one later.
    const std::uint16_t length = answer.length;
    // A length of 11 gives 10, and a length of 0 gives -1, which the next line raises to 0. The
    // value is limited by the record and not by m, so it can exceed the number of bytes copied to
    // out.
    const int held = std::min<int>(length - 1, static_cast<int>(kOncFrameSize) - kAnswerFrom);
    *answered = status == kOncSuccess ? std::max(held, 0) : 0;
  }
  Onc_CloseMutex(mutex);
  return status;
}
