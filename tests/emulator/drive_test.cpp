// The station's drive through its requests: test runs that move the motor by
// the parameter memory, the conditions as the reads show them, the
// watchdogs, the plant's alarms and the emulator's time.
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "emulator/amp_state.h"
#include "emulator/drive.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "emulator/signals.h"
#include "tests/emulator/station.h"

namespace {

using DriveTest = StationTest;

TEST_F(DriveTest, AOneSecondJogAtEachSpeedTurnsTheRevolutionsOfThatSpeed) {
  for (int speed = 1; speed <= 7; ++speed) {
    SCOPED_TRACE(speed);
    amp.Reset();
    double rpm = 0;
    amp.UpdateState([&](emu::AmpState& s) { rpm = *emu::ParamValue(s, emu::ParamNo(1, 40 + speed)); });
    TestRun();
    Mode(0x09, static_cast<std::uint8_t>(speed));
    // Jog commands every 100 ms for a second, then the stop.
    for (int i = 0; i < 10; ++i) {
      Mode(0x40, 0);
      Wait(100'000);
      if (i == 6) {  // at full speed: the monitors show it
        EXPECT_NEAR(Monitor(1), rpm, rpm * 0.01 + 1);
        EXPECT_NEAR(Monitor(2), rpm, rpm * 0.01 + 1);
        EXPECT_EQ(SequenceMode(), emu::kSeqRunning);
      }
    }
    Mode(0x41, 1);
    Wait(1'500'000);
    EXPECT_NEAR(Revolutions(), rpm / 60, rpm / 60 * 0.005);
    EXPECT_EQ(Monitor(1), 0);
    EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
  }
}

// Each parameter of the drive's tables reaches its own field: every one set
// to a value of its own (its number in the memory), the settings after a
// synchronisation hold that value by the entry's factor. Two entries on one
// field, or a number the memory has no parameter for, fail here.
TEST_F(DriveTest, EveryTabledSettingTakesItsParameter) {
  emu::AmpState s;
  auto number = [](const auto& p) { return emu::ParamNo(p.group, static_cast<int>(emu::FromBcd(p.number))); };
  auto set = [&](auto params) {
    for (const auto& p : params)
      ASSERT_TRUE(emu::SetParamValue(s, number(p), number(p))) << "PA" << p.group << "_" << std::hex << int(p.number);
  };
  auto check = [&](auto params, const auto& settings) {
    for (const auto& p : params) {
      std::visit(
          [&](auto field) {
            using T = std::remove_cvref_t<decltype(settings.*field)>;
            EXPECT_EQ(settings.*field, static_cast<T>(number(p) * p.factor))
                << "PA" << p.group << "_" << std::hex << int(p.number);
          },
          p.field);
    }
  };
  set(emu::DriveSettingParams());
  set(emu::ServoSettingParams());
  emu::SyncDrive(s, 0);
  check(emu::DriveSettingParams(), s.drive.settings);
  check(emu::ServoSettingParams(), s.drive.servo);
}

// A point image of the second layout: ABS/INC, position in units, speed in
// r/min with 2 decimals, acceleration and deceleration 100.0 ms.
std::array<std::uint8_t, emu::kPointImage2> Point(bool inc, std::int64_t units, int rpm) {
  std::array<std::uint8_t, emu::kPointImage2> img{};
  img[0] = inc ? 0x01 : 0x00;
  img[1] = units < 0 ? 0x01 : 0x00;
  emu::PutBcd10(img.data() + 2, units < 0 ? -units : units);
  auto bcd6 = [&](std::size_t at, std::uint8_t flag, std::int64_t digits) {
    img[at] = flag;
    for (int i = 3; i >= 1; --i) {
      img[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(((digits / 10 % 10) << 4) | (digits % 10));
      digits /= 100;
    }
  };
  bcd6(7, 0x20, rpm * 100LL);
  bcd6(11, 0x20, 0);
  bcd6(16, 0x10, 1000);
  bcd6(20, 0x10, 1000);
  return img;
}

TEST_F(DriveTest, APositioningRunStopsOnItsPoint) {
  constexpr std::int64_t kRev = (1 << 24) / 16;  // units per revolution
  amp.UpdateState([](emu::AmpState& s) {
    s.points.second[2] = Point(false, 3 * kRev, 1000);
    s.points.second[3] = Point(true, -kRev / 2, 2000);
    s.points.second[4] = Point(false, -kRev / 4, 500);
  });
  TestRun();
  struct Leg {
    std::uint8_t point;
    std::int64_t stop;
  };
  const Leg legs[] = {{0x03, 3 * kRev}, {0x04, 3 * kRev - kRev / 2}, {0x05, -kRev / 4}};
  for (const Leg& leg : legs) {
    SCOPED_TRACE(int(leg.point));
    EXPECT_FALSE(Mode(0x15, leg.point) & emu::kStr1SettingError);
    EXPECT_EQ(SequenceMode(), emu::kSeqPositioning);
    EXPECT_FALSE(Str1() & emu::kStr1NoPlaceRun);
    Wait(100'000);
    const Bytes moving = Read(0x01, 0x06, 51);
    EXPECT_EQ(moving[2], leg.point);
    EXPECT_EQ(moving[10], 0x20);  // the point's speed
    Wait(3'000'000);
    EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
    EXPECT_TRUE(Str1() & emu::kStr1NoPlaceRun);
    EXPECT_NEAR(Monitor(7), leg.stop, 100);  // within the in-position range
    EXPECT_EQ(Read(0x01, 0x06, 51)[2], 0);
  }
  // A point that is not set, and a point outside the layout, are refused.
  amp.UpdateState([](emu::AmpState& s) { s.points.second[6][0] = emu::kPointNotSet; });
  EXPECT_TRUE(Mode(0x15, 0x07) & emu::kStr1SettingError);
  EXPECT_TRUE(Mode(0x15, 0x32) & emu::kStr1SettingError);
}

TEST_F(DriveTest, ConditionsShowAsTheAmplifierShowsThem) {
  struct Case {
    const char* what;
    std::function<void(emu::AmpState&)> set;
    std::uint8_t sequence;
    std::uint8_t control;
    int word;
    std::uint16_t mask;  // set in that word
  };
  auto host = [](std::function<void(emu::Conditions&)> more) {
    return [more](emu::AmpState& s) {
      s.drive.conditions.servo_on = true;
      more(s.drive.conditions);
    };
  };
  auto param = [](int group, int n, double v) {
    return [=](emu::AmpState& s) {
      s.drive.conditions.servo_on = true;
      ASSERT_TRUE(emu::SetParamValue(s, emu::ParamNo(group, n), v));
    };
  };
  const Case cases[] = {
      {"nothing wired", [](emu::AmpState&) {}, emu::kSeqServoOff, 0, 0, 0},
      {"S-ON, no pulses", host([](emu::Conditions&) {}), emu::kSeqPulseZero, 0, 0, emu::kW0ServoOn},
      {"S-ON, pulses", host([](emu::Conditions& c) { c.pulse_khz = 10; }), emu::kSeqRunning, 0, 1, emu::kW1Ready},
      {"pulses inhibited", host([](emu::Conditions& c) { c.pulse_khz = 10, c.pulse_inhibit = true; }),
       emu::kSeqPulseZero, 0, 2, emu::kW2PulseInhibit},
      {"EMG off", host([](emu::Conditions& c) { c.forced_stop = true; }), emu::kSeqServoOff, 0, 2, emu::kW2ForcedStop},
      {"BX on", host([](emu::Conditions& c) { c.free_run = true; }), emu::kSeqServoOff, 0, 2, emu::kW2FreeRun},
      {"S-ON off", [](emu::AmpState& s) { s.drive.conditions.forward = true; }, emu::kSeqServoOff, 0, 0,
       emu::kW0Forward},
      {"+OT", host([](emu::Conditions& c) { c.plus_ot = true; }), emu::kSeqPlusOt, 0, 10, emu::kW10PlusOtDetected},
      {"-OT", host([](emu::Conditions& c) { c.minus_ot = true; }), emu::kSeqMinusOt, 0, 0, emu::kW0MinusOt},
      {"the machine past its +OT switch", host([](emu::Conditions& c) { c.plus_ot_rev = -1; }), emu::kSeqPlusOt, 0, 0,
       emu::kW0PlusOt},
      {"main power off", host([](emu::Conditions& c) { c.main_power_off = true; }), emu::kSeqMainPowerLow, 0, 10,
       emu::kW10MainPowerOff},
      {"speed control, VREF 0", param(1, 1, 1), emu::kSeqCommandZero, 1, 1, emu::kW1ZeroSpeed},
      {"torque control, TREF 0", param(1, 1, 2), emu::kSeqCommandZero, 2, 0, emu::kW0ServoOn},
      {"positioning operation", param(1, 1, 7), emu::kSeqServoOn, 0, 1, emu::kW1Ready},
      {"an alarm", [](emu::AmpState& s) { s.drive.conditions.servo_on = true, emu::RaiseAlarm(s, 0x21, 7); },
       emu::kSeqServoOff, 0, 1, emu::kW1Alarm},
      {"battery low", [](emu::AmpState& s) { s.drive.conditions.battery_low = true; }, emu::kSeqServoOff, 0, 10,
       emu::kW10Battery},
      {"homing done", [](emu::AmpState& s) { s.homing_done = true; }, emu::kSeqServoOff, 0, 8, emu::kW8HomingDone},
      {"address error", [](emu::AmpState& s) { s.drive.conditions.address_error = true; }, emu::kSeqServoOff, 0, 9,
       emu::kW9AddressError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    amp.Reset();
    amp.UpdateState(c.set);
    Wait(10'000);
    EXPECT_EQ(SequenceMode(), c.sequence);
    EXPECT_EQ(ControlMode(), c.control);
    // The monitor record says the same.
    const Bytes m = Read(0x01, 0x02, 0);
    EXPECT_EQ(m[2], c.control);
    EXPECT_EQ(m[3], c.sequence);
    if (c.mask) {
      EXPECT_EQ(Word(c.word) & c.mask, c.mask) << std::hex << Word(c.word);
    }
  }
  // The alarm and its sub-code on the status read.
  amp.Reset();
  amp.UpdateState([](emu::AmpState& s) { emu::RaiseAlarm(s, 0x21, 7); });
  const Bytes alarm = Read(0x02, 0x10, 10);
  EXPECT_TRUE(alarm[0] & emu::kStr1Alarm);
  EXPECT_EQ(alarm[2], 0x21);
  EXPECT_EQ(alarm[3], 7);
  // The terminals by their assignments: CONT1 is RUN, CONT5 EMG; OUT3 the alarm (b contact).
  amp.Reset();
  amp.UpdateState([](emu::AmpState& s) { s.drive.conditions.servo_on = s.drive.conditions.forced_stop = true; });
  Bytes io = Send(0x52, 0x02, 0, 0, 0x12, {10, 0});
  EXPECT_EQ(io[2], 0x01 | 0x10);
  EXPECT_EQ(io[6], 0x04);
  amp.UpdateState([](emu::AmpState& s) { ASSERT_TRUE(emu::SetParamValue(s, emu::ParamNo(3, 2), 9)); });
  io = Send(0x52, 0x02, 0, 0, 0x12, {10, 0});
  EXPECT_EQ(io[2], 0x01 | 0x02 | 0x10);  // EMG on CONT2 as well
}

TEST_F(DriveTest, TheBusWordsOfABusAmplifier) {
  struct Case {
    std::function<void(emu::Conditions&)> set;
    std::uint16_t word;
  };
  const Case cases[] = {
      {[](emu::Conditions&) {}, emu::kBusOnline},
      {[](emu::Conditions& c) { c.bus_offline = true; }, 0},
      {[](emu::Conditions& c) { c.bus_error = true; }, emu::kBusOnline | emu::kBusError},
      {[](emu::Conditions& c) { c.bus_toggle_error = true; }, emu::kBusOnline | emu::kBusToggleError},
      {[](emu::Conditions& c) { c.bus_time_over = true; }, emu::kBusOnline | emu::kBusTimeOver},
  };
  for (const Case& c : cases) {
    amp.Reset();
    amp.UpdateState([&](emu::AmpState& s) {
      s.ConditionByte(qli_rec::kCondAmpKind) = 1;  // interface kind 1: the bus
      c.set(s.drive.conditions);
    });
    const Bytes a = Read(0x02, 0x14, 54);
    ASSERT_EQ(a.size(), 54u);
    EXPECT_EQ(a[50] << 8 | a[51], c.word);
  }
}

TEST_F(DriveTest, AJogStopsWhenItsCommandsStopComing) {
  TestRun();
  Mode(0x09, 3);  // 1000 r/min
  Mode(0x40, 0);
  Wait(200'000);
  EXPECT_GT(Monitor(1), 900);  // still running 200 ms after it
  Wait(800'000);
  EXPECT_EQ(Monitor(1), 0);
  // It ran 300 ms (and its ramps): well short of a second's 16.7 revolutions.
  EXPECT_NEAR(Revolutions(), 1000.0 / 60 * 0.3, 0.3);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
}

// An amplifier that kept the control only while requests came ended an idle
// test-run window's control behind the tool's back: the tool may stay silent
// for as long as its user does nothing (its idle poll may be switched off).
TEST_F(DriveTest, AnIdleTestRunKeepsTheControlAndTheServo) {
  TestRun();
  Wait(120'000'000);
  EXPECT_TRUE(Str1() & emu::kStr1Offline);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
  EXPECT_EQ(amp.State().operating, emu::OperatingMode::kManual);
  // The jog still comes at the next press.
  EXPECT_FALSE(Mode(0x40, 0) & emu::kStr1Error);
  Wait(100'000);
  EXPECT_GT(Monitor(1), 0);
}

// With a watchdog (v9amp --pc-timeout) the control ends after that long without a request.
TEST_F(DriveTest, TestRunControlEndsWhenTheRequestsStopComing) {
  amp.UpdateState([](emu::AmpState& s) { s.drive.pc_timeout_us = 5'000'000; });
  TestRun();
  Mode(0x09, 2);
  Mode(0x33, 1);
  Mode(0x33, 4);  // back and forth
  // Requests every 4 s keep the control.
  for (int i = 0; i < 3; ++i) {
    Wait(4'000'000);
    EXPECT_TRUE(Str1() & emu::kStr1Offline);
  }
  EXPECT_EQ(SequenceMode(), emu::kSeqRunning);
  // Six seconds without one: servo off, online, the motor at rest.
  Wait(6'000'000);
  EXPECT_FALSE(Str1() & emu::kStr1Offline);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOff);
  EXPECT_EQ(Monitor(1), 0);
  EXPECT_EQ(amp.State().operating, emu::OperatingMode::kNormal);
  // Switched back online by the PC, a run ends as well.
  TestRun();
  Mode(0x40, 0);
  Wait(100'000);
  Mode(0x00, 1);
  EXPECT_EQ(amp.State().operating, emu::OperatingMode::kNormal);
  Wait(500'000);
  EXPECT_EQ(Monitor(1), 0);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOff);
}

TEST_F(DriveTest, AJamHoldsTheTorqueLimitThenRaisesAlarm15IntoTheHistory) {
  amp.UpdateState([](emu::AmpState& s) { s.drive.mechanics.jammed = true; });
  TestRun();
  Mode(0x09, 1);  // 100 r/min
  bool limited = false;
  for (int i = 0; i < 20 && !(Str1() & emu::kStr1Alarm); ++i) {
    Mode(0x40, 0);
    Wait(100'000);
    if (i == 5) limited = (Word(8) & emu::kW8TorqueLimit) != 0;
  }
  EXPECT_TRUE(limited);
  const Bytes status = Read(0x02, 0x10, 10);
  EXPECT_TRUE(status[0] & emu::kStr1Alarm);
  EXPECT_EQ(status[2], 15);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOff);
  const Bytes history = Send(0x50, 0x02, 0x01, 0x01, 0x11, {34, 0});
  EXPECT_EQ(history[2], 15);
  auto value = [&](int k) { return static_cast<std::int16_t>(history[2 + 8 + 2 * k] | history[2 + 9 + 2 * k] << 8); };
  EXPECT_NEAR(value(0), 0, 2);     // feedback speed: jammed
  EXPECT_NEAR(value(3), 3000, 5);  // command torque at its 300 % limit, 0.1 %
  EXPECT_GT(value(4), 2900);       // the current follows it
  EXPECT_EQ(history[2 + 28], 0);   // position control
  // The reset takes the alarm only once its cause is gone.
  Mode(0x17, 1);
  EXPECT_TRUE(Str1() & emu::kStr1Alarm);
  amp.UpdateState([](emu::AmpState& s) { s.drive.mechanics.jammed = false; });
  Mode(0x17, 1);
  EXPECT_FALSE(Str1() & emu::kStr1Alarm);
}

TEST_F(DriveTest, ANotchInTheParameterMemoryLowersTheResonance) {
  auto response = [&](bool notch) {
    amp.Reset();
    double sum_s = 0, sum_c = 0;
    int n = 0;
    const double w = 2 * emu::kPi * 560;
    amp.UpdateState([&](emu::AmpState& s) {
      if (notch) {
        ASSERT_TRUE(emu::SetParamValue(s, emu::ParamNo(1, 71), 560));
        ASSERT_TRUE(emu::SetParamValue(s, emu::ParamNo(1, 72), 20));
      }
      // The excitation hook of the analyses: a sine on the torque command.
      s.drive.before_step = [w](emu::AmpState& st, emu::PlantCommand& c) {
        c.injection = 0.4 * std::sin(w * static_cast<double>(st.drive.time_us) * 1e-6);
      };
      s.drive.after_step = [&, w](const emu::AmpState& st) {
        if (st.drive.time_us < 300'000) return;
        const double t = static_cast<double>(st.drive.time_us - emu::kPlantStepUs) * 1e-6;
        sum_s += st.drive.plant.MotorSpeed() * std::sin(w * t);
        sum_c += st.drive.plant.MotorSpeed() * std::cos(w * t);
        ++n;
      };
    });
    TestRun();
    Wait(500'000);
    Str1();
    amp.UpdateState([](emu::AmpState& s) { s.drive.before_step = nullptr, s.drive.after_step = nullptr; });
    return std::hypot(sum_s, sum_c) * 2 / n;
  };
  const double open = response(false);
  EXPECT_GT(open, 1.0);  // rad/s
  EXPECT_LT(response(true), open / 10);
}

TEST_F(DriveTest, TheSameRequestsAtTheSameTimesGiveTheSameAnswers) {
  auto session = [this] {
    amp.Reset();
    Bytes all;
    auto keep = [&all](const Bytes& b) { all.insert(all.end(), b.begin(), b.end()); };
    TestRun();
    Mode(0x09, 5);
    for (int i = 0; i < 8; ++i) {
      Mode(0x40, i < 5 ? 0 : 1);
      Wait(37'000 + i * 1'013);
      keep(Read(0x01, 0x02, 0));
      keep(Read(0x02, 0x13, 34));
    }
    Mode(0x13, 1);
    Wait(700'000);
    keep(Read(0x01, 0x02, 0));
    return all;
  };
  const Bytes first = session();
  EXPECT_EQ(session(), first);
}

TEST_F(DriveTest, EnergisingTimeGrowsWithEmulatorTime) {
  const emu::AmpState before = amp.State();
  Str1();
  TestRun();
  Wait(5'000'000);  // 5 s under the servo
  Mode(0x01, 0);
  Str1();
  Wait(2 * 3600'000'000LL);
  Str1();
  const emu::AmpState after = amp.State();
  EXPECT_EQ(after.main_hours, before.main_hours + 2);
  EXPECT_EQ(after.control_hours, before.control_hours + 2);
  EXPECT_EQ(after.motor_time, before.motor_time);  // hours: 5 s of servo on is none yet
  EXPECT_EQ(after.drive.motor_us, 5'000'000);
}

// Going offline while the host holds the motor under the servo: the PC takes
// the servo over (the tool sends servo on only when it found the servo off,
// and then checks it is on), and the host's pulses no longer count. A motor
// the host is moving keeps the amplifier online.
TEST_F(DriveTest, GoingOfflineKeepsTheServoTheHostHeld) {
  amp.UpdateState([](emu::AmpState& s) { s.drive.conditions.servo_on = true; });
  Wait(10'000);
  EXPECT_EQ(SequenceMode(), emu::kSeqPulseZero);
  EXPECT_TRUE(Mode(0x00, 0) & emu::kStr1Offline);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
  amp.UpdateState([](emu::AmpState& s) { s.drive.conditions.pulse_khz = 5000; });  // about 290 r/min
  Wait(500'000);
  EXPECT_EQ(Monitor(1), 0);
  EXPECT_FALSE(Mode(0x36, 1) & emu::kStr1Error);
  EXPECT_FALSE(Mode(0x40, 0) & emu::kStr1Error);
  Wait(100'000);
  EXPECT_GT(Monitor(1), 50);
  // Back online the host has the motor again.
  Mode(0x00, 1);
  Wait(500'000);
  EXPECT_FALSE(Str1() & emu::kStr1Offline);
  EXPECT_EQ(SequenceMode(), emu::kSeqRunning);
  EXPECT_GT(Monitor(1), 200);
  EXPECT_FALSE(Mode(0x00, 0) & emu::kStr1Offline);
  // The host's to-and-fro move: refused while it runs, taken while it dwells.
  amp.Reset();
  amp.UpdateState([](emu::AmpState& s) { s.drive.conditions.host_move.enabled = true; });
  Str1();
  Wait(250'000);  // in the run of the first leg
  EXPECT_GT(std::abs(Monitor(1)), 100);
  EXPECT_FALSE(Mode(0x00, 0) & emu::kStr1Offline);
  Wait(500'000);  // in its dwell
  EXPECT_LT(std::abs(Monitor(1)), 50);
  EXPECT_TRUE(Mode(0x00, 0) & emu::kStr1Offline);
  Wait(2'000'000);
  EXPECT_EQ(Monitor(1), 0);
  EXPECT_EQ(SequenceMode(), emu::kSeqServoOn);
}

// The easy mode under an alarm, an overtravel, the forced stop or free run
// was taken and only the servo on failed after it, so the dialogs reported
// the servo-on failure instead of the reasons they name for a refused easy mode.
TEST_F(DriveTest, TheEasyModeIsRefusedWhereItsRunCouldNotStart) {
  const std::pair<const char*, std::function<void(emu::AmpState&)>> cases[] = {
      {"alarm", [](emu::AmpState& s) { emu::RaiseAlarm(s, 21); }},
      {"+OT", [](emu::AmpState& s) { s.drive.conditions.plus_ot = true; }},
      {"-OT", [](emu::AmpState& s) { s.drive.conditions.minus_ot = true; }},
      {"beyond the +OT switch", [](emu::AmpState& s) { s.drive.conditions.plus_ot_rev = -1; }},
      {"EMG off", [](emu::AmpState& s) { s.drive.conditions.forced_stop = true; }},
      {"BX on", [](emu::AmpState& s) { s.drive.conditions.free_run = true; }},
      {"nothing", [](emu::AmpState&) {}},
  };
  for (const auto& [what, set] : cases) {
    SCOPED_TRACE(what);
    amp.Reset();
    amp.UpdateState(set);
    ASSERT_TRUE(Mode(0x00, 0) & emu::kStr1Offline);
    const std::uint8_t str1 = Mode(0x33, 1);
    const bool refused = std::string(what) != "nothing";
    EXPECT_EQ((str1 & emu::kStr1Error) != 0, refused);  // with the offline bit: the tool's -35
    EXPECT_TRUE(str1 & emu::kStr1Offline);
    EXPECT_EQ(amp.State().operating, refused ? emu::OperatingMode::kNormal : emu::OperatingMode::kEasy);
  }
}

}  // namespace
