// The real-time trace thread over the real link: block answers scripted in the
// emulated amplifier (trigger, post-trigger count, gaps, the bank switch, the
// stop and the link's failures), and a jog recorded by the amplifier's own
// trace recorder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/handlers.h"
#include "emulator/signals.h"
#include "link/core/commands.h"
#include "tests/link/packed.h"
#include "tests/trace/engine/trace_fixture.h"

namespace {

// The amplifier's real-time blocks as a test scripts them: sample k carries
// ch1(k) on channel 1 and k on channel 2.
struct Script {
  std::mutex mu;
  int blocks = -1;      // blocks still to deliver (-1: no end); then "no new data"
  int delivered = 0;    // samples delivered
  int requests = 0;
  bool lose_next = false;  // the next block follows lost data
  std::function<int(int)> ch1 = [](int) { return 0; };
};

class TraceThread : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    script_ = std::make_shared<Script>();
    std::shared_ptr<Script> sc = script_;
    Amp().SetHandler(emu::kCmdTrace, 0x0E, 0x19, [sc](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
      std::lock_guard lock(sc->mu);
      ++sc->requests;
      b.data.assign(emu::WantedData(r), 0);
      const int n = r.data_at(2);
      if (sc->blocks == 0 || 2 + 12 * static_cast<std::size_t>(n) > b.data.size()) {
        b.str2 |= 0x20;
        return;
      }
      if (sc->blocks > 0) --sc->blocks;
      if (sc->lose_next) b.str1 |= 0x10;
      sc->lose_next = false;
      emu::Put16(b.data, 0, static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        const int k = sc->delivered++;
        emu::Put16(b.data, 2 + i * 12, static_cast<std::uint16_t>(sc->ch1(k)));
        emu::Put16(b.data, 4 + i * 12, static_cast<std::uint16_t>(k & 0x7FFF));
      }
    });
    ASSERT_EQ(TrgNetOpen(), 0);
  }
  void TearDown() override {
    ResetEngine();
    TrgEngine().FreeArrays(&rec_);
    TraceTest::TearDown();
  }

  void Source(int analog_channel, int level, int post, int edge = 1) {
    const std::int16_t lines[8] = {}, kinds[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    ASSERT_EQ(WriteSourceInf(static_cast<std::int16_t>(analog_channel), 0, 1, static_cast<std::int16_t>(level),
                             static_cast<std::int16_t>(edge), static_cast<std::int16_t>(post), 6, lines, kinds),
              0);
  }
  int Start(int mode = 3, STrgDigital_Data* data = nullptr, STrgDigital_Data* glitch = nullptr) {
    std::uint16_t answer = 0;
    EXPECT_EQ(TrgTraceCtrl(1, 1, &answer), 0);
    std::uint8_t monitor[24] = {};
    return TrgRealTimeTrace(-1, 0, &rec_, data, glitch, monitor, 100, 0, 0, 0, mode, 1000);
  }
  // The record as the handover gives it: the blocks the thread published so far.
  const STrgTrace_Data& Taken() {
    E().TakeRealTime(&rec_);
    return rec_;
  }
  int Delivered() {
    std::lock_guard lock(script_->mu);
    return script_->delivered;
  }
  int Requests() {
    std::lock_guard lock(script_->mu);
    return script_->requests;
  }
  // Changes the script under its lock: the emulated amplifier's thread reads it.
  void Change(const std::function<void(Script&)>& change) {
    std::lock_guard lock(script_->mu);
    change(*script_);
  }

  std::shared_ptr<Script> script_;
  STrgTrace_Data rec_ = Record("R1");
};

TEST_F(TraceThread, ARunEndsThePostTriggerCountAfterTheTrigger) {
  // Channel 1 rises through 100 at sample 100, in the third block of 40.
  const struct {
    int post;
    std::uint32_t count;
  } cases[] = {{0, 120}, {100, 240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.post);
    Change([](Script& sc) {
      sc.ch1 = [](int k) { return k < 100 ? 0 : 200; };
      sc.delivered = 0;
    });
    Source(1, 100, c.post);
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(WaitForThreadEnd());
    std::uint16_t channel = 0, position = 0;
    EXPECT_EQ(getTrgStatus(&channel, &position), 0x0003);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(position, 100);
    EXPECT_EQ(ByValue(Taken().state), kTrgStateDone);
    EXPECT_EQ(ByValue(Taken().count), c.count);
    EXPECT_EQ(ByValue(Taken().write), c.count - 1);
    EXPECT_EQ(TrgArray(&rec_, 1)[c.count - 1], static_cast<std::int16_t>(c.count - 1));
  }
}

