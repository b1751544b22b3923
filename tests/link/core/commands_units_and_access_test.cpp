// The safety relay, the bus unit, the route command, the generic accesses,
// the STR1 check, the per-command log and the simulated link.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "link/core/debug_log.h"
#include "link/core/link_state.h"
#include "link/core/route_command.h"
#include "platform/win/crc16.h"
#include "tests/link/core/commands_fixture.h"
#include "tests/link/packed.h"

namespace {

// ---- Safety relay ---------------------------------------------------------------

using SafetyRequest = std::array<std::uint8_t, 10>;

// Builds a 10-byte request: command, sequence number, two selector bytes, a 32-bit value with the
// high byte first, and a CRC. The value 1234 (0x04D2) becomes 00 00 04 D2 in bytes 4 to 7.
SafetyRequest Safety(std::uint8_t command, std::uint8_t seq, std::uint8_t b, std::uint8_t c, std::uint32_t value) {
  SafetyRequest q = {command, seq, b, c, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  // Covers the first eight bytes, so it has to be computed after they are filled. It is stored
  // high byte first, the reverse of the usual Modbus RTU order.
  const std::uint16_t crc = win::Crc16Modbus(q.data(), 8);
  q[8] = static_cast<std::uint8_t>(crc >> 8);
  q[9] = static_cast<std::uint8_t>(crc & 0xFF);
  return q;
}

// The decoded fields of one safety answer. The CRC result is kept as a flag instead of being
// asserted in Relay, so each test decides whether to look at it.
struct SafetyAnswer {
  std::uint8_t status = 0, seq = 0;
  std::uint32_t value = 0;
  bool crc_ok = false;
};

// Write, then read, as the safety loader's relay does.
SafetyAnswer Relay(const SafetyRequest& q) {
  std::uint16_t w = 0;
  EXPECT_EQ(Onc_WardlokWrite(1, q.data(), &w), kOncSuccess);
  // STR1 and STR2, then the 10-byte safety answer, which has the same layout as the request; its
  // fields therefore begin at index 2.
  std::uint8_t a[12] = {};
  EXPECT_EQ(Onc_WardlokRead(1, a), kOncSuccess);
  SafetyAnswer r;
  r.status = a[2];
  r.seq = a[3];
  // The top byte is widened before the shift, because a value of 0x80 or more moved by 24 bits
  // does not fit a signed int.
  r.value = (static_cast<std::uint32_t>(a[6]) << 24) | (a[7] << 16) | (a[8] << 8) | a[9];
  const std::uint16_t crc = win::Crc16Modbus(a + 2, 8);
  r.crc_ok = a[10] == (crc >> 8) && a[11] == (crc & 0xFF);
  return r;
}

// Runs one long session in which the order matters. Command 3 writes and, with selectors 0 and 0,
// logs in; 2 reads a written value back before the store; 4 stores; 1 reads the value in force.
// Moving a step changes which later ones are refused.
TEST_F(OncCmdTest, SafetyRelayFramesAndTheSafetyStoreRoundTrip) {
  SafetyAnswer a = Relay(Safety(1, 7, 1, 5, 0));
  EXPECT_EQ(a.status, 0);
  // The amplifier answers with the request's sequence number plus one, here 7 + 1.
  EXPECT_EQ(a.seq, 8);
  EXPECT_TRUE(a.crc_ok);
  // The two requests as the relay sends them.
  const auto requests = Amp().Requests();
  ASSERT_GE(requests.size(), 2u);
  // Each Relay call sends a write followed by a read, so the write is the second request from the
  // end.
  const Bytes write = requests[requests.size() - 2];
  const SafetyRequest q = Safety(1, 7, 1, 5, 0);
  Bytes expect = {0x28, 0x01, 0x01, 0x01, 10, 0};
  expect.insert(expect.end(), q.begin(), q.end());
  expect.insert(expect.end(), {0, 0});  // envelope 35
  EXPECT_EQ(Tail(write), expect);
  // The read uses the same memory kind and address as the write except for the high address byte,
  // which is 0 instead of 1.
  EXPECT_EQ(Tail(requests.back()), (Bytes{0x28, 0x01, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00}));

  EXPECT_EQ(Relay(Safety(3, 9, 1, 5, 1234)).status, 0x80);  // not logged in
  // A wrong password gets the same status, 0x80, as a write without a login.
  EXPECT_EQ(Relay(Safety(3, 11, 0, 0, 0x1111)).status, 0x80);
  EXPECT_EQ(Relay(Safety(3, 13, 0, 0, 0x0000)).status, 0);  // the password "0000"
  EXPECT_EQ(Relay(Safety(3, 15, 1, 5, 1234)).status, 0);
  EXPECT_EQ(Relay(Safety(2, 17, 1, 5, 0)).value, 1234u);   // read back before the store
  // Command 1 still returns the old value, because the write is pending until command 4.
  EXPECT_EQ(Relay(Safety(1, 19, 1, 5, 0)).value, 0u);      // not yet in force
  EXPECT_EQ(Relay(Safety(4, 21, 0, 0, 0)).status, 0);
  a = Relay(Safety(1, 255, 1, 5, 0));
  EXPECT_EQ(a.value, 1234u);
  EXPECT_EQ(a.seq, 0);  // modulo 256
  // The second selector byte, 5, is the key in the store. The call to at() throws if that entry is
  // absent, which also fails the test.
  EXPECT_EQ(State().safety.stored.at(5), 1234u);
  // A request whose CRC is wrong is refused.
  SafetyRequest bad = Safety(1, 3, 1, 5, 0);
  // Flips one bit in the low CRC byte and leaves the rest intact, so only the CRC can cause the
  // refusal. The refusal itself still carries a correct CRC.
  bad[9] ^= 1;
  a = Relay(bad);
  EXPECT_EQ(a.status, 0x80);
  EXPECT_TRUE(a.crc_ok);
  // A new password takes effect with the store; a switch-off ends the login.
  EXPECT_EQ(Relay(Safety(3, 1, 100, 1, 0x4321)).status, 0);
  // The store comes before the power cycle; the new password is accepted afterwards and the old
  // one refused.
  EXPECT_EQ(Relay(Safety(4, 1, 0, 0, 0)).status, 0);
  Amp().PowerCycle();
  EXPECT_EQ(Relay(Safety(3, 1, 1, 5, 1)).status, 0x80);
  EXPECT_EQ(Relay(Safety(3, 1, 0, 0, 0x0000)).status, 0x80);
  EXPECT_EQ(Relay(Safety(3, 1, 0, 0, 0x4321)).status, 0);
  // Initialising needs the maintenance code.
  EXPECT_EQ(Relay(Safety(3, 1, 100, 0, 1)).status, 0x80);
  // The maintenance code goes through the same login request as a password. The initialisation
  // that was just refused under the ordinary login is accepted after it.
  EXPECT_EQ(Relay(Safety(3, 1, 0, 0, State().safety.maintenance_code)).status, 0);
  EXPECT_EQ(Relay(Safety(3, 1, 100, 0, 1)).status, 0);
  EXPECT_EQ(Relay(Safety(4, 1, 0, 0, 0)).status, 0);
  // The initialisation was stored by the command before, so the value in force is 0 and no longer
  // 1234.
  EXPECT_EQ(Relay(Safety(1, 1, 1, 5, 0)).value, 0u);
}

// ---- Bus unit and route --------------------------------------------------------------

TEST_F(OncCmdTest, ResourceStatusAsksTheBusUnitAndIsPlcRunningReadsBit0) {
  int running = -1;
  // The second argument, 9, becomes byte 2 of the frame.
  ASSERT_EQ(IsPlcRunning(&running, 9), kOncSuccess);
  EXPECT_EQ(running, 0);
  const Bytes r = Last();
  // Starts with FF 7B, where the amplifier commands start with FF 7A. The length in bytes 14 and
  // 15 is 0, so the request ends after its 16 header bytes.
  EXPECT_EQ(r, (Bytes{0xFF, 0x7B, 0x09, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00, 0x00}));
  Change([](emu::AmpState& s) { s.resource_status = {0x01, 0x22, 0x33}; });
  ASSERT_EQ(IsPlcRunning(&running, 9), kOncSuccess);
  EXPECT_EQ(running, 1);
  std::uint8_t out[20] = {};
  ASSERT_EQ(Onc_CheckResourceStatus(out, 9), kOncSuccess);
  // The answer is handed back from its first byte with no STR1 and STR2 in front, so the flag that
  // IsPlcRunning tests is bit 0 of out[0].
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x01, 0x22, 0x33}));
  // A failure leaves the flag 0.
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  // Set back to -1 so that the 0 expected after the failure must have been written by the
  // function.
  running = -1;
  EXPECT_EQ(IsPlcRunning(&running, 9), kOncNoAnswer);
  EXPECT_EQ(running, 0);
}

