// Positioning data to and from the emulated amplifier over the real link: both
// layouts, the amplifier checks, refused points, a dropped line, cancelling,
// and the range checks before anything is sent.
#include "link/positioning/positioning_transfer.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/handlers.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/core/generic_access.h"
#include "link/core/link_state.h"
#include "link/positioning/positioning_file.h"
#include "tests/link/parameters/parameter_fixture.h"
#include "tests/link/positioning/positioning_fixture.h"
#include "tests/support/test_paths.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Request kinds of the point transfers (command, address high).
constexpr std::uint8_t kRead1 = 0x04, kWrite1 = 0x05, kRead2 = 0x06, kWrite2 = 0x07;

// The fixture builds a program folder holding the definition tables, a setup file and a connection
// file, then points the link at the in-process emulated amplifier. Each test drives a whole
// transfer through the srvPrd functions and judges it from two sides: the fields of the record,
// and the requests the amplifier logged. The defaults agree with each other: model kind 2,
// interface type 1, three position decimals and one timer decimal, which is also what
// WritableRecord puts into a record.
class PldTransferTest : public ParaFolderTest {
 protected:
  // The base SetUp has to run first, because the copies and Write below need the test's folder.
  // The first layout is the default; tests of the second one switch the amplifier over themselves.
  void SetUp() override {
    ParaFolderTest::SetUp();
    namespace fs = std::filesystem;
    // copy_file throws when a table is missing from the binary folder, so a bad build shows up
    // here and not later as an odd link status.
    for (const char* name : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL"})
      fs::copy_file(fs::path(v9test::BinDir()) / name, fs::path(root_) / name);
    srvPrd_Version_Set("1.20.3.0");
    ::unsetenv("V9_QLI_TARGET");
    // The amplifier is shared by all tests of the process, so conditions, faults and handlers of
    // an earlier test are dropped before this one sets its own.
    Amp().Reset();
    WriteSetup(0);
    // Row 0 (the direct connection) is the header's third line; row 1 is station 1.
    Write("V9_SERVO.CON", "SERVO,1\n31\n000,0,direct\n001,1,ライン1\n002,0,ライン2\n999,0,\n");
    AmplifierHoldsFirstLayout();
    AnswerDecimals();
  }
  void TearDown() override {
    // The link is shut down before the amplifier is reset and before the base class takes its
    // turn, so nothing still talks to either of them.
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    ParaFolderTest::TearDown();
  }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }

  // A direct link over USB (medium 0) or a serial line (1), one try, a short wait.
  void WriteSetup(int medium) {
    // The medium is the sixth line of the file. It decides which connection row a read uses: with
    // 0 the row is always the direct one, with 1 it is the row named by the station argument.
    Write("V9_SERVO.SET", "SERVO\ncaption\nLIN, COM1, 9600, 1, 300, 8, 0, 0, 0\n\n0,1,0\n" + std::to_string(medium) +
                              "\n0\n1,254,0,0\n\n\n0\n0\n");
  }

  // System condition: byte 3 model kind, 13 interface type, 14 option bits.
  static void Condition(int b3, int b13, int b14) {
    // Byte n of the condition is stored at index n - 2, so bytes 3, 13 and 14 land at 1, 11 and
    // 12. The read test relies on the same offset when it compares AmpCode5 with index 3 and
    // MotorCode9 with index 7.
    Amp().UpdateState([&](emu::AmpState& s) {
      s.sys_condition[1] = static_cast<std::uint8_t>(b3);
      s.sys_condition[11] = static_cast<std::uint8_t>(b13);
      s.sys_condition[12] = static_cast<std::uint8_t>(b14);
    });
  }
  // The two layouts exclude each other: kind 2 takes only the first-layout calls, while kind 0
  // with no option bits takes only the second-layout ones. Option bit 0x04 moves a kind 0
  // amplifier over to the first layout.
  static void AmplifierHoldsFirstLayout() { Condition(2, 1, 0); }
  static void AmplifierHoldsSecondLayout() { Condition(0, 0, 0); }

  // The amplifier's decimal-point parameters ("SS" is parameter 100, "S2" 101:
  // group 2, numbers 1 and 2 within it).
  void AnswerDecimals() {
    // The handler reads the two members at the time of each request, so a test may change
    // posDecimals_ or timerDecimals_ at any point and the next check sees the new value. It
    // captures the fixture itself, so it must not be called once the test is over.
    Amp().SetHandler(emu::kCmdRead, 0x22, 0x00, [this](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
      // The answer always has the length the request asked for. The value sits in byte 5, so a
      // shorter answer stays all zeros instead of being written past its end.
      b.data.assign(emu::WantedData(r), 0);
      if (b.data.size() < 6) return;
      if (r.adr_mid() == 0x01) b.data[5] = static_cast<std::uint8_t>(posDecimals_);
      if (r.adr_mid() == 0x02) b.data[5] = static_cast<std::uint8_t>(timerDecimals_);
    });
  }

  // The point requests the amplifier received: (address high, count, first point byte).
  struct PointRequest {
    std::uint8_t kind, count, first;
  };
  // Filters the amplifier's request log down to one kind of point transfer. The check requests
  // that precede a transfer are left out, so the size of the result is the number of point blocks.
  static std::vector<PointRequest> PointRequests(std::uint8_t kind) {
    std::vector<PointRequest> out;
    for (const Bytes& r : Amp().Requests())
      if (r.size() >= 20 && r[16] == 0x07 && r[19] == kind) out.push_back({r[19], r[17], r[18]});
    return out;
  }
  static std::size_t CountRequests() { return Amp().RequestCount(); }

