// The historical view with a trace in its shared state: document updates and
// clearing, the details area, the view selector, the monitor-setting page,
// the channel grid's cells and edits, the graph's set-up and the cursors.
#include "tests/link/packed.h"
#include "tests/traces/htm_view_fixture.h"

namespace {

namespace g = ocx::graph;

// Puts a made-up trace straight into gHtmTrace, so that a test needs no recording, and edits grid
// cells by moving the current cell before BeginEdit and EndEdit. The grid's row 0 is the title, so
// row n stands for index n - 1 in the configuration's arrays.
class HtmView : public HtmViewTest {
 protected:
  // The default rows with `count` samples in the shared state, shown by a document update.
  CHtmView* OpenWithTrace(std::uint32_t count = 500) {
    CHtmView* v = Open();
    // Open only notes a null view as a failure and goes on, so the null is handed on for the
    // caller's ASSERT_NE to stop the test.
    if (!v) return nullptr;
    // The configuration is saved before MakeTrace works on gHtmTrace; the signals, flag groups,
    // edges and trigger flags are then put back from this copy, so the rows read as they do in a
    // newly opened window.
    const TRACE_CHANNEL_CONFIG defaults = gHtmTrace.config;
    MakeTrace(gHtmTrace, false, 3, 2, count);
    TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
    std::copy(defaults.source, defaults.source + 10, c.source);
    std::copy(defaults.flag_group, defaults.flag_group + 10, c.flag_group);
    std::copy(defaults.edge, defaults.edge + 10, c.edge);
    for (int i = 0; i < 10; ++i) c.trigger_flag[i] = defaults.trigger_flag[i];
    for (int i = 0; i < 5; ++i) c.y_division[i] = 1;
    // The header carries a configuration of its own. It is copied after the last change to c, so
    // that the recorded and the current settings agree.
    gHtmTrace.header.config = c;
    gHtmTrace.header.trigger_found = 1;
    gHtmTrace.header.trigger_index = 200;
    // The view is told last, once samples, configuration and trigger are all in place, because it
    // shows what the shared state holds at this moment.
    v->OnUpdate(nullptr, 0, nullptr);
    return v;
  }
  CHtmMonSetting& Page(CHtmView* v) { return *v->m_pMonSetting; }
  fw::CWnd* PageItem(CHtmView* v, int id) { return Page(v).GetDlgItem(id); }
  std::string Cell(CHtmView* v, int row, int col) { return v->m_wndGrid.GetTextMatrix(row, col); }
  // Edits a list cell: opens it, chooses the item, commits.
  void ChooseInCell(CHtmView* v, int row, int col, int item) {
    v->m_wndGrid.SetRow(row);
    v->m_wndGrid.SetCol(col);
    v->m_wndGrid.BeginEdit();
    // A failed ASSERT returns from this helper only, and the calling test carries on; the checks
    // after the call then fail as well.
    ASSERT_TRUE(v->m_wndGrid.m_bEditing);
    v->m_wndGrid.m_wndListCombo.SetCurSel(item);
    v->m_wndGrid.EndEdit();
  }
  void TypeInCell(CHtmView* v, int row, int col, const std::string& text) {
    v->m_wndGrid.SetRow(row);
    v->m_wndGrid.SetCol(col);
    v->m_wndGrid.BeginEdit();
    ASSERT_TRUE(v->m_wndGrid.m_bEditing);
    v->m_wndGrid.m_wndEdit.SetWindowText(text.c_str());
    v->m_wndGrid.EndEdit();
  }
};

TEST_F(HtmView, ADocumentUpdateShowsTheTraceAndASettingsChangeClearsIt) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->GGet(g::kCurrentDrawn).ToBool());
  EXPECT_EQ(v->GGet(g::kTriggerPosition).ToLong(), 200);
  EXPECT_TRUE(v->m_wndTraceBar.IsWindowEnabled());
  int lo = 0, hi = 0;
  v->m_wndTraceBar.GetScrollRange(&lo, &hi);
  // The two bars end differently: the trace bar runs to the count, 500, while the cursor bar stops
  // at the index of the last sample, 499.
  EXPECT_EQ(hi, 500);
  v->m_wndVCursorBar.GetScrollRange(&lo, &hi);
  EXPECT_EQ(hi, 499);
  EXPECT_EQ(Cell(v, 2, 5), "帰還速度");
  // Both cursors are moved off 0 first, so that the zeros expected after the clearing show a real
  // reset.
  v->MoveVCursorA(40);
  v->MoveHCursorB(300);

  v->ApplySettingChange(v->m_pMonSetting);
  EXPECT_EQ(ByValue(gHtmTrace.record.count), 0u);
  EXPECT_EQ(ByValue(gHtmTrace.header.data_count), 0u);
  // With no trace the trigger position is -1, which cannot be taken for a sample, since 0 is a
  // valid index.
  EXPECT_EQ(v->GGet(g::kTriggerPosition).ToLong(), -1);
  EXPECT_FALSE(v->GGet(g::kCurrentDrawn).ToBool());
  EXPECT_EQ(v->m_nVCursorA, 0);
  EXPECT_EQ(v->m_nHCursorB, 0);
  EXPECT_EQ(v->GGet(g::kHCursorPosB).ToLong(), 0);
  EXPECT_EQ(Status(v), Text(mqd9::IDS_TRACE_STATUS_STARTED));
  EXPECT_FALSE(v->m_wndTraceBar.IsWindowEnabled());
}

