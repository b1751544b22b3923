#pragma once
// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR. The one checksum of the communication library's framing, the own serial
// link's Modbus RTU, the safety loader's pipe requests and the amplifier's
// safety answers; header only, so that every peer computes the same one.
#include <cstddef>
#include <cstdint>

namespace win {

constexpr std::uint16_t Crc16Modbus(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0xFFFF) {
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : (crc >> 1);
  }
  return crc;
}

}  // namespace win
