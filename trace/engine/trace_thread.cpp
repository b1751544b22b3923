// The real-time trace: its start, the trace thread that polls the amplifier
// block by block, the trigger and post-trigger count, the bank switch, and the
// start, stop and status functions the historical read shares.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "trace/engine/sample_store.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

// The link status that the trace rows report as their second failure besides
// the missing answer (TRCSTS bit 0x4000).
constexpr OncStatus kLinkStatus3 = 3;

// Requests by mode: answer length, samples a block, the bank switch's room.
struct ModeShape {
  int answer_length;
  int samples;
  int room;
};
// Returns false and leaves `s` alone for a mode that sends no requests. Each length is four bytes
// plus 12 a sample, two for each of six channels: 4 + 40 * 12 = 484. A length and its sample count
// must change together.
bool Shape(int mode, ModeShape& s) {
  switch (mode) {
    case 3: s = {484, 40, 50}; return true;
    case 4: s = {1804, 150, 250}; return true;
    case 2: s = {64, 5, 10}; return true;
    default: return false;
  }
}

}  // namespace

// ---- The bank switch and the handover -----------------------------------------------------

void CTrgAcs::BankSwitch(STrgTrace_Data* r, std::uint16_t* bank, int room, bool make_room) {
  const std::uint32_t capacity = r->capacity;
  const std::uint32_t write = r->write;
  // Bytes left behind the last written sample. With a capacity of 1000 and write at 899 this is
  // 101 * 2 - 2 = 200; a post-trigger count of 50 with a room of 50 also gives 200, which is not
  // exceeded, so the record is halved.
  const long long remaining = (static_cast<long long>(capacity) - write) * 2 - 2;
  const int post = static_cast<std::int16_t>(para[1].word[qli_rec::kTraceWordPost]);
  BankShift shift{};
  // The last element is in use, so everything is dropped. Only the bank is zeroed; the samples
  // stay in their arrays and the indices alone declare them gone.
  if (remaining <= 0) {
    trgsts |= kTrgShifting;
    r->start = r->write = r->count = 0;
    if (bank) std::memset(bank, 0, kTrgRealTimeCapacity * sizeof *bank);
    shift.emptied = true;
  } else if (!make_room && remaining > (static_cast<long long>(post) + room) * 2) {
    return;
  } else {
    trgsts |= kTrgShifting;
    const std::uint32_t half = capacity / 2;
    if (write + 1 <= half) {  // nothing to drop
      trgsts |= kTrgShifted;
      trgsts &= static_cast<std::uint16_t>(~kTrgShifting);
      return;
    }
    // Keeps the newest half. For a capacity of 1000 and write at 899, drop is 400: samples 400 to
    // 899 move to 0 to 499 and write becomes 499. The two ranges overlap when drop is less than
    // half, hence memmove.
    const std::uint32_t drop = write + 1 - half;
    for (int c = 0; c < kTrgChannels; ++c)
      if (std::int16_t* a = TrgArray(r, c)) std::memmove(a, a + drop, half * sizeof *a);
    if (bank) {
      std::memmove(bank, bank + drop, half * sizeof *bank);
      std::memset(bank + half, 0, (kTrgRealTimeCapacity - half) * sizeof *bank);
    }
    r->start = 0;
    r->write = write - drop;
    r->count = write - drop + 1;
    shift = {false, drop, write - drop, half};
  }
  // Indices and shift go out under one lock, so TakeRealTime cannot get one without the other.
  Publish(*r, &shift);
  trgsts |= kTrgShifted;
  trgsts &= static_cast<std::uint16_t>(~kTrgShifting);
  scan[0] = 0;
  scan[1] = 0;
}

// Shifts are queued because several can occur between two calls of TakeRealTime, and each has to
// be applied, in order.
void CTrgAcs::Publish(const STrgTrace_Data& work, const BankShift* shift) {
  std::lock_guard lock(publish_mu_);
  published_.count = work.count;
  published_.start = work.start;
  published_.write = work.write;
  published_.state = work.state;
  if (shift) published_.shifts.push_back(*shift);
}

