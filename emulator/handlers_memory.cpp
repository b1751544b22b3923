// Memories by address: RAM and EEPROM through the physical-address commands,
// and the program blocks and program-write steps of command 0x53 kind 0x0B.
#include <cstring>

#include "emulator/handlers.h"

namespace emu {

namespace {

// The bytes [address, address + size) of RAM or EEPROM, or nullptr when the
// range leaves both.
std::uint8_t* Memory(AmpState& s, std::uint32_t address, std::size_t size) {
  const std::uint64_t end = static_cast<std::uint64_t>(address) + size;
  if (address >= kRamBase && end <= static_cast<std::uint64_t>(kRamBase) + kRamSize)
    return s.ram.data() + (address - kRamBase);
  if (address >= kEepromBase && end <= static_cast<std::uint64_t>(kEepromBase) + kEepromSize)
    return s.eeprom.data() + (address - kEepromBase);
  return nullptr;
}

// Read (command 0x00 mode 1): bytes 16-19 the address (least significant byte
// first), the data its word count w. The answer echoes the address and carries
// the 2w memory bytes right after its count, where other answers have STR1.
void PhysicalRead(AmpState& s, const Request& r, AnswerBody& b) {
  b.echo = std::array<std::uint8_t, 4>{r.mem_kind(), r.adr_low(), r.adr_mid(), r.adr_high()};
  const std::size_t bytes = static_cast<std::size_t>(r.data_u16()) * 2;
  const std::uint8_t* mem = Memory(s, r.address32(), bytes);
  if (!mem || bytes > 4096 - 24) {
    b.end_code = kEndNotTaken;
    return;
  }
  b.str1 = bytes > 0 ? mem[0] : 0;
  b.str2 = bytes > 1 ? mem[1] : 0;
  b.data.assign(mem + std::min<std::size_t>(bytes, 2), mem + bytes);
  b.count = static_cast<std::uint16_t>(bytes);
}

// Write (command 0x01 mode 1): the 16-bit word count w, then 2w bytes.
void PhysicalWrite(AmpState& s, const Request& r, AnswerBody& b) {
  b.echo = std::array<std::uint8_t, 4>{r.mem_kind(), r.adr_low(), r.adr_mid(), r.adr_high()};
  const std::size_t bytes = static_cast<std::size_t>(r.data_u16()) * 2;
  std::uint8_t* mem = Memory(s, r.address32(), bytes);
  if (!mem || r.data_size() < 2 + bytes) {
    b.end_code = kEndNotTaken;
    return;
  }
  std::memcpy(mem, r.data() + 2, bytes);
}

// Program blocks (0x53 kind 0x0B, address high 0 read, 1 write): the answer
// repeats the request's block number (data bytes 3-4) at answer bytes 23-24,
// where the link checks it. The program memory itself is not modelled: blocks
// read as zeros.
void ProgramBlock(AmpState&, const Request& r, AnswerBody& b) {
  const std::size_t wanted = r.adr_high() == 0 ? WantedData(r) : 0;
  b.data.assign(std::max<std::size_t>(wanted, 1), 0);
  b.str2 = r.data_at(3);
  b.data[0] = r.data_at(4);
}

}  // namespace

void InstallMemoryHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdMemRead, 0x01, 0, PhysicalRead);
  amp.SetHandler(kCmdMemWrite, 0x01, 0, PhysicalWrite);
  amp.SetHandler(kCmdProgram, qli_req::kKindProgram, qli_req::kProgramRead, ProgramBlock);
  amp.SetHandler(kCmdProgram, qli_req::kKindProgram, qli_req::kProgramWrite, ProgramBlock);
  // Program-write mode on (2), finish (4) and clearing the station display (6):
  // STR1 and STR2 only.
  for (std::uint8_t high : {std::uint8_t{0x02}, std::uint8_t{0x04}, std::uint8_t{0x06}})
    amp.SetHandler(kCmdProgram, qli_req::kKindProgram, high, [](AmpState&, const Request&, AnswerBody&) {});
}

}  // namespace emu