  // A point image of the first layout as the amplifier keeps it.
  static std::array<std::uint8_t, 16> Image1(std::uint8_t status, std::uint8_t pos_flag,
                                             std::array<std::uint8_t, 5> pos, std::uint8_t mcode) {
    // Starting from the default image keeps the speed and timer bytes valid. Only the status, the
    // position flag, the ten BCD position digits in bytes 2 to 6 and the M code in byte 15 are
    // replaced.
    auto img = emu::DefaultPointImage1();
    img[0] = status;
    img[1] = pos_flag;
    for (int i = 0; i < 5; ++i) img[2 + i] = pos[static_cast<std::size_t>(i)];
    img[15] = mcode;
    return img;
  }

  // A first-layout record that the write flow accepts: the amplifier's kind,
  // interface type and decimals.
  std::unique_ptr<SPrdPld_Data> WritableRecord() {
    auto rec = std::make_unique<SPrdPld_Data>();
    // EXPECT is used here because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(srvPrd_ItiDatFil_Rd(nullptr, *rec), 0);  // the initial data
    // These four fields are what the amplifier check compares before a write. If one differs, the
    // write ends with a status such as -10, -64 or -21 and sends no point.
    rec->ModelKind = 2;
    rec->AmpCode13 = 1;
    rec->StopPosDecimals = static_cast<std::uint16_t>(posDecimals_);
    rec->StopTimerDecimals = static_cast<std::uint16_t>(timerDecimals_);
    return rec;
  }
  // Edits point n, counted from 1, through the same call the editor uses, which also sets its Edit
  // flag. A failed ASSERT leaves only this helper, so the calling test goes on.
  static void Mark(SPrdPld_Data& rec, int n, double pos) {
    auto& p = rec.Points[n - 1];
    ASSERT_EQ(srvPrd_ItiDat_Chg(rec, n, 1, 2, pos, 1500.5, 1.25, 0x42, 1, 1), 0);
    // The plus makes a promoted copy, so the macro gets a plain number to compare and print and no
    // reference to the field in the record. The other checks of record fields do the same.
    EXPECT_EQ(+p.Edit, 1);
  }

  // A record's bytes without its progress cells, which belong to the flow.
  template <typename R>
  static std::string ContentBytes(const R& rec) {
    // Comparing the whole record as raw bytes also covers fields that no test names, including
    // ones added later. The 12 bytes from ProgressTotal on are cut out because a failed transfer
    // still moves them.
    std::string bytes(reinterpret_cast<const char*>(&rec), sizeof rec);
    bytes.erase(offsetof(R, ProgressTotal), 12);
    return bytes;
  }

  // What the amplifier answers for its decimal settings. WritableRecord copies them into the
  // record, so change them before making a record that is meant to match.
  int posDecimals_ = 3;
  int timerDecimals_ = 1;
};

TEST_F(PldTransferTest, ReadTakesEveryPointTwoPerRequest) {
  Amp().UpdateState([](emu::AmpState& s) {
    // Point 1: INC, CEND, M valid, MA; -123456.789 with 3 decimals; M code 0x42.
    s.points.first[0] = Image1(0x01 | 0x04 | 0x10 | 0x20, 0x31, {0x01, 0x23, 0x45, 0x67, 0x89}, 0x42);
    // Only the status byte changes and the rest of the image stays at its defaults. The read must
    // still give speed 0.01 and M code 255 for point 2, not the default 100.0, which shows that a
    // not-set point is not decoded.
    s.points.first[1][0] = emu::kPointNotSet;
    // The position flag claims no decimals, but the digits 999 must come out as 0.999, because the
    // three decimals read from the parameters decide.
    s.points.first[98] = Image1(0x00, 0x00, {0x00, 0x00, 0x00, 0x09, 0x99}, 0x07);
  });
  auto rec = std::make_unique<SPrdPld_Data>();
  PrdSetText(rec->Comment, "残るコメント");
  ASSERT_EQ(srvPrd_ItiDat_ComRd(nullptr, "1", *rec), 0);

  const auto reads = PointRequests(kRead1);
  // 99 points make 49 pairs and one single point, so 50 requests, the last with a count of 1.
  ASSERT_EQ(reads.size(), 50u);
  EXPECT_EQ(reads[0].count, 2);
  EXPECT_EQ(reads[0].first, 0x01);
  EXPECT_EQ(reads[5].first, 0x11) << "point numbers go as BCD";
  EXPECT_EQ(reads[49].count, 1);
  EXPECT_EQ(reads[49].first, 0x99);
  EXPECT_EQ(Onc_Net_State().open_count, 0) << "the flow closes what it opened";

  EXPECT_EQ(+rec->ModelKind, 2);
  EXPECT_EQ(+rec->AmpCode13, 1);
  EXPECT_EQ(rec->StopPosDecimals, 3);
  EXPECT_EQ(rec->StopTimerDecimals, 1);
  EXPECT_EQ(+rec->PointCount, 99);
  EXPECT_EQ(+rec->ItemCount, 10);
  EXPECT_EQ(rec->FixedCode, 3);
  EXPECT_EQ(rec->AmpCode5, Amp().State().sys_condition[3]);
  EXPECT_EQ(rec->MotorCode9, Amp().State().sys_condition[7]);
  EXPECT_STREQ(rec->Station, "000") << "a USB link reads through the direct row";
  EXPECT_STREQ(rec->FilePath, "");
  EXPECT_STREQ(rec->Comment, "残るコメント") << "the comment is the editor's";
  EXPECT_NE(std::string(rec->AmpName).find(" - "), std::string::npos) << "date and time of the read";
  EXPECT_EQ(rec->ProgressTotal, 99);
  EXPECT_EQ(rec->ProgressDone, 99);

  const auto& p1 = rec->Points[0];
  EXPECT_EQ(+p1.No, 1);
  // The status byte 0x35 splits into method 1 (0x01), step mode 2 (0x04, a field of two bits from
  // 0x02 up), M code valid (0x10) and output timing 1 (0x20).
  EXPECT_EQ(+p1.CmdMethod, 1);
  EXPECT_EQ(+p1.StepMode, 2);
  EXPECT_EQ(+p1.MEnable, 1);
  EXPECT_EQ(+p1.MOutTiming, 1);
  // The flag 0x31 gives three decimals and a minus sign, so the digits 0123456789 become
  // -123456.789.
  EXPECT_NEAR(p1.StopPos, -123456.789, 1e-6);
  EXPECT_DOUBLE_EQ(+p1.Speed, 100.0);
  EXPECT_EQ(+p1.MCode, 0x42);
  EXPECT_EQ(+p1.Error, 0);
  const auto& p2 = rec->Points[1];
  EXPECT_EQ(+p2.Error, OncSigned(kOncNotSet));
  EXPECT_EQ(+p2.CmdMethod, 1);
  EXPECT_EQ(+p2.MCode, 255);
  EXPECT_DOUBLE_EQ(+p2.Speed, 0.01);
  EXPECT_NEAR(rec->Points[98].StopPos, 0.999, 1e-9) << "the record's decimals, whatever the image's flag says";
  EXPECT_EQ(+rec->Points[98].No, 99);

  // Over a serial line the station text names the connection row.
  WriteSetup(1);
  ASSERT_EQ(srvPrd_ItiDat_ComRd(nullptr, "1", *rec), 0);
  EXPECT_STREQ(rec->Station, "001");
}

