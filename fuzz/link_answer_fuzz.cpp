// The link's answer parsing: the emulated amplifier answers over the real
// communication library (TCP on the loopback address), and the input corrupts
// its answers on the way, after the library's framing and before the
// transaction reads them. After every flow the command mutex and the lock
// file are free and the link is closed; a failed read leaves the caller's
// record as it was (outputs of a failed exchange: zeros).
//
// Flows: command functions of each output shape, the identity read, a
// parameter read, a positioning read.
// Input: byte 0 chooses the flow; then edits of 4 bytes each: the exchange
// (counted from 0 in the flow, modulo 32), the operation, a position, a value.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

#include "emulator/amplifier.h"
#include "emulator/handlers_params.h"
#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/core/transaction.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/parameters/parameter_transfer.h"
#include "link/positioning/positioning_file.h"
#include "link/positioning/positioning_transfer.h"
#include "link/files/setup_files.h"
#include "platform/qli/qli_wire.h"
#include "platform/win/sync.h"

namespace {

struct Edit {
  std::size_t exchange;
  std::uint8_t op, pos, value;
};

std::mutex g_mu;
std::vector<Edit> g_edits;      // of the input being run
std::size_t g_exchanges = 0;    // answered in this flow
emu::Amplifier* g_amp = nullptr;
// A fresh station with its parameter table read, which each input starts
// from: a fresh station reads the table at its first exchange.
emu::AmpState* g_fresh = nullptr;

// One answer as the input changes it.
void Corrupt(std::size_t exchange, emu::Bytes& a) {
  for (const Edit& e : g_edits) {
    if (e.exchange != exchange) continue;
    const std::size_t at = a.empty() ? 0 : e.pos % a.size();
    switch (e.op % 10) {
      case 0: if (!a.empty()) a[at] = e.value; break;            // a byte
      case 1: if (!a.empty()) a[at] ^= 1 << (e.value % 8); break;  // a bit
      case 2: a.resize(e.pos % (a.size() + 1)); break;           // cut short
      case 3: a.insert(a.end(), 1 + e.pos, e.value); break;      // longer
      case 4: if (!a.empty()) a[0] = e.value; break;             // end code
      case 5: if (a.size() >= 16) { a[14] = e.pos; a[15] = e.value; } break;  // the answer's L
      case 6: if (a.size() >= 22) { a[20] = e.pos; a[21] = e.value; } break;  // the data count
      case 7: if (a.size() >= 20) a[16 + e.pos % 4] ^= e.value | 1; break;     // the echo
      case 8: if (a.size() >= 24) a[22 + e.pos % 2] = e.value; break;           // STR1, STR2
      case 9: if (a.size() >= 4) a[1 + e.pos % 3] = e.value; break;             // route bytes
    }
  }
  if (a.size() > qli_wire::kMaxPayload) a.resize(qli_wire::kMaxPayload);
}

void Serve(int fd) {
  qli_wire::Decoder d(qli_wire::kRequest);
  qli_wire::Message m;
  std::uint8_t buf[4096];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    d.Feed(buf, static_cast<std::size_t>(n));
    while (d.Next(m)) {
      emu::Bytes answer;
      {
        std::lock_guard lock(g_mu);
        answer = g_amp->Exchange(m.payload.data(), m.payload.size()).bytes;
        Corrupt(g_exchanges++, answer);
      }
      const auto frame = qli_wire::Encode(qli_wire::kAnswer, m.seq, answer.data(), answer.size());
      if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) break;
    }
  }
  ::close(fd);
}

void Listen() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    fuzz::Fail(__FILE__, __LINE__, "no loopback listener");
  const std::string target = "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  ::setenv("V9_QLI_TARGET", target.c_str(), 1);
  std::thread([listener] {
    while (true) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Each answer goes out at once, as the emulator's own server sends it.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::thread(Serve, fd).detach();
    }
  }).detach();
}

// The link's pauses between tries and while the amplifier is busy: they pace
// a real line, and would only set the pace of the fuzzing here.
void NoWait(std::uint32_t) {}

