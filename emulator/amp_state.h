#pragma once
// The state of one emulated amplifier of the series (one station of a line):
// what every answer reports (the status word), the operating state that the
// mode commands change, and the memories and records that the reads return.
//
// Byte positions "from STR1" count in an answer's data as the link hands it to
// its callers: byte 0 STR1, byte 1 STR2, then the data.
//
// The parameter memory by number (memory kinds 0x20-0x27, 0x30-0x37) is
// emulator/param_state.h, the positioning points emulator/points.h, the motor
// with its loops, runs, conditions and watchdogs emulator/drive.h, and what the
// reads show of them emulator/signals.h, the trace recorder
// emulator/trace_recorder.h. Memory kind 3 holds only the easy-tuning
// parameters (easy_params, handlers_easy.cpp). Left for later work: the rest of the older
// parameter memories (memory kinds 3, 4, 5, 6), whose reads answer
// zero-filled data of the asked length.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "emulator/drive.h"
#include "emulator/easy_run.h"
#include "emulator/fine_tune_excitation.h"
#include "emulator/objects.h"
#include "emulator/points.h"
#include "emulator/param_state.h"
#include "emulator/sana_excitation.h"
#include "emulator/trace_recorder.h"
#include "platform/qli/qli_records.h"

namespace emu {

// ---- Status word: STR1 (low byte) and STR2 (high byte) of every answer ------------

constexpr std::uint8_t kStr1Alarm = 0x01;         // an alarm is active
constexpr std::uint8_t kStr1NoPlaceRun = 0x02;    // no positioning run in progress
constexpr std::uint8_t kStr1Offline = 0x04;       // offline: under the PC's test-run control
constexpr std::uint8_t kStr1InitRunning = 0x08;   // an initialisation is still running
constexpr std::uint8_t kStr1InitFailed = 0x10;
constexpr std::uint8_t kStr1SettingError = 0x40;  // the request cannot be carried out now
constexpr std::uint8_t kStr1Error = 0x80;

// ---- Sequence mode (byte 3 from STR1 of the sequence-mode read) --------------------

constexpr std::uint8_t kSeqServoOff = 0;
constexpr std::uint8_t kSeqServoOn = 1;       // ready: servo on, nothing commanded
constexpr std::uint8_t kSeqRunning = 2;       // running under a command
constexpr std::uint8_t kSeqCommandZero = 3;   // speed or torque command 0
constexpr std::uint8_t kSeqPulseZero = 4;     // position command (pulses) 0
constexpr std::uint8_t kSeqPlusOt = 5;
constexpr std::uint8_t kSeqMinusOt = 6;
constexpr std::uint8_t kSeqMainPowerLow = 7;
constexpr std::uint8_t kSeqPositioning = 8;
constexpr std::uint8_t kSeqHoming = 9;

// The special operating modes the PC enters with the mode commands.
enum class OperatingMode : std::uint8_t {
  kNormal = 0,
  kManual = 1,  // manual operation (jog), entered by code 0x36
  kEasy = 2,    // easy tuning and pattern operation, entered by code 0x33 value 1
};

// Forced output modes (memory kind 0x0D, code 3). The amplifier leaves them
// only when it is switched off and on again (Amplifier::PowerCycle).
enum class ForcedMode : std::uint8_t { kNone = 0, kSignal = 1, kPulse = 2 };

// Jog direction of manual operation.
enum class Jog : std::uint8_t { kStopped = 0, kPlus = 1, kMinus = 2 };

// How an initialisation ends: after its status reads, with the failure bit
// (STR1 bit 4) after them, or never.
enum class InitOutcome : std::uint8_t { kDone = 0, kFails = 1, kEndless = 2 };

// Ways a station departs from a well-behaved amplifier, so that the test-run
// switching's failure paths can be reached (emulator/quirks.h sets them, with
// the state they imply, from their text form). Each answer stays as the
// amplifier would give it: a switch that does not take is answered, and the
// status word then tells the truth.
struct StationQuirks {
  bool offline_ignored = false;   // the offline switch does not take
  bool online_ignored = false;    // the online switch does not take
  bool servo_on_ignored = false;  // servo on does not take
  bool easy_refused = false;      // entering the easy mode answers STR1 bit 7
  int sequence_byte = -1;         // first sequence-mode byte in place of the control-mode code (-1: none)
  InitOutcome init = InitOutcome::kDone;
};

// The automatic damping's learning of the anti-resonance frequency
// (handlers_monitor.cpp): PA1_77 set to 1 starts it; it counts the motor's
// runs after rests of at least kDampingRestUs, and after nine such runs puts
// the machine's anti-resonance into PA1_78 and PA1_77 back to 0. `state` is
// what the damping read reports: 0 waiting, 1 learning, 2 learning but the
// last rest was too short, 3 ended without an estimate, 5 ended well, 6
// interrupted (PA1_77 set to 0), 7 learning without a vibration to find.
struct DampingLearning {
  std::uint8_t state = 0;
  std::uint8_t runs = 0;        // runs after a long enough rest
  std::uint8_t total = 0;       // all runs since the learning began
  std::int32_t tenths = 0;      // the estimate [0.1 Hz]; 0 none
  std::uint32_t first_starts = 0, first_rested = 0;  // the drive's counts when it began
};

// One alarm-history entry, 32 bytes, little-endian (code 0 = empty entry).
#pragma pack(push, 1)
struct AlarmEntry {
  std::uint8_t code = 0;
  std::uint8_t code2 = 0;
  std::uint16_t main_hours = 0;      // main-circuit energising hours
  std::uint16_t control_hours = 0;   // control-circuit energising hours
  std::uint16_t motor_time = 0;      // bit 15: hours, else seconds
  std::int16_t values[7] = {};       // feedback speed, speed 5 ms before, command speed,
                                     // command torque, motor current, effective torque, DC voltage
  std::uint16_t ec_count = 0;
  std::uint16_t position_high = 0;   // command position, high word first
  std::uint16_t position_low = 0;
  std::uint8_t control_mode = 0;
  std::uint8_t mode = 0;
  std::uint16_t sub_code = 0;
};
#pragma pack(pop)
static_assert(sizeof(AlarmEntry) == 32);

constexpr std::size_t kAlarmHistorySize = 20;

// Memory reached by the physical-address commands (command 0x00 read, 0x01 write, mode 1).
constexpr std::uint32_t kRamBase = 0xFFF80000u;
constexpr std::uint32_t kRamSize = 0x20000u;      // 0xFFF80000 - 0xFFF9FFFF
constexpr std::uint32_t kEepromBase = 0x00400000u;
constexpr std::uint32_t kEepromSize = 0x2000u;    // 0x400000 - 0x401FFF

// One parameter of the safety function as the installed definition table
// "RSC/V9_SFP000411.tbl" defines it: its range in the amplifier's units
// (the setting times 10^decimals; BCD rows hold their digits as BCD).
struct SafetyParamDef {
  std::int64_t min = 0, max = 0;
  std::int64_t initial = 0;
  bool bcd = false;
};

// Faults of the safety relay (v9amp --safety-fault), so that each failure the
// safety loader reports can be reached.
enum class SafetyFault : std::uint8_t {
  kNone,
  kBadSequence,  // the answer's sequence byte is not the request's + 1
  kBadCrc,       // the answer's CRC is wrong
  kRefuseWrite,  // parameter writes are refused
  kRefuseStore,  // the store is refused
  kDrop,         // the relay fails the request: the link reports a failed exchange
  kSkewWrite,    // a parameter is written as one more than asked
};
// "bad-sequence", "bad-crc", "refuse-write", "refuse-store", "drop" or
// "skew-write", each with an optional "@K": the fault begins after K requests.
bool ParseSafetyFault(std::string_view text, SafetyFault& fault, std::uint32_t& after);

// The safety function's parameters, reached through the safety relay (memory
// kind 0x28): a request of 10 bytes written, an answer of 12 bytes read.
struct SafetyStore {
  std::uint16_t password = 0x0000;       // four decimal digits as BCD (0x1234 is "1234")
  std::uint16_t maintenance_code = 0x9999;  // accepted in place of the password
  bool logged_in = false;
  bool maintenance = false;              // logged in with the maintenance code
  std::map<std::uint8_t, std::uint32_t> stored;   // parameter number -> value in force
  std::map<std::uint8_t, std::uint32_t> written;  // written since the last store
  bool password_pending = false;
  std::uint16_t new_password = 0;
  std::uint32_t init_value = 0;          // last initialisation asked (0, 1 or 2)
  std::array<std::uint8_t, 12> answer{};  // the answer to the last request, as read back
  std::uint32_t requests = 0;            // requests received
  // The parameters of the installed table, loaded with the first request; with
  // no table every number 1-99 is taken without a range.
  bool table_loaded = false;
  std::map<std::uint8_t, SafetyParamDef> defs;
  SafetyFault fault = SafetyFault::kNone;
  std::uint32_t fault_after = 0;  // requests answered normally before the fault begins
};

// Highest parameter number of the safety function.
constexpr std::uint8_t kSafetyParamMax = 99;

// One station.
struct AmpState {
  std::uint8_t station = 1;  // the number a bus or a multi-drop line addresses it by

