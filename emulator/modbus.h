#pragma once
// Modbus RTU as the amplifier speaks it on its serial line: a request of
// station, function, register and count (high byte first), then its
// CRC-16/MODBUS low byte first; the answer in the same framing.
//
// Function 3 (read holding registers) reads 1-125 registers from any address
// and answers station, 3, the byte count and the registers, which the emulator
// does not model: zeros. Another function gets the exception answer "illegal
// function" (function | 0x80, code 1), a count out of range "illegal data
// value" (code 3).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

constexpr std::size_t kModbusRequestSize = 8;  // six bytes and the CRC

// The answer to `size` request bytes without their CRC, itself without its CRC.
std::vector<std::uint8_t> ModbusAnswer(const std::uint8_t* request, std::size_t size);
// The request or answer with its CRC appended.
std::vector<std::uint8_t> ModbusFramed(std::vector<std::uint8_t> bytes);
// Whether the last two of `size` bytes are the CRC of those before them.
bool ModbusCrcGood(const std::uint8_t* bytes, std::size_t size);

}  // namespace emu