TEST_F(HtmView, TheDetailsButtonHidesTheGridAndMovesWhatFollows) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::CWnd* button = v->GetDlgItem(mqd9::IDC_HTM_DETAILS);
  fw::CWnd* status = v->GetDlgItem(mqd9::IDC_HTM_STATUS);
  fw::CWnd* graph = v->GetDlgItem(mqd9::IDC_HTM_GRAPH);
  // The height of the anchor control is the distance by which the controls below the grid move up
  // when the details are hidden. The positions are read before the first click, to compare with
  // both later states.
  const int anchor = v->GetDlgItem(mqd9::IDC_HTM_DETAILS_ANCHOR)->GetWindowRect().Height();
  const fw::CRect status_at = status->GetWindowRect(), graph_at = graph->GetWindowRect();
  EXPECT_EQ(button->GetWindowText(), "詳細を隠す(&I)");
  fw::input::Click(v, mqd9::IDC_HTM_DETAILS);
  EXPECT_EQ(button->GetWindowText(), "詳細を表示(&I)");
  EXPECT_FALSE(v->m_wndGrid.IsWindowVisible());
  EXPECT_EQ(status->GetWindowRect().top, status_at.top - anchor);
  EXPECT_EQ(graph->GetWindowRect().top, graph_at.top - anchor);
  EXPECT_TRUE(v->m_wndTab.IsWindowVisible());
  fw::input::Click(v, mqd9::IDC_HTM_DETAILS);
  EXPECT_EQ(button->GetWindowText(), "詳細を隠す(&I)");
  EXPECT_TRUE(v->m_wndGrid.IsWindowVisible());
  // The second click has to bring the graph back to exactly its first position, so hiding and
  // showing must not add up to a drift.
  EXPECT_EQ(graph->GetWindowRect().top, graph_at.top);
}

