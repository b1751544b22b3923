#pragma once
// The safety loader's CRC-16/MODBUS calculator over the platform's one
// (win::Crc16Modbus): a running register that is fed bytes or a stream and
// finished into a result. The result is the register with its two bytes
// swapped, so that storing it as a little-endian word puts the register's
// high byte first: that is how the pipe's messages carry it. The files (the
// SFD file, the table of file checksums) carry the register low byte first,
// which is the same result read as a big-endian word.
//
// Threads: one object belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>

class CCrc16 {
 public:
  CCrc16();
  virtual ~CCrc16();
  CCrc16(const CCrc16&) = delete;
  CCrc16& operator=(const CCrc16&) = delete;

  // Feeds bytes [start, start + length).
  virtual void Update(const std::uint8_t* bytes, std::size_t start, std::size_t length);
  // result := the register with its bytes swapped.
  virtual const std::uint16_t* Finish();
  virtual int GetWidth() const { return 16; }
  virtual const std::uint16_t* GetResult() const { return &result_; }
  virtual void Reset() { reg_ = initial_; }
  // Reads the stream in chunks until a read delivers nothing; Finish, Reset.
  virtual const std::uint16_t* ComputeStream(std::istream& in);
  // Update, Finish, Reset.
  virtual const std::uint16_t* Compute(const std::uint8_t* bytes, std::size_t start, std::size_t length);
  // Update only.
  virtual std::size_t Add(const std::uint8_t* bytes, std::size_t start, std::size_t length);
  // Update and Finish, without Reset.
  virtual std::size_t UpdateAndFinish(const std::uint8_t* bytes, std::size_t start, std::size_t length);

  std::uint16_t Register() const { return reg_; }

  static constexpr std::uint16_t kInitial = 0xFFFF;
  static constexpr int kBufferSize = 4096;

 private:
  void AllocTables();

  std::uint16_t initial_ = kInitial;
  std::uint16_t reg_ = kInitial;
  std::uint16_t result_ = 0;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// The result's bytes as the pipe carries them (register high byte first) and
// as the files do (register low byte first).
inline void PutCrcHighFirst(std::uint16_t reg, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(reg >> 8);
  out[1] = static_cast<std::uint8_t>(reg & 0xFF);
}
inline void PutCrcLowFirst(std::uint16_t reg, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(reg & 0xFF);
  out[1] = static_cast<std::uint8_t>(reg >> 8);
}
inline std::uint16_t CrcHighFirst(const std::uint8_t* in) { return static_cast<std::uint16_t>((in[0] << 8) | in[1]); }
inline std::uint16_t CrcLowFirst(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | (in[1] << 8)); }