// The trace thread fills the engine's run buffer; the caller's record gets
// its counters only from the handover, on the caller's thread.
TEST_F(TraceThread, TheRecordTakesTheBlocksOnlyThroughTheHandover) {
  Change([](Script& sc) { sc.blocks = 3; });
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitFor([&] { return Delivered() >= 120; }));
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(ByValue(rec_.count), 0u) << "nothing handed over yet";
  EXPECT_EQ(ByValue(rec_.state), kTrgStateRunning);
  EXPECT_EQ(ByValue(Taken().count), 120u);
  EXPECT_EQ(ByValue(rec_.write), 119u);
  EXPECT_EQ(ByValue(rec_.state), kTrgStateStopped);
  EXPECT_EQ(TrgArray(&rec_, 1)[119], 119);
  STrgTrace_Data other = Record("R1");
  E().TakeRealTime(&other);
  EXPECT_EQ(ByValue(other.count), 0u) << "only the run's record is handed the blocks";
}

TEST_F(TraceThread, ABlockAfterLostDataFollowsAsManyGapSamples) {
  Change([](Script& sc) {
    sc.lose_next = true;
    sc.blocks = 2;
  });
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitFor([&] { return ByValue(Taken().count) >= 120; }));
  EXPECT_EQ(ByValue(Taken().count), 120u) << "40 gap samples, then two blocks";
  const std::uint16_t* bank = getBankBuff();
  ASSERT_NE(bank, nullptr);
  for (std::uint32_t i : {0u, 39u}) {
    EXPECT_EQ(bank[i], 1) << i;
    for (int c = 0; c < kTrgChannels; ++c) EXPECT_EQ(TrgArray(&rec_, c)[i], -1);
  }
  EXPECT_EQ(bank[40], 0);
  EXPECT_EQ(TrgArray(&rec_, 1)[40], 0) << "the first real sample";
  EXPECT_EQ(TrgArray(&rec_, 1)[119], 79);
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(ByValue(Taken().state), kTrgStateStopped) << "stopped on the next answer without data";
}

TEST_F(TraceThread, TheBankSwitchKeepsTheNewestHalfWhenThePostTriggerCountNoLongerFits) {
  // Post-trigger count 1000 from the real-time parameter block; 1510 blocks of
  // 40 leave 1040 places (the 1509th left 1080).
  STrsPara_Data block{};
  block.word[12] = 1000;
  const std::string folder = root_ + "/";
  ASSERT_EQ(WriteTraceParameter(1, folder.c_str(), &block), 1);
  Change([](Script& sc) {
    sc.blocks = 1510;
    sc.ch1 = [](int k) { return k & 0x7FFF; };
  });
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitFor([&] { return Delivered() == 60400 && (getTrgStatus(nullptr, nullptr) & 0x2000); }));
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(ByValue(Taken().count), 30720u);
  EXPECT_EQ(ByValue(Taken().write), 30719u);
  EXPECT_EQ(ByValue(Taken().start), 0u);
  EXPECT_EQ(TrgArray(&rec_, 0)[0], 29680 & 0x7FFF) << "the dropped samples are the oldest";
  EXPECT_EQ(TrgArray(&rec_, 0)[30719], 60399 & 0x7FFF);
  EXPECT_EQ(getTrgStatus(nullptr, nullptr) & 0x1000, 0);
  EXPECT_EQ(ResetOffRingBuffSts(), 0xDFFF);
  EXPECT_EQ(getTrgStatus(nullptr, nullptr) & 0x2000, 0);
}

