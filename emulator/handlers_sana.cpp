// The servo analysis's requests (command 0x52, memory kind 0x0E): the
// excitation start (address high 0x10) and the block reads of signal A (0x17)
// and signal B (0x18), with the excitation itself (emulator/sana_excitation.h).
//
//   excitation start  data: the 16-bit count, then mode x 2 + notch, torque
//                     [%], run 0..2, 0, allowed stroke [rev], 0, 0. STR1 bit 6
//                     when the station is not offline with the servo on, or a
//                     value lies outside its range (torque 1..200, stroke 1..30).
//   block read        data: the 16-bit answer length wanted, the sample count n
//                     (1..40), the first sample (1-based, 16 bits). Answer from
//                     STR1: STR1, the block status (bit 7 the samples are
//                     there, bit 6 with it the stroke was exceeded), n, two
//                     unused bytes, then n signed 16-bit samples. STR1 bit 6 for
//                     a block that does not lie within the 1024 samples.
#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

#include "emulator/handlers.h"
#include "emulator/sana_excitation.h"

namespace emu {

namespace {

constexpr double kSamplingUs[3] = {50, 500, 5000};
constexpr int kFirstBin = 7;
constexpr int kLastBin[3] = {256, 130, 130};
constexpr int kMaxLead = 1024;
constexpr double kLeadSeconds = 1.0;
constexpr double kSoftLoop = 0.25;        // of the set speed gain
constexpr double kRatedSpeed = 3000 * 2 * kPi / 60;  // [rad/s]
constexpr double kCountsB = 8191, kCountsA = 12288;
constexpr std::uint8_t kBlockReady = 0x80, kBlockStroke = 0x40;
constexpr std::size_t kBlockHeader = 3;  // count and two unused bytes, after STR1 and STR2
constexpr int kBlockMax = 40;

// An inverse transform of kSanaSamples points in place (no scaling):
// x[q] = sum over k of x[k] e^(2 pi i k q / kSanaSamples).
void SanaInverseTransform(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, 2 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
}

// The multisine of run r at the plant's step, one period, peak 1: the sum over
// its bins k of cos(2 pi k j / m + phase_k), m = kSanaSamples x steps. With
// j = q steps + r it is, for each r, an inverse transform over q of
// e^(i (phase_k + 2 pi k r / m)): a few milliseconds, where the sum term by
// term (13 million terms for the slowest run) made the first start's answer
// late under a loaded machine or the sanitizers.
const std::vector<double>& Multisine(int run) {
  static std::once_flag once[3];
  static std::vector<double> table[3];
  std::call_once(once[run], [run] {
    static_assert((kSanaSamples & (kSanaSamples - 1)) == 0, "the transform takes a power of two");
    const int steps = static_cast<int>(kSamplingUs[run] / kPlantStepUs);
    const int m = kSanaSamples * steps;
    const int bins = kLastBin[run] - kFirstBin + 1;
    std::vector<double>& u = table[run];
    u.assign(static_cast<std::size_t>(m), 0.0);
    std::vector<std::complex<double>> x(kSanaSamples);
    for (int r = 0; r < steps; ++r) {
      std::fill(x.begin(), x.end(), std::complex<double>{});
      for (int k = kFirstBin; k <= kLastBin[run]; ++k) {
        const double phase = -kPi * (k - kFirstBin) * (k - kFirstBin - 1) / bins;
        x[static_cast<std::size_t>(k)] = std::polar(1.0, phase + 2 * kPi * k * r / m);
      }
      SanaInverseTransform(x);
      for (int q = 0; q < kSanaSamples; ++q)
        u[static_cast<std::size_t>(q * steps + r)] = x[static_cast<std::size_t>(q)].real();
    }
    double peak = 0;
    for (const double v : u) peak = std::max(peak, std::abs(v));
    if (peak > 0)
      for (double& v : u) v /= peak;
  });
  return table[run];
}

std::int16_t Counts(double v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

void EndExcitation(SanaExcitation& x, bool done) {
  x.running = false;
  x.done = done;
}

void ExcitationStart(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  const std::uint8_t kind = r.data_at(2);
  if (!SanaStartExcitation(s, kind >> 1, (kind & 1) != 0, r.data_at(3), r.data_at(4), r.data_at(6))) Refuse(b);
}

void BlockRead(AmpState& s, const Request& r, AnswerBody& b, bool signal_a) {
  b.data.assign(WantedData(r), 0);
  SanaExcitation& x = s.sana;
  // An excitation that ended leaves the drive to itself again.
  if (x.hooked && !x.running) {
    s.drive.before_step = nullptr;
    x.hooked = false;
  }
  b.str2 = 0;
  if (!x.done || x.never_ready) return;
  b.str2 = x.stroke_exceeded ? kBlockReady | kBlockStroke : kBlockReady;
  if (x.stroke_exceeded) return;
  const int n = r.data_at(2);
  const int first = r.data_at(3) | (r.data_at(4) << 8);
  if (x.refuse_blocks > 0 || n < 1 || n > kBlockMax || first < 1 || first + n - 1 > kSanaSamples ||
      kBlockHeader + 2 * static_cast<std::size_t>(n) > b.data.size()) {
    if (x.refuse_blocks > 0) --x.refuse_blocks;
    Refuse(b);
    return;
  }
  b.data[0] = static_cast<std::uint8_t>(n);
  const auto& signal = signal_a ? x.a : x.b;
  for (int i = 0; i < n; ++i)
    Put16(b.data, kBlockHeader + 2 * static_cast<std::size_t>(i),
          static_cast<std::uint16_t>(signal[static_cast<std::size_t>(first - 1 + i)]));
}

}  // namespace

bool SanaStartExcitation(AmpState& s, int mode, bool notch, int torque, int run, int stroke) {
  SanaExcitation& x = s.sana;
  if (!s.Offline() || !Energised(s) || mode > 1 || torque < 1 || torque > 200 || run < 0 || run > 2 || stroke < 1 ||
      stroke > 30)
    return false;
  // The up-down mode (a vertical axis) excites as the normal one: the emulated machine carries no weight.
  const DriveState& d = s.drive;
  const ServoSettings& v = d.servo;
  const double jm = v.motor_inertia > 0 ? v.motor_inertia : 0.2e-4;
  x.running = true;
  x.done = false;
  x.stroke_exceeded = false;
  x.run = run;
  x.period_steps = static_cast<int>(kSamplingUs[run] / kPlantStepUs);
  x.lead = std::min(kMaxLead, static_cast<int>(kLeadSeconds * 1e6 / kSamplingUs[run]));
  x.amplitude = d.plant.RatedTorque() * torque / 100.0;
  x.notch = notch;
  x.stroke_rad = stroke * 2 * kPi;
  x.start_angle = d.plant.MotorAngle();
  x.kv = kSoftLoop * 2 * kPi * v.speed_gain_hz * jm * (1 + v.inertia_ratio);
  x.lag_gain = run == 0 ? 1.0 : 1.0 - std::exp(-kPlantStep / (kSamplingUs[run] * 1e-6 / kPi));
  x.lag1 = x.lag2 = x.command = 0;
  x.step = 0;
  x.recorded = 0;
  ++x.starts;
  Multisine(run);  // made before the first step needs it
  s.drive.before_step = [](AmpState& st, PlantCommand& c) { SanaExcitationStep(st, c); };
  x.hooked = true;
  return true;
}

void SanaExcitationStep(AmpState& s, PlantCommand& c) {
  SanaExcitation& x = s.sana;
  DriveState& d = s.drive;
  if (!x.running) return;
  if (!Energised(s)) {
    EndExcitation(x, false);
    return;
  }
  const Plant& p = d.plant;
  if (std::abs(p.MotorAngle() - x.start_angle) > x.stroke_rad || x.run == x.exceed_in_run) {
    x.stroke_exceeded = true;
    EndExcitation(x, true);
    return;
  }
  // A sample period has just ended: what the amplifier samples at its end.
  if (x.step > 0 && x.step % x.period_steps == 0) {
    const long long q = x.step / x.period_steps - 1 - x.lead;
    if (q >= 0 && q < kSanaSamples) {
      const double torque = x.run == 0 ? x.command : x.lag2;
      x.b[static_cast<std::size_t>(q)] = Counts(torque / p.RatedTorque() * kCountsB);
      x.a[static_cast<std::size_t>(q)] = Counts(p.MotorSpeed() / kRatedSpeed * kCountsA);
      x.recorded = static_cast<int>(q + 1);
      if (x.recorded == kSanaSamples) {
        EndExcitation(x, true);
        return;
      }
    }
  }
  const std::vector<double>& u = Multisine(x.run);
  const long long period = static_cast<long long>(u.size());
  const long long at = ((x.step - static_cast<long long>(x.lead) * x.period_steps) % period + period) % period;
  c.mode = LoopMode::kTorque;
  c.torque = -x.kv * p.SpeedFeedback();
  c.injection = x.amplitude * u[static_cast<std::size_t>(at)];
  c.bypass_notches = !x.notch;
  // The loops take up where the motor stands when the excitation ends.
  d.command = static_cast<double>(p.EncoderPulses());
  c.position = d.command;
  x.command = c.torque + c.injection;
  x.lag1 += x.lag_gain * (x.command - x.lag1);
  x.lag2 += x.lag_gain * (x.lag1 - x.lag2);
  ++x.step;
}

void InstallSanaHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceSanaStart, ExcitationStart);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceSanaSignalA,
                 [](AmpState& s, const Request& r, AnswerBody& b) { BlockRead(s, r, b, true); });
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceSanaSignalB,
                 [](AmpState& s, const Request& r, AnswerBody& b) { BlockRead(s, r, b, false); });
}

}  // namespace emu
