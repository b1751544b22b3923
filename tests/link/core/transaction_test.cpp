// The link transaction against the emulated amplifier over the real library:
// tries, re-asks, end codes, answer checks, the simulation and the logs.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/core/debug_log.h"
#include "platform/win/file.h"
#include "platform/win/paths.h"
#include "platform/win/time.h"
#include "tests/link/core/link_fixture.h"

namespace {

class OncTransactionTest : public OncLinkTest {
 protected:
  // A record that shows which bytes the transaction wrote or cleared.
  static void Fill(SOncAns_Data& answer) { std::memset(&answer, 0xAA, sizeof answer); }
  static bool Cleared(const SOncAns_Data& a, std::size_t total) {
    const std::uint8_t* b = a.bytes();
    return std::all_of(b, b + total, [](std::uint8_t x) { return x == 0; }) &&
           std::all_of(b + total, b + kOncFrameSize, [](std::uint8_t x) { return x == 0xAA; });
  }
  static bool Untouched(const SOncAns_Data& a) {
    return std::all_of(a.bytes(), a.bytes() + kOncFrameSize, [](std::uint8_t x) { return x == 0xAA; });
  }
};

constexpr std::size_t kSysConditionTotal = 26;  // envelope 23 + 3
constexpr std::uint8_t kSeriesCode = 0x70;      // record byte 29: byte 4 from STR1

// The transaction's answer to each failure of the amplifier, with the default
// retry count of 5 (6 tries).
TEST_F(OncTransactionTest, FailureModesGiveTheirStatusAfterTheirTries) {
  struct Case {
    const char* fault;
    OncStatus status;
    std::size_t requests;  // what the amplifier received
    int timeout_ms;
  };
  const Case cases[] = {
      {"none", kOncSuccess, 1, 2000},
      {"no-answer", kOncNoAnswer, 6, 40},  // 6 calls with 100 ms pauses
      {"no-answer:2", kOncSuccess, 3, 40},
      {"end-code:10", kOncCommError, 6, 2000},     // refused
      {"end-code:10:1", kOncSuccess, 2, 2000},
      {"end-code:01", kOncCommError, 6, 2000},     // unknown, never gone: not a success
      {"end-code:01:5", kOncSuccess, 6, 2000},     // gone on the last try
      {"end-code:E1", kOncSuccess, 1, 2000},       // direct link: accepted at once
      {"bad-echo:1", kOncSuccess, 2, 2000},        // retried, then the echo is right
      {"bad-echo", kOncSuccess, 6, 2000},          // still wrong on the last try: accepted
      {"busy", kOncSuccess, 2, 2000},              // the request and one re-ask
      {"busy-stuck", kOncCommError, 5, 2000},      // three re-asks and the cancel
      {"route-mismatch", kOncRouteMismatch, 1, 2000},
      {"drop:1", kOncSuccess, 2, 2000},            // the library reopens the line
      {"drop", kOncCommError, 6, 2000},
      {"length:4074", kOncSuccess, 1, 2000},       // 19 + L fills the record exactly
      {"length:4075", kOncCommError, 1, 2000},     // more than the record holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(Connect(c.timeout_ms), kQliConnected);
    Amp().Reset();
    Fault(c.fault);
    SOncAns_Data answer;
    Fill(answer);
    const OncStatus status = OncRequest(6, kSysConditionData, answer);
    EXPECT_EQ(OncSigned(status), OncSigned(c.status));
    EXPECT_EQ(Amp().RequestCount(), c.requests);
    if (status == kOncSuccess) {
      EXPECT_EQ(answer.bytes()[29], kSeriesCode);
      EXPECT_EQ(answer.command, 0x50);
    } else {
      EXPECT_TRUE(Cleared(answer, kSysConditionTotal));  // so STR1 and STR2 read 0
    }
    EXPECT_FALSE(win::FileExists(Onc_LockFile_Path()));
  }
}

// A command that starts a motion goes out once: its lost answer is not
// followed by a second copy of the request, which would start the motor again.
TEST_F(OncTransactionTest, UnderOneTryARequestWhoseAnswerIsLostIsNotSentAgain) {
  struct Case {
    const char* fault;
    OncStatus status;
    std::size_t requests;
  };
  const Case cases[] = {
      {"none", kOncSuccess, 1},
      {"no-answer", kOncNoAnswer, 1},
      {"bad-crc", kOncNoAnswer, 1},     // the request arrived, its answer is lost
      {"end-code:10", kOncCommError, 1},
      {"bad-echo", kOncSuccess, 1},     // the last try's answer is taken
      {"busy", kOncSuccess, 2},         // the re-ask asks for the answer, it sends no command
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
    Amp().Reset();
    Fault(c.fault);
    SOncAns_Data answer;
    OncStatus status;
    const std::uint64_t answered = Onc_AnsweredCount();
    {
      OncOneTry once;
      EXPECT_TRUE(Onc_OneTry());
      status = OncRequest(6, kSysConditionData, answer);
    }
    EXPECT_FALSE(Onc_OneTry());
    EXPECT_EQ(OncSigned(status), OncSigned(c.status));
    EXPECT_EQ(Onc_AnsweredCount() - answered, status == kOncSuccess ? 1u : 0u);
    EXPECT_EQ(Amp().RequestCount(), c.requests);
  }
  // Outside the scope the tries are back (their pauses counted, not waited).
  Onc_SetWaitHook([](std::uint32_t) {});
  Amp().Reset();
  Fault("bad-crc");
  SOncAns_Data answer;
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncNoAnswer);
  Onc_SetWaitHook(nullptr);
  EXPECT_EQ(Amp().RequestCount(), 6u);
}

