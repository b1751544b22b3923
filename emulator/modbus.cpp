/*
 * Builds Modbus answers and adds or checks the CRC around them. ModbusAnswer takes and returns
 * bytes without a CRC, so ModbusFramed has to complete its result.
 */
#include "emulator/modbus.h"

#include "platform/win/crc16.h"

namespace emu {

std::vector<std::uint8_t> ModbusAnswer(const std::uint8_t* request, std::size_t size) {
  const std::uint8_t station = request[0];
  const std::uint8_t function = size > 1 ? request[1] : 0;
  // A function 3 request cut short also gets code 1.
  if (function != 3 || size < 6) return {station, static_cast<std::uint8_t>(function | 0x80), 1};
  const int count = (request[4] << 8) | request[5];
  // 125 registers make 250 data bytes, which still fit the one-byte count.
  if (count < 1 || count > 125) return {station, 0x83, 3};
  std::vector<std::uint8_t> answer = {station, 3, static_cast<std::uint8_t>(2 * count)};
  answer.resize(3 + 2 * static_cast<std::size_t>(count), 0);
  return answer;
}

std::vector<std::uint8_t> ModbusFramed(std::vector<std::uint8_t> bytes) {
  const std::uint16_t crc = win::Crc16Modbus(bytes.data(), bytes.size());
  bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
  return bytes;
}

bool ModbusCrcGood(const std::uint8_t* bytes, std::size_t size) {
  // Below two bytes, size - 2 would wrap around.
  if (size < 2) return false;
  const std::uint16_t crc = win::Crc16Modbus(bytes, size - 2);
  return bytes[size - 2] == (crc & 0xFF) && bytes[size - 1] == (crc >> 8);
}

}  // namespace emu
