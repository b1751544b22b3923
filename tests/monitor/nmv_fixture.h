#pragma once
// The no-move diagnosis against the emulated amplifier over the real link: a
// private program folder with the language modules and the monitor table, the
// headless backend with its manual clock (the amplifier runs on it), an
// application with an MDI main window and the diagnosis' template.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/amp_state.h"
#include "monitor/nmv_view.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/frames.h"

class NmvTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    std::filesystem::copy_file(std::string(v9test::BinDir()) + "/RSC/V9_LTRSPRM0411.MNT",
                               Path("RSC/V9_LTRSPRM0411.MNT"), std::filesystem::copy_options::overwrite_existing);
    SetLine(Line::kDirectUsb);
    session_ = std::make_unique<fw::TestSession>();
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_NE(module_, 0);
    fw::AfxSetResourceHandle(module_);
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    previous_app_ = fw::AfxGetApp();
    app_ = std::make_unique<fw::CWinApp>("Test");
    fw::AfxSetApp(app_.get());
    gwCommActivity = 0;
    gbAmpDlgLock = 0;
    CDgnNmvView::InTick() = false;
  }
  void TearDown() override {
    gwCommActivity = 0;
    gbAmpDlgLock = 0;
    Amp().SetClock(nullptr);
    fw::AfxSetApp(previous_app_);
    app_.reset();
    session_.reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    TraceTest::TearDown();
  }

  fw::HeadlessBackend& Backend() { return session_->backend(); }
  static std::string Text(int id) { return fw::LoadString(id); }
  static std::string Framed(const std::string& t) { return CDgnNmvDiagnosis::Framed(t); }
  static std::string Led(const std::string& t) { return CDgnNmvDiagnosis::Led(t); }

  // A station ready to move: servo on, position control (the amplifier's
  // own inputs as the host drives them).
  static void Ready(emu::AmpState& s) { s.drive.conditions.servo_on = true; }

  // The requests of group (memory kind) `kind` and address high `high`
  // the amplifier received since the last ClearRequests.
  static int Reads(std::uint8_t kind, std::uint8_t high) {
    int n = 0;
    for (const auto& r : Amp().Requests())
      if (r.size() > 19 && r[10] == 0x50 && r[16] == kind && r[19] == high) ++n;
    return n;
  }

  std::unique_ptr<fw::TestSession> session_;
  win::ModuleHandle module_ = 0;
  fw::CWinApp* previous_app_ = nullptr;
  std::unique_ptr<fw::CWinApp> app_;
};

// The window in an application: the template of ".NMV", a main window.
class NmvWindowTest : public NmvTest {
 protected:
  void SetUp() override {
    NmvTest::SetUp();
    tmpl_ = new fw::CMultiDocTemplate(mqd9::IDR_DGNNMV_DOC, FW_RUNTIME_CLASS(CDgnNmvDoc),
                                      FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CDgnNmvView));
    app_->AddDocTemplate(tmpl_);
    main_ = new fw::CMDIFrameWnd;
    app_->m_pMainWnd = main_;
    ASSERT_TRUE(main_->CreateFrame("main", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 1000, 760), nullptr, 0));
    main_->ShowWindow(fw::SW_SHOW);
  }
  void TearDown() override {
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    main_ = nullptr;
    app_->m_pMainWnd = nullptr;
    NmvTest::TearDown();
  }

  // A new diagnosis window, as the main frame's command opens one.
  CDgnNmvView* Open() {
    fw::CDocument* doc = tmpl_->OpenDocumentFile(nullptr);
    EXPECT_NE(doc, nullptr);
    if (!doc) return nullptr;
    for (fw::CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<CDgnNmvView*>(v)) return view;
    ADD_FAILURE() << "no diagnosis view";
    return nullptr;
  }
  // Chooses the operation as the user does (index 0 to 4).
  static void Choose(CDgnNmvView* v, int index) { fw::input::SelectItem(v->GetDlgItem(mqd9::IDC_DGN_OPERATION), index); }
  // Presses the start/stop button.
  static void Press(CDgnNmvView* v) { fw::input::Click(v, mqd9::IDC_DGN_START_STOP); }
  std::string ItemText(CDgnNmvView* v, int id) { return v->GetDlgItem(id)->GetWindowText(); }

  fw::CMultiDocTemplate* tmpl_ = nullptr;
  fw::CMDIFrameWnd* main_ = nullptr;
};