// An answer deadline bounds a whole request, its tries with it, and a cap
// each of its tries: on a silent line the request ends long before its tries
// would have waited out the link's time-out (six of 3 s).
TEST_F(OncTransactionTest, AnAnswerDeadlineOrCapBoundsARequestOnASilentLine) {
  const struct {
    const char* what;
    std::function<std::shared_ptr<void>()> bound;
  } cases[] = {
      {"deadline", [] { return std::make_shared<OncAnswerBy>(Onc_NowMs() + 300); }},
      {"cap", [] { return std::make_shared<OncAnswerWithin>(100); }},
  };
  Onc_SetWaitHook([](std::uint32_t) {});  // the pauses between tries pass at once
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Connect(3000), kQliConnected);
    Amp().Reset();
    Fault("no-answer");
    SOncAns_Data answer;
    const std::int64_t start = Onc_NowMs();
    {
      const auto bound = c.bound();
      EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncNoAnswer);
    }
    EXPECT_LT(Onc_NowMs() - start, 2500);
  }
  Onc_SetWaitHook(nullptr);
}

// A route re-ask would send the request once more: under one try it is not made.
TEST_F(OncTransactionTest, UnderOneTryNoRouteReask) {
  OncLinkState& link = Onc_Link();
  link.conn_type = kOncLinkCustom;
  link.station = 5;
  link.route_nibble = 0x20;
  link.route_frame.command = 0x08;
  link.route_frame.mode = 0x01;
  Fault("end-code:E1");
  SOncAns_Data answer;
  OncOneTry once;
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncCommError);
  EXPECT_EQ(Amp().RequestCount(), 1u);
}

TEST_F(OncTransactionTest, EveryNonzeroEndCodeOnTheLastTryIsAFailureExceptE1OnADirectLink) {
  Onc_Link().retry_count = 0;  // one try each
  int refused = 0;
  for (unsigned code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    Amp().Reset();
    emu::Fault f;
    f.kind = emu::FaultKind::kEndCode;
    f.end_code = code;
    Amp().SetFault(f);
    SOncAns_Data answer;
    const OncStatus status = OncRequest(6, kSysConditionData, answer);
    EXPECT_EQ(status, code == 0xE1 ? kOncSuccess : kOncCommError);
    const bool in_list = (code >= 0x10 && code <= 0x13) || code == 0x16 || code == 0x18 ||
                         (code >= 0x1C && code <= 0x1E) || (code >= 0x20 && code <= 0x23) ||
                         (code >= 0x29 && code <= 0x2B) || (code >= 0x2F && code <= 0x42) ||
                         (code >= 0x44 && code <= 0x4B) || (code >= 0x4E && code <= 0x63) ||
                         (code >= 0x70 && code <= 0x80) || (code >= 0x84 && code <= 0x87) ||
                         (code >= 0x90 && code <= 0xA0) || code == 0xA2 || code == 0xA4 || code == 0xA5 ||
                         code == 0xAA || code == 0xAB || code == 0xB0 || code == 0xB1 || code == 0xC1 ||
                         code == 0xC3 || code == 0xC5 || (code >= 0xC7 && code <= 0xC9) ||
                         (code >= 0xCE && code <= 0xE0);
    refused += in_list;
  }
  EXPECT_EQ(refused, 136);
}

