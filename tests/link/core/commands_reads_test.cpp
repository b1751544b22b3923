// The reads: the request data each row sends, the part of the answer handed
// back, the bounds of the byte counts and the outputs after a failure.
#include <algorithm>
#include <functional>

#include "link/core/link_state.h"
#include "tests/link/core/commands_fixture.h"

namespace {

// A read of the "n bytes" shape: the call with n and an output, the row, and
// the request bytes from 16 on (memory kind, address, data).
struct ReadCase {
  // Shown through SCOPED_TRACE, so that a failure inside the shared loop names its read.
  const char* name;
  int row;
  // Wraps functions with different parameter lists. The lambda fixes the station and any address
  // arguments, which leaves the byte count and the output.
  std::function<OncStatus(int n, std::uint8_t* out)> call;
  // The last two bytes are the requested count, low byte first: 12, 0 asks for 12 bytes.
  Bytes tail;
};

// The loop asks each function for 12 bytes, but the count in the request need not be 12. Some rows
// send another number, such as 5 for row 3, 17 for row 6 or 0 for row 95. Row 104 is called with n
// - 2 because it hands back the two status bytes on top of its count. Row 94 turns first entry 13
// into the BCD byte 0x13.
std::vector<ReadCase> ReadCases() {
  return {
      {"Mondat_Rd", 1, [](int n, std::uint8_t* o) { return Onc_Mondat_Rd(1, 0x04, 0x05, n, o); },
       {0x01, 0x04, 0x05, 0x00, 12, 0}},
      {"PlaceCondition_Rd", 2, [](int n, std::uint8_t* o) { return Onc_PlaceCondition_Rd(1, n, o); },
       {0x01, 0x00, 0x00, 0x01, 12, 0}},
      {"Seqmod_Rd", 3, [](int n, std::uint8_t* o) { return Onc_Seqmod_Rd(1, n, o); }, {0x02, 0x00, 0x00, 0x01, 5, 0}},
      {"DiDo_Rd", 4, [](int n, std::uint8_t* o) { return Onc_DiDo_Rd(1, n, o); }, {0x02, 0x00, 0x00, 0x02, 12, 0}},
      {"AlarmHis_Rd", 5, [](int n, std::uint8_t* o) { return Onc_AlarmHis_Rd(1, n, o); },
       {0x02, 0x00, 0x00, 0x03, 12, 0}},
      {"SysCondition_Rd", 6, [](int n, std::uint8_t* o) { return Onc_SysCondition_Rd(1, n, o); },
       {0x02, 0x00, 0x00, 0x04, 17, 0}},
      {"IoLink_Rd", 7, [](int n, std::uint8_t* o) { return Onc_IoLink_Rd(1, n, o); }, {0x02, 0x00, 0x00, 0x05, 12, 0}},
      {"StdPara_Rd", 8, [](int n, std::uint8_t* o) { return Onc_StdPara_Rd(1, 3, 0x21, n, o); },
       {0x03, 0x03, 0x21, 0x00, 17, 0}},
      {"SysPara_Rd", 9, [](int n, std::uint8_t* o) { return Onc_SysPara_Rd(1, 4, 0x02, n, o); },
       {0x04, 0x04, 0x02, 0x00, 22, 0}},
      {"TracePara_Rd", 10, [](int n, std::uint8_t* o) { return Onc_TracePara_Rd(1, n, o); },
       {0x0F, 0x00, 0x00, 0x00, 12, 0}},
      {"TraceParaTbl_Rd", 16, [](int n, std::uint8_t* o) { return Onc_TraceParaTbl_Rd(1, 2, 3, n, o); },
       {0x10, 0x02, 0x03, 0x00, 12, 0}},
      {"PlaceDat_Rd", 17, [](int n, std::uint8_t* o) { return Onc_PlaceDat_Rd(1, 2, 0x15, n, o); },
       {0x07, 0x02, 0x15, 0x00, 12, 0}},
      {"CpyStdPara_Rd", 54, [](int n, std::uint8_t* o) { return Onc_CpyStdPara_Rd(1, 1, 2, n, o); },
       {0x03, 0x01, 0x02, 0x02, 12, 0}},
      {"CpySysPara_Rd", 55, [](int n, std::uint8_t* o) { return Onc_CpySysPara_Rd(1, 1, 2, n, o); },
       {0x04, 0x01, 0x02, 0x02, 12, 0}},
      {"CpyPlaceDat_Rd", 58, [](int n, std::uint8_t* o) { return Onc_CpyPlaceDat_Rd(1, 1, 2, n, o); },
       {0x07, 0x01, 0x02, 0x02, 12, 0}},
      {"HisTraceDat_Rd", 62, [](int n, std::uint8_t* o) { return Onc_HisTraceDat_Rd(1, 1, 2, n, o); },
       {0x0E, 0x01, 0x02, 0x01, 12, 0}},
      {"TPD_Rd", 63, [](int n, std::uint8_t* o) { return Onc_TPD_Rd(1, n, o); }, {0x0E, 0x00, 0x00, 0x02, 12, 0}},
      {"RamDat_Rd", 69, [](int n, std::uint8_t* o) { return Onc_RamDat_Rd(1, 0x10, 0x20, n, o); },
       {0x0A, 0x10, 0x20, 0x00, 12, 0}},
      {"DiagnoseData_Rd", 84, [](int n, std::uint8_t* o) { return Onc_DiagnoseData_Rd(1, 0x10, 0x20, n, o); },
       {0x12, 0x10, 0x20, 0x00, 12, 0}},
      {"DiDo_Rd2", 93, [](int n, std::uint8_t* o) { return Onc_DiDo_Rd2(1, n, o); }, {0x02, 0x00, 0x00, 0x12, 10, 0}},
      {"AlarmHis_Rd2", 94, [](int n, std::uint8_t* o) { return Onc_AlarmHis_Rd2(1, 2, 13, n, o); },
       {0x02, 0x02, 0x13, 0x11, 66, 0}},
      {"Mondat_Rd2", 95, [](int n, std::uint8_t* o) { return Onc_Mondat_Rd2(1, n, o); }, {0x01, 0x00, 0x00, 0x02, 0, 0}},
      {"TracePara_Rd7", 104, [](int n, std::uint8_t* o) { return Onc_TracePara_Rd7(1, n - 2, o); },
       {0x0F, 0x00, 0x00, 0x02, 31, 0}},
      {"SamplingTraceState_Rd", 112, [](int n, std::uint8_t* o) { return Onc_SamplingTraceState_Rd(1, n, o); },
       {0x08, 0x2C, 0x00, 0x00, 12, 0}},
      {"ExtDiDo_Rd", 119, [](int n, std::uint8_t* o) { return Onc_ExtDiDo_Rd(1, n, o); },
       {0x02, 0x00, 0x00, 0x25, 6, 0}},
  };
}

// One loop covers the whole table of reads. The reset and the STR2 value are repeated per case so
// that each answer starts from the same state.
TEST_F(OncCmdTest, ReadsSendTheirDataAndHandBackNBytesFromStr1) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    Amp().Reset();
    Change([](emu::AmpState& s) { s.str2 = 0x31; });
    // The filler marks bytes that were not written. Counting it afterwards works only while the
    // amplifier's own records contain no 0xAA in the bytes read.
    Bytes out = Filled(12);
    ASSERT_EQ(c.call(12, out.data()), kOncSuccess);
    const Bytes r = Last();
    EXPECT_EQ(r[10], OncCmdTable[c.row].command);
    EXPECT_EQ(r[11], OncCmdTable[c.row].mode);
    EXPECT_EQ(Tail(r), c.tail) << Hex(Tail(r));
    EXPECT_EQ(L(r), 6);
    // STR1 and STR2 first, then data: nothing of the filler is left.
    EXPECT_EQ(out[0], State().str1);
    EXPECT_EQ(out[1], 0x31);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xAA), 0) << Hex(out);
  }
}