// The faults: a view lower than the form (a maximised window in a 1024 x 700
// main window) had the graph's axis and its bars below its bottom, and a
// larger view left the graph and the grid at their size beside empty space.
TEST_F(HtmView, TheGraphItsBarsAndTheGridFollowTheViewsSize) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  fw::CFrameWnd* frame = v->GetParentFrame();
  ASSERT_NE(frame, nullptr);
  // GetWindowRect gives screen coordinates; they are turned into the view's client coordinates so
  // that they compare directly with its client rectangle.
  const auto client_of = [v](fw::CWnd& w) {
    fw::CRect r = w.GetWindowRect();
    v->ScreenToClient(&r);
    return r;
  };
  // Sizes the view through its frame: the frame grows by the difference between the wanted and the
  // present client size. With a client 900 wide and 1100 wanted, the frame gets 200 pixels wider,
  // whatever its borders take.
  const auto size_view = [&](int cx, int cy) {
    const fw::CRect c = v->GetClientRect();
    const fw::CRect f = frame->GetWindowRect();
    frame->SetWindowPos(fw::HWND_TOP, 0, 0, f.Width() + cx - c.Width(), f.Height() + cy - c.Height(),
                        fw::SWP_NOMOVE | fw::SWP_NOACTIVATE);
    // The messages that follow from the new size are handled here, before anything is measured.
    session_->Pump();
  };
  // Taken before the first resizing, as the measure that the graph has to exceed in the tall case.
  const fw::CRect form_graph = client_of(v->m_wndGraph);
  const win::ResDialog* form = fw::FindDialogTemplate(mqd9::IDD_HTM_VIEW);
  ASSERT_NE(form, nullptr);
  // A template's width is in dialog units, each a quarter of the base unit's width: with a base of
  // 8 pixels, 400 units make 800 pixels.
  const int form_width = form->cx * fw::TemplateBaseUnits(form).cx / 4;
  struct Case {
    int cx, cy;
  };
  // The sizes go up and then down again, so the last case also shows that the controls shrink
  // after having been enlarged.
  for (const Case c : {Case{1100, 600}, Case{1400, 900}, Case{1000, 650}}) {
    SCOPED_TRACE(std::to_string(c.cx) + " x " + std::to_string(c.cy));
    size_view(c.cx, c.cy);
    // Read again instead of using c.cx and c.cy, because a scroll bar that appears takes its share
    // of the client area.
    const fw::CRect client = v->GetClientRect();
    const fw::CRect graph = client_of(v->m_wndGraph), trace_bar = client_of(v->m_wndTraceBar);
    const fw::CRect cursor_bar = client_of(v->m_wndHCursorBar);
    EXPECT_LE(trace_bar.bottom, client.bottom) << "the time bar in the view";
    EXPECT_LE(graph.bottom, trace_bar.top);
    // In a view narrower than the form the controls keep to the form's width and the rest is
    // reached by scrolling, so the limit is the larger of the two.
    EXPECT_LE(cursor_bar.right, std::max<int>(client.right, form_width));
    EXPECT_EQ(cursor_bar.bottom, graph.bottom);
    EXPECT_FALSE(v->GetStyle() & fw::WS_VSCROLL) << "no need to scroll down";
    EXPECT_EQ((v->GetStyle() & fw::WS_HSCROLL) != 0, c.cx < form_width) << "across, only when narrower than the form";
    // Only the 900 pixel case gets here. The graph must have grown, with a gap of 1 to 39 pixels
    // left below the time bar.
    if (c.cy > 800) {
      EXPECT_GT(graph.Height(), form_graph.Height());
      EXPECT_GT(client.bottom - trace_bar.bottom, 0);
      EXPECT_LT(client.bottom - trace_bar.bottom, 40);
    }
    // The grid as wide as the view lets it, its last column to its edge.
    COcxGrid& grid = v->m_wndGrid;
    // Column widths are in twips, 1440 to the inch. The columns may fall short of the grid's edge
    // by less than 100 twips, under 7 pixels at 96 dpi, but may not pass it.
    std::int32_t columns = 0;
    for (int col = 0; col < grid.GetCols(); ++col) columns += grid.GetColWidth(col);
    EXPECT_LE(columns, grid.GetClientWidthTwips());
    EXPECT_GT(columns, grid.GetClientWidthTwips() - 100);
  }
}

TEST_F(HtmView, SwitchingBackToTheHistoricalViewSelectsItsItem) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->m_wndSelector.GetCurSel(), 1);
  fw::input::SelectItem(&v->m_wndSelector, 0);
  // The condition never holds and the time limit is 0: the call is there only to let pending
  // messages run before the type is checked.
  session_->PumpUntil([] { return false; }, 0);
  EXPECT_EQ(container_->GetTraceType(), TRACE_TYPE_REALTIME);
  // The selector is put on the other item by hand, so the check below passes only if the switch
  // itself selects the historical one.
  v->m_wndSelector.SetCurSel(0);
  ASSERT_TRUE(container_->SetTraceType(TRACE_TYPE_HISTORICAL));
  EXPECT_EQ(v->m_wndSelector.GetCurSel(), 1);
}