TEST_F(OncTransactionTest, BusyIsReaskedWithCommand05AndTheAmplifiersTicket) {
  Fault("busy");
  SOncAns_Data answer;
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
  const auto requests = Amp().Requests();
  ASSERT_EQ(requests.size(), 2u);
  const Bytes& reask = requests[1];
  ASSERT_EQ(reask.size(), 16u);  // L = 0
  EXPECT_EQ(reask[10], 0x05);
  EXPECT_EQ(reask[11], 0x02);
  EXPECT_EQ(reask[5], 1);  // the ticket of the busy answer
  EXPECT_EQ(reask[14], 0);
  // The re-ask's answer is the transaction's answer.
  EXPECT_EQ(answer.mem_kind, 0x02);
  EXPECT_EQ(answer.adr_high, 0x04);
  EXPECT_EQ(answer.bytes()[29], kSeriesCode);
}

// A custom-text link answered 0xE1 asks for the route again and resends the
// request with the new route.
TEST_F(OncTransactionTest, RouteReaskOnACustomLinkTakesTheNewRoute) {
  OncLinkState& link = Onc_Link();
  link.conn_type = kOncLinkCustom;
  link.station = 5;
  link.route_nibble = 0x20;
  // The last route frame: command 0x08 with a 2-byte block.
  SOncFrame_Data& route = link.route_frame;
  Onc_Frame_Header(route);
  route.conn_type = kOncLinkDirect;
  route.route1 = route.route2 = 0;
  route.command = 0x08;
  route.mode = 0x01;
  route.length = 2;
  Amp().UpdateState([](emu::AmpState& s) { s.route_number = 3; });
  Fault("end-code:E1:1");
  SOncAns_Data answer;
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
  const auto requests = Amp().Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0][3], 0x20);
  EXPECT_EQ(requests[1][10], 0x08);  // the route frame
  EXPECT_EQ(requests[2][3], 0x30);   // resent with route 3
  EXPECT_EQ(link.route_nibble, 0x30);
  EXPECT_EQ(answer.route2, 0x30);
}

TEST_F(OncTransactionTest, RouteReaskGivesUpOnTheFourth) {
  OncLinkState& link = Onc_Link();
  link.conn_type = kOncLinkCustom;
  link.station = 5;
  link.route_nibble = 0x20;
  link.route_frame.command = 0x08;
  link.route_frame.mode = 0x01;
  Fault("end-code:E1");
  SOncAns_Data answer;
  Fill(answer);
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncCommError);
  // Request and route re-ask, four times over (each re-ask learns a route at once).
  EXPECT_EQ(Amp().RequestCount(), 4u + 4u);
  EXPECT_TRUE(Cleared(answer, kSysConditionTotal));
}

// End code 0xA0 is a refused code; only the station-display clear, which takes
// any answer, reaches the check of a link with a unit number.
TEST_F(OncTransactionTest, A0OnALinkWithAUnitNumber) {
  const OncCommandBytes clear_display = {0x51, 0x00, 0x0B, 0x00, 0x00, 0x06};
  OncLinkState& link = Onc_Link();
  link.conn_type = kOncLinkEqx;
  link.unit = 254;
  link.station = 7;
  Fault("end-code:A0");
  SOncAns_Data answer;
  Fill(answer);
  EXPECT_EQ(OncRequest(1, {0, 0}, answer, clear_display), kOncUnitRefused);
  EXPECT_EQ(Amp().RequestCount(), 1u);
  EXPECT_TRUE(Cleared(answer, kSysConditionTotal));

  Amp().ClearRequests();
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncCommError);
  EXPECT_EQ(Amp().RequestCount(), 6u);

  // Without a unit number the clear is taken, with STR1 and STR2 cleared.
  link.conn_type = kOncLinkDirect;
  link.unit = 0;
  EXPECT_EQ(OncRequest(1, {0, 0}, answer, clear_display), kOncSuccess);
  EXPECT_EQ(answer.end_code, 0xA0);
  EXPECT_EQ(answer.str1, 0);
  EXPECT_EQ(answer.str2, 0);
}

// Trace-data answers are not checked for the address echo but for their own:
// a mismatch is 12 and the answer stays in the record.
TEST_F(OncTransactionTest, TraceRow102EchoMismatchKeepsTheAnswer) {
  const Bytes data = {64, 0, (64 - 4) / 12, 0};
  SOncAns_Data answer;
  ASSERT_EQ(OncRequest(102, data, answer), kOncSuccess);
  EXPECT_EQ(static_cast<int>(answer.count), 64);

  Amp().ClearRequests();
  Fault("bad-echo:1");
  Fill(answer);
  EXPECT_EQ(OncRequest(102, data, answer), kOncEchoMismatch);
  EXPECT_EQ(Amp().RequestCount(), 1u);  // no retry for the trace kinds
  EXPECT_EQ(answer.end_code, 0x00);
  EXPECT_EQ(static_cast<int>(answer.count), 65);
  EXPECT_EQ(answer.mem_kind, 0x0E);
  EXPECT_EQ(answer.adr_high, 0x19);
  EXPECT_EQ(static_cast<int>(answer.length), 4 + 2 + 64);  // echo, count, STR1, STR2 and data
}

