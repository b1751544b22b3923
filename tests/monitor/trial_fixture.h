#pragma once
// The eighteen test-run dialogs made as the main frame makes them, over the
// real link to the in-process emulated amplifier, on the headless backend and
// the framework's clock. A small host stands in for the main frame's side of
// the dialogs (its toggle, its count of shown dialogs, its system-condition
// check); the main frame's own wiring is tested in tests/shell.
#include <gtest/gtest.h>

#include <array>
#include <new>
#include <string>
#include <vector>

#include "emulator/amp_state.h"
#include "emulator/drive.h"
#include "link/texts/status_texts.h"
#include "monitor/onc_trial_dlg.h"
#include "onc/onc_manager.h"
#include "platform/fw/frame.h"
#include "platform/fw/input.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "tests/onc/onc_fixture.h"

class TrialDlgTest : public OncTest {
 protected:
  void SetUp() override {
    OncTest::SetUp();
    // The texts of the link's codes, which the dialogs show, come from the
    // data services' language module.
    const fs::path bin = v9test::BinDir();
    for (const char* m : {"prd90411.DLL", "LangIdSheet.ini"})
      fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m, fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(v9test::SourceDir()) / "resources/lang/user.ini", root_ / "RSC/user.ini",
                  fs::copy_options::overwrite_existing);
    // The easy dialogs' clips, installed beside the program.
    for (const char* clip : {"EasyTune1.avi", "EasyTune1_A.avi", "EasyTune2_A.avi", "EasyTune2_B.avi",
                             "EasyTune2_C.avi", "EasyTune3.avi"})
      fs::copy_file(bin / clip, root_ / clip, fs::copy_options::overwrite_existing);
    // The dialogs talk through the plug-in's one manager: each test starts it afresh.
    theOncManager.~COncManager();
    new (&theOncManager) COncManager();
    // A box nobody queued an answer for: OK, and No to a Yes/No question.
    Backend().AnswerBoxes([](const fw::MessageBoxRequest& r) {
      return (r.type & 0x0F) == fw::MB_YESNO ? fw::IDNO : fw::IDOK;
    });
    frame_ = new fw::CFrameWnd;
    ASSERT_TRUE(frame_->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 800, 600), nullptr));
    TrialDlgHost host;
    host.toggleTrialDlg = [this](COncTrialDrvDlg* dlg) {
      ++toggles_;
      if (dlg->m_bShown) dlg->HideTrialDlg();
      else dlg->ShowTrialDlg();
    };
    host.getShownTrialDrvDlgCount = [this] {
      int n = 0;
      for (COncTrialDrvDlg* d : dlgs_) n += d && d->m_bShown ? 1 : 0;
      return n;
    };
    host.checkSysCondition = [this] { return layout_; };
    SetTrialDlgHost(std::move(host));
    for (int mode = 1; mode <= kTrialDlgCount; ++mode) dlgs_[static_cast<std::size_t>(mode - 1)] = CreateTrialDrvDlg(mode, frame_);
  }

  void TearDown() override {
    SetTrialDlgHost({});
    for (COncTrialDrvDlg*& d : dlgs_) {
      if (d && d->m_hWnd) d->DestroyWindow();
      delete d;
      d = nullptr;
    }
    if (frame_ && frame_->m_hWnd) frame_->DestroyWindow();
    frame_ = nullptr;
    theOncManager.~COncManager();
    new (&theOncManager) COncManager();
    OncTest::TearDown();
  }

  // A fresh emulated amplifier on the framework's clock.
  void FreshAmp() {
    Amp().Reset();
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; },
                   [this](std::int64_t us) { Session().clock().Advance(static_cast<std::uint64_t>(us / 1000)); });
  }
  COncTrialDrvDlg* Dlg(int mode) { return dlgs_[static_cast<std::size_t>(mode - 1)]; }
  // Opens the dialog of `mode` as its menu command does, answering the
  // questions that come with `answers` first (else OK, and No to Yes/No).
  bool Open(int mode, std::vector<int> answers = {}) {
    for (int a : answers) Backend().AnswerNextBox(a);
    const bool shown = Dlg(mode)->ShowTrialDlg();
    if (shown) fw::input::Activate(Dlg(mode));
    return shown;
  }
  // Lets time pass on the framework's clock: the dialogs' and buttons' timers
  // fire, and the emulated motor moves with it at the next request.
  void Run(std::uint64_t ms) { Session().RunFor(ms); }
  // The emulated station brought up to now.
  emu::AmpState Now() {
    Amp().Sync();
    return State();
  }

  // After a close: the amplifier online, the servo off, no run and no
  // special mode, the motor at rest, the manager back at mode 0 and the
  // test-run bit gone.
  void ExpectSafeEnd(const std::string& what) {
    Run(1000);  // a motor still slowing down comes to rest
    const emu::AmpState s = Now();
    EXPECT_FALSE(s.Offline()) << what;
    EXPECT_FALSE(emu::Energised(s)) << what;
    EXPECT_FALSE(s.drive.pc_servo) << what;
    EXPECT_EQ(s.drive.run, emu::Run::kNone) << what;
    EXPECT_FALSE(emu::MotorRunning(s)) << what;
    EXPECT_EQ(s.operating, emu::OperatingMode::kNormal) << what;
    EXPECT_EQ(theOncManager.GetMode(), kTrialModeLeave) << what;
    EXPECT_EQ(gwCommActivity & kCommTrialDialog, 0) << what;
  }

  // The texts of the boxes shown since the last call.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> out;
    const auto& boxes = Backend().Boxes();
    for (std::size_t i = boxes_seen_; i < boxes.size(); ++i) out.push_back(boxes[i].text);
    boxes_seen_ = boxes.size();
    return out;
  }
  static std::string Text(int id) { return fw::LoadString(id); }
  // The text of the box that tells a link status.
  static std::string ErrText(int code) {
    char text[600] = {};
    srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
    return text;
  }

  fw::CFrameWnd* frame_ = nullptr;
  std::array<COncTrialDrvDlg*, kTrialDlgCount> dlgs_{};
  int layout_ = 0;  // what the host's system-condition check gives
  int toggles_ = 0;
  std::size_t boxes_seen_ = 0;
};