TEST_F(HtmView, TheMonitorPageShowsAndWritesTheConfiguration) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  auto* percent = PageItem(v, mqd9::IDC_HTM_TRIGGER_PERCENT);
  // The trigger position by post-trigger count, both ways.
  const struct {
    int post, shown;
  } shown[] = {{500, 0}, {0, 100}, {50, 90}};
  // The percentage is the part of the 500 samples before the trigger: 50 samples after it leave
  // 450 before, shown as 90. The other way, 20 percent typed gives 400 samples after the trigger.
  for (const auto& k : shown) {
    c.post_trigger = static_cast<std::int16_t>(k.post);
    Page(v).Refresh();
    EXPECT_EQ(percent->GetWindowText(), std::to_string(k.shown));
  }
  fw::input::Type(percent, "20");
  // The typed text is taken over when the focus leaves the field, so the focus moves to another
  // control before the configuration is checked.
  fw::input::SetFocus(PageItem(v, mqd9::IDC_HTM_SINGLE));
  EXPECT_EQ(c.post_trigger, 400);
  EXPECT_EQ(gHtmTrace.para.word[12], 400) << "the block is built again";
  fw::input::Type(percent, "101");
  fw::input::SetFocus(PageItem(v, mqd9::IDC_HTM_SINGLE));
  EXPECT_EQ(c.post_trigger, 400) << "refused by the range check";
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(percent->GetWindowText(), "20");

  // The checked radio again: nothing changes but the focus.
  Backend().ClearBoxes();
  // One sample in the header is enough for the page to ask before a change. Without it, the
  // absence of a box after the next click would prove nothing.
  gHtmTrace.header.data_count = 1;
  fw::input::Click(&Page(v), mqd9::IDC_HTM_SINGLE);
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(c.trigger_mode, 0);
  // Cancelling the question puts the sampling list back.
  Backend().AnswerNextBox(fw::IDCANCEL);
  fw::input::SelectItem(PageItem(v, mqd9::IDC_HTM_SAMPLING), 4);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_CLEAR_TRACE_ASK)});
  EXPECT_EQ(dynamic_cast<fw::CComboBox*>(PageItem(v, mqd9::IDC_HTM_SAMPLING))->GetCurSel(), 0);
  EXPECT_EQ(c.sampling_code, 0);
  Backend().AnswerNextBox(fw::IDOK);
  // Choosing the same item again counts as a change only because the cancelled choice put the list
  // back to item 0.
  fw::input::SelectItem(PageItem(v, mqd9::IDC_HTM_SAMPLING), 4);
  EXPECT_EQ(c.sampling_code, 4);
  // 500 samples fill the record, so 1 s here means 2 ms a sample.
  EXPECT_EQ(PageItem(v, mqd9::IDC_HTM_MEASURING_TIME)->GetWindowText(), "1 [s]");
  // Normal mode, then the counts from the lists.
  fw::input::Click(&Page(v), mqd9::IDC_HTM_NORMAL);
  EXPECT_EQ(c.trigger_mode, 1);
  fw::input::SelectItem(PageItem(v, mqd9::IDC_HTM_DIGITAL_COUNT), 1);
  EXPECT_EQ(c.digital_count, 1);
  EXPECT_EQ(v->m_wndGrid.GetRows(), 5) << "the title row and four channels";
  // A time-axis code outside the list selects its first item.
  c.time_axis_code = 14;
  Page(v).Refresh();
  EXPECT_EQ(dynamic_cast<fw::CComboBox*>(PageItem(v, mqd9::IDC_HTM_TIME_AXIS))->GetCurSel(), 0);
}

TEST_F(HtmView, TheMeasuringTimeIsFiveHundredSamples) {
  const struct {
    const char* sampling;
    const char* text;
  } cases[] = {{"100μs", "0.05 [s]"}, {"200ms", "100 [s]"}, {"1ms", "0.5 [s]"}, {"500μs", "0.25 [s]"}};
  // The unit is read from the text and the result is in seconds without trailing zeros: 500 times
  // 100 μs is 0.05 s, and 500 times 200 ms is 100 s.
  for (const auto& k : cases) EXPECT_EQ(CHtmMonSetting::MeasuringTimeText(k.sampling), k.text) << k.sampling;
}