void Init() {
  fuzz::InstallProgramFolder();
  Onc_SetWaitHook(&NoWait);
  g_amp = new emu::Amplifier();
  g_amp->UpdateState([](emu::AmpState& s) { emu::LoadParams(s); });
  g_fresh = new emu::AmpState(g_amp->State());
  Listen();
  // A direct USB link that tries once and waits little: every corruption
  // reaches the checks in one exchange.
  const std::string setup = fuzz::ProgramPath("V9_SERVO.SET");
  fuzz::WriteFile(setup, "SERVO\n");
  SPrdSup_Data s;
  s.RetryCount = 0;
  s.TimeOut = 500;
  s.Medium = 0;
  s.RouteKind = 0;
  if (srvPrd_SetOnc_Wt(s) != 0) fuzz::Fail(__FILE__, __LINE__, "no setup file");
  // Row 1, the current row, is the amplifier at station 1; row 0 (the third
  // line) the direct connection, whose row the positioning read takes on USB.
  std::string rows = "SERVO,1\n31\n000,0,direct\n001,1,AMP1\n";
  for (int row = 2; row <= kPrdStationRows; ++row) rows += "999,0,\n";
  fuzz::WriteFile(fuzz::ProgramPath("V9_SERVO.CON"), rows);
}

// ---- What must hold after every flow --------------------------------------------

void CheckReleased() {
  V9_FUZZ_CHECK(Onc_Net_State().open_count == 0 && Onc_Net_State().state == -1, "the link was left open");
  V9_FUZZ_CHECK(!Onc_Link().lock_file.IsOpen(), "the transaction kept the lock file");
  // Another thread, as another request would: the mutex is free.
  bool free = false;
  std::thread([&] {
    win::NamedMutex m(kOncMutexName);
    const win::WaitResult r = m.Wait(0);
    free = r == win::WaitResult::kSignaled || r == win::WaitResult::kAbandoned;
    if (free) m.Release();
  }).join();
  V9_FUZZ_CHECK(free, "the command mutex was left held");
  V9_FUZZ_CHECK(srvPrd_Comm_Lock() == kOncSuccess, "the lock file was left locked");
  srvPrd_TraceUnlock();
}

