#pragma once
// What the monitor-2 pages make of the amplifier's answers, without a window:
// which signals an amplifier kind has, where the status values stand, the
// positioning monitor, the alarm history, the damping state and the IQ words.
// Answers are counted from STR1 (byte 0 STR1, byte 1 STR2, then the data).
// Texts by number come from the language module.
//
// Threads: any (the language module's texts are read-only once loaded).
#include <cstdint>
#include <string>

#include "link/core/commands.h"
#include "monitor/mnt2_state.h"

// ---- Input/output page ---------------------------------------------------------------

// The input and output signals an amplifier has, by its model kind (system
// condition byte 3), interface type (byte 13) and I/O option (bit 0 of byte
// 14). Kinds and types outside the tables have 32 of each.
struct Mnt2IoCounts {
  int inputs = 32;
  int outputs = 32;
};
Mnt2IoCounts Mnt2SignalCounts(int model_kind, int interface_type, bool option);
// Whether input or output signal n (1-32) is there: within the count, and with
// the option on interface type 0 the inputs "CA", "CB" (31, 32) and the output "FZ" (32).
bool Mnt2SignalPresent(bool input, int n, const Mnt2IoCounts& counts, int interface_type, bool option);
// The signal's bit in the answer of the inputs and outputs (10 bytes from STR1).
bool Mnt2SignalOn(const std::uint8_t* answer, bool input, int n);
// Where a terminal function's name is: the assignment item (199 + x mod 10
// for inputs, 249 + x mod 10 for outputs) and its choice (x div 10 + 1).
void Mnt2FunctionChoice(bool input, int function, int& item, int& choice);

// ---- Status page ------------------------------------------------------------------------

constexpr int kMnt2StatusSlots = 32;     // value slots; slot k shows monitor number k + 1
constexpr int kMnt2StatusPositions = 32;  // places on the page
constexpr int kMnt2MonitorsRead = 28;     // monitors read, seven requests of four
// The channel id of each slot (255: never shown).
extern const int kMnt2StatusChannel[kMnt2StatusSlots];
// Layouts by interface type: A for 1 and 3, B for 2, C for the others.
enum Mnt2StatusLayout : int { kMnt2LayoutA = 0, kMnt2LayoutB = 1, kMnt2LayoutC = 2 };
Mnt2StatusLayout Mnt2StatusLayoutOf(int interface_type);
// The place (1-32) of a slot in a layout; 0 when the slot is not shown.
int Mnt2StatusPosition(Mnt2StatusLayout layout, int slot);

// The positioning monitor of the connected amplifier.
enum Mnt2PositioningVariant : int { kMnt2PositioningNone = 0, kMnt2PositioningA = 1, kMnt2PositioningB = 2 };
Mnt2PositioningVariant Mnt2PositioningVariantOf(const std::uint8_t* sys_condition);
constexpr int kMnt2PositioningASize = qli_rec::kPositioningMonitorASize;
constexpr int kMnt2PositioningBSize = qli_rec::kPositioningMonitorSize;

struct Mnt2PositioningTexts {
  std::string address, method, step, stop_position, speed, feedback, m_code, stop_timer, timing, execution,
      accel, decel;
};
// The texts of a positioning monitor answer of its variant's size.
Mnt2PositioningTexts Mnt2DecodePositioning(const std::uint8_t* answer, Mnt2PositioningVariant variant);
// An amplifier BCD value (flag byte, then digits) with the decimals its flag gives.
std::string Mnt2BcdValueText(const std::uint8_t* value, int width);

// ---- Alarm-history page --------------------------------------------------------------------

// The name of an alarm code: resource 13054 + code for 0 to 47 ("??" when the
// text is empty), "0x" and the code in lower-case hexadecimal above.
std::string Mnt2AlarmName(int code);
// "0x" and the sub-code in upper-case hexadecimal, at most 6 characters.
std::string Mnt2SubCodeText(std::uint16_t sub_code);
// Hours as the page shows them (resource 10010).
std::string Mnt2HoursText(std::uint32_t hours);
// The motor energised time: bit 15 set, hours in the lower 15 bits; else
// seconds, split into minutes and seconds. The remainder is always 0.
std::string Mnt2FormatMotorTime(std::uint16_t value, std::uint32_t& hours, std::uint32_t& minutes,
                                std::uint32_t& seconds, std::uint32_t& rest);

constexpr int kMnt2HistoryBlocks = 10;   // reads of two entries each
constexpr int kMnt2HistoryBlockSize = 128;
constexpr int kMnt2HistoryAnswerSize = 2 + 2 * 32;  // what one read's answer holds
using Mnt2HistoryBlocks = std::uint8_t[kMnt2HistoryBlocks][kMnt2HistoryBlockSize];

// The current alarm as the history decode meets it: its code (set from the
// status read; reset to 0 at the first history row of that code), and that
// row's sub-code text and description.
struct Mnt2CurrentAlarm {
  std::uint8_t code = 0;
  std::string sub_code, description;
};
// Clears the table and fills it from the blocks: at most two entries a block,
// a block ending at its first empty entry (bytes 0 and 1 both 0); values
// scaled by channels 1 to 9 of `channels`.
void Mnt2DecodeHistory(const Mnt2HistoryBlocks& blocks, const SMnt2Channel_Data (&channels)[kMnt2AlarmChannels],
                       SMnt2AlarmHisTable_Data& table, Mnt2CurrentAlarm& current);

// ---- Automatic damping page -------------------------------------------------------------------

// The learning state's text (resources 13102 to 13110; 8 and above the last).
std::string Mnt2DampingStateText(int state);
// The estimate "%.1f" of tenths of a hertz from 10 to 999, else "---".
std::string Mnt2DampingFrequencyText(std::int32_t tenths);

// ---- IQ area page -------------------------------------------------------------------------------

// Words from the amplifier to the controller and back, by model kind.
void Mnt2IqWordCounts(int model_kind, int& to_controller, int& from_controller);
constexpr int kMnt2IqAnswerSize = 54;
// Word d of either direction from the area answer (high byte first).
std::uint16_t Mnt2IqWord(const std::uint8_t* answer, bool to_controller, int d);
