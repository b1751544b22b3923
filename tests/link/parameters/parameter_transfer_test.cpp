// Parameter sets to and from the emulated amplifier, over the real link: the
// setup and connection files, link open and close, the command functions, the
// transaction and the communication library to the built-in emulator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/line_pacing.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_file.h"
#include "link/parameters/parameter_transfer.h"
#include "tests/link/packed.h"
#include "tests/link/parameters/parameter_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A parameter request as the amplifier received it.
struct ParaRequest {
  std::uint8_t command = 0;  // 0x50 read, 0x51 write
  bool table = false;        // a table read
  int first = 0;             // parameter number
  int count = 0;
  int in_group = 0;
};

// Each nibble is one decimal digit, so 0x21 gives 2 * 10 + 1 = 21. The nibbles are not checked: a
// byte that is not BCD still yields a number.
int FromBcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// Recognises a parameter request by its command and kind bytes. A request that is too short, or
// has another command or kind, gives nullopt, which lets callers run it over all recorded traffic.
std::optional<ParaRequest> AsParaRequest(const Bytes& r) {
  if (r.size() < 20) return std::nullopt;
  const std::uint8_t command = r[10], kind = r[16];
  if (command != 0x50 && command != 0x51) return std::nullopt;
  // The high nibble of the kind tells values (2) from the table (3), and the low nibble is the
  // wire group, 1 to 7, in both. So 0x23 and 0x33 are the value and table reads of the same group.
  const bool table = kind >= 0x31 && kind <= 0x37;
  if (!table && !(kind >= 0x21 && kind <= 0x27)) return std::nullopt;
  ParaRequest p;
  p.command = command;
  p.table = table;
  p.count = FromBcd(r[17]);
  p.in_group = FromBcd(r[18]);
  // The wire group is not simply the run of 99 a parameter lies in: parameter 300 is in the fourth
  // run but travels as group 5. The emulator's own mapping is therefore used instead of
  // arithmetic.
  p.first = emu::ParamNumber(kind & 0x0F, p.in_group);
  return p;
}

// Gives each test a fresh emulated amplifier and the files the link reads when it opens. The
// helpers look at both ends of a transfer: P() at the set in memory, AmpValue() and Writes() at
// what the amplifier holds and received.
class ParaTransferTest : public ParaFolderTest {
 protected:
  void SetUp() override {
    ParaFolderTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    // The emulator lives in the process and outlasts a single test, so values, faults and recorded
    // requests of an earlier test must not leak into this one.
    Amp().Reset();
    // A serial link without a device (the built-in emulator), direct, one retry.
    Setup(1, 0);
    // The station argument of the transfer calls picks a row here, not a station number: "1" is
    // station 001, "2" the unused row 999, "3" station 005.
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n999,0,\n005,0,five\n");
  }
  void TearDown() override {
    // The link state is global too, so it is dropped before the emulator is reset and before the
    // base class clears up its folder.
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    ParaFolderTest::TearDown();
  }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }

  // The setup file: medium (0 USB, 1 serial), route kind.
  void Setup(int medium, int route) {
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n" + std::to_string(medium) +
                              "\n" + std::to_string(route) + "\n1,254,0,0\n\n\n0\n0\n");
  }

  // The amplifier's value of parameter n, as it shows it.
  static double AmpValue(int n) {
    // Works on a copy of the state, so looking at a value cannot change the amplifier.
    emu::AmpState s = Amp().State();
    const auto v = emu::ParamValue(s, n);
    // NaN compares unequal to everything, itself included, so an EXPECT_EQ on a parameter the
    // amplifier lacks fails instead of passing by chance.
    return v ? *v : std::nan("");
  }
  static void SetAmpValue(int n, double v) {
    // The ASSERT leaves only the lambda. A refused value is recorded as a failure, but the test
    // body goes on.
    Amp().UpdateState([&](emu::AmpState& s) { ASSERT_TRUE(emu::SetParamValue(s, n, v)); });
  }
  static void ChangeAmp(const std::function<void(emu::AmpState&)>& f) {
    Amp().UpdateState([&](emu::AmpState& s) {
      // The parameters are loaded before f runs, because f may index s.params.cells directly.
      // Cells count from 0, so parameter n is cells[n - 1], and they hold raw digits without the
      // decimal point.
      emu::LoadParams(s);
      f(s);
    });
  }

  // Keeps the order in which the requests arrived, which the block and ordering checks depend on.
  // Tests call ClearRequests() just before the transfer they examine, or the requests of an
  // earlier ReadAll() would be counted as well.
  static std::vector<ParaRequest> ParaRequests() {
    std::vector<ParaRequest> out;
    for (const Bytes& r : Amp().Requests())
      if (auto p = AsParaRequest(r)) out.push_back(*p);
    return out;
  }
  static std::vector<ParaRequest> Writes() {
    std::vector<ParaRequest> out;
    for (const ParaRequest& p : ParaRequests())
      if (p.command == 0x51) out.push_back(p);
    return out;
  }

  // A set read from the amplifier (all 693).
  std::unique_ptr<SPrdNewPara_Data> ReadAll() {
    auto set = NewSet();
    set->ProgressTotal = 693;
    // EXPECT is used because ASSERT needs a function that returns void. After a failed read the
    // caller still gets the set, and its own checks then fail too.
    EXPECT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 0), 0);
    return set;
  }

  // Parameter numbers start at 1 and the array at 0. The number is not checked, so n must lie
  // within 1 to 693.
  static SPrdParaItem_Data& P(SPrdNewPara_Data& set, int n) { return set.Items[n - 1]; }

  // Changes parameter n as the editor does, to its minimum (its maximum when it
  // is there already); the new value.
  static double Change(SPrdNewPara_Data& set, int n) {
    const SPrdParaItem_Data& r = P(set, n);
    // The new value is worked out before the call, since r refers to the very record that the call
    // changes.
    const double v = r.Value != r.Min ? r.Min : r.Max;
    EXPECT_EQ(srvPrd_NewPara_Dat_Chg(&set, n, v), 0) << n;
    return v;
  }

  // Parameters the amplifier has.
  static int AmpDefined() {
    emu::AmpState s = Amp().State();
    int n = 0;
    // has_value() adds 0 or 1, so n ends as the number of parameters present.
    for (int k = 1; k <= 693; ++k) n += emu::ParamValue(s, k).has_value();
    return n;
  }

  // The bytes of two sets apart from their progress cells.
  static bool SameSet(const SPrdNewPara_Data& a, const SPrdNewPara_Data& b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    // The bytes from ProgressTotal up to PageGroup are skipped: the tests set the progress anew
    // before a transfer and a failed one leaves -1 there, so they differ even when no parameter
    // changed. The comparison ends with the 260 bytes of SparePath.
    const std::size_t cells = offsetof(SPrdNewPara_Data, ProgressTotal);
    const std::size_t after = offsetof(SPrdNewPara_Data, PageGroup);
    return std::memcmp(pa, pb, cells) == 0 &&
           std::memcmp(pa + after, pb + after, offsetof(SPrdNewPara_Data, SparePath) + 260 - after) == 0;
  }
};

