// The graph printout on the headless backend: pages of a print job and where
// each starts, the state the print copy takes over, the page's layout at the
// printer's resolution, the row texts and the cursor columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fw/headless.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/ocx/id_list.h"
#include "tests/support/test_paths.h"
#include "tests/trace/grp_print_fixture.h"

namespace {

using namespace fw;
using namespace grp_print_test;

class GrpPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_NE(module_, 0);
    AfxSetResourceHandle(module_);
    SetPrintInformation();
    view_ = OpenView(trace_);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    CloseView(view_);
    ClearPrintInformation();
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }

  // One page printed on the A4 printer turned to landscape.
  std::vector<DrawOp> PrintOnePage(CGrpPrint& print, int page = 1) {
    CPrintDialog pd(false);
    pd.m_devmode.dmOrientation = DMORIENT_LANDSCAPE;
    std::unique_ptr<CDC> dc(pd.CreatePrinterDC());
    dc->StartDoc("trace");
    dc->StartPage();
    if (print.printKind == kGrpPrintServoAnalysis)
      print.PrintSanaPage(dc.get(), page);
    else
      print.PrintPage(dc.get(), page);
    dc->EndPage();
    dc->EndDoc();
    return dc->Pages().at(0);
  }

  // The last drawing of a text: the page's own texts come after the graph's labels.
  static const DrawOp* Text(const std::vector<DrawOp>& ops, const std::string& text) {
    for (auto op = ops.rbegin(); op != ops.rend(); ++op)
      if (op->kind == DrawKind::kText && op->text == text) return &*op;
    return nullptr;
  }
  static CPoint At(const std::vector<DrawOp>& ops, const std::string& text) {
    const DrawOp* op = Text(ops, text);
    EXPECT_NE(op, nullptr) << text;
    return op ? op->points.at(0) : CPoint(-1, -1);
  }
  // The white areas above and below the graph: its top and bottom.
  static std::vector<CRect> WhiteFills(const std::vector<DrawOp>& ops) {
    std::vector<CRect> fills;
    for (const DrawOp& op : ops)
      if (op.kind == DrawKind::kFillRect && op.brush.color == 0xFFFFFF && op.rect.left == 0) fills.push_back(op.rect);
    return fills;
  }

  TestSession session_;
  win::ModuleHandle module_ = 0;
  PrintingView* view_ = nullptr;
  Trace trace_;
};

// Printer of the job: A4 landscape at 600 dots per inch.
constexpr int kHorzRes = 6779, kVertRes = 4724, kLine = 75;

// A job prints one page per page width of the trace; each page's copy starts
// at its own part of the trace, whatever part the screen showed, and is gone
// when its page is done.
TEST_F(GrpPrintTest, EachPageOfAJobStartsAtItsPartOfTheTrace) {
  view_->graph.SetProperty(g::kShownLeft, 250.0f);
  view_->OnFilePrintDirect();
  EXPECT_EQ(view_->pages, 5);  // 1000 samples x 0.5 ms over 100 ms a page
  const auto& jobs = session_.backend().PrintJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].pages.size(), 5u);
  EXPECT_EQ(jobs[0].caps.horz_res, kHorzRes);
  ASSERT_EQ(view_->left_edges.size(), 5u);
  for (int page = 1; page <= 5; ++page)
    EXPECT_FLOAT_EQ(view_->left_edges[static_cast<std::size_t>(page - 1)] / kSampleMs, 200.0f * (page - 1)) << page;
  EXPECT_FALSE(view_->copy_left_behind);
  EXPECT_EQ(view_->graph.GetProperty(g::kShownLeft).ToDouble(), 250.0) << "the screen graph stays where it was";
  const auto& third = jobs[0].pages[2];
  const CPoint number = At(third, "-    3/   5 -");
  EXPECT_EQ(number.y, kVertRes - kLine);
}

