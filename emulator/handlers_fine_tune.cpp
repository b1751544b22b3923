// The fine-tuning assistant's requests (command 0x52, memory kind 0x0E) and
// the station's work behind them (emulator/fine_tune_excitation.h):
//
//   start / stop      address middle 1, high 0x21; data: the 16-bit answer
//                     length, then 40 bytes: the kind (0 excitation start,
//                     1 pattern run, 3 excitation stop), the mode (1 normal,
//                     0 up-down), the stroke limit [rev], the torque [%], 0,
//                     the disturbance [%]. A start answers from STR1: STR1,
//                     STR2, the rated torque x 1000 and the motor's inertia
//                     x 10^7 (32 bits each, low byte first). STR1 bit 6 when
//                     the station is not offline with the servo on, or a
//                     value lies outside its range (torque 1..200, stroke 1
//                     or more).
//   status            address high 0x22: STR2 bit 7 once the excitation has
//                     ended, bit 3 with it when it left the stroke; STR1 bit 6
//                     with bit 7 when it ended because the motor was no longer
//                     energised.
//   torque, accel.    address high 0x23, 0x24; data: the answer length, the
//                     16-bit count (1..40), the 16-bit first sample (0-based).
//                     Answer: STR1, STR2 (bit 7 the samples are there), the
//                     count and the first sample (16 bits each), then the
//                     signed 16-bit samples.
//   pattern trace     the historical trace read (address high 0x20, row 103)
//                     while a pattern run's trace is held: data the answer
//                     length, the pairs wanted, the first pair (16 bits).
//                     Answer: STR1, STR2 (bit 4 complete), the pair count,
//                     then per pair 12 bytes with its two values at 8 and 10
//                     (bytes 10 and 12 from STR1).
// The system condition reports STR2 bit 7 while fine tuning has the station
// and no pattern run is under way; the start check's parameter read (PA4_61,
// number 358) has its last byte 1 while the station is offline under another
// PC function.
#include <algorithm>
#include <cmath>
#include <vector>

#include "emulator/fine_tune_excitation.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"