// ---- Read ------------------------------------------------------------------------

TEST_F(ParaTransferTest, FullReadTakesEveryValueAttributeAndLimitInBlocksWithinTheGroups) {
  SetAmpValue(5, 3);      // group 1
  SetAmpValue(150, 12);   // group 2
  SetAmpValue(300, 1);    // group 5 on the wire
  SetAmpValue(600, 0x1234);  // group 7, hexadecimal
  Amp().ClearRequests();
  auto set = ReadAll();
  EXPECT_EQ(set->ProgressTotal, 693);
  EXPECT_EQ(set->ProgressDone, 693);
  EXPECT_STREQ(set->Station, "001");
  EXPECT_EQ(ByValue(set->ModelKind), 0);
  EXPECT_EQ(set->MotorCode9, 0x04);
  EXPECT_EQ(set->AmpCode13, 0);
  EXPECT_NE(set->AmpName[0], 0);  // the date and time of the read

  int defined = 0;
  for (int n = 1; n <= 693; ++n) {
    const SPrdParaItem_Data& r = P(*set, n);
    // A zero attribute marks a number without a parameter in this model's table. Its record
    // carries no value to compare.
    if (r.Attr == 0) continue;
    ++defined;
    EXPECT_EQ(ByValue(r.Value), AmpValue(n)) << n;
    EXPECT_EQ(ByValue(r.Error), 0) << n;
  }
  EXPECT_EQ(defined, AmpDefined());
  // Guards the comparison above, which would also hold if both sides had found nothing.
  EXPECT_GT(defined, 500);
  EXPECT_EQ(ByValue(P(*set, 5).Value), 3);
  EXPECT_EQ(ByValue(P(*set, 600).Value), 0x1234);

  // Each defined parameter once, values before the table, at most 4 a block,
  // never across the end of a group.
  std::set<int> read;
  const auto requests = ParaRequests();
  ASSERT_FALSE(requests.empty());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const ParaRequest& p = requests[i];
    EXPECT_EQ(p.command, 0x50);
    EXPECT_GE(p.count, 1);
    EXPECT_LE(p.count, 4);
    EXPECT_LE(p.in_group + p.count - 1, 99);
    // Both ends of the block must fall in the same run of 99. Parameters 96 to 99 give 95 / 99 = 0
    // and 98 / 99 = 0, while 97 to 100 would give 0 and 99 / 99 = 1.
    EXPECT_EQ((p.first - 1) / 99, (p.first + p.count - 2) / 99) << p.first;
    // A table read follows directly on the value read of the same first parameter. It is left out
    // of the count below, which would otherwise see its parameters twice.
    if (p.table) {
      ASSERT_GT(i, 0u);
      EXPECT_FALSE(requests[i - 1].table);
      EXPECT_EQ(requests[i - 1].first, p.first);
      continue;
    }
    // insert().second is false for a number already in the set, so a parameter read twice fails
    // here. The size check afterwards catches missing ones.
    for (int k = p.first; k < p.first + p.count; ++k) EXPECT_TRUE(read.insert(k).second) << k;
  }
  EXPECT_EQ(read.size(), static_cast<std::size_t>(defined));
  // Every opened link must be closed again; a count left above zero means a path returned without
  // closing.
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

