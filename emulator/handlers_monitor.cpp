// What monitor 2 reads and sets beyond the status reads (handlers_status.cpp):
//
//   life forecast   command 0x50, memory kind 0x24, address 04/31/00: the four
//                   life hours among the parameters (PA6_31-34 of the
//                   definition tables, wire group 4 numbers 31-34): the
//                   capacitor's and the fan's elapsed hours, which follow the
//                   main-circuit and control-circuit energising hours, then the
//                   capacitor's and the fan's life. The amplifier keeps them
//                   itself: a write takes them and changes nothing.
//   damping state   command 0x50, memory kind 1, address 00/00/05, 12 bytes
//                   from STR1: byte 3 the learning state, 4 the runs learnt
//                   from, 5 all runs since the learning began, 6-9 the
//                   estimated anti-resonance frequency [0.1 Hz], little-endian.
//   damping switch  command 0x50 (as monitor 2 sends it), memory kind 0x21,
//                   address 01/77/01, 8 data bytes, the value in byte 5:
//                   PA1_77, whose 1 starts the learning (DampingLearning,
//                   amp_state.h) and 0 stops it. An ordinary write of PA1_77
//                   does the same.
//   alarm reset     ResetAlarm: the current alarm goes only once its cause has.
//   alarm plan      ParseAlarmPlan: the alarm v9amp --alarm raises by itself.
#include <charconv>
#include <cmath>
#include <cstring>

#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/signals.h"

