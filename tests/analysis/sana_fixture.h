#pragma once
// The servo analysis window in a private program folder: the headless
// backend, the language module's texts and templates, the application's
// servo-analysis template, an MDI main window, and the emulated amplifier
// behind the real link (tests/trace/engine/trace_fixture.h). The link's 10 ms
// waits move the emulator's clock on by as much, so a measurement runs in
// amplifier time and a test takes no real time for it.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/sana_doc.h"
#include "analysis/sana_result.h"
#include "analysis/sana_view.h"
#include "emulator/handlers.h"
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

class SanaTest : public TraceTest, protected v9test::MdiProgram, protected AnalysisWindows {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    InstallDefinitionTables();
    SetLine(Line::kDirectUsb, 2000);
    Onc_SetWaitHook([](std::uint32_t ms) { Amp().AdvanceClock(static_cast<std::int64_t>(ms) * 1000); });
    session_ = std::make_unique<fw::TestSession>();
    ocx::RegisterGraphControl();
    template_ = new fw::CMultiDocTemplate(mqd9::IDR_SANA_DOC, FW_RUNTIME_CLASS(CSanaDoc), FW_RUNTIME_CLASS(CChildFrame),
                                          FW_RUNTIME_CLASS(CSanaView));
    ASSERT_TRUE(StartProgram({"Test", "main", fw::CRect(0, 0, 1200, 800)}, {template_}));
    gwCommActivity = 0;
  }

  void TearDown() override {
    CloseMainWindow();
    session_.reset();
    EndProgram();
    SanaResult_Release(SanaResult());
    SanaResult().nRunState.store(kSanaIdle);
    SanaResult().bModified = 0;
    gwCommActivity = 0;
    Onc_SetWaitHook(nullptr);
    TraceTest::TearDown();
  }

  // A new servo analysis window; its view.
  CSanaView* Open(const char* path = nullptr) {
    doc_ = dynamic_cast<CSanaDoc*>(template_->OpenDocumentFile(path));
    if (!doc_) return nullptr;
    for (fw::CView* v : doc_->GetViews())
      if (auto* view = dynamic_cast<CSanaView*>(v)) return view;
    return nullptr;
  }

  static std::string Text(int id) { return fw::LoadString(id); }
  static std::string Status(CSanaView* v) { return v->GetDlgItem(mqd9::IDC_SANA_STATUS)->GetWindowText(); }

  // Presses start and handles the worker's calls until the run has ended.
  bool Measure(CSanaView* v) {
    fw::input::Click(v, mqd9::IDC_SANA_START_STOP);
    return WaitIdle(v);
  }
  bool WaitIdle(CSanaView* v) {
    return HandleCallsWhile([v] { return v->Measuring(); });
  }

  // The script entries the amplifier received since `from`, by their command,
  // memory kind and address (the entry numbers of the script; 0 any other request).
  std::vector<int> Entries(std::size_t from = 0) { return ScriptEntries(Amp().Requests(), from, &EntryOf); }
  static int EntryOf(const emu::Request& r) {
    const int c = r.command(), k = r.mem_kind(), m = r.adr_mid(), h = r.adr_high();
    if (c == 0x50 && k == 0x02 && m == 0 && h == 0x04) return 1;
    if (c == 0x51 && k == 0x08 && m == 0 && h == 0x00) return 2;
    if (c == 0x51 && k == 0x08 && m == 1 && h == 0x01) return 3;
    if (c == 0x50 && k == 0x02 && m == 0 && h == 0x01) return 4;
    if (c == 0x52 && k == 0x0E && h == 0x10) return 5;
    if (c == 0x52 && k == 0x0E && h == 0x17) return 6;
    if (c == 0x52 && k == 0x0E && h == 0x18) return 7;
    if (c == 0x51 && k == 0x08 && m == 0 && h == 0x01) return 14;
    if (c == 0x51 && k == 0x08 && m == 1 && h == 0x00) return 15;
    if (c == 0x51 && k == 0x08 && m == 1 && h == 0x21) return 16;
    if (c == 0x52 && k == 0x0E && m == 1 && h == 0x03) return 17;
    return 0;
  }
  // The excitation torques the amplifier was asked for, in order.
  std::vector<int> StartTorques() {
    std::vector<int> out;
    for (const auto& bytes : Amp().Requests()) {
      const emu::Request r{bytes};
      if (r.bytes.size() >= 20 && EntryOf(r) == 5) out.push_back(r.data_at(3));
    }
    return out;
  }
  // Stopped, servo off, online: how every ending must leave the amplifier.
  static void ExpectSafe() {
    const emu::AmpState s = ExpectStoppedServoOffOnline();  // and nothing excites it
    EXPECT_FALSE(s.sana.running);
    EXPECT_EQ(gwCommActivity & kCommServoAnalysis, 0);
    EXPECT_EQ(SanaResult().nRunState.load(), kSanaIdle);
  }

  std::string ReadAll(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fw::CMultiDocTemplate* template_ = nullptr;
  CSanaDoc* doc_ = nullptr;
};
