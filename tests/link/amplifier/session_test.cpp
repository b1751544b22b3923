// The amplifier session's pieces that the transfers share: the station
// reader, the decoded system condition and its refusal codes, the progress cells.
#include "link/amplifier/session.h"

#include <gtest/gtest.h>

#include <optional>

#include "link/amplifier/transfer_progress.h"
#include "link/parameters/parameter_set.h"
#include "tests/link/packed.h"

namespace {

// Blanks and tabs around the number are skipped and leading zeros are allowed, so " 12\t" gives 12
// and "0031" gives 31. A sign, a trailing letter, blank text, a null pointer and the five-digit
// "12345" all give no row.
TEST(AmpSession, AStationArgumentIsTheDecimalTextOfARow) {
  const struct {
    const char* text;
    std::optional<int> row;
  } cases[] = {
      {"1", 1},       {" 12\t", 12}, {"0", 0},           {"0031", 31},         {"12345", std::nullopt},
      {"1x", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"-1", std::nullopt}, {"+1", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PrdStationRow_Parse(c.text), c.row) << (c.text ? c.text : "(null)");
}

TEST(AmpSession, TheSystemConditionNamesWhatTheAmplifierIs) {
  std::uint8_t answer[PrdSysCondition::kSize] = {};
  // Each byte starts as 0x10 plus its offset, so an expected value tells which byte was read:
  // SeriesCode 0x14 is byte 4, AmpCode8 0x18 is byte 8.
  for (int i = 0; i < PrdSysCondition::kSize; ++i) answer[i] = static_cast<std::uint8_t>(0x10 + i);
  answer[3] = 2;
  answer[13] = 3;
  answer[11] = 0x34;
  answer[12] = 0xFF;
  const PrdSysCondition c = PrdSysCondition::Decode(answer);
  EXPECT_EQ(c.ModelKind, 2);
  EXPECT_EQ(c.SeriesCode, 0x14);
  EXPECT_EQ(c.AmpCode8, 0x18);
  EXPECT_EQ(c.AmpCode13, 3);
  EXPECT_EQ(c.AmpWord11, static_cast<std::int16_t>(0xFF34)) << "bytes 11 and 12, signed";

  const struct {
    int code;
    int model, motor;
  } maps[] = {{0, -56, -63}, {1, -57, -64}, {2, -58, -72}, {3, -59, -73}, {4, -59, -65}, {255, -59, -65}};
  // Codes 4 and 255 fall to the default pair; code 3 shares its model refusal, -59, but has a
  // motor refusal of its own, -73.
  for (const auto& m : maps) {
    answer[3] = answer[13] = static_cast<std::uint8_t>(m.code);
    const PrdSysCondition d = PrdSysCondition::Decode(answer);
    EXPECT_EQ(OncSigned(d.ModelMismatch()), m.model) << m.code;
    EXPECT_EQ(OncSigned(d.MotorMismatch()), m.motor) << m.code;
  }

  auto set = std::make_unique<SPrdNewPara_Data>();
  // The loop has overwritten bytes 3 and 13 of answer by now, so the 2 and 3 expected below hold
  // only if Decode copied the values instead of pointing into the buffer.
  c.CopyIdentity(*set);
  EXPECT_EQ(ByValue(set->ModelKind), 2);
  EXPECT_EQ(ByValue(set->AmpCode13), 3);
  EXPECT_EQ(ByValue(set->MotorCode12), 0xFF);
  EXPECT_EQ(ByValue(set->AmpWord11), -204);
}

TEST(AmpSession, AFlowFinishesOrSettlesTheProgressCells) {
  PrdSharedInt32 total, done, cancel;
  PrdTransferProgress progress(total, done, cancel);
  // Finish marks the end only where the flow set no total.
  total = 0, done = 0;
  progress.Finish(kOncSuccess);
  // Checks both cells at once: total 1 and done 1 give 1 * 10 + 1 = 11.
  EXPECT_EQ(total.load() * 10 + done.load(), 11);
  total = 99, done = 22;
  progress.Finish(kOncCancelled);
  EXPECT_EQ(done.load(), 22);
  // Settle ends the dialog in any case.
  progress.Settle(kOncCancelled);
  EXPECT_EQ(done.load(), -1);
  total = 5, done = 0;
  // A count of 9 against a total of 5 is held at 5 - 1 = 4.
  progress.RaiseBelowTotal(9);
  EXPECT_EQ(done.load(), 4) << "below the total while the flow works";
  progress.Settle(kOncSuccess);
  EXPECT_EQ(done.load(), 5);
  EXPECT_FALSE(progress.Cancelled());
  cancel = OncSigned(kOncCancelled);
  EXPECT_TRUE(progress.Cancelled());
}

}  // namespace
