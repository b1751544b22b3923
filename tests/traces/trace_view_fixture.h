#pragma once
// A trace view in a trace window of its own, on the headless backend, with
// the installed tables, the graph and grid controls, and the emulated
// amplifier behind the real link on a direct USB line (the tables come with
// the trace documents' fixture). Each view's fixture opens the window on its
// own view.
#include "emulator/handlers.h"
#include "onc/onc_manager.h"
#include "platform/fw/input.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/grid.h"
#include "tests/traces/traces_fixture.h"

class TraceViewTest : public TraceDocTest {
 protected:
  void SetUp() override {
    TraceDocTest::SetUp();
    ocx::RegisterGraphControl();
    ocx::RegisterGridControl();
    InstallDefinitionTables();
    SetLine(Line::kDirectUsb);
    gwCommActivity = 0;
  }
  void TearDown() override {
    CloseMainWindow();  // the trace window and its views with it
    container_ = nullptr;
    gwCommActivity = 0;
    TraceDocTest::TearDown();
  }

  // A new trace window showing the view of `type` (TRACE_TYPE_...).
  void OpenWindow(int type) {
    main_->ShowWindow(fw::SW_SHOW);
    container_ = dynamic_cast<CTraceDoc*>(trace_->OpenDocumentFile(nullptr));
    ASSERT_NE(container_, nullptr);
    EXPECT_TRUE(container_->SetTraceType(type));
  }

  CTraceDoc* container_ = nullptr;
};