// The arguments are station, mode flag, block a with its length, block b with its length, the
// answer count and the output. The answered variant also reports how many bytes came back.
TEST_F(OncCmdTest, RouteCommandFramesItsBlocksAndKeepsTheFrame) {
  Change([](emu::AmpState& s) { s.route_number = 6; });
  // No block a, a 12-byte block b, answer length 12.
  const std::uint8_t b[12] = {2, 1, 0x10, 0x20, 5, 6, 7, 8, 9, 10, 11, 12};
  Bytes out = Filled(12);
  int answered = -1;
  ASSERT_EQ(Onc_Keiro_Snd_Answered(1, 1, 0, nullptr, 12, b, 12, out.data(), &answered), kOncSuccess);
  // This is the length of the answer and not of the copy: 18 is reported although only 12 bytes
  // were asked for.
  EXPECT_EQ(answered, 18);  // the 19 bytes of its route table from answer byte 16 on, less the first
  const Bytes r = Last();
  ASSERT_EQ(r.size(), 28u);  // 16 + a + b
  EXPECT_EQ(Bytes(r.begin(), r.begin() + 16),
            (Bytes{0xFF, 0x7A, 0x00, 0x00, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x02, 0x00, 0x01, 12, 0}));
  EXPECT_EQ(Tail(r), Bytes(b, b + 12));
  EXPECT_EQ(Amp().RequestCount(), 1u);  // its echo holds: one try
  const SOncFrame_Data& kept = Onc_Link().route_frame;
  EXPECT_EQ(ByValue(kept.envelope_length), 31);
  EXPECT_EQ(ByValue(kept.length), 12);
  // The first byte of block b is at 19 in the kept frame and at 16 in the received request,
  // because the fixture's request begins at its 0xFF byte.
  EXPECT_EQ(kept.bytes()[19], 2);
  // The output from answer-record byte 20; the route number where the main
  // frame's reader looks, 2 + 8 x its byte 0.
  EXPECT_EQ(out[0], 1);
  // out[0] is 1, so the index is 2 + 8 x 1 = 10, which lies inside the 12 bytes asked for and
  // holds the 6 set above.
  EXPECT_EQ(out[2 + 8 * out[0]], 6);
  // Mode flag clear: mode 1; blocks a and b follow each other.
  const std::uint8_t a[2] = {0x30, 0};
  // An answer count of 0 allows a null output.
  ASSERT_EQ(Onc_Keiro_Snd(1, 0, 2, a, 2, b, 0, nullptr), kOncSuccess);
  EXPECT_EQ(Last()[11], 0x01);
  EXPECT_EQ(Tail(Last()), (Bytes{0x30, 0, 2, 1}));
  // On a failure the output stays as it was.
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  out = Filled(12);
  EXPECT_EQ(Onc_Keiro_Snd_Answered(1, 1, 0, nullptr, 12, b, 12, out.data(), &answered), kOncNoAnswer);
  EXPECT_EQ(out, Filled(12));
  // The count is reset on failure although the output buffer is left alone, so the count tells a
  // caller whether the buffer holds an answer.
  EXPECT_EQ(answered, 0);
}

