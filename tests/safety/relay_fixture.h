#pragma once
// The safety loader against the emulated amplifier through the plug-in's real
// relay: the log under a private all-users folder, the link and the amplifier
// from their start (its safety password set), the relay's server on the
// loader's pipe, and the loader's application with its log open. The relay's
// pauses pass at once; OnRelayWait lets a test act at one of them (the
// relay's thread calls it with the pause asked).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/amplifier.h"
#include "link/amplifier/link_reset.h"
#include "platform/qli/qli.h"
#include "safety/wardlok_app.h"
#include "shell/wdl_com_server.h"
#include "tests/safety/safety_fixture.h"

class SafetyRelayTest : public SafetyTest {
 protected:
  void StartRelayAndApp() {
    ::setenv("ALLUSERSPROFILE", (root_ / "all").c_str(), 1);
    ::unsetenv("V9_QLI_TARGET");
    PrdLink_Reset();
    emu::InProcessAmplifier().Reset();
    emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.password = 0x1234; });
    server_.SetWait([this](std::uint32_t ms) {
      std::lock_guard lock(wait_mutex_);
      if (on_wait_) on_wait_(ms);
    });
    ASSERT_TRUE(server_.Start(nullptr));
    app_ = std::make_unique<CWardlokApp>();
    ASSERT_TRUE(app_->OpenLog());
  }
  void StopRelayAndApp() {
    server_.Stop();
    PrdLink_Reset();
    qliExit();
    emu::InProcessAmplifier().Reset();
    app_.reset();
    ::unsetenv("ALLUSERSPROFILE");
  }

  void OnRelayWait(std::function<void(std::uint32_t ms)> act) {
    std::lock_guard lock(wait_mutex_);
    on_wait_ = std::move(act);
  }

  std::string LogText() const { return Read("all/Vantor Verirevu/SAFETY Servobench for VELTA9/Wardlok.log"); }
  static emu::SafetyStore Store() { return emu::InProcessAmplifier().State().safety; }

  CWDLComServer server_;
  std::unique_ptr<CWardlokApp> app_;
  std::mutex wait_mutex_;
  std::function<void(std::uint32_t)> on_wait_;
};
