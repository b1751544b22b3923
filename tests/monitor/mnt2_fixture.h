/*
 * Builds a throwaway application around the window under test, drives it by tab changes, button
 * clicks and clock steps, and reads back what its pages display. SetUp must have run before Open,
 * because Open creates the document through the template registered there. Open, Show, Switch and
 * Run end in Settle, so a test reads the controls after the queued messages were handled. The
 * window code keeps flags in globals, which are reset at both ends of a test so that none reaches
 * the next.
 */
#pragma once
// The monitor-2 window in a private program folder against the emulated
// amplifier over the real link: the language modules, the installed tables
// (definitions, monitor channels, alarm sub-codes), the grid control, an MDI
// main window and the window's own template. The amplifier runs on the
// framework's clock, so the pages' one-second timers move it as well.
#include <strings.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/drive.h"
#include "emulator/handlers_params.h"
#include "emulator/quirks.h"
#include "monitor/mnt2_pages.h"
#include "monitor/mnt2_state.h"
#include "monitor/mnt2_window.h"
#include "onc/alarm_watch.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/app.h"
#include "platform/fw/clock.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/fw/loop.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid.h"
#include "link/files/file_kinds.h"
#include "link/texts/status_texts.h"
#include "platform/loader/motiqif.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

class Mnt2Test : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    // A derived fixture that draws on screen sets on_screen_ before calling this. Without a
    // session, Run only settles and BoxTexts returns an empty list.
    if (!on_screen_) session_ = std::make_unique<fw::TestSession>();
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    // The strings and the window's template come from this module, so its handle is set before
    // they are used and cleared in TearDown before the module is freed.
    fw::AfxSetResourceHandle(module_);
    std::filesystem::copy_file(std::string(v9test::BinDir()) + "/RSC/V9_LTRSPRM0411.MNT",
                               Path("RSC/V9_LTRSPRM0411.MNT"));
    InstallDefinitionTables();
    ocx::RegisterGridControl();
    // Put back in TearDown before app_ is destroyed; otherwise the framework would keep a pointer
    // to a dead application.
    previous_app_ = fw::AfxGetApp();
    app_ = std::make_unique<fw::CWinApp>("Motiq");
    fw::AfxSetApp(app_.get());
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_MNT2_DOC, FW_RUNTIME_CLASS(CMnt2Doc),
                                          FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CMonitor2View));
    app_->AddDocTemplate(template_);
    // The callbacks capture this fixture, so TearDown replaces them with an empty set. The first
    // finds the template for the extension .MN2 in either case and for no other.
    srvUieSetAppServices({[this](const char* ext) -> fw::CDocTemplate* {
                            return strcasecmp(ext, ".MN2") == 0 ? template_ : nullptr;
                          },
                          [this](fw::CDocument*) {
                            // Each save prompt is counted and takes the next queued name. With one
                            // name queued, the first prompt gets it and the second gets an empty
                            // string.
                            ++save_prompts_;
                            if (save_names_.empty()) return std::string();
                            std::string name = save_names_.front();
                            save_names_.pop_front();
                            return name;
                          },
                          {}, {}, {}, {}});
    dwDlgBackColor = fw::GetSysColor(fw::COLOR_BTNFACE);  // as the loader shell sets it
    main_ = new fw::CMDIFrameWnd;
    app_->m_pMainWnd = main_;
    ASSERT_TRUE(main_->CreateFrame("Motiq", fw::WS_OVERLAPPEDWINDOW, fw::CRect(0, 0, 1400, 900), nullptr, 0));
    main_->ShowWindow(fw::SW_SHOW);
    // The tick count is in milliseconds and is scaled by 1000, so 50 ms on the framework's clock
    // are 50000 units on the amplifier's.
    Amp().SetClock([] { return static_cast<std::int64_t>(fw::GetTickCount64()) * 1000; });
    Amp().UpdateState([](emu::AmpState& s) { emu::LoadParams(s); });
    srvPrd_Version_Set("2.03.0.0");
    Mnt2ResetState();
    gbAmpDlgLock = 0;
    gwCommActivity = 0;
    gbAlarmAnnounced = 0;
  }
  void TearDown() override {
    // A derived TearDown may have destroyed the window and cleared main_ already.
    if (main_ && main_->m_hWnd) main_->DestroyWindow();
    main_ = nullptr;
    // Messages left by the closing window are handled while the application and its services still
    // exist.
    Settle();
    srvUieSetAppServices({});
    app_->m_pMainWnd = nullptr;
    fw::AfxSetApp(previous_app_);
    app_.reset();
    session_.reset();
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
    Mnt2ResetState();
    gbAmpDlgLock = 0;
    gwCommActivity = 0;
    gbAlarmAnnounced = 0;
    ::unsetenv("V9_QLI_TARGET");
    TraceTest::TearDown();
  }

  virtual void Settle() { fw::PumpUntilIdle(); }

  // A new monitor-2 window; its view.
  CMonitor2View* Open() {
    fw::CDocument* doc = template_->OpenDocumentFile(nullptr);
    EXPECT_NE(doc, nullptr);
    // A function that returns a value cannot use ASSERT, so the failure is recorded and null goes
    // back to the caller.
    if (!doc) return nullptr;
    doc_ = dynamic_cast<CMnt2Doc*>(doc);
    CMonitor2View* view = nullptr;
    for (fw::CView* v : doc->GetViews())
      if ((view = dynamic_cast<CMonitor2View*>(v))) break;
    EXPECT_NE(view, nullptr);
    Settle();
    return view;
  }
  // The page of tab `index` shown, as a click on its tab does.
  void Show(CMonitor2View* v, int index) {
    v->GetSheet()->SetActivePage(index);
    Settle();
  }
  void Switch(CMonitor2View* v) {
    fw::input::Click(v, mqd9::IDC_MNT2_SWITCH);
    Settle();
  }
  // Time passes on the framework's clock, and the amplifier's with it.
  void Run(std::uint64_t ms) {
    if (session_) session_->RunFor(ms);
    Settle();
  }
  // Time passes until `done` holds, at most `limit_ms` (the link's exchanges move the clock too).
  bool RunUntil(const std::function<bool()>& done, std::uint64_t limit_ms) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of 0. Time moves in steps of 50 ms, so a limit of 1000 allows at most twenty of them.
    const std::uint64_t until = fw::GetTickCount64() + limit_ms;
    while (!done()) {
      if (fw::GetTickCount64() >= until) return false;
      Run(50);
    }
    return true;
  }
  static void Quirks(const char* text) {
    const auto q = emu::ParseQuirks(text);
    // A failed ASSERT leaves only this helper; the calling test goes on with the amplifier
    // unchanged.
    ASSERT_TRUE(q) << text;
    Amp().UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *q); });
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    if (session_)
      for (const auto& b : session_->backend().Boxes()) out.push_back(b.text);
    return out;
  }
  static std::string Text(int id) { return fw::LoadString(id); }
  static std::string StatusText(int code) {
    char text[400] = {};
    srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), sizeof text, text);
    return text;
  }
  static std::string ItemText(fw::CWnd* page, int id) { return page->GetDlgItemText(id); }
  static bool Visible(fw::CWnd* page, int id) {
    fw::CWnd* w = page->GetDlgItem(id);
    // Looks at the control's own style bit, so a control on a page that is itself hidden still
    // counts as visible. A missing control counts as hidden.
    return w && (w->GetStyle() & fw::WS_VISIBLE) != 0;
  }
  static fw::CBitmap* Picture(fw::CWnd* page, int id) {
    fw::CWnd* w = page->GetDlgItem(id);
    // The result is compared by address with the page's own bitmap members. Null means no picture
    // or no such control.
    return w ? reinterpret_cast<fw::CBitmap*>(w->SendMessage(fw::STM_GETIMAGE, fw::IMAGE_BITMAP)) : nullptr;
  }

  bool on_screen_ = false;
  std::unique_ptr<fw::TestSession> session_;
  win::ModuleHandle module_ = 0;
  fw::CWinApp* previous_app_ = nullptr;
  std::unique_ptr<fw::CWinApp> app_;
  fw::CMultiDocTemplate* template_ = nullptr;
  fw::CMDIFrameWnd* main_ = nullptr;
  CMnt2Doc* doc_ = nullptr;
  std::deque<std::string> save_names_;
  int save_prompts_ = 0;
};
