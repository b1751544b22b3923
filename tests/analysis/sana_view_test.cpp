// The servo analysis view: the mouse mapping, the cursor's range, the edits'
// limits, the state without a result, and the colours of [SANAColor].
#include "tests/analysis/sana_fixture.h"
#include "link/texts/module_texts.h"
#include "platform/ocx/graph_layout.h"
#include "uikit/uie_settings.h"

TEST(SanaPixelToPointTest, Table) {
  constexpr int L = 167, R = 767;  // 27 characters of 6 pixels and 5, and the graph's width
  struct Case {
    int x, previous, index, zone;
    bool inside;
  } cases[] = {
      {167, 0, 0, 0, true},      // 1 Hz
      {242, 0, 11, 0, true},     // 3.16 Hz: the finest band
      {317, 0, 46, 0, true},     // 10 Hz
      {467, 0, 162, 0, true},    // 100 Hz: the middle band
      {617, 0, 278, 0, true},    // 1 kHz: the top band
      {700, 0, 410, 0, true},    // 3.6 kHz
      {765, 0, 485, 2, true},    // the right zone inside: limited to the last entry
      {790, 700, 485, 2, false}, // beyond the plot, moving right
      {170, 300, 0, 1, true},    // the left zone inside
      {20, 100, 0, 1, false},    // left of the plot
      {800, 900, 0, 0, false},   // right of the plot, moving left: no zone
  };
  for (const Case& c : cases) {
    int previous = c.previous;
    const SanaMousePoint p = SanaPixelToPoint(c.x, L, R, kSanaEntries, previous);
    EXPECT_EQ(p.index, c.index) << c.x;
    EXPECT_EQ(p.zone, c.zone) << c.x;
    EXPECT_EQ(p.inside, c.inside) << c.x;
    EXPECT_EQ(previous, c.x) << c.x;
  }
  int previous = 5;
  SanaPixelToPoint(-40, L, R, kSanaEntries, previous);
  EXPECT_EQ(previous, 0);  // never below 0
}

TEST_F(SanaTest, CursorStopsAt477AndTheReadoutFollowsTheGraph) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(Measure(v));
  // The cursor starts on the first point: the read-out names its frequency, not 0 Hz.
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 0);
  EXPECT_EQ(v->m_strFrequency, PrdFormat("%.2f", ocx::bode::CursorFrequency(0, 0.195312)));
  EXPECT_EQ(v->m_strFrequency, "1.10");
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_SANA_FREQUENCY)->GetWindowText(), "1.10");
  int lo = 0, hi = 0;
  v->m_sbCursor.GetScrollRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 478);
  v->OnHScroll(fw::SB_RIGHT, 0, &v->m_sbCursor);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 477);
  v->OnHScroll(fw::SB_LINERIGHT, 0, &v->m_sbCursor);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 477);
  v->OnHScroll(fw::SB_PAGELEFT, 0, &v->m_sbCursor);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 467);
  v->OnHScroll(fw::SB_LEFT, 0, &v->m_sbCursor);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 0);
  v->OnHScroll(fw::SB_THUMBTRACK, 200, &v->m_sbCursor);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 200);
  EXPECT_EQ(v->m_Graph.GetProperty(ocx::graph::kVCursorXA).ToDouble(), 200.0);
  namespace g = ocx::graph;
  EXPECT_EQ(v->m_strFrequency, PrdFormat("%.2f", v->m_Graph.GetProperty(g::kCursorFrequency).ToDouble()));
  EXPECT_EQ(v->m_strGain, PrdFormat("%.2f", v->m_Graph.GetProperty(g::kValueAtCursor1).ToDouble()));
  EXPECT_EQ(v->m_strPhase, PrdFormat("%.2f", v->m_Graph.GetProperty(g::kValueAtCursor2).ToDouble()));
  EXPECT_EQ(v->GetDlgItem(mqd9::IDC_SANA_FREQUENCY)->GetWindowText(), v->m_strFrequency);
  // The mouse puts the cursor where the mapping says, and the frequency read there maps back to it.
  const int R = v->m_Graph.GetProperty(g::kWidth).ToLong();
  for (int x : {R * 5 / 10, R * 7 / 10, R * 9 / 10}) {
    const SanaMousePoint p = v->PixelToPoint(x);
    ASSERT_TRUE(p.inside);
    v->MoveCursor(p.index);
    const double f = v->m_Graph.GetProperty(g::kCursorFrequency).ToDouble();
    EXPECT_EQ(ocx::bode::CursorOfFrequency(f, 0.195312), p.index) << x;
  }
}

TEST_F(SanaTest, WithoutResultAndTheEditsLimits) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  int lo = 0, hi = 0;
  v->m_sbCursor.GetScrollRange(&lo, &hi);
  EXPECT_EQ(hi, 0);
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_SANA_SET_FREQUENCY)->IsWindowEnabled());
  EXPECT_FALSE(v->GetDlgItem(mqd9::IDC_SANA_FREQ_PA1_71)->IsWindowEnabled());
  EXPECT_TRUE(v->GetDlgItem(mqd9::IDC_SANA_TORQUE)->IsWindowEnabled());
  EXPECT_EQ(v->GetDlgItemInt(mqd9::IDC_SANA_TORQUE, nullptr, true), 50u);
  EXPECT_EQ(v->GetDlgItemInt(mqd9::IDC_SANA_STROKE, nullptr, true), 3u);
  EXPECT_TRUE(v->IsDlgButtonChecked(mqd9::IDC_SANA_MODE_NORMAL));
  EXPECT_TRUE(v->IsDlgButtonChecked(mqd9::IDC_SANA_NOTCH_OFF));
  EXPECT_FALSE(v->m_Graph.GetProperty(ocx::graph::kVCursorShownA).ToBool());
  struct Case {
    int edit, typed, shown;
  } cases[] = {{mqd9::IDC_SANA_TORQUE, 0, 1},   {mqd9::IDC_SANA_TORQUE, -5, 1}, {mqd9::IDC_SANA_TORQUE, 201, 200},
               {mqd9::IDC_SANA_TORQUE, 120, 120}, {mqd9::IDC_SANA_STROKE, 0, 1},  {mqd9::IDC_SANA_STROKE, 31, 30},
               {mqd9::IDC_SANA_DEPTH, 55, 55}};
  for (const Case& c : cases) {
    v->SetDlgItemInt(c.edit, static_cast<fw::UINT>(c.typed), true);
    EXPECT_EQ(static_cast<int>(v->GetDlgItemInt(c.edit, nullptr, true)), c.shown) << c.edit << " " << c.typed;
  }
}

