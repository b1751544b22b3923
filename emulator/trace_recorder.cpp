/*
 * Samples a station as its drive steps and keeps the samples either as a live stream or as one
 * triggered trace. TraceArm resets the sampling state and hooks TraceStep into the drive; each
 * step counts line changes and, when a sample is due, passes it to the stream or to Historical,
 * which goes from waiting through post_left to Complete. The state lives in the station's trace
 * member, and Recording judges from its flags whether the hook is needed, so whatever changes
 * those flags must then call Hook or drop the hook itself.
 */
#include "emulator/trace_recorder.h"

#include <algorithm>

#include "emulator/amp_state.h"
#include "emulator/signals.h"

namespace emu {

namespace {

// The deviation signal's full scale in command units.
constexpr std::int32_t kDeviationFullScale = 32767;

// A word of the block as received; the last word's high byte is never sent.
std::uint16_t Word(const TraceRecorder& t, int w) {
  // Low byte first: 0x34, 0x12 make 0x1234. In the 29-byte block word 14 starts at byte 28 and has
  // no second byte, so its high half reads as zero instead of running past the array.
  const auto at = static_cast<std::size_t>(2 * w);
  return static_cast<std::uint16_t>(t.block[at] | (at + 1 < t.block.size() ? t.block[at + 1] << 8 : 0));
}
// The analogue trigger level arrives high byte first.
std::int16_t Level(const TraceRecorder& t) {
  constexpr std::size_t at = 2 * qli_rec::kTraceWordAnalogLevel;
  return static_cast<std::int16_t>(t.block[at] << 8 | t.block[at + 1]);
}
int PostTrigger(const TraceRecorder& t) { return Word(t, qli_rec::kTraceWordPost); }
unsigned TriggerSource(const TraceRecorder& t) { return qli_rec::kTraceTriggerSource.Of(Word(t, qli_rec::kTraceWordPara1)); }

bool Recording(const TraceRecorder& t) { return t.armed && (t.realtime || t.waiting || t.post_left >= 0); }

// Keeps the hook in step with the flags, so a station that records nothing has no recorder work in
// its steps. Call it after the flags are set, not before.
void Hook(AmpState& s) {
  if (Recording(s.trace)) {
    s.drive.after_step = [](AmpState& st) { TraceStep(st); };
  } else {
    s.drive.after_step = nullptr;
  }
}

// The digital lines now: bit L for line L.
std::uint8_t Lines(const AmpState& s) {
  // Left uninitialised: have marks the entries that are filled, so lines that share a signal word
  // fetch it once per call.
  std::uint16_t words[16];
  bool have[16] = {};
  std::uint8_t out = 0;
  for (int line = 0; line < 8; ++line) {
    const auto sel =
        static_cast<std::uint8_t>(qli_rec::TraceLineByte(line).Of(Word(s.trace, qli_rec::TraceLineWord(line))));
    if (sel == qli_rec::kTraceUnused) continue;
    const auto w = static_cast<int>(qli_rec::kTraceLineSignal.Of(sel));
    const auto bit = static_cast<int>(qli_rec::kTraceLineBit.Of(sel));
    if (!have[w]) {
      words[w] = SignalWord(s, w);
      have[w] = true;
    }
    if ((words[w] >> bit) & 1) out |= static_cast<std::uint8_t>(1u << line);
  }
  return out;
}

// The signal of a monitor item as a 16-bit sample. The deviation is a
// signed 16-bit signal that stops at its full scale either way; a counter
// (the positions, the pulse counts) runs on in its low 16 bits.
std::int16_t Traced(const AmpState& s, std::uint8_t item) {
  const std::int32_t v = SignalValue(s, item);
  // A deviation of 40000 is recorded as 32767 and -40000 as -32767, while a position of 70000
  // wraps to 4464.
  if (item == kMonDeviation) return static_cast<std::int16_t>(std::clamp(v, -kDeviationFullScale, kDeviationFullScale));
  return static_cast<std::int16_t>(v & 0xFFFF);
}

TraceSample Sample(const AmpState& s, std::uint8_t lines, const std::array<std::uint8_t, 8>& changes) {
  // Zeroed first, so a channel marked unused records 0.
  TraceSample v{};
  for (int c = 0; c < qli_rec::kTraceChannels; ++c) {
    const unsigned item = qli_rec::kTraceChannelItem.Of(Word(s.trace, qli_rec::kTraceWordChannels + c));
    if (item != qli_rec::kTraceUnused) v[c] = Traced(s, static_cast<std::uint8_t>(item));
  }
  std::uint16_t digital = lines;
  for (int line = 0; line < 8; ++line)
    if (changes[line] >= 2) digital |= static_cast<std::uint16_t>(0x100u << line);
  v[5] = static_cast<std::int16_t>(digital);
  return v;
}

bool Triggers(const TraceRecorder& t, const TraceSample& prev, const TraceSample& cur) {
  const std::uint16_t w0 = Word(t, qli_rec::kTraceWordPara1);
  switch (TriggerSource(t)) {
    case qli_rec::kTraceTriggerAnalog: {
      const auto slot = static_cast<int>(qli_rec::kTraceAnalogChannel.Of(w0));
      if (slot >= qli_rec::kTraceChannels) return false;
      const std::int16_t level = Level(t);
      // The level must be crossed between two samples: with a rising level of 100, 99 then 100
      // fires, but 100 then 101 does not.
      return qli_rec::kTraceAnalogRising.Of(w0) ? prev[slot] < level && cur[slot] >= level
                                                : prev[slot] > level && cur[slot] <= level;
    }
    case qli_rec::kTraceTriggerDigital: {
      const std::uint16_t lv = Word(t, qli_rec::kTraceWordLevel), ed = Word(t, qli_rec::kTraceWordEdge);
      const auto level_lines = static_cast<std::uint8_t>(qli_rec::kTraceLinesTaken.Of(lv));
      const auto edge_lines = static_cast<std::uint8_t>(qli_rec::kTraceLinesTaken.Of(ed));
      if (level_lines == 0 && edge_lines == 0) return false;
      const std::uint8_t now = static_cast<std::uint8_t>(cur[5]), before = static_cast<std::uint8_t>(prev[5]);
      if (((now ^ qli_rec::kTraceLinesHigh.Of(lv)) & level_lines) != 0) return false;
      // With levels alone the condition fires as soon as it holds; no line has to change.
      if (edge_lines == 0) return true;
      const std::uint8_t rising = static_cast<std::uint8_t>(~before & now), falling = static_cast<std::uint8_t>(before & ~now);
      const unsigned directions = qli_rec::kTraceLinesHigh.Of(ed);
      const std::uint8_t wanted_rising = static_cast<std::uint8_t>(edge_lines & directions);
      const std::uint8_t wanted_falling = static_cast<std::uint8_t>(edge_lines & ~directions);
      // One wanted edge is enough, unlike the levels, which must all hold.
      return (rising & wanted_rising) != 0 || (falling & wanted_falling) != 0;
    }
    default:
      return false;
  }
}

void Complete(TraceRecorder& t) {
  t.waiting = false;
  t.post_left = -1;
  t.stored = true;
  t.armed = false;
}

void Historical(TraceRecorder& t, const TraceSample& v) {
  const int post = PostTrigger(t);
  if (t.waiting) {
    const unsigned source = TriggerSource(t);
    const bool none = source != qli_rec::kTraceTriggerAnalog && source != qli_rec::kTraceTriggerDigital;
    if (none) {  // no trigger: the first 500 samples
      t.trace.push_back(v);
      if (static_cast<int>(t.trace.size()) >= TraceRecorder::kTraceLength) {
        t.triggered = false;
        Complete(t);
      }
      return;
    }
    // An edge needs two samples, so the first one after arming can't trigger and only goes into
    // pre.
    if (t.has_previous && Triggers(t, t.previous, v)) {
      t.waiting = false;
      t.triggered = true;
      t.trace.assign(t.pre.begin(), t.pre.end());
      t.trace.push_back(v);
      t.post_left = post;
      if (t.post_left == 0) Complete(t);
      return;
    }
    t.pre.push_back(v);
    // Leaves space for the triggering sample and those after it: a post count of 100 keeps 399
    // before, and 399 + 1 + 100 = 500. A count above 499 would make this negative, so the loop
    // below holds it at 0.
    const int room = TraceRecorder::kTraceLength - 1 - post;
    while (static_cast<int>(t.pre.size()) > (room > 0 ? room : 0)) t.pre.pop_front();
    return;
  }
  if (t.post_left > 0) {
    t.trace.push_back(v);
    // Reached when the post count exceeds 499: the oldest samples fall out, the triggering one
    // first, and the last 500 remain.
    if (static_cast<int>(t.trace.size()) > TraceRecorder::kTraceLength) t.trace.erase(t.trace.begin());
    if (--t.post_left == 0) Complete(t);
  }
}

void Restart(TraceRecorder& t, std::int64_t now) {
  // The period is taken from the block here alone, so a block received while recording changes it
  // only at the next arming.
  t.period_us = TracePeriodUs(static_cast<int>(qli_rec::kTraceSampling.Of(Word(t, qli_rec::kTraceWordPara1))));
  // Due at once: the first step after arming takes a sample.
  t.next_us = now;
  t.changes.fill(0);
  t.has_previous = false;
  t.stream.clear();
  t.lost = false;
  t.pre.clear();
}

}  // namespace

std::int64_t TracePeriodUs(int code) {
  static constexpr std::int64_t kUs[11] = {100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000};
  return code >= 0 && code <= 10 ? kUs[code] : 1000;
}

void TraceSwitch(AmpState& s, bool realtime) {
  // Ends any recording but leaves trace and stored alone, so a finished trace outlives a change of
  // kind.
  s.trace.realtime = realtime;
  s.trace.armed = false;
  s.trace.waiting = false;
  s.trace.post_left = -1;
  Hook(s);
}

void TraceArm(AmpState& s) {
  TraceRecorder& t = s.trace;
  Restart(t, s.drive.time_us);
  t.armed = true;
  if (!t.realtime) {
    t.waiting = true;
    t.post_left = -1;
    t.trace.clear();
    t.stored = false;
    t.triggered = false;
  }
  // Taken now so that the first step counts only changes since arming, not differences from an
  // earlier recording.
  t.lines = Lines(s);
  Hook(s);
}

void TraceStop(AmpState& s) {
  TraceRecorder& t = s.trace;
  t.armed = false;
  t.waiting = false;
  t.post_left = -1;
  t.stream.clear();
  Hook(s);
}

void TraceBlock(AmpState& s, const std::uint8_t* bytes, std::size_t size) {
  // Cleared first, so a short block leaves zeros in the rest and none of the previous block's
  // bytes; bytes beyond the array are ignored.
  s.trace.block.fill(0);
  for (std::size_t i = 0; i < size && i < s.trace.block.size(); ++i) s.trace.block[i] = bytes[i];
}

void TraceClear(AmpState& s) {
  TraceRecorder& t = s.trace;
  t.block.fill(0);
  t.armed = t.waiting = t.stored = t.triggered = false;
  t.post_left = -1;
  t.trace.clear();
  t.pre.clear();
  t.stream.clear();
  Hook(s);
}

void TraceStep(AmpState& s) {
  TraceRecorder& t = s.trace;
  if (!Recording(t)) {
    s.drive.after_step = nullptr;
    return;
  }
  const std::uint8_t lines = Lines(s);
  // Counted on every step, not just when a sample is due; otherwise a line that goes high and back
  // between two samples would leave no glitch bit.
  for (int line = 0; line < 8; ++line)
    if (((lines ^ t.lines) >> line) & 1) ++t.changes[line];
  t.lines = lines;
  if (s.drive.time_us < t.next_us) return;
  // Added to the due time, not to the present time, so a step that comes late does not stretch the
  // average period.
  t.next_us += t.period_us;
  const TraceSample v = Sample(s, lines, t.changes);
  t.changes.fill(0);
  if (t.realtime) {
    // At the shortest period, 100 us, 4096 unread samples are about 0.41 s. The full stream is
    // dropped whole, and the new sample then starts it afresh.
    if (t.stream.size() >= TraceRecorder::kStreamRoom) {
      t.stream.clear();
      t.lost = true;
      ++t.overflows;
    }
    t.stream.push_back(v);
    if (t.on_realtime_sample) t.on_realtime_sample(s.drive.time_us);
  } else {
    Historical(t, v);
  }
  t.previous = v;
  t.has_previous = true;
  // Historical may just have completed the trace, which ends the need for the hook.
  if (!Recording(t)) s.drive.after_step = nullptr;
}

}  // namespace emu
