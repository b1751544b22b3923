#pragma once
// The online-command table: one row per online command. The row number is the
// command's identity throughout the link (the transaction switches on it, the
// per-command log is named after the row's name).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SOncCmd_Data {
  std::uint16_t number;  // equal to the row index
  char name[30];         // zero-terminated: the command function that uses the row
  std::uint8_t command;  // 0x50 read, 0x51 write, 0x52 trace, 0x53 program/status, ...
  std::uint8_t mode;
  std::uint8_t mem_kind;  // 0xFF: filled by the command function from its arguments
  std::uint8_t adr_low;
  std::uint8_t adr_mid;
  std::uint8_t adr_high;
  std::uint16_t data_length;  // not read by any operation: the functions set their own lengths
};
#pragma pack(pop)
static_assert(sizeof(SOncCmd_Data) == 40);

constexpr std::size_t kOncCmdRows = 124;
extern const SOncCmd_Data OncCmdTable[kOncCmdRows];

// Byte in the address and memory-kind columns that the command function fills.
constexpr std::uint8_t kOncFromArgument = 0xFF;

// Row of `row`, or nullptr when the number is outside the table.
const SOncCmd_Data* Onc_CmdRow(int row);