TEST_F(SanaTest, ColoursOfTheSettingsFileAndTheirDefaults) {
  const SanaDisplayColors missing = SanaDisplayColors::Read();
  EXPECT_EQ(missing.back, 0u);
  EXPECT_EQ(missing.channel[0].colour, 0x00FF00);
  EXPECT_EQ(missing.channel[1].colour, 0xFFFF);
  EXPECT_EQ(missing.x_grid.kind, 0);
  EXPECT_EQ(missing.y_grid.colour, 0x338008);
  EXPECT_EQ(missing.cursor.colour, 0xFFFFFF);
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  Backend().AnswerNextBox(fw::IDYES);
  fw::input::Click(v, mqd9::IDC_SANA_COLOR_RESET);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "BackColor", -1), 0xFFFFFF);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "Ch1_Color", -1), 255);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "Ch2_Color", -1), 0xFF0000);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "X_Grid_Kind", -1), 2);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "Y_Grid_Kind", -1), 2);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "Cur_Color", -1), 255);
  EXPECT_EQ(v->m_Graph.GetProperty(ocx::graph::kBackColor).ToLong(), 0xFFFFFF);
  // The background through the colour dialog.
  Backend().OnChooseColor([](fw::COLORREF& c) {
    c = 0x102030;
    return true;
  });
  fw::input::Click(v, mqd9::IDC_SANA_BACK_COLOR);
  EXPECT_EQ(srvUieIniIntGet("SANAColor", "BackColor", -1), 0x102030);
  CSanaView::Colors() = SanaDisplayColors::Read();
}

// The child window maximised in a large main window: the graph and its cursor
// bar take the room the form has beyond its template, the panel on the right
// keeps to the right edge and the rows under the graph to the bottom.
TEST_F(SanaTest, TheFormGrowsWithItsMaximisedWindow) {
  CSanaView* v = Open();
  ASSERT_NE(v, nullptr);
  auto rect = [v](int id) {
    fw::CRect r = v->GetDlgItem(id)->GetWindowRect();
    v->ScreenToClient(&r);
    return r;
  };
  // The template's size first: the window as small as the form.
  auto* frame = dynamic_cast<fw::CMDIChildWnd*>(v->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(0, 0, 300, 200);
  const fw::CSize form = v->GetTotalSize();
  const fw::CRect graph0 = rect(mqd9::IDC_SANA_GRAPH), bar0 = rect(mqd9::IDC_SANA_CURSOR_BAR);
  const fw::CRect panel0 = rect(mqd9::IDC_SANA_RUN_GROUP), start0 = rect(mqd9::IDC_SANA_START_STOP);
  const fw::CRect under0 = rect(mqd9::IDC_SANA_LINE_CHANNEL);

  main_->MoveWindow(0, 0, 1900, 1150);
  frame->MDIMaximize();
  const fw::CRect client = v->GetClientRect();
  ASSERT_GT(client.Width(), form.cx + 200);
  ASSERT_GT(client.Height(), form.cy + 200);
  const int dx = client.Width() - form.cx, dy = client.Height() - form.cy;
  const fw::CRect graph = rect(mqd9::IDC_SANA_GRAPH), bar = rect(mqd9::IDC_SANA_CURSOR_BAR);
  EXPECT_EQ(graph.TopLeft(), graph0.TopLeft());
  EXPECT_EQ(graph.Width(), graph0.Width() + dx);
  EXPECT_EQ(graph.Height(), graph0.Height() + dy);
  EXPECT_EQ(bar, fw::CRect(bar0.left, bar0.top + dy, bar0.right + dx, bar0.bottom + dy));
  EXPECT_EQ(rect(mqd9::IDC_SANA_RUN_GROUP), fw::CRect(panel0.left + dx, panel0.top, panel0.right + dx, panel0.bottom));
  EXPECT_EQ(rect(mqd9::IDC_SANA_START_STOP), fw::CRect(start0.left + dx, start0.top, start0.right + dx, start0.bottom));
  EXPECT_EQ(rect(mqd9::IDC_SANA_LINE_CHANNEL),
            fw::CRect(under0.left, under0.top + dy, under0.right, under0.bottom + dy));
  // Nothing scrolls; the mouse maps onto the wider graph.
  EXPECT_EQ(v->GetTotalSize(), client.Size());
  EXPECT_EQ(v->m_Graph.GetProperty(ocx::graph::kWidth).ToLong(), graph.Width());

  // Back to the size it had: the template's places again.
  frame->MDIRestore();
  frame->MoveWindow(0, 0, 300, 200);
  EXPECT_EQ(rect(mqd9::IDC_SANA_GRAPH), graph0);
  EXPECT_EQ(rect(mqd9::IDC_SANA_RUN_GROUP), panel0);
  EXPECT_EQ(rect(mqd9::IDC_SANA_LINE_CHANNEL), under0);
  EXPECT_EQ(v->GetTotalSize(), form);
}