// The separation gives lines 8 and 9 bit 7's own array: a bank switch moves
// that array once, not once for each line that shows it.
TEST_F(TraceThread, TheBankSwitchMovesABitArrayThatSeveralLinesShareOnce) {
  STrsPara_Data block{};
  block.word[12] = 1000;
  const std::string folder = root_ + "/";
  ASSERT_EQ(WriteTraceParameter(1, folder.c_str(), &block), 1);
  constexpr std::uint32_t kCapacity = 61440;
  std::vector<std::vector<std::uint8_t>> arrays(16, std::vector<std::uint8_t>(kCapacity));
  for (std::uint32_t i = 0; i < kCapacity; ++i) arrays[7][i] = static_cast<std::uint8_t>(i % 251);
  STrgDigital_Data data{}, glitch{};
  for (int j = 0; j < kTrgDigitalArrays; ++j) {
    data.bits[j] = arrays[std::min(j, 7)].data();
    glitch.bits[j] = arrays[8 + std::min(j, 7)].data();
  }
  data.capacity = glitch.capacity = kCapacity;
  Change([](Script& sc) { sc.blocks = 1510; });
  Source(0, 0, 0);
  ASSERT_EQ(Start(3, &data, &glitch), 1);
  ASSERT_TRUE(WaitFor([&] { return Delivered() == 60400 && (getTrgStatus(nullptr, nullptr) & 0x2000); }));
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  Taken();
  // 29,680 samples were dropped: the array's first sample is the old 29,680th.
  EXPECT_EQ(arrays[7][0], 29680 % 251);
  EXPECT_EQ(arrays[7][1000], 30680 % 251);
}

TEST_F(TraceThread, GapAndDataNeverRunPastTheArrays) {
  // A post-trigger count of -50 leaves the switch no room of its own: the
  // arrays fill up to their last 40 places, and a gap block there must shift first.
  STrsPara_Data block{};
  block.word[12] = static_cast<std::uint16_t>(-50);
  const std::string folder = root_ + "/";
  ASSERT_EQ(WriteTraceParameter(1, folder.c_str(), &block), 1);
  Change([](Script& sc) { sc.blocks = 1535; });
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitFor([&] { return ByValue(Taken().count) == 61400; }));
  {
    std::lock_guard lock(script_->mu);
    script_->lose_next = true;
    script_->blocks = 1;
  }
  ASSERT_TRUE(WaitFor([&] { return ByValue(Taken().count) == 30800; }));
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(ByValue(Taken().write), 30799u);
  EXPECT_EQ(TrgArray(&rec_, 1)[ByValue(Taken().write)], static_cast<std::int16_t>(61439 & 0x7FFF));
  EXPECT_EQ(TrgArray(&rec_, 1)[ByValue(Taken().write) - 40], -1) << "the gap lies before the block";
  EXPECT_EQ(TrgArray(&rec_, 1)[ByValue(Taken().write) - 80], static_cast<std::int16_t>(61399 & 0x7FFF));
  EXPECT_EQ(getBankBuff()[ByValue(Taken().write) - 40], 1);
}

TEST_F(TraceThread, TheLinksFailuresEndTheRunWithTheirBits) {
  const struct {
    const char* fault;
    std::uint16_t bits;
    std::uint16_t error;
  } cases[] = {
      {"no-answer", 0x8000, 0},
      {"end-code:50", 0xC000, 6},
      {"bad-echo", 0xC000, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Amp().SetFault(emu::Fault{});
    Source(0, 0, 0);
    ASSERT_EQ(Start(), 1);
    ASSERT_TRUE(WaitFor([&] { return ByValue(Taken().count) >= 40; }));
    Fault(c.fault);
    ASSERT_TRUE(WaitForThreadEnd());
    EXPECT_EQ(getStatus() & 0xC000, c.bits);
    if (c.error) {
      EXPECT_EQ(getErrStatus(), c.error);
    }
    EXPECT_EQ(ByValue(Taken().state), kTrgStateRunning) << "the samples and the state stay";
    EXPECT_GE(ByValue(Taken().count), 40u);
  }
}

TEST_F(TraceThread, AnEchoMismatchOfABlockWithoutDataIsNoError) {
  Change([](Script& sc) { sc.blocks = 0; });
  Source(0, 0, 0);
  Fault("bad-echo");
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitFor([&] { return Requests() > 20; }));
  EXPECT_TRUE(E().ThreadRunning());
  EXPECT_EQ(getStatus() & 0xC000, 0);
  Amp().SetFault(emu::Fault{});
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(ByValue(Taken().state), kTrgStateStopped);
}