TEST_F(ParaTransferTest, TheAmplifiersAttributesAndLimitsComeUpTo495AndTheTablesAfter) {
  ChangeAmp([](emu::AmpState& s) {
    // The cell holds digits, so with two decimals 7700 is a maximum of 77.00, the value expected
    // in the set.
    s.params.cells[20 - 1].max = 7700;  // parameter 20 (two decimals): the amplifier's own maximum
    s.params.cells[20 - 1].attr |= 0x0060;  // bits the amplifier keeps to itself
    s.params.cells[500 - 1].max = 150;  // beyond 495 the table's limits hold
  });
  auto set = ReadAll();
  EXPECT_EQ(ByValue(P(*set, 20).Max), 77);
  // The two bits set above must be masked out on the way into the set.
  EXPECT_EQ(P(*set, 20).Attr & 0x0060, 0);
  EXPECT_EQ(ByValue(P(*set, 500).Max), 200);
}

TEST_F(ParaTransferTest, AValueTheAmplifierHasNotSetTakesTheInitialValueOrZero) {
  ChangeAmp([](emu::AmpState& s) {
    // The cell keeps a value of 9 but counts as not set, so the 9 must not show up in the set.
    s.params.cells[3 - 1].set = false;
    s.params.cells[3 - 1].value = 9;
    s.params.cells[500 - 1].set = false;
  });
  auto set = ReadAll();
  // The read as a whole succeeds; only the records concerned carry -25. FirstError then reports
  // the lowest such number, 3, and not 500.
  EXPECT_EQ(ByValue(P(*set, 3).Error), -25);
  EXPECT_EQ(ByValue(P(*set, 3).Value), ByValue(P(*set, 3).Initial));
  EXPECT_EQ(P(*set, 500).Error, -25);
  EXPECT_EQ(P(*set, 500).Value, 0);
  EXPECT_EQ(srvPrd_NewPara_FirstError(set.get()), 3);
}

TEST_F(ParaTransferTest, PositionValuesFollowTheAmplifiersDecimalPoint) {
  // PA2 01 (100) sets three decimals; PA2 08 (107) is a position value.
  ChangeAmp([](emu::AmpState& s) { s.params.cells[100 - 1].value = 3; });
  SetAmpValue(107, 12.345);
  auto set = ReadAll();
  EXPECT_EQ(PrdParaAttrDecimals(P(*set, 107).Attr), 3);
  // With three decimals the digits 12345 stand for 12.345. A set that kept the table's own
  // decimals would show another value for the same digits.
  EXPECT_DOUBLE_EQ(P(*set, 107).Value, 12.345);
  EXPECT_DOUBLE_EQ(P(*set, 107).Max, 2000000.0);  // the digits stay, the point moves
  // And back: the amplifier takes the digits it sent.
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 107, 1.5), 0);
  set->ProgressTotal = 693;
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), 0);
  EXPECT_DOUBLE_EQ(AmpValue(107), 1.5);
}

TEST_F(ParaTransferTest, FirstAndLastCountLastMinusFirstFromParameterOne) {
  auto set = NewSet();
  // Last is exclusive: 99 - 1 = 98 parameters are read, starting at 1.
  ASSERT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 1, 99, 0, 0), 0);
  int highest = 0;
  for (const ParaRequest& p : ParaRequests()) highest = std::max(highest, p.first + p.count - 1);
  EXPECT_EQ(highest, 98);  // first 1, last 99: parameters 1 to 98
  // Without a count or a total the editor's groups are read: four, or seven with Scp.
  for (const auto& [scp, expected] : {std::pair{0, 396}, std::pair{1, 693}}) {
    Write("Motiq.INI", "[Motiq]\r\nScp=" + std::to_string(scp) + "\r\n");
    Amp().ClearRequests();
    auto fresh = NewSet();
    ASSERT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, fresh.get(), 0, 0, 0, 0), 0);
    highest = 0;
    for (const ParaRequest& p : ParaRequests()) highest = std::max(highest, p.first + p.count - 1);
    EXPECT_LE(highest, expected);
    // The highest number requested may fall short of the total, since undefined parameters at the
    // end are not asked for. Lying within the last 99 proves that the last group was reached; the
    // progress runs to the full total all the same.
    EXPECT_GT(highest, expected - 99);
    EXPECT_EQ(fresh->ProgressTotal, expected);
    EXPECT_EQ(fresh->ProgressDone, expected);
  }
}

TEST_F(ParaTransferTest, AnEditedOnlyReadAsksForTheEditedParametersAndAGapSplitsTheBlock) {
  auto set = ReadAll();
  for (int n = 1; n <= 693; ++n) P(*set, n).Edited = 0;
  // Parameter 12 is left out on purpose. 10 to 14 would span two blocks of at most four anyway,
  // but the gap must end the first block after 11.
  for (int n : {10, 11, 13, 14, 300}) P(*set, n).Edited = 1;
  SetAmpValue(11, 2);
  SetAmpValue(12, 3);  // not asked for
  Amp().ClearRequests();
  set->ProgressTotal = 693;
  set->ProgressDone = 0;
  ASSERT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 1, 0), 0);
  std::vector<std::pair<int, int>> values;
  for (const ParaRequest& p : ParaRequests())
    if (!p.table) values.emplace_back(p.first, p.count);
  EXPECT_EQ(values, (std::vector<std::pair<int, int>>{{10, 2}, {13, 2}, {300, 1}}));
  EXPECT_EQ(ByValue(P(*set, 11).Value), 2);
  // The amplifier holds 3 for parameter 12, so a 3 here would mean that a block had run across the
  // gap.
  EXPECT_NE(P(*set, 12).Value, 3);
  EXPECT_EQ(P(*set, 11).Edited, 1);  // the flags stay
  EXPECT_EQ(set->ProgressDone, 693);  // the dialog ends although few were read
}

