#pragma once
// One emulated station driven by request frames as the link sends them, on
// the manual clock, with the installed definition tables of the build.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulator/amplifier.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

class StationTest : public ::testing::Test {
 protected:
  using Bytes = emu::Bytes;

  void SetUp() override { win::SetProgramFolder(v9test::BinDir()); }
  void TearDown() override { win::SetProgramFolder(""); }

  // The answer from STR1 on.
  Bytes Send(std::uint8_t command, std::uint8_t kind, std::uint8_t lo, std::uint8_t mid, std::uint8_t hi,
             const Bytes& data) {
    Bytes r = {0xFF,    0x7A, 0x00, 0x01, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
               command, 0x00, 0x00, 0x01, 0,    0,    kind, lo,   mid,  hi};
    r.insert(r.end(), data.begin(), data.end());
    r[14] = static_cast<std::uint8_t>((r.size() - 16) & 0xFF);
    r[15] = static_cast<std::uint8_t>((r.size() - 16) >> 8);
    const emu::Reply reply = amp.Exchange(r.data(), r.size());
    return reply.bytes.size() > 22 ? Bytes(reply.bytes.begin() + 22, reply.bytes.end()) : Bytes{};
  }
  Bytes Read(std::uint8_t kind, std::uint8_t high, std::uint16_t length) {
    return Send(0x50, kind, 0, 0, high,
                {static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)});
  }
  // A mode command (memory kind 8): its STR1.
  std::uint8_t Mode(std::uint8_t code, std::uint8_t value) { return Send(0x51, 0x08, 0, value, code, {0, 0})[0]; }

  // Under the PC's control with the servo on and in manual operation.
  void TestRun() {
    Mode(0x00, 0);
    Mode(0x01, 1);
    Mode(0x36, 1);
  }
  void Wait(std::int64_t us) { amp.AdvanceClock(us); }

  std::uint8_t Str1() { return Read(0x02, 0x10, 10)[0]; }
  std::uint8_t SequenceMode() { return Read(0x02, 0x01, 5)[3]; }
  std::uint8_t ControlMode() { return Read(0x02, 0x01, 5)[2]; }
  std::uint16_t Word(int w) {
    const Bytes a = Read(0x02, 0x13, 34);
    return static_cast<std::uint16_t>(a[2 + 2 * w] << 8 | a[3 + 2 * w]);
  }
  // Monitor number n (1-28), by the monitor-value read.
  std::int32_t Monitor(int n) {
    const std::uint8_t bcd = static_cast<std::uint8_t>((n / 10) << 4 | (n % 10));
    const Bytes a = Send(0x50, 0x01, 0, 0, 0x04, {22, 0, bcd, 0x01, 0x01, 0x01});
    return static_cast<std::int32_t>(a[6] | a[7] << 8 | a[8] << 16 | static_cast<std::uint32_t>(a[9]) << 24);
  }
  // Feedback position in motor revolutions (the default gear: 16 pulses per unit).
  double Revolutions() { return Monitor(7) * 16.0 / (1 << 24); }

  emu::Amplifier amp;
};
