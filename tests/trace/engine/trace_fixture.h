#pragma once
// The trace engine against the emulated amplifier over the real link: a
// private program folder with the setup and connection files, the installed
// texts and tables, the engine brought back to its start between tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "emulator/amplifier.h"
#include "emulator/drive.h"
#include "emulator/faults.h"
#include "link/amplifier/connected_amplifier.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "platform/qli/qli.h"
#include "tests/link/folder_fixture.h"
#include "tests/support/test_paths.h"
#include "trace/engine/alarm_table.h"
#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

class TraceTest : public PrdFolderTest {
 protected:
  // Links: the medium (0 USB, 1 serial) and the route (0 direct, 1 bus).
  enum class Line { kDirectSerial, kDirectUsb, kBus };

  void SetUp() override {
    PrdFolderTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    Amp().Reset();
    Onc_Net_State() = OncNetState{};
    Onc_Link() = OncLinkState{};
    PrdAmpCode_Forget();
    ResetEngine();
    InstallLanguages({0x0411}, 0x0411, "Oth9", "Oth9");
    InstallLanguages({0x0411}, 0x0411, "prd9", "prd9");
    std::filesystem::copy_file(std::string(v9test::BinDir()) + "/RSC/V9_MN2AL0411.TBL", Path("RSC/V9_MN2AL0411.TBL"));
    SetLine(Line::kDirectSerial);
    Write("V9_SERVO.CON", "SERVO,1\n1\nheader\n001,0,one\n");
  }
  void TearDown() override {
    ResetEngine();
    while (Onc_Net_State().open_count > 0) Onc_Net_Close();
    qliExit();
    Onc_Net_State() = OncNetState{};
    Onc_Link() = OncLinkState{};
    PrdAmpCode_Forget();
    Amp().Reset();
    PrdFolderTest::TearDown();
  }

  // The parameter definition tables (a parameter read needs them).
  void InstallDefinitionTables() {
    namespace fs = std::filesystem;
    const fs::path bin(v9test::BinDir());
    for (const char* name : {"V9_SCP10.TBL", "V9_SCP20.TBL"}) fs::copy_file(bin / name, fs::path(Path(name)));
    for (const auto& entry : fs::directory_iterator(bin / "RSC"))
      if (entry.path().extension() == ".TBL")
        fs::copy_file(entry.path(), fs::path(Path("RSC")) / entry.path().filename(), fs::copy_options::skip_existing);
  }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }
  static CTrgAcs& E() { return TrgEngine(); }

  // The engine as at library load: no thread, no link, no status, no waits.
  static void ResetEngine() {
    CTrgAcs& e = E();
    e.StopThread();
    while (TrgNetClose() != 0) {
    }
    e.pause_hook = [](int) {};
    e.trgsts = 0;
    e.trcsts = 0;
    e.error_code = 0;
    e.trg_channel = 0;
    e.trg_position = 0;
    e.control[0] = 0;
    e.control[1] = 0;
    e.scan[0] = 0;
    e.scan[1] = 0;
    e.para = {};
    e.source = {};
    e.print = {};
    e.Alarms().Forget();
    DeleteBnkStsArea();
    DeleteRefBnkStsArea();
    e.ForgetRecords();
  }

  // The line and its time-out: a test that counts the amplifier's requests
  // gives the answers more time, as a loaded machine may answer later than
  // 300 ms and the link's retry would send a request twice.
  void SetLine(Line line, int timeout_ms = 300) {
    const int medium = line == Line::kDirectUsb ? 0 : 1;
    const int route = line == Line::kBus ? 1 : 0;
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1," + std::to_string(timeout_ms) +
                              ",8,2,0,0\n\n0,1,0\n" + std::to_string(medium) + "\n" +
                              std::to_string(route) + "\n1,254,0,0\n\n\n0\n0\n");
  }

  static void Fault(const char* text) {
    const auto f = emu::ParseFault(text);
    ASSERT_TRUE(f.has_value()) << text;
    Amp().SetFault(*f);
  }

  // Waits until `done` holds; the minute is a guard against a hang, far beyond
  // what the thread takes even on a loaded machine under the sanitizers.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }
  static bool WaitForThreadEnd() {
    return WaitFor([] { return !E().ThreadRunning(); });
  }

  // The PC's test run of the emulated station: a jog forward at manual speed
  // `speed` that keeps going without further jog commands.
  static void Jog(int speed = 1) {
    Amp().UpdateState([speed](emu::AmpState& s) {
      ASSERT_TRUE(emu::GoOffline(s));
      emu::SetPcServo(s, true);
      s.operating = emu::OperatingMode::kManual;
      s.manual_speed = static_cast<std::uint8_t>(speed);
      s.drive.jog_hold_us = 10'000'000;
      emu::StartJog(s, 1);
    });
  }

  // A record named as the windows name theirs.
  static STrgTrace_Data Record(const char* name) {
    STrgTrace_Data r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
  }
};

// Frees a record's arrays when the test ends.
struct ArraysOf {
  STrgTrace_Data& r;
  ~ArraysOf() { TrgEngine().FreeArrays(&r); }
};
