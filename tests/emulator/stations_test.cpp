// The emulated line: stations addressed by their route bytes, the state each
// keeps, switching off and on, and the program's station option.
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "emulator/amplifier.h"
#include "tests/support/test_paths.h"

namespace {

using emu::Bytes;

// Drives an emulated amplifier with hand-built request frames and checks which station answers,
// what a state keeps and what it loses. Request builds the frames; OfflineTo makes the one that
// turns its receiver offline, so reading the states back afterwards shows where it landed. Tests
// about state alone change it directly and send no frame. Each emulator test makes its own
// amplifier or state, so their order does not matter. The last test runs the v9amp program from
// the build folder instead.
Bytes Request(std::uint8_t conn_type, std::uint8_t route1, std::uint8_t route2, std::uint8_t command,
              std::uint8_t kind, std::uint8_t lo, std::uint8_t mid, std::uint8_t hi, const Bytes& data) {
  Bytes r = {0xFF, conn_type, route1, route2, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, command, 0x00, 0x00, 0x01, 0, 0,
             kind, lo,        mid,    hi};
  for (std::uint8_t b : data) r.push_back(b);
  // The length counts the bytes after byte 15, so it is filled in once the data is appended. Two
  // data bytes make a frame of 22, and 22 - 16 = 6 is stored low byte first.
  r[14] = static_cast<std::uint8_t>((r.size() - 16) & 0xFF);
  r[15] = static_cast<std::uint8_t>((r.size() - 16) >> 8);
  return r;
}

Bytes OfflineTo(std::uint8_t conn_type, std::uint8_t route1, std::uint8_t route2) {
  return Request(conn_type, route1, route2, 0x51, 0x08, 0x00, 0x00, 0x00, {0, 0});
}

TEST(EmulatorStations, OneStationAnswersWhateverStationIsNamed) {
  emu::Amplifier amp;
  // SetStations is not called here: an amplifier left as constructed takes any station number as
  // its own.
  for (std::uint8_t station : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{31}}) {
    const Bytes r = OfflineTo(0x7A, 0, station);
    EXPECT_EQ(amp.Exchange(r.data(), r.size()).kind, emu::ReplyKind::kAnswer);
  }
  EXPECT_TRUE(amp.State().Offline());
}

TEST(EmulatorStations, SeveralStationsAreReachedByTheirRouteBytes) {
  emu::Amplifier amp;
  amp.SetStations({2, 5, 7});
  EXPECT_EQ(amp.Stations(), (std::vector<std::uint8_t>{2, 5, 7}));
  struct Case {
    std::uint8_t conn_type, route1, route2;
    int station;  // 0: no answer
  };
  const Case cases[] = {
      {0x7A, 0, 5, 5},     // direct: byte 3
      {0x7B, 7, 0, 7},     // QX bus: byte 2
      {0x7C, 2, 0x30, 2},  // custom text: byte 2, the route nibble beside it
      {0x9B, 254, 5, 5},   // E-QX: unit, then station
      {0x8B, 254, 9, 0},   // nobody at 9
      {0x7A, 0, 0, 2},     // no station named: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    // Setting the stations again gives each case fresh states. Otherwise station 5, put offline by
    // the first case, would still be offline in the second, where only 7 may be.
    amp.SetStations({2, 5, 7});
    const Bytes r = OfflineTo(c.conn_type, c.route1, c.route2);
    const emu::Reply reply = amp.Exchange(r.data(), r.size());
    if (c.station == 0) {
      EXPECT_EQ(reply.kind, emu::ReplyKind::kSilent);
      // Silence is not enough: the unanswered command must not have changed any station either.
      for (std::uint8_t s : {2, 5, 7}) EXPECT_FALSE(amp.State(s).Offline());
      continue;
    }
    ASSERT_EQ(reply.kind, emu::ReplyKind::kAnswer);
    for (std::uint8_t s : {2, 5, 7}) EXPECT_EQ(amp.State(s).Offline(), s == c.station) << int(s);
  }
  // Each station keeps its own state.
  amp.UpdateState(7, [](emu::AmpState& s) { s.di[0] = 0x5A; });
  // STR1 is byte 22 of a reply, so byte 24 is the third byte of the answer, where di[0] appears.
  // The same read sent to station 5 must show 0 there.
  const Bytes read = Request(0x7B, 7, 0, 0x52, 0x02, 0x00, 0x00, 0x12, {10, 0});
  EXPECT_EQ(amp.Exchange(read.data(), read.size()).bytes[24], 0x5A);
  const Bytes other = Request(0x7B, 5, 0, 0x52, 0x02, 0x00, 0x00, 0x12, {10, 0});
  EXPECT_EQ(amp.Exchange(other.data(), other.size()).bytes[24], 0x00);
}