namespace emu {

namespace {

constexpr int kFineTuneRecord[2] = {4096, 2048};       // samples of the two parts
constexpr int kFineTuneSampleSteps[2] = {10, 5};       // plant steps per sample: 0.5 ms, 0.25 ms
constexpr double kFineTuneBandHz[2][2] = {{0, 1000}, {1000, 2000}};
constexpr int kFineTuneLeadSamples[2] = {500, 1000};   // 0.25 s each, before the record
constexpr double kFineTuneSoftLoop = 0.25;
constexpr double kFineTuneAccelUnit = 149.802811316957;
constexpr double kFineTuneTraceCounts = 8192.0 / 3.0;  // counts per rated torque (8192 = 300 %)
constexpr int kFineTuneTraceSteps = 10;                // 0.5 ms
constexpr std::uint8_t kFineTuneDone = 0x80, kFineTuneStroke = 0x08, kFineTuneTraceComplete = 0x10;
constexpr std::uint8_t kFineTuneReady = 0x80;          // the system condition's STR2
constexpr int kFineTuneBlockMax = 40;
constexpr int kFineTunePairsMax = 50;

// The excitation of part p at `t` seconds into its period: a cosine whose
// frequency sweeps the part's band once a period, peak 1.
double FineTuneSweep(int p, double t) {
  const double period = kFineTuneRecord[p] * kFineTuneSampleSteps[p] * kPlantStep;
  const double f0 = kFineTuneBandHz[p][0], f1 = kFineTuneBandHz[p][1];
  return std::cos(2 * kPi * (f0 * t + (f1 - f0) * t * t / (2 * period)));
}

std::int16_t FineTuneCounts(double v) {
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
}

double FineTuneMotorInertia(const AmpState& s) {
  const double jm = s.drive.mechanics.motor_inertia > 0 ? s.drive.mechanics.motor_inertia : s.drive.servo.motor_inertia;
  return jm > 0 ? jm : 0.2e-4;
}

void FineTuneHook(AmpState& s) {
  if (s.fine_tune.hooked) return;
  s.drive.before_step = [](AmpState& st, PlantCommand& c) { FineTuneStep(st, c); };
  s.fine_tune.hooked = true;
}

// A finished excitation or run leaves the drive to itself again.
void FineTuneUnhook(AmpState& s) {
  FineTuneState& f = s.fine_tune;
  if (f.hooked && !f.exciting && !f.pattern) {
    s.drive.before_step = nullptr;
    f.hooked = false;
  }
  if (!s.Offline()) f.engaged = false;
}

bool FineTuneCanMove(const AmpState& s) { return s.Offline() && Energised(s) && !s.sana.running; }

void FineTuneStartExcitation(AmpState& s, const Request& r, AnswerBody& b) {
  FineTuneState& f = s.fine_tune;
  const int torque = r.data_at(5), stroke = r.data_at(4), mode = r.data_at(3);
  if (!FineTuneCanMove(s) || f.exciting || f.pattern || mode > 1 || torque < 1 || torque > 200 || stroke < 1) {
    Refuse(b);
    return;
  }
  // The up-down mode excites as the normal one: the emulated machine carries no weight.
  const Plant& p = s.drive.plant;
  const ServoSettings& v = s.drive.servo;
  const double jm = FineTuneMotorInertia(s);
  f.exciting = true;
  f.excited = f.stroke_exceeded = f.faulted = false;
  f.part = 0;
  f.step = 0;
  f.recorded = 0;
  f.amplitude = p.RatedTorque() * torque / 100.0;
  f.stroke_rad = stroke * 2 * kPi;
  f.start_angle = p.MotorAngle();
  f.kv = kFineTuneSoftLoop * 2 * kPi * v.speed_gain_hz * jm * (1 + v.inertia_ratio);
  f.torque_sum = 0;
  f.speed_at_sample = p.MotorSpeed();
  f.torque.fill(0);
  f.accel.fill(0);
  f.engaged = true;
  ++f.excitations;
  FineTuneHook(s);
  if (b.data.size() >= 8) {
    Put32(b.data, 0, static_cast<std::int32_t>(std::lround(p.RatedTorque() * 1000)));
    Put32(b.data, 4, static_cast<std::int32_t>(std::lround(jm * 1e7)));
  }
}

void FineTuneStartPattern(AmpState& s, AnswerBody& b) {
  FineTuneState& f = s.fine_tune;
  DriveState& d = s.drive;
  if (!FineTuneCanMove(s) || f.exciting || f.pattern) {
    Refuse(b);
    return;
  }
  f.pattern = f.moving = true;
  f.target = d.command + f.direction * d.settings.stroke_rev * d.plant.PulsesPerRev();
  f.direction = -f.direction;
  f.pretrace = f.pretrace_count = f.recorded_pairs = 0;
  f.step_in_sample = 0;
  f.a.fill(0);
  f.b.fill(0);
  f.engaged = true;
  ++f.pattern_runs;
  d.profile.velocity = 0;
  FineTuneHook(s);
}

void FineTuneStartStop(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  FineTuneUnhook(s);
  switch (r.data_at(2)) {
    case 0: FineTuneStartExcitation(s, r, b); break;
    case 1: FineTuneStartPattern(s, b); break;
    case 3:
      // The excitation stops where it is (the samples so far stay).
      if (s.fine_tune.exciting) {
        s.fine_tune.exciting = false;
        s.fine_tune.excited = true;
      }
      FineTuneUnhook(s);
      break;
    default: Refuse(b); break;
  }
}

void FineTuneStatus(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  FineTuneUnhook(s);
  const FineTuneState& f = s.fine_tune;
  b.str2 = 0;
  if (!f.exciting) {
    b.str2 = f.stroke_exceeded ? kFineTuneDone | kFineTuneStroke : kFineTuneDone;
    if (f.faulted) Refuse(b);
  }
}

void FineTuneBlock(AmpState& s, const Request& r, AnswerBody& b, bool torque) {
  b.data.assign(WantedData(r), 0);
  FineTuneUnhook(s);
  const FineTuneState& f = s.fine_tune;
  b.str2 = 0;
  if (f.exciting) return;
  b.str2 = kFineTuneDone;
  const int n = r.data_at(2) | (r.data_at(3) << 8);
  const int first = r.data_at(4) | (r.data_at(5) << 8);
  if (n < 1 || n > kFineTuneBlockMax || first < 0 || first + n > kFineTuneSamples ||
      4 + 2 * static_cast<std::size_t>(n) > b.data.size()) {
    Refuse(b);
    return;
  }
  Put16(b.data, 0, static_cast<std::size_t>(n));
  Put16(b.data, 2, static_cast<std::size_t>(first));
  const auto& from = torque ? f.torque : f.accel;
  for (int i = 0; i < n; ++i)
    Put16(b.data, 4 + 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(from[static_cast<std::size_t>(first + i)]));
}

void FineTuneSysCondition(AmpState& s, const Request& r, AnswerBody& b) {
  FillFrom(b, WantedData(r), s.sys_condition);
  FineTuneUnhook(s);
  if (s.fine_tune.engaged && !s.fine_tune.pattern) b.str2 |= kFineTuneReady;
}

// PA4_61's value as the start check reads it (group 5, number 61 within it).
void FineTuneParamRead(AmpState& s, const Request& r, AnswerBody& b) {
  ParamValueRead(s, r, b);
  const bool other = (s.Offline() && !s.fine_tune.engaged) || s.easy_operation != 0;
  if (r.adr_mid() == 0x61 && other && b.data.size() >= 6) b.data[5] = 1;
}

void FineTuneExcitationStep(AmpState& s, PlantCommand& c) {
  FineTuneState& f = s.fine_tune;
  DriveState& d = s.drive;
  const Plant& p = d.plant;
  if (!Energised(s)) {
    f.exciting = false;
    f.excited = f.faulted = true;
    return;
  }
  if (std::abs(p.MotorAngle() - f.start_angle) > f.stroke_rad) {
    f.exciting = false;
    f.excited = f.stroke_exceeded = true;
    return;
  }
  const int part = f.part;
  const int steps = kFineTuneSampleSteps[part];
  // The last step's motor torque belongs to the sample being taken.
  if (f.step > 0) f.torque_sum += p.MotorTorque();
  if (f.step > 0 && f.step % steps == 0) {
    const long long q = f.step / steps - 1 - kFineTuneLeadSamples[part];
    if (q >= 0 && q < kFineTuneRecord[part]) {
      const int i = f.recorded;
      const double T = steps * kPlantStep;
      const double torque = f.torque_sum / steps;
      const double accel = (p.MotorSpeed() - f.speed_at_sample) / T;
      const double unit = (i < 2048 ? 1.0 / 25 : i < 4096 ? 0.0625 : 0.25) * kFineTuneAccelUnit;
      f.torque[static_cast<std::size_t>(i)] = FineTuneCounts(torque / (3 * p.RatedTorque()) * 8192);
      f.accel[static_cast<std::size_t>(i)] = FineTuneCounts(accel / unit);
      ++f.recorded;
      if (q + 1 == kFineTuneRecord[part]) {
        if (part == 1) {
          f.exciting = false;
          f.excited = true;
          return;
        }
        f.part = 1;
        f.step = 0;
      }
    }
    f.torque_sum = 0;
    f.speed_at_sample = p.MotorSpeed();
  }
  const long long period = static_cast<long long>(kFineTuneRecord[f.part]) * kFineTuneSampleSteps[f.part];
  c.mode = LoopMode::kTorque;
  c.torque = -f.kv * p.SpeedFeedback();
  c.injection = f.amplitude * FineTuneSweep(f.part, static_cast<double>(f.step % period) * kPlantStep);
  c.bypass_notches = true;
  // The loops take up where the motor stands when the excitation ends.
  d.command = static_cast<double>(p.EncoderPulses());
  c.position = d.command;
  ++f.step;
}

void FineTunePatternStep(AmpState& s, PlantCommand& c) {
  FineTuneState& f = s.fine_tune;
  DriveState& d = s.drive;
  const Plant& p = d.plant;
  if (!Energised(s)) {
    // Nothing moves any more: the trace ends as it stands.
    f.pattern = f.moving = false;
    return;
  }
  // What the last step left, every 0.5 ms.
  if (++f.step_in_sample >= kFineTuneTraceSteps) {
    f.step_in_sample = 0;
    const std::int16_t ra = FineTuneCounts(p.TorqueReference() / p.RatedTorque() * kFineTuneTraceCounts);
    const std::int16_t rb = FineTuneCounts(p.TorqueCommand() / p.RatedTorque() * kFineTuneTraceCounts);
    if (f.moving) {
      f.ring_a[static_cast<std::size_t>(f.pretrace)] = ra;
      f.ring_b[static_cast<std::size_t>(f.pretrace)] = rb;
      f.pretrace = (f.pretrace + 1) % (kFineTunePairs / 2);
      f.pretrace_count = std::min(f.pretrace_count + 1, kFineTunePairs / 2);
    } else {
      const auto at = static_cast<std::size_t>(kFineTunePairs / 2 + f.recorded_pairs);
      f.a[at] = ra;
      f.b[at] = rb;
      if (++f.recorded_pairs == kFineTunePairs / 2) {
        f.pattern = false;
        return;
      }
    }
  }
  if (f.moving) {
    const DriveSettings& k = d.settings;
    const double ppr = p.PulsesPerRev();
    const double top = 2000.0 / 60.0 * ppr;
    const double accel = k.accel_ms > 0 ? top / (k.accel_ms / 1000.0) : 0.0;
    const double decel = k.decel_ms > 0 ? top / (k.decel_ms / 1000.0) : 0.0;
    if (d.profile.TowardPosition(f.target, k.pattern_rpm / 60.0 * ppr, accel, decel, kPlantStep, d.command)) {
      f.moving = false;
      // The move's last 250 pairs, oldest first, lead the trace.
      const int count = f.pretrace_count;
      const int start = count < kFineTunePairs / 2 ? 0 : f.pretrace;
      for (int i = 0; i < count; ++i) {
        const auto from = static_cast<std::size_t>((start + i) % (kFineTunePairs / 2));
        const auto to = static_cast<std::size_t>(kFineTunePairs / 2 - count + i);
        f.a[to] = f.ring_a[from];
        f.b[to] = f.ring_b[from];
      }
    }
  }
  c.mode = LoopMode::kPosition;
  c.position = d.command;
}

}  // namespace

void FineTuneStep(AmpState& s, PlantCommand& c) {
  if (s.fine_tune.exciting) FineTuneExcitationStep(s, c);
  else if (s.fine_tune.pattern) FineTunePatternStep(s, c);
}

// The historical trace read while a pattern run's trace is held (handlers_trace.cpp asks first).
bool FineTunePatternTraceRead(AmpState& s, const Request& r, AnswerBody& b) {
  FineTuneState& f = s.fine_tune;
  if (!s.Offline()) f.engaged = false;
  if (!f.engaged) return false;
  b.data.assign(WantedData(r), 0);
  FineTuneUnhook(s);
  b.str2 = 0;
  if (f.pattern) return true;
  b.str2 = kFineTuneTraceComplete;
  const int wanted = std::min<int>(r.data_at(2), kFineTunePairsMax);
  const int first = r.data_at(3) | (r.data_at(4) << 8);
  if (b.data.empty() || first >= kFineTunePairs) return true;
  const std::size_t room = b.data.size() >= 12 ? (b.data.size() - 12) / 12 + 1 : 0;
  const int n = std::min({wanted, kFineTunePairs - first, static_cast<int>(room)});
  b.data[0] = static_cast<std::uint8_t>(n);
  for (int j = 0; j < n; ++j) {
    Put16(b.data, 8 + 12 * static_cast<std::size_t>(j), static_cast<std::uint16_t>(f.a[static_cast<std::size_t>(first + j)]));
    Put16(b.data, 10 + 12 * static_cast<std::size_t>(j), static_cast<std::uint16_t>(f.b[static_cast<std::size_t>(first + j)]));
  }
  return true;
}

void InstallFineTuneHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceFineTuneRun, FineTuneStartStop);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceFineTuneStatus, FineTuneStatus);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceFineTuneTorque,
                 [](AmpState& s, const Request& r, AnswerBody& b) { FineTuneBlock(s, r, b, true); });
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceFineTuneAccel,
                 [](AmpState& s, const Request& r, AnswerBody& b) { FineTuneBlock(s, r, b, false); });
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusSysCondition, FineTuneSysCondition);
  amp.SetHandler(kCmdRead, qli_req::ParamValuesKind(5), qli_req::kParamRead, FineTuneParamRead);
}

}  // namespace emu