TEST_F(HtmView, TheGridShowsEachRowByItsKind) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.trigger_level[0] = 12;
  // The level was written straight into the configuration, so the grid has to be filled again to
  // show it.
  v->FillChannelGrid(-1, -1);
  ASSERT_EQ(v->m_wndGrid.GetRows(), 6);
  // Columns 0 and 3 to 10; the unit label is the one of the source's unit index.
  const struct {
    int row;
    std::vector<std::string> cells;
  } rows[] = {
      {1, {"1", "アナログ", "", "位置偏差", "未使用", "12", v->Channels().UnitLabel(12), "1", "1"}},
      {4, {"4", "デジタル", "状態2", "インポジション", "未使用", "", "", "", "8"}},
      {5, {"5", "デジタル", "状態3", "指令パルス入力中", "↓エッジ", "", "", "", "10"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    // Columns 1 and 2 are left out, so from the second entry on, entry i belongs to column i + 2:
    // the "12" at index 5 is the level in column 7.
    std::vector<std::string> got = {Cell(v, r.row, 0)};
    for (int c = 3; c <= 10; ++c) got.push_back(Cell(v, r.row, c));
    EXPECT_EQ(got, r.cells);
  }
  EXPECT_EQ(Cell(v, 0, 6), "トリガ条件");
  // CellColour moves the grid's current cell to the one it asks about, so each check leaves the
  // selection changed.
  EXPECT_EQ(CellColour(v, 1, 3), CHtmView::kGreyCell);
  EXPECT_EQ(CellColour(v, 4, 7), CHtmView::kGreyCell) << "no level on a digital row";
  EXPECT_NE(CellColour(v, 4, 4), CHtmView::kGreyCell);
  EXPECT_EQ(Cell(v, 1, 1), " ") << "shown";
}

TEST_F(HtmView, GridEditsChangeTheConfiguration) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  // Row 1 falls; choosing a rising edge on row 2 leaves one analogue trigger.
  ChooseInCell(v, 1, 6, 2);
  EXPECT_EQ(c.edge[0], 2);
  EXPECT_EQ(ByValue(c.trigger_flag[0]), 1);
  // Only one analogue row can be the trigger: the new edge on row 2 sets both edge and flag of row
  // 1 back to 0, and its cell has to be redrawn although another row was edited.
  ChooseInCell(v, 2, 6, 1);
  EXPECT_EQ(c.edge[1], 1);
  EXPECT_EQ(ByValue(c.trigger_flag[1]), 1);
  EXPECT_EQ(c.edge[0], 0);
  EXPECT_EQ(ByValue(c.trigger_flag[0]), 0);
  EXPECT_EQ(Cell(v, 1, 6), "未使用");
  EXPECT_EQ(ByValue(c.trigger_flag[4]), 1) << "digital triggers stay";
  // Another signal: its level goes to 0.
  c.trigger_level[1] = 30;
  ChooseInCell(v, 2, 5, 0);
  EXPECT_EQ(c.source[1], 0x10);
  // The stored source is not the item's place in the list: item 0 gives 0x10, but item 3 gives
  // 0x12.
  ChooseInCell(v, 2, 5, 3);
  EXPECT_EQ(c.source[1], 0x12);
  EXPECT_EQ(c.trigger_level[1], 0);
  // Another group: its first listed flag.
  ChooseInCell(v, 4, 4, 10);
  EXPECT_EQ(c.flag_group[3], 10);
  // The first flag listed for group 10 has number 3, so a new group does not simply set the flag
  // to 0.
  EXPECT_EQ(c.source[3], 3);
  EXPECT_EQ(Cell(v, 4, 5), "バッテリ警告");
  // The level is held to the range its editor was given: the source's divisors.
  TypeInCell(v, 2, 7, "9000");
  int low = 0, high = 0;
  // The cell editor itself is asked for its limits through pointers in the message. The 9000 typed
  // above was cut to its upper limit, 5000, and not refused.
  v->m_wndGrid.m_wndEdit.SendMessage(CEditableGridEdit::kGetRangeMessage, reinterpret_cast<fw::WPARAM>(&low),
                                     reinterpret_cast<fw::LPARAM>(&high));
  EXPECT_EQ(high, 5000);
  EXPECT_LT(low, 0);
  EXPECT_EQ(c.trigger_level[1], 5000);
  EXPECT_EQ(Cell(v, 2, 7), "5000");
  // Div: the same value and 0 change nothing.
  ChooseInCell(v, 1, 9, 3);
  EXPECT_EQ(ByValue(c.y_division[0]), 10);
  // 77 is a marker in the header's copy of the configuration: if choosing the present value again
  // were treated as a change, the marker would be overwritten.
  gHtmTrace.header.config.y_division[0] = 77;
  ChooseInCell(v, 1, 9, 3);
  EXPECT_EQ(ByValue(gHtmTrace.header.config.y_division[0]), 77);
  TypeInCell(v, 1, 10, "40000");
  EXPECT_EQ(c.position[0], 32766);
  EXPECT_EQ(Cell(v, 1, 10), "32766");
  TypeInCell(v, 4, 10, "25");
  EXPECT_EQ(c.position[3], 20) << "a digital row's position ends at 20";
  // Unticking column 1 hides the waveform; ticking shows it again.
  v->m_wndGrid.SetRow(3);
  v->m_wndGrid.SetCol(1);
  // On the tick column BeginEdit flips the tick at once, so no EndEdit follows. The stored value
  // is the reverse of the tick: 1 means hidden.
  v->m_wndGrid.BeginEdit();
  EXPECT_EQ(ByValue(c.hide[2]), 1);
  EXPECT_FALSE(v->GGet(g::kDrawn[2]).ToBool());
  v->m_wndGrid.BeginEdit();
  EXPECT_EQ(ByValue(c.hide[2]), 0);
  EXPECT_TRUE(v->GGet(g::kDrawn[2]).ToBool());
  EXPECT_TRUE(Backend().Boxes().empty()) << testing::PrintToString(BoxTexts());
}

