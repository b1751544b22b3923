/*
 * Builds a request frame from a command-table row plus overrides, sends it under the command mutex
 * and hands back part of the answer. The setters only collect values; Run completes the frame,
 * takes the mutex and runs the transaction, and End logs and releases. The mutex is therefore held
 * from Run to End, while the caller copies the answer. The free functions wrap this sequence for
 * the recurring request forms.
 */
#include "link/detail/exchange.h"

#include <algorithm>
#include <cstring>

#include "link/core/command_table.h"
#include "link/core/link_state.h"

namespace onc_cmd {

Exchange::Exchange(OncRow row) : row_(OncRowNumber(row)) { Onc_Frame_Header(frame_); }

// Covers a path that leaves without End: the mutex is released, but no log block is written.
Exchange::~Exchange() {
  if (!ended_) Onc_CloseMutex(mutex_);
}

// Least significant byte first: 0x12345678 gives kind 0x78, low 0x56, mid 0x34 and high 0x12.
Exchange& Exchange::Address32(std::uint32_t v) {
  kind_ = static_cast<std::uint8_t>(v);
  low_ = static_cast<std::uint8_t>(v >> 8);
  mid_ = static_cast<std::uint8_t>(v >> 16);
  high_ = static_cast<std::uint8_t>(v >> 24);
  return *this;
}

Exchange& Exchange::Station(std::uint8_t station) {
  const OncLinkState& link = Onc_Link();
  const OncRouteBytes route = Onc_RouteBytes(link.conn_type, station, link.unit, link.route_nibble);
  frame_.route1 = route.route1;
  frame_.route2 = route.route2;
  return *this;
}

Exchange& Exchange::Data16(std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
  return Data(b, 2);
}

Exchange& Exchange::Byte(std::uint8_t v) { return Data(&v, 1); }

Exchange& Exchange::Data(const void* bytes, std::size_t size) {
  // The callers bound their counts; the frame's room is the last guard.
  const std::size_t room = sizeof frame_.data - data_len_;
  // Bytes beyond the room are dropped without notice; data_len_ counts what was stored, so the
  // envelope length still matches the frame.
  const std::size_t n = std::min(size, room);
  if (n > 0) std::memcpy(frame_.data + data_len_, bytes, n);
  data_len_ += n;
  return *this;
}

OncStatus Exchange::Run() {
  const SOncCmd_Data* r = Onc_CmdRow(row_);
  // 21 is the bare 17 plus four bytes of kind and address. Two data bytes give envelope 23, hence
  // L = 6 and a total length of 26. Bare wins over a set length.
  const std::uint16_t envelope =
      bare_ ? 17 : envelope_ ? *envelope_ : static_cast<std::uint16_t>(21 + data_len_);
  // Must precede Onc_Acs_Start, which derives L from the envelope length.
  Onc_Frame_SetEnvelope(frame_, envelope);
  const int start = Onc_Acs_Start(row_, mutex_, frame_, command_.value_or(r->command), mode_.value_or(r->mode),
                                  kind_.value_or(r->mem_kind), low_.value_or(r->adr_low),
                                  mid_.value_or(r->adr_mid), high_.value_or(r->adr_high));
  mutex_failed_ = start != 0;
  if (bare_) {  // nothing after byte 18
    // Onc_Acs_Start has just written the row's kind and address, so clearing them earlier would be
    // undone.
    frame_.mem_kind = frame_.adr_low = frame_.adr_mid = frame_.adr_high = 0;
  }
  return srvPrd_Onc_TransRecv(row_, frame_, frame_.envelope_length + 3, answer_);
}

OncStatus Exchange::Skip() { return kOncSuccess; }

void Exchange::End(OncStatus status, int sent_count, const void* sent, int received_count, const void* received) {
  if (ended_) return;
  // Set first, so that neither a second End nor the destructor handles the mutex again.
  ended_ = true;
  Onc_Acs_End(row_, status, sent_count, static_cast<const std::uint8_t*>(sent), received_count,
              static_cast<const std::uint8_t*>(received), mutex_);
}

// Does not check the record's bounds: `from` + `n` must lie inside it, which the callers ensure
// beforehand.
void CopyOut(const SOncAns_Data& answer, int from, int n, std::uint8_t* out) {
  if (n <= 0 || !out) return;
  std::memcpy(out, answer.bytes() + from, static_cast<std::size_t>(n));
}

namespace {

void ApplyAddress(Exchange& x, const Address& adr) {
  if (adr.kind) x.Kind(*adr.kind);
  if (adr.low) x.Low(*adr.low);
  if (adr.mid) x.Mid(*adr.mid);
  if (adr.high) x.High(*adr.high);
}

std::uint8_t WordBytes(std::uint16_t w, int i) { return static_cast<std::uint8_t>(i == 0 ? w & 0xFF : w >> 8); }

}  // namespace

OncStatus StrWord(OncRow row, std::uint16_t* out, std::optional<std::uint8_t> mid, SimWord sim) {
  Exchange x(row);
  if (mid) x.Mid(*mid);
  x.Data16(0);
  const OncStatus status = x.Run();
  std::uint16_t word = x.answer().StrWord();
  // Tweaked before it is stored and logged, so that caller and log see the same word.
  if (sim && Onc_Link().simulation) sim(word);
  if (out) *out = word;
  const std::uint8_t logged[2] = {WordBytes(word, 0), WordBytes(word, 1)};
  x.End(status, 0, nullptr, 2, logged);
  return status;
}

OncStatus StrWordWanted(OncRow row, std::uint16_t wanted, std::uint16_t* out) {
  Exchange x(row);
  x.Data16(wanted);
  const OncStatus status = x.Run();
  const std::uint16_t word = x.answer().StrWord();
  if (out) *out = word;
  const std::uint8_t logged[2] = {WordBytes(word, 0), WordBytes(word, 1)};
  x.End(status, 0, nullptr, 2, logged);
  return status;
}

OncStatus ReadBytes(OncRow row, std::uint16_t wanted, int n, std::uint8_t* out, const Address& adr, SimBytes sim) {
  // Refused before the Exchange exists, so no mutex is taken and nothing is logged.
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(row);
  ApplyAddress(x, adr);
  x.Data16(wanted);
  const OncStatus status = x.Run();
  CopyOut(x.answer(), 25, n, out);
  if (sim && Onc_Link().simulation) sim(out, n);
  x.End(status, 0, nullptr, n, out);
  return status;
}

OncStatus WriteBlock(OncRow row, const Address& adr, int count, const std::uint8_t* data, std::uint16_t* out) {
  // The count word takes two bytes of the room: a count of 4 sends 6 data bytes in an envelope of
  // 27.
  if (count < 0 || count + 2 > kDataRoom || (count > 0 && !data)) return kOncNotStarted;
  Exchange x(row);
  ApplyAddress(x, adr);
  x.Data16(static_cast<std::uint16_t>(count)).Data(data, static_cast<std::size_t>(count));
  const OncStatus status = x.Run();
  const std::uint16_t word = x.answer().StrWord();
  if (out) *out = word;
  const std::uint8_t logged[2] = {WordBytes(word, 0), WordBytes(word, 1)};
  x.End(status, count, data, 2, logged);
  return status;
}

OncStatus RawRead(OncRow row, const Address& adr, int count, const std::uint8_t* data, int n, std::uint8_t* out) {
  // No count word goes in front here, so the caller's data may fill the whole room.
  if (count < 0 || count > kDataRoom || (count > 0 && !data)) return kOncNotStarted;
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(row);
  ApplyAddress(x, adr);
  x.Data(data, static_cast<std::size_t>(count));
  const OncStatus status = x.Run();
  CopyOut(x.answer(), 25, n, out);
  x.End(status, count, data, n, out);
  return status;
}

OncStatus Capped(OncRow row, const Address& adr, int n, std::uint8_t* out, int* count) {
  if (!FitsAnswer(n) || (n > 0 && !out)) return kOncNotStarted;
  Exchange x(row);
  ApplyAddress(x, adr);
  x.Data16(static_cast<std::uint16_t>(n));
  const OncStatus status = x.Run();
  // The amplifier's count is bounded by the caller's room.
  const int got = std::min<int>(n, x.answer().count);
  // Bytes not delivered read as zero: with n = 10 and an answer count of 4, four bytes are copied,
  // six stay 0 and `count` gets 4.
  if (n > 0) std::memset(out, 0, static_cast<std::size_t>(n));
  CopyOut(x.answer(), 25, got, out);
  if (count) *count = got;
  x.End(status, 0, nullptr, got, out);
  return status;
}

}  // namespace onc_cmd
