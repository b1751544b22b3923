#pragma once
// The online command manager over the real link to the in-process emulated
// amplifier, in a private program folder with the language module, on the
// headless backend. The amplifier runs on the framework's clock, so the
// manager's waits and the dialogs' timers move it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/quirks.h"
#include "link/amplifier/link_reset.h"
#include "link/core/connection.h"
#include "link/core/transaction.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/headless.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "platform/qli/qli.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "tests/support/test_paths.h"

namespace fs = std::filesystem;

// The time-out of tests whose answers are lost on purpose: a lost answer
// costs little waiting, yet a loaded machine (the sanitizer suite beside
// others) still answers the other requests in time.
constexpr int kLostAnswerTimeoutMs = 400;

// A direct USB link (the built-in emulator), time-out T and retry count R.
inline std::string SetupFile(int timeout_ms = 3000, int retries = 5) {
  return "SERVO\ncaption\nVEL, COM1, 9600, " + std::to_string(retries) + ", " + std::to_string(timeout_ms) +
         ", 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";
}

class OncTest : public ::testing::Test {
 public:
  fw::TestSession& Session() { return *session_; }
  fw::HeadlessBackend& Backend() { return session_->backend(); }

 protected:
  void SetUp() override {
    root_ = MakeTemp("v9onc");
    runtime_ = MakeTemp("v9onc-rt");
    ::setenv("V9_RUNTIME_DIR", runtime_.c_str(), 1);
    ::unsetenv("V9_QLI_TARGET");
    const fs::path bin = v9test::BinDir();
    fs::create_directories(root_ / "RSC");
    for (const auto& e : fs::directory_iterator(bin / "RSC")) {
      const std::string name = e.path().filename().string();
      if (name == "mqd90411.DLL" || name.rfind("V9_SDP", 0) == 0) fs::copy_file(e.path(), root_ / "RSC" / name);
    }
    fs::copy_file(bin / "pc2amp.avi", root_ / "pc2amp.avi");
    win::SetProgramFolder(root_.string());
    Write("V9_SERVO.SET", SetupFile());
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,press\n999,0,\n999,0,\n");
    session_ = std::make_unique<fw::TestSession>();
    previous_app_ = fw::AfxGetApp();
    fw::AfxSetApp(&app_);
    module_ = win::LoadModule((root_ / "RSC/mqd90411.DLL").string());
    fw::AfxSetResourceHandle(module_);
    PrdLink_Reset();
    Amp().Reset();
    // An answer that takes the amplifier time lets that time pass on the clock.
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; },
                   [this](std::int64_t us) { session_->clock().Advance(static_cast<std::uint64_t>(us / 1000)); });
    gbAmpDlgLock = 0;
    gwCommActivity = 0;
    status_refreshes_ = 0;
    kept_refresh_ = IF::updateStatusBar;
    IF::updateStatusBar = [] { ++status_refreshes_; };
    manager_ = std::make_unique<COncManager>();
  }

  void TearDown() override {
    manager_.reset();
    IF::updateStatusBar = kept_refresh_;
    Onc_SetWaitHook(nullptr);  // a test that set it and failed early leaves it to no other
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    ::unsetenv("V9_QLI_TARGET");
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    fw::AfxSetApp(previous_app_);
    session_.reset();
    win::SetProgramFolder("");
    ::unsetenv("V9_RUNTIME_DIR");
    std::error_code ec;
    fs::remove_all(root_, ec);
    fs::remove_all(runtime_, ec);
  }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }
  static emu::AmpState State() { return Amp().State(); }
  static void Quirks(const char* text) {
    if (!*text) return;
    const auto q = emu::ParseQuirks(text);
    ASSERT_TRUE(q) << text;
    Amp().UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *q); });
  }
  static void Fault(const char* text) { Amp().SetFault(*emu::ParseFault(text)); }

  COncManager& M() { return *manager_; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The texts of the boxes shown so far, as the ids of the language module's texts.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : session_->backend().Boxes()) out.push_back(b.text);
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<int>& ids) {
    std::vector<std::string> out;
    for (int id : ids) out.push_back(fw::LoadString(id));
    return out;
  }

  // The switching commands among the requests so far, by name: "offline",
  // "online", "servo-on", "servo-off", "easy", "manual", "forced-signals",
  // "forced-pulses"; other mode and output commands as "kind:code".
  static std::string Sent() {
    std::string out;
    for (const emu::Bytes& r : Amp().Requests()) {
      if (r.size() < 20 || r[10] != 0x51 || (r[16] != 0x08 && r[16] != 0x0D)) continue;
      const std::uint8_t kind = r[16], mid = r[18], high = r[19];
      std::string name;
      if (kind == 0x08 && high == 0x00) name = mid == 0 ? "offline" : "online";
      else if (kind == 0x08 && high == 0x01) name = mid == 0 ? "servo-off" : "servo-on";
      else if (kind == 0x08 && high == 0x33 && mid == 1) name = "easy";
      else if (kind == 0x08 && high == 0x36) name = "manual";
      else if (kind == 0x0D && high == 0x03) name = mid == 1 ? "forced-signals" : "forced-pulses";
      else name = std::to_string(kind) + ":" + std::to_string(high);
      out += (out.empty() ? "" : " ") + name;
    }
    return out;
  }
  // Requests of a kind: status reads (command 0x53, kind 0x0B) and all.
  static int StatusReads() {
    int n = 0;
    for (const emu::Bytes& r : Amp().Requests())
      if (r.size() >= 20 && r[10] == 0x53 && r[16] == 0x0B) ++n;
    return n;
  }

  fs::path root_, runtime_;
  inline static int status_refreshes_ = 0;

 private:
  static fs::path MakeTemp(const char* stem) {
    std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!mkdtemp(t.data())) std::abort();
    return t;
  }
  std::unique_ptr<fw::TestSession> session_;
  std::unique_ptr<COncManager> manager_;
  fw::CWinApp app_;
  fw::CWinApp* previous_app_ = nullptr;
  win::ModuleHandle module_ = 0;
  void (*kept_refresh_)() = nullptr;
};
