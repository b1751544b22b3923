// The FFT window's view, headless: the graph's set-up for a new result and
// for one read back from its file, one channel alone, the display ranges,
// dB per division and positions, the cursor by its bar and by the mouse
// (which must land where the graph draws), the readouts, the colours and
// line styles with their settings, and the buttons.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "link/texts/module_texts.h"
#include "link/texts/window_picture.h"
#include "platform/ocx/graph.h"
#include "tests/trace/fft_fixture.h"
#include "trace/fft_view.h"

namespace {

using namespace fw;
namespace g = ocx::graph;
namespace ids = mqd9;

class FftViewTest : public FftTest {
 protected:
  const fw::CRuntimeClass* ViewClass() const override { return FW_RUNTIME_CLASS(CFftView); }
  void SetUp() override {
    FftTest::SetUp();
    main_->ShowWindow(SW_SHOW);  // the user's clicks reach only what shows
    CFftView::PreviousMouseX() = 0;
  }
  // A run of N points over both channels (or one) of tones at `ms` per sample.
  CFftView* Run(int N, float ms, bool ch1 = true, bool ch2 = true) {
    a_ = Tone(N, 0.01, 8000);
    b_ = Tone(N, 0.13, 300);
    CFftJob job;
    FillJob(job, N, N, ch1 ? a_.data() : nullptr, ch2 ? b_.data() : nullptr);
    job.SetSamplingTime(ms);
    RunJob(job);
    return Docs().empty() ? nullptr : View(Docs().back());
  }
  static CFftView* View(CDocument* doc) { return doc ? dynamic_cast<CFftView*>(doc->GetFirstView()) : nullptr; }
  static Variant Prop(CFftView* v, DISPID id) { return v->m_Graph.GetProperty(id); }
  static std::string Text(CFftView* v, int id) { return v->GetDlgItemText(id); }
  static ocx::GraphControl& Graph(CFftView* v) { return *static_cast<ocx::GraphControl*>(v->m_Graph.GetOutsideControl()); }
  static ocx::GraphGeometry Geometry(CFftView* v) { return Graph(v).Geometry(v->m_Graph.GetClientRect()); }
  static std::string Ini(const char* key) { return srvUieIniStringGet("FftColor", key); }
  void Select(CFftView* v, int combo, int index) { input::SelectItem(v->GetDlgItem(combo), index); }
  std::vector<std::uint16_t> a_, b_;
};

TEST_F(FftViewTest, ANewResultSetsUpTheFrequencyGraphFittedWithItsCursorAtTheStart) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  const FftResult& r = v->GetDocument()->Result();
  EXPECT_EQ(Prop(v, g::kDisplayMode).ToLong(), g::kModeFrequency);
  EXPECT_FLOAT_EQ(Prop(v, g::kFrequencyStep).ToDouble(), r.header.df);
  EXPECT_FLOAT_EQ(Prop(v, g::kDecadesShown).ToDouble(), 4);
  EXPECT_EQ(Prop(v, g::kSamples[0]).ToInt64(), reinterpret_cast<std::intptr_t>(r.area.data1));
  EXPECT_EQ(Prop(v, g::kSamples[1]).ToInt64(), reinterpret_cast<std::intptr_t>(r.area.data2));
  EXPECT_EQ(Prop(v, g::kPointCount).ToInt64(), reinterpret_cast<std::intptr_t>(&r.area.point_count));
  EXPECT_EQ(Prop(v, g::kAnalogCount).ToLong(), 2);
  for (DISPID off : {g::kIsAnalog[2], g::kDrawn[2], g::kDrawn[9], g::kDigitalPresent}) EXPECT_FALSE(Prop(v, off).ToBool());
  EXPECT_EQ(Prop(v, g::kSamples[2]).ToInt64(), 0);
  // Fitted: what the graph chose is the result's, and the combos show it.
  EXPECT_EQ(r.info.db_per_div1, Prop(v, g::kDiv[0]).ToLong());
  EXPECT_EQ(r.info.position2, Prop(v, g::kPosition[1]).ToLong());
  EXPECT_NE(r.info.db_per_div1, 10);
  const int sel = v->m_cmbDiv1.GetCurSel();
  EXPECT_TRUE(sel < 0 || v->m_cmbDiv1.GetLBText(sel) == std::to_string(r.info.db_per_div1));
  // P = 513 points, 2 of them below 1 Hz: the cursor runs over 511.
  int lo = -1, hi = -1;
  v->m_sbCursor.GetScrollRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 510);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 0);
  // The cursor written at 0 Hz reads back so: "1.00" and no values until the
  // cursor moves; then its point's frequency and values.
  EXPECT_EQ(Text(v, ids::IDC_FFT_FREQUENCY), "1.00");
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE1), "");
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE2), "");
  input::Scroll(v->GetDlgItem(ids::IDC_FFT_CURSOR_BAR), SB_THUMBPOSITION, 0);
  EXPECT_EQ(Text(v, ids::IDC_FFT_FREQUENCY), PrdFormat("%.2f", 2 * r.header.df));
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE1), PrdFormat("%.2f", r.area.data1[2]));
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE2), PrdFormat("%.2f", r.area.data2[2]));
  EXPECT_EQ(Text(v, ids::IDC_FFT_NAME1), "速度指令");
  EXPECT_EQ(Text(v, ids::IDC_FFT_NAME2), "トルク");
  EXPECT_EQ(Text(v, ids::IDC_FFT_UNIT1), "[dB]");
  EXPECT_EQ(Text(v, ids::IDC_FFT_UNIT2), "[dB]");
  EXPECT_EQ(v->m_cmbRange.GetCurSel(), 0);
  EXPECT_EQ(v->m_cmbChannel.GetCurSel(), 0);
  EXPECT_TRUE(v->IsDlgButtonChecked(ids::IDC_FFT_GRID_HORIZONTAL));
  // The window fills the multi-document area less 5 and 50 pixels.
  const CRect client = main_->GetClientRect();
  const CRect frame = v->GetParentFrame()->GetWindowRect();
  EXPECT_EQ(frame.Width(), client.Width() - 5);
  EXPECT_EQ(frame.Height(), client.Height() - 50);
}