// Mended: while the thread asked again and again for blocks that were not
// ready, a request of another thread (a held jog's repeat) waited behind its
// requests, for seconds on a loaded machine: the thread took the link's
// command mutex back at once. It goes next after the block request in flight.
TEST_F(TraceThread, AnotherThreadsRequestGoesNextAfterTheBlockRequestInFlight) {
  constexpr int kHeld = 20;
  std::atomic<int> asked{0};
  std::atomic<bool> in_flight{false}, asking{false};
  Amp().SetHandler(emu::kCmdTrace, 0x0E, 0x19, [&](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
    b.data.assign(emu::WantedData(r), 0);
    b.str2 |= 0x20;  // no new data: the thread asks again at once
    if (++asked != kHeld) return;
    in_flight = true;
    // The answer comes once the other request waits for the link: the other
    // thread is under way to it, and then has the time of a slice on a busy core.
    WaitFor([&] { return asking.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  ASSERT_TRUE(WaitFor([&] { return in_flight.load(); }));
  asking = true;
  std::uint16_t word = 0;
  EXPECT_EQ(Onc_Status_Rd(1, &word), kOncSuccess);
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  // The requests from the held block request on: "B" a block request, "o"
  // another. The first other is the status read, which goes out while the
  // block request is held; the stop after it is ordered with nothing of the
  // thread's, so what follows the two is not asked.
  std::string order;
  int blocks = 0;
  for (const emu::Bytes& q : Amp().Requests()) {
    const bool block = q.size() > 19 && q[16] == 0x0E && q[19] == 0x19;
    blocks += block ? 1 : 0;
    if (blocks >= kHeld && order.size() < 2) order += block ? "B" : "o";
  }
  EXPECT_EQ(order, "Bo");
}

TEST_F(TraceThread, AStartIsRefusedWhileTheThreadRunsAndWithoutALinkOrAName) {
  Change([](Script& sc) { sc.blocks = 0; });
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  std::int16_t* const arrays = TrgArray(&rec_, 0);
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(TrgArray(&rec_, 0), arrays) << "the running thread's arrays are left alone";
  STrgTrace_Data other = Record("R2");
  std::uint8_t monitor[24] = {};
  EXPECT_EQ(TrgRealTimeTrace(-1, 0, &other, nullptr, nullptr, monitor, 0, 0, 0, 0, 3, 1000), 0);
  EXPECT_EQ(TrgArray(&other, 0), nullptr);
  E().StopThread();
  EXPECT_FALSE(E().ThreadRunning());

  for (const char* name : {"S1", "R0", "R501", "R"}) {
    STrgTrace_Data bad = Record(name);
    EXPECT_EQ(TrgRealTimeTrace(-1, 0, &bad, nullptr, nullptr, monitor, 0, 0, 0, 0, 3, 1000), 0) << name;
  }
  ASSERT_EQ(TrgNetClose(), 1);
  EXPECT_EQ(TrgRealTimeTrace(-1, 0, &rec_, nullptr, nullptr, monitor, 0, 0, 0, 0, 3, 1000), 0) << "no link";
}

TEST_F(TraceThread, AModeWithoutRequestsOnlyWaitsForTheStop) {
  Source(0, 0, 0);
  ASSERT_EQ(Start(5), 1);
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(Requests(), 0);
  EXPECT_EQ(ByValue(Taken().state), kTrgStateStopped);
}

TEST_F(TraceThread, TraceControlSwitchesArmsAndStopsTheAmplifiersTrace) {
  std::uint16_t answer = 0xFFFF;
  EXPECT_EQ(TrgTraceCtrl(1, 0, &answer), 0);
  EXPECT_FALSE(Amp().State().trace.realtime);
  EXPECT_TRUE(Amp().State().trace.armed);
  EXPECT_EQ(E().control[0], 0);
  EXPECT_EQ(TrgTraceCtrl(0, 0, &answer), 0);
  EXPECT_EQ(E().control[0], 2);
  EXPECT_FALSE(Amp().State().trace.armed);
  EXPECT_EQ(TrgTraceCtrl(0, 5, &answer), 0) << "no stop of another kind";
  EXPECT_EQ(TraceStop(), 1);
  Fault("no-answer");
  EXPECT_EQ(TrgTraceCtrl(1, 1, &answer), 2);
  EXPECT_TRUE(answer & 0x8000);
  EXPECT_EQ(TraceStop(), 0);
}

// The amplifier's recorder: the motor jogs at a manual speed while the trace
// records the feedback speed, the command speed and the feedback position.
TEST_F(TraceThread, ARecordedJogSettlesOnTheCommandAndItsPositionIntegratesTheSpeed) {
  Amp().Reset();  // the amplifier's own handlers
  STrsPara_Data block{};
  block.word[0] = 0x0080 | 3;  // real-time, 1 ms
  block.word[3] = emu::kMonSpeed << 8;
  block.word[4] = emu::kMonCommandSpeed << 8;
  block.word[5] = emu::kMonFeedbackPosition << 8;
  block.word[6] = block.word[7] = 0xFF00;
  for (int w = 8; w < 12; ++w) block.word[w] = 0xFFFF;
  const std::string folder = root_ + "/";
  ASSERT_EQ(WriteTraceParameter(1, folder.c_str(), &block), 1);
  Source(0, 0, 0);
  ASSERT_EQ(Start(), 1);
  Jog(2);
  Amp().AdvanceClock(1'000'000);
  ASSERT_TRUE(WaitFor([&] { return ByValue(Taken().count) >= 960; }));
  std::uint16_t answer = 0;
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());

  const std::int16_t* speed = TrgArray(&rec_, 0);
  const std::int16_t* command = TrgArray(&rec_, 1);
  const std::int16_t* position = TrgArray(&rec_, 2);
  const int n = static_cast<int>(ByValue(Taken().count));
  const int rpm = command[n - 1];
  EXPECT_GT(rpm, 0);
  for (int i = n - 400; i < n; ++i) {
    EXPECT_EQ(command[i], rpm) << i;
    EXPECT_NEAR(speed[i], rpm, rpm * 0.02 + 1) << i;
  }
  EXPECT_LT(speed[0], rpm) << "it started at rest";
  // The position (its low 16 bits) grows by the speed: units of the default
  // gear, 2^24 / 16 a revolution, one sample a millisecond.
  double moved = 0, expected = 0;
  for (int i = 1; i < n; ++i) {
    moved += static_cast<std::int16_t>(position[i] - position[i - 1]);
    expected += (speed[i] + speed[i - 1]) / 2.0 / 60.0 * (1 << 20) * 1e-3;
  }
  EXPECT_GT(moved, 0);
  EXPECT_NEAR(moved, expected, expected * 0.02);
}

}  // namespace

namespace {

TEST_F(TraceThread, SamplesTheAmplifierCouldNotKeepShowAsAGap) {
  Amp().Reset();  // the amplifier's own handlers
  STrsPara_Data block{};
  block.word[0] = 0x0080 | 3;
  block.word[3] = emu::kMonSpeed << 8;
  for (int w = 4; w < 8; ++w) block.word[w] = 0xFF00;
  for (int w = 8; w < 12; ++w) block.word[w] = 0xFFFF;
  const std::string folder = root_ + "/";
  ASSERT_EQ(WriteTraceParameter(1, folder.c_str(), &block), 1);
  Source(0, 0, 0);
  // More than the amplifier holds, all taken (and the oldest lost) before the
  // thread's first request: the first block it gets follows the loss.
  std::uint16_t answer = 0;
  ASSERT_EQ(TrgTraceCtrl(1, 1, &answer), 0);
  Amp().AdvanceClock(5'000'000);
  Amp().Sync();
  std::uint8_t monitor[24] = {};
  ASSERT_EQ(TrgRealTimeTrace(-1, 0, &rec_, nullptr, nullptr, monitor, 100, 0, 0, 0, 3, 1000), 1);
  ASSERT_TRUE(WaitFor([&] { return ByValue(Taken().count) >= 80; }));
  EXPECT_EQ(TrgTraceCtrl(0, 1, &answer), 0);
  ASSERT_TRUE(WaitForThreadEnd());
  EXPECT_EQ(getBankBuff()[0], 1);
  EXPECT_EQ(getBankBuff()[39], 1);
  EXPECT_EQ(getBankBuff()[40], 0);
  EXPECT_GE(Amp().State().trace.overflows, 1u);
}

}  // namespace
