// The historical read over the real link: block answers scripted in the
// emulated amplifier (block sizes, busy, failures, trigger positions), and
// traces recorded by the amplifier's own recorder.
#include <memory>
#include <mutex>
#include <vector>

#include "emulator/handlers.h"
#include "emulator/signals.h"
#include "tests/link/packed.h"
#include "tests/trace/engine/trace_fixture.h"

namespace {

// The amplifier's stored trace as a test scripts it: sample k carries k on
// channel 1.
struct HistScript {
  // Guards the request list and the busy countdown, which the handler changes while a read runs.
  // The tests set the other fields without it, after UseScript and before the read starts.
  std::mutex mu;
  int count = 500;        // samples recorded
  bool triggered = true;
  int busy_at = -1;       // the request (0-based) that is answered busy
  // Counts down in the handler. At 0 no request is answered busy, whatever busy_at says, which is
  // why the default busy_at of -1 does no harm.
  int busy_times = 0;     // how many times in a row
  std::uint8_t flags = 0; // STR1 failure bits
  bool empty = false;     // answers without samples
  std::vector<std::pair<int, int>> requests;  // (first sample, samples)
};

class TraceHistorical : public TraceTest {
 protected:
  // Installs a fresh script, so request numbering starts at 0 again and settings from an earlier
  // case are gone. The handler holds its own shared_ptr to the script, so replacing script_ cannot
  // leave it with a dangling one.
  void UseScript() {
    script_ = std::make_shared<HistScript>();
    std::shared_ptr<HistScript> sc = script_;
    Amp().SetHandler(emu::kCmdTrace, 0x0E, 0x20, [sc](emu::AmpState&, const emu::Request& r, emu::AnswerBody& b) {
      std::lock_guard lock(sc->mu);
      // The answer has the size the request asks for and starts as zeros, so a busy or empty
      // answer reports 0 samples in byte 0.
      b.data.assign(emu::WantedData(r), 0);
      // The request carries the sample count in byte 2 and the first sample in bytes 3 and 4, low
      // byte first.
      const int samples = r.data_at(2);
      const int first = r.data_at(3) | (r.data_at(4) << 8);
      // The index is taken before the request is recorded, so the first one is 0. Busy requests
      // are recorded too, and the tests count them.
      const int index = static_cast<int>(sc->requests.size());
      sc->requests.emplace_back(first, samples);
      // Not an equality test: with busy_at 0 and busy_times 1000, requests 0, 1, 2 and so on are
      // all busy, until the countdown ends.
      if (index >= sc->busy_at && sc->busy_times > 0) {
        --sc->busy_times;
        b.str1 = 0x80;
        return;
      }
      b.str1 = sc->flags;
      // Bit 0x10 reports a trigger and bit 0x20 the last block. With 500 samples, a request for 5
      // from 495 reaches 500 and sets 0x20; one from 490 does not.
      b.str2 = static_cast<std::uint8_t>((sc->triggered ? 0x10 : 0) | (first + samples >= sc->count ? 0x20 : 0));
      if (sc->empty) return;
      emu::Put16(b.data, 1, static_cast<std::size_t>(sc->count));
      // Clips a block at the end of the recording: 30 samples from 480 of 500 give 20, and a start
      // beyond the end gives 0 instead of a negative count.
      const int n = std::max(0, std::min(samples, sc->count - first));
      b.data[0] = static_cast<std::uint8_t>(n);
      // Each sample takes 12 bytes from byte 6 on, so sample i of the block starts at 6 + 12 * i.
      // Only its first 16-bit value is filled.
      for (int i = 0; i < n; ++i) emu::Put16(b.data, 6 + i * 12, static_cast<std::size_t>(first + i));
    });
  }
  // rec_ belongs to this fixture, so its arrays are freed here, after the engine is reset and
  // before the base fixture goes down.
  void TearDown() override {
    ResetEngine();
    TrgEngine().FreeArrays(&rec_);
    TraceTest::TearDown();
  }
  // The trigger source of the historical block and the post-trigger count of the search.
  void Trigger(int source, int post) {
    // The source sits in the high byte, so source 1 gives 0x0100. The assignment clears the other
    // bits of word 0.
    E().para[0].word[0] = static_cast<std::uint16_t>(source << 8);
    const std::int16_t lines[8] = {}, kinds[8] = {10, 10, 10, 10, 10, 10, 10, 10};
    // The first argument, 2, is the channel that getTrgStatus later reports for the analogue
    // source.
    WriteSourceInf(2, 0, 1, 0, 1, static_cast<std::int16_t>(post), 6, lines, kinds);
  }
  // Returns 1 for a completed or stopped read and 0 for a failure. Successive reads in a test
  // reuse the same rec_.
  int Read() { return TrgHistoricalTrace(0, &rec_, nullptr, nullptr, 0); }
  std::vector<std::pair<int, int>> Requests() {
    std::lock_guard lock(script_->mu);
    return script_->requests;
  }