TEST_F(ParaTransferTest, ADirectUsbLinkReadsLargeBlocksWithoutAConnectionRow) {
  Setup(0, 0);
  // The connection file's third header line is no station row: a USB read needs none.
  auto set = NewSet();
  set->ProgressTotal = 693;
  ASSERT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 1), 0);
  EXPECT_STREQ(set->Station, "000");
  int largest = 0;
  for (const ParaRequest& p : ParaRequests()) {
    largest = std::max(largest, p.count);
    // Larger blocks must still end with their group, just as the blocks of four on the serial line
    // do.
    EXPECT_LE(p.in_group + p.count - 1, 99);
  }
  // 21 parameters a block here, against the limit of 4 on the serial line.
  EXPECT_EQ(largest, 21);
  EXPECT_EQ(ByValue(P(*set, 1).Value), AmpValue(1));
}

TEST_F(ParaTransferTest, StationRowsAndAmplifierChecks) {
  auto set = NewSet();
  set->ProgressTotal = 693;
  // The row is looked up before the link is used, so an unused one fails with -19 without a single
  // request.
  EXPECT_EQ(srvPrd_NewPara_ComRd(nullptr, "2", 0, set.get(), 0, 0, 0, 0), -19);  // unused row
  EXPECT_EQ(set->ProgressDone, -1);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // Row 3 is station 5; a line with one amplifier answers whatever station is named.
  ASSERT_EQ(srvPrd_NewPara_ComRd(nullptr, "3", 0, set.get(), 0, 0, 0, 0), 0);
  EXPECT_STREQ(set->Station, "005");
}

TEST_F(ParaTransferTest, AnAmplifierOfAnotherSeriesIsRefusedAndTheSetStaysAsItWas) {
  auto set = ReadAll();
  const auto before = std::make_unique<SPrdNewPara_Data>(*set);
  ChangeAmp([](emu::AmpState& s) {
    s.ConditionByte(qli_rec::kCondSeries) = 0x30;  // without the series flag
    s.ConditionByte(qli_rec::kCondSeriesFlag) = 0x00;
  });
  SetAmpValue(5, 4);
  Amp().ClearRequests();
  set->ProgressTotal = 693;
  set->ProgressDone = 0;
  EXPECT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 0), -22);
  // The check of the series comes before the parameter reads, so no value has arrived that could
  // have touched the set.
  EXPECT_TRUE(SameSet(*set, *before));
  EXPECT_EQ(set->ProgressDone, -1);
  EXPECT_TRUE(ParaRequests().empty());
  // Without an edited parameter the write would end with -69 before it reached the amplifier. The
  // value must also lie within its limits, or -15 would come first.
  P(*set, 5).Value = 4;
  P(*set, 5).Edited = 1;
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -22);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

TEST_F(ParaTransferTest, TheParametersFollowTheAmplifiersModelKindAndMotor) {
  ChangeAmp([](emu::AmpState& s) {
    // The two condition bytes choose the parameter table: kind 2 with motor 1 leads to V9_SDP21,
    // in the set as well as in the emulator.
    s.sys_condition[1] = 2;   // LIN
    s.sys_condition[11] = 1;  // motor type 1
  });
  auto set = ReadAll();
  EXPECT_EQ(ByValue(set->ModelKind), 2);
  EXPECT_EQ(set->AmpCode13, 1);
  EXPECT_NE(PrdGetText(set->TablePath).find("V9_SDP21"), std::string::npos);
  emu::AmpState s = Amp().State();
  EXPECT_NE(s.params.table.find("V9_SDP21"), std::string::npos);
  // Holds in both directions: a parameter the amplifier lacks must be undefined in the set, and
  // one it has must be defined.
  for (int n = 1; n <= 495; ++n) EXPECT_EQ(P(*set, n).Attr != 0, emu::ParamValue(s, n).has_value()) << n;
}

// ---- Cancel and failures -------------------------------------------------------------

