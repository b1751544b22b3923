// The amplifier's operating state: the mode commands of memory kind 8 (online
// and offline, servo, test-run modes, jog, homing, positioning runs,
// initialisations), the forced outputs of kind 0x0D, and the reads that
// report that state (the easy mode is handlers_easy.cpp's): the status word
// (0x53 kind 0x0B), the sequence mode and the operation state (kind 2). The
// station's quirks (amp_state.h) bend the switches, the easy mode and the
// initialisations.
#include <algorithm>
#include <cstring>

#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/signals.h"

namespace emu {

namespace {

// Codes of the mode commands (address high of memory kind 8); the value is the
// address middle. The online switch, the servo and the trace parameters'
// initialisation go by their shared names (qli_req::kModeOnline, kModeServo,
// kModeTraceParamsInit). The test-run dialogs' one-shot codes (0x07 cancel,
// 0x24 offset adjustment, 0x32 Z-phase set, 0x38 teaching) are
// handlers_trial.cpp's.
enum ModeCode : std::uint8_t {
  kPulse1 = 0x02,        // pulse input 1: 0 invalid, 1 valid
  kPulse2 = 0x03,
  kManuSpeed = 0x09,
  kUpDownTime = 0x10,
  kOverlaidSel = 0x11,
  kHoming = 0x13,
  kJogOld = 0x14,        // 0 plus, 1 minus
  kPlaceRun = 0x15,      // value: the point, BCD
  kSkip = 0x16,          // 0 plus, 1 minus
  kAlarmReset = 0x17,
  kPreset = 0x18,
  kStdParaInit = 0x19,
  kSysParaInit = 0x20,
  kPlaceInit = 0x22,
  kAlarmHisInit = 0x23,
  kEasy = 0x33,          // the easy mode: handlers_easy.cpp
  kPulseClear = 0x35,    // 1 feedback, 0 command cumulative pulses
  kManualMode = 0x36,
  kSequenceTest = 0x37,
  kJog = 0x40,           // 0 plus, 1 minus
  kJogStop = 0x41,
};

// Codes of memory kind 0x0D (forced outputs).
enum ForcedCode : std::uint8_t {
  kForceRegist = 0x00,
  kForceCancel = 0x01,
  kForceCancelAll = 0x02,
  kForcedMode = 0x03,    // 1 signal output, 2 pulse output
  kForcedPattern = 0x04, // 32-byte block
  kPulseFrequency = 0x05,// address low/middle: a signed 16-bit frequency
  kPulseRun = 0x06,      // 1 start, 0 stop
  kForcedFz = 0x07,      // 3 bytes: code (1 on, 2 off), 0, 0
};

// Motion needs the PC in control (offline) and the servo on.
bool CanDrive(const AmpState& s) { return s.Offline() && Energised(s); }

void EndInit(AmpState& s) {
  s.str1 &= static_cast<std::uint8_t>(~kStr1InitRunning);
  if (s.quirks.init == InitOutcome::kFails) {
    s.str1 |= kStr1InitFailed;
  } else if (s.init_resets_params) {
    // A finished parameter initialisation puts every parameter back to its
    // table's initial value.
    LoadParams(s);
    for (auto& cell : s.params.cells) cell.value = cell.initial;
    ++s.params.generation;
  } else if (s.init_resets_points) {
    // A finished positioning initialisation gives both layouts' points their
    // factory data; the station's refusals stay.
    s.points.first.fill(DefaultPointImage1());
    s.points.second.fill(DefaultPointImage2());
  }
  s.init_resets_params = false;
  s.init_resets_points = false;
}

void StartInit(AmpState& s, bool params = false, bool points = false) {
  s.init_resets_params = params;
  s.init_resets_points = points;
  s.str1 &= static_cast<std::uint8_t>(~kStr1InitFailed);
  if (s.init_reads > 0 || s.quirks.init == InitOutcome::kEndless) {
    s.init_left = std::max(s.init_reads, 1);
    s.str1 |= kStr1InitRunning;
  } else {
    EndInit(s);
  }
}

void ModeCommand(AmpState& s, const Request& r, AnswerBody& b) {
  const std::uint8_t v = r.adr_mid();
  switch (r.adr_high()) {
    case qli_req::kModeOnline:
      // A motor running under the host's commands stays online.
      if (v == qli_req::kSwitchOff) {
        if (!s.quirks.offline_ignored) GoOffline(s);
      } else {
        if (!s.quirks.online_ignored) GoOnline(s);
      }
      break;
    case qli_req::kModeServo:
      if (v == qli_req::kSwitchOff) {
        SetPcServo(s, false);
      } else if (!s.Offline() || s.alarm != 0) {
        Refuse(b);
      } else if (!s.quirks.servo_on_ignored) {
        SetPcServo(s, true);  // a forced stop, free run or no main power keep it off
      }
      break;
    case kManuSpeed:
      if (v < 1 || v > 7) {
        Refuse(b);
      } else {
        s.manual_speed = v;
      }
      break;
    case kUpDownTime: s.up_down_time = v; break;
    case kOverlaidSel: s.overlaid_select = v; break;
    case kHoming:
      if (!CanDrive(s) || ControlModeCode(s) != 0) {
        Refuse(b);
      } else {
        StartHoming(s);
      }
      break;
    case kJogOld:
    case kJog:
      if (!CanDrive(s)) {
        Refuse(b);
      } else {
        StartJog(s, v == 0 ? 1 : -1);
      }
      break;
    case kJogStop:
      if (s.drive.run == Run::kJog) StopRun(s);
      break;
    case kPlaceRun:
      // A point that is not there, or not set, is refused as well.
      if (!CanDrive(s) || FromBcd(v) == 0xFF || ControlModeCode(s) != 0 ||
          !StartPointRun(s, static_cast<int>(FromBcd(v))))
        Refuse(b);
      break;
    case kSkip:
      if (!CanDrive(s)) {
        Refuse(b);
      } else {
        StartSkip(s, v == 0 ? 1 : -1);
      }
      break;
    case kAlarmReset: ResetAlarm(s); break;
    case kPreset: PresetPosition(s); break;
    case kStdParaInit: ++s.std_para_inits; StartInit(s, true); break;
    case kSysParaInit: ++s.sys_para_inits; StartInit(s); break;
    case kPlaceInit: ++s.place_inits; StartInit(s, false, true); break;
    case qli_req::kModeTraceParamsInit:
      ++s.trace_para_inits;
      TraceClear(s);
      break;
    case kAlarmHisInit: s.history.clear(); break;
    case kPulseClear:
      ++(v != 0 ? s.feedback_clears : s.command_clears);
      ClearPulseCounts(s, v != 0);
      break;
    case kManualMode:
      if (!s.Offline()) {
        Refuse(b);
      } else {
        s.operating = OperatingMode::kManual;
      }
      break;
    case kSequenceTest:
      s.sequence_test = v;
      b.data.assign(1, s.sequence_test_supported ? 1 : 0);
      break;
    default:
      // Switches: pulse inputs, P motion, limits, one stop, overlaid, interrupt positioning.
      if (r.adr_high() < s.switches.size()) s.switches[r.adr_high()] = v;
      break;
  }
  Derive(s);
  // STR1 of the answer shows the state after the command (bits 6 and 7 kept when refused).
  b.str1 = static_cast<std::uint8_t>(s.str1 | (b.str1 & (kStr1SettingError | kStr1Error)));
  b.str2 = s.str2;
}

void ForcedCommand(AmpState& s, const Request& r, AnswerBody& b) {
  const std::size_t count = r.data_size() >= 2 ? r.data_u16() : 0;
  switch (r.adr_high()) {
    case kForcedMode:
      if (r.adr_mid() == 1) {
        s.forced = ForcedMode::kSignal;
      } else if (r.adr_mid() == 2) {
        s.forced = ForcedMode::kPulse;
      } else {
        Refuse(b);
      }
      break;
    case kForcedPattern:
      if (s.forced != ForcedMode::kSignal) {
        Refuse(b);
        break;
      }
      for (std::size_t i = 0; i < s.forced_pattern.size(); ++i)
        s.forced_pattern[i] = i < count ? r.data_at(2 + i) : 0;
      // Byte i is the code of OUT i + 1: 1 on, 2 off, 0 as it is.
      for (std::size_t i = 0; i < 8; ++i) {
        const auto bit = static_cast<std::uint8_t>(1u << i);
        if (s.forced_pattern[i] == 1) s.dout[0] = static_cast<std::uint8_t>(s.dout[0] | bit);
        if (s.forced_pattern[i] == 2) s.dout[0] = static_cast<std::uint8_t>(s.dout[0] & ~bit);
      }
      break;
    case kForcedFz:
      if (s.forced != ForcedMode::kSignal) {
        Refuse(b);
        break;
      }
      s.forced_fz = r.data_at(2);
      s.ext_io[2] = 1;
      if (s.forced_fz == 1) s.ext_io[3] = static_cast<std::uint8_t>(s.ext_io[3] | 1);
      if (s.forced_fz == 2) s.ext_io[3] = static_cast<std::uint8_t>(s.ext_io[3] & ~1);
      break;
    case kPulseFrequency:
      s.pulse_frequency = static_cast<std::int16_t>(r.adr_low() | (r.adr_mid() << 8));
      break;
    case kPulseRun:
      if (s.forced != ForcedMode::kPulse) {
        Refuse(b);
      } else {
        s.pulse_output = r.adr_mid() != 0;
      }
      break;
    default:  // registering and cancelling single forced signals: taken, not modelled
      break;
  }
}

// Status word reads (rows 81 and 86): STR1 and STR2, nothing after them. An
// initialisation in progress shows bit 3 for its remaining reads (an endless
// one for ever).
void StatusRead(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  b.str1 = s.str1;
  if (s.init_left > 0 && s.quirks.init != InitOutcome::kEndless && --s.init_left == 0) EndInit(s);
}

// Sequence mode (row 3): from STR1 on, byte 2 the control-mode code, 3 the
// sequence mode, 4 a further state.
void SeqModeRead(AmpState& s, const Request& r, AnswerBody& b) {
  const std::uint8_t record[3] = {s.seq_first, s.seq_mode, s.seq_state};
  b.data.assign(WantedData(r), 0);
  std::memcpy(b.data.data(), record, std::min(b.data.size(), sizeof record));
}

// Operation and signal state (kind 2, address 0/0/0x13, 34 bytes from STR1):
// the signal words W0-W15, big-endian from byte 2 (signals.h). Byte 19 bit 7
// is the homing completion, byte 23 bit 3 the battery warning.
void OpStateRead(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  for (int w = 0; w < 16; ++w) {
    const std::uint16_t word = SignalWord(s, w);
    const std::size_t at = static_cast<std::size_t>(w) * 2;
    if (at + 1 < b.data.size()) {
      b.data[at] = static_cast<std::uint8_t>(word >> 8);
      b.data[at + 1] = static_cast<std::uint8_t>(word & 0xFF);
    } else if (at < b.data.size()) {
      b.data[at] = static_cast<std::uint8_t>(word >> 8);
    }
  }
}

}  // namespace

void InstallModeHandlers(Amplifier& amp) {
  amp.SetKindHandler(kCmdWrite, qli_req::kKindMode, ModeCommand);
  amp.SetKindHandler(kCmdWrite, qli_req::kKindForced, ForcedCommand);
  for (std::uint8_t high : {qli_req::kProgramStatus, qli_req::kProgramStatus2})
    amp.SetHandler(kCmdProgram, qli_req::kKindProgram, high, StatusRead);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusSeqMode, SeqModeRead);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusOpState, OpStateRead);
}

}  // namespace emu