// Where a page starts: pages of the whole trace, or of a range chosen in the
// print dialog (its start in ms); the range mode does not move it.
TEST_F(GrpPrintTest, PagesOfARangeStartAtTheRange) {
  const struct {
    int start;  // -1: the whole trace
    int page, mode;
    int sample;
  } cases[] = {{-1, 1, 0, 0}, {-1, 3, 0, 400}, {150, 1, 1, 300}, {150, 2, 1, 500}, {150, 2, 2, 500}};
  view_->graph.SetProperty(g::kShownLeft, 333.0f);
  for (const auto& c : cases) {
    CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
    EXPECT_EQ(print.pageWidth, 100);
    if (c.start < 0)
      print.ScrollToPage(c.page);
    else
      print.ScrollToPageFrom(c.start, c.page, c.mode);
    EXPECT_FLOAT_EQ(print.printGraph->GetCursorAX(), 50.0f);
    EXPECT_EQ(std::lround(print.printGraph->GetProperty(g::kShownLeft).ToDouble() / kSampleMs), c.sample)
        << c.start << " " << c.page;
  }
}

// The copy takes each listed id from the screen graph with its kind (the
// frequency axis only for the servo analysis), prints on white, and takes
// nothing else.
TEST_F(GrpPrintTest, ThePrintCopyTakesTheListedStateOfTheScreenGraph) {
  enum class As { kInt, kFloat, kDouble, kString, kBool, kColor };
  const struct {
    As as;
    const char* ids;
    bool servo_only;
  } copied[] = {
      {As::kInt,
       "6-9 11 13 15-22 24 29 31-33 35 43-62 64-65 71-81 85-93 104-118 126-133 158-164 166 202-208 230-232 234-235 "
       "244 250-287 289 291-292 294 297 300 303 308 310-318 324-340 346-347 356-358 394-421 428 438 440-444 "
       "471-475 478-481 484-485 492-493 495-500 502 504 515-518 520-525 528-529",
       false},
      {As::kFloat, "27 67-68 83-84 142-157 249 323 348-355 490-491", false},
      {As::kString, "1-5 23 25-26 94-101 167-181 198-201 209-229 288 293 296 299 302 305 476-477 494 519", false},
      {As::kBool,
       "10 12 14 30 34 36-42 63 69-70 82 102-103 134-141 165 236-243 245-247 306-307 319-320 322 342-343 427 470 "
       "486-487 526-527",
       false},
      {As::kColor, "66 119-125 182-197 233 248 290 295 298 301 304 321 341 344-345 439 482-483", false},
      {As::kFloat, "429 431-432", true},
      {As::kInt, "430", true},
  };
  auto ids_of = [](const char* text) { return ocx_test::IdList(text); };
  // Zeroed memory for the addresses: whatever the copy reads there is empty.
  std::vector<std::uint64_t> memory(1024);
  auto value_of = [&memory](As as, DISPID id) -> Variant {
    if (g::KindOf(id) == g::Kind::kAddress)
      return Variant(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&memory[static_cast<std::size_t>(id)])));
    switch (as) {
      case As::kInt: return Variant(std::int32_t{1000 + id});
      case As::kFloat: return Variant(static_cast<float>(id) + 0.5f);
      case As::kDouble: return Variant(id + 0.25);
      case As::kString: return Variant("s" + std::to_string(id));
      case As::kBool: return Variant(id % 2 == 0);
      case As::kColor: return Variant(static_cast<std::int32_t>((id * 0x010203) & 0xFFFFFF));
    }
    return {};
  };
  auto geometry = [](DISPID id) { return id >= g::kHeight && id <= g::kTop; };
  for (const int kind : {kGrpPrintHistorical, kGrpPrintServoAnalysis}) {
    SCOPED_TRACE(kind);
    for (const auto& group : copied)
      for (DISPID id : ids_of(group.ids))
        if (!geometry(id)) view_->graph.SetProperty(id, value_of(group.as, id));
    view_->graph.SetProperty(359, std::int32_t{77});
    CGrpPrint print(kind, view_, &view_->graph);
    ASSERT_TRUE(print.printGraph && print.printGraph->m_hWnd);
    CWnd* copy = print.printGraph.get();
    EXPECT_EQ(copy->GetDlgCtrlID(), static_cast<int>(kGrpPrintCopyId));
    EXPECT_EQ(copy->GetParent(), view_);
    EXPECT_TRUE(copy->IsWindowVisible());
    for (const auto& group : copied)
      for (DISPID id : ids_of(group.ids)) {
        if (g::IsComputed(id)) continue;
        // In a Bode plot the cursor's frequency (434) places the cursor anew.
        if (kind == kGrpPrintServoAnalysis && id == g::kVCursorXA) continue;
        SCOPED_TRACE(id);
        const Variant expected = geometry(id) ? view_->graph.GetProperty(id) : value_of(group.as, id);
        if (group.servo_only && kind != kGrpPrintServoAnalysis)
          EXPECT_NE(copy->GetProperty(id), expected);
        else
          EXPECT_EQ(copy->GetProperty(id), expected);
      }
    EXPECT_EQ(copy->GetProperty(g::kPrintCopy).ToBool(), true);
    EXPECT_EQ(copy->GetProperty(g::kFrameColor).ToLong(), 0);
    EXPECT_EQ(copy->GetProperty(g::kBackColor).ToLong(), 0xFFFFFF);
    EXPECT_EQ(copy->GetProperty(g::kOuterColor).ToLong(), 0xFFFFFF);
    EXPECT_NE(copy->GetProperty(359).ToLong(), 77);
    EXPECT_EQ(print.pageWidth, kind == kGrpPrintServoAnalysis ? 1 : static_cast<int>(27.5f + 83.5f));
    EXPECT_EQ(print.pageCount, 0);
  }
}

