#pragma once
// What the servo analysis and fine-tuning windows' tests share: the headless
// session with its message boxes, a worker's run waited out, the script
// entries the emulated amplifier received, and the amplifier left safe.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "emulator/amp_state.h"
#include "emulator/amplifier.h"
#include "platform/fw/headless.h"

class AnalysisWindows {
 protected:
  fw::HeadlessBackend& Backend() { return session_->backend(); }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : Backend().Boxes()) texts.push_back(b.text);
    return texts;
  }
  // Handles the worker's calls until `busy` no longer holds, then once more.
  template <class Busy>
  bool HandleCallsWhile(Busy busy) {
    return session_->PumpUntil([&busy] { return !busy(); }) && (session_->Pump(), true);
  }

  // The requests in `requests` from `from` on that can be script entries,
  // each as `entry_of` numbers it.
  template <class EntryOf>
  static std::vector<int> ScriptEntries(const std::vector<emu::Bytes>& requests, std::size_t from, EntryOf entry_of) {
    std::vector<int> out;
    for (std::size_t i = from; i < requests.size(); ++i) {
      const emu::Request r{requests[i]};
      if (r.bytes.size() < 20) continue;
      out.push_back(entry_of(r));
    }
    return out;
  }

  // Where the first request that `entry_of` numbers `entry` lies among the
  // amplifier's requests from `from` on, counted as a fault's @K counts them;
  // -1 when there is none.
  template <class EntryOf>
  static long RequestOffset(const std::vector<emu::Bytes>& requests, std::size_t from, EntryOf entry_of, int entry) {
    for (std::size_t i = from; i < requests.size(); ++i) {
      const emu::Request r{requests[i]};
      if (r.bytes.size() >= 20 && entry_of(r) == entry) return static_cast<long>(i - from);
    }
    return -1;
  }

  // A moment later (the dynamic brake's) the motor stands, the servo is off
  // and the amplifier online, as every ending must leave it; its state then.
  static emu::AmpState ExpectStoppedServoOffOnline() {
    emu::Amplifier& amp = emu::InProcessAmplifier();
    amp.AdvanceClock(200'000);
    amp.Sync();
    const emu::AmpState s = amp.State();
    EXPECT_LT(std::abs(s.drive.plant.MotorSpeed()), 0.5);
    EXPECT_FALSE(s.Offline());
    EXPECT_FALSE(s.ServoOn());
    return s;
  }

  std::unique_ptr<fw::TestSession> session_;
};
