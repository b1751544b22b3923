/*
 * Keeps a running CRC register that Update feeds and Finish copies, byte-swapped, into the result.
 * Compute and ComputeStream also reset the register, so the object is ready for the next message.
 */
#include "safety/crc_register.h"

#include "platform/win/crc16.h"

CCrc16::CCrc16() {
  AllocTables();
  reg_ = initial_;
}

CCrc16::~CCrc16() = default;

// The platform's calculator needs no table; only the stream's chunk buffer is ours.
void CCrc16::AllocTables() { buffer_ = std::make_unique<std::uint8_t[]>(kBufferSize); }

// Continues from the current register, so data fed in pieces gives the same CRC as in one call;
// null or empty input changes nothing.
void CCrc16::Update(const std::uint8_t* bytes, std::size_t start, std::size_t length) {
  if (bytes && length) reg_ = win::Crc16Modbus(bytes + start, length, reg_);
}

const std::uint16_t* CCrc16::Finish() {
  result_ = static_cast<std::uint16_t>((reg_ >> 8) | (reg_ << 8));
  return &result_;
}

const std::uint16_t* CCrc16::ComputeStream(std::istream& in) {
  for (;;) {
    in.read(reinterpret_cast<char*>(buffer_.get()), kBufferSize);
    // The last read may fail and still deliver a short chunk, so the byte count ends the loop, not
    // the stream state.
    const std::streamsize n = in.gcount();
    if (n <= 0) break;
    Update(buffer_.get(), 0, static_cast<std::size_t>(n));
  }
  Finish();
  Reset();
  return &result_;
}

const std::uint16_t* CCrc16::Compute(const std::uint8_t* bytes, std::size_t start, std::size_t length) {
  Update(bytes, start, length);
  Finish();
  Reset();
  return &result_;
}

std::size_t CCrc16::Add(const std::uint8_t* bytes, std::size_t start, std::size_t length) {
  Update(bytes, start, length);
  return length;
}

std::size_t CCrc16::UpdateAndFinish(const std::uint8_t* bytes, std::size_t start, std::size_t length) {
  Update(bytes, start, length);
  Finish();
  return length;
}