TEST_F(ParaTransferTest, ACancelHalfWayStopsAtTheNextBlockAndLeavesTheSetAsItWas) {
  auto set = ReadAll();
  ChangeAmp([](emu::AmpState& s) {
    // Every value is moved to its maximum after the first read, so values taken over from the
    // cancelled read would show up in the comparison.
    for (emu::ParamCell& c : s.params.cells) c.value = c.max;
  });
  const auto before = std::make_unique<SPrdNewPara_Data>(*set);
  // The dialog's cancel, from another thread (the emulator's), while group 3
  // is on the line.
  SPrdNewPara_Data* target = set.get();
  int doneThen = -2, totalThen = -2;
  Amp().SetHandler(emu::kCmdRead, 0x23, 0x00,
                   [&, target](emu::AmpState& s, const emu::Request& r, emu::AnswerBody& b) {
                     doneThen = target->ProgressDone;
                     totalThen = target->ProgressTotal;
                     target->CancelRequest = -31;
                     // The request is still answered normally after the cancel is set. The block
                     // on the line therefore completes, and the transfer must stop by itself
                     // before the next one.
                     emu::ParamValueRead(s, r, b);
                   });
  Amp().ClearRequests();
  set->ProgressTotal = 693;
  set->ProgressDone = 0;
  EXPECT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 0), -31);
  // The progress counted the two groups walked so far.
  EXPECT_EQ(totalThen, 693);
  // Groups 1 and 2 hold 2 * 99 = 198 numbers, which is the most the progress can show when the
  // first block of group 3 is on the line.
  EXPECT_GE(doneThen, 190);
  EXPECT_LE(doneThen, 198);
  EXPECT_TRUE(SameSet(*set, *before));
  EXPECT_EQ(set->ProgressDone, -1);
  // Nothing after the block that was on the line (its value and table reads).
  const auto requests = ParaRequests();
  ASSERT_GE(requests.size(), 2u);
  // 199 is the first parameter of group 3. The entry before the last is its value read and the
  // last one the table read that belongs to it.
  EXPECT_EQ(requests[requests.size() - 2].first, 199);
  EXPECT_TRUE(requests.back().table);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

TEST_F(ParaTransferTest, ALineDroppedHalfWayFailsTheReadAndLeavesTheSetAsItWas) {
  auto set = ReadAll();
  const auto before = std::make_unique<SPrdNewPara_Data>(*set);
  SetAmpValue(5, 4);
  // The number after the @ is how many requests pass before the fault begins, so many blocks have
  // already been received when the line drops.
  auto fault = emu::ParseFault("drop@150");
  ASSERT_TRUE(fault);
  Amp().SetFault(*fault);
  set->ProgressTotal = 693;
  set->ProgressDone = 0;
  // A failure of the line comes back as the positive code 6, unlike the negative codes for
  // refusals and for a cancel.
  EXPECT_EQ(srvPrd_NewPara_ComRd(nullptr, "1", 0, set.get(), 0, 0, 0, 0), 6);
  EXPECT_TRUE(SameSet(*set, *before));
  EXPECT_EQ(set->ProgressDone, -1);
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

// ---- Write ---------------------------------------------------------------------------

TEST_F(ParaTransferTest, FullWriteOf693SendsTheProhibitionFirstThenPairs) {
  auto set = ReadAll();
  // A value the amplifier does not hold yet for every defined parameter.
  for (int n = 1; n <= 693; ++n) {
    SPrdParaItem_Data& r = P(*set, n);
    // (Not the decimal point: the amplifier would show the digits sent with other decimals.)
    if (r.Attr == 0 || n == kPrdParaWriteProhibit || n == 100) continue;
    // Written straight into the record, so the edited flag has to be set by hand as well.
    r.Value = r.Value == r.Max ? r.Min : r.Max;
    r.Edited = 1;
  }
  Amp().ClearRequests();
  set->ProgressTotal = 693;
  set->ProgressDone = 0;
  // The fourth argument is 1 for a write of the whole set and 0 for the edited parameters only.
  ASSERT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 1, set.get()), 0);
  EXPECT_EQ(set->ProgressDone, 693);
  for (int n = 1; n <= 693; ++n) {
    const SPrdParaItem_Data& r = P(*set, n);
    EXPECT_EQ(ByValue(r.Edited), 0) << n;
    EXPECT_EQ(ByValue(r.Error), 0) << n;
    // The amplifier counts its life hours itself (PA6_31-34): a write leaves them.
    const bool life_hours = n >= 495 + 31 && n <= 495 + 34;
    if (r.Attr != 0 && !life_hours) {
      EXPECT_EQ(AmpValue(n), ByValue(r.Value)) << n;
    }
  }
  const auto writes = Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front().first, kPrdParaWriteProhibit);
  EXPECT_EQ(writes.front().count, 1);
  int sent = 0;
  // Starts at 1, as the prohibition was checked above and is the one block outside the pairs.
  for (std::size_t i = 1; i < writes.size(); ++i) {
    EXPECT_LE(writes[i].count, 2);
    EXPECT_LE(writes[i].in_group + writes[i].count - 1, 99);
    // True if the prohibition lies inside the block, from its first number up to first + count -
    // 1. It may travel only in its own request.
    EXPECT_FALSE(writes[i].first <= kPrdParaWriteProhibit &&
                 kPrdParaWriteProhibit < writes[i].first + writes[i].count);
    sent += writes[i].count;
  }
  // 693 - 1 = 692.
  EXPECT_EQ(sent, 692);  // every record, defined or not, but the prohibition
}

