#pragma once
// The historical trace view in a trace window of its own, on the headless
// backend, with the installed tables, the graph and grid controls, and the
// emulated amplifier behind the real link (the tables come with the trace
// documents' fixture): a direct USB line to a station
// whose host moves it to and fro, so the default trigger (the command pulses
// ending) comes once a second of amplifier time.
#include "emulator/handlers.h"
#include "onc/onc_manager.h"
#include "platform/fw/input.h"
#include "platform/ocx/graph.h"
#include "platform/ocx/grid.h"
#include "tests/traces/traces_fixture.h"
#include "traces/htm_view.h"

class HtmViewTest : public TraceDocTest {
 protected:
  void SetUp() override {
    TraceDocTest::SetUp();
    ocx::RegisterGraphControl();
    ocx::RegisterGridControl();
    InstallDefinitionTables();
    SetLine(Line::kDirectUsb);
    Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.host_move.enabled = true; });
    gwCommActivity = 0;
  }
  void TearDown() override {
    container_ = nullptr;  // closed with the main window
    gwCommActivity = 0;
    TraceDocTest::TearDown();
  }

  // A new trace window showing the historical view.
  CHtmView* Open() {
    main_->ShowWindow(fw::SW_SHOW);
    container_ = dynamic_cast<CTraceDoc*>(trace_->OpenDocumentFile(nullptr));
    EXPECT_NE(container_, nullptr);
    if (!container_) return nullptr;
    EXPECT_TRUE(container_->SetTraceType(TRACE_TYPE_HISTORICAL));
    EXPECT_NE(gHtmTrace.view, nullptr);
    return gHtmTrace.view;
  }

  // The amplifier runs on until `done` holds (the worker's completion handled).
  bool RunUntil(const std::function<bool()>& done) {
    return session_->PumpUntil(
        [&] {
          if (done()) return true;
          Amp().AdvanceClock(20'000);
          return false;
        },
        20000);
  }
  bool RunUntilIdle() {
    return RunUntil([] { return gHtmTrace.state == 0; });
  }
  // A trace recorded in single mode with the current configuration.
  void Record(CHtmView* v) {
    Amp().AdvanceClock(1'500'000);  // into the dwell after the move back
    fw::input::Click(v, mqd9::IDC_HTM_START_STOP);
    ASSERT_EQ(gHtmTrace.state, 1);
    ASSERT_TRUE(RunUntilIdle());
  }
  std::string Status(CHtmView* v) { return v->GetDlgItem(mqd9::IDC_HTM_STATUS)->GetWindowText(); }
  std::int32_t CellColour(CHtmView* v, int row, int col) {
    v->m_wndGrid.SetRow(row);
    v->m_wndGrid.SetCol(col);
    return v->m_wndGrid.GetCellBackColor();
  }

  CTraceDoc* container_ = nullptr;
};