TEST_F(HtmView, EditingASignalWithATraceAsksFirst) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  Backend().AnswerNextBox(fw::IDCANCEL);
  // Done step by step because ChooseInCell requires the editor to open, while here the cancelled
  // question must keep it shut.
  v->m_wndGrid.SetRow(2);
  v->m_wndGrid.SetCol(5);
  v->m_wndGrid.BeginEdit();
  EXPECT_FALSE(v->m_wndGrid.m_bEditing);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_HTM_CLEAR_TRACE_ASK)});
  EXPECT_EQ(ByValue(gHtmTrace.record.count), 500u) << "the trace stays";
  Backend().AnswerNextBox(fw::IDOK);
  ChooseInCell(v, 2, 5, 3);
  EXPECT_EQ(gHtmTrace.config.source[1], 0x12);
  EXPECT_EQ(ByValue(gHtmTrace.record.count), 0u) << "cleared";
  // Div and position never ask.
  Backend().ClearBoxes();
  // The accepted question has just cleared the trace. A new one is needed, or the lack of a box
  // for Div would say nothing.
  MakeTrace(gHtmTrace, false, 3, 2, 500);
  ChooseInCell(v, 1, 9, 2);
  EXPECT_TRUE(Backend().Boxes().empty());
}

TEST_F(HtmView, TheGraphFollowsTheConfiguration) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  TRACE_CHANNEL_CONFIG& c = gHtmTrace.config;
  c.sampling_code = 2;   // 0.5 ms
  c.time_axis_code = 3;  // 62.5 ms
  c.y_zoom[0] = 40;
  // 62.5 ms at 0.5 ms a sample makes 125 samples a screen. The grid step is a tenth of the screen,
  // 6.25 ms, and the shown width runs from the first to the last sample: 124 intervals of 0.5 ms,
  // or 62 ms.
  v->SetupGraph(true);
  v->ApplyDisplaySettings();
  EXPECT_FLOAT_EQ(static_cast<float>(v->GGet(g::kGridStepX).ToDouble()), 6.25f);
  EXPECT_EQ(v->GGet(ocx::graph::kXLabelStep).ToLong(), 2) << "125 samples a screen";
  EXPECT_FLOAT_EQ(static_cast<float>(v->GGet(g::kShownWidth).ToDouble()), 62.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(v->GGet(g::kSampleDistance).ToDouble()), 0.5f);
  EXPECT_EQ(v->GGet(g::kAnalogCount).ToLong(), 3);
  // Digital rows are numbered on after the analogue ones: with three analogue channels, the second
  // digital channel is row 5.
  EXPECT_EQ(v->GGet(g::kDigitalRow[1]).ToLong(), 5);
  EXPECT_EQ(v->GGet(g::kDataSlot[2]).ToLong(), 3);
  // Zoom code 40 has the ratio 0.2, so the range is a fifth of the full 16-bit value 32767.
  EXPECT_FLOAT_EQ(static_cast<float>(v->GGet(g::kRangeA[0]).ToDouble()), 0.2f * 32767);
  EXPECT_EQ(v->GGet(g::kScaleText[2]).ToString(), "1/10:1");
  const struct {
    int code;
    float ratio;
  } ratios[] = {{0, 1.0f}, {40, 0.2f}, {49, 0.02f}, {50, 1.0f}, {-1, 1.0f}};
  // Codes -1 and 50 lie outside the list and fall back to ratio 1, the same as code 0.
  for (const auto& r : ratios) EXPECT_FLOAT_EQ(CHtmView::GetAmplitudeRatio(r.code), r.ratio) << r.code;
}

