// The communication library's wire decoder, for answers and for requests.
// Whatever bytes arrive, each message it cuts out is one the input holds,
// framed and checked as the wire says, in the order sent, however the bytes
// are split into reads; the split changes nothing unless the decoder dropped
// a stalled start as noise (the one guess it makes before all bytes are in);
// a message encoded again decodes as itself. The status is 0 when some
// message came out.
#include "emulator/amplifier.h"
#include "fuzz/fuzz.h"
#include "platform/qli/qli_wire.h"

namespace {

using qli_wire::Message;

std::vector<Message> DecodeAll(std::uint8_t kind, std::string_view input, std::size_t chunk_seed,
                               std::size_t* dropped = nullptr) {
  qli_wire::Decoder d(kind);
  std::vector<Message> out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  std::size_t at = 0, step = chunk_seed;
  while (at < input.size()) {
    // Reads of 1 to 64 bytes when split, everything at once otherwise.
    step = step * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t n = chunk_seed == 0 ? input.size() : 1 + (step >> 33) % 64;
    const std::size_t take = std::min(n, input.size() - at);
    d.Feed(bytes + at, take);
    at += take;
    Message m;
    while (d.Next(m)) out.push_back(m);
    V9_FUZZ_CHECK(d.Pending() <= at, "the decoder holds more bytes than it was given");
  }
  if (dropped) *dropped = d.Dropped();
  return out;
}

bool Same(const std::vector<Message>& a, const std::vector<Message>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].seq != b[i].seq || a[i].payload != b[i].payload) return false;
  return true;
}

// Each message is one the input holds, after the one before it.
void CheckHeld(std::uint8_t kind, std::string_view input, const std::vector<Message>& messages) {
  std::size_t from = 0;
  for (const Message& m : messages) {
    V9_FUZZ_CHECK(m.payload.size() <= qli_wire::kMaxPayload, "a message longer than the wire allows");
    const auto frame = qli_wire::Encode(kind, m.seq, m.payload.data(), m.payload.size());
    const std::string_view f(reinterpret_cast<const char*>(frame.data()), frame.size());
    const std::size_t at = input.find(f, from);
    V9_FUZZ_CHECK(at != std::string_view::npos, "a message that the input does not hold, in its order");
    from = at + f.size();
  }
}

int Check(std::uint8_t kind, std::string_view input) {
  const std::vector<Message> whole = DecodeAll(kind, input, 0);
  std::size_t dropped = 0;
  const std::vector<Message> split = DecodeAll(kind, input, input.size() + 1, &dropped);
  V9_FUZZ_CHECK(dropped > 0 || Same(whole, split), "the messages depend on how the bytes were split into reads");
  CheckHeld(kind, input, whole);
  CheckHeld(kind, input, split);
  for (const Message& m : whole) {
    const auto frame = qli_wire::Encode(kind, m.seq, m.payload.data(), m.payload.size());
    qli_wire::Decoder again(kind);
    again.Feed(frame.data(), frame.size());
    Message back;
    V9_FUZZ_CHECK(again.Next(back) && back.seq == m.seq && back.payload == m.payload && again.Pending() == 0,
                  "an encoded message does not decode as itself");
  }
  return whole.empty() ? 1 : 0;
}

int Run(std::string_view input) {
  const int answers = Check(qli_wire::kAnswer, input);
  const int requests = Check(qli_wire::kRequest, input);
  return answers == 0 || requests == 0 ? 0 : 1;
}

// A request of the system condition and the emulator's answer, framed as the
// library and its peers frame them, with noise between them.
std::vector<std::string> Seeds() {
  const std::vector<std::uint8_t> request = {0xFF, 0x7A, 0x00, 0x01, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x50,
                                             0x00, 0x00, 0x01, 6,    0,    0x02, 0x00, 0x00, 0x04, 17,   0};
  emu::Amplifier amp;
  const emu::Reply reply = amp.Exchange(request.data(), request.size());
  const auto q = qli_wire::Encode(qli_wire::kRequest, 7, request.data(), request.size());
  const auto a = qli_wire::Encode(qli_wire::kAnswer, 7, reply.bytes.data(), reply.bytes.size());
  const auto empty = qli_wire::Encode(qli_wire::kAnswer, 8, nullptr, 0);
  std::string both(q.begin(), q.end());
  both += "AQ\x01";
  both.append(a.begin(), a.end());
  both.append(empty.begin(), empty.end());
  return {std::string(q.begin(), q.end()), std::string(a.begin(), a.end()), both};
}

}  // namespace

V9_FUZZ_TARGET(.name = "qli_wire", .run = Run, .seeds = Seeds, .separators = "",
               .refused_note = "no message taken");