TEST_F(PldTransferTest, WriteSendsChangedPointsInBlocksAndReadsBack) {
  auto rec = WritableRecord();
  // Points 5, 6 and 7 are neighbours and 20 stands alone. A block holds at most two consecutive
  // points, so the write must go out as 5-6, 7 and 20.
  for (int n : {5, 6, 7, 20}) Mark(*rec, n, 1000.5 + n);
  Amp().ClearRequests();
  ASSERT_EQ(srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec), 0);
  const auto writes = PointRequests(kWrite1);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].count, 2);
  EXPECT_EQ(writes[0].first, 0x05);
  EXPECT_EQ(writes[1].count, 1);
  EXPECT_EQ(writes[1].first, 0x07);
  EXPECT_EQ(writes[2].count, 1);
  EXPECT_EQ(writes[2].first, 0x20);
  for (const auto& p : rec->Points) EXPECT_EQ(+p.Edit, 0) << p.No;
  EXPECT_EQ(rec->ProgressTotal, 4);
  EXPECT_EQ(rec->ProgressDone, 4);
  EXPECT_EQ(Onc_Net_State().open_count, 0);

  auto back = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDat_ComRd(nullptr, "1", *back), 0);
  for (int n : {5, 6, 7, 20}) {
    const auto& p = back->Points[n - 1];
    EXPECT_EQ(+p.CmdMethod, 1) << n;
    EXPECT_EQ(+p.StepMode, 2) << n;
    EXPECT_NEAR(p.StopPos, 1000.5 + n, 1e-9) << n;
    EXPECT_NEAR(p.Speed, 1500.5, 1e-9) << n;
    EXPECT_NEAR(p.StopTimer, 1.25, 1e-9) << n;
    EXPECT_EQ(+p.MCode, 0x42) << n;
    EXPECT_EQ(+p.MEnable, 1) << n;
    EXPECT_EQ(+p.MOutTiming, 1) << n;
  }
  // Index 7 is point 8, right after the last neighbour that was sent, so a block one point too
  // long would show here.
  EXPECT_DOUBLE_EQ(+back->Points[7].Speed, 100.0) << "a point not sent keeps the amplifier's value";

  // Send-all writes every point, two per request.
  Amp().ClearRequests();
  ASSERT_EQ(srvPrd_ItiDat_ComWt(nullptr, "1", 1, *rec), 0);
  // The Edit flags were all cleared by the write before, so the 50 requests come from the send-all
  // argument alone.
  EXPECT_EQ(PointRequests(kWrite1).size(), 50u);
  EXPECT_EQ(rec->ProgressDone, 99);
}