// ---- Generic accesses ---------------------------------------------------------------

TEST_F(OncCmdTest, GenericAccessLaysOutItsDataByTheCounts) {
  struct Case {
    const char* name;
    int n;
    Bytes data;
    int m;
    Bytes request_data;
    int l;
  };
  // A 16-bit word comes before the data. In these cases it holds the answer count when that is
  // above 2, and the data count otherwise: 8 for three bytes with answer 8, but 4 for four bytes
  // with answer 2. The length is 4 address bytes, 2 for the word and the data, so 4 + 2 + 3 = 9 in
  // the last case.
  const Case cases[] = {
      {"data 4, answer 2", 4, {1, 2, 3, 4}, 2, {4, 0, 1, 2, 3, 4}, 10},
      {"no data, answer 12", 0, {}, 12, {12, 0}, 6},
      {"no data, answer 2", 0, {}, 2, {0, 0}, 6},
      {"no data, STR word", 0, {}, 0, {0, 0}, 6},
      {"data 3, answer 8", 3, {7, 8, 9}, 8, {8, 0, 7, 8, 9}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out = Filled(16);
    ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x01, 0, 0, 0x30, c.n, c.data.data(), c.m, out.data()),
              kOncSuccess);
    const Bytes r = Last();
    EXPECT_EQ(L(r), c.l);
    Bytes expect = {0x01, 0x00, 0x00, 0x30};
    for (std::uint8_t b : c.request_data) expect.push_back(b);
    EXPECT_EQ(Tail(r), expect);
    // With an answer count of 0 the function still writes the two bytes of the status word, so the
    // buffer must have room for them.
    const int copied = c.m == 0 ? 2 : c.m;
    EXPECT_EQ(out[0], State().str1);
    EXPECT_EQ(std::count(out.begin(), out.begin() + copied, 0xAA), 0);
    EXPECT_TRUE(std::all_of(out.begin() + copied, out.end(), [](std::uint8_t b) { return b == 0xAA; }));
  }
}

