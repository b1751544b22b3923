#pragma once
// The parameter editor over the real link to the in-process emulated
// amplifier, in a private program folder with the definition tables, the
// language modules and the transfer clips, on the headless backend. The
// amplifier runs on the framework's clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editors/prm_data_set.h"
#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "emulator/handlers_params.h"
#include "link/amplifier/link_reset.h"
#include "link/parameters/parameter_transfer.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/dialog.h"
#include "platform/fw/headless.h"
#include "platform/fw/resources.h"
#include "platform/qli/qli.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/link/parameters/parameter_fixture.h"
#include "tests/support/test_paths.h"

class EditorTest : public ParaFolderTest {
 public:
  fw::TestSession& Session() { return *session_; }
  fw::HeadlessBackend& Backend() { return session_->backend(); }

 protected:
  void SetUp() override {
    ParaFolderTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    namespace fs = std::filesystem;
    for (const char* clip : {"pc2amp.avi", "amp2pc.avi"}) fs::copy_file(fs::path(v9test::BinDir()) / clip, Path(clip));
    // A serial link without a device (the built-in emulator), direct.
    Setup(1);
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n999,0,\n005,0,five\n");
    session_ = std::make_unique<fw::TestSession>();
    previous_app_ = fw::AfxGetApp();
    fw::AfxSetApp(&app_);
    module_ = win::LoadModule(Path("RSC/mqd90411.DLL"));
    fw::AfxSetResourceHandle(module_);
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
  }
  void TearDown() override {
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    fw::AfxSetApp(previous_app_);
    session_.reset();
    ParaFolderTest::TearDown();
  }

  // The setup file with the medium (0 USB, 1 serial).
  void Setup(int medium) {
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n" + std::to_string(medium) +
                              "\n0\n1,254,0,0\n\n\n0\n0\n");
  }
  void Settings(const std::string& motiq) { Write("Motiq.INI", "[Motiq]\n" + motiq); }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }
  static void Fault(const char* text) { Amp().SetFault(*emu::ParseFault(text)); }
  // The emulated amplifier's value of parameter n.
  static double AmpValue(int n) {
    emu::AmpState s = Amp().State();
    const auto v = emu::ParamValue(s, n);
    return v ? *v : -1e300;
  }
  // A shown (or, with `to`, any) defined, writable parameter from `from` on
  // whose value may rise by one step.
  static int Editable(const CPrmNewDataSet& set, int from = 1, int to = kPrdParaShownCount) {
    for (int n = from; n <= to; ++n) {
      const auto& p = set.GetParam(n);
      if (p.Attr != 0 && !p.IsHex() && p.Value + 1 <= p.Max && n != kPrdParaWriteProhibit) return n;
    }
    return -1;
  }
  // Parameter writes (command 0x51 of a parameter kind) the amplifier received.
  static int ParamWrites() {
    int n = 0;
    for (const auto& r : Amp().Requests())
      if (r.size() >= 20 && r[10] == 0x51 && r[16] >= 0x21 && r[16] <= 0x27) ++n;
    return n;
  }

  // Lets the next `count` transfer dialogs run to their ends.
  void RunDialogs(int count = 1) {
    for (int i = 0; i < count; ++i)
      Backend().OnModal(mqd9::IDD_PROGRESS, [this](fw::CWnd& d) {
        auto& dlg = static_cast<fw::CDialog&>(d);
        EXPECT_TRUE(Session().PumpUntil([&] {
          Session().RunFor(400);
          return !dlg.ContinueModal();
        }));
      });
  }

 private:
  std::unique_ptr<fw::TestSession> session_;
  fw::CWinApp app_;
  fw::CWinApp* previous_app_ = nullptr;
  win::ModuleHandle module_ = 0;
};