TEST_F(PldTransferTest, SecondLayoutRoundTrip) {
  AmplifierHoldsSecondLayout();
  posDecimals_ = 2;
  timerDecimals_ = 0;
  auto rec = std::make_unique<SPrdPldTq_Data>();
  ASSERT_EQ(srvPrd_ItiTqDat_ComRd(nullptr, "1", *rec), 0);
  // Fifteen pairs and a single point 31, which is why the last request starts at 0x31.
  EXPECT_EQ(PointRequests(kRead2).size(), 16u) << "31 points, two per request";
  EXPECT_EQ(PointRequests(kRead2).back().first, 0x31);
  EXPECT_EQ(+rec->ModelKind, 0);
  EXPECT_EQ(+rec->PointCount, 31);
  EXPECT_EQ(+rec->ItemCount, 12);
  EXPECT_DOUBLE_EQ(+rec->Points[30].AccelTime, 100.0);

  // Points 3 and 31 are the third and the last of the table and are not neighbours, so they need
  // two requests. Their values lie near the ends of the ranges, and 6.55 has two digits more than
  // the timer setting of 0.
  ASSERT_EQ(srvPrd_ItiTqDat_Chg(*rec, 3, 0, 1, -12.34, -250.5, 12345.6, 0.1, 6.55, 9, 1, 0), 0);
  ASSERT_EQ(srvPrd_ItiTqDat_Chg(*rec, 31, 1, 0, 99.99, 7999.99, 99999.9, 0, 0, 255, 0, 1), 0);
  Amp().ClearRequests();
  ASSERT_EQ(srvPrd_ItiTqDat_ComWt(nullptr, "1", 0, *rec), 0);
  ASSERT_EQ(PointRequests(kWrite2).size(), 2u);
  const auto stored = Amp().State().points.second[2];
  EXPECT_EQ(stored[0], 0x12) << "status: ABS, step mode 1, M code valid";
  EXPECT_EQ(stored[16], 0x10) << "acceleration time with one decimal";

  auto back = std::make_unique<SPrdPldTq_Data>();
  ASSERT_EQ(srvPrd_ItiTqDat_ComRd(nullptr, "1", *back), 0);
  const auto& p = back->Points[2];
  EXPECT_NEAR(p.StopPos, -12.34, 1e-9);
  EXPECT_NEAR(p.Speed, -250.5, 1e-9);
  EXPECT_NEAR(p.AccelTime, 12345.6, 1e-9);
  EXPECT_NEAR(p.DecelTime, 0.1, 1e-9);
  EXPECT_NEAR(p.StopTimer, 6.55, 1e-9);
  EXPECT_EQ(+p.MCode, 9);
  EXPECT_NEAR(back->Points[30].DecelTime, 0, 1e-9);
  EXPECT_NEAR(back->Points[30].Speed, 7999.99, 1e-9);
  EXPECT_EQ(+back->Points[30].MCode, 255);

  // The amplifier's not-set points come back with zero times.
  Amp().UpdateState([](emu::AmpState& s) { s.points.second[4][0] = emu::kPointNotSet; });
  ASSERT_EQ(srvPrd_ItiTqDat_ComRd(nullptr, "1", *back), 0);
  EXPECT_EQ(+back->Points[4].Error, OncSigned(kOncNotSet));
  EXPECT_EQ(+back->Points[4].AccelTime, 0);
}

TEST_F(PldTransferTest, RefusedPointIsRepeatedAloneAndTheFirstFailureIsReported) {
  auto rec = WritableRecord();
  for (int n : {5, 6, 20}) Mark(*rec, n, 1.0);
  // Block 5-6 holds one good and one bad point. The amplifier turns down the whole block, so the
  // flow repeats its points singly to find out which one is at fault, and point 5 still gets
  // through.
  Amp().UpdateState([](emu::AmpState& s) { s.points.refused = {6}; });
  Amp().ClearRequests();
  const OncStatus status = srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec);
  EXPECT_EQ(OncSigned(status), -27) << "the refusal, although the last block went through";

  const auto writes = PointRequests(kWrite1);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].count, 2);  // 5-6, refused
  EXPECT_EQ(writes[1].count, 1);  // 5 alone
  EXPECT_EQ(writes[1].first, 0x05);
  EXPECT_EQ(writes[2].first, 0x06);  // 6 alone, refused
  EXPECT_EQ(writes[3].first, 0x20);
  // A point loses its Edit flag only when the amplifier has accepted it. This is what makes
  // sending again after a failure cheap: the next call picks up point 6 alone.
  EXPECT_EQ(+rec->Points[4].Edit, 0);
  EXPECT_EQ(+rec->Points[4].Error, 0);
  EXPECT_EQ(+rec->Points[5].Edit, 1) << "the refused point is still to be sent";
  EXPECT_EQ(+rec->Points[5].Error, -27);
  EXPECT_EQ(+rec->Points[19].Edit, 0);

  // Sent again, only the pending point goes.
  Amp().UpdateState([](emu::AmpState& s) { s.points.refused.clear(); });
  Amp().ClearRequests();
  ASSERT_EQ(srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec), 0);
  ASSERT_EQ(PointRequests(kWrite1).size(), 1u);
  EXPECT_EQ(PointRequests(kWrite1)[0].first, 0x06);
  EXPECT_EQ(+rec->Points[5].Edit, 0);
}

TEST_F(PldTransferTest, DroppedLineEndsTheWriteAndKeepsWhatIsPending) {
  auto rec = WritableRecord();
  for (auto& p : rec->Points) p.Edit = 1;
  Amp().ClearRequests();
  // The check takes three requests; the line drops after ten blocks.
  emu::Fault drop;
  drop.kind = emu::FaultKind::kDrop;
  // Ten blocks of two points get through, so points 1 to 20 are confirmed and 21 to 99 are not.
  drop.after = 3 + 10;
  Amp().SetFault(drop);
  const OncStatus status = srvPrd_ItiDat_ComWt(nullptr, "1", 1, *rec);
  EXPECT_NE(status, 0);
  // A lost line must not be reported as -31, the status of a cancelled transfer.
  EXPECT_NE(OncSigned(status), -31);
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(+rec->Points[n - 1].Edit, 0) << n;
  for (int n = 21; n <= 99; ++n) EXPECT_NE(+rec->Points[n - 1].Edit, 0) << n << " was not confirmed";
  EXPECT_EQ(Onc_Net_State().open_count, 0);

}