// Statuses of an exchange whose answer the transaction cleared.
bool Cleared(OncStatus s) {
  return s == kOncNoAnswer || s == kOncCommError || s == kOncUnitRefused || s == kOncRouteMismatch;
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// ---- Flows ----------------------------------------------------------------------

// Command functions of each output shape.
int CommandFlow() {
  if (srvPrd_Onc_Net_Open() != kOncSuccess) return 1;
  int failures = 0;
  std::uint8_t out[64];
  auto bytes = [&](OncStatus s, std::size_t n) {
    if (s != kOncSuccess) ++failures;
    if (Cleared(s)) V9_FUZZ_CHECK(AllZero(out, n), "a failed exchange handed back answer bytes");
  };
  std::uint16_t word = 0xBEEF;
  OncStatus s = Onc_Status_Rd(1, &word);
  if (s != kOncSuccess) ++failures;
  if (Cleared(s)) V9_FUZZ_CHECK(word == 0, "a failed exchange handed back a status word");
  std::memset(out, 0xAA, sizeof out);
  bytes(Onc_SysCondition_Rd(1, 17, out), 17);
  std::memset(out, 0xAA, sizeof out);
  bytes(Onc_StdPara_Rd(1, 4, 1, 22, out), 22);
  std::memset(out, 0xAA, sizeof out);
  int count = -1;
  s = Onc_VerAndZNo_Rd(1, 32, out, &count);
  if (s != kOncSuccess) ++failures;
  V9_FUZZ_CHECK(count >= 0 && count <= 32, "a capped read counted beyond its buffer");
  if (Cleared(s)) V9_FUZZ_CHECK(count == 0 && AllZero(out, 32), "a failed capped read handed back bytes");
  std::memset(out, 0xAA, sizeof out);
  bytes(Onc_AlarmHis_Rd2(1, 1, 0, 34, out), 34);
  word = 0xBEEF;
  s = Onc_Run_On(1, &word);
  if (s != kOncSuccess) ++failures;
  Onc_Net_Close();
  return failures == 0 ? 0 : 6;
}

// The identity read: a failed read leaves the record untouched.
int IdentityFlow() {
  if (srvPrd_Onc_Net_Open() != kOncSuccess) return 1;
  auto identity = std::make_unique<SPrdAmpIdentity_Data>();
  std::memset(identity.get(), 0x5A, sizeof *identity);
  const OncStatus s = srvPrd_SysCondition_Rd(1, *identity);
  Onc_Net_Close();
  if (s != kOncSuccess) {
    auto untouched = std::make_unique<SPrdAmpIdentity_Data>();
    std::memset(untouched.get(), 0x5A, sizeof *untouched);
    V9_FUZZ_CHECK(std::memcmp(identity.get(), untouched.get(), sizeof *identity) == 0,
                  "a failed identity read changed the record");
    return OncSigned(s);
  }
  V9_FUZZ_CHECK(fuzz::Terminated(identity->AmpModel) && fuzz::Terminated(identity->MotorModel) &&
                    fuzz::Terminated(identity->MotorType),
                "an identity text lost its terminator");
  return 0;
}

// A parameter read of the first group's first parameters: a failed read
// leaves the set as it was.
int ParameterFlow() {
  static std::unique_ptr<SPrdNewPara_Data> caller, set;
  static std::string caller_bytes;
  if (!caller) {
    caller = std::make_unique<SPrdNewPara_Data>();
    set = std::make_unique<SPrdNewPara_Data>();
    if (srvPrd_NewPara_ComRd(nullptr, nullptr, kPrmKindSdp, caller.get(), 0, 0, 0, 0) != 0)
      fuzz::Fail(__FILE__, __LINE__, "no initial data");
    caller_bytes = fuzz::RecordBytes(*caller);
  }
  // The set is 5 MB: it is copied back only after a read that changed it.
  static bool holds_caller = false;
  if (!holds_caller) *set = *caller;
  const std::int16_t s = srvPrd_NewPara_ComRd(nullptr, "1", kPrmKindSdp, set.get(), 1, 10, 0, 0);
  holds_caller = fuzz::SameRecord(*set, *caller);
  if (s != 0)
    V9_FUZZ_CHECK(holds_caller, "a failed parameter read changed the caller's set (" +
                                    fuzz::FirstDifference(fuzz::RecordBytes(*set), caller_bytes) + ")");
  return s;
}

// A positioning read (second layout, as the emulated amplifier holds): a failed read leaves the record as it was.
int PositioningFlow() {
  static std::unique_ptr<SPrdPldTq_Data> caller, rec;
  static std::string caller_bytes;
  if (!caller) {
    caller = std::make_unique<SPrdPldTq_Data>();
    rec = std::make_unique<SPrdPldTq_Data>();
    if (srvPrd_ItiTqDatFil_Rd(nullptr, *caller) != 0) fuzz::Fail(__FILE__, __LINE__, "no initial data");
    caller_bytes = fuzz::RecordBytes(*caller);
  }
  rec->CopyContents(*caller);
  const OncStatus s = srvPrd_ItiTqDat_ComRd(nullptr, "1", *rec);
  if (s != kOncSuccess)
    V9_FUZZ_CHECK(fuzz::SameRecord(*rec, *caller), "a failed positioning read changed the caller's record");
  return OncSigned(s);
}

int Run(std::string_view input) {
  {
    std::lock_guard lock(g_mu);
    g_edits.clear();
    for (std::size_t i = 1; i + 4 <= input.size(); i += 4) {
      const auto* b = reinterpret_cast<const std::uint8_t*>(input.data() + i);
      g_edits.push_back({static_cast<std::size_t>(b[0] % 32), b[1], b[2], b[3]});
    }
    g_exchanges = 0;
    g_amp->Reset();
    g_amp->UpdateState([](emu::AmpState& s) { s = *g_fresh; });
  }
  const std::uint8_t flow = input.empty() ? 0 : static_cast<std::uint8_t>(input[0]);
  int status = 0;
  switch (flow % 4) {
    case 0: status = CommandFlow(); break;
    case 1: status = IdentityFlow(); break;
    case 2: status = ParameterFlow(); break;
    case 3: status = PositioningFlow(); break;
  }
  CheckReleased();
  return status;
}

// Each flow without an edit, and with one edit of each kind on its first exchange.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (char flow = 0; flow < 4; ++flow) {
    seeds.push_back(std::string(1, flow));
    for (char op = 0; op < 10; ++op) seeds.push_back(std::string{flow, 0, op, 14, 0x28});
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "link_answer", .run = Run, .seeds = Seeds, .init = Init, .separators = "",
               .refused_note = "failed outputs cleared, mutex and lock file free, link closed");
