#pragma once
// The historical trace view in a trace window of its own (the views'
// fixture): the station's host moves it to and fro, so the default trigger
// (the command pulses ending) comes once a second of amplifier time.
#include "tests/traces/trace_view_fixture.h"
#include "traces/htm_view.h"

class HtmViewTest : public TraceViewTest {
 protected:
  void SetUp() override {
    TraceViewTest::SetUp();
    Amp().UpdateState([](emu::AmpState& s) { s.drive.conditions.host_move.enabled = true; });
  }

  // A new trace window showing the historical view.
  CHtmView* Open() {
    OpenWindow(TRACE_TYPE_HISTORICAL);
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
};