void CTrgAcs::TakeRealTime(STrgTrace_Data* record) {
  if (record == nullptr || record != rt_record_) return;
  std::lock_guard lock(publish_mu_);
  record->count = published_.count;
  record->start = published_.start;
  record->write = published_.write;
  record->state = published_.state;
  // The digital records follow the samples through each switch, as the
  // separation left them.
  for (const BankShift& s : published_.shifts)
    for (STrgDigital_Data* d : {rt_data, rt_glitch}) {
      if (d == nullptr) continue;
      if (s.emptied) {
        d->start = d->write = d->count = 0;
        continue;
      }
      // Lines may share one array (the separation gives 8 and 9 bit 7's):
      // each array moves once.
      // The record is packed: its pointers are copied out, not searched in place.
      std::uint8_t* moved[kTrgDigitalArrays] = {};
      for (int i = 0; i < kTrgDigitalArrays; ++i) {
        std::uint8_t* b = d->bits[i];
        // An array already moved for this shift is skipped; a second move would drop another
        // s.drop elements.
        if (b == nullptr || std::find(moved, moved + i, b) != moved + i) continue;
        moved[i] = b;
        std::memmove(b, b + s.drop, s.half);
      }
      d->start = 0;
      d->write = s.write;
      d->count = s.write + 1;
    }
  // A shift left in the queue would move the digital arrays again at the next call.
  published_.shifts.clear();
}

// ---- The thread ------------------------------------------------------------------------

void CTrgAcs::Pause(int ms) {
  if (ms <= 0) return;
  if (pause_hook) {
    pause_hook(ms);
    return;
  }
  std::unique_lock lock(pause_mu_);
  pause_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return closing_.load() || control[1] == kTrgCtrlStop; });
}

// The empty lock matters: a waiter holds the mutex from testing its condition until it sleeps, so
// the notification cannot fall between the two and be lost.
void CTrgAcs::WakePauses() {
  { std::lock_guard lock(pause_mu_); }
  pause_cv_.notify_all();
}

// closing_ is lowered only after the join, or the thread could miss it; left up, it would end the
// next run at once. The trace thread must not call this, as it cannot join itself.
void CTrgAcs::StopThread() {
  closing_ = true;
  WakePauses();
  if (thread_.joinable()) thread_.join();
  closing_ = false;
}

int CTrgAcs::StartRealTime(const TrgRunSettings& settings, STrgTrace_Data* record, STrgDigital_Data* data,
                           STrgDigital_Data* glitch, std::uint16_t width) {
  if (!NetOpened() || record == nullptr) return 0;
  // The running thread writes the record it has: a second start must leave it alone.
  if (thread_running_) return 0;
  // Assigning to a std::thread that is still joinable would terminate the program.
  if (thread_.joinable()) thread_.join();  // a thread that has ended
  display_width = width;
  const int slot = TrgSlotOfName(record->name, 'R');
  if (slot == 0) return 0;
  rt_data = data;
  rt_glitch = glitch;
  run = settings;
  // Name, slot and monitor bits are set after the assignment from `settings`, which would
  // overwrite them.
  std::memcpy(run.name, record->name, sizeof run.name);
  run.slot = slot;
  run.monitor_bits = 0;
  if (!NewBankBuffer(false)) {
    error_code = kTrgErrMemory;
    return 0;
  }
  // The run buffer is made once and emptied for each run; the record draws from it.
  if (!rt_buffer_.Make(kTrgRealTimeCapacity)) {
    error_code = kTrgErrMemory;
    return 0;
  }
  if (TrgArray(record, 0) != nullptr) FreeArrays(record);
  rt_work_ = STrgTrace_Data{};
  std::memcpy(rt_work_.name, record->name, sizeof rt_work_.name);
  // The worker's record and the caller's share these arrays but keep their own indices; the
  // caller's follow when TakeRealTime is called.
  for (int c = 0; c < kTrgChannels; ++c) {
    std::memset(rt_buffer_.arrays[c].get(), 0, kTrgRealTimeCapacity * sizeof(std::int16_t));
    rt_work_.data[c] = record->data[c] = rt_buffer_.arrays[c].get();
  }
  rt_work_.capacity = record->capacity = kTrgRealTimeCapacity;
  record->count = record->start = record->write = 0;
  rt_work_.source_flag = record->source_flag = qli_rec::kTraceCh4Source.Of(para[1].word[qli_rec::kTraceWordPara1]);
  RegisterRealTime(slot, record);
  rt_work_.state = record->state = kTrgStateRunning;
  {
    std::lock_guard lock(publish_mu_);
    // Shifts not taken from an earlier run go too; they would move the digital arrays of this one.
    published_ = {};
    published_.state = kTrgStateRunning;
  }
  // Replaces a stop left by an earlier run, which would end the new thread at its first check.
  control[1] = kTrgCtrlSetUp;
  trcsts = 0;
  // Set before the thread exists: a run that ends at once clears the flag, and setting it later
  // would leave it up.
  thread_running_ = true;
  try {
    thread_ = std::thread([this] { ThreadBody(); });
  } catch (const std::system_error&) {
    thread_running_ = false;
    return 0;
  }
  Pause(100);
  return 1;
}