TEST_F(OncCmdTest, GenericAccessRefusesTheRequestsOfTheirOwnFunctions) {
  std::uint8_t out[8] = {};
  EXPECT_EQ(srvPrd_Onc_General_Acs(1, 0x52, 0, 0x0E, 0, 0, 0, 0, nullptr, 2, out), kOncInvalid);
  EXPECT_EQ(srvPrd_Onc_General_Acs(1, 0x53, 0, 0x0B, 0, 0, 0, 0, nullptr, 2, out), kOncInvalid);
  EXPECT_EQ(srvPrd_Onc_General_Acs(1, 0x53, 0, 0x0B, 0, 0, 1, 0, nullptr, 2, out), kOncInvalid);
  // The refusals happen before anything is sent. What follows differs from them only in the
  // address bytes, so the check depends on the address as well as on command and memory kind.
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // Their neighbours go through: the status read, a trace switch.
  EXPECT_EQ(srvPrd_Onc_General_Acs(1, 0x53, 0, 0x0B, 0, 0, 3, 0, nullptr, 2, out), kOncSuccess);
  EXPECT_EQ(srvPrd_Onc_General_Acs(1, 0x52, 0, 0x0E, 0, 1, 3, 0, nullptr, 2, out), kOncSuccess);
  EXPECT_EQ(Amp().RequestCount(), 2u);
}