namespace emu {

namespace {

constexpr int kLifeFirst = ParamNo(6, 31);      // capacitor elapsed, fan elapsed, capacitor life, fan life
constexpr int kLifeCount = 4;
constexpr int kDampingSelect = ParamNo(1, 77);  // 0 off, 1 learn, 2 damping
constexpr int kDampingFrequency = ParamNo(1, 78);
constexpr std::uint8_t kLearnRuns = 9;          // runs the learning takes
constexpr double kLowestHz = 1.0, kHighestHz = 300.0;  // what PA1_78 holds

enum DampingStateCode : std::uint8_t {
  kDampWaiting = 0,
  kDampLearning = 1,
  kDampRestTooShort = 2,
  kDampNotFound = 3,
  kDampDone = 5,
  kDampInterrupted = 6,
  kDampNoVibration = 7,
};

bool Learning(const DampingLearning& d) {
  return d.state == kDampLearning || d.state == kDampRestTooShort || d.state == kDampNoVibration;
}

// The life hours that grow: the capacitor's with the main circuit, the fan's with the control circuit.
void RefreshLifeHours(AmpState& s) {
  SetParamValue(s, kLifeFirst, s.main_hours);
  SetParamValue(s, kLifeFirst + 1, s.control_hours);
}

void LifeRead(AmpState& s, const Request& r, AnswerBody& b) {
  RefreshLifeHours(s);
  ParamValueRead(s, r, b);
}

// A write of the life hours is taken and changes nothing.
void LifeWrite(AmpState& s, const Request& r, AnswerBody& b) {
  LoadParams(s);
  std::optional<double> kept[kLifeCount];
  for (int i = 0; i < kLifeCount; ++i) kept[i] = ParamValue(s, kLifeFirst + i);
  ParamValueWrite(s, r, b);
  for (int i = 0; i < kLifeCount; ++i)
    if (kept[i]) SetParamValue(s, kLifeFirst + i, *kept[i]);
}

// The learning as the machine's runs have taken it so far.
void UpdateDamping(AmpState& s) {
  DampingLearning& d = s.damping;
  const DriveState& drive = s.drive;
  const std::optional<double> select = ParamValue(s, kDampingSelect);
  const bool asked = select && std::lround(*select) == 1;
  if (Learning(d) && !asked) {
    d.state = kDampInterrupted;
    return;
  }
  if (!Learning(d)) {
    if (!asked) return;
    d = DampingLearning{};
    d.state = kDampLearning;
    d.first_starts = drive.starts;
    d.first_rested = drive.rested_starts;
  }
  const std::uint32_t total = drive.starts - d.first_starts;
  const std::uint32_t runs = drive.rested_starts - d.first_rested;
  d.total = static_cast<std::uint8_t>(std::min<std::uint32_t>(total, 255));
  d.runs = static_cast<std::uint8_t>(std::min<std::uint32_t>(runs, kLearnRuns));
  const double hz = AntiResonanceHz(drive.applied_mechanics);
  const bool found = drive.applied_mechanics.load_ratio > 0 && hz >= kLowestHz && hz <= kHighestHz;
  if (d.runs >= kLearnRuns) {
    if (found) {
      d.tenths = static_cast<std::int32_t>(std::lround(hz * 10));
      SetParamValue(s, kDampingFrequency, d.tenths / 10.0);
      d.state = kDampDone;
    } else {
      d.state = kDampNotFound;
    }
    SetParamValue(s, kDampingSelect, 0);
    return;
  }
  if (total > 0 && !found) {
    d.state = kDampNoVibration;
  } else {
    d.state = total > 0 && drive.short_rest ? kDampRestTooShort : kDampLearning;
  }
}

void DampingRead(AmpState& s, const Request& r, AnswerBody& b) {
  UpdateDamping(s);
  b.data.assign(std::max<std::size_t>(WantedData(r), 10), 0);
  const DampingLearning& d = s.damping;
  b.data[1] = d.state;
  b.data[2] = d.runs;
  b.data[3] = d.total;
  Put32(b.data, 4, d.tenths);
}

// PA1_77 as monitor 2 sets it: the value in data byte 5 (after the 16-bit length).
void DampingSwitch(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.clear();
  if (r.adr_low() != 0x01 || r.adr_mid() != qli_req::kPa1DampingSelect || r.data_size() < 2 + 8) {
    Refuse(b);
    return;
  }
  const std::uint8_t v = r.data_at(2 + 5);
  if (v > 2 || !SetParamValue(s, kDampingSelect, v)) {
    Refuse(b);
    return;
  }
  UpdateDamping(s);
}

bool AlarmCauseHolds(const AmpState& s) {
  switch (s.alarm) {
    case 15:  // overload: the torque limit held against a jammed machine
      return s.drive.mechanics.jammed;
    case 3:   // overspeed
      return std::abs(SpeedRpm(s)) > s.drive.settings.overspeed_rpm;
    default:
      return false;
  }
}

}  // namespace

void ResetAlarm(AmpState& s) {
  if (s.alarm != 0 && AlarmCauseHolds(s)) return;
  s.alarm = 0;
  s.alarm_sub_code = 0;
  s.str1 &= static_cast<std::uint8_t>(~kStr1Alarm);
}

bool ParseAlarmPlan(std::string_view text, AlarmPlan& plan) {
  // A field of 1 to 9 digits of `base` (no sign, no prefix), at most `most`.
  const auto number = [](std::string_view digits, int base, long most, long& out) {
    if (digits.empty() || digits.size() > 9) return false;
    unsigned long v = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || v > static_cast<unsigned long>(most)) return false;
    out = static_cast<long>(v);
    return true;
  };
  constexpr long kMostSeconds = 100000000;
  AlarmPlan p;
  long code = 0;
  const std::size_t first = text.find(':');
  if (!number(text.substr(0, first), 16, 0xFF, code) || code == 0) return false;
  p.code = static_cast<std::uint8_t>(code);
  if (first != std::string_view::npos) {
    const std::string_view rest = text.substr(first + 1);
    const std::size_t second = rest.find(':');
    if (!number(rest.substr(0, second), 10, kMostSeconds, p.after_s)) return false;
    if (second != std::string_view::npos && !number(rest.substr(second + 1), 10, kMostSeconds, p.for_s)) return false;
  }
  plan = p;
  return true;
}

void InstallMonitorHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdRead, qli_req::kKindLifeParams, qli_req::kParamRead, LifeRead);
  amp.SetHandler(kCmdWrite, qli_req::kKindLifeParams, qli_req::kParamWrite, LifeWrite);
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorDamping, DampingRead);
  // Monitor 2 switches the damping with a read command that carries the write flag.
  amp.SetHandler(kCmdRead, qli_req::kKindBasicParams, qli_req::kParamWrite, DampingSwitch);
  // Reads and writes of PA1 see and move the learning too (PA1_77 back to 0, PA1_78).
  amp.SetHandler(kCmdRead, qli_req::kKindBasicParams, qli_req::kParamRead,
                 [](AmpState& s, const Request& r, AnswerBody& b) {
                   UpdateDamping(s);
                   ParamValueRead(s, r, b);
                 });
  amp.SetHandler(kCmdWrite, qli_req::kKindBasicParams, qli_req::kParamWrite,
                 [](AmpState& s, const Request& r, AnswerBody& b) {
                   ParamValueWrite(s, r, b);
                   UpdateDamping(s);
                 });
}

}  // namespace emu