void CTrgAcs::ThreadBody() {
  struct Running {
    std::atomic<bool>& flag;
    ~Running() { flag = false; }
  } running{thread_running_};
  STrgTrace_Data* const r = &rt_work_;
  // Whatever ends the run, its last block and state are published.
  struct Last {
    CTrgAcs& e;
    // Locals are destroyed in reverse order, so the final state is published before Running clears
    // thread_running_.
    ~Last() { e.Publish(e.rt_work_); }
  } last{*this};
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  int post_counter = 0;
  bool triggered = false;
  ModeShape shape{};
  const bool requests = Shape(run.mode, shape);
  std::uint16_t* const bank = BankBuffer(false);
  std::uint8_t answer[4096];
  while (!closing_) {
    if (requests) {
      // The status word is read before the link result is judged, so a failed request must not
      // show the previous answer's bits.
      std::memset(answer, 0, sizeof answer);
      const OncStatus st = run.mode == 2 ? Onc_RealTraceDat_Rd7_2(station, shape.answer_length, answer)
                                         : Onc_RealTraceDat_Rd7(station, shape.answer_length, answer);
      std::uint16_t status = static_cast<std::uint16_t>(answer[0] | (answer[1] << 8));
      trcsts = status;
      // An echo mismatch together with kTrcNoNewData counts as an empty poll. Any other failure
      // ends the run with its cause in trcsts; r->state is not changed.
      if (st != kOncSuccess && !(st == kOncEchoMismatch && (status & kTrcNoNewData))) {
        if (st == kOncNoAnswer) {
          trcsts |= kTrcNoAnswer;
        } else if (st == kLinkStatus3) {
          trcsts |= kTrcLinkError3;
        } else {
          trcsts |= kTrcOtherError;
          error_code = st;
          Pause(1000);
        }
        return;
      }
      if (status & kTrcNoNewData) {
        // The stop is tested here as well because `continue` skips the test at the end of the
        // loop.
        if (control[1] == kTrgCtrlStop) {
          r->state = kTrgStateStopped;
          return;
        }
        if (run.mode == 4) Pause(15);
        continue;
      }
      const int n = shape.samples;
      if (block_hook) block_hook(n);
      // The gap block and the data block fit before the end of the arrays.
      const int needed = (status & kTrcDataLost) ? 2 * n : n;
      if (r->count != 0 && static_cast<long long>(r->write) + needed >= r->capacity)
        BankSwitch(r, bank, shape.room, true);
      if (status & kTrcDataLost) {
        const std::int16_t gap[kTrgChannels] = {-1, -1, -1, -1, -1, -1};
        // One block of -1 on all channels goes in ahead of the new data, marking where samples are
        // missing, however many were lost.
        for (int i = 0; i < n; ++i) trg::StoreSample(r, gap, bank, 1);
      }
      trg::StoreBlock(r, answer + 4, n, bank);
      Publish(*r);
      if (!triggered) {
        std::uint16_t index = 0;
        // An analogue channel takes precedence; the digital lines are looked at only without one.
        // With neither set, the run goes on until a stop or a failure.
        if (source.analog_channel > 0) {
          int found = 0;
          std::uint16_t last = 0;
          if (!TrgAnalogueEdgeDetection(r, 0, 0, source.analog_channel, 1, 0, source.level, source.edge == 1 ? 0 : 1,
                                        &found, &index, &last, source.signed_flag))
            return;
          if (found) {
            trg_position = index;
            trg_channel = static_cast<std::uint16_t>(source.analog_channel);
            // Assigned, not or-ed: bits from before the trigger, such as kTrgShifted, are dropped.
            trgsts = kTrgFound;
            triggered = true;
          }
        } else if (source.lines[0] || source.lines[1] || source.lines[2] || source.lines[3] || source.lines[4]) {
          std::uint8_t found = 0;
          std::uint32_t at = 0;
          std::uint16_t line = 0;
          TrgDigitalDetection(r, 0, 0, source.digital_channel, source.kinds[0], source.kinds[1], source.kinds[2],
                              source.kinds[3], source.kinds[4], 0, &found, &at, &line);
          if (found) {
            trg_position = static_cast<std::uint16_t>(at);
            trg_channel = line;
            trgsts = static_cast<std::uint16_t>(kTrgDigital | kTrgFound);
            triggered = true;
          }
        }
      }
      if (triggered) {
        // Tested before the block is added, and the trigger's own block counts. In mode 3 with
        // post_trigger 100 the counter goes 40, 80, 120, and the third block after the trigger's
        // completes the run. With 0 the trigger's block does.
        if (post_counter >= source.post_trigger) {
          trgsts |= kTrgComplete;
          r->state = kTrgStateDone;
          return;
        }
        post_counter += n;
      }
      // Makes room ahead of the next block. A completed run has returned by now, so its record is
      // not moved again.
      BankSwitch(r, bank, shape.room);
    } else {
      Pause(10);  // no requests in this mode: only the stop is watched
    }
    if (control[1] == kTrgCtrlStop) {
      r->state = kTrgStateStopped;
      return;
    }
  }
}