  // Status word. Kept as the bytes every answer carries; the handlers set and
  // clear its bits as the amplifier's state changes.
  std::uint8_t str1 = kStr1NoPlaceRun;
  std::uint8_t str2 = 0;

  // System condition, the data after STR1 and STR2 (answer of row 6, 17 bytes
  // with them; its layout: platform/qli/qli_records.h, read and set by
  // ConditionByte). The default is a 400 W general-interface amplifier of
  // model kind 0 (VEL) and series code 0x70 with a 400 W low-inertia motor
  // and a 24-bit encoder (code 12); the drive takes the encoder's resolution
  // from the code.
  std::array<std::uint8_t, qli_rec::kSysConditionData> sys_condition{
      0x00, 0x00, 0x70, 0x00, 0x00, 0x03, 0x01, 0x04, 0x00, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00};

  // Sequence-mode read (row 3): bytes 2, 3 and 4 from STR1. The drive derives
  // the first two (Derive); what is set here is overwritten.
  std::uint8_t seq_first = 0;  // the control-mode code: 0 position, 1 speed, 2 torque (homing needs 0)
  std::uint8_t seq_mode = kSeqServoOff;
  std::uint8_t seq_state = 0;

  OperatingMode operating = OperatingMode::kNormal;
  std::uint8_t easy_operation = 0;  // last code 0x33 value: 0 stop, 2/3 tuning, 4 pattern
  EasyRun easy;                     // the easy mode's runs (easy_run.h)
  ForcedMode forced = ForcedMode::kNone;
  bool pulse_output = false;        // forced pulse output running (kind 0x0D code 6)
  std::int16_t pulse_frequency = 0; // kind 0x0D code 5
  std::array<std::uint8_t, 32> forced_pattern{};  // kind 0x0D code 4
  std::uint8_t forced_fz = 0;       // kind 0x0D code 7

