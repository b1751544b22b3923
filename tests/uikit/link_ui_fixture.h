#pragma once
// Windows over the real link to the in-process emulated amplifier: a private
// program folder (`Folder`, PrdFolderTest or a fixture built on it) with the
// language module, on the headless backend, the amplifier on the framework's
// clock. Amplifier jobs and the editors' transfers run behind their progress
// dialogs here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "emulator/amplifier.h"
#include "link/amplifier/link_reset.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/dialog.h"
#include "platform/fw/headless.h"
#include "platform/fw/resources.h"
#include "platform/qli/qli.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/test_paths.h"

template <class Folder>
class LinkUiTest : public Folder {
 public:
  fw::TestSession& Session() { return *session_; }
  fw::HeadlessBackend& Backend() { return session_->backend(); }

 protected:
  void SetUp() override {
    Folder::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    namespace fs = std::filesystem;
    const std::string module = this->Path("RSC/mqd90411.DLL");
    if (!fs::exists(module)) {
      fs::create_directories(this->Path("RSC"));
      fs::copy_file(fs::path(v9test::BinDir()) / "RSC/mqd90411.DLL", module);
    }
    for (const char* clip : {"pc2amp.avi", "amp2pc.avi"}) fs::copy_file(fs::path(v9test::BinDir()) / clip, this->Path(clip));
    session_ = std::make_unique<fw::TestSession>();
    previous_app_ = fw::AfxGetApp();
    fw::AfxSetApp(&app_);
    module_ = win::LoadModule(module);
    fw::AfxSetResourceHandle(module_);
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
  }
  void TearDown() override {
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    ::unsetenv("V9_QLI_TARGET");
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    fw::AfxSetApp(previous_app_);
    session_.reset();
    Folder::TearDown();
  }

  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }

  // Lets the next `count` progress dialogs run to their ends.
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