// A read that fails half-way, by a dropped line or an answer the link refuses,
// or that the user cancels gives the caller's record back as it was: no
// half-read set passes for the amplifier's.
TEST_F(PldTransferTest, AFailedReadLeavesTheRecordAsItWas) {
  auto before = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(nullptr, *before), 0);
  PrdSetText(before->Station, "007");
  PrdSetText(before->Comment, "the caller's own\r\n");
  before->Points[0].MCode = 77;
  const std::string bytes = ContentBytes(*before);
  for (const char* fault : {"drop", "end-code:A0", "route-mismatch"}) {
    SCOPED_TRACE(fault);
    auto rec = std::make_unique<SPrdPld_Data>();
    // Every round starts from a fresh copy, so a record damaged by one fault cannot hide or cause
    // a failure in the next.
    rec->CopyContents(*before);
    // The amplifier check takes three requests; five blocks come through.
    Amp().SetFault(*emu::ParseFault(std::string(fault) + "@8"));
    EXPECT_NE(srvPrd_ItiDat_ComRd(nullptr, "1", *rec), 0);
    EXPECT_EQ(ContentBytes(*rec), bytes);
    Amp().SetFault(emu::Fault{});
    EXPECT_EQ(Onc_Net_State().open_count, 0);
  }
  auto tq = std::make_unique<SPrdPldTq_Data>();
  PrdSetText(tq->Comment, "the caller's own\r\n");
  tq->Points[30].AccelTime = 12.5;
  const std::string tqBytes = ContentBytes(*tq);
  AmplifierHoldsSecondLayout();
  emu::Fault drop;
  drop.kind = emu::FaultKind::kDrop;
  // Three check requests and two blocks, so four points of the second layout arrive before the
  // line drops.
  drop.after = 3 + 2;
  Amp().SetFault(drop);
  EXPECT_NE(srvPrd_ItiTqDat_ComRd(nullptr, "1", *tq), 0);
  EXPECT_EQ(ContentBytes(*tq), tqBytes);
}

// Cancelling works through a cell of the record that the flow looks at between requests. The
// emulator's request hook sets it in the middle of a transfer, which makes the moment of the
// cancel exact.
TEST_F(PldTransferTest, CancelHalfWay) {
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->Points[30].MCode = 77;
  SPrdPld_Data* target = rec.get();
  Amp().UpdateState([target](emu::AmpState& s) {
    s.points.on_request = [target](bool, int first, int) {
      // Requests start at points 1, 3, 5 and so on, so the one starting at 21 is the eleventh. It
      // still completes, which gives the progress of 22 points.
      if (first == 21) target->CancelRequest = OncSigned(kOncCancelled);  // the user presses cancel meanwhile
    };
  });
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComRd(nullptr, "1", *rec)), -31);
  EXPECT_EQ(PointRequests(kRead1).size(), 11u) << "the request in flight ends, no further one goes";
  EXPECT_EQ(rec->ProgressDone, 22);
  EXPECT_EQ(+rec->Points[19].No, 0) << "a cancelled read keeps none of its points";
  EXPECT_EQ(+rec->Points[30].MCode, 77);
  EXPECT_EQ(Onc_Net_State().open_count, 0);

  auto w = WritableRecord();
  for (auto& p : w->Points) p.Edit = 1;
  SPrdPld_Data* wt = w.get();
  // The new hook replaces the one that points at the read record. It reacts to writes only, and
  // block 41 is the 21st: points 1 to 40 are confirmed, 41 and 42 were sent but keep their Edit
  // flags.
  Amp().UpdateState([wt](emu::AmpState& s) {
    s.points.on_request = [wt](bool write, int first, int) {
      if (write && first == 41) wt->CancelRequest = OncSigned(kOncCancelled);
    };
  });
  Amp().ClearRequests();
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComWt(nullptr, "1", 1, *w)), -31);
  EXPECT_EQ(PointRequests(kWrite1).size(), 21u);
  EXPECT_EQ(+w->Points[39].Edit, 0);
  EXPECT_NE(+w->Points[40].Edit, 0) << "points of the cancelled block count as unconfirmed";
  EXPECT_NE(+w->Points[98].Edit, 0);
}