TEST_F(ParaTransferTest, AChangedOnlyWriteSendsTheEditedOnesAndNothingWhenNoneIs) {
  auto set = ReadAll();
  Amp().ClearRequests();
  set->ProgressTotal = 396;
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -69);
  EXPECT_EQ(Amp().RequestCount(), 0u);  // the link was not even opened
  EXPECT_EQ(set->ProgressDone, -1);

  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 5, 2), 0);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 6, 1), 0);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 250, P(*set, 250).Min), 0);
  set->ProgressTotal = 396;
  set->ProgressDone = 0;
  ASSERT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), 0);
  // The total is replaced by the number of parameters to send, 3 here, so the dialog's progress
  // can reach its end.
  EXPECT_EQ(set->ProgressTotal, 3);
  EXPECT_EQ(set->ProgressDone, 3);
  std::vector<std::pair<int, int>> blocks;
  for (const ParaRequest& p : Writes()) blocks.emplace_back(p.first, p.count);
  // 5 and 6 are neighbours and share a block; 250 stands alone.
  EXPECT_EQ(blocks, (std::vector<std::pair<int, int>>{{5, 2}, {250, 1}}));
  EXPECT_EQ(AmpValue(5), 2);
  EXPECT_EQ(AmpValue(250), ByValue(P(*set, 250).Min));
  EXPECT_EQ(ByValue(P(*set, 5).Edited), 0);
}

TEST_F(ParaTransferTest, AValueOutsideItsLimitsIsRefusedBeforeAnythingIsSent) {
  auto set = ReadAll();
  // Set directly in the record, together with its flag, to put a value just past the limit before
  // the write's own check.
  P(*set, 5).Value = P(*set, 5).Max + 1;
  P(*set, 5).Edited = 1;
  Amp().ClearRequests();
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -15);
  EXPECT_EQ(ByValue(P(*set, 5).Error), -15);
  EXPECT_EQ(Amp().RequestCount(), 0u);
}

TEST_F(ParaTransferTest, AWriteToAnotherModelKindOrMotorIsRefusedBeforeAValueIsSent) {
  auto set = ReadAll();
  // Gives the write something to send in every case below. The refused writes leave the flag as it
  // is, so one change is enough for all of them.
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 5, 2), 0);
  struct Case {
    int model, motor, expected;
  };
  // The set was read from kind 0 with motor 0. For a different kind the code names the amplifier's
  // kind, -56 less the kind, so kind 2 gives -58. The motor codes follow no such sequence.
  for (const Case& c : {Case{1, 0, -57}, Case{2, 0, -58}, Case{3, 0, -59}, Case{0, 1, -64}, Case{0, 2, -72},
                        Case{0, 3, -73}, Case{0, 7, -65}}) {
    ChangeAmp([&](emu::AmpState& s) {
      s.sys_condition[1] = static_cast<std::uint8_t>(c.model);
      s.sys_condition[11] = static_cast<std::uint8_t>(c.motor);
    });
    Amp().ClearRequests();
    EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), c.expected) << c.model << "/" << c.motor;
    EXPECT_TRUE(Writes().empty());
  }
  // The other way round: the set now claims kind 1 and the amplifier is kind 0, which gives -56.
  set->ModelKind = 1;
  ChangeAmp([](emu::AmpState& s) { s.sys_condition[1] = 0; s.sys_condition[11] = 0; });
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -56);
}

TEST_F(ParaTransferTest, ABlockRefusedOnceIsResentOneParameterAtATime) {
  auto set = ReadAll();
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 5, 2), 0);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 6, 1), 0);
  // Only the next write is refused, so the single parameters sent after it are accepted.
  ChangeAmp([](emu::AmpState& s) { s.params.refuse_writes = 1; });
  Amp().ClearRequests();
  ASSERT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), 0);
  std::vector<std::pair<int, int>> blocks;
  for (const ParaRequest& p : Writes()) blocks.emplace_back(p.first, p.count);
  // The pair is tried first, then each of its parameters alone. As both go through in the end, the
  // call returns 0 and no flag is left.
  EXPECT_EQ(blocks, (std::vector<std::pair<int, int>>{{5, 2}, {5, 1}, {6, 1}}));
  EXPECT_EQ(ByValue(P(*set, 5).Edited), 0);
  EXPECT_EQ(ByValue(P(*set, 6).Edited), 0);
  EXPECT_EQ(AmpValue(5), 2);
  EXPECT_EQ(AmpValue(6), 1);
}

TEST_F(ParaTransferTest, AParameterTheAmplifierRefusesKeepsItsFlagAndTheWriteGoesOn) {
  auto set = ReadAll();
  const double six = AmpValue(6);
  // Indexed by parameter number, hence ten entries for numbers up to 9.
  double values[10] = {};
  for (int n : {5, 6, 9}) values[n] = Change(*set, n);
  // The amplifier's limit is narrower than the set's.
  ChangeAmp([&](emu::AmpState& s) { s.params.cells[6 - 1].max = static_cast<std::int64_t>(values[6]) - 1; });
  // The set still has the wider limits from its read, so its own check passes and the refusal
  // comes from the amplifier. The call reports -27 although 5 and 9 were written.
  ASSERT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -27);
  EXPECT_EQ(ByValue(P(*set, 5).Edited), 0);
  EXPECT_EQ(ByValue(P(*set, 5).Error), 0);
  EXPECT_EQ(ByValue(P(*set, 6).Edited), 1);
  EXPECT_EQ(ByValue(P(*set, 6).Error), -27);
  EXPECT_EQ(ByValue(P(*set, 9).Edited), 0);  // after the refused one
  EXPECT_EQ(AmpValue(9), values[9]);
  EXPECT_EQ(AmpValue(6), six);
  EXPECT_EQ(srvPrd_NewPara_FirstError(set.get()), 6);
  EXPECT_EQ(set->ProgressDone, -1);
}