// The layout of a trace page at the printer's resolution: the header, the
// graph scaled into the page with its frame, the cursor headings, one row per
// named channel with its line sample, and the footer.
TEST_F(GrpPrintTest, ATracePageIsLaidOutOnThePrintersGrid) {
  view_->names.name[0] = "Speed";
  view_->names.name[1] = "";  // left out; the next row moves up
  view_->names.name[2] = "Ready";
  CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
  print.SetWaveNames(view_->names);
  print.pageCount = 5;
  const std::vector<DrawOp> page = PrintOnePage(print, 2);

  // The font: 9 points at 600 dots per inch; its height and widest character are 75.
  const DrawOp* title = Text(page, LoadString(mqd9::IDS_GRP_HISTORICAL_TRACE));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font.lfHeight, -kLine);
  EXPECT_EQ(title->font.lfFaceName, LoadString(mqd9::IDS_PLD_PRINT_FONT));
  EXPECT_EQ(title->points[0], CPoint(kLine, 0));
  EXPECT_EQ(At(page, "ファイル名:C:\\trace\\run1.V9H"), CPoint(kLine, kLine));
  EXPECT_EQ(At(page, "日付:2026/12/16 08:30:00"), CPoint(kLine, 2 * kLine));
  EXPECT_EQ(At(page, "アンプ形式:V9-A040"), CPoint(kLine, 3 * kLine));

  // 600 x 300 pixels scaled by the smaller of (6779 - 90) / 600 and (4724 - 75 - 75 - 120) / 300.
  const double s = (kHorzRes - 90) / 600.0;
  const int top = 4 * kLine + 60, bottom = top + static_cast<int>(300 * s);
  const std::vector<CRect> white = WhiteFills(page);
  ASSERT_EQ(white.size(), 2u);
  EXPECT_EQ(white[0], CRect(0, 0, kHorzRes + 1, top));
  EXPECT_EQ(white[1], CRect(0, bottom, kHorzRes + 1, kVertRes));
  const int right = 30 + 50 + static_cast<int>(600 * s);
  bool framed = false;
  for (const DrawOp& op : page)
    if (op.kind == DrawKind::kLine && op.points[0] == CPoint(30, top) && op.points[1] == CPoint(right, top))
      framed = op.pen.color == 0 && op.pen.width == 1;
  EXPECT_TRUE(framed);
  // The graph itself, channel 1's waveform among it, is drawn inside the frame.
  bool waveform = false;
  for (const DrawOp& op : page)
    if (op.kind == DrawKind::kPolyline && op.pen.color == 0x0000FF && op.points.size() > 2)
      waveform = op.points[0].x >= 30 && op.points[0].y >= top && op.points.back().y <= bottom;
  EXPECT_TRUE(waveform);

  // Columns on the character grid at a half and six tenths of the page.
  const int x_a = 75 * (kHorzRes / 2 / 75), x_b = 75 * (static_cast<int>(kHorzRes * 0.6) / 75);
  EXPECT_EQ(At(page, "ｶｰｿﾙA"), CPoint(x_a, bottom + kLine));
  EXPECT_EQ(At(page, "ｶｰｿﾙB"), CPoint(x_b, bottom + kLine));
  EXPECT_EQ(At(page, "ｶｰｿﾙB-A"), CPoint(2 * x_b - x_a, bottom + kLine));

  const int row1 = bottom + 2 * kLine, row3 = row1 + kLine;
  EXPECT_EQ(At(page, "CH1:Speed[u2]"), CPoint(30, row1));
  EXPECT_EQ(At(page, "CH3:Ready"), CPoint(30, row3));
  EXPECT_EQ(Text(page, "CH2:"), nullptr);
  EXPECT_EQ(At(page, "10.0"), CPoint(x_a, row1));  // raw 100 x 1/10
  EXPECT_EQ(At(page, "30.0"), CPoint(x_b, row1));
  EXPECT_EQ(At(page, "20.0"), CPoint(2 * x_b - x_a, row1));
  // Channel 1's line sample: its kind, colour and thickness at the page's scale.
  const int sample_from = static_cast<int>(kHorzRes * 0.38), sample_to = static_cast<int>(kHorzRes * 0.45);
  const DrawOp* sample = nullptr;
  for (const DrawOp& op : page)
    if (op.kind == DrawKind::kLine && op.points[0] == CPoint(sample_from, row1 + kLine / 2)) sample = &op;
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->points[1], CPoint(sample_to, row1 + kLine / 2));
  EXPECT_EQ(sample->pen, (PenInfo{PS_DASH, static_cast<int>(3 * s), 0x0000FF}));

  EXPECT_EQ(At(page, "時間軸：100.0[ms]"), CPoint(30, kVertRes - 3 * kLine));
  EXPECT_EQ(At(page, "サンプリング時間：0.5[ms]"), CPoint(30, kVertRes - 2 * kLine));
  // Centred on its width measured with the character extra of 20 (13 narrow characters).
  const int number_width = 13 * ((kLine + 1) / 2 + 20);
  EXPECT_EQ(At(page, "-    2/   5 -"), CPoint((kHorzRes - number_width) / 2, kVertRes - kLine));
}