// Starts or stops a trace on the amplifier and returns the link status, with failure bits added to
// the answer word. A start switches the trace on first and marks control[] only when both commands
// succeed. Any kind but 1 starts the historical trace, but a stop accepts only 0 and 1 and
// otherwise returns 0 with `answer` unwritten.
int CTrgAcs::TraceCtrl(int start, int kind, std::uint16_t* answer) {
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  std::uint16_t word = 0;
  auto finish = [&](OncStatus st) {
    if (st == kOncNoAnswer) word |= 0x8000;
    if (st == kLinkStatus3) word |= 0x4000;
    if (answer) *answer = word;
    return static_cast<int>(st);
  };
  const int k = kind == 1 ? 1 : 0;
  if (start) {
    const OncStatus on = kind == 1 ? Onc_RealTrace_On(station, &word) : Onc_HistTrace_On(station, &word);
    if (on != kOncSuccess) return finish(on);
    const OncStatus st = Onc_Trace_Start(station, &word);
    if (st != kOncSuccess) return finish(st);
    control[k] = kTrgCtrlStarted;
    return finish(kOncSuccess);
  }
  if (kind != 0 && kind != 1) return 0;
  // Set before the link command, so the trace thread is told to stop even if the amplifier does
  // not answer.
  control[k] = kTrgCtrlStop;
  WakePauses();
  return finish(Onc_Trace_Stop(station, &word));
}