  std::shared_ptr<HistScript> script_;
  STrgTrace_Data rec_ = Record("S1");
};

// 500 samples divide into 100 blocks of 5 or 10 of 50. Blocks of 30 reach 480 after 16 requests,
// and the engine shortens the seventeenth to the 20 that remain.
TEST_F(TraceHistorical, TheBlockSizeFollowsTheLink) {
  const struct {
    Line line;
    int c;
    std::size_t requests;
    std::pair<int, int> last;
  } cases[] = {
      {Line::kBus, 5, 100, {495, 5}},
      {Line::kDirectSerial, 30, 17, {480, 20}},
      {Line::kDirectUsb, 50, 10, {450, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    // The line must be chosen before the open. Each case closes the link at its end so that the
    // next one opens on its own line.
    SetLine(c.line);
    UseScript();
    Trigger(1, 100);
    ASSERT_EQ(TrgNetOpen(), 0);
    ASSERT_EQ(Read(), 1);
    const auto req = Requests();
    ASSERT_EQ(req.size(), c.requests);
    EXPECT_EQ(req[0], std::make_pair(0, c.c));
    EXPECT_EQ(req[1], std::make_pair(c.c, c.c));
    EXPECT_EQ(req.back(), c.last);
    EXPECT_EQ(ByValue(rec_.count), 500u);
    // The write position is the index of the last stored sample, one less than the count.
    EXPECT_EQ(ByValue(rec_.write), 499u);
    EXPECT_EQ(ByValue(rec_.state), kTrgStateRunning) << "a complete read stays running";
    EXPECT_EQ(TrgArray(&rec_, 0)[499], 499);
    // Sample 480 opens the short last block on the serial line. As each value equals its index, a
    // block stored at a wrong offset would show.
    EXPECT_EQ(TrgArray(&rec_, 0)[480], 480);
    TrgNetClose();
  }
}

// The position is count - post - 1: 500 - 100 - 1 = 399 and 300 - 100 - 1 = 199. With post 500 the
// result is -1, read as 0xFFFF, and post 600 gives 0xFFFF as well, not -101.
TEST_F(TraceHistorical, TheTriggerPositionCountsBackFromTheEnd) {
  const struct {
    int source, post, count;
    std::uint16_t status, position, channel;
  } cases[] = {
      {1, 100, 500, 0x0003, 399, 2}, {1, 500, 500, 0x0003, 0xFFFF, 2}, {2, 100, 500, 0x8003, 399, 0},
      {1, 600, 500, 0x0003, 0xFFFF, 2},  // a trigger before the first sample
      {1, 100, 300, 0x0003, 199, 2},     {0, 100, 500, 0x0001, 0, 0},  // no trigger source: data only
  };
  SetLine(Line::kDirectUsb);
  ASSERT_EQ(TrgNetOpen(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.post);
    UseScript();
    script_->count = c.count;
    Trigger(c.source, c.post);
    ASSERT_EQ(Read(), 1);
    // Both start with values that no triggered case expects, so an output left unwritten fails the
    // checks.
    std::uint16_t channel = 0xEEEE, position = 0;
    EXPECT_EQ(getTrgStatus(&channel, &position), c.status);
    if (c.status != 0x0001) {
      EXPECT_EQ(position, c.position);
      EXPECT_EQ(channel, c.channel);
    }
    EXPECT_EQ(ByValue(rec_.count), static_cast<std::uint32_t>(c.count));
  }
}

// Two blocks of 5 are stored when the third request, from sample 10, is answered busy. The engine
// then drops those ten samples and asks from 0 again.
TEST_F(TraceHistorical, BusyAfterSamplesStartsTheReadAgainIntoAnEmptyRecord) {
  SetLine(Line::kBus);
  UseScript();
  script_->busy_at = 2;
  script_->busy_times = 1;
  Trigger(1, 100);
  ASSERT_EQ(TrgNetOpen(), 0);
  ASSERT_EQ(Read(), 1);
  const auto req = Requests();
  ASSERT_GE(req.size(), 4u);
  EXPECT_EQ(req[2].first, 10);
  EXPECT_EQ(req[3].first, 0) << "block 0 again";
  EXPECT_EQ(ByValue(rec_.count), 500u) << "never more than the record holds";
  EXPECT_EQ(TrgArray(&rec_, 0)[0], 0);
  // If the ten samples from before the restart had stayed, the record would be shifted and this
  // place would hold 489.
  EXPECT_EQ(TrgArray(&rec_, 0)[499], 499);
}

TEST_F(TraceHistorical, AStopSeenAfterABusyAnswerEndsTheRead) {
  SetLine(Line::kBus);
  UseScript();
  script_->busy_at = 0;
  script_->busy_times = 1000;
  Trigger(1, 100);
  ASSERT_EQ(TrgNetOpen(), 0);
  int calls = 0;
  // The hook is called at the wait after a busy answer. Setting STOP on the third call shows that
  // the engine looks at the control word before it asks again: three requests, no fourth.
  E().pause_hook = [&](int ms) {
    EXPECT_EQ(ms, 100);
    if (++calls == 3) E().control[0] = kTrgCtrlStop;  // STOP pressed while the amplifier waits
  };
  // A stopped read still returns 1; only the state and the count of 0 tell it from a complete one.
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(ByValue(rec_.state), kTrgStateStopped);
  EXPECT_EQ(Requests().size(), 3u);
  EXPECT_EQ(ByValue(rec_.count), 0u);
}

TEST_F(TraceHistorical, FailuresEndTheReadWithTheirCodes) {
  SetLine(Line::kBus);
  ASSERT_EQ(TrgNetOpen(), 0);
  const struct {
    std::uint8_t flags;
    std::uint16_t error;
  } cases[] = {{0x40, 7}, {0x20, 6}};
  for (const auto& c : cases) {
    UseScript();
    script_->flags = c.flags;
    Trigger(1, 100);
    EXPECT_EQ(Read(), 0);
    EXPECT_EQ(getErrStatus(), c.error);
  }
  // A fresh script has no failure flags, so the failure that follows can only come from the link
  // fault.
  UseScript();
  Fault("no-answer");
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(getErrStatus(), 2) << "the link's status";
  Amp().SetFault(emu::Fault{});

  // An answer without samples in block 0: nothing stored, no status.
  UseScript();
  script_->empty = true;
  script_->triggered = false;
  // One answer without samples ends the read as a success after a single request; the engine does
  // not keep asking.
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(ByValue(rec_.count), 0u);
  EXPECT_EQ(getTrgStatus(nullptr, nullptr), 0);
  EXPECT_EQ(Requests().size(), 1u);

  // A record made as "R1" is refused by the historical read even with the link open, and no arrays
  // are allocated for it.
  STrgTrace_Data bad = Record("R1");
  EXPECT_EQ(TrgHistoricalTrace(0, &bad, nullptr, nullptr, 0), 0);
  EXPECT_EQ(TrgArray(&bad, 0), nullptr);
  TrgNetClose();
  EXPECT_EQ(Read(), 0) << "no link";
}

// ---- The amplifier's own recorder --------------------------------------------------------------

class TraceRecorded : public TraceHistorical {
 protected:
  // A historical block: 1 ms sampling, the analogue sources, the digital lines.
  static STrsPara_Data Block(std::uint16_t word0, std::initializer_list<int> sources, std::uint16_t bitsel1) {
    // Takes at most five sources, for words 3 to 7, each in the high byte; unused places get
    // 0xFF00. A sixth source would land in word 8, which bitsel1 then overwrites.
    STrsPara_Data b{};
    b.word[0] = word0 | 3;
    int w = 3;
    for (int s : sources) b.word[w++] = static_cast<std::uint16_t>(s << 8);
    for (; w < 8; ++w) b.word[w] = 0xFF00;
    b.word[8] = bitsel1;
    b.word[9] = b.word[10] = b.word[11] = 0xFFFF;
    return b;
  }
  // Takes the block by value because WriteTraceParameter swaps the bytes of word 13 in the block
  // it is given. The link must be open, or the write returns 0.
  void Send(STrsPara_Data b) {
    const std::string folder = root_ + "/";
    ASSERT_EQ(WriteTraceParameter(0, folder.c_str(), &b), 1);
    std::uint16_t answer = 0;
    ASSERT_EQ(TrgTraceCtrl(1, 0, &answer), 0);
  }
};

TEST_F(TraceRecorded, AJogTriggersTheAnalogueTriggerWithItsPostTriggerSamples) {
  SetLine(Line::kDirectUsb);
  ASSERT_EQ(TrgNetOpen(), 0);
  // 0x1100 holds source 1 in bits 8-9, the rising edge in bit 12 and slot 0 in bits 13-15.
  STrsPara_Data b = Block(0x1100, {emu::kMonSpeed, emu::kMonCommandSpeed}, 0xFFFF);  // analogue, rising, slot 0
  b.word[12] = 100;
  b.word[13] = 50;  // r/min
  const std::int16_t lines[8] = {}, kinds[8] = {10, 10, 10, 10, 10, 10, 10, 10};
  WriteSourceInf(1, 7000, 1, 50, 1, 100, 6, lines, kinds);
  Send(b);
  // 100 of the 500 samples follow the trigger, so 400 must precede it. At 1 ms each, this advance
  // fills them at rest before the jog starts.
  Amp().AdvanceClock(600'000);
  Amp().Sync();
  Jog(1);
  Amp().AdvanceClock(400'000);
  ASSERT_EQ(Read(), 1);
  std::uint16_t channel = 0, position = 0;
  EXPECT_EQ(getTrgStatus(&channel, &position), 0x0003);
  // The channel comes from the first argument of WriteSourceInf, not from the slot number in the
  // block.
  EXPECT_EQ(channel, 1);
  ASSERT_EQ(ByValue(rec_.count), 500u);
  EXPECT_EQ(position, 399);
  const std::int16_t* speed = TrgArray(&rec_, 0);
  // The trigger is the first sample at or above the level of 50, so the one before it must still
  // be below.
  EXPECT_LT(speed[398], 50);
  EXPECT_GE(speed[399], 50);
  EXPECT_EQ(speed[0], 0) << "at rest before the jog";
  EXPECT_GT(TrgArray(&rec_, 1)[499], 0) << "the command speed";
}

TEST_F(TraceRecorded, TheHostsMoveTriggersTheDefaultDigitalTrigger) {
  // Line 0: in-position (word 9 bit 9); line 1: command pulses arriving (word
  // 10 bit 6), falling edge; 50 samples after it.
  Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.host_move.enabled = true; });
  SetLine(Line::kDirectUsb);
  ASSERT_EQ(TrgNetOpen(), 0);
  STrsPara_Data b = Block(0x0200, {emu::kMonDeviation, emu::kMonSpeed, emu::kMonTorque}, 0xA699);
  b.word[2] = 0x0002;
  b.word[12] = 50;
  const std::int16_t lines[8] = {0, 1}, kinds[8] = {10, 1, 10, 10, 10, 10, 10, 10};
  WriteSourceInf(0, 0, 0, 0, 0, 50, 6, lines, kinds);
  Amp().AdvanceClock(1'500'000);  // in the dwell after the move back
  Send(b);
  Amp().AdvanceClock(1'500'000);
  ASSERT_EQ(Read(), 1);
  std::uint16_t channel = 9, position = 0;
  EXPECT_EQ(getTrgStatus(&channel, &position), 0x8003);
  EXPECT_EQ(channel, 0);
  ASSERT_EQ(ByValue(rec_.count), 500u);
  // 500 - 50 - 1 = 449.
  EXPECT_EQ(position, 449);
  const std::int16_t* digital = TrgArray(&rec_, 5);
  EXPECT_EQ(digital[448] & 0x02, 0x02) << "pulses until the trigger";
  EXPECT_EQ(digital[449] & 0x02, 0);
  EXPECT_EQ(digital[0] & 0x01, 0x01) << "in position in the dwell";
  EXPECT_EQ(digital[300] & 0x01, 0) << "not while it moves";
  EXPECT_NE(TrgArray(&rec_, 1)[100], 0) << "the motor moved before the trigger";

  STrgDigital_Data data{}, glitch{};
  // Unpacks the digital array into one row per line, so bit 0x02 of sample 448 becomes
  // bits[1][448].
  ASSERT_EQ(TrgDigitalMemSeparation(&rec_, 6, &data, &glitch), 1);
  EXPECT_EQ(data.bits[1][448], 1);
  EXPECT_EQ(data.bits[1][449], 0);
}

TEST_F(TraceRecorded, TheAmplifiersFailureFlagsReachTheEngine) {
  SetLine(Line::kDirectUsb);
  ASSERT_EQ(TrgNetOpen(), 0);
  STrsPara_Data b = Block(0x0000, {emu::kMonSpeed}, 0xFFFF);  // no trigger: the first 500 samples
  Send(b);
  Amp().AdvanceClock(600'000);
  Amp().UpdateState([](emu::AmpState& s) { s.trace.failure_flags = 0x40; });
  EXPECT_EQ(Read(), 0);
  EXPECT_EQ(getErrStatus(), 7);
  // The failed read leaves the amplifier's recording in place: once the flag is cleared, the same
  // 500 samples are read without another Send.
  Amp().UpdateState([](emu::AmpState& s) { s.trace.failure_flags = 0; });
  ASSERT_EQ(Read(), 1);
  EXPECT_EQ(ByValue(rec_.count), 500u);
  EXPECT_EQ(getTrgStatus(nullptr, nullptr), 0x0001) << "data, no trigger";
}

}  // namespace
