// Parameters, points, trace blocks, memory by address and the block writes:
// how each request is laid out and what comes back.
#include <algorithm>
#include <functional>

#include "link/core/link_state.h"
#include "tests/link/core/commands_fixture.h"

namespace {

// Each group holds 99 numbers, but the blocks do not follow group order: the fourth block, 298 to
// 396, is group 5, the fifth is 6 and the sixth is 4. The number within the group is (n - 1) % 99
// + 1, so 305 is number 8 of group 5. Numbers start at 1, and 0 is refused.
TEST_F(OncCmdTest, ParameterNumbersSplitIntoGroupsAsTheAmplifierCountsThem) {
  struct Case {
    int number, group, in_group;
  };
  const Case cases[] = {{1, 1, 1},     {99, 1, 99},   {100, 2, 1},   {198, 2, 99}, {199, 3, 1},
                        {297, 3, 99},  {298, 5, 1},   {396, 5, 99},  {397, 6, 1},  {495, 6, 99},
                        {496, 4, 1},   {594, 4, 99},  {595, 7, 1},   {693, 7, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    int group = 0, in_group = 0;
    ASSERT_EQ(srvPrd_NewParaNo_Split(c.number, group, in_group), 0);
    EXPECT_EQ(group, c.group);
    EXPECT_EQ(in_group, c.in_group);
  }
  int group = 0, in_group = 0;
  EXPECT_EQ(srvPrd_NewParaNo_Split(0, group, in_group), -1);
}

// The first four bytes select the data and the operation, then comes a 16-bit byte count, low byte
// first, and for writes the data. Reading 50 parameters from 496 gives 0x24 for group 4, 0x50 for
// the count in BCD, 0x01 for the first number, and 302 = 0x012E as 0x2E, 1. The StdParaTbl and
// SysParaTbl reads ask for two bytes more than the caller's length, 42 for 40, while ParaTbl_Rd2
// sends its length unchanged.
TEST_F(OncCmdTest, ParameterRequestsCarryGroupAndNumberAsBcd) {
  struct Case {
    const char* name;
    std::function<OncStatus()> call;
    Bytes tail;  // from request byte 16
  };
  std::uint8_t out[400] = {};
  std::uint8_t values[300] = {};
  std::uint16_t w = 0;
  // Each value equals its index, so the expected tails also show that the data is sent from its
  // first byte and stops at the given length.
  for (int i = 0; i < 300; ++i) values[i] = static_cast<std::uint8_t>(i);
  const Case cases[] = {
      {"Para_Rd2 3 from 305", [&] { return Onc_Para_Rd2(1, 3, 305, 20, out); }, {0x25, 0x03, 0x08, 0x00, 20, 0}},
      {"Para_Rd2 1 from 99", [&] { return Onc_Para_Rd2(1, 1, 99, 8, out); }, {0x21, 0x01, 0x99, 0x00, 8, 0}},
      {"Para_Rd2 1 from 100", [&] { return Onc_Para_Rd2(1, 1, 100, 8, out); }, {0x22, 0x01, 0x01, 0x00, 8, 0}},
      {"Para_Rd2 50 from 496", [&] { return Onc_Para_Rd2(1, 50, 496, 302, out); }, {0x24, 0x50, 0x01, 0x00, 0x2E, 1}},
      {"ParaTbl_Rd2 2 from 12", [&] { return Onc_ParaTbl_Rd2(1, 2, 12, 42, out); }, {0x31, 0x02, 0x12, 0x00, 42, 0}},
      {"Para_Wt2 2 from 600", [&] { return Onc_Para_Wt2(1, 2, 600, 12, values, &w); },
       {0x27, 0x02, 0x06, 0x01, 12, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"StdPara_Wt 2", [&] { return Onc_StdPara_Wt(1, 2, 0x53, 10, values, &w); },
       {0x03, 0x02, 0x53, 0x01, 10, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"SysPara_Wt 1", [&] { return Onc_SysPara_Wt(1, 1, 0x07, 5, values, &w); },
       {0x04, 0x01, 0x07, 0x01, 5, 0, 0, 1, 2, 3, 4}},
      {"StdParaTbl_Rd 3", [&] { return Onc_StdParaTbl_Rd(1, 3, 0x10, 40, out); }, {0x05, 0x03, 0x10, 0x00, 42, 0}},
      {"SysParaTbl_Rd 3", [&] { return Onc_SysParaTbl_Rd(1, 3, 0x10, 40, out); }, {0x06, 0x03, 0x10, 0x00, 42, 0}},
      {"PlaceDat_Rd2 2 from 0x12", [&] { return Onc_PlaceDat_Rd2(1, 2, 0x12, 34, out); },
       {0x07, 0x02, 0x12, 0x04, 34, 0}},
      {"PlaceDat_Rd3 4 from 0x31", [&] { return Onc_PlaceDat_Rd3(1, 4, 0x31, 98, out); },
       {0x07, 0x04, 0x31, 0x06, 98, 0}},
      {"PlaceDat_Wt2 1", [&] { return Onc_PlaceDat_Wt2(1, 1, 0x05, 16, values, &w); },
       {0x07, 0x01, 0x05, 0x05, 16, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"TracePara_Wt", [&] { return Onc_TracePara_Wt(1, 3, values, &w); }, {0x0F, 0x00, 0x00, 0x01, 3, 0, 0, 1, 2}},
      {"CurrentPlace_Wt", [&] { return Onc_CurrentPlace_Wt(1, 2, values, &w); }, {0x11, 0x00, 0x00, 0x00, 2, 0, 0, 1}},
      {"DaOut2_set", [&] { return Onc_DaOut2_set(1, 4, 5, 2, values, &w); }, {0x0C, 0x04, 0x05, 0x01, 2, 0, 0, 1}},
      {"ForceIO_Cancel", [&] { return Onc_ForceIO_Cancel(1, 4, 5, 1, values, &w); }, {0x0D, 0x04, 0x05, 0x01, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to be an ASSERT: a call that fails before sending would leave Last() with no
    // request of its own to compare.
    ASSERT_EQ(c.call(), kOncSuccess);
    EXPECT_EQ(Tail(Last()), c.tail) << Hex(Tail(Last()));
  }
}

// The limits differ by call: 50 parameters pass in the test above and 51 are refused here, while
// ParaTbl_Rd2 is refused at 100, which two BCD digits cannot hold. Zero counts and parameter
// number 0 are refused too.
TEST_F(OncCmdTest, ParameterCountsOutOfRangeSendNothing) {
  std::uint8_t out[64] = {}, values[400] = {};
  std::uint16_t w = 0;
  const std::function<OncStatus()> refused[] = {
      [&] { return Onc_Para_Wt2(1, 51, 1, 0, values, &w); },
      [&] { return Onc_Para_Wt2(1, 0, 1, 0, values, &w); },
      [&] { return Onc_Para_Rd2(1, 51, 1, 8, out); },
      [&] { return Onc_Para_Rd2(1, 1, 0, 8, out); },
      [&] { return Onc_Para_Rd2(1, 1, 694, 8, out); },  // number 100 within group 7: no BCD byte
      [&] { return Onc_ParaTbl_Rd2(1, 100, 1, 8, out); },
      [&] { return Onc_StdPara_Rd(1, 5, 1, 8, out); },
      [&] { return Onc_SysPara_Wt(1, 0, 1, 0, values, &w); },
      [&] { return Onc_PlaceDat_Rd2(1, 7, 1, 8, out); },
      [&] { return Onc_PlaceDat_Wt3(1, 5, 1, 0, values, &w); },
      [&] { return Onc_HisTraceDat_Rd7(1, 51, 0, 8, out); },
      [&] { return Onc_HisTraceDat_Rd7(1, 0, 0, 8, out); },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    // A marker set anew for each row, to show that a refused write leaves the caller's word alone.
    w = 0x1234;
    EXPECT_EQ(refused[i](), kOncNotStarted);
    EXPECT_EQ(w, 0x1234);
  }
  // One check after the loop covers all the rows, since a single request from any of them would
  // raise the count.
  EXPECT_EQ(Amp().RequestCount(), 0u);
}

TEST_F(OncCmdTest, TraceRequestsAndTheirEchoes) {
  std::uint8_t out[2000] = {};
  std::uint16_t w = 0;
  // Real-time block of 40 samples: 16-bit n, (n - 4) / 12, 0; the answer's count
  // repeats n, and STR2's top two bits are cleared.
  Change([](emu::AmpState& s) { s.str2 = 0xC0; });
  ASSERT_EQ(Onc_RealTraceDat_Rd7(1, 484, out), kOncSuccess);
  // 484 is 0x01E4, sent low byte first, and (484 - 4) / 12 = 40 samples.
  EXPECT_EQ(Tail(Last()), (Bytes{0x0E, 0x00, 0x00, 0x19, 0xE4, 0x01, 40, 0}));
  EXPECT_EQ(out[1], 0x20);  // no new data; 0xC0 cleared
  ASSERT_EQ(Onc_RealTraceDat_Rd7_2(1, 64, out), kOncSuccess);
  // This variant sends the same size and sample count, here (64 - 4) / 12 = 5, but fills the
  // request with zeros up to 14 bytes after the header.
  EXPECT_EQ(Tail(Last()), (Bytes{0x0E, 0x00, 0x00, 0x19, 64, 0, 5, 0, 0, 0, 0, 0, 0, 0}));  // envelope 31
  EXPECT_EQ(L(Last()), 14);
  ASSERT_EQ(Onc_HisTraceDat_Rd7(1, 5, 0x0102, 68, out), kOncSuccess);
  EXPECT_EQ(Tail(Last()), (Bytes{0x0E, 0x00, 0x00, 0x20, 68, 0, 5, 0x02, 0x01}));
  ASSERT_EQ(Onc_TracePara_Rd7(1, 30, out), kOncSuccess);
  // The request asks for one byte more than the caller's 30.
  EXPECT_EQ(Tail(Last()), (Bytes{0x0F, 0x00, 0x00, 0x02, 31, 0}));
  std::uint8_t block[29];
  for (int i = 0; i < 29; ++i) block[i] = static_cast<std::uint8_t>(0x40 + i);
  ASSERT_EQ(Onc_TracePara_Wt7(1, 29, block), kOncSuccess);
  Bytes expect = {0x0F, 0x00, 0x00, 0x03, 29, 0};
  expect.insert(expect.end(), block, block + 29);
  EXPECT_EQ(Tail(Last()), expect);
  EXPECT_EQ(L(Last()), 35);  // envelope 52
  // The rows whose answers carry their own echo: the transaction accepts them.
  const std::uint8_t data[7] = {1, 0, 3, 4, 5, 6, 7};
  // These calls take the bytes after the fixed four from the caller, so data has to begin with the
  // 16-bit count that the other requests work out themselves. The last one passes two bytes, and
  // its tail ends in 1, 0.
  EXPECT_EQ(Onc_RealTraceDat_Rd(1, 7, data, 12, out), kOncSuccess);
  EXPECT_EQ(Onc_RealTraceDat_Rd2(1, 2, data, 12, out), kOncSuccess);
  EXPECT_EQ(Onc_RealTraceDat_Rd3(1, 2, data, 12, out), kOncSuccess);
  EXPECT_EQ(Onc_RealTraceDat_Rd4(1, 2, data, 12, out), kOncSuccess);
  EXPECT_EQ(Onc_HisTraceDat_Rd2(1, 2, data, 12, out), kOncSuccess);
  EXPECT_EQ(Tail(Last()), (Bytes{0x0E, 0x00, 0x00, 0x16, 1, 0}));
  ASSERT_EQ(Onc_Trace_Start(1, &w), kOncSuccess);
  EXPECT_EQ(Tail(Last()), (Bytes{0x0E, 0x00, 0x01, 0x03, 0, 0}));
}

TEST_F(OncCmdTest, SamplingAndUnitRequestsFrameTheirOwnBytes) {
  std::uint8_t out[24] = {};
  const std::uint8_t data[3] = {7, 8, 9};
  ASSERT_EQ(Onc_SamplingTrace2Para_Rd(1, 0x04030201, 3, data, 4, out), kOncSuccess);
  Bytes r = Last();
  EXPECT_EQ(r[10], 0x06);
  EXPECT_EQ(r[11], 0x2B);
  // The 32-bit address goes out low byte first, followed directly by the caller's bytes with no
  // count between them.
  EXPECT_EQ(Tail(r), (Bytes{0x01, 0x02, 0x03, 0x04, 7, 8, 9}));
  // The unit requests carry nothing after the header and read from answer byte 16.
  for (auto [fn, command, mode] : {std::tuple{&Onc_IdCode_Rd, 0x03, 0x00}, std::tuple{&Onc_ModuleStateRd, 0x40, 0x00}}) {
    // Both functions must keep the same signature, because the braced list in the loop needs
    // tuples of one type.
    ASSERT_EQ(fn(1, 20, out), kOncSuccess);
    r = Last();
    EXPECT_EQ(r.size(), 16u);
    EXPECT_EQ(r[10], command);
    EXPECT_EQ(r[11], mode);
  }
  std::uint16_t w = 0xFFFF;
  ASSERT_EQ(Onc_InterLock_Set(1, &w), kOncSuccess);
  EXPECT_EQ(Last().size(), 16u);
  EXPECT_TRUE(State().interlock);
  ASSERT_EQ(Onc_InterLock_Reset(1, &w), kOncSuccess);
  EXPECT_FALSE(State().interlock);
}

TEST_F(OncCmdTest, RamAndEepromByPhysicalAddress) {
  const std::uint8_t values[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // The count is in 16-bit words and is sent that way: 3 words carry 6 data bytes, but the request
  // says 3. The address is a byte address, so the read at base + 0x102 below starts at the second
  // word, 0x33 0x44.
  ASSERT_EQ(Onc_PhysicalAdrs_Wt(1, emu::kRamBase + 0x100, 3, values), kOncSuccess);
  Bytes r = Last();
  EXPECT_EQ(r[10], 0x01);
  EXPECT_EQ(r[11], 0x01);
  EXPECT_EQ(Tail(r), (Bytes{0x00, 0x01, 0xF8, 0xFF, 3, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
  EXPECT_EQ(State().ram[0x100], 0x11);
  std::uint8_t out[8] = {};
  ASSERT_EQ(Onc_PhysicalAdrs_Rd(1, emu::kRamBase + 0x102, 2, out), kOncSuccess);
  EXPECT_EQ(Tail(Last()), (Bytes{0x02, 0x01, 0xF8, 0xFF, 2, 0}));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x33, 0x44, 0x55, 0x66}));
  // The last word of the EEPROM, which starts two bytes before its end. One word there is
  // accepted; the read of two words from the same address further down runs past the end and is
  // refused.
  ASSERT_EQ(Onc_PhysicalAdrs_Wt(1, emu::kEepromBase + emu::kEepromSize - 2, 1, values), kOncSuccess);
  ASSERT_EQ(Onc_PhysicalAdrs_Rd(1, emu::kEepromBase + emu::kEepromSize - 2, 1, out), kOncSuccess);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x11, 0x22}));
  // Beyond the memories the amplifier refuses: status 6.
  Onc_Link().retry_count = 0;
  EXPECT_EQ(Onc_PhysicalAdrs_Rd(1, emu::kEepromBase + emu::kEepromSize - 2, 2, out), kOncCommError);
  EXPECT_EQ(Onc_PhysicalAdrs_Wt(1, 0x10000000, 1, values), kOncCommError);
}

// The answer has to repeat the block number of the request, so both calls first succeed against
// the emulator's normal handlers. The replacement handler is installed only afterwards, because it
// spoils the reads from then on.
TEST_F(OncCmdTest, ProgramBlocksAreCheckedByTheirEcho) {
  const std::uint8_t data[5] = {8, 0, 0x00, 0x34, 0x12};  // wanted 8, block 0x1234
  std::uint8_t out[8] = {};
  EXPECT_EQ(Onc_Program_Rd(1, 5, data, 8, out), kOncSuccess);
  EXPECT_EQ(Onc_Program_Wt(1, 5, data, 2, out), kOncSuccess);
  // An answer that does not repeat the block is the echo error of these rows.
  Amp().SetHandler(0x53, 0x0B, 0x00, [](emu::AmpState&, const emu::Request&, emu::AnswerBody& b) {
    // Six zero bytes cannot contain the requested block 0x1234, sent as 0x34, 0x12, so the read
    // must end in an echo mismatch even though an answer did arrive.
    b.data.assign(6, 0);
  });
  EXPECT_EQ(Onc_Program_Rd(1, 5, data, 8, out), kOncEchoMismatch);
}

}  // namespace