TEST_F(FftViewTest, ChannelTwoAloneLeavesChannelOnesSettingsDisabledAndItsReadoutEmpty) {
  CFftView* v = Run(1024, 1.0f, false, true);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->m_cmbDiv1.IsWindowEnabled());
  EXPECT_FALSE(v->m_spnPos1.IsWindowEnabled());
  EXPECT_EQ(v->m_cmbDiv1.GetCurSel(), -1);
  EXPECT_TRUE(v->m_cmbDiv2.IsWindowEnabled());
  EXPECT_FALSE(Prop(v, g::kIsAnalog[0]).ToBool());
  EXPECT_EQ(Prop(v, g::kDataSlot[0]).ToLong(), 0);
  EXPECT_EQ(Prop(v, g::kDataSlot[1]).ToLong(), 2);
  input::Scroll(v->GetDlgItem(ids::IDC_FFT_CURSOR_BAR), SB_LINERIGHT, 0);
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE1), "");
  EXPECT_NE(Text(v, ids::IDC_FFT_VALUE2), "");
}

// The display ranges: decades per screen and the decade bar's range.
TEST_F(FftViewTest, EachDisplayRangeSetsItsDecadesAndScrollRange) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  struct Case {
    int index;
    float decades;
    int last;
  } cases[] = {{1, 3, 2}, {2, 2, 4}, {3, 1, 12}, {4, 0.5f, 32}, {0, 4, 0}};
  for (const Case& c : cases) {
    input::Scroll(v->GetDlgItem(ids::IDC_FFT_DECADE_BAR), SB_RIGHT);  // away from 0 first
    Select(v, ids::IDC_FFT_RANGE, c.index);
    int lo = -1, hi = -1;
    v->m_sbDecade.GetScrollRange(&lo, &hi);
    EXPECT_FLOAT_EQ(Prop(v, g::kDecadesShown).ToDouble(), c.decades) << c.index;
    EXPECT_EQ(hi, c.last) << c.index;
    EXPECT_EQ(v->m_sbDecade.GetScrollPos(), 0) << c.index;
    EXPECT_EQ(v->GetDocument()->Result().info.mode, c.index);
    // The graph shows the window the bar says: from 1 Hz.
    EXPECT_FLOAT_EQ(Prop(v, g::kAxisStart).ToDouble(), 1.0f) << c.index;
  }
  // The decade bar's steps, clamped to its range.
  Select(v, ids::IDC_FFT_RANGE, 3);
  CWnd* bar = v->GetDlgItem(ids::IDC_FFT_DECADE_BAR);
  struct Step {
    UINT code;
    int pos, expected;
  } steps[] = {{SB_LINERIGHT, 0, 1}, {SB_PAGERIGHT, 0, 5}, {SB_THUMBTRACK, 11, 11}, {SB_PAGERIGHT, 0, 12},
               {SB_LINELEFT, 0, 11}, {SB_ENDSCROLL, 3, 11}, {SB_LEFT, 0, 0}, {SB_LINELEFT, 0, 0}};
  for (const Step& s : steps) {
    input::Scroll(bar, s.code, s.pos);
    EXPECT_EQ(v->m_sbDecade.GetScrollPos(), s.expected) << s.code;
  }
  input::Scroll(bar, SB_THUMBPOSITION, 8);
  EXPECT_FLOAT_EQ(Prop(v, g::kAxisStart).ToDouble(), 100.0f);  // 0.25 x 8 decades in
}

