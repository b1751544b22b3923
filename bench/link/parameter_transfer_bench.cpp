// A whole parameter set read from and written to the emulated amplifier over a
// line paced at 115,200 baud, against the least time the protocol takes there.
//
// The link is the real one (setup and connection files, link open, command
// functions, transaction, communication library) to a v9amp-style server over
// loopback TCP. The server paces every
// answer as a serial line would carry it: the request's bytes and then the
// answer's, each byte with its frame bits (the direct serial link runs 8E1,
// 11 bits a byte). The least time is the bytes the transfer put on the wire
// at that rate, plus the waits the protocol prescribes: there are none in a
// transfer without retries (the link waits only between tries). The goal is
// a median elapsed time within 1.05 of it, for the read and for the write;
// the exit status is 1 when either misses it.
//
// Run: build/bench/parameter_transfer_bench [--runs=N] [--baud=B]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/program_folder.h"
#include "emulator/amplifier.h"
#include "emulator/handlers_params.h"
#include "emulator/line_pacing.h"
#include "emulator/server.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "platform/qli/qli.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int runs = 3;
  int baud = 115200;
};

struct Run {
  double elapsed = 0;  // seconds
  double minimum = 0;
  emu::LineTraffic traffic;
  int status = 0;
};

template <typename F>
Run Timed(emu::Amplifier& amp, F&& transfer) {
  amp.ClearTraffic();
  const auto t0 = Clock::now();
  Run r;
  r.status = transfer();
  r.elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  r.traffic = amp.Traffic();
  r.minimum = std::chrono::duration<double>(emu::LineTime(amp.Pacing(), r.traffic)).count();
  return r;
}

constexpr double kGoal = 1.05;  // elapsed / least time, the median run

// Prints the runs' figures; false when the median run misses the goal.
bool Report(const char* what, const std::vector<Run>& runs) {
  std::vector<Run> sorted = runs;
  std::sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) { return a.elapsed < b.elapsed; });
  const Run& best = sorted.front();
  const Run& median = sorted[sorted.size() / 2];
  std::printf("%-6s %3zu runs  exchanges %4llu  bytes on the wire %6llu (%llu out, %llu back)\n", what, runs.size(),
              static_cast<unsigned long long>(median.traffic.requests),
              static_cast<unsigned long long>(median.traffic.request_bytes + median.traffic.answer_bytes),
              static_cast<unsigned long long>(median.traffic.request_bytes),
              static_cast<unsigned long long>(median.traffic.answer_bytes));
  const bool met = median.elapsed / median.minimum <= kGoal;
  std::printf("       least time %.3f s   best %.3f s (%.4f)   median %.3f s (%.4f)   %s %.2f\n", median.minimum,
              best.elapsed, best.elapsed / best.minimum, median.elapsed, median.elapsed / median.minimum,
              met ? "within" : "ABOVE", kGoal);
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) o.runs = std::max(1, std::atoi(a.c_str() + 7));
    else if (a.rfind("--baud=", 0) == 0) o.baud = std::atoi(a.c_str() + 7);
    else {
      std::fprintf(stderr, "usage: parameter_transfer_bench [--runs=N] [--baud=115200|57600|38400|9600]\n");
      return 2;
    }
  }
  // The setup file of a direct serial link at the rate and the connection file.
  const bench::ProgramFolder folder("parameter_transfer_bench");
  const char* code = o.baud == 115200 ? "115200" : o.baud == 57600 ? "57600" : o.baud == 38400 ? "38400" : "9600";
  folder.Write("V9_SERVO.SET", std::string("SERVO\ncaption\nVEL,COM1,") + code +
                                   ",1,3000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
  folder.Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n");
  folder.Write("Motiq.INI", "[Motiq]\r\nScp=1\r\n");

  emu::Amplifier amp;
  // The direct serial link's frame: 8 data bits, even parity, 1 stop bit.
  amp.SetPacing(emu::LinePacing{o.baud, *emu::FrameBits("8E1")});
  amp.UpdateState([](emu::AmpState& s) { emu::LoadParams(s); });
  emu::Server server(amp);
  const int port = server.ListenTcp(0);
  if (port < 0) return 1;
  const std::string target = "tcp:127.0.0.1:" + std::to_string(port);
  ::setenv("V9_QLI_TARGET", target.c_str(), 1);
  std::printf("Parameter set of 693 over loopback TCP, %d baud, 8E1 (%s)\n", o.baud,
              emu::FormatPacing(amp.Pacing()).c_str());

  auto set = std::make_unique<SPrdNewPara_Data>();
  std::vector<Run> reads, writes;
  for (int i = 0; i < o.runs; ++i) {
    reads.push_back(Timed(amp, [&] {
      set->ProgressTotal = 693;
      set->ProgressDone = 0;
      set->CancelRequest = 0;
      return srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 0);
    }));
    if (reads.back().status != 0) {
      std::fprintf(stderr, "read failed: %d\n", reads.back().status);
      return 1;
    }
    // Every defined value changes, so that the amplifier takes a new set.
    for (int n = 1; n <= 693; ++n) {
      SPrdParaItem_Data& r = set->Items[n - 1];
      if (r.Attr == 0 || n == kPrdParaWriteProhibit || n == 100) continue;
      r.Value = r.Value == r.Max ? r.Min : r.Max;
      r.Edited = 1;
    }
    writes.push_back(Timed(amp, [&] {
      set->ProgressTotal = 693;
      set->ProgressDone = 0;
      return srvPrd_NewPara_ComWt(nullptr, "1", 0, 1, set.get());
    }));
    if (writes.back().status != 0) {
      std::fprintf(stderr, "write failed: %d\n", writes.back().status);
      return 1;
    }
  }
  const bool read_met = Report("read", reads);
  const bool write_met = Report("write", writes);
  std::printf("(waits the protocol prescribes in these transfers: none; the least time is the wire alone)\n");

  // The system's own share: the same transfers without pacing.
  amp.SetPacing(emu::LinePacing{});
  const Run fastRead = Timed(amp, [&] {
    set->ProgressTotal = 693;
    return srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 0);
  });
  const Run fastWrite = Timed(amp, [&] {
    set->ProgressTotal = 693;
    return srvPrd_NewPara_ComWt(nullptr, "1", 0, 1, set.get());
  });
  // The flow's own part: link open, identity, definition table, decimal points.
  const Run oneRead = Timed(amp, [&] { return srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 1, 0, 0); });
  std::printf("unpaced: a read of one parameter %.1f ms (%llu exchanges)\n", 1e3 * oneRead.elapsed,
              static_cast<unsigned long long>(oneRead.traffic.requests));
  std::printf("unpaced: read %.3f s, write %.3f s (%.0f us and %.0f us an exchange)\n", fastRead.elapsed,
              fastWrite.elapsed, 1e6 * fastRead.elapsed / static_cast<double>(fastRead.traffic.requests),
              1e6 * fastWrite.elapsed / static_cast<double>(fastWrite.traffic.requests));
  server.Stop();
  Onc_Net_Close();
  qliExit();
  return read_met && write_met ? 0 : 1;
}