// A width or height of 0 scales that direction by 1 before the smaller scale
// is taken; no pages counted or no print copy leave the page empty.
TEST_F(GrpPrintTest, ScaleOfAnEmptyDirectionAndEmptyPages) {
  const struct {
    int width, height;
    int right, bottom_less_top;  // of the graph's frame
  } cases[] = {{0, 300, 80, 300}, {600, 0, 680, 0}};
  for (const auto& c : cases) {
    view_->graph.MoveWindow(CRect(10, 20, 10 + c.width, 20 + c.height));
    CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
    print.pageCount = 1;
    const std::vector<CRect> white = WhiteFills(PrintOnePage(print));
    ASSERT_EQ(white.size(), 2u);
    EXPECT_EQ(white[1].top - white[0].bottom, c.bottom_less_top) << c.width << "x" << c.height;
  }
  view_->graph.MoveWindow(kScreenRect);
  {
    CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
    EXPECT_TRUE(PrintOnePage(print).empty()) << "no pages counted";
  }
  CWnd no_window;
  CGrpPrint print(kGrpPrintHistorical, &no_window, &view_->graph);
  print.pageCount = 1;
  EXPECT_EQ(print.printGraph, nullptr);
  EXPECT_TRUE(PrintOnePage(print).empty()) << "no print copy";
}