TEST_F(FftViewTest, DbPerDivisionAndPositionsGoIntoTheResult) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  FFT_CHANNEL_INFO& info = v->GetDocument()->Result().info;
  Select(v, ids::IDC_FFT_DB_DIV2, 4);  // "20"
  EXPECT_EQ(info.db_per_div2, 20);
  EXPECT_EQ(Prop(v, g::kDiv[1]).ToLong(), 20);
  info.db_per_div2 = 7;  // the same choice again changes nothing
  Select(v, ids::IDC_FFT_DB_DIV2, 4);
  EXPECT_EQ(info.db_per_div2, 7);
  // Each step moves by the spin's delta, beyond the spin's own range too:
  // "up" counts down and lifts the curve.
  const std::int16_t start = info.position1;
  for (int i = 0; i < start + 3; ++i) input::SpinStep(v->GetDlgItem(ids::IDC_FFT_POSITION1), true);
  EXPECT_EQ(info.position1, -3);
  EXPECT_EQ(Prop(v, g::kPosition[0]).ToLong(), -3);
  input::SpinStep(v->GetDlgItem(ids::IDC_FFT_POSITION1), false);
  EXPECT_EQ(info.position1, -2);
  // The Y fit reads its choice back.
  input::Click(v, ids::IDC_FFT_FIT_Y);
  EXPECT_EQ(info.db_per_div2, Prop(v, g::kDiv[1]).ToLong());
  EXPECT_EQ(info.position1, Prop(v, g::kPosition[0]).ToLong());
}