TEST_F(PldTransferTest, RangeChecksBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything. That is why
    // the NaN goes through a static variable.
    void (*change)(SPrdPldPoint_Data&, SPrdPld_Data&);
    bool passes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  static double gNan;
  gNan = nan;
  const std::vector<Case> cases = {
      {"method 1", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.CmdMethod = 1; }, true},
      {"method 2", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.CmdMethod = 2; }, false},
      {"method -1", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.CmdMethod = -1; }, false},
      {"step mode 3", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StepMode = 3; }, true},
      {"step mode 4", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StepMode = 4; }, false},
      {"position at the limit of 3 decimals",
       [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopPos = -2000000.0; }, true},
      {"position beyond it", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopPos = 2000000.001; }, false},
      {"position NaN", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopPos = gNan; }, false},
      {"speed 7999.99", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.Speed = -7999.99; }, true},
      {"speed 8000", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.Speed = 8000; }, false},
      {"timer 65.535 with one extra decimal", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopTimer = 65.535; },
       true},
      {"timer 65.536", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopTimer = 65.536; }, false},
      {"timer 655.35 with one extra decimal", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopTimer = 655.35; },
       false},
      {"negative timer", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.StopTimer = -0.001; }, false},
      {"M code -128", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MCode = -128; }, true},
      {"M code -129", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MCode = -129; }, false},
      {"M code 255", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MCode = 255; }, true},
      // One byte in the amplifier: 256 would arrive as 0.
      {"M code 256", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MCode = 256; }, false},
      {"M code 257", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MCode = 257; }, false},
      {"M valid 2", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MEnable = 2; }, false},
      {"timing 2", [](SPrdPldPoint_Data& p, SPrdPld_Data&) { p.MOutTiming = 2; }, false},
  };
  for (const auto& c : cases) {
    auto rec = WritableRecord();
    Mark(*rec, 3, 1.0);
    // Two points are marked but only point 7 is spoiled. Point 3 must stay free of an error, and
    // it is not sent either: one bad point stops the whole write.
    Mark(*rec, 7, 1.0);
    c.change(rec->Points[6], *rec);
    Amp().ClearRequests();
    const OncStatus status = srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec);
    if (c.passes) {
      EXPECT_EQ(status, 0) << c.what;
      EXPECT_EQ(+rec->Points[6].Edit, 0) << c.what;
    } else {
      EXPECT_EQ(OncSigned(status), -15) << c.what;
      EXPECT_EQ(+rec->Points[6].Error, -15) << c.what;
      EXPECT_EQ(+rec->Points[2].Error, 0) << c.what << ": only the point that failed";
      // The range check runs before the link is used at all, so not even the three requests of the
      // amplifier check are seen.
      EXPECT_EQ(CountRequests(), 0u) << c.what << ": no online command";
      EXPECT_EQ(rec->ProgressDone, -1) << c.what;
    }
  }
  // Points that are not sent are not checked.
  auto rec = WritableRecord();
  Mark(*rec, 3, 1.0);
  // Point 51 has no Edit flag, so its bad M code does not matter to a write of changed points
  // only.
  rec->Points[50].MCode = 999;
  EXPECT_EQ(srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec), 0);
  rec->Points[50].MCode = 999;
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComWt(nullptr, "1", 1, *rec)), -15) << "send-all checks them all";

  // The second layout checks its times.
  auto tq = std::make_unique<SPrdPldTq_Data>();
  tq->StopTimerDecimals = 0;
  // The range function is called directly here. The acceleration time stays at its highest
  // accepted value, 99999.9, so both refusals come from the deceleration time.
  SPrdPldTqPoint_Data p{};
  p.Speed = 1;
  p.AccelTime = 99999.9;
  EXPECT_EQ(PrdPldTq_Range_Chk(*tq, p), 0);
  p.DecelTime = 100000;
  EXPECT_EQ(PrdPldTq_Range_Chk(*tq, p), -15);
  p.DecelTime = -0.1;
  EXPECT_EQ(PrdPldTq_Range_Chk(*tq, p), -15);
}

TEST_F(PldTransferTest, TheAmplifierCheckRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    int b3, b13, b14;
    void (*edit)(SPrdPld_Data&);
    int status;
  };
  // Each row gives condition bytes 3, 13 and 14, an optional change to a record that would
  // otherwise match, and the expected status. A row without a change tests the amplifier's side,
  // one with a change the record's side.
  const Case cases[] = {
      {"LIN with the record's interface", 2, 1, 0, nullptr, 0},
      {"LIN on a bus: kind 4 against a record of kind 2", 4, 1, 0, nullptr, -10},
      {"a VEL that holds the first layout counts as LIN", 0, 0, 0x04, nullptr, 0},
      {"a VEL without it", 0, 0, 0x00, nullptr, -66},
      {"ROR", 1, 1, 0, nullptr, -66},
      {"record of another kind", 2, 1, 0, [](SPrdPld_Data& r) { r.ModelKind = 0; }, -10},
      {"interface 0", 2, 0, 0, nullptr, -63},
      {"interface 2", 2, 2, 0, nullptr, -72},
      {"interface 3", 2, 3, 0, nullptr, -73},
      {"interface 7", 2, 7, 0, nullptr, -65},
      {"interface 1 against a record of 0", 2, 1, 0, [](SPrdPld_Data& r) { r.AmpCode13 = 0; }, -64},
      {"other position decimals", 2, 1, 0, [](SPrdPld_Data& r) { r.StopPosDecimals = 2; }, -21},
      {"other timer decimals", 2, 1, 0, [](SPrdPld_Data& r) { r.StopTimerDecimals = 0; }, -21},
  };
  for (const auto& c : cases) {
    Condition(c.b3, c.b13, c.b14);
    auto rec = WritableRecord();
    Mark(*rec, 10, 1.0);
    if (c.edit) c.edit(*rec);
    Amp().ClearRequests();
    EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec)), c.status) << c.what;
    if (c.status != 0) {
      EXPECT_TRUE(PointRequests(kWrite1).empty()) << c.what << ": nothing sent";
      // A refusal must leave the point marked, or the user's change would be taken for sent.
      EXPECT_EQ(+rec->Points[9].Edit, 1) << c.what;
    }
    EXPECT_EQ(Onc_Net_State().open_count, 0) << c.what;
  }

  // The second layout: only a VEL without the first layout's bit, of the record's kind.
  Condition(2, 1, 0);
  auto tq = std::make_unique<SPrdPldTq_Data>();
  // A wrong layout gives -67 from the second-layout calls and -66 from the first-layout ones.
  EXPECT_EQ(OncSigned(srvPrd_ItiTqDat_ComRd(nullptr, "1", *tq)), -67);
  EXPECT_EQ(tq->ProgressDone, -1);
  Condition(0, 0, 0x04);
  EXPECT_EQ(OncSigned(srvPrd_ItiTqDat_ComRd(nullptr, "1", *tq)), -67);
  Condition(0, 0, 0);
  tq->ModelKind = 2;
  tq->PointCount = 31;
  tq->Points[0].Edit = 1;
  tq->Points[0].Speed = 1;
  EXPECT_EQ(OncSigned(srvPrd_ItiTqDat_ComWt(nullptr, "1", 0, *tq)), -67) << "kind differs on a write";
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComRd(nullptr, "1", *WritableRecord())), -66) << "first layout on this one";

  // An amplifier of another series, and an unused station row.
  Condition(2, 1, 0);
  // Index 2 is condition byte 4. The value is put back to 0x70 below, so that the next status can
  // only come from the connection file.
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[2] = 0x31; });
  auto rec = WritableRecord();
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComRd(nullptr, "1", *rec)), -22);
  Amp().UpdateState([](emu::AmpState& s) { s.sys_condition[2] = 0x70; });
  // Apart from the names, only the number in the header differs from the file of SetUp: 3 instead
  // of 1. The read of station 1 then ends with -19 before any request.
  Write("V9_SERVO.CON", "SERVO,3\n31\n000,0,direct\n001,1,a\n002,0,b\n999,0,\n");
  Amp().ClearRequests();
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComRd(nullptr, "1", *rec)), -19);
  EXPECT_EQ(CountRequests(), 0u);
}