TEST_F(ParaTransferTest, ALineDroppedDuringAWriteMarksTheBlockOnTheLine) {
  auto set = ReadAll();
  for (int n = 1; n <= 99; ++n)
    if (P(*set, n).Attr != 0) Change(*set, n);
  // The system condition, then 10 blocks, then the line drops.
  auto fault = emu::ParseFault("drop@11");
  ASSERT_TRUE(fault);
  Amp().SetFault(*fault);
  set->ProgressTotal = 396;
  set->ProgressDone = 0;
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), 6);
  EXPECT_EQ(set->ProgressDone, -1);
  const int failed = srvPrd_NewPara_FirstError(set.get());
  ASSERT_GT(failed, 0);
  EXPECT_EQ(ByValue(P(*set, failed).Error), 6);
  EXPECT_EQ(ByValue(P(*set, failed).Edited), 1);
  // The blocks acknowledged before the drop have lost their flags. A repeated write would
  // therefore begin with the block that failed.
  for (int n = 1; n < failed; ++n) EXPECT_EQ(ByValue(P(*set, n).Edited), 0) << n;
  EXPECT_EQ(Onc_Net_State().open_count, 0);
}

TEST_F(ParaTransferTest, ACancelDuringAWriteStopsAfterTheBlockOnTheLine) {
  auto set = ReadAll();
  for (int n = 1; n <= 60; ++n)
    if (P(*set, n).Attr != 0) Change(*set, n);
  SPrdNewPara_Data* target = set.get();
  int calls = 0;
  Amp().SetHandler(emu::kCmdWrite, 0x21, 0x01,
                   [target, &calls](emu::AmpState& s, const emu::Request& r, emu::AnswerBody& b) {
                     // The cancel arrives while the fifth block is being handled. The write is
                     // carried out all the same, so the flags of this block must be cleared too.
                     if (++calls == 5) target->CancelRequest = -31;
                     emu::ParamValueWrite(s, r, b);
                   });
  set->ProgressTotal = 396;
  set->ProgressDone = 0;
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -31);
  EXPECT_EQ(calls, 5);
  // The amplifier took the block that was on the line, and the set says so.
  const auto writes = Writes();
  ASSERT_EQ(writes.size(), 5u);
  for (int n = 1; n < writes.back().first + writes.back().count; ++n) EXPECT_EQ(ByValue(P(*set, n).Edited), 0) << n;
  EXPECT_NE(ByValue(P(*set, writes.back().first + writes.back().count + 1).Edited), 0);
  EXPECT_EQ(set->ProgressDone, -1);
}

// ---- The write prohibition ---------------------------------------------------------------

TEST_F(ParaTransferTest, WhileWritingIsProhibitedTheAmplifierRefusesAndTheWriteEnds) {
  SetAmpValue(kPrdParaWriteProhibit, 1);
  auto set = ReadAll();
  EXPECT_EQ(ByValue(P(*set, kPrdParaWriteProhibit).Value), 1);
  const double five = AmpValue(5);
  // These make two pairs, 5 with 6 and 9 with 10. The second pair must never be sent.
  for (int n : {5, 6, 9, 10}) Change(*set, n);
  Amp().ClearRequests();
  EXPECT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), -35);
  for (int n : {5, 6}) {
    EXPECT_EQ(ByValue(P(*set, n).Error), -35);
    EXPECT_EQ(ByValue(P(*set, n).Edited), 1);
  }
  // The first refused block and its parameters one by one, then no more.
  EXPECT_EQ(Writes().size(), 3u);
  EXPECT_EQ(AmpValue(5), five);
}

TEST_F(ParaTransferTest, PermittingWritingGoesFirstAndProhibitingItGoesLast) {
  SetAmpValue(kPrdParaWriteProhibit, 1);
  auto set = ReadAll();
  // Permit writing and change another parameter: the permission goes first.
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), kPrdParaWriteProhibit, 0), 0);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 5, 2), 0);
  Amp().ClearRequests();
  ASSERT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 0, set.get()), 0);
  auto writes = Writes();
  ASSERT_EQ(writes.size(), 2u);
  // Had parameter 5 gone first, the amplifier would still have been prohibiting writes and refused
  // it.
  EXPECT_EQ(writes[0].first, kPrdParaWriteProhibit);
  EXPECT_EQ(writes[0].count, 1);
  EXPECT_EQ(writes[1].first, 5);
  EXPECT_EQ(AmpValue(5), 2);
  EXPECT_EQ(AmpValue(kPrdParaWriteProhibit), 0);

  // A whole set that prohibits writing: everything else first, the prohibition last.
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), kPrdParaWriteProhibit, 1), 0);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 6, 1), 0);
  Amp().ClearRequests();
  set->ProgressTotal = 693;
  set->ProgressDone = 0;
  ASSERT_EQ(srvPrd_NewPara_ComWt(nullptr, "1", 0, 1, set.get()), 0);
  writes = Writes();
  ASSERT_FALSE(writes.empty());
  // Once this value is 1 the amplifier refuses further writes, so anything sent after it would be
  // lost.
  EXPECT_EQ(writes.back().first, kPrdParaWriteProhibit);
  EXPECT_EQ(writes.back().count, 1);
  EXPECT_EQ(AmpValue(6), 1);
  EXPECT_EQ(AmpValue(kPrdParaWriteProhibit), 1);
  EXPECT_EQ(srvPrd_NewPara_FirstError(set.get()), 0);
  EXPECT_EQ(set->ProgressDone, 693);
}