TEST_F(OncTransactionTest, SimulationAnswersWithoutTheAmplifierAndCountsRequests) {
  OncLinkState& link = Onc_Link();
  link.simulation = true;
  link.sim_str1 = 0x04;
  SOncAns_Data answer;
  for (int i = 1; i <= 99; ++i) ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
  EXPECT_EQ(answer.str1, 0x04);
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);  // the 100th
  EXPECT_EQ(answer.str1, 0x05);
  EXPECT_EQ(answer.str2, 0x10);
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);  // the 101st
  EXPECT_EQ(answer.str1, 0x04);
  EXPECT_EQ(Amp().RequestCount(), 0u);

  // The pattern: 1 as a 16-bit value, then groups of four zeros and a count.
  const std::uint8_t* r = answer.bytes();
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 0);
  const int counts[20] = {1, 6, 11, 16, 21, 26, 31, 36, 0, 5, 10, 15, 20, 25, 30, 35, 40, 0, 5, 10};
  for (int g = 0; g < 20; ++g) {
    if (2 + g * 5 + 4 == 25 || 2 + g * 5 + 4 == 26) continue;  // overwritten by STR1, STR2
    EXPECT_EQ(r[2 + g * 5 + 4], counts[g]) << g;
  }
  // At 500 the bit is set and the count starts again.
  link.sim_counter = 499;
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
  EXPECT_EQ(answer.str1 & 1, 1);
  EXPECT_EQ(link.sim_counter, 0u);
}

// A request whose command mutex could not be had is not sent unserialised.
TEST_F(OncTransactionTest, NoCommandMutexNoRequest) {
  ::setenv("V9_RUNTIME_DIR", "/proc/v9-no-such-folder/run", 1);
  SOncAns_Data answer;
  Fill(answer);
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncNotStarted);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  EXPECT_TRUE(Untouched(answer));
  ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
}

// A lock file held by a program that does not take the command mutex: the
// transaction waits a bounded time, pausing, then gives up without sending.
TEST_F(OncTransactionTest, ABusyLockFileIsWaitedForABoundedTime) {
  win::File other;
  ASSERT_TRUE(other.Open(Onc_LockFile_Path(), win::File::Mode::kOpenAlways));
  ASSERT_TRUE(other.TryLock(1, 1));
  Onc_Link().lock_wait_limit_ms = 30;
  SOncAns_Data answer;
  Fill(answer);
  EXPECT_EQ(OncSigned(OncRequest(6, kSysConditionData, answer)), OncSigned(kOncLockBusy));
  EXPECT_EQ(Amp().RequestCount(), 0u);
  EXPECT_TRUE(Untouched(answer));
  other.Close();
  EXPECT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
}

std::vector<std::pair<std::string, int>> g_lines;
void CaptureLine(const char* text, int code) { g_lines.emplace_back(text, code); }

TEST_F(OncTransactionTest, ALockFileThatCannotBeMadeIsMinus3AndLogged) {
  win::SetProgramFolder(root_ + "/missing");
  g_lines.clear();
  Onc_SetLogHooks({&CaptureLine, nullptr, nullptr});
  SOncAns_Data answer;
  Fill(answer);
  EXPECT_EQ(OncSigned(OncRequest(6, kSysConditionData, answer)), OncSigned(kOncFileError));
  EXPECT_TRUE(Untouched(answer));
  EXPECT_EQ(Amp().RequestCount(), 0u);
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[0].first, "ﾌｧｲﾙ名=[" + Onc_LockFile_Path() + "]");
  EXPECT_EQ(g_lines[1].first, "srvPrd_TraceLock()");
  EXPECT_EQ(g_lines[2].first, "srvPrd_Comm_Lock()");
  for (const auto& line : g_lines) EXPECT_EQ(line.second, -3);
}

// While the exchange runs the lock file holds "S"; afterwards it is gone, and a
// handle still open on it reads "F".
struct LockWatch {
  static inline win::File held;
  static inline char during = 0;
  static void OnLine(const char* text, int code) {
    if (code != kPrdLogPlain || std::strncmp(text, "[", 1) != 0) return;  // the request line
    held.Open(Onc_LockFile_Path(), win::File::Mode::kRead);
    held.Seek(0);
    held.Read(&during, 1);
  }
};