// Sets distinct values in the emulator's state and looks for them at fixed positions of the
// records. STR1 and STR2 take bytes 0 and 1, so inputs start at 2 and outputs at 6.
TEST_F(OncCmdTest, ReadsHandBackTheAmplifiersRecords) {
  Change([](emu::AmpState& s) {
    s.di = {0x01, 0x02, 0x04, 0x08};
    s.dout = {0x10, 0x20, 0x40, 0x80};
    s.ext_io = {1, 3, 1, 1};
    s.str1 |= emu::kStr1Offline;  // under the PC's control with the servo on
    s.drive.pc_servo = true;
    s.seq_state = 7;
  });
  std::uint8_t io[10] = {};
  ASSERT_EQ(Onc_DiDo_Rd2(1, 10, io), kOncSuccess);
  EXPECT_EQ(Bytes(io + 2, io + 10), (Bytes{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
  std::uint8_t ext[6] = {};
  ASSERT_EQ(Onc_ExtDiDo_Rd(1, 6, ext), kOncSuccess);
  EXPECT_EQ(Bytes(ext + 2, ext + 6), (Bytes{1, 3, 1, 1}));
  // The sequence-mode read asks 5 bytes; a caller asking 6 gets a zero sixth.
  Bytes seq = Filled(6);
  ASSERT_EQ(Onc_Seqmod_Rd(1, 6, seq.data()), kOncSuccess);
  // seq[4] is the 7 put into seq_state. The last byte began as 0xAA, so its 0 proves that the
  // function cleared what the five-byte answer did not fill.
  EXPECT_EQ(Bytes(seq.begin() + 2, seq.end()), (Bytes{0, 1, 7, 0}));
  std::uint8_t cond[17] = {};
  ASSERT_EQ(Onc_SysCondition_Rd(1, 17, cond), kOncSuccess);
  EXPECT_EQ(cond[3], 0);     // model kind
  EXPECT_EQ(cond[4], 0x70);  // series code
  std::uint8_t monitor[109] = {};
  ASSERT_EQ(Onc_Mondat_Rd2(1, sizeof monitor, monitor), kOncSuccess);
  // Follows from the offline bit and pc_servo set above; the monitor record and the sequence-mode
  // record both carry this value at index 3.
  EXPECT_EQ(monitor[3], emu::kSeqServoOn);
}

TEST_F(OncCmdTest, AlarmHistoryEntriesByBcdCountAndFirstEntry) {
  Change([](emu::AmpState& s) {
    // The newest alarm is entry 1, so after codes 1 to 12 entry k holds code 13 - k. Each sub-code
    // is ten times the code, at most 120, which fits a byte.
    for (std::uint8_t code = 1; code <= 12; ++code) emu::RaiseAlarm(s, code, code * 10);
  });
  // Entries 11 and 12 (the oldest two), then 13 and 14, which are empty.
  std::uint8_t block[2 + 64] = {};
  // Two entries of 32 bytes after the two status bytes give 66 bytes, the size of the block.
  ASSERT_EQ(Onc_AlarmHis_Rd2(1, 2, 11, sizeof block, block), kOncSuccess);
  EXPECT_EQ(Tail(Last())[1], 0x02);
  // 11 is sent as BCD, 0x11, and not as binary 0x0B.
  EXPECT_EQ(Tail(Last())[2], 0x11);
  EXPECT_EQ(block[2], 2);        // code of entry 11
  EXPECT_EQ(block[2 + 32], 1);   // entry 12, the first alarm
  // The last two bytes of the first 32-byte entry, low byte first. That entry is number 11 with
  // code 2, hence 2 x 10 = 20.
  EXPECT_EQ(block[2 + 30] | (block[2 + 31] << 8), 20);  // its sub-code
  ASSERT_EQ(Onc_AlarmHis_Rd2(1, 2, 13, sizeof block, block), kOncSuccess);
  EXPECT_TRUE(std::all_of(block + 2, block + sizeof block, [](std::uint8_t b) { return b == 0; }));
  // Counts BCD cannot hold are refused.
  Amp().ClearRequests();
  // One BCD byte holds two digits, so 99 is the largest value and 100 does not fit; a negative
  // number has no BCD form either.
  EXPECT_EQ(Onc_AlarmHis_Rd2(1, 100, 1, sizeof block, block), kOncNotStarted);
  EXPECT_EQ(Onc_AlarmHis_Rd2(1, 2, -1, sizeof block, block), kOncNotStarted);
  EXPECT_EQ(Amp().RequestCount(), 0u);
}

// Capped reads: the smaller of the asked count and the answer's own count, the
// rest of the asked bytes cleared.
TEST_F(OncCmdTest, CappedReadsTakeTheSmallerCountAndClearTheRest) {
  struct Case {
    const char* name;
    std::function<OncStatus(int, std::uint8_t*, int*)> call;
    // The count the caller passes, which is also the size of its buffer.
    int asked;
    // The count the function must report back: the smaller of asked and what the answer holds.
    // OpNo_Rd reports 17 when asked for 32, but 10 when asked for 10.
    int got;
  };
  const Case cases[] = {
      {"OpNo_Rd 32", [](int n, std::uint8_t* o, int* c) { return Onc_OpNo_Rd(1, n, o, c); }, 32, 17},
      {"OpNo_Rd 10", [](int n, std::uint8_t* o, int* c) { return Onc_OpNo_Rd(1, n, o, c); }, 10, 10},
      {"RomNo_Rd 32", [](int n, std::uint8_t* o, int* c) { return Onc_RomNo_Rd(1, n, o, c); }, 32, 32},
      {"RomNo_Rd 40", [](int n, std::uint8_t* o, int* c) { return Onc_RomNo_Rd(1, n, o, c); }, 40, 32},
      {"VerAndZNo_Rd 32", [](int n, std::uint8_t* o, int* c) { return Onc_VerAndZNo_Rd(1, n, o, c); }, 32, 32},
      {"ObjDic_Rd 35", [](int n, std::uint8_t* o, int* c) { return Onc_ObjDic_Rd(1, 0x6041, 2, n, o, c); }, 35, 7},
  };
  // The loop does not reset the amplifier, so this number is still there for the last read of the
  // test.
  Change([](emu::AmpState& s) { s.op_no = {1, 0x12, 0x34}; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out = Filled(static_cast<std::size_t>(c.asked));
    int count = -1;
    ASSERT_EQ(c.call(c.asked, out.data(), &count), kOncSuccess);
    EXPECT_EQ(count, c.got);
    // The buffer starts as 0xAA, so zeros past the reported count were written by the function.
    EXPECT_TRUE(std::all_of(out.begin() + c.got, out.end(), [](std::uint8_t b) { return b == 0; })) << Hex(out);
    const Bytes asked = Tail(Last());
    // The request carries the caller's full count, low byte first, even where the answer turns out
    // shorter.
    EXPECT_EQ(asked[4] | (asked[5] << 8), c.asked);  // data n
  }
  // The object's index and sub-index in the address bytes.
  const Bytes tail = Tail(Last());
  // Relies on ObjDic_Rd being the last case in the table. Index 0x6041 is split into 0x41 in the
  // middle and 0x60 in the high address byte, while the sub-index 2 takes the low one.
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 4), (Bytes{0x29, 0x02, 0x41, 0x60}));
  std::uint8_t op[17] = {};
  int count = 0;
  ASSERT_EQ(Onc_OpNo_Rd(1, 17, op, &count), kOncSuccess);
  EXPECT_EQ(Bytes(op + 2, op + 5), (Bytes{1, 0x12, 0x34}));
}

// A caller's byte count is bounded by the answer record: 4071 bytes from STR1 on.
TEST_F(OncCmdTest, ByteCountsBeyondTheRecordAreRefusedBeforeSending) {
  // Larger than the counts tried below, so a missing bound shows up as a wrong status and not as
  // an access past the buffer.
  Bytes big(5000, 0);
  std::uint16_t w = 0;
  int count = 0;
  struct Case {
    const char* name;
    std::function<OncStatus()> call;
    OncStatus expected;
  };
  // The limit is approached from both sides: 4071 passes and 4072 is refused. Other cases reach it
  // indirectly: 4070 + 2 status bytes, 2036 words of two bytes, and blocks of 2000 + 2072 all make
  // 4072. The generic accesses report kOncInvalid where the command functions report
  // kOncNotStarted.
  const Case cases[] = {
      {"n 4071", [&] { return Onc_SysCondition_Rd(1, 4071, big.data()); }, kOncSuccess},
      {"n 4072", [&] { return Onc_SysCondition_Rd(1, 4072, big.data()); }, kOncNotStarted},
      {"n -1", [&] { return Onc_DiDo_Rd2(1, -1, big.data()); }, kOncNotStarted},
      {"null output", [&] { return Onc_DiDo_Rd2(1, 10, nullptr); }, kOncNotStarted},
      {"n + 2 beyond", [&] { return Onc_StdParaTbl_Rd(1, 1, 1, 4070, big.data()); }, kOncNotStarted},
      {"capped 4072", [&] { return Onc_RomNo_Rd(1, 4072, big.data(), &count); }, kOncNotStarted},
      {"words 2036", [&] { return Onc_PhysicalAdrs_Rd(1, emu::kRamBase, 2036, big.data()); }, kOncNotStarted},
      {"write 4072", [&] { return Onc_RamDat_Wt(1, 0, 0, 4072, big.data(), &w); }, kOncNotStarted},
      {"raw 4074", [&] { return Onc_Program_Rd(1, 4074, big.data(), 2, big.data()); }, kOncNotStarted},
      {"general m 4072", [&] { return srvPrd_Onc_General_Acs(1, 0x50, 0, 2, 0, 0, 4, 0, nullptr, 4072, big.data()); },
       kOncInvalid},
      {"general n 4072", [&] { return srvPrd_Onc_General_Acs(1, 0x51, 0, 2, 0, 0, 4, 4072, big.data(), 2, big.data()); },
       kOncInvalid},
      {"general2 a + b", [&] {
         return srvPrd_Onc_General_Acs2(1, 0x51, 0, 2, 0, 0, 4, 2000, big.data(), 2072, big.data(), 2, big.data());
       }, kOncInvalid},
      {"route a + b 4078", [&] { return Onc_Keiro_Snd(1, 0, 4000, big.data(), 78, big.data(), 2, big.data()); },
       kOncNotStarted},
      {"route m 4077", [&] { return Onc_Keiro_Snd(1, 0, 0, nullptr, 2, big.data(), 4077, big.data()); },
       kOncNotStarted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amp().ClearRequests();
    EXPECT_EQ(c.call(), c.expected);
    // The accepted case sends one request; a refused one must send nothing, so the bounds have to
    // be tested before the frame goes out.
    EXPECT_EQ(Amp().RequestCount(), c.expected == kOncSuccess ? 1u : 0u);
  }
}

// After a failed exchange the outputs hold zeros; an argument out of range
// leaves them untouched.
TEST_F(OncCmdTest, FailedExchangesHandBackZeros) {
  ASSERT_EQ(Connect(kShortTimeoutMs), kQliConnected);
  // With no retries the read fails after a single short timeout.
  Onc_Link().retry_count = 0;
  Fault("no-answer");
  // Nonzero at the start, so the 0 expected afterwards has to come from the function.
  std::uint16_t w = 0xAAAA;
  EXPECT_EQ(Onc_Status_Rd(1, &w), kOncNoAnswer);
  EXPECT_EQ(w, 0);
  Bytes out = Filled(12);
  EXPECT_EQ(Onc_SysCondition_Rd(1, 12, out.data()), kOncNoAnswer);
  EXPECT_EQ(out, Bytes(12, 0));
  out = Filled(32);
  int count = -1;
  EXPECT_EQ(Onc_RomNo_Rd(1, 32, out.data(), &count), kOncNoAnswer);
  // The reported count is cleared as well, so a caller that uses it after a failure sees no data.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(out, Bytes(32, 0));
  Fault("route-mismatch");
  out = Filled(10);
  // A second kind of failure has its own status, -46, and clears the output in the same way.
  EXPECT_EQ(OncSigned(Onc_DiDo_Rd2(1, 10, out.data())), -46);
  EXPECT_EQ(out, Bytes(10, 0));
  // Out of range: untouched.
  out = Filled(40);
  // Returns kOncNotStarted and not -46, so the arguments are checked before an exchange is tried,
  // and the filler survives.
  EXPECT_EQ(Onc_Para_Rd2(1, 51, 1, 40, out.data()), kOncNotStarted);
  EXPECT_EQ(out, Filled(40));
}

}  // namespace