TEST_F(HtmView, CursorStepsKeepTheirDistanceAtTheEnd) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  v->m_pCurrent->ApplyCursorKind(1, false);  // vertical A and B, both moving
  ASSERT_EQ(v->m_pCurrent->MovedCursor(), 0);
  v->MoveVCursorA(10);
  v->MoveVCursorB(30);
  // Cursor A at 490 would push B, 20 samples on, to 510. B stops at the last sample, 499, and A is
  // held back to 479 so that the distance stays 20.
  v->OnHScroll(fw::SB_THUMBPOSITION, 490, &v->m_wndVCursorBar);
  EXPECT_EQ(v->m_nVCursorB, 499);
  EXPECT_EQ(v->m_nVCursorA, 479);
  EXPECT_FLOAT_EQ(static_cast<float>(v->GGet(g::kVCursorXA).ToDouble()), 479.0f) << "1 ms sampling";
  v->OnHScroll(fw::SB_LINELEFT, 0, &v->m_wndVCursorBar);
  EXPECT_EQ(v->m_nVCursorA, 478);
  EXPECT_EQ(v->m_nVCursorB, 498);
  // Horizontal B alone, clamped to 0..500.
  v->m_pCurrent->ApplyCursorKind(6, false);
  // A page step moves the horizontal cursor by 10; the thumb position of 900 below is then cut to
  // 500.
  v->OnVScroll(fw::SB_PAGERIGHT, 0, &v->m_wndHCursorBar);
  EXPECT_EQ(v->m_nHCursorB, 10);
  v->OnVScroll(fw::SB_THUMBPOSITION, 900, &v->m_wndHCursorBar);
  EXPECT_EQ(v->m_nHCursorB, 500);
  EXPECT_EQ(v->GGet(g::kHCursorPosB).ToLong(), 500);
}

TEST_F(HtmView, TheScrollBarsThemeChangeIsAnsweredWithoutAnything) {
  CHtmView* v = OpenWithTrace();
  ASSERT_NE(v, nullptr);
  for (int bar : {mqd9::IDC_HTM_VCURSOR_BAR, mqd9::IDC_HTM_TRACE_BAR}) {
    fw::NMHDR h;
    h.hwndFrom = v->GetDlgItem(bar)->m_hWnd;
    h.idFrom = static_cast<fw::UINT_PTR>(bar);
    h.code = fw::NM_THEMECHANGED;
    // Starts at a value other than the expected 0, so the check shows that the handler really
    // wrote its answer.
    fw::LRESULT result = 99;
    EXPECT_TRUE(v->OnNotify(static_cast<fw::WPARAM>(bar), reinterpret_cast<fw::LPARAM>(&h), &result)) << bar;
    EXPECT_EQ(result, 0) << bar;
  }
  EXPECT_TRUE(v->GGet(g::kCurrentDrawn).ToBool());
  EXPECT_EQ(v->m_nVCursorA, 0);
}

TEST_F(HtmView, WithoutSamplesScrollingAndCursorStepsDoNothing) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->m_wndTraceBar.IsWindowEnabled());
  // The handlers are called directly, past the disabled bar, so they have to check for an empty
  // trace themselves.
  v->OnHScroll(fw::SB_LINERIGHT, 0, &v->m_wndVCursorBar);
  v->OnHScroll(fw::SB_PAGERIGHT, 0, &v->m_wndTraceBar);
  EXPECT_EQ(v->m_nVCursorA, 0);
  EXPECT_EQ(v->m_nScrollStart, 0u);
}

TEST_F(HtmView, TheConfigurationIsWrittenWhenTheViewGoes) {
  CHtmView* v = Open();
  ASSERT_NE(v, nullptr);
  gHtmTrace.config.post_trigger = 123;
  // Destroying the main window takes the view and its container with it, so v must not be used
  // from here on; the fixture's pointers are cleared for the same reason.
  main_->DestroyWindow();
  main_ = nullptr;
  container_ = nullptr;
  EXPECT_EQ(gHtmTrace.view, nullptr);
  TRACE_CHANNEL_CONFIG c{};
  const std::string bytes = Read("V9_HIMWAVE.DAT");
  // The file is the plain memory image of the configuration, so its size must match before the
  // bytes are copied over the structure.
  ASSERT_EQ(bytes.size(), sizeof c);
  std::memcpy(static_cast<void*>(&c), bytes.data(), sizeof c);
  EXPECT_EQ(c.post_trigger, 123);
  EXPECT_TRUE(gHtmTrace.signalTable.empty());
}

}  // namespace
