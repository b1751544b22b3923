// The easy mode (memory kind 8 code 0x33: 1 enter, 0 stop, 2 slow run, 3
// easy tuning, 4 pattern operation; easy_run.h), its status blocks (memory
// kind 1, address high 0x40 and 0x30) and the older memory's run parameters
// (memory kind 3: P35, P36, P84-P86 as 5-byte items).
#include <algorithm>
#include <cmath>

#include "emulator/handlers.h"
#include "emulator/handlers_params.h"

namespace emu {

namespace {

constexpr std::uint8_t kEasyCode = 0x33;
constexpr int kEasyMaxRuns = 25;
constexpr double kEasySlowRpm = 10;
constexpr double kEasyTuningDwellS = 1.0;  // easy tuning dwells at least this long
// The speed loop's response a step of the auto-tuning gain gives, and the
// share of the machine's resonance at which the loop starts to ring.
constexpr double kEasyHzPerGain = 6.0;
constexpr double kEasyRingingShare = 0.25;
constexpr int kEasySettledRuns = 2;  // runs without a change that end easy tuning
constexpr int kEasyLowGain = 5;

double EasyParam(AmpState& s, int group, int n, double fallback) {
  return ParamValue(s, ParamNo(group, n)).value_or(fallback);
}

bool EasyResonates(const AmpState& s, int gain) {
  return gain * kEasyHzPerGain >= s.drive.mechanics.resonance_hz * kEasyRingingShare;
}

// The machine's inertia [kg m^2] on the motor shaft, load included.
double EasyTotalInertia(const AmpState& s) {
  const Mechanics& m = s.drive.applied_mechanics;
  const double jm = m.motor_inertia > 0 ? m.motor_inertia : s.drive.servo.motor_inertia;
  return jm * (1.0 + m.load_ratio);
}

// The gains after each run, from the gain at the start.
std::vector<int> EasyPlan(const AmpState& s, int gain, int upper, bool tuning) {
  std::vector<int> gains;
  if (!tuning) {
    while (gain > 1 && EasyResonates(s, gain)) gain -= 2;
    gains.push_back(std::max(gain, 1));
    return gains;
  }
  bool lowered = false;
  int settled = 0;
  for (int run = 0; run < kEasyMaxRuns && settled < kEasySettledRuns; ++run) {
    if (EasyResonates(s, gain) && gain > 1) {
      gain = std::max(1, gain - 2);
      lowered = true;
      settled = 0;
    } else if (!lowered && gain < upper) {
      ++gain;
      settled = 0;
    } else {
      ++settled;
    }
    gains.push_back(gain);
  }
  return gains;
}

// What keeps the motor from a run of its own: an alarm, an overtravel or the
// forced stop (their inputs off), free run (BX on).
bool EasyBlocked(const AmpState& s) {
  const Conditions& n = s.drive.conditions;
  return s.alarm != 0 || PlusOtActive(s) || MinusOtActive(s) || n.forced_stop || n.free_run;
}

bool EasyStartRefused(AmpState& s, bool tuning) {
  if (EasyBlocked(s)) return true;
  if (!s.Offline() || !Energised(s)) return true;
  if (!tuning) return false;
  const double mode = EasyParam(s, 1, 13, 0);
  return (mode != 0 && mode != 1) || WriteProhibited(s);
}

void EasyStart(AmpState& s, std::uint8_t kind) {
  EasyRun& e = s.easy;
  DriveState& d = s.drive;
  const bool tuning = kind == 3;
  e.kind = kind;
  e.end_flags = 0;
  e.stopped = false;
  e.start_gain = static_cast<int>(EasyParam(s, 1, 15, 10));
  e.inertia_ratio = EasyParam(s, 1, 14, 5);
  d.leg_rpm = kind == 2 ? kEasySlowRpm : 0;
  d.leg_accel_ms = 0;
  d.leg_dwell_min_s = tuning ? kEasyTuningDwellS : 0;
  const double rpm = kind == 2 ? kEasySlowRpm : d.settings.pattern_rpm;
  const double omega = rpm * 2 * kPi / 60.0;
  e.braking_j = 0.5 * EasyTotalInertia(s) * omega * omega;
  if (kind == 4) {
    e.pattern_started = true;
    e.gains.assign(1, e.start_gain);
    // A machine that rings at this gain stops the pattern after its first leg.
    d.leg_limit = EasyResonates(s, e.start_gain) ? 1 : 0;
  } else {
    e.gains = EasyPlan(s, e.start_gain, static_cast<int>(EasyParam(s, 1, 19, 20)), tuning);
    d.leg_limit = static_cast<int>(e.gains.size()) * 2;
    if (tuning) {
      // From standstill to 2000 r/min at the torque level PA1_18.
      const double torque = d.plant.RatedTorque() * EasyParam(s, 1, 18, 100) / 100.0;
      e.accel_ms = torque > 0 ? EasyTotalInertia(s) * (2000 * 2 * kPi / 60.0) / torque * 1000.0 : 100.0;
      e.accel_ms = std::round(e.accel_ms * 10) / 10;
      d.leg_accel_ms = e.accel_ms;
    }
  }
  StartBackAndForth(s);
}

// Once the run is over: its end flags, and for easy tuning the gain and the
// inertia ratio it found written into the parameters.
void EasySettle(AmpState& s) {
  EasyRun& e = s.easy;
  const DriveState& d = s.drive;
  if (e.kind == 0 || e.end_flags != 0 || e.stopped) return;
  if (d.run == Run::kBackAndForth) return;
  const bool complete = d.leg_limit > 0 && d.legs >= d.leg_limit;
  if (!complete) {
    e.end_flags = kEasyNg2;
    return;
  }
  if (e.kind == 4) {
    e.end_flags = kEasyNg3;  // stopped by the machine's ringing
    return;
  }
  const int gain = e.gains.back();
  SetParamValue(s, ParamNo(1, 15), gain);
  if (e.kind == 3) {
    e.inertia_ratio = d.applied_mechanics.load_ratio;
    SetParamValue(s, ParamNo(1, 14), std::round(e.inertia_ratio * 10) / 10);
  }
  e.end_flags = gain < kEasyLowGain ? kEasyNg3 : kEasyDone;
}

int EasyGainNow(AmpState& s) {
  const EasyRun& e = s.easy;
  if (e.kind == 0) return static_cast<int>(EasyParam(s, 1, 15, 10));  // nothing run yet
  if (e.gains.empty()) return e.start_gain;
  const int runs = s.drive.legs / 2;
  if (runs == 0 && e.kind != 4) return e.start_gain;
  return e.gains[static_cast<std::size_t>(std::clamp(runs, 1, static_cast<int>(e.gains.size())) - 1)];
}

void EasyCommand(AmpState& s, const Request& r, AnswerBody& b) {
  const std::uint8_t v = r.adr_mid();
  if (v == 1) {
    if (!s.Offline()) {
      Refuse(b);
    } else if (s.quirks.easy_refused || EasyBlocked(s)) {
      b.str1 |= kStr1Error;  // with the offline bit: the easy mode cannot be entered now
    } else {
      s.operating = OperatingMode::kEasy;
      const double limit = s.easy.regen_limit_j;
      s.easy = EasyRun{};
      s.easy.regen_limit_j = limit;
      s.easy_operation = v;
    }
  } else if (s.operating != OperatingMode::kEasy || (v != 0 && (v < 2 || v > 4))) {
    Refuse(b);
  } else if (v == 0) {
    s.easy_operation = v;
    EasySettle(s);
    if (s.drive.run == Run::kBackAndForth) {
      StopRun(s);
      s.easy.stopped = true;
    }
  } else if (s.drive.run == Run::kBackAndForth || EasyStartRefused(s, v != 4)) {
    b.str1 |= kStr1Error;  // a run under way, or one of the reasons the dialogs name
  } else {
    s.easy_operation = v;
    EasyStart(s, v);
  }
  Derive(s);
  b.str1 = static_cast<std::uint8_t>(s.str1 | (b.str1 & (kStr1SettingError | kStr1Error)));
  b.str2 = s.str2;
}

void EasyPut16(Bytes& out, std::size_t at, double value) {
  const auto v = static_cast<std::uint16_t>(std::clamp(std::lround(value), -32768L, 65535L));
  out[at] = static_cast<std::uint8_t>(v >> 8);
  out[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

std::uint8_t EasyOpFlags(AmpState& s) {
  const EasyRun& e = s.easy;
  std::uint8_t f = 0;
  if (e.regen_limit_j > 0) f |= 0x02;
  if (e.kind == 4 && e.regen_limit_j > 0 && e.braking_j > e.regen_limit_j && s.drive.legs > 0) f |= 0x01;
  if (e.pattern_started && e.kind == 4) f |= 0x80;
  if (e.stopped && s.drive.run == Run::kStopping) f |= 0x40;
  return f;
}

// The status block: 20 bytes (address high 0x40) or 10 (0x30), big-endian words.
void EasyStatus(AmpState& s, const Request& r, AnswerBody& b, bool extended) {
  EasySettle(s);
  const EasyRun& e = s.easy;
  const DriveState& d = s.drive;
  Bytes block(extended ? 20 : 10, 0);
  const int halves = std::min(d.legs, 255);
  const double thermal = std::clamp(d.load_sq, 0.0, 1.6);  // 1 = 100 %
  const double accel_ms = e.kind == 3 ? e.accel_ms : d.settings.accel_ms;
  // Easy tuning knows the machine's inertia after its first run.
  double ratio = e.kind == 0 ? EasyParam(s, 1, 14, 5) : e.inertia_ratio;
  if (e.kind == 3 && d.legs >= 2) ratio = d.applied_mechanics.load_ratio;
  block[0] = e.end_flags;
  if (extended) {
    block[1] = EasyOpFlags(s);
    block[2] = static_cast<std::uint8_t>(halves);
    block[3] = static_cast<std::uint8_t>(EasyGainNow(s));
    EasyPut16(block, 4, ratio * 64);
    EasyPut16(block, 6, thermal * 4096);
    EasyPut16(block, 8, e.kind == 4 ? d.settings.dwell_s * 1000 : accel_ms * 10);
    EasyPut16(block, 10, std::sqrt(std::max(d.effective_sq, 0.0)) * 8191 / 3.0);
  } else {
    block[1] = static_cast<std::uint8_t>(e.kind == 4 ? halves : halves / 2);
    block[2] = static_cast<std::uint8_t>(EasyGainNow(s));
    EasyPut16(block, 3, ratio * 256);
    EasyPut16(block, 5, thermal * 4096);
    EasyPut16(block, 7, e.kind == 4 ? d.settings.dwell_s * 1000 : accel_ms);
    block[9] = EasyOpFlags(s);
  }
  b.data.assign(WantedData(r), 0);
  std::copy_n(block.begin(), std::min(block.size(), b.data.size()), b.data.begin());
}

// The older memory's run parameters and the decimals each shows.
int EasyOldDecimals(std::uint8_t number) {
  switch (number) {
    case 0x35: case 0x36: return 3;
    case 0x84: case 0x85: return 1;
    case 0x86: return 2;
    default: return -1;
  }
}

std::array<std::uint8_t, 5> EasyOldItem(std::uint8_t number, std::int64_t counts) {
  std::array<std::uint8_t, 5> item{};
  item[0] = static_cast<std::uint8_t>(EasyOldDecimals(number) << 4);
  for (int i = 4; i >= 1; --i) {
    item[static_cast<std::size_t>(i)] = ToBcd(static_cast<unsigned>(counts % 100));
    counts /= 100;
  }
  return item;
}

// The old memory as a freshly switched-on amplifier has it: 0.100 s, 0.100 s,
// 2.0 rev, 500.0 r/min, 1.00 s.
void EasyOldDefaults(AmpState& s) {
  if (s.easy_params.count(0x35)) return;
  const std::pair<std::uint8_t, std::int64_t> initial[] = {{0x35, 100}, {0x36, 100}, {0x84, 20}, {0x85, 5000},
                                                           {0x86, 100}};
  for (const auto& [number, counts] : initial) s.easy_params[number] = EasyOldItem(number, counts);
}

// Memory kind 3: address low = count, middle = first number (BCD, counted on
// in BCD), high 0 read / 1 write. The run parameters keep their digits and
// answer with their own decimals (the flag a write carries is not the
// decimals); other numbers give back what was written.
void EasyOldParams(AmpState& s, const Request& r, AnswerBody& b) {
  constexpr std::size_t kSize = 5;
  EasyOldDefaults(s);
  const std::size_t count = r.adr_low();
  const auto number_at = [&](std::size_t i) {
    return ToBcd(FromBcd(r.adr_mid()) + static_cast<unsigned>(i));
  };
  if (r.adr_high() == 1) {
    const std::size_t bytes = r.data_size() >= 2 ? std::min<std::size_t>(r.data_u16(), r.data_size() - 2) : 0;
    if (count == 0 || bytes != count * kSize || FromBcd(r.adr_mid()) == 0xFF) {
      Refuse(b);
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* in = r.data() + 2 + i * kSize;
      if (EasyOldDecimals(number_at(i)) >= 0 && std::any_of(in + 1, in + kSize, [](std::uint8_t v) {
            return (v >> 4) > 9 || (v & 0x0F) > 9;
          })) {
        Refuse(b);
        return;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t number = number_at(i);
      auto& value = s.easy_params[number];
      for (std::size_t k = 0; k < kSize; ++k) value[k] = r.data_at(2 + i * kSize + k);
      if (EasyOldDecimals(number) >= 0) value[0] = static_cast<std::uint8_t>(EasyOldDecimals(number) << 4);
    }
    return;
  }
  b.data.assign(WantedData(r), 0);
  for (std::size_t i = 0; i < count && (i + 1) * kSize <= b.data.size(); ++i) {
    const auto it = s.easy_params.find(number_at(i));
    if (it != s.easy_params.end()) std::copy(it->second.begin(), it->second.end(), b.data.begin() + i * kSize);
  }
}

}  // namespace

void InstallEasyHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdWrite, qli_req::kKindMode, kEasyCode, EasyCommand);
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorEasy2,
                 [](AmpState& s, const Request& r, AnswerBody& b) { EasyStatus(s, r, b, true); });
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorEasy,
                 [](AmpState& s, const Request& r, AnswerBody& b) { EasyStatus(s, r, b, false); });
  amp.SetKindHandler(kCmdRead, qli_req::kKindStdParams, EasyOldParams);
  amp.SetKindHandler(kCmdWrite, qli_req::kKindStdParams, EasyOldParams);
}

}  // namespace emu