// ---- Exports ----------------------------------------------------------------------------

extern "C" {

int TrgRealTimeTrace(int arg1, int arg2, STrgTrace_Data* record, STrgDigital_Data* data, STrgDigital_Data* glitch,
                     void* monitor, int period, int arg8, int, std::uint16_t monitor_mask, int mode,
                     std::uint16_t width) {
  TrgRunSettings s;
  s.arg1 = arg1;
  s.arg2 = arg2;
  s.monitor = monitor;
  s.period = period;
  s.arg8 = arg8;
  s.monitor_mask = monitor_mask;
  s.mode = mode;
  return TrgEngine().StartRealTime(s, record, data, glitch, width);
}

int TrgTraceCtrl(int start, int kind, std::uint16_t* answer) { return TrgEngine().TraceCtrl(start, kind, answer); }

// Stops the amplifier only: control[] is untouched, so the trace thread is not told. Returns 1 on
// success.
int TraceStop() {
  int station = 0;
  srvPrd_TargetAmpKyoku_Rd(station);
  std::uint16_t word = 0;
  return Onc_Trace_Stop(station, &word) == kOncSuccess ? 1 : 0;
}

// Stores the trigger condition and clears the previous trigger result. `lines` and `kinds` must
// each hold eight values or be null; null gives lines of 0 and kinds of 10.
int WriteSourceInf(std::int16_t analog_channel, std::int16_t spare, std::int16_t signed_flag, std::int16_t level,
                   std::int16_t edge, std::int16_t post_trigger, std::int16_t digital_channel,
                   const std::int16_t* lines, const std::int16_t* kinds) {
  CTrgAcs& e = TrgEngine();
  TrgSourceSettings s;
  s.analog_channel = analog_channel;
  s.spare = spare;
  s.signed_flag = signed_flag;
  s.level = level;
  s.edge = edge;
  s.post_trigger = post_trigger;
  s.digital_channel = digital_channel;
  for (int i = 0; i < 8; ++i) {
    s.lines[i] = lines ? lines[i] : 0;
    s.kinds[i] = kinds ? kinds[i] : 10;
  }
  e.source = s;
  e.trg_channel = 0;
  e.trgsts = 0;
  e.trg_position = 0;
  return 0;
}

int SetMonitor(std::uint16_t mask) {
  CTrgAcs& e = TrgEngine();
  e.run.monitor_mask = mask;
  // The number of set bits: a mask of 0x0013 gives 3.
  e.run.monitor_bits = __builtin_popcount(mask);
  if (e.run.mode == 1 && mask == 0) {
    e.run.mode = 2;
  } else if (e.run.mode == 2) {
    e.run.mode = 1;
  }
  return 1;
}

int TrgInit() {
  TrgEngine().scan[0] = 0;
  TrgEngine().scan[1] = 0;
  return 1;
}

std::uint16_t getTrgStatus(std::uint16_t* channel, std::uint16_t* position) {
  CTrgAcs& e = TrgEngine();
  // Read first: the trace thread stores channel and position before it sets kTrgFound, so a caller
  // that sees the bit gets the values belonging to it.
  const std::uint16_t status = e.trgsts.load();
  if (channel) *channel = e.trg_channel;
  if (position) *position = e.trg_position;
  return status;
}

std::uint16_t getStatus() { return TrgEngine().trcsts; }
std::uint16_t getErrStatus() { return TrgEngine().error_code; }

int ResetOffRingBuffSts() {
  TrgEngine().trgsts &= static_cast<std::uint16_t>(~kTrgShifted);
  return 0xDFFF;
}

// The buffer must hold run_status.size() bytes. Null copies nothing and still returns 1.
int getRunStatus(std::uint8_t* block131) {
  if (block131) std::memcpy(block131, TrgEngine().run_status.data(), TrgEngine().run_status.size());
  return 1;
}

}  // extern "C"
