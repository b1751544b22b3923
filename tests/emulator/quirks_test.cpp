// The quirks' text form, as v9amp's --quirks takes it, and the state it sets.
#include <gtest/gtest.h>

#include "emulator/quirks.h"
#include "tests/emulator/station.h"

namespace {

TEST(Quirks, TextForms) {
  const auto q = emu::ParseQuirks("foreign-model,amp-kind=2,control-mode=7,sequence-byte=1,init-endless,easy-refused");
  // ASSERT rather than EXPECT, since the lines below dereference q and a refused text leaves it
  // empty.
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->foreign_model);
  EXPECT_EQ(q->amp_kind, 2);
  EXPECT_EQ(q->control_mode, 7);
  EXPECT_EQ(q->behaviour.sequence_byte, 1);
  EXPECT_EQ(q->behaviour.init, emu::InitOutcome::kEndless);
  EXPECT_TRUE(q->behaviour.easy_refused);
  EXPECT_FALSE(q->behaviour.offline_ignored);
  EXPECT_FALSE(q->first_layout);
  EXPECT_TRUE(emu::ParseQuirks("first-layout")->first_layout);
  // One text for each way to be refused: empty, an unknown name, a number out of range (7 passes
  // above, 8 does not), no number after the sign, a number on a plain switch, a trailing comma, a
  // non-number.
  for (const char* bad : {"", "kind=2", "control-mode=8", "amp-kind=", "init-fails=1", "offline-ignored,", "amp-kind=x"})
    EXPECT_FALSE(emu::ParseQuirks(bad)) << bad;
}

class QuirkStation : public StationTest {};

TEST_F(QuirkStation, SwitchesThatDoNotTakeAreAnsweredAndTheWordTellsTheTruth) {
  const auto q = emu::ParseQuirks("offline-ignored,init-fails");
  amp.UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *q); });
  EXPECT_EQ(Mode(0x00, 0) & emu::kStr1Offline, 0);
  // The initialisation runs for its status reads, then reports the failure.
  EXPECT_NE(Mode(0x19, 0) & emu::kStr1InitRunning, 0);
  const auto status = [&] { return Send(0x53, 0x0B, 0, 0, 0x03, {2, 0})[0]; };
  // Each call sends a new read, so their number and order matter: two still show it running, the
  // third shows the end.
  EXPECT_NE(status() & emu::kStr1InitRunning, 0);
  EXPECT_NE(status() & emu::kStr1InitRunning, 0);
  // Masking both bits checks in one comparison that running has cleared and failed is set.
  EXPECT_EQ(status() & (emu::kStr1InitRunning | emu::kStr1InitFailed), emu::kStr1InitFailed);
  amp.PowerCycle();
  EXPECT_EQ(status() & emu::kStr1InitFailed, 0);
}

}  // namespace
