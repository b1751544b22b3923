// One request from frame to status (command mutex, lock file, library,
// amplifier, answer checks), as the baseline of the transfer benchmarks.
//
// None of these requests meets a wait between tries: each is answered at its
// first try (or through the busy re-ask, which does not wait), so the times are
// the system's own, with the link's round trip:
//   Simulated   mutex and lock file only, answered by the simulated link
//   InProcess   the built-in emulator over a socket pair
//   Tcp         a v9amp-style server on loopback TCP
//   BusyReask   in-process, answered busy first, then through the re-ask
// Run: build/bench/transaction_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "link/amplifier/link_reset.h"
#include "link/core/command_table.h"
#include "link/core/frame.h"
#include "link/core/link_state.h"
#include "link/core/transaction.h"
#include "platform/qli/qli.h"
#include "platform/win/paths.h"

namespace {

// A private program and runtime folder, and the link open on `target`.
class LinkSetup {
 public:
  explicit LinkSetup(const std::string& target) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "v9bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    folder_ = tmpl;
    ::setenv("V9_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
    win::SetProgramFolder(folder_);
    if (target.empty()) {
      ::unsetenv("V9_QLI_TARGET");
    } else {
      ::setenv("V9_QLI_TARGET", target.c_str(), 1);
    }
    PrdLink_Reset();
    Onc_Link().station = 1;
    char config[kQliConfigSize] = "KTUSB 0";
    const std::int32_t time_block[4] = {2000};
    qliInit(1);
    ok_ = qliConnectConfig(config, &Onc_Link().handle, time_block) == kQliConnected;
  }
  ~LinkSetup() {
    qliDisconnectConfig(Onc_Link().handle);
    qliExit();
    PrdLink_Reset();
    win::SetProgramFolder("");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string folder_;
  bool ok_ = false;
};

// The system-condition read, prologue to epilogue.
OncStatus SysConditionRequest(SOncAns_Data& answer) {
  const SOncCmd_Data& row = OncCmdTable[6];
  SOncFrame_Data frame;
  Onc_Frame_Header(frame);
  Onc_Frame_SetEnvelope(frame, 23);
  frame.data[0] = 17;
  OncMutex mutex;
  Onc_Acs_Start(6, mutex, frame, row.command, row.mode, row.mem_kind, row.adr_low, row.adr_mid, row.adr_high);
  const OncStatus status = srvPrd_Onc_TransRecv(6, frame, 26, answer);
  Onc_Acs_End(6, status, 0, nullptr, 17, answer.bytes() + 25, mutex);
  return status;
}

void Run(benchmark::State& state, const std::string& target, bool simulated, const char* fault) {
  LinkSetup setup(target);
  if (!setup.ok()) {
    state.SkipWithError("link not connected");
    return;
  }
  Onc_Link().simulation = simulated;
  emu::InProcessAmplifier().Reset();
  SOncAns_Data answer;
  for (auto _ : state) {
    if (fault) emu::InProcessAmplifier().SetFault(*emu::ParseFault(fault));
    if (SysConditionRequest(answer) != kOncSuccess) {
      state.SkipWithError("request failed");
      break;
    }
    benchmark::DoNotOptimize(answer.str1);
  }
  emu::InProcessAmplifier().Reset();
  state.SetItemsProcessed(state.iterations());
}

void BM_Transaction_Simulated(benchmark::State& state) { Run(state, "", true, nullptr); }
void BM_Transaction_InProcess(benchmark::State& state) { Run(state, "", false, nullptr); }
void BM_Transaction_BusyReask(benchmark::State& state) { Run(state, "", false, "busy:1"); }
void BM_Transaction_Tcp(benchmark::State& state) {
  emu::Server server(emu::InProcessAmplifier());
  const int port = server.ListenTcp(0);
  Run(state, "tcp:127.0.0.1:" + std::to_string(port), false, nullptr);
}

BENCHMARK(BM_Transaction_Simulated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transaction_InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transaction_Tcp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transaction_BusyReask)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