std::vector<std::string> g_tx_blocks;
std::vector<std::pair<std::string, std::string>> g_last;
void TxCaptureBlock(const char* row, std::int16_t status, int, const std::uint8_t*, int received_count,
                    const std::uint8_t*) {
  g_tx_blocks.push_back(std::string(row) + " " + std::to_string(status) + " " + std::to_string(received_count));
}
void CaptureLast(std::string_view request, std::string_view result) {
  g_last.emplace_back(std::string(request), std::string(result));
}

TEST_F(OncTransactionTest, LockFileIsHeldAsSThenLeftFAndRemoved) {
  srvPrd_OncLog_SetOn(true);
  Onc_SetLogHooks({&LockWatch::OnLine, nullptr, nullptr});
  SOncAns_Data answer;
  ASSERT_EQ(OncRequest(6, kSysConditionData, answer), kOncSuccess);
  EXPECT_EQ(LockWatch::during, 'S');
  EXPECT_FALSE(win::FileExists(Onc_LockFile_Path()));
  char after[2] = {};
  LockWatch::held.Seek(0);
  ASSERT_EQ(LockWatch::held.Read(after, 2), 2);
  EXPECT_EQ(after[0], 'F');
  EXPECT_EQ(after[1], 0);
  LockWatch::held.Close();
}

TEST_F(OncTransactionTest, LogLinesAndTheCommandBlockWhileLoggingIsOn) {
  g_lines.clear();
  g_tx_blocks.clear();
  g_last.clear();
  Onc_SetLogHooks({&CaptureLine, &TxCaptureBlock, &CaptureLast});
  SOncAns_Data answer;

  // Logging off: the transaction writes nothing (the unlock line, code 0, is
  // passed on and written by nobody).
  ASSERT_EQ(OncRequest(53, {0, 0}, answer), kOncSuccess);
  EXPECT_TRUE(g_tx_blocks.empty());
  EXPECT_TRUE(g_last.empty());
  for (const auto& line : g_lines) EXPECT_EQ(line.second, 0) << line.first;

  srvPrd_OncLog_SetOn(true);
  g_lines.clear();
  Amp().UpdateState([](emu::AmpState& s) { s.str1 = 0x04; });
  ASSERT_EQ(OncRequest(53, {0, 0}, answer), kOncSuccess);
  std::vector<std::string> plain;
  for (const auto& line : g_lines)
    if (line.second == kPrdLogPlain) plain.push_back(line.first);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0], "[ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x51 ﾓｰﾄﾞ=0x00 ﾒ種別=0x08 adr(L)=0x00 adr(M)=0x01 adr(H)=0x23");
  EXPECT_EQ(plain[1], "復帰値=0 [ 0x0000 ] : STR1=0x04 : STR2=0x00\n");
  ASSERT_EQ(g_tx_blocks.size(), 1u);
  EXPECT_EQ(g_tx_blocks[0], "Onc_AlarmHis_Init 0 2");
  ASSERT_FALSE(g_last.empty());
  EXPECT_EQ(g_last.back().first, plain[0]);
  EXPECT_EQ(g_last.back().second, plain[1]);
  EXPECT_STREQ(Onc_Link().last_request_line, plain[0].c_str());

  // A trace request of kind 0x0E at address 0 shows its data bytes too; a
  // failure shows its status in both forms.
  g_lines.clear();
  Fault("route-mismatch:1");
  EXPECT_EQ(OncRequest(61, {1, 2, 3, 4, 5, 6, 7}, answer), kOncRouteMismatch);
  plain.clear();
  for (const auto& line : g_lines)
    if (line.second == kPrdLogPlain) plain.push_back(line.first);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0],
            "[ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x52 ﾓｰﾄﾞ=0x00 ﾒ種別=0x0E adr(L)=0x00 adr(M)=0x00 adr(H)=0x00"
            " Bit1=0x01 Bit2=0x02 OP1=0x03 OP2=0x04 OP3=0x05 OP4=0x06 BYTE=0x07");
  EXPECT_EQ(plain[1], "復帰値=-46 [ 0xFFD2 ] : STR1=0x00 : STR2=0x00\n");
}

TEST_F(OncTransactionTest, WaitLastsAtLeastItsTime) {
  const std::uint64_t start = win::GetTickCount64();
  srvPrd_Wait_Msec(5);
  EXPECT_GE(win::GetTickCount64() - start, 5u);
}

}  // namespace
