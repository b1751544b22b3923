// What monitor 2 reads and sets beyond the status reads: the life forecast
// among the parameters, the automatic damping's learning from the motor's
// runs, and the alarm reset that waits for its cause to go.
#include <gtest/gtest.h>

#include <cmath>

#include "emulator/handlers_params.h"
#include "emulator/quirks.h"
#include "tests/emulator/station.h"

namespace {

class MonitorStation : public StationTest {
 protected:
  // The four life values in whole hours: capacitor elapsed, fan elapsed, capacitor life, fan life.
  std::array<double, 4> Life() {
    const Bytes a = Send(0x50, 0x24, 0x04, 0x31, 0x00, {26, 0});
    std::array<double, 4> v{};
    EXPECT_GE(a.size(), 26u);
    // Each a flag byte (decimals in its high nibble, 0 here) and ten BCD digits.
    for (int i = 0; i < 4 && a.size() >= 26; ++i) {
      const std::uint8_t* p = a.data() + 2 + 6 * i;
      EXPECT_EQ(p[0] & 0xF1, 0) << i;
      for (int k = 1; k <= 5; ++k) v[i] = v[i] * 100 + (p[k] >> 4) * 10 + (p[k] & 0x0F);
    }
    return v;
  }
  // The damping read: state, runs learnt from, all runs, the estimate in tenths of a hertz.
  Bytes Damping() { return Send(0x50, 0x01, 0, 0, 0x05, {12, 0}); }
  // PA1_77 as monitor 2 sets it: a read command, the value in data byte 5.
  std::uint8_t Learn(std::uint8_t v) { return Send(0x50, 0x21, 0x01, 0x77, 0x01, {2, 0, 0, 0, 0, 0, 0, v, 0, 0})[0]; }
  double Param(int number) {
    double v = -1;
    amp.UpdateState([&](emu::AmpState& s) { v = emu::ParamValue(s, number).value_or(-1); });
    return v;
  }
};

TEST_F(MonitorStation, LifeHoursGrowWithTheCircuitsAndAWriteLeavesThem) {
  std::array<double, 4> life = Life();
  const emu::AmpState s = amp.State();
  EXPECT_EQ(life[0], s.main_hours);
  EXPECT_EQ(life[1], s.control_hours);
  EXPECT_EQ(life[2], 87600);
  EXPECT_EQ(life[3], 43800);
  Wait(2LL * 3600 * 1'000'000);
  life = Life();
  EXPECT_EQ(life[0], s.main_hours + 2);
  EXPECT_EQ(life[1], s.control_hours + 2);
  // A write of the four is taken and changes nothing.
  Bytes item(6, 0);
  item[5] = 0x01;
  Bytes data = {24, 0};
  for (int i = 0; i < 4; ++i) data.insert(data.end(), item.begin(), item.end());
  Send(0x51, 0x24, 0x04, 0x31, 0x01, data);
  EXPECT_EQ(Life(), life);
}

TEST_F(MonitorStation, DampingLearnsFromNineRunsAfterLongRestsAndPutsItsEstimateInPa1_78) {
  EXPECT_EQ(Damping()[3], 0);  // waiting
  EXPECT_EQ(Learn(1) & 0xC0, 0);
  EXPECT_EQ(Param(emu::ParamNo(1, 77)), 1);
  Bytes d = Damping();
  EXPECT_EQ(d[3], 1);
  EXPECT_EQ(d[4], 0);
  EXPECT_EQ(d[5], 0);
  // Runs counted by the drive: one after a short rest is told, nine after long ones end it.
  amp.UpdateState([](emu::AmpState& s) {
    s.drive.starts += 1;
    s.drive.short_rest = true;
  });
  EXPECT_EQ(Damping()[3], 2);
  amp.UpdateState([](emu::AmpState& s) {
    s.drive.starts += 9;
    s.drive.rested_starts += 9;
    s.drive.short_rest = false;
  });
  d = Damping();
  EXPECT_EQ(d[3], 5);
  EXPECT_EQ(d[4], 9);
  EXPECT_EQ(d[5], 10);
  const std::int32_t tenths = d[6] | d[7] << 8 | d[8] << 16 | d[9] << 24;
  EXPECT_GT(tenths, 0);
  EXPECT_NEAR(Param(emu::ParamNo(1, 78)), tenths / 10.0, 0.05);
  EXPECT_EQ(Param(emu::ParamNo(1, 77)), 0);
  // Learning again, stopped by 0: interrupted.
  Learn(1);
  Learn(0);
  EXPECT_EQ(Damping()[3], 6);
  // Values the parameter does not take are refused.
  EXPECT_NE(Learn(7) & 0x40, 0);
}

TEST_F(MonitorStation, TheMotorsRunsAreCountedWithTheirRests) {
  TestRun();
  Mode(0x09, 1);
  auto jog = [&] {
    for (int i = 0; i < 5; ++i) {
      Mode(0x40, 0);
      Wait(100'000);
    }
    Mode(0x41, 1);
  };
  jog();
  Wait(2'000'000);
  jog();
  Wait(500'000);
  jog();
  const emu::AmpState s = amp.State();
  EXPECT_EQ(s.drive.starts, 3u);
  EXPECT_EQ(s.drive.rested_starts, 1u);  // only the second came after a rest of 1.5 s or more
  EXPECT_TRUE(s.drive.short_rest);
}

TEST_F(MonitorStation, TheResetTakesAnAlarmOnlyOnceItsCauseIsGone) {
  amp.UpdateState([](emu::AmpState& s) {
    s.drive.mechanics.jammed = true;
    emu::RaiseAlarm(s, 15, 0x21);
  });
  Mode(0x17, 1);
  EXPECT_TRUE(Str1() & emu::kStr1Alarm);
  amp.UpdateState([](emu::AmpState& s) { s.drive.mechanics.jammed = false; });
  Mode(0x17, 1);
  EXPECT_FALSE(Str1() & emu::kStr1Alarm);
  EXPECT_EQ(Read(0x02, 0x10, 10)[2], 0);
  // An alarm without a lasting cause goes at once.
  amp.UpdateState([](emu::AmpState& s) { emu::RaiseAlarm(s, 48); });
  Mode(0x17, 1);
  EXPECT_FALSE(Str1() & emu::kStr1Alarm);
}

TEST_F(MonitorStation, StationKindsByQuirk) {
  struct Case {
    const char* text;
    std::uint8_t kind, type, options;
  };
  const Case cases[] = {{"model-kind=2", 2, 0, 0x00}, {"amp-kind=3,io-option", 0, 3, 0x01},
                        {"io-option,first-layout", 0, 0, 0x05}};
  for (const Case& c : cases) {
    amp.Reset();
    const auto q = emu::ParseQuirks(c.text);
    ASSERT_TRUE(q) << c.text;
    amp.UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *q); });
    const Bytes cond = Read(0x02, 0x04, 17);
    EXPECT_EQ(cond[3], c.kind) << c.text;
    EXPECT_EQ(cond[13], c.type) << c.text;
    EXPECT_EQ(cond[14] & 0x05, c.options) << c.text;
  }
  EXPECT_FALSE(emu::ParseQuirks("model-kind"));
}

}  // namespace

