#pragma once
// The fine-tuning window in a private program folder: the headless backend,
// the language module's texts and templates, the fine-tuning template, an MDI
// main window, the work folder under the program folder, and the emulated
// amplifier behind the real link (tests/trace/engine/trace_fixture.h). The
// link's 10 ms waits move the emulator's clock on by as much, so the
// excitation and the pattern runs take amplifier time, not a test's time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/fine_calc.h"
#include "analysis/fine_tune_doc.h"
#include "analysis/fine_tune_view.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "link/core/transaction.h"
#include "onc/onc_manager.h"
#include "platform/fw/app.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/frame.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/ocx/graph.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/support/mdi_program.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"
#include "uikit/app_services.h"
#include "uikit/frames.h"

class FineTuneViewTest : public TraceTest, protected v9test::MdiProgram, protected AnalysisWindows {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    InstallDefinitionTables();
    SetLine(Line::kDirectUsb);
    Settings("");
    Onc_SetWaitHook([](std::uint32_t ms) { Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000); });
    session_ = std::make_unique<fw::TestSession>();
    ocx::RegisterGraphControl();
    ASSERT_TRUE(StartMain());
    gwCommActivity = 0;
  }

  // The application with the fine-tuning template and its main window; again
  // after a test ended the program.
  ::testing::AssertionResult StartMain() {
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_FINETUNE_DOC, FW_RUNTIME_CLASS(CFineTuneDoc),
                                          FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(CFineTuneView));
    return StartProgram({"Test", "main", fw::CRect(0, 0, 1400, 900)}, {template_});
  }

  void TearDown() override {
    CloseMainWindow();
    session_.reset();
    EndProgram();
    gwCommActivity = 0;
    Onc_SetWaitHook(nullptr);
    TraceTest::TearDown();
  }

  // "Motiq.INI": the work folder under the program folder, then `lines`.
  void Settings(const std::string& lines) {
    Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n" + lines);
  }

  // A new fine-tuning window; its view.
  CFineTuneView* Open() {
    doc_ = dynamic_cast<CFineTuneDoc*>(template_->OpenDocumentFile(nullptr));
    if (!doc_) return nullptr;
    for (fw::CView* v : doc_->GetViews())
      if (auto* view = dynamic_cast<CFineTuneView*>(v)) return view;
    return nullptr;
  }

  static std::string Text(int id) { return fw::LoadString(static_cast<fw::UINT>(id)); }
  static std::string Status(CFineTuneView* v) { return v->GetDlgItem(mqd9::IDC_FT_STATUS)->GetWindowText(); }
  static bool Enabled(CFineTuneView* v, int id) { return v->GetDlgItem(id)->IsWindowEnabled(); }

  // Presses a button and handles the worker's calls until its action has completed.
  bool Run(CFineTuneView* v, int button) {
    fw::input::Click(v, button);
    return WaitIdle(v);
  }
  bool WaitIdle(CFineTuneView* v) {
    return HandleCallsWhile([v] { return v->ActionRunning(); });
  }
  // An analysis from a fresh window: its view, at step 2.
  CFineTuneView* Analysed() {
    CFineTuneView* v = Open();
    if (!v || !Run(v, mqd9::IDC_FT_START_STOP) || doc_->nStep != FTSTEP_ANALYSED) return nullptr;
    return v;
  }

  // The fine-tuning requests since `from`, by the entry numbers of the
  // excitation's script (0..11; 12 a pattern-run start, 13 a trace read, -1 others).
  std::vector<int> Entries(std::size_t from = 0) { return ScriptEntries(Amp().Requests(), from, &EntryOf); }
  static int EntryOf(const emu::Request& r) {
    const int c = r.command(), k = r.mem_kind(), m = r.adr_mid(), h = r.adr_high();
    if (c == 0x50 && k == 0x02 && m == 0 && h == 0x04) return 0;
    if (c == 0x51 && k == 0x08 && m == 0 && h == 0x00) return 1;
    if (c == 0x51 && k == 0x08 && m == 1 && h == 0x01) return 2;
    if (c == 0x50 && k == 0x02 && m == 0 && h == 0x01) return 3;
    if (c == 0x52 && k == 0x0E && m == 1 && h == 0x21) return r.data_at(2) == 0 ? 4 : r.data_at(2) == 3 ? 8 : 12;
    if (c == 0x52 && k == 0x0E && h == 0x22) return 5;
    if (c == 0x52 && k == 0x0E && h == 0x23) return 6;
    if (c == 0x52 && k == 0x0E && h == 0x24) return 7;
    if (c == 0x51 && k == 0x08 && m == 0 && h == 0x01) return 10;
    if (c == 0x51 && k == 0x08 && m == 1 && h == 0x00) return 11;
    if (c == 0x52 && k == 0x0E && h == 0x20) return 13;
    return -1;
  }
  std::vector<int> Tail(std::size_t n) {
    const std::vector<int> seen = Entries();
    return seen.size() < n ? seen : std::vector<int>(seen.end() - static_cast<long>(n), seen.end());
  }

  // Stopped, servo off, online, nothing excited, the busy marks cleared.
  static void ExpectSafe() {
    const emu::AmpState s = ExpectStoppedServoOffOnline();
    EXPECT_FALSE(s.fine_tune.exciting);
    EXPECT_EQ(gwCommActivity & kCommFineTuning, 0);
  }

  static double AmpParam(int group, int n) {
    double v = 0;
    Amp().UpdateState([&](emu::AmpState& s) { v = emu::ParamValue(s, emu::ParamNo(group, n)).value_or(-1); });
    return v;
  }
  // The amplifier holds `values` for the parameters of the result group, in
  // its order (the order of the document's snapshot).
  static void ExpectAmplifierHolds(const std::vector<double>& values) {
    const auto& names = CFineTuneDoc::GroupParams(CFineTuneDoc::kGroupResult);
    ASSERT_EQ(names.size(), values.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string n = names[k];
      EXPECT_NEAR(AmpParam(n[0] - '0', std::stoi(n.substr(2))), values[k], 1e-6) << n;
    }
  }
  static bool WorkFileExists(const char* name) { return std::ifstream(ftCalc_WorkDir_Get() + "/" + name).good(); }

  fw::CMultiDocTemplate* template_ = nullptr;
  CFineTuneDoc* doc_ = nullptr;
};