TEST_F(OncCmdTest, SecondGenericAccessSendsBlockAThenBlockBOrTheAnswerCount) {
  const std::uint8_t a[3] = {1, 2, 3}, b[2] = {8, 9};
  std::uint8_t out[10] = {};
  // Without a block b the word after block a is the answer count: 10, 0. The length is 4 + 3 + 2 =
  // 9.
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x51, 0, 0x08, 0, 4, 0x33, 3, a, 0, nullptr, 10, out), kOncSuccess);
  EXPECT_EQ(Tail(Last()), (Bytes{0x08, 0x00, 0x04, 0x33, 1, 2, 3, 10, 0}));
  EXPECT_EQ(L(Last()), 9);
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x51, 0, 0x08, 0, 4, 0x33, 1, a, 2, b, 2, out), kOncSuccess);
  // Block a is the single byte 1, then come a word of 2 and the two bytes of block b. The length
  // is 4 + 1 + 2 + 2 = 9.
  EXPECT_EQ(Tail(Last()), (Bytes{0x08, 0x00, 0x04, 0x33, 1, 2, 0, 8, 9}));
  EXPECT_EQ(L(Last()), 9);
  // A failure leaves the output as it was; the first access clears it.
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  Bytes keep = Filled(10);
  EXPECT_EQ(srvPrd_Onc_General_Acs2(1, 0x50, 0, 0x01, 0, 0, 0x30, 0, nullptr, 0, nullptr, 10, keep.data()),
            kOncNoAnswer);
  EXPECT_EQ(keep, Filled(10));
  EXPECT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 0x01, 0, 0, 0x30, 0, nullptr, 10, keep.data()), kOncNoAnswer);
  EXPECT_EQ(keep, Bytes(10, 0));
}

// The cases fix the priority of the bits. Bit 7 comes first, with -35 if bit 2 is also set and -33
// if not. Next comes bit 3, where bit 6 gives -27, then bit 5 gives -28, and neither gives -29. So
// 0x68, with bits 6, 5 and 3, is -27. Without bits 7 and 3 the result is 0.
TEST(OncStrCheck, Str1BitsInTheirOrder) {
  const std::pair<std::uint8_t, int> cases[] = {{0x84, -35}, {0x80, -33}, {0xC0, -33}, {0x48, -27}, {0x68, -27},
                                                {0x28, -28}, {0x08, -29}, {0x01, 0},   {0x06, 0},   {0x00, 0}};
  for (const auto& [str1, status] : cases) {
    SCOPED_TRACE(str1);
    // The second byte is 0xFF in each case, which shows that STR2 has no influence on the result.
    const std::uint8_t answer[2] = {str1, 0xFF};
    EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(answer)), status);
  }
}

// ---- Per-command log ------------------------------------------------------------------

struct Block {
  std::string name;
  int status;
  Bytes sent, received;
};
// Global because the hook is a plain function pointer and cannot carry a reference to a test's own
// list. A test has to clear it before use.
std::vector<Block> g_blocks;
void CaptureBlock(const char* row_name, std::int16_t status, int sent_count, const std::uint8_t* sent,
                  int received_count, const std::uint8_t* received) {
  // Copies the bytes, so the record does not depend on the command's buffers after the hook
  // returns. A null pointer becomes zeros of the given count, which keeps the length visible.
  g_blocks.push_back({row_name, status, sent ? Bytes(sent, sent + sent_count) : Bytes(sent_count, 0),
                      received ? Bytes(received, received + received_count) : Bytes(received_count, 0)});
}

