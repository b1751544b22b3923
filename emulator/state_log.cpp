/*
 * Turns a station's state into one text line and writes it when it differs from the last line
 * written for that station. Observe has StateWords build the words in three groups and compares
 * them with what last_ holds for the station; the split lets motion alone be held back while any
 * other change goes out at once. The first call with an output sets the zero of t= for all
 * stations.
 */
#include "emulator/state_log.h"

#include <cinttypes>
#include <utility>

#include "emulator/signals.h"

namespace emu {

namespace {

const char* ModeName(OperatingMode m) {
  switch (m) {
    case OperatingMode::kManual: return "manual";
    case OperatingMode::kEasy: return "easy";
    case OperatingMode::kNormal: break;
  }
  return "normal";
}

const char* RunName(Run r) {
  switch (r) {
    case Run::kStopping: return "stopping";
    case Run::kJog: return "jog";
    case Run::kSkip: return "skip";
    case Run::kHoming: return "homing";
    case Run::kPoint: return "point";
    case Run::kBackAndForth: return "pattern";
    case Run::kNone: break;
  }
  return "none";
}

const char* ForcedName(ForcedMode f) {
  switch (f) {
    case ForcedMode::kSignal: return "signal";
    case ForcedMode::kPulse: return "pulse";
    case ForcedMode::kNone: break;
  }
  return "none";
}

// The words of a station's line after t= and station=, in their order: the
// speed and position change while the motor moves, the others only at events.
struct Words {
  std::string head, moving, tail;
};

Words StateWords(const AmpState& s) {
  // What the forced signal mode switched on stays on in the pulse mode.
  const bool forced = s.forced != ForcedMode::kNone;
  // pulse and freq are read from the state only in the pulse mode; otherwise both are written as
  // 0, whatever the state holds.
  const bool pulse = s.forced == ForcedMode::kPulse;
  Words w;
  char text[256];
  std::snprintf(text, sizeof text, "offline=%d servo=%d seq=%u mode=%s run=%s", s.Offline() ? 1 : 0,
                Energised(s) ? 1 : 0, static_cast<unsigned>(s.seq_mode), ModeName(s.operating), RunName(s.drive.run));
  w.head = text;
  std::snprintf(text, sizeof text, "speed=%" PRId32 " position=%" PRId64,
                static_cast<std::int32_t>(SignalValue(s, kMonSpeed)), s.position);
  w.moving = text;
  std::snprintf(text, sizeof text, "alarm=%X forced=%s out=%02X fz=%d pulse=%d freq=%d", static_cast<unsigned>(s.alarm),
                ForcedName(s.forced), forced ? static_cast<unsigned>(s.dout[0]) : 0u,
                forced && (s.ext_io[3] & 1) ? 1 : 0, pulse && s.pulse_output ? 1 : 0,
                pulse ? static_cast<int>(s.pulse_frequency) : 0);
  w.tail = text;
  return w;
}

}  // namespace

void StateLog::Observe(const AmpState& s, std::int64_t now_us) {
  if (!out_) return;
  if (!started_) {
    started_ = true;
    start_us_ = now_us;
  }
  const Words w = StateWords(s);
  std::string fixed = w.head + ' ' + w.tail;
  const auto it = last_.find(s.station);
  if (it != last_.end()) {
    const Last& l = it->second;
    // A skipped look leaves last_ as it was, so the interval runs from the last line written:
    // after a line at 1,000,000 us, a new position at 1,060,000 waits and one at 1,100,000 is
    // written.
    if (l.fixed == fixed && (l.moving == w.moving || now_us - l.at_us < kMovingEveryUs)) return;
  }
  // 12,345,678 us after the start become 12345 ms, written as t=12.345.
  const std::int64_t ms = (now_us - start_us_) / 1000;
  std::fprintf(out_, "t=%" PRId64 ".%03d station=%u %s %s %s\n", ms / 1000, static_cast<int>(ms % 1000),
               static_cast<unsigned>(s.station), w.head.c_str(), w.moving.c_str(), w.tail.c_str());
  std::fflush(out_);
  // fixed is moved from here, so it must not be read after this.
  last_[s.station] = Last{std::move(fixed), w.moving, now_us};
}

}  // namespace emu
