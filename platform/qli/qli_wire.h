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
// that do not start a message with a right CRC are skipped one at a time.
class Decoder {
 public:
  explicit Decoder(std::uint8_t kind) : kind_(kind) {}

  void Feed(const std::uint8_t* data, std::size_t size) { buffer_.insert(buffer_.end(), data, data + size); }
  void Clear() { buffer_.clear(); }
  std::size_t Pending() const { return buffer_.size(); }

  // The next complete message, or false when more bytes are needed.
  bool Next(Message& out) {
    std::size_t pos = 0;
    bool found = false;
    while (pos < buffer_.size()) {
      if (buffer_[pos] != kind_) {
        ++pos;
        continue;
      }
      if (buffer_.size() - pos < kHeaderSize) break;
      const std::size_t n = buffer_[pos + 2] | (buffer_[pos + 3] << 8);
      if (n > kMaxPayload) {
        ++pos;
        continue;
      }
      const std::size_t total = kHeaderSize + n + kCrcSize;
      if (buffer_.size() - pos < total) break;
      const std::uint8_t* m = buffer_.data() + pos;
      const std::uint16_t crc = win::Crc16Modbus(m, kHeaderSize + n);
      if (m[kHeaderSize + n] != (crc & 0xFF) || m[kHeaderSize + n + 1] != (crc >> 8)) {
        ++pos;
        continue;
      }
      out.seq = m[1];
      out.payload.assign(m + kHeaderSize, m + kHeaderSize + n);
      pos += total;
      found = true;
      break;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
    return found;
  }

 private:
  std::uint8_t kind_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace qli_wire
