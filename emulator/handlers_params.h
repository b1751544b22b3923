#pragma once
// The parameter memory's requests, and what tests and other handler files
// need of it.
//
//   value read   command 0x50, memory kind 0x20 + wire group, address high 0
//   table read   command 0x50, memory kind 0x30 + wire group, address high 0
//   value write  command 0x51, memory kind 0x20 + wire group, address high 1
// Address low = BCD count, middle = BCD number within the wire group; a
// request must stay within its group. Wire groups by parameter number: 1-99 1,
// 100-198 2, 199-297 3, 298-396 5, 397-495 6, 496-594 4, 595-693 7.
//
// Answers from STR1 on:
//   value read   STR1, STR2, then 6 bytes per parameter: flag byte (bit 0 sign,
//                bit 3 not set, bits 4-7 decimals) and 10 BCD digits; a
//                hexadecimal parameter has its raw value big-endian in bytes 1-5
//   table read   STR1, STR2, then 20 bytes per parameter: attribute word (high
//                byte first), initial value, maximum, minimum as such values
//   value write  data: the 16-bit byte count, then the 6-byte values. STR1
//                bit 7 while the write prohibition holds (unless the request
//                writes the prohibition itself), bit 6 when a value lies
//                outside its limits; a refused request changes nothing.
// A number without a parameter, and a terminal of the I/O option while the
// system condition's option byte (14) is 0, reads as zeros and takes any write
// unchanged.
#include <optional>

#include "emulator/amplifier.h"

namespace emu {

void InstallParamHandlers(Amplifier& amp);

void ParamValueRead(AmpState& s, const Request& r, AnswerBody& b);
void ParamTableRead(AmpState& s, const Request& r, AnswerBody& b);
void ParamValueWrite(AmpState& s, const Request& r, AnswerBody& b);

// Loads the memory for the station's system condition (byte 3 model kind,
// byte 13 motor type) from the installed table "RSC/V9_SDP<m><t><lang>.TBL" of
// the program folder, unless it is loaded for them already. Values start at
// their initial values.
void LoadParams(AmpState& s);

// Parameter number of wire group g (1-7) and number n within it; 0 when none.
int ParamNumber(int group, int number_in_group);

// The number of decimals parameter `number` shows now.
int ParamDecimals(const AmpState& s, int number);
// Value of parameter `number` (1-693) as the amplifier shows it (counts scaled
// by its decimals); nullopt without a parameter there. Loads the memory.
std::optional<double> ParamValue(AmpState& s, int number);
// Stores a value given as shown (rounded to the parameter's decimals); no
// limit check. False without a parameter there.
bool SetParamValue(AmpState& s, int number, double value);

// Whether the write prohibition holds.
bool WriteProhibited(const AmpState& s);

}  // namespace emu