// Row texts keep 40 bytes, or 39 where a double-byte character would be cut;
// the unit label follows the cut.
TEST_F(GrpPrintTest, RowTextsAreCutWithoutSplittingACharacter) {
  const std::string a36(36, 'a');
  const struct {
    std::string text, cut;
  } cases[] = {
      {"CH1:" + a36, "CH1:" + a36},                               // 40 bytes stay
      {"CH1:" + a36 + "bc", "CH1:" + a36},                        // cut to 40
      {"CH1:" + std::string(35, 'a') + "あい", "CH1:" + std::string(35, 'a')},  // byte 39 starts "あ": 39
      {"CH1:" + std::string(34, 'a') + "ルx", "CH1:" + std::string(34, 'a') + "ル"},  // "ル" ends at byte 39
  };
  for (const auto& c : cases) EXPECT_EQ(CGrpPrint::CutChannelText(c.text), c.cut) << c.text;

  view_->names.name[0] = std::string(35, 'n') + "速度";
  CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
  print.SetWaveNames(view_->names);
  print.pageCount = 1;
  EXPECT_NE(Text(PrintOnePage(print), "CH1:" + std::string(35, 'n') + "[u2]"), nullptr);
}

// The cursor columns by the view's cursor kind: the vertical kinds give the
// raw values at the cursors in physical units (ON or OFF for the digital
// line), the horizontal kinds the values at the horizontal cursors; digital
// rows stay empty there, and a kind outside 1..6 fills nothing.
TEST_F(GrpPrintTest, CursorColumnsFollowTheCursorKind) {
  char value_a[16], value_b[16], value_ba[16];
  const float ha = view_->graph.GetCh1CursorAValue(), hb = view_->graph.GetCh1CursorBValue();
  std::snprintf(value_a, sizeof value_a, "%.2f", ha);
  std::snprintf(value_b, sizeof value_b, "%.2f", hb);
  std::snprintf(value_ba, sizeof value_ba, "%.2f", hb - ha);
  const std::string on = "ＯＮ", off = "ＯＦＦ";
  const struct {
    int kind;
    std::string ch1[3], ch2[3], digital[3];
  } cases[] = {
      {1, {"10.0", "30.0", "20.0"}, {"0", "0", "0"}, {on, off, ""}},
      {2, {"10.0", "", ""}, {"0", "", ""}, {on, "", ""}},
      {3, {"", "30.0", ""}, {"", "0", ""}, {"", off, ""}},
      {4, {value_a, value_b, value_ba}, {"0.00", "0.00", "0.00"}, {"", "", ""}},
      {5, {value_a, "", ""}, {"0.00", "", ""}, {"", "", ""}},
      {6, {"", value_b, ""}, {"", "0.00", ""}, {"", "", ""}},
      {0, {"", "", ""}, {"", "", ""}, {"", "", ""}},
      {7, {"", "", ""}, {"", "", ""}, {"", "", ""}},
  };
  CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    view_->cursor_kind = c.kind;
    print.FillCursorTexts(view_, kGrpPrintHistorical);
    for (int col = 0; col < 3; ++col) {
      EXPECT_EQ(print.cursorText[col][0], c.ch1[col]) << col;
      EXPECT_EQ(print.cursorText[col][1], c.ch2[col]) << col;
      EXPECT_EQ(print.cursorText[col][2], c.digital[col]) << col;
    }
  }
  // A view that answers no cursor kind prints none.
  CWnd plain;
  print.FillCursorTexts(&plain, kGrpPrintHistorical);
  EXPECT_STREQ(print.cursorText[0][0], "");
}