// The point read once took its row with atoi and any row's station: a text
// that names no row read row 0, and an unused row sent to station 999.
TEST_F(PldTransferTest, APointReadOfNoRowOrAnUnusedRowSendsNothing) {
  Write("V9_SERVO.CON", "SERVO,1\n31\n000,0,direct\n001,1,a\n999,0,\n");
  // The AmpRd and AmpWt functions work on a link that is already open, unlike ComRd and ComWt, so
  // the test opens and closes it itself. The log is cleared after opening, so only the point reads
  // count.
  ASSERT_EQ(srvPrd_Onc_Net_Open(), 0);
  Amp().ClearRequests();
  auto rec = WritableRecord();
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_AmpRd("1x", *rec)), -1);
  // Row 2 is the closing 999 line, since rows are counted from 0 by position and not by their
  // number.
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_AmpRd("2", *rec)), -19);
  Onc_Net_Close();
  EXPECT_EQ(CountRequests(), 0u);
}

// Over USB the read looks up row 0, the third line of the connection file.
// The file a new program folder gets has a row there (it once had the heading
// "No,Flag,Name", and the read failed).
TEST_F(PldTransferTest, AReadOverUsbTakesRowZeroOfTheInstalledConnectionFile) {
  std::string installed;
  ASSERT_TRUE(win::ReadFile(std::string(v9test::DefaultsDir()) + "/V9_SERVO.CON", installed));
  Write("V9_SERVO.CON", installed);
  WriteSetup(0);
  auto rec = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDat_ComRd(nullptr, "0", *rec), 0);
  EXPECT_EQ(PointRequests(kRead1).size(), 50u);
  EXPECT_EQ(std::string(rec->Station), "000");
}

TEST_F(PldTransferTest, NothingToSendOpensNoLink) {
  auto rec = WritableRecord();
  Amp().ClearRequests();
  // No point is marked and send-all is off, so the flow stops with -69 before it opens the link.
  EXPECT_EQ(OncSigned(srvPrd_ItiDat_ComWt(nullptr, "1", 0, *rec)), -69);
  EXPECT_EQ(CountRequests(), 0u);
  EXPECT_EQ(rec->ProgressDone, -1);
}