// Read back from its file, a result keeps what was stored (no fit); a mode
// beyond the five is bounded.
TEST_F(FftViewTest, AResultFromItsFileKeepsItsSettingsAndABadModeIsBounded) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  Select(v, ids::IDC_FFT_DB_DIV1, 1);  // "2"
  Select(v, ids::IDC_FFT_RANGE, 2);
  input::SpinStep(v->GetDlgItem(ids::IDC_FFT_POSITION2), false);
  const FFT_CHANNEL_INFO saved = v->GetDocument()->Result().info;
  ASSERT_TRUE(v->GetDocument()->OnSaveDocument(Path("kept.V9F").c_str()));
  tmpl_->CloseAllDocuments(false);

  CFftView* read = View(tmpl_->OpenDocumentFile(Path("kept.V9F").c_str()));
  ASSERT_NE(read, nullptr);
  const FFT_CHANNEL_INFO& info = read->GetDocument()->Result().info;
  EXPECT_EQ(info.db_per_div1, 2);
  EXPECT_EQ(info.db_per_div2, saved.db_per_div2);
  EXPECT_EQ(info.position2, saved.position2);
  EXPECT_EQ(Prop(read, g::kDiv[0]).ToLong(), 2);
  EXPECT_EQ(read->m_cmbDiv1.GetCurSel(), 1);
  EXPECT_EQ(read->m_cmbRange.GetCurSel(), 2);
  EXPECT_FLOAT_EQ(Prop(read, g::kDecadesShown).ToDouble(), 2);
  tmpl_->CloseAllDocuments(false);

  // Mode 9 in the file: the last of the five.
  std::string bytes;
  {
    std::ifstream in(Path("kept.V9F"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::int16_t mode = 9;
  std::memcpy(&bytes[50 + 4], &mode, 2);
  Write("mode9.V9F", bytes);
  read = View(tmpl_->OpenDocumentFile(Path("mode9.V9F").c_str()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetDocument()->Result().info.mode, 4);
  EXPECT_EQ(read->m_cmbRange.GetCurSel(), 4);
  int lo = -1, hi = -1;
  read->m_sbDecade.GetScrollRange(&lo, &hi);
  EXPECT_EQ(hi, 32);
}

// A file that fails to open into the window leaves the document empty; the
// graph goes on drawing the arrays it holds, which stay alive until the next
// update (the sanitizer run catches a read of freed arrays).
TEST_F(FftViewTest, AFailedOpenIntoTheWindowKeepsTheDrawnArraysAlive) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  const double first = v->GetDocument()->Result().area.data1[10];
  Write("damaged.V9F", std::string(20, '\x01'));
  EXPECT_FALSE(v->GetDocument()->OnOpenDocument(Path("damaged.V9F").c_str()));
  EXPECT_EQ(v->GetDocument()->Result().area.data1, nullptr);
  Graph(v).Picture(v->m_Graph.GetClientRect());  // reads the arrays
  input::Scroll(v->GetDlgItem(ids::IDC_FFT_CURSOR_BAR), SB_THUMBPOSITION, 8);
  EXPECT_EQ(Prop(v, g::kValueAtCursor1).ToDouble(), first);
}

// A result without a frequency step has its cursor below 1 Hz: "1.00" and no values.
TEST_F(FftViewTest, ACursorBelowOneHertzShowsOneAndNoValues) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  v->GetDocument()->Result().header.df = 0;
  v->GetDocument()->UpdateAllViews(nullptr);
  EXPECT_EQ(Text(v, ids::IDC_FFT_FREQUENCY), "1.00");
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE1), "");
  EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE2), "");
  const FftMouseBin b = v->MouseToBin(400);
  EXPECT_FALSE(b.inside);
}

TEST_F(FftViewTest, TheCursorBarStepsAndTakesTheWindowAlongPastItsEnd) {
  CFftView* v = Run(1024, 1.0f);  // df = 0.9765625 Hz, 2 bins below 1 Hz
  ASSERT_NE(v, nullptr);
  const FftResult& r = v->GetDocument()->Result();
  CWnd* bar = v->GetDlgItem(ids::IDC_FFT_CURSOR_BAR);
  struct Step {
    UINT code;
    int pos, expected;
  } steps[] = {{SB_LINERIGHT, 0, 1}, {SB_PAGERIGHT, 0, 11}, {SB_LINELEFT, 0, 10}, {SB_PAGELEFT, 0, 0},
               {SB_LINELEFT, 0, 0},  {SB_THUMBTRACK, 40, 40}, {SB_RIGHT, 0, 510}, {SB_THUMBPOSITION, 9999, 510},
               {SB_ENDSCROLL, 5, 510}, {SB_LEFT, 0, 0}};
  for (const Step& s : steps) {
    input::Scroll(bar, s.code, s.pos);
    EXPECT_EQ(v->m_sbCursor.GetScrollPos(), s.expected) << s.code;
    EXPECT_FLOAT_EQ(Prop(v, g::kVCursorXA).ToDouble(), s.expected);
    EXPECT_EQ(Text(v, ids::IDC_FFT_FREQUENCY), PrdFormat("%.2f", static_cast<float>((s.expected + 2) * r.header.df)));
    EXPECT_EQ(Text(v, ids::IDC_FFT_VALUE1), PrdFormat("%.2f", r.area.data1[s.expected + 2]));
  }
  // Two decades a screen (1 to 100 Hz): one bin past 100 Hz takes the window one step (to 3.16 Hz).
  Select(v, ids::IDC_FFT_RANGE, 2);
  input::Scroll(bar, SB_THUMBTRACK, 100);  // point 102, 99.6 Hz
  EXPECT_EQ(v->m_sbDecade.GetScrollPos(), 0);
  input::Scroll(bar, SB_LINERIGHT);  // 100.6 Hz
  EXPECT_EQ(v->m_sbDecade.GetScrollPos(), 1);
  EXPECT_NEAR(Prop(v, g::kAxisStart).ToDouble(), std::sqrt(10.0), 1e-4);
  input::Scroll(bar, SB_THUMBTRACK, 0);  // back below the window's start: one step back
  EXPECT_EQ(v->m_sbDecade.GetScrollPos(), 0);
}