namespace {

// v9amp --alarm: the code in hexadecimal as the tool numbers its alarms, the
// times in decimal seconds; anything else is refused.
TEST(AlarmPlan, TheCodeIsHexadecimalAndTheTimesAreSeconds) {
  const struct {
    const char* text;
    bool ok;
    int code;
    long after_s, for_s;
  } cases[] = {
      {"21", true, 0x21, 0, 0},      {"21:30:60", true, 0x21, 30, 60}, {"2f:5", true, 0x2F, 5, 0},
      {"F", true, 0x0F, 0, 0},       {"FF:0:1", true, 0xFF, 0, 1},     {"0", false, 0, 0, 0},
      {"100", false, 0, 0, 0},       {"", false, 0, 0, 0},             {"21:", false, 0, 0, 0},
      {"21:30:60:5", false, 0, 0, 0}, {"21:-1", false, 0, 0, 0},       {"0x21", false, 0, 0, 0},
      {"g1", false, 0, 0, 0},        {"21:1a", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    emu::AlarmPlan plan;
    plan.code = 0x77;
    ASSERT_EQ(emu::ParseAlarmPlan(c.text, plan), c.ok);
    if (!c.ok) {
      EXPECT_EQ(plan.code, 0x77);  // a refused text leaves the plan
      continue;
    }
    EXPECT_EQ(plan.code, c.code);
    EXPECT_EQ(plan.after_s, c.after_s);
    EXPECT_EQ(plan.for_s, c.for_s);
  }
}

}  // namespace
