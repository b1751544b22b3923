// The state log of v9amp --state: a line on each change, the words in their
// order, and the moving motor at most every 100 ms.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/state_log.h"
#include "tests/emulator/station.h"

namespace {

class StateLogTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    log_ = std::make_unique<emu::StateLog>(file_);
    amp.SetObserver([this](const emu::AmpState& s, std::int64_t now) { log_->Observe(s, now); });
  }
  void TearDown() override {
    amp.SetObserver(nullptr);
    std::fclose(file_);
    StationTest::TearDown();
  }
  // The lines written so far, from the start.
  std::vector<std::string> Lines() {
    std::fflush(file_);
    std::rewind(file_);
    std::vector<std::string> lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, file_)) {
      std::string l(buf);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      lines.push_back(l);
    }
    std::fseek(file_, 0, SEEK_END);
    return lines;
  }
  // The line without its time.
  static std::string Untimed(const std::string& line) { return line.substr(line.find(' ') + 1); }
  // The value of a word of a line ("" when it has none).
  static std::string Word(const std::string& line, const std::string& name) {
    std::istringstream in(line);
    std::string w;
    while (in >> w)
      if (w.rfind(name + "=", 0) == 0) return w.substr(name.size() + 1);
    return "";
  }

  std::FILE* file_ = nullptr;
  std::unique_ptr<emu::StateLog> log_;
};

TEST_F(StateLogTest, EachChangeWritesALineWithEveryWordInItsOrder) {
  Str1();
  Mode(0x00, 0);
  Mode(0x01, 1);
  Mode(0x36, 1);
  Str1();  // no change: no line
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "t=0.000 station=1 offline=0 servo=0 seq=0 mode=normal run=none speed=0 position=0 alarm=0 forced=none "
            "out=00 fz=0 pulse=0 freq=0");
  EXPECT_EQ(Untimed(lines[1]),
            "station=1 offline=1 servo=0 seq=0 mode=normal run=none speed=0 position=0 alarm=0 forced=none out=00 "
            "fz=0 pulse=0 freq=0");
  EXPECT_EQ(Word(lines[2], "servo"), "1");
  EXPECT_EQ(Word(lines[2], "seq"), "1");
  EXPECT_EQ(Word(lines[3], "mode"), "manual");
  // An alarm ends the servo; its code is written as --alarm takes it.
  amp.UpdateState([](emu::AmpState& s) { emu::RaiseAlarm(s, 0x2F); });
  Str1();
  EXPECT_EQ(Word(Lines().back(), "alarm"), "2F");
  EXPECT_EQ(Word(Lines().back(), "servo"), "0");
}

TEST_F(StateLogTest, AMovingMotorWritesALineAtMostEvery100msAndItsRestAtOnce) {
  Str1();
  Mode(0x00, 0);
  Mode(0x01, 1);
  Mode(0x36, 1);
  const std::size_t before = Lines().size();
  // A jog kept alive for a second, a request every 10 ms.
  for (int i = 0; i < 100; ++i) {
    if (i % 10 == 0) Mode(0x40, 0);
    Wait(10'000);
    Str1();
  }
  std::vector<std::string> lines = Lines();
  const std::size_t moving = lines.size() - before;
  EXPECT_GE(moving, 9u);
  EXPECT_LE(moving, 12u);
  EXPECT_EQ(Word(lines[before], "run"), "jog");
  EXPECT_EQ(Word(lines.back(), "speed"), "100");
  EXPECT_GE(std::stod(Word(lines.back(), "t")), 0.9);
  Mode(0x41, 0);
  Wait(1'000'000);
  amp.Sync();
  lines = Lines();
  EXPECT_EQ(Word(lines.back(), "run"), "none");
  EXPECT_EQ(Word(lines.back(), "speed"), "0");
  EXPECT_GT(std::stol(Word(lines.back(), "position")), 0);
}

TEST_F(StateLogTest, TheForcedOutputsShowWhatIsForced) {
  Str1();
  Send(0x51, 0x0D, 0, 1, 3, {0, 0});  // the forced signal mode
  Bytes pattern(34, 0);
  pattern[0] = 32;
  pattern[2 + 1] = 1;  // OUT2 on
  Send(0x51, 0x0D, 0, 1, 4, pattern);
  Send(0x51, 0x0D, 0, 1, 7, {3, 0, 1, 0, 0});  // FZ on
  std::string last = Lines().back();
  EXPECT_EQ(Word(last, "forced"), "signal");
  EXPECT_EQ(Word(last, "out"), "02");
  EXPECT_EQ(Word(last, "fz"), "1");
  pattern[2 + 1] = 2;  // OUT2 off
  Send(0x51, 0x0D, 0, 1, 4, pattern);
  EXPECT_EQ(Word(Lines().back(), "out"), "00");
  amp.PowerCycle();
  EXPECT_EQ(Word(Lines().back(), "forced"), "none");
  Send(0x51, 0x0D, 0, 2, 3, {0, 0});     // the forced pulse mode
  Send(0x51, 0x0D, 0xFF, 0xFF, 5, {0, 0});  // -1 kHz
  Send(0x51, 0x0D, 0, 1, 6, {0, 0});
  last = Lines().back();
  EXPECT_EQ(Word(last, "forced"), "pulse");
  EXPECT_EQ(Word(last, "pulse"), "1");
  EXPECT_EQ(Word(last, "freq"), "-1");
  Send(0x51, 0x0D, 0, 0, 6, {0, 0});
  EXPECT_EQ(Word(Lines().back(), "pulse"), "0");
}

}  // namespace