TEST_F(OncCmdTest, PerCommandLogShowsWhatWasSentAndHandedBack) {
  g_blocks.clear();
  OncLogHooks hooks;
  hooks.command = &CaptureBlock;
  Onc_SetLogHooks(hooks);
  srvPrd_OncLog_SetOn(true);
  std::uint8_t values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::uint16_t w = 0;
  ASSERT_EQ(Onc_Para_Wt2(1, 2, 1, 12, values, &w), kOncSuccess);
  // The function writes one item here and two in the call before. The log takes 12 bytes for two
  // items and 6 for one, so the count of 100 is cut to 6 and the log does not read past the array.
  ASSERT_EQ(Onc_Para_Wt2(1, 1, 1, 100, values, &w), kOncSuccess);  // a log count beyond the values
  std::uint8_t out[6] = {};
  ASSERT_EQ(Onc_SysCondition_Rd(1, 6, out), kOncSuccess);
  ASSERT_EQ(srvPrd_Onc_General_Acs(1, 0x50, 0, 1, 0, 0, 0x30, 0, nullptr, 4, out), kOncSuccess);
  ASSERT_EQ(srvPrd_Onc_General_Acs2(1, 0x50, 0, 1, 0, 0, 0x30, 0, nullptr, 0, nullptr, 4, out), kOncSuccess);
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  EXPECT_EQ(Onc_Alarm_Rst(1, &w), kOncNoAnswer);

  // Six commands ran but five blocks arrived: the second generic access adds none, and the block
  // after the first generic access belongs to Onc_Alarm_Rst.
  ASSERT_EQ(g_blocks.size(), 5u);
  EXPECT_EQ(g_blocks[0].name, "Onc_Para_Wt2");
  EXPECT_EQ(g_blocks[0].sent, Bytes(values, values + 12));
  EXPECT_EQ(g_blocks[0].received.size(), 2u);
  EXPECT_EQ(g_blocks[1].sent, Bytes(values, values + 6));
  EXPECT_EQ(g_blocks[2].name, "Onc_SysCondition_Rd");
  EXPECT_TRUE(g_blocks[2].sent.empty());
  EXPECT_EQ(g_blocks[2].received, Bytes(out, out + 6));
  EXPECT_EQ(g_blocks[3].name, OncCmdTable[1].name);  // the generic access runs as row 1
  EXPECT_EQ(g_blocks[4].name, "Onc_Alarm_Rst");
  EXPECT_EQ(g_blocks[4].status, 2);
  EXPECT_TRUE(g_blocks[4].sent.empty());
  // A failed command is logged too, with its status and the zeros that were handed back.
  EXPECT_EQ(g_blocks[4].received, Bytes(2, 0));
  // Removes the hook, so commands in later tests do not add to g_blocks.
  Onc_SetLogHooks({});
}

// ---- Simulated link ---------------------------------------------------------------------

class OncCmdSimTest : public OncCmdTest {
 protected:
  // The base set-up runs first and the simulation flag is then set on the link it leaves behind.
  // From here on the tests expect no request to reach the emulated amplifier.
  void SetUp() override {
    OncCmdTest::SetUp();
    Onc_Link().simulation = true;
  }
};

TEST_F(OncCmdSimTest, ModeCommandsSetTheSimulatedStr1) {
  std::uint16_t w = 0;
  ASSERT_EQ(Onc_Offline_Set(1, &w), kOncSuccess);
  EXPECT_EQ(Onc_Link().sim_str1, 4);
  // The low byte is the simulated STR1, 4, and the high byte is the simulated STR2, 0x10.
  EXPECT_EQ(w, 0x1004);
  ASSERT_EQ(Onc_Status_Rd(1, &w), kOncSuccess);
  // The mask leaves bit 0 out of the comparison; the other bits must match the STR1 set by the
  // offline command.
  EXPECT_EQ(w & 0xFE, 0x04);  // what the simulated link answers from now on
  ASSERT_EQ(Onc_Online_Chg(1, &w), kOncSuccess);
  EXPECT_EQ(Onc_Link().sim_str1, 0);
  EXPECT_EQ(w, 0x1000);
  EXPECT_EQ(Amp().RequestCount(), 0u);
}

// The flag in each pair tells whether the function still runs a simulated exchange. The link's
// counter shows it, because the returned word is 0 either way.
TEST_F(OncCmdSimTest, TraceSwitchesAnswerZeroAndSomeSendNothing) {
  const std::pair<OncStatus (*)(int, std::uint16_t*), bool> cases[] = {
      {Onc_Trace_Stop, false}, {Onc_Trace_Start, false}, {Onc_RealTrace_On, false}, {Onc_HistTrace_On, true}};
  for (const auto& [fn, exchange] : cases) {
    const std::uint32_t before = Onc_Link().sim_counter;
    std::uint16_t w = 0xFFFF;
    ASSERT_EQ(fn(1, &w), kOncSuccess);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(Onc_Link().sim_counter, before + (exchange ? 1u : 0u));
  }
}