  Jog jog = Jog::kStopped;          // derived from the drive's run
  std::uint8_t manual_speed = 1;    // 1 to 7 (code 0x09): PA1_41-47
  std::uint8_t up_down_time = 0;    // code 0x10
  std::uint8_t overlaid_select = 0; // code 0x11
  // Switches of the mode commands with value 0 / 1 (pulse inputs 1 and 2,
  // P motion, limits, one stop, overlaid, interrupt positioning), by code.
  std::array<std::uint8_t, 0x42> switches{};
  std::uint32_t auto_offsets = 0;   // code 0x24
  std::int64_t auto_offset_answer_us = 0;  // the adjustment answers this long after its request
  std::uint32_t z_phase_sets = 0;   // code 0x32
  std::uint32_t feedback_clears = 0, command_clears = 0;  // code 0x35 values 1, 0
  std::uint8_t sequence_test = 0;   // code 0x37
  std::uint8_t taught_point = 0;    // code 0x38 (BCD): the point that took the feedback position
  bool sequence_test_supported = true;
  bool teach_supported = true;

  bool homing_done = false;         // byte 19 bit 7 of the operation state

  // Derived from the drive: the executing point of a positioning run (BCD; 0
  // none), the feedback position and the run's stop position in command units.
  std::uint8_t place_point = 0;
  std::int64_t position = 0;
  std::int64_t stop_position = 0;

  // Initialisations (codes 0x19, 0x20, 0x22): the status reads during which the
  // amplifier reports bit 3 (still running). 0: done at once. Then STR1 bit 4
  // when the quirks make it fail; it stays until the next one or a power cycle.
  int init_reads = 2;
  int init_left = 0;
  bool init_resets_params = false;  // the running one is the parameters' (0x19)
  bool init_resets_points = false;  // the running one is the positioning points' (0x22)
  std::uint32_t std_para_inits = 0, sys_para_inits = 0, place_inits = 0, trace_para_inits = 0;

  // Alarms: the current alarm (0 none) and the history, newest first.
  std::uint8_t alarm = 0;
  std::uint16_t alarm_sub_code = 0;
  std::uint16_t main_hours = 1200, control_hours = 1500, motor_time = 0x8000 | 900;
  std::vector<AlarmEntry> history;

  DampingLearning damping;

