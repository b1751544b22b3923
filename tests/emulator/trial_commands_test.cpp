// The test-run dialogs' one-shot commands as the station answers them: the
// cancel of a positioning run or a homing, the offset adjustment that answers
// late, the Z-phase set refused until the encoder has seen its Z phase, and
// teaching, which stores the feedback position into a point.
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "tests/emulator/station.h"

namespace {

using TrialCommandsTest = StationTest;

TEST_F(TrialCommandsTest, CancelStopsAPointRunAndAHoming) {
  for (const std::uint8_t start : {std::uint8_t{0x15}, std::uint8_t{0x13}}) {
    SCOPED_TRACE(start);
    amp.Reset();
    amp.UpdateState([](emu::AmpState& s) { emu::PutBcd10(s.points.second[0].data() + 2, 50'000'000); });
    TestRun();
    Wait(200'000);
    Mode(start, 1);
    Wait(500'000);
    ASSERT_NE(SequenceMode(), emu::kSeqServoOn);
    EXPECT_FALSE(Mode(0x07, 1) & emu::kStr1Error);
    Wait(2'000'000);
    EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
    EXPECT_FALSE(amp.State().homing_done);
  }
}

TEST_F(TrialCommandsTest, TheOffsetAdjustmentAnswersAfterItsTime) {
  amp.UpdateState([](emu::AmpState& s) { s.auto_offset_answer_us = 2'500'000; });
  Bytes r = {0xFF, 0x7A, 0x00, 0x01, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x51, 0x00, 0x00, 0x01, 4, 0, 0x08, 0,
             1,    0x24, 0,    0};
  const emu::Reply reply = amp.Exchange(r.data(), r.size());
  EXPECT_EQ(reply.delay_us, 2'500'000);
  EXPECT_EQ(amp.State().auto_offsets, 1u);
  // Other commands answer at once.
  r[19] = 0x35;
  EXPECT_EQ(amp.Exchange(r.data(), r.size()).delay_us, 0);
  // The servers let the time pass on the manual clock.
  const std::int64_t before = amp.Now();
  amp.WaitFor(2'500'000);
  EXPECT_EQ(amp.Now() - before, 2'500'000);
}

TEST_F(TrialCommandsTest, TheZPhaseSetWaitsForTheZPhaseAndTheWritePermission) {
  EXPECT_TRUE(Mode(0x32, 1) & emu::kStr1Error);  // not seen since power-on
  EXPECT_EQ(amp.State().z_phase_sets, 0u);
  // A whole revolution of jog passes the Z phase.
  Mode(0x00, 0);
  Mode(0x01, 1);
  Mode(0x36, 1);
  Mode(0x09, 7);
  for (int i = 0; i < 20 && Revolutions() < 1.2; ++i) {
    Mode(0x40, 0);
    Wait(100'000);
  }
  ASSERT_GE(Revolutions(), 1.2);
  EXPECT_FALSE(Mode(0x32, 1) & emu::kStr1Error);
  EXPECT_EQ(amp.State().z_phase_sets, 1u);
  // PA2_74 = 1 forbids it.
  amp.UpdateState([](emu::AmpState& s) { emu::SetParamValue(s, emu::ParamNo(2, 74), 1); });
  EXPECT_TRUE(Mode(0x32, 1) & emu::kStr1Error);
  EXPECT_EQ(amp.State().z_phase_sets, 1u);
}

TEST_F(TrialCommandsTest, TeachingStoresTheFeedbackPositionIntoThePoint) {
  // The station runs the second layout (31 points of 24 bytes).
  amp.UpdateState([](emu::AmpState& s) { emu::PutBcd10(s.points.second[0].data() + 2, 1'000'000); });
  TestRun();
  Wait(200'000);
  Mode(0x15, 1);
  Wait(10'000'000);
  Str1();  // a request brings the station up to now
  const std::int64_t here = amp.State().position;
  ASSERT_NEAR(static_cast<double>(here), 1'000'000, 10);
  const Bytes answer = Send(0x51, 0x08, 0, 0x12, 0x38, {3, 0});
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[2], 1);
  const auto img = amp.State().points.second[11];
  std::array<std::uint8_t, 5> want{};
  emu::PutBcd10(want.data(), here);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), img.begin() + 2));
  EXPECT_EQ(img[0] & (emu::kPointNotSet | 0x01), 0);  // set, absolute
  // A point outside the table (32 and up) is refused; a station without the function says 0.
  EXPECT_TRUE(Send(0x51, 0x08, 0, 0x00, 0x38, {3, 0})[0] & emu::kStr1SettingError);
  EXPECT_TRUE(Send(0x51, 0x08, 0, 0x32, 0x38, {3, 0})[0] & emu::kStr1SettingError);
  amp.UpdateState([](emu::AmpState& s) { s.teach_supported = false; });
  EXPECT_EQ(Send(0x51, 0x08, 0, 0x12, 0x38, {3, 0})[2], 0);
}

}  // namespace