// Scale texts give the factor and the decimals; a value that needs more than
// 15 characters is written in exponent form that fits.
TEST_F(GrpPrintTest, ScaleTextsAndLongValues) {
  const struct {
    const char* scale;
    std::string a;  // raw 100 at cursor A
  } cases[] = {
      {"1/10:1", "10.0"},   {"3/2:3", "150.000"}, {"05/1:2", "0"},  {"7", "0"},
      {"1/4", "0"},         {"1/0:1", "0"},       {"1/1:-2", "100"},
      {"1000000000/1:6", "1.000000e+11"},  // 99999997952.000000 would need 18
  };
  view_->cursor_kind = kPrintCursorVerticalA;
  for (const auto& c : cases) {
    view_->graph.SetProperty(g::kScaleText[0], c.scale);
    CGrpPrint print(kGrpPrintHistorical, view_, &view_->graph);
    print.FillCursorTexts(view_, kGrpPrintHistorical);
    EXPECT_EQ(print.cursorText[0][0], c.a) << c.scale;
  }
}

// The servo analysis: its title, the excitation lines, the three cursor texts
// (frequency and both channels' values, scaled by channels 1 and 2) and the
// fixed columns of its page.
TEST_F(GrpPrintTest, TheServoAnalysisPage) {
  BodeTrace bode;
  CGrpMtq1& graph = view_->graph;
  bode.Show(graph);
  view_->names.name[1] = "";

  CGrpPrint print(kGrpPrintServoAnalysis, view_, &graph);
  EXPECT_EQ(print.GetTitle(), "サーボアナライズ");
  EXPECT_TRUE(print.ampTypeLine.empty());
  const std::string excitation[5] = {"加振条件", "  加振モード      ：ノーマル", "  加振トルク      ：20[％]",
                                     "  許容ストローク  ：1.5[rev]", "  ノッチフィルタ  ：OFF"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(print.excitationLines[i], excitation[i]);
  print.ScrollToPage(1);
  print.SetWaveNames(view_->names);
  print.pageCount = 1;
  print.FillCursorTexts(view_, kGrpPrintServoAnalysis);
  char f[16], v1[16], v2[16];
  std::snprintf(f, sizeof f, "%.2f", graph.GetProperty(g::kCursorFrequency).ToDouble());
  std::snprintf(v1, sizeof v1, "%.2f", graph.GetProperty(g::kValueAtCursor1).ToDouble());
  std::snprintf(v2, sizeof v2, "%.1f", static_cast<float>(graph.GetProperty(g::kValueAtCursor2).ToDouble()) * 0.5f);
  EXPECT_STREQ(print.cursorText[0][0], f);
  EXPECT_STREQ(print.cursorText[0][1], v1);
  EXPECT_STREQ(print.cursorText[0][2], v2);
  EXPECT_STREQ(print.cursorText[1][0], "");

  const std::vector<DrawOp> page = PrintOnePage(print);
  const std::vector<CRect> white = WhiteFills(page);
  ASSERT_EQ(white.size(), 2u);
  const int bottom = white[1].top;
  const int x_cursor = 75 * (MulDiv(8500, 600, 2540) / 75), x_lines = 75 * (MulDiv(12000, 600, 2540) / 75);
  EXPECT_EQ(At(page, "ｶｰｿﾙ"), CPoint(x_cursor, bottom + kLine));
  EXPECT_EQ(At(page, "    周波数[Hz]"), CPoint(30, bottom + 2 * kLine));
  EXPECT_EQ(At(page, f), CPoint(x_cursor, bottom + 2 * kLine));
  EXPECT_EQ(At(page, "CH1:Speed"), CPoint(30, bottom + 3 * kLine));
  EXPECT_EQ(At(page, "CH2:"), CPoint(30, bottom + 4 * kLine)) << "printed with an empty name";
  EXPECT_EQ(At(page, v2), CPoint(x_cursor, bottom + 4 * kLine));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(page, excitation[i]), CPoint(x_lines, bottom + (1 + i) * kLine));
  EXPECT_EQ(At(page, "-    1/   1 -").y, kVertRes - kLine);
  EXPECT_EQ(Text(page, "時間軸："), nullptr);
}

}  // namespace