  // Terminal bits held on beside those of the functions (signals.h,
  // TerminalBytes): 4 input bytes, 4 output bytes; in the forced signal mode
  // the outputs are these alone. The extended bytes e0-e3.
  std::array<std::uint8_t, 4> di{};
  std::array<std::uint8_t, 4> dout{};
  std::array<std::uint8_t, 4> ext_io{};

  // Memories of the physical-address commands.
  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(kRamSize, 0);
  std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(kEepromSize, 0);

  // Versions and serial numbers, the data after STR1 and STR2.
  //   ROM number (row 122, 32 bytes): [0-3] version V%02x.%02x-N%02x%02x, [5] bit 0 set in a
  //   release build, high nibble the option kind (1 none, 2 safety, 4 I/O), [6-9] serial
  //   number, [10-11] option number.
  std::array<std::uint8_t, 30> rom_no{0x01, 0x20, 0x00, 0x03, 0x00, 0x11, 0x21, 0x09, 0x00, 0x42};
  //   Version and Z number (row 121, 32 bytes): [0-1] version.
  std::array<std::uint8_t, 30> ver_zno{0x01, 0x20};
  //   Option card (row 123, 17 bytes): [0] 0 none, else [1-2] its number.
  std::array<std::uint8_t, 15> op_no{};
  bool rom_no_unsupported = false;  // an older amplifier: ROM number read answers STR1 bit 6

  // Resource status of the bus unit (command 0x03 mode 1), 20 bytes: byte 0 bit 0 the
  // programmable controller runs.
  std::array<std::uint8_t, 20> resource_status{};

  std::uint8_t route_number = 1;  // given by the route command
  bool interlock = false;

  SafetyStore safety;
  ObjectDictionary objects = DefaultObjectDictionary();  // interface kind 2 only (objects.h)
  PointMemory points;  // positioning points of both layouts (points.h)

  // The easy-tuning parameters of memory kind 3 (5 bytes each), by the number
  // in the address middle byte: read back as written, zeros before.
  std::map<std::uint8_t, std::array<std::uint8_t, 5>> easy_params;

  StationQuirks quirks;

  ParamStore params;  // loaded from the definition table at the first parameter request

  DriveState drive;   // the motor, its loops, runs and conditions (drive.h)
  TraceRecorder trace;  // the trace function (trace_recorder.h)
  SanaExcitation sana;  // the servo analysis's excitation (sana_excitation.h)
  FineTuneState fine_tune;  // the fine-tuning excitation and pattern runs (fine_tune_excitation.h)

  bool Offline() const { return (str1 & kStr1Offline) != 0; }
  bool ServoOn() const { return Energised(*this); }

  // A byte of the system condition by its place from STR1 (qli_rec::kCond...).
  std::uint8_t& ConditionByte(int byte) { return sys_condition[static_cast<std::size_t>(byte - qli_rec::kAnswerData)]; }
  std::uint8_t ConditionByte(int byte) const {
    return sys_condition[static_cast<std::size_t>(byte - qli_rec::kAnswerData)];
  }
  // Whether the station's positioning runs and monitor take the second layout.
  bool SecondLayout() const {
    return qli_rec::SecondLayout(ConditionByte(qli_rec::kCondModelKind), ConditionByte(qli_rec::kCondAmpKind),
                                 ConditionByte(qli_rec::kCondOptionBits));
  }
};

// Raises an alarm as the amplifier does: the servo goes off, the current alarm
// and STR1 bit 0 are set, and the alarm becomes the newest history entry with
// the motor's values of that moment (the history keeps its 20 newest).
void RaiseAlarm(AmpState& s, std::uint8_t code, std::uint16_t sub_code = 0);
// The alarm reset: clears the current alarm and STR1 bit 0 once its cause is
// gone (an overload's jammed machine freed, an overspeed's motor slowed
// down); while the cause holds the alarm stays (handlers_monitor.cpp).
void ResetAlarm(AmpState& s);

// An alarm the emulator raises by itself on every station (v9amp --alarm).
struct AlarmPlan {
  std::uint8_t code = 0;  // 0: none
  long after_s = 0;       // seconds after the start
  long for_s = 0;         // seconds it stands; 0: until the tool's alarm reset
};
// "CODE[:AFTER[:FOR]]": CODE as the tool shows it, in hexadecimal, 1 to FF
// ("21" is the main circuit's undervoltage, 0x21); AFTER and FOR in decimal
// seconds. False for anything else.
bool ParseAlarmPlan(std::string_view text, AlarmPlan& plan);

}  // namespace emu