// Where the mouse lets go on the plot the cursor lands on the point the graph
// draws under it, in every mode and at every decade window.
TEST_F(FftViewTest, TheMouseMapsOntoThePointTheGraphDrawsThere) {
  CFftView* v = Run(16384, 0.0625f);  // df = 0.9765625 Hz up to 8 kHz
  ASSERT_NE(v, nullptr);
  const FftResult& r = v->GetDocument()->Result();
  const int k = FftBinsBelow1Hz(r.header.df, r.area.point_count);
  struct Case {
    int mode, window;
  } cases[] = {{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 5}, {3, 12}, {4, 0}, {4, 20}};
  for (const Case& c : cases) {
    Select(v, ids::IDC_FFT_RANGE, c.mode);
    input::Scroll(v->GetDlgItem(ids::IDC_FFT_DECADE_BAR), SB_THUMBPOSITION, c.window);
    const ocx::GraphGeometry geo = Geometry(v);
    EXPECT_EQ(geo.plot.left, Prop(v, g::kPlotLeft).ToLong());
    for (double t : {0.35, 0.6, 0.9}) {
      const int x = geo.plot.left + static_cast<int>(t * geo.plot.Width());
      CFftView::PreviousMouseX() = x;
      input::MouseDown(&v->m_Graph, CPoint(x, 40));
      input::MouseUp(&v->m_Graph, CPoint(x, 40));
      const int point = v->m_sbCursor.GetScrollPos() + k;
      if (point >= r.area.point_count - 1) continue;  // past the data: the last point
      const double column = x - geo.plot.left;
      // Left of the first point at or above 1 Hz the cursor takes that point.
      if (point > k) {
        EXPECT_LE(geo.Column(point), column + 1) << c.mode << "/" << c.window << " at " << t;
      }
      EXPECT_GT(geo.Column(point + 2), column - 1) << c.mode << "/" << c.window << " at " << t;
    }
  }
}

TEST_F(FftViewTest, DraggingMovesTheCursorButNotPastThePlotsEdges) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  const ocx::GraphGeometry geo = Geometry(v);
  const int mid = geo.plot.left + geo.plot.Width() / 2;
  input::MouseMove(&v->m_Graph, CPoint(mid, 30), MK_LBUTTON);  // no press yet: nothing
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), 0);
  input::MouseDown(&v->m_Graph, CPoint(mid - 40, 30));
  input::MouseMove(&v->m_Graph, CPoint(mid, 30), MK_LBUTTON);
  const int placed = v->m_sbCursor.GetScrollPos();
  EXPECT_GT(placed, 0);
  // Over the right edge, and back into the label area: the cursor stays.
  input::MouseMove(&v->m_Graph, CPoint(geo.plot.right - 2, 30), MK_LBUTTON);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), placed);
  input::MouseMove(&v->m_Graph, CPoint(geo.plot.left - 20, 30), MK_LBUTTON);
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), placed);
  input::MouseUp(&v->m_Graph, CPoint(geo.plot.right + 30, 30));
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), placed);
  EXPECT_FALSE(v->m_bDragging);
  input::MouseMove(&v->m_Graph, CPoint(mid + 50, 30), MK_LBUTTON);  // released: no drag
  EXPECT_EQ(v->m_sbCursor.GetScrollPos(), placed);
}