TEST(EmulatorStations, PowerCycleEndsTheModesAndKeepsTheMemories) {
  emu::Amplifier amp;
  amp.UpdateState([](emu::AmpState& s) {
    s.str1 |= emu::kStr1Offline;
    s.drive.pc_servo = true;
    s.forced = emu::ForcedMode::kPulse;
    s.pulse_output = true;
    s.operating = emu::OperatingMode::kEasy;
    s.ram[10] = 0x77;
    s.safety.logged_in = true;
    emu::RaiseAlarm(s, 0x31);
  });
  amp.PowerCycle();
  // A copy taken after the power cycle. What was set above splits in two: modes, forcing and the
  // login are gone, while the RAM byte and the alarm with its STR1 bit remain.
  const emu::AmpState s = amp.State();
  EXPECT_FALSE(s.Offline());
  EXPECT_EQ(s.seq_mode, emu::kSeqServoOff);
  EXPECT_EQ(s.forced, emu::ForcedMode::kNone);
  EXPECT_FALSE(s.pulse_output);
  EXPECT_EQ(s.operating, emu::OperatingMode::kNormal);
  EXPECT_FALSE(s.safety.logged_in);
  EXPECT_EQ(s.ram[10], 0x77);
  EXPECT_EQ(s.alarm, 0x31);
  EXPECT_TRUE(s.str1 & emu::kStr1Alarm);
}

TEST(EmulatorStations, AlarmsServoOffAndTheHistoryKeepsTwentyNewestFirst) {
  emu::AmpState s;
  s.str1 |= emu::kStr1Offline;
  s.drive.pc_servo = true;
  // There is no amplifier around this state, so the test calls Derive itself to have seq_mode
  // follow from the flags just set.
  emu::Derive(s);
  EXPECT_EQ(s.seq_mode, emu::kSeqServoOn);
  for (int code = 1; code <= 25; ++code) emu::RaiseAlarm(s, static_cast<std::uint8_t>(code));
  EXPECT_EQ(s.seq_mode, emu::kSeqServoOff);
  EXPECT_FALSE(s.drive.pc_servo);
  ASSERT_EQ(s.history.size(), emu::kAlarmHistorySize);
  EXPECT_EQ(s.history.front().code, 25);
  // Codes 1 to 25 are raised and the history holds twenty, so 25 down to 6 remain and 1 to 5 have
  // dropped off the end.
  EXPECT_EQ(s.history.back().code, 6);
}

TEST(EmulatorStations, ResetRestoresTheBuiltInHandlers) {
  emu::Amplifier amp;
  // Handlers are keyed by command, memory kind and the high address byte, the same three values
  // the request below carries.
  amp.SetHandler(0x50, 0x02, 0x04, [](emu::AmpState&, const emu::Request&, emu::AnswerBody& b) { b.str1 = 0xEE; });
  const Bytes r = Request(0x7A, 0, 1, 0x50, 0x02, 0x00, 0x00, 0x04, {17, 0});
  EXPECT_EQ(amp.Exchange(r.data(), r.size()).bytes[22], 0xEE);
  amp.Reset();
  // Byte 26 is byte 4 of the answer counted from STR1. The built-in handler puts the series code
  // 0x70 there, which the replaced handler never set.
  EXPECT_EQ(amp.Exchange(r.data(), r.size()).bytes[26], 0x70);
}

TEST(EmulatorStations, StationListTextForms) {
  EXPECT_EQ(emu::ParseStations("1"), (std::vector<std::uint8_t>{1}));
  EXPECT_EQ(emu::ParseStations("3,1,254"), (std::vector<std::uint8_t>{3, 1, 254}));
  // Numbers run from 1 to 254. Empty fields, repeats, signs and letters make the whole list fail,
  // and a good list keeps the order it was written in.
  for (const char* bad : {"", "0", "255", "1,,2", "1,1", "a", "2,", "-1"}) EXPECT_FALSE(emu::ParseStations(bad)) << bad;
}

TEST(V9amp, HelpNamesTheStationsAndTheModelledState) {
  FILE* p = ::popen((std::string(v9test::BinDir()) + "/v9amp --help").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  // The output is read to its end before the pipe is closed; a status of 0 means the program ended
  // normally with exit code 0.
  EXPECT_EQ(::pclose(p), 0);
  for (const char* word : {"--stations", "offline", "servo", "alarm", "RAM", "EEPROM", "safety"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
  // Station 0 is outside the accepted range, so the program must end with an error and not start
  // serving. Its message is discarded.
  EXPECT_NE(std::system((std::string(v9test::BinDir()) + "/v9amp --stations=0 2>/dev/null").c_str()), 0);
}

}  // namespace