TEST_F(PldTransferTest, DecimalSettingsAlone) {
  // 9 is a value the call never returns, so it shows whether an output was written.
  std::uint16_t pos = 9, timer = 9;
  ASSERT_EQ(srvPrd_ItiAtt_AmpRd("1", pos, timer), 0);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(timer, 1);
  // The timer setting of 2 is out of range as well, and both outputs fall back to 0 while the
  // status stays 0.
  posDecimals_ = 7;  // out of range: none
  timerDecimals_ = 2;
  ASSERT_EQ(srvPrd_ItiAtt_AmpRd("1", pos, timer), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(timer, 0);
  // Its own kind check: a VEL without the first layout counts, ROR does not.
  Condition(0, 0, 0);
  EXPECT_EQ(srvPrd_ItiAtt_AmpRd("1", pos, timer), 0);
  Condition(1, 0, 0);
  pos = timer = 9;
  EXPECT_EQ(OncSigned(srvPrd_ItiAtt_AmpRd("1", pos, timer)), -66);
  EXPECT_EQ(pos, 9) << "outputs untouched on failure";
  EXPECT_EQ(Onc_Net_State().open_count, 0);

  // Without definition tables the parameters cannot be found: 1, before any request.
  std::filesystem::remove_all(Path("RSC"));
  std::filesystem::create_directories(Path("RSC"));
  InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");
  Amp().ClearRequests();
  // The amplifier is still set to the kind that gives -66, so a result of 1 also shows that the
  // parameter lookup comes before the kind check.
  EXPECT_EQ(srvPrd_ItiAtt_AmpRd("1", pos, timer), 1);
  EXPECT_EQ(CountRequests(), 0u);
}

TEST_F(PldTransferTest, PointWhoseImageCannotBeMadeIsNotSent) {
  auto rec = WritableRecord();
  for (int n : {4, 5, 6}) Mark(*rec, n, 1.0);
  // ComWt would refuse this value in its range check and send nothing. Calling AmpWt directly
  // skips that check and reaches the failure in the conversion itself.
  rec->Points[4].StopPos = 1e12;  // no 10-digit value holds it
  // AmpWt counts on from the value it finds, so the test sets the start. The end value of 3
  // includes the skipped point.
  rec->ProgressDone = 0;
  ASSERT_EQ(srvPrd_Onc_Net_Open(), 0);
  Amp().ClearRequests();
  const OncStatus status = srvPrd_ItiDat_AmpWt("1", 0, *rec);
  Onc_Net_Close();
  EXPECT_EQ(OncSigned(status), -15) << "the conversion's status";
  const auto writes = PointRequests(kWrite1);
  ASSERT_EQ(writes.size(), 2u) << "4 alone before the point that is skipped, then 6";
  EXPECT_EQ(writes[0].first, 0x04);
  EXPECT_EQ(writes[0].count, 1);
  EXPECT_EQ(writes[1].first, 0x06);
  EXPECT_EQ(+rec->Points[4].Edit, 1);
  EXPECT_EQ(+rec->Points[4].Error, -15);
  EXPECT_EQ(+rec->Points[3].Edit, 0);
  EXPECT_EQ(+rec->Points[5].Edit, 0);
  EXPECT_EQ(rec->ProgressDone, 3);
}

TEST_F(PldTransferTest, WithoutAStationTheFilesAreUsed) {
  auto rec = WritableRecord();
  Mark(*rec, 2, 5.5);
  // A null or empty station selects the file instead of the link. The Edit flags are cleared just
  // as after a transfer.
  ASSERT_EQ(srvPrd_ItiDat_ComWt(Path("x.V9L").c_str(), nullptr, 1, *rec), 0);
  EXPECT_EQ(+rec->Points[1].Edit, 0);
  EXPECT_EQ(rec->ProgressTotal, 99);
  auto back = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDat_ComRd(Path("x.V9L").c_str(), "", *back), 0);
  EXPECT_NEAR(back->Points[1].StopPos, 5.5, 1e-9);
  // With neither a file nor a station the record gets the initial data, whose station text is "0"
  // and not a three-digit row number.
  ASSERT_EQ(srvPrd_ItiDat_ComRd(nullptr, nullptr, *back), 0);
  EXPECT_STREQ(back->Station, "0") << "the initial data";
  EXPECT_EQ(CountRequests(), 0u);
}

TEST_F(PldTransferTest, EmulatedPointsRefuseWhatNoAmplifierTakes) {
  ASSERT_EQ(srvPrd_Onc_Net_Open(), 0);
  std::uint8_t answer[100] = {};
  // Points beyond the table.
  ASSERT_EQ(Onc_PlaceDat_Rd2(1, 2, 0x99, sizeof answer, answer), 0);
  EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(answer)), -27);
  ASSERT_EQ(Onc_PlaceDat_Rd3(1, 1, 0x32, sizeof answer, answer), 0);
  EXPECT_EQ(OncSigned(srvPrd_Onc_STR_ERR_Chk(answer)), -27);
  ASSERT_EQ(Onc_PlaceDat_Rd3(1, 1, 0x31, sizeof answer, answer), 0);
  EXPECT_EQ(srvPrd_Onc_STR_ERR_Chk(answer), 0);
  // An image that is no BCD, or that says "not set", changes nothing.
  auto img = emu::DefaultPointImage1();
  // The low half of 0x4A is no decimal digit, so the position bytes are no valid BCD.
  img[3] = 0x4A;
  std::uint16_t str = 0;
  ASSERT_EQ(Onc_PlaceDat_Wt2(1, 1, 0x10, 16, img.data(), &str), 0);
  // Bit 0x40 of the returned status marks a refused write; it must be clear after the good one
  // below.
  EXPECT_NE(str & 0x40, 0);
  img = emu::DefaultPointImage1();
  img[0] = emu::kPointNotSet;
  ASSERT_EQ(Onc_PlaceDat_Wt2(1, 1, 0x10, 16, img.data(), &str), 0);
  EXPECT_NE(str & 0x40, 0);
  // The point number 0x10 is BCD for ten, hence index 9. The image is compared before the good
  // write, so it shows that both refused writes left the point alone.
  EXPECT_EQ(Amp().State().points.first[9], emu::DefaultPointImage1());
  img[0] = 0x01;
  ASSERT_EQ(Onc_PlaceDat_Wt2(1, 1, 0x10, 16, img.data(), &str), 0);
  EXPECT_EQ(str & 0x40, 0);
  EXPECT_EQ(Amp().State().points.first[9][0], 0x01);
  Onc_Net_Close();
}

}  // namespace