TEST_F(FftViewTest, TheColourResetAskedNoChangesNothingAndYesWritesAllSixteenKeys) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  // Read with their defaults.
  EXPECT_EQ(Prop(v, g::kBackColor).ToLong(), 0);
  EXPECT_EQ(Prop(v, g::kLineColor[1]).ToLong(), static_cast<std::int32_t>(RGB(255, 255, 0)));
  Backend().AnswerNextBox(IDNO);
  input::Click(v, ids::IDC_FFT_COLOR_RESET);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, LoadString(ids::IDS_FFT_COLOUR_RESET_ASK));
  EXPECT_EQ(Backend().Boxes()[0].caption, LoadString(ids::IDS_FFT_COLOUR_CAPTION));
  EXPECT_EQ(Ini("BackColor"), "");
  EXPECT_EQ(Prop(v, g::kBackColor).ToLong(), 0);

  Backend().AnswerNextBox(IDYES);
  input::Click(v, ids::IDC_FFT_COLOR_RESET);
  const struct {
    const char* key;
    COLORREF value;
    DISPID id;
  } keys[] = {{"BackColor", RGB(255, 255, 255), g::kBackColor},
              {"X_Grid_Kind", 2, g::kGridKindX},
              {"X_Grid_Thickness", 1, g::kGridThicknessX},
              {"X_Grid_Color", RGB(8, 128, 51), g::kGridColorX},
              {"Y_Grid_Kind", 2, g::kGridKindY},
              {"Y_Grid_Thickness", 1, g::kGridThicknessY},
              {"Y_Grid_Color", RGB(8, 128, 51), g::kGridColorY},
              {"Cur_Kind", 0, g::kVCursorKindA},
              {"Cur_Thickness", 1, g::kVCursorThicknessA},
              {"Cur_Color", RGB(255, 128, 128), g::kVCursorColorA},
              {"Ch1_Kind", 0, g::kLineKind[0]},
              {"Ch2_Kind", 0, g::kLineKind[1]},
              {"Ch1_Thickness", 1, g::kLineThickness[0]},
              {"Ch2_Thickness", 1, g::kLineThickness[1]},
              {"Ch1_Color", RGB(255, 0, 0), g::kLineColor[0]},
              {"Ch2_Color", RGB(0, 0, 255), g::kLineColor[1]}};
  for (const auto& k : keys) {
    EXPECT_EQ(Ini(k.key), std::to_string(k.value)) << k.key;
    EXPECT_EQ(Prop(v, k.id).ToLong(), static_cast<std::int32_t>(k.value)) << k.key;
  }
  EXPECT_EQ(v->m_stSample2.m_clrLine, RGB(0, 0, 255));
  // A new window reads them back.
  tmpl_->CloseAllDocuments(false);
  v = Run(1024, 1.0f);
  EXPECT_EQ(Prop(v, g::kBackColor).ToLong(), static_cast<std::int32_t>(RGB(255, 255, 255)));
  EXPECT_EQ(Prop(v, g::kGridKindY).ToLong(), 2);
}

