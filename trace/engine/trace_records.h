#pragma once
// The records the trace engine shares with its callers: byte-packed, laid out
// as outside programs pass them to the exported functions.
//
//   STrgTrace_Data    a trace record (caller-owned; the engine allocates its arrays)
//   STrgDigital_Data  the byte-per-sample bit arrays of the separated digital word
//   STrsPara_Data     the amplifier's 30-byte trace parameter block
//   SWaveInf_Data     the print information of one print kind
//
// Packed fields are read and written by value (never through a reference or a
// pointer to the field), so that no misaligned reference is ever formed.
#include <cstddef>
#include <cstdint>

#include "link/core/commands.h"

// Trace kinds of the engine's functions, and the print kinds.
constexpr int kTrgKindHistorical = 0;
constexpr int kTrgKindRealTime = 1;
constexpr int kTrgPrintServoAnalysis = 3;

// Slots of the four slot tables: 1..500.
constexpr int kTrgSlotCount = 500;
// Samples per array: a real-time and a historical record.
constexpr std::uint32_t kTrgRealTimeCapacity = 61440;
constexpr std::uint32_t kTrgHistoricalCapacity = 500;
constexpr int kTrgChannels = 6;  // five analogue channels and the digital word
constexpr int kTrgDigitalArrays = 10;

// Record states.
constexpr std::int32_t kTrgStateIdle = 0;
constexpr std::int32_t kTrgStateRunning = 1;
constexpr std::int32_t kTrgStateDone = 2;
constexpr std::int32_t kTrgStateStopped = 3;

#pragma pack(push, 1)

struct STrgTrace_Data {
  char name[10];               // "R<slot>" real-time or "S<slot>" historical
  std::uint32_t capacity;      // samples each array holds
  std::uint32_t count;         // samples stored, never above capacity
  std::uint32_t start;         // index of the oldest valid sample
  std::uint32_t write;         // index of the newest sample (0 while empty)
  std::uint8_t reserved1[14];
  std::int32_t state;          // kTrgState...
  std::uint8_t reserved2[12];
  std::uint32_t source_flag;   // bit 5 of the kind's parameter block word 0 (ch4src)
  std::int16_t* data[kTrgChannels];  // channels 1-5 and the digital word (bits 0-7 lines, 8-15 glitches)
};

struct STrgDigital_Data {
  char name[10];               // not used by the engine
  std::uint32_t capacity;      // 0: the engine has not sized the bit arrays yet
  std::uint32_t count;         // copied from the trace record at each separation
  std::uint32_t start;
  std::uint32_t write;
  std::uint8_t* bits[kTrgDigitalArrays];  // one byte (0 or 1) per sample; 8 and 9 are 7's array (bit 7 again)
};

// Fifteen little-endian words. Their fields are named in
// platform/qli/qli_records.h, which comes with this header.
struct STrsPara_Data {
  std::uint16_t word[qli_rec::kTraceWords];
};

struct SWaveInf_Data {
  char file_name[256];
  char time_stamp[24];
  char machine_type[40];
  char time_axis[30];
  char sampling_time[24];
  std::int16_t edge_codes[10];  // the channel configuration's per-channel trigger edge codes
  char trigger_text[10][80];
  char mode_name[60];           // servo analysis only
  char torque[60];
  char allowed_stroke[60];
  char notch_filter[60];
};

#pragma pack(pop)

static_assert(sizeof(STrgTrace_Data) == 60 + kTrgChannels * sizeof(void*));
static_assert(offsetof(STrgTrace_Data, state) == 40 && offsetof(STrgTrace_Data, source_flag) == 56);
static_assert(sizeof(STrgDigital_Data) == 26 + kTrgDigitalArrays * sizeof(void*));
static_assert(sizeof(STrsPara_Data) == qli_rec::kTraceBlockSize);
static_assert(sizeof(SWaveInf_Data) == 1434);