TEST_F(OncCmdSimTest, ReadsAddTheirOwnSimulatedValues) {
  std::uint8_t out[24] = {};
  ASSERT_EQ(Onc_SysCondition_Rd(1, 17, out), kOncSuccess);
  EXPECT_EQ(out[4], 2);
  EXPECT_EQ(out[1], 0x10);  // the simulated STR2

  // The simulated sequence mode depends on the log switch: its first data byte is 0 with the log
  // off, and three bytes are 1 with it on. The switch is set explicitly before each read and
  // turned off again afterwards.
  srvPrd_OncLog_SetOn(false);
  ASSERT_EQ(Onc_Seqmod_Rd(1, 6, out), kOncSuccess);
  EXPECT_EQ(out[2], 0);
  srvPrd_OncLog_SetOn(true);
  ASSERT_EQ(Onc_Seqmod_Rd(1, 6, out), kOncSuccess);
  EXPECT_EQ(Bytes(out + 2, out + 5), (Bytes{1, 1, 1}));
  srvPrd_OncLog_SetOn(false);

  const std::uint32_t before = Onc_Link().sim_counter;
  // The filler makes the zeros in the expected record meaningful, since the function has to write
  // them itself.
  std::memset(out, 0xAA, sizeof out);
  ASSERT_EQ(Onc_SysPara_Rd(1, 3, 1, 17, out), kOncSuccess);
  EXPECT_EQ(Bytes(out, out + 17), (Bytes{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 6, 0, 0, 0, 0, 11}));
  std::memset(out, 0xAA, sizeof out);
  ASSERT_EQ(Onc_PlaceDat_Rd2(1, 1, 1, 18, out), kOncSuccess);
  ASSERT_EQ(Onc_PlaceDat_Rd3(1, 1, 1, 18, out), kOncSuccess);
  EXPECT_EQ(Bytes(out, out + 18), Bytes(18, 0));
  EXPECT_EQ(Onc_Link().sim_counter, before);  // none of these exchanged

  // Eight counters that grow by one per call.
  std::uint8_t first[10] = {}, second[10] = {};
  ASSERT_EQ(Onc_DiDo_Rd2(1, 10, first), kOncSuccess);
  ASSERT_EQ(Onc_DiDo_Rd2(1, 10, second), kOncSuccess);
  // The cast makes the comparison wrap like the byte counters do, so 255 is followed by 0.
  for (int i = 2; i < 10; ++i) EXPECT_EQ(second[i], static_cast<std::uint8_t>(first[i] + 1)) << i;

  // The monitor counter: 1000 per call, back to 0 above 10000.
  const std::uint8_t cycle[11] = {0xE8, 0xD0, 0xB8, 0xA0, 0x88, 0x70, 0x58, 0x40, 0x28, 0x10, 0x00};
  std::uint8_t seen[11] = {};
  // Eleven calls cover one full round, from 1000 to 10000 and then 0. Only the low byte is kept:
  // 1000 is 0x03E8, giving E8, and 2000 is 0x07D0, giving D0.
  for (std::uint8_t& s : seen) {
    std::uint8_t m[4] = {};
    ASSERT_EQ(Onc_Mondat_Rd2(1, 4, m), kOncSuccess);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], m[3]);
    s = m[2];
  }
  // The counter may already have advanced before this loop, so the first value seen fixes the
  // position in the round. The eleven low bytes are all different, which makes that position
  // unique.
  const auto start = std::find(cycle, cycle + 11, seen[0]) - cycle;
  // A value outside the round makes find return the end, index 11; the test stops here before that
  // is used as a starting point.
  ASSERT_LT(start, 11);
  // The index wraps at 11, so the comparison works from any starting position.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(seen[i], cycle[(start + i) % 11]) << i;
  EXPECT_EQ(Amp().RequestCount(), 0u);
}

}  // namespace