TEST_F(FftViewTest, LineStylesOfChannelGridAndCursorGoToTheGraphAndTheSettings) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  // Kind, thickness (the list's index + 1) and colour as the user leaves them in the dialog.
  auto choose = [this](int kind, int width, COLORREF color) {
    Backend().OnModal(ids::IDD_TRACE_LINE_STYLE, [=](CWnd& dlg) {
      auto& d = static_cast<CTraceLineColorDlg&>(dlg);
      d.m_Color = color;
      input::SelectItem(dlg.GetDlgItem(ids::IDC_LINE_STYLE_KIND), kind);
      if (kind == 0) input::SelectItem(dlg.GetDlgItem(ids::IDC_LINE_STYLE_WIDTH), width - 1);
      input::Click(&dlg, IDOK);
    });
  };
  Select(v, ids::IDC_FFT_LINE_CHANNEL, 1);
  choose(0, 3, RGB(1, 2, 3));
  input::Click(v, ids::IDC_FFT_CHANNEL_STYLE);
  EXPECT_EQ(Prop(v, g::kLineThickness[1]).ToLong(), 3);
  EXPECT_EQ(Prop(v, g::kLineColor[1]).ToLong(), static_cast<std::int32_t>(RGB(1, 2, 3)));
  EXPECT_EQ(Ini("Ch2_Thickness"), "3");
  EXPECT_EQ(Ini("Ch2_Color"), std::to_string(RGB(1, 2, 3)));
  EXPECT_EQ(Ini("Ch1_Color"), "");
  EXPECT_EQ(v->m_stSample2.m_nLineWidth, 3);

  input::Click(v, ids::IDC_FFT_GRID_VERTICAL);
  choose(1, 1, RGB(9, 9, 9));
  input::Click(v, ids::IDC_FFT_GRID_STYLE);
  EXPECT_EQ(Prop(v, g::kGridKindX).ToLong(), 1);
  EXPECT_EQ(Ini("X_Grid_Kind"), "1");
  EXPECT_EQ(Ini("Y_Grid_Kind"), "");

  input::Click(v, ids::IDC_FFT_GRID_HORIZONTAL);
  choose(2, 1, RGB(7, 7, 7));
  input::Click(v, ids::IDC_FFT_GRID_STYLE);
  EXPECT_EQ(Prop(v, g::kGridKindY).ToLong(), 2);
  EXPECT_EQ(Ini("Y_Grid_Color"), std::to_string(RGB(7, 7, 7)));

  choose(0, 2, RGB(200, 0, 200));
  input::Click(v, ids::IDC_FFT_CURSOR_STYLE);
  EXPECT_EQ(Prop(v, g::kVCursorColorA).ToLong(), static_cast<std::int32_t>(RGB(200, 0, 200)));
  EXPECT_EQ(Ini("Cur_Thickness"), "2");

  // Cancel keeps the style.
  Backend().OnModal(ids::IDD_TRACE_LINE_STYLE, [](CWnd& dlg) { input::Click(&dlg, IDCANCEL); });
  input::Click(v, ids::IDC_FFT_CURSOR_STYLE);
  EXPECT_EQ(Prop(v, g::kVCursorThicknessA).ToLong(), 2);

  Backend().OnChooseColor([](COLORREF& c) {
    EXPECT_EQ(c, RGB(0, 0, 0));
    c = RGB(10, 20, 30);
    return true;
  });
  input::Click(v, ids::IDC_FFT_BACK_COLOR);
  EXPECT_EQ(Prop(v, g::kBackColor).ToLong(), static_cast<std::int32_t>(RGB(10, 20, 30)));
  EXPECT_EQ(Ini("BackColor"), std::to_string(RGB(10, 20, 30)));
}

TEST_F(FftViewTest, TheButtonsCopyTheWindowEditTheCommentAndSaveUnderANewName) {
  CFftView* v = Run(1024, 1.0f);
  ASSERT_NE(v, nullptr);
  HWND captured = 0;
  srvPrd_WndClip_SetCapture([&](win::Hwnd w) -> std::optional<win::ClipboardImage> {
    captured = w;
    return win::ClipboardImage{2, 1, {0xFF000000u, 0xFFFFFFFFu}};
  });
  input::Click(v, ids::IDC_FFT_COPY);
  srvPrd_WndClip_SetCapture(nullptr);
  EXPECT_EQ(captured, v->m_hWnd);
  ASSERT_TRUE(win::ClipboardGetImage());
  EXPECT_EQ(win::ClipboardGetImage()->width, 2);

  Backend().OnModal(ids::IDD_FFT_COMMENT, [](CWnd& dlg) {
    input::Type(dlg.GetDlgItem(ids::IDC_FFT_COMMENT_EDIT), "共振 1.2kHz");
    input::Click(&dlg, IDOK);
  });
  input::Click(v, ids::IDC_FFT_COMMENT);
  EXPECT_EQ(v->GetDocument()->Result().comment, "共振 1.2kHz");
  EXPECT_TRUE(v->GetDocument()->IsModified());

  std::string asked;
  Backend().OnFileDialog([&](CFileDialog& d) {
    asked = "asked";
    d.Accept(Path("new.V9F"));
    return IDOK;
  });
  input::Click(v, ids::IDC_FFT_SAVE);
  session_->PumpUntil([&] { return !asked.empty(); });
  EXPECT_EQ(asked, "asked");
  EXPECT_TRUE(std::filesystem::exists(Path("new.V9F")));
  EXPECT_EQ(v->GetDocument()->GetPathName(), Path("new.V9F"));
}

}  // namespace
