#pragma once
// The wire framing of the communication library (described in qli.h), shared
// with its peers. Header only, so that a peer speaks it without linking the library.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/crc16.h"

namespace qli_wire {

constexpr std::uint8_t kRequest = 0x51;  // 'Q'
constexpr std::uint8_t kAnswer = 0x41;   // 'A'
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kMaxPayload = 4096;

// One message; `payload` must not exceed kMaxPayload bytes.
inline std::vector<std::uint8_t> Encode(std::uint8_t kind, std::uint8_t seq, const std::uint8_t* payload,
                                        std::size_t size) {
  std::vector<std::uint8_t> out(kHeaderSize + size + kCrcSize);
  out[0] = kind;
  out[1] = seq;
  out[2] = static_cast<std::uint8_t>(size & 0xFF);
  out[3] = static_cast<std::uint8_t>(size >> 8);
  for (std::size_t i = 0; i < size; ++i) out[kHeaderSize + i] = payload[i];
  const std::uint16_t crc = win::Crc16Modbus(out.data(), kHeaderSize + size);
  out[kHeaderSize + size] = static_cast<std::uint8_t>(crc & 0xFF);
  out[kHeaderSize + size + 1] = static_cast<std::uint8_t>(crc >> 8);
  return out;
}

struct Message {
  std::uint8_t seq = 0;
  std::vector<std::uint8_t> payload;
};

// Gathers the bytes of a stream and cuts out the messages of one kind. Bytes
// that do not start a message with a right CRC are skipped one at a time. A
// start byte whose message has not all arrived is waited for, unless a later
// start byte already begins a whole message with a right CRC: then the stalled
// one was noise (stray bytes whose length field claims more than follows) and
// is dropped, so that noise cannot hold up the messages after it. Only such a
// drop makes what comes out depend on how the bytes were split into reads (a
// stalled start that would have come out whole once all its bytes were in);
// `Dropped` counts them.
class Decoder {
 public:
  explicit Decoder(std::uint8_t kind) : kind_(kind) {}

  void Feed(const std::uint8_t* data, std::size_t size) { buffer_.insert(buffer_.end(), data, data + size); }
  void Clear() { buffer_.clear(); }
  std::size_t Pending() const { return buffer_.size(); }
  std::size_t Dropped() const { return dropped_; }

  // The next complete message, or false when more bytes are needed.
  bool Next(Message& out) {
    std::size_t pos = 0;
    bool found = false;
    while (pos < buffer_.size()) {
      if (buffer_[pos] != kind_) {
        ++pos;
        continue;
      }
      const Fit fit = FitAt(pos);
      if (fit == Fit::kBad) {
        ++pos;
        continue;
      }
      if (fit == Fit::kShort) {
        const std::size_t later = WholeMessageAfter(pos);
        if (later == kNone) break;
        pos = later;  // the stalled start was noise
        ++dropped_;
      }
      const std::uint8_t* m = buffer_.data() + pos;
      const std::size_t n = PayloadSize(pos);
      out.seq = m[1];
      out.payload.assign(m + kHeaderSize, m + kHeaderSize + n);
      pos += kHeaderSize + n + kCrcSize;
      found = true;
      break;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    return found;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  enum class Fit { kWhole, kShort, kBad };

  std::size_t PayloadSize(std::size_t pos) const { return buffer_[pos + 2] | (buffer_[pos + 3] << 8); }

  // What stands at a start byte: a whole message with a right CRC, the start
  // of one that has not all arrived, or no message.
  Fit FitAt(std::size_t pos) const {
    if (buffer_.size() - pos < kHeaderSize) return Fit::kShort;
    const std::size_t n = PayloadSize(pos);
    if (n > kMaxPayload) return Fit::kBad;
    if (buffer_.size() - pos < kHeaderSize + n + kCrcSize) return Fit::kShort;
    const std::uint8_t* m = buffer_.data() + pos;
    const std::uint16_t crc = win::Crc16Modbus(m, kHeaderSize + n);
    return m[kHeaderSize + n] == (crc & 0xFF) && m[kHeaderSize + n + 1] == (crc >> 8) ? Fit::kWhole : Fit::kBad;
  }

  // The first start byte after `pos` that begins a whole message, or kNone.
  // The message must end where the bytes end or where another start byte
  // follows, as messages do on the line: so a message still arriving is not
  // mistaken for noise because its payload holds something message-like.
  std::size_t WholeMessageAfter(std::size_t pos) const {
    for (std::size_t at = pos + 1; at + kHeaderSize + kCrcSize <= buffer_.size(); ++at) {
      if (buffer_[at] != kind_ || FitAt(at) != Fit::kWhole) continue;
      const std::size_t end = at + kHeaderSize + PayloadSize(at) + kCrcSize;
      if (end == buffer_.size() || buffer_[end] == kind_) return at;
    }
    return kNone;
  }

  std::uint8_t kind_;
  std::vector<std::uint8_t> buffer_;
  std::size_t dropped_ = 0;
};

}  // namespace qli_wire