// ---- Files and initial data go through the same flows ---------------------------------------

TEST_F(ParaTransferTest, WithoutAStationTheFlowsReadAndWriteFilesAndInitialData) {
  auto set = NewSet();
  // Without a station the file name decides: none gives the initial data, a name gives that file.
  // The amplifier is not involved either way.
  ASSERT_EQ(srvPrd_NewPara_ComRd(nullptr, nullptr, 0, set.get(), 0, 0, 0, 0), 0);
  EXPECT_STREQ(set->Station, "0");
  EXPECT_EQ(ByValue(P(*set, 1).Value), ByValue(P(*set, 1).Initial));
  EXPECT_EQ(set->ProgressDone, set->ProgressTotal);
  ASSERT_EQ(srvPrd_NewPara_Dat_Chg(set.get(), 5, 2), 0);
  const std::string file = Path("saved.V9P");
  ASSERT_EQ(srvPrd_NewPara_ComWt(file.c_str(), nullptr, 0, 1, set.get()), 0);
  auto back = NewSet();
  ASSERT_EQ(srvPrd_NewPara_ComRd(file.c_str(), nullptr, 0, back.get(), 0, 0, 0, 0), 0);
  EXPECT_EQ(ByValue(P(*back, 5).Value), 2);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  // A file that cannot be read leaves the set as it was.
  const auto before = std::make_unique<SPrdNewPara_Data>(*back);
  EXPECT_NE(srvPrd_NewPara_ComRd(Path("missing.V9P").c_str(), nullptr, 0, back.get(), 0, 0, 0, 0), 0);
  EXPECT_TRUE(SameSet(*back, *before));
  EXPECT_EQ(back->ProgressDone, -1);
  // The initial data of another model kind take the same road.
  auto lin = NewSet();
  // Kind 2 with motor 0 takes the table ending in 20, where motor 1 took 21.
  ASSERT_EQ(srvPrd_NewPara_Create(2, 0, lin.get()), 0);
  EXPECT_NE(PrdGetText(lin->TablePath).find("V9_SDP20"), std::string::npos);
}

// ---- The paced line ---------------------------------------------------------------------

TEST(LinePacing, FrameSettingsAndLineTimes) {
  // One start bit, the data bits, a parity bit unless it is N, and the stop bits: 8N1 is 1 + 8 + 0
  // + 1 = 10, and 7O2 is 1 + 7 + 1 + 2 = 11.
  EXPECT_EQ(emu::FrameBits("8N1"), 10);
  EXPECT_EQ(emu::FrameBits("8E1"), 11);
  EXPECT_EQ(emu::FrameBits("7O2"), 11);
  EXPECT_EQ(emu::FrameBits("8N1.5"), 10.5);
  EXPECT_FALSE(emu::FrameBits("9N1"));
  EXPECT_FALSE(emu::FrameBits("8X1"));
  const auto p = emu::ParsePacing("115200");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->baud, 115200);
  EXPECT_EQ(p->bits_per_byte, 10);
  // 11520 bytes * 10 bits / 115200 baud = 1 second.
  EXPECT_EQ(emu::LineTime(*p, 11520), std::chrono::seconds(1));
  EXPECT_EQ(emu::ParsePacing("9600:8E1")->bits_per_byte, 11);
  // "off" is a valid setting with a baud rate of 0, unlike "fast", which does not parse. A rate of
  // 0 means no delay, so the line time is zero.
  EXPECT_EQ(emu::ParsePacing("off")->baud, 0);
  EXPECT_FALSE(emu::ParsePacing("fast"));
  EXPECT_EQ(emu::LineTime(emu::LinePacing{}, 1000), std::chrono::nanoseconds(0));
}

TEST(LineFaults, AFaultMayBeginAfterSomeRequests) {
  // The form is kind, count and start: two drops that begin after five requests.
  const auto f = emu::ParseFault("drop:2@5");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, emu::FaultKind::kDrop);
  EXPECT_EQ(f->count, 2);
  EXPECT_EQ(f->after, 5);
  EXPECT_EQ(emu::FormatFault(*f), "drop:2@5");
  // The end code is read as hexadecimal digits.
  EXPECT_EQ(emu::ParseFault("end-code:E1@3")->end_code, 0xE1u);
  EXPECT_FALSE(emu::ParseFault("drop@x"));
  EXPECT_FALSE(emu::ParseFault("none@2"));
}

TEST_F(ParaTransferTest, TheEmulatorCountsWhatCrossesTheLine) {
  Amp().ClearTraffic();
  auto set = ReadAll();
  const emu::LineTraffic t = Amp().Traffic();
  EXPECT_EQ(t.requests, Amp().RequestCount());
  EXPECT_EQ(t.answers, t.requests);
  // Every value read asks 22 bytes of request and 16 + 8 + 6n of answer, framed in 6.
  EXPECT_GT(t.answer_bytes, t.request_bytes);
  // 16 + 4 + 2 + 6 = 28 is the least a request takes on the line, the frame included.
  EXPECT_GE(t.request_bytes, t.requests * (16 + 4 + 2 + 6));
}

}  // namespace
