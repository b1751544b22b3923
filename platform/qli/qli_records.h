#pragma once
// The layouts of the amplifier's records that the tool decodes and the
// emulator keeps, named once for both (qli_requests.h names the requests that
// fetch them). Header only, as qli_wire.h.
//
// An answer as the library hands it to its callers starts at STR1: byte 0
// STR1, byte 1 STR2, then the data. Byte places here count from STR1, as the
// callers index their answers; a peer that keeps only the data after the two
// STR bytes subtracts kAnswerData.
#include <cstdint>

namespace qli_rec {

constexpr int kAnswerData = 2;  // the first byte after STR1 and STR2

// ---- The system condition (memory kind 2, qli_req::kStatusSysCondition) -----------------

constexpr int kSysConditionSize = 17;
constexpr int kSysConditionData = kSysConditionSize - kAnswerData;  // what follows the STR bytes

constexpr int kCondModelKind = 3;        // 0 VEL, 1 ROR, 2 LIN, 3 other, 4 LIN_QX, 5 VEL_QX
constexpr int kCondSeries = 4;           // the series code
constexpr int kCondAmpModel = 5;         // the amplifier's model selector
constexpr int kCondAmpOption = 6;        // its option (voltage) selector
constexpr int kCondAmpCapacity = 7;      // its capacity selector
constexpr int kCondSeriesFlag = 8;       // with the series code: whether the series is served
constexpr int kCondMotor = 9;            // the motor code (0xFF none)
constexpr int kCondMotorOption = 10;     // the motor's option (voltage) selector
constexpr int kCondMotorCapacity = 11;   // its capacity selector
constexpr int kCondEncoder = 12;         // the encoder code
constexpr int kCondAmpKind = 13;         // the amplifier kind: its interface (motor) type
constexpr int kCondOptionBits = 14;
constexpr std::uint8_t kOptionIo = 0x01;           // the I/O option is fitted
constexpr std::uint8_t kOptionFirstLayout = 0x04;  // positioning in the first layout

// The second positioning layout (31 points with their own times, monitor 2's
// positioning layout A) belongs to a general-interface amplifier of model kind
// 0 without the first-layout bit; every other amplifier runs the first.
constexpr bool SecondLayout(std::uint8_t model_kind, std::uint8_t amp_kind, std::uint8_t option_bits) {
  return model_kind == 0 && amp_kind == 0 && (option_bits & kOptionFirstLayout) == 0;
}

// ---- Answer lengths of fixed records --------------------------------------------------

constexpr int kOpStateSize = 34;              // qli_req::kStatusOpState
constexpr int kPositioningMonitorSize = 35;   // qli_req::kMonitorPositioning (monitor 2's layout B)
constexpr int kPositioningMonitorASize = 51;  // qli_req::kMonitorPositioningA

// ---- Parameter values (memory kinds 0x21 to 0x27, and the standard parameters) ------------

// A value: the flag byte (bit 0 sign, bit 3 not set, bits 4-7 decimals), then
// ten BCD digits, the last two in its byte 5; a hexadecimal parameter has its
// raw value big-endian in bytes 1-5.
constexpr int kParamValueSize = 6;
constexpr int kParamValueLast = 5;
// The answer of one value, and the byte of its last two digits in it.
constexpr int kParamOneAnswer = kAnswerData + kParamValueSize;  // 8
constexpr int kParamOneLast = kAnswerData + kParamValueLast;    // 7

// ---- The trace parameter block (memory kind 0x0F) -----------------------------------------

// Fifteen 16-bit words, little-endian but for the analogue trigger level,
// which the amplifier takes high byte first. It takes the first 29 bytes of
// the tool's 30; its read answers a third status byte, then the block as
// taken, but with words 11 and 12 high byte first (TraceReadWord).
constexpr int kTraceWords = 15;
constexpr int kTraceBlockSize = 2 * kTraceWords;
constexpr int kTraceBlockSent = 29;
constexpr int kTraceReadData = 1 + kTraceBlockSent;   // the read's data after the STR bytes
constexpr int kTraceBlockInAnswer = kAnswerData + 1;  // where the read's block starts

constexpr int kTraceWordPara1 = 0;        // sampling, trigger source, the analogue trigger (fields below)
constexpr int kTraceWordLevel = 1;        // digital trigger by level: bit L line L taken, bit 8 + L high
constexpr int kTraceWordEdge = 2;         // by edge: bit L line L taken, bit 8 + L rising
constexpr int kTraceWordChannels = 3;     // 3 to 7: the analogue channels (fields below)
constexpr int kTraceWordLines = 8;        // 8 to 11: a byte per digital line, the even line low
constexpr int kTraceWordPost = 12;        // the samples after the trigger
constexpr int kTraceWordAnalogLevel = 13; // the analogue trigger level
constexpr int kTraceWordMode = 14;        // the trigger mode (signed)
constexpr int kTraceChannels = 5;
constexpr int kTraceLines = 8;
constexpr std::uint8_t kTraceUnused = 0xFF;  // a channel's item or a line's byte: not traced

// `width` bits of a word from bit `shift`.
struct WordBits {
  int shift;
  int width;
  constexpr std::uint16_t Mask() const { return static_cast<std::uint16_t>(((1u << width) - 1u) << shift); }
  constexpr unsigned Of(std::uint16_t word) const { return (word & Mask()) >> shift; }
  constexpr std::uint16_t With(std::uint16_t word, unsigned value) const {
    return static_cast<std::uint16_t>((word & ~Mask()) | ((value << shift) & Mask()));
  }
};

constexpr WordBits kTraceWord{0, 16};  // a word as a whole

// Word 0.
constexpr WordBits kTraceSampling{0, 4};        // the sampling code
constexpr WordBits kTraceCh4Source{5, 1};       // channel 4's source
constexpr WordBits kTraceSamplingOn{6, 1};
constexpr WordBits kTraceRealTime{7, 1};        // the real-time trace (else the historical)
constexpr WordBits kTraceTriggerSource{8, 2};   // kTraceTriggerAnalog, kTraceTriggerDigital, else none
constexpr WordBits kTraceAnalogRising{12, 1};   // the analogue trigger's edge: 1 rising
constexpr WordBits kTraceAnalogChannel{13, 3};  // the analogue trigger's channel slot
constexpr unsigned kTraceTriggerAnalog = 1;
constexpr unsigned kTraceTriggerDigital = 2;

// Words 1 and 2: the digital lines taken (bit L line L), and their levels or
// directions; a line's bit of each.
constexpr WordBits kTraceLinesTaken{0, 8};
constexpr WordBits kTraceLinesHigh{8, 8};
constexpr WordBits TraceLineTaken(int line) { return {kTraceLinesTaken.shift + line, 1}; }
constexpr WordBits TraceLineHigh(int line) { return {kTraceLinesHigh.shift + line, 1}; }

// An analogue channel's word.
constexpr WordBits kTraceChannelFunction{0, 2};
constexpr WordBits kTraceChannelFilter{4, 4};  // the low-pass filter
constexpr WordBits kTraceChannelItem{8, 8};    // the monitor item traced

// A digital line's byte: its word and its place in it; the byte holds the
// signal word in its high nibble and the bit in its low one.
constexpr int TraceLineWord(int line) { return kTraceWordLines + line / 2; }
constexpr WordBits TraceLineByte(int line) { return {8 * (line % 2), 8}; }
constexpr WordBits kTraceLineSignal{4, 4};
constexpr WordBits kTraceLineBit{0, 4};

// The words the block's read answers high byte first, and one word of that
// answer (from STR1 on).
constexpr bool TraceReadHighFirst(int word) { return word == kTraceWordLines + 3 || word == kTraceWordPost; }
constexpr std::uint16_t TraceReadWord(const std::uint8_t* answer, int word) {
  const std::uint8_t* at = answer + kTraceBlockInAnswer + 2 * word;
  return static_cast<std::uint16_t>(TraceReadHighFirst(word) ? at[0] << 8 | at[1] : at[0] | at[1] << 8);
}

}  // namespace qli_rec
