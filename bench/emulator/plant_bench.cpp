// How much faster than real time the emulated motor runs, with every filter
// of its loops on: the speed-detection and torque filters, the four notches
// and the high-frequency filter. The goal is 500 times real time for one
// station through its requests.
//
//   plant    the machine and its loops alone, stepped directly
//   station  a station in a back-and-forth test run, polled every 10 ms with
//            a monitor read as the tool polls it
//   sampled  the same with a recorder taking four signals every 0.1 ms
//
// Each is run --runs times (default 3) and the best kept, so that a busy
// machine shows what the code can do.
//
// Run: build/bench/plant_bench [--seconds=S] [--runs=N]   (simulated seconds, default 60)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emulator/amplifier.h"
#include "emulator/handlers_params.h"
#include "emulator/plant.h"
#include "emulator/signals.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoal = 500;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

emu::ServoSettings AllFilters() {
  emu::ServoSettings s;
  s.speed_filter_ms = 0.5;
  s.torque_filter_ms = 0.63;
  s.notches = {{{560, 20, 2}, {1200, 15, 1}, {250, 10, 3}, {2500, 30, 0}, {3000, 12, 3}}};
  return s;
}

double Plant(double seconds) {
  emu::Plant plant;
  plant.Configure(emu::Mechanics{}, AllFilters());
  emu::PlantCommand c;
  c.mode = emu::LoopMode::kSpeed;
  const long steps = static_cast<long>(seconds / emu::kPlantStep);
  const auto start = Clock::now();
  for (long k = 0; k < steps; ++k) {
    c.speed = (k / 20000) % 2 ? -100.0 : 100.0;  // a reversal every simulated second
    plant.Step(c);
  }
  const double wall = Seconds(start);
  if (plant.MotorSpeed() == 12345.0) std::puts("");  // keep the loop
  return seconds / wall;
}

emu::Bytes Request(std::uint8_t command, std::uint8_t kind, std::uint8_t mid, std::uint8_t high, emu::Bytes data) {
  const std::uint8_t head[20] = {0xFF,    0x7A, 0x00, 0x01, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                 command, 0x00, 0x00, 0x01, 0,    0,    kind, 0x00, mid,  high};
  emu::Bytes r(head, head + sizeof head);
  for (std::uint8_t b : data) r.push_back(b);
  r[14] = static_cast<std::uint8_t>((r.size() - 16) & 0xFF);
  r[15] = static_cast<std::uint8_t>((r.size() - 16) >> 8);
  return r;
}

double Station(double seconds, bool sampled) {
  emu::Amplifier amp;
  std::int64_t samples = 0;
  // The filters of AllFilters() through the parameter memory.
  amp.UpdateState([&](emu::AmpState& s) {
    const int params[][2] = {{71, 560}, {72, 20}, {74, 1200}, {75, 15}};
    for (const auto& p : params) emu::SetParamValue(s, emu::ParamNo(1, p[0]), p[1]);
    const int more[][2] = {{51, 250}, {52, 10}, {54, 2500}, {55, 30}, {57, 3000}, {58, 12}};
    for (const auto& p : more) emu::SetParamValue(s, emu::ParamNo(4, p[0]), p[1]);
    if (sampled) {
      s.drive.after_step = [&samples](const emu::AmpState& st) {
        if (st.drive.time_us % 100 != 0) return;
        samples += emu::SignalValue(st, emu::kMonSpeed) + emu::SignalValue(st, emu::kMonTorque) +
                   emu::SignalValue(st, emu::kMonDeviation) + emu::SignalWord(st, 1);
      };
    }
  });
  auto send = [&](const emu::Bytes& r) { return amp.Exchange(r.data(), r.size()); };
  for (const auto& r : {Request(0x51, 0x08, 0, 0x00, {0, 0}), Request(0x51, 0x08, 1, 0x01, {0, 0}),
                        Request(0x51, 0x08, 1, 0x33, {0, 0}), Request(0x51, 0x08, 4, 0x33, {0, 0})})
    send(r);
  const emu::Bytes poll = Request(0x50, 0x01, 0, 0x02, {0, 0});
  const long polls = static_cast<long>(seconds * 100);
  const auto start = Clock::now();
  for (long i = 0; i < polls; ++i) {
    amp.AdvanceClock(10'000);
    send(poll);
  }
  const double wall = Seconds(start);
  const emu::AmpState s = amp.State();
  if (s.drive.servo.notches[4].hz != 3000 || s.drive.run != emu::Run::kBackAndForth) {
    std::fprintf(stderr, "plant_bench: the station did not run with every filter on\n");
    std::exit(2);
  }
  if (samples == 1) std::puts("");
  return seconds / wall;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::atoi(argv[i] + 7);
  }
  if (seconds <= 0) seconds = 60;
  if (runs < 1) runs = 1;
  win::SetProgramFolder(v9test::BinDir());
  double plant = 0, station = 0, sampled = 0;
  for (int r = 0; r < runs; ++r) {
    plant = std::max(plant, Plant(seconds));
    station = std::max(station, Station(seconds, false));
    sampled = std::max(sampled, Station(seconds, true));
  }
  std::printf("simulated %.0f s, 50 us steps, every filter on\n", seconds);
  std::printf("  plant    %8.0f x real time\n", plant);
  std::printf("  station  %8.0f x real time (goal %.0f x)\n", station, kGoal);
  std::printf("  sampled  %8.0f x real time\n", sampled);
  return station >= kGoal ? 0 : 1;
}
