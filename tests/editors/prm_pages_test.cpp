// The parameter pages in their window: what the grids list and show, the
// pending value and its commit points (refused, then accepted), Esc, the
// spin, typing in the grid, the wheel, the change hints, leaving a page, and
// the filtered list with its group headers, up to every parameter of the set.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/editors/editor_fixture.h"
#include "tests/editors/prm_pages_host.h"

#include "editors/gear_calc_dlg.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "platform/fw/input.h"
#include "platform/fw/menu.h"
#include "platform/ocx/grid.h"
#include "uikit/uie_settings.h"

namespace {

using namespace prm_pages_test;
namespace g = ocx::grid;

// Parameters are numbered through all groups, 99 to a group: number = group index * 99 + number in
// the group. PA2_01 is 1 * 99 + 1 = 100, PA2_08 is 107, and the 109 used further down is PA2_10.
constexpr int kPA1_15 = 15;      // 10, 1..40, step 1
constexpr int kPA2_01 = 100;     // the decimal position of the position values
constexpr int kPA2_08 = 107;     // a signed position ("ZZ")

// What the grid reports for one cell. The colours are COLORREF values, blue in the high byte and
// red in the low one, so 0x80FFFF is a light yellow. Bold is kept apart from the colours because
// the two follow different conditions.
struct Look {
  std::string text;
  std::int32_t fore = 0, back = 0;
  bool bold = false;
};

// Opens the pages' window over a test document and drives it as a user would: clicks, keys and the
// spin go through fw::input, and the message queue is pumped after them. The results are then read
// from four places: the grid, the edit field, the records, and the hints the document collected.
class PrmPagesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    ocx::RegisterGridControl();
    // Only the pointer is kept, not the colours behind it. A test may point gPrmCellColors at an
    // array of its own, and TearDown has to put this pointer back so that the next test does not
    // read that array.
    saved_colors_ = gPrmCellColors;
  }
  void TearDown() override {
    win_.Close(*fw::AfxGetApp());
    gPrmCellColors = saved_colors_;
    EditorTest::TearDown();
  }
  // Settings must be written before this call, as the number of pages follows from them. The pump
  // lets the messages of the opening run, so that the pages are filled when the test takes its
  // first look.
  void Open(int sets = 1) {
    ASSERT_TRUE(win_.Open(*fw::AfxGetApp(), sets));
    Session().Pump();
  }
  PagesDoc& Doc() { return *win_.doc; }
  PagesView& View() { return *win_.view; }
  CPrmChartEditPageBase& Page(int i) { return View().Page(i); }
  // The live record, not a copy. Writing to it directly passes by ChangeValue: there is no range
  // check and no hint, so the grid shows the new content only after RefreshGrid.
  SPrdParaItem_Data& Rec(int n, int set = 0) { return Doc().GetDataSet(set)->GetParam(n); }

  // A cell as the grid shows it; the page does not see the look-up.
  static Look Cell(CPrmChartEditPageBase& p, int row, int col) {
    // The grid gives the text and colours of its current cell only, so the look-up has to move the
    // current cell there and back again.
    COcxGrid& gr = p.m_grid;
    const std::uint8_t keep = p.ready;
    // With ready at 0 the page ignores the moves below. Otherwise they would count as selection
    // changes, and a selection change commits the pending value, so a mere look would alter the
    // state under test.
    p.ready = 0;
    const int r = gr.GetRow(), c = gr.GetCol(), rs = gr.GetRowSel(), cs = gr.GetColSel();
    gr.SetRow(row);
    gr.SetCol(col);
    Look l{gr.GetText(), gr.GetCellForeColor(), gr.GetCellBackColor(), gr.GetProperty(g::kCellFontBold).ToBool()};
    gr.SetRow(r);
    gr.SetCol(c);
    // The ends of the selected block go back after the current cell, so that moving the current
    // cell cannot undo them. Tests look at cells while a block is selected and go on using the
    // block.
    gr.SetRowSel(rs);
    gr.SetColSel(cs);
    p.ready = keep;
    return l;
  }
  // A click on a cell, where the grid shows it (with Shift: to the end of a block).
  void ClickCell(CPrmChartEditPageBase& p, int row, int col, fw::UINT flags = fw::MK_LBUTTON) {
    COcxGrid& gr = p.m_grid;
    const std::uint8_t keep = p.ready;
    p.ready = 0;
    const int r = gr.GetRow(), c = gr.GetCol();
    // A click needs a cell that is on screen. A row above the top row, or more than eight below
    // it, is scrolled to the top first; a row in between leaves the scroll position alone.
    if (row < gr.GetTopRow() || row > gr.GetTopRow() + 8) gr.SetTopRow(row);
    gr.SetRow(row);
    gr.SetCol(col);
    // The middle of the cell, from twips to pixels at 96 dots per inch, which is 15 twips to a
    // pixel. A cell at 3000 twips and 1540 wide has its middle at 3770, and 3770 * 96 / 1440 gives
    // pixel 251.
    const fw::CPoint pt((gr.GetCellLeft() + gr.GetCellWidth() / 2) * 96 / 1440,
                        (gr.GetCellTop() + gr.GetCellHeight() / 2) * 96 / 1440);
    // The old current cell is put back and ready restored before the mouse goes down, so that the
    // page sees the click itself as the change of selection and runs its commit.
    gr.SetRow(r);
    gr.SetCol(c);
    p.ready = keep;
    fw::input::MouseDown(&gr, pt, flags);
    fw::input::MouseUp(&gr, pt);
    Session().Pump();
  }
  void TypeValue(CPrmChartEditPageBase& p, const std::string& text) {
    // Typing leaves the value pending: the cell echoes the text, but the record keeps its old
    // value until a commit point such as another cell, Enter or another page.
    fw::input::Type(&p.m_editValue, text);
    Session().Pump();
  }
  void Key(fw::UINT vk, fw::UINT modifiers = 0) {
    fw::input::Key(vk, modifiers);
    Session().Pump();
  }
  // The sheet again in place of the filtered page, at page `i`.
  void ShowSheet(int i) {
    // The counterpart of ShowFilter: the filtered page is hidden before the sheet's tabs and the
    // wanted page are shown, so that clicks and keys reach a group page again.
    View().filter.ShowWindow(fw::SW_HIDE);
    View().sheet.GetTabControl()->ShowWindow(fw::SW_SHOW);
    View().sheet.SetActivePage(i);
    Page(i).ShowWindow(fw::SW_SHOW);
    Session().Pump();
  }
  // The grid row of parameter n on a page whose first parameter is `first`. The heading rows come
  // before it: with three of them, PA2_08 on the second page is in row 3 + 107 - 100 = 10. This
  // does not hold for the filtered page, where header rows stand between the groups.
  static int Row(int n, int first) { return kPrmFixedRows + n - first; }

  PagesWindow win_;

 private:
  fw::COLORREF* saved_colors_ = nullptr;
};

// Runs once without and once with the Scp setting, which gives 4 or 7 pages. Each page is made
// active before it is read, because the page range kept in the data set follows the active page.
TEST_F(PrmPagesTest, GroupPagesListTheirNinetyNineParametersUnderTheHeadings) {
  for (const bool scp : {false, true}) {
    SCOPED_TRACE(scp);
    Settings(scp ? "Scp=1\n" : "");
    Open(2);
    ASSERT_EQ(View().pages.size(), scp ? 7u : 4u);
    for (std::size_t i = 0; i < View().pages.size(); ++i) {
      CPrmChartEditPageBase& p = Page(static_cast<int>(i));
      View().sheet.SetActivePage(static_cast<int>(i));
      Session().Pump();
      // Page index 1 begins at 1 * 99 + 1 = 100, and index 6 at 595, which makes 693 the last
      // parameter of the seventh page.
      const int first = static_cast<int>(i) * 99 + 1;
      ASSERT_EQ(p.m_grid.GetRows(), 3 + 99);
      // Four columns describe the parameter (number, when it takes effect, name, initial value)
      // and one column follows for each set, so set k is in column 4 + k.
      ASSERT_EQ(p.m_grid.GetCols(), 4 + 2);
      // The first, a middle and the last row of the page. They cover both forms of the number: k =
      // 0 gives "01" with its leading zero, k = 41 gives "42" and k = 98 gives "99".
      for (const int k : {0, 41, 98}) {
        const int n = first + k, row = 3 + k;
        EXPECT_EQ(p.GetRowParam(row), n);
        EXPECT_EQ(p.m_grid.GetTextMatrix(row, 0), (k < 9 ? "0" : "") + std::to_string(k + 1));
        EXPECT_EQ(p.m_grid.GetTextMatrix(row, 2), PrdGetText(Rec(n).Name));
        EXPECT_EQ(p.m_grid.GetTextMatrix(row, 3), Rec(n).GetValueText(4));
        EXPECT_EQ(p.m_grid.GetTextMatrix(row, 5), Rec(n, 1).GetValueText(0));
      }
      EXPECT_EQ(p.m_grid.GetTextMatrix(1, 0), PrmGroupLabel(first));
      EXPECT_EQ(p.m_grid.GetTextMatrix(1, 2), "パラメータ情報");
      EXPECT_EQ(p.m_grid.GetTextMatrix(1, 5), "パラメータ設定値");
      EXPECT_EQ(p.m_grid.GetTextMatrix(2, 0), "No");
      EXPECT_EQ(p.m_grid.GetTextMatrix(2, 4), "SET0");
      EXPECT_EQ(p.m_grid.GetTextMatrix(2, 5), "SET1");
      // Row 0 exists but has no height. The visible headings are in rows 1 and 2, and the
      // parameters start at row 3.
      EXPECT_EQ(p.m_grid.GetRowHeight(0), 0);
      EXPECT_EQ(Doc().GetDataSet(0)->PageFirst, first);  // the active page's range, for the print
      EXPECT_EQ(Doc().GetDataSet(0)->PageLast, first + 98);
      EXPECT_EQ(Doc().GetDataSet(0)->PageGroup, static_cast<int>(i));
    }
    EXPECT_EQ(Page(1).m_grid.GetTextMatrix(Row(173, 100), 1), "常時");  // PA2_74 takes effect at once
    EXPECT_EQ(Page(0).m_grid.GetTextMatrix(3, 1), "電源");               // PA1_01 at the next power-on
    // The window is closed within the loop because the next round opens another with different
    // settings. TearDown closes once more after the last round.
    win_.Close(*fw::AfxGetApp());
  }
}

TEST_F(PrmPagesTest, ValueCellsTakeTheCellColoursBoldAndCommentBackground) {
  // The colours differ from one another, so the fore colour of a cell tells which entry of the
  // table the page took. The last one is expected in no case below.
  fw::COLORREF colors[4] = {0x101010, 0x2020C0, 0x00A000, 0x303030};
  gPrmCellColors = colors;
  Open();
  struct Case {
    const char* what;
    int n;
    int error, edited;
    const char* comment;
    double value_offset;
    std::int32_t fore, back;
    bool bold;
  } cases[] = {
      {"plain", 2, 0, 0, "", 0, 0x101010, 0xFFFFFF, false},
      {"error wins over edited", 3, -15, 1, "", 0, 0x2020C0, 0xFFFFFF, false},
      {"edited", 4, 0, 1, "", 0, 0x00A000, 0xFFFFFF, false},
      {"commented", 16, 0, 0, "memo", 0, 0x101010, 0x80FFFF, false},
      {"bold follows value against initial alone", 15, 0, 0, "", 1, 0x101010, 0xFFFFFF, true},
  };
  for (const Case& c : cases) {
    SPrdParaItem_Data& r = Rec(c.n);
    r.Error = c.error;
    r.Edited = c.edited;
    std::snprintf(r.Comment, sizeof r.Comment, "%s", c.comment);
    // The value is moved away from the initial one without setting Edited. The last case thus
    // shows bold text in the plain colour: bold comes from comparing the value with the initial
    // value, the colour from the Error and Edited fields.
    r.Value = r.Initial + c.value_offset;
  }
  // The records were written directly and raised no hint, so without this refresh the grid would
  // still show the old cells.
  Page(0).RefreshGrid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Look l = Cell(Page(0), Row(c.n, 1), 4);
    EXPECT_EQ(l.text, Rec(c.n).GetValueText(0));
    EXPECT_EQ(l.fore, c.fore);
    EXPECT_EQ(l.back, c.back);
    EXPECT_EQ(l.bold, c.bold);
  }
}

// Each case runs a value through both directions: from the record to the edit field, and from
// typed text to the form its cell shows while the value is pending. With four digits 7 reads
// "0007", while 12345 is longer than the padding and stays whole. In hexadecimal 26 reads "001A".
TEST_F(PrmPagesTest, TheValueEditShowsHexadecimalPaddedAndDecimalValues) {
  Open();
  SPrdParaItem_Data& padded = Rec(3);
  padded.Attr = 0x4001;  // no decimals, four digits
  padded.Attr2 = 0x4001;
  padded.Max = 99999;
  padded.Min = -99999;
  SPrdParaItem_Data& hex = Rec(4);
  hex.Attr = 0x0003;
  hex.Max = 0xFFFF;
  struct Case {
    int n;
    double value;
    const char* shown;
    const char* typed;
    const char* cell;
  } cases[] = {
      {3, 7, "0007", "-7", "-0007"},
      {3, 12345, "12345", "123", "0123"},
      {4, 26, "001A", "ff", "00FF"},
      {4, 26, "001A", "", "0000"},
      {14, 5, "5.0", "7.25", "7.2"},  // cut to the decimals after rounding at one more
  };
  CPrmChartEditPageBase& p = Page(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Rec(c.n).Value = c.value;
    p.RefreshGrid();
    // The neighbouring row is selected first, so that the click on the row under test is a change
    // of selection and loads the edit anew. Two cases in a row may use the same parameter.
    ClickCell(p, Row(c.n + 1, 1), 4);
    ClickCell(p, Row(c.n, 1), 4);
    EXPECT_EQ(p.m_editValue.GetWindowText(), c.shown);
    if (*c.typed) {
      TypeValue(p, c.typed);
    } else {
      // Typing an empty string would change nothing. One character typed and removed leaves an
      // empty edit that still counts as an input, and the cell then shows zero as "0000".
      fw::input::Type(&p.m_editValue, "x");
      fw::input::Key(fw::VK_BACK);
      Session().Pump();
    }
    EXPECT_EQ(p.m_grid.GetTextMatrix(Row(c.n, 1), 4), c.cell);
    // Drops the typed value. Left pending, it would be committed by the first click of the next
    // case.
    Key(fw::VK_ESCAPE);
  }
}

// Follows one value through its states. Typing echoes it in the cell and sets kPending. The commit
// asks the document, which refuses 99 as above 40, and the page goes to kRejected: the selection
// and the focus return to the value, the record keeps 10 and no hint is sent. A corrected 25 then
// passes the same way and lets the selection move on.
TEST_F(PrmPagesTest, ARefusedCommitKeepsTheCellAndACorrectedValueCommits) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  EXPECT_EQ(p.m_editValue.GetWindowText(), "10");
  TypeValue(p, "99");  // above 40
  EXPECT_EQ(p.editState, PrmEditState::kPending);
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_15, 1), 4), "99");
  ClickCell(p, Row(kPA1_15 + 2, 1), 4);  // a selection change commits
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_FALSE(Backend().Boxes()[0].text.empty());
  EXPECT_EQ(p.editState, PrmEditState::kRejected);
  EXPECT_EQ(p.currentRow, Row(kPA1_15, 1));  // the selection did not move
  EXPECT_EQ(p.m_grid.GetRow(), Row(kPA1_15, 1));
  EXPECT_EQ(p.m_editValue.GetWindowText(), "99");
  EXPECT_EQ(fw::CWnd::GetFocus(), &p.m_editValue);
  EXPECT_EQ(Rec(kPA1_15).Value, 10);
  EXPECT_TRUE(Doc().hints.empty());
  EXPECT_FALSE(Doc().IsModified());

  // No click is needed before typing: the refusal left the focus in the edit field, and the new
  // text replaces the refused one.
  TypeValue(p, "25");
  ClickCell(p, Row(kPA1_15 + 2, 1), 4);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Rec(kPA1_15).Value, 25);
  EXPECT_EQ(Rec(kPA1_15).Edited, 1);
  ASSERT_EQ(Doc().hints.size(), 1u);
  // A hint names the parameter, the set and the kind of page the change came from: 1000 for a
  // group page, 10000 for the filtered one.
  EXPECT_EQ(Doc().hints[0], PrmChangeHint(kPA1_15, 0, 1000));
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_EQ(p.currentRow, Row(kPA1_15 + 2, 1));
  const Look l = Cell(p, Row(kPA1_15, 1), 4);  // repainted from the record
  EXPECT_EQ(l.text, "25");
  // The value is now edited and differs from its initial 10, so the cell has the colour of
  // modified values and bold text at once.
  EXPECT_EQ(l.fore, static_cast<std::int32_t>(gPrmCellColors[kPrmCellModified]));
  EXPECT_TRUE(l.bold);
}

// Every refused commit tells it: a click elsewhere, Enter, a page change,
// each with the same value still pending, raises the box again over a grid
// that draws (its redraw was off while the box stood), with the range.
TEST_F(PrmPagesTest, EveryRefusedCommitShowsTheErrorTextOverTheDrawnGrid) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  std::vector<bool> grid_drawn;
  // Runs while the box stands, which is the one moment when the state of the grid behind the box
  // can be seen. Each call adds an entry, so the vector ends with one entry per box.
  Backend().AnswerBoxes([&](const fw::MessageBoxRequest&) {
    grid_drawn.push_back(p.m_grid.GetProperty(g::kRedraw).ToBool());
    return fw::IDOK;
  });
  const int row = Row(kPA1_15, 1);
  ClickCell(p, row, 4);
  TypeValue(p, "99999");
  Key(fw::VK_RETURN);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  const std::string range = Doc().GetDataSet(0)->GetRangeText(kPA1_15);
  ASSERT_FALSE(range.empty());
  // The expected text is built from the range the data set gives, so the test follows the limits
  // of the parameter and does not repeat them.
  const std::string told = "設定値が範囲外です。\n設定範囲：" + range;
  EXPECT_EQ(Backend().Boxes()[0].text, told);
  EXPECT_EQ(Backend().Boxes()[0].type & fw::MB_ICONMASK, static_cast<fw::UINT>(fw::MB_ICONWARNING));

  // Each commit point again: one more box with the same text, and the cell
  // and the edit stay, the text selected.
  const struct {
    const char* commit;
    std::function<void()> run;
  } commits[] = {
      {"a click on another value", [&] { ClickCell(p, Row(kPA1_15 + 2, 1), 4); }},
      {"a click on a name", [&] { ClickCell(p, Row(kPA1_15 + 4, 1), 2); }},
      {"Enter", [&] { Key(fw::VK_RETURN); }},
      {"Enter once more", [&] { Key(fw::VK_RETURN); }},
      {"another page", [&] { EXPECT_FALSE(View().sheet.SetActivePage(1)); }},
  };
  // Starts at 1 for the box that Enter has raised above. Each step counts up inside its assertion,
  // so a commit without a box or with two of them fails at the step that caused it.
  std::size_t boxes = 1;
  for (const auto& c : commits) {
    SCOPED_TRACE(c.commit);
    c.run();
    ASSERT_EQ(Backend().Boxes().size(), ++boxes);
    EXPECT_EQ(Backend().Boxes().back().text, told);
    EXPECT_EQ(p.currentRow, row);
    EXPECT_EQ(p.m_grid.GetRow(), row);
    EXPECT_EQ(fw::CWnd::GetFocus(), &p.m_editValue);
    int start = -1, end = -1;
    p.m_editValue.GetSel(start, end);
    EXPECT_EQ(start, 0);
    // "99999" has five characters, so a selection from 0 to 5 covers the whole text and the next
    // key typed replaces it.
    EXPECT_EQ(end, 5);
    EXPECT_EQ(p.m_editValue.GetWindowText(), "99999");
    EXPECT_EQ(Cell(p, row, 4).text, "99999");
    EXPECT_EQ(Rec(kPA1_15).Value, 10);
  }

  // Another refused value has its box too; a good one commits without one.
  TypeValue(p, "0");
  ClickCell(p, Row(kPA1_15 + 2, 1), 4);
  ASSERT_EQ(Backend().Boxes().size(), ++boxes);
  EXPECT_EQ(Backend().Boxes().back().text, told);
  TypeValue(p, "25");
  ClickCell(p, Row(kPA1_15 + 2, 1), 4);
  EXPECT_EQ(Backend().Boxes().size(), boxes);
  EXPECT_EQ(Rec(kPA1_15).Value, 25);
  EXPECT_EQ(p.currentRow, Row(kPA1_15 + 2, 1));

  // The same value refused before, once the cell was left and taken again,
  // is told again.
  ClickCell(p, row, 4);
  TypeValue(p, "99999");
  ClickCell(p, Row(kPA1_15 + 2, 1), 4);
  EXPECT_EQ(Backend().Boxes().size(), ++boxes);
  // Eight boxes in all: the first Enter, the five commits of the table, the refused "0" and the
  // repeated "99999". The grid has to be drawing during each of them.
  EXPECT_EQ(grid_drawn, std::vector<bool>(boxes, true));
}

// A box's loop runs the page's posted work: a commit it reaches while the
// box stands (here the refresh of the default button) is the same refusal,
// with no second box over the first.
TEST_F(PrmPagesTest, ARefusedCommitHasOneBoxThoughItsLoopCommitsAgain) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  // `standing` counts the boxes open at this moment and `most` the highest number reached. A box
  // opened from within another would bring `most` to 2.
  int standing = 0, most = 0;
  Backend().AnswerBoxes([&](const fw::MessageBoxRequest&) {
    most = std::max(most, ++standing);
    // Only the outermost box posts the command. If a second box did open, its handler would
    // otherwise post again and the nesting would not end. The pump delivers the command while the
    // first box still stands.
    if (standing == 1) {
      p.PostMessage(fw::WM_COMMAND, mqd9::IDC_PRM_UPDATE);
      Session().Pump();
    }
    --standing;
    return fw::IDOK;
  });
  const int row = Row(kPA1_15, 1);
  ClickCell(p, row, 4);
  TypeValue(p, "99999");
  Key(fw::VK_RETURN);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  ClickCell(p, Row(kPA1_15 + 2, 1), 4);
  EXPECT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(p.currentRow, row);
  EXPECT_EQ(fw::CWnd::GetFocus(), &p.m_editValue);
  EXPECT_EQ(p.m_editValue.GetWindowText(), "99999");
  EXPECT_EQ(Rec(kPA1_15).Value, 10);
}

// The fault: a page that grew (a maximised window) kept its grid's columns:
// long item names stayed cut ("イージーチューニング：トルクレ") beside an
// empty strip after the last column.
TEST_F(PrmPagesTest, AWiderPageShowsTheItemNamesWholeAndTheLastColumnFillsTheGrid) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  COcxGrid& grid = p.m_grid;
  const auto columns = [&] {
    // The sum of all column widths in twips. It is compared with the client width: a larger sum
    // would mean that the columns run past the edge, a much smaller one that an empty strip
    // remains.
    std::int32_t sum = 0;
    for (int c = 0; c < grid.GetCols(); ++c) sum += grid.GetColWidth(c);
    return sum;
  };
  // The item and value columns' own widths (base units of 14 twips).
  constexpr std::int32_t kItemWidth = 170 * 14, kValueWidth = 110 * 14;
  const fw::CRect r = p.GetWindowRect();
  const auto size_page = [&](int width) {
    // SWP_NOMOVE and SWP_NOZORDER make the call ignore the position and the window handle, so only
    // the width changes. The check after the pump holds for every size: the columns must not be
    // wider than the grid.
    p.SetWindowPos(static_cast<fw::HWND>(0), 0, 0, width, r.Height(), fw::SWP_NOMOVE | fw::SWP_NOZORDER | fw::SWP_NOACTIVATE);
    Session().Pump();
    EXPECT_LE(columns(), grid.GetClientWidthTwips());
  };
  const std::int32_t names_at_first = grid.GetColWidth(2), last_at_first = grid.GetColWidth(grid.GetCols() - 1);
  size_page(r.Width() + 600);
  EXPECT_GT(grid.GetColWidth(2), kItemWidth) << "the names take what they need";
  EXPECT_GT(grid.GetColWidth(grid.GetCols() - 1), kValueWidth) << "the last column the rest";
  // Less than 100 twips may stay unused, which is under 7 pixels at 15 twips to a pixel.
  EXPECT_GT(columns(), grid.GetClientWidthTwips() - 100);
  // Back at the first width the columns must have their first widths again. Widths that only grew
  // would pass the checks above and fail here.
  size_page(r.Width());
  EXPECT_EQ(grid.GetColWidth(2), names_at_first);
  EXPECT_EQ(grid.GetColWidth(grid.GetCols() - 1), last_at_first);
}

// The second click stays in the same row and only changes the column. That is a commit point too,
// and the value must go to the set it was typed for, not to the one just clicked.
TEST_F(PrmPagesTest, AValueOfTheSecondSetGoesToThatSet) {
  Open(2);
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 5);
  EXPECT_EQ(p.currentSet, 1);
  TypeValue(p, "30");
  ClickCell(p, Row(kPA1_15, 1), 4);
  EXPECT_EQ(Rec(kPA1_15, 1).Value, 30);
  EXPECT_EQ(Rec(kPA1_15, 0).Value, 10);
  ASSERT_EQ(Doc().hints.size(), 1u);
  EXPECT_EQ(Doc().hints[0], PrmChangeHint(kPA1_15, 1, 1000));
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_15, 1), 5), "30");
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_15, 1), 4), "10");
  EXPECT_EQ(p.m_editValue.GetWindowText(), "10");
}

// Enter presses the page's default button, whose refresh commits the value first. 0 is below the
// minimum of 1 and is refused; 12 passes, and the state returns to kNone with the cell rewritten.
TEST_F(PrmPagesTest, EnterCommitsThroughThePagesRefreshAndARefusalKeepsTheValue) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  TypeValue(p, "0");  // below 1
  Key(fw::VK_RETURN);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(p.editState, PrmEditState::kRejected);
  EXPECT_EQ(Rec(kPA1_15).Value, 10);
  p.m_editValue.SetFocus();
  TypeValue(p, "12");
  Key(fw::VK_RETURN);
  EXPECT_EQ(Rec(kPA1_15).Value, 12);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(p.editState, PrmEditState::kNone);
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_15, 1), 4), "12");
}

TEST_F(PrmPagesTest, EscDropsThePendingValueAndKeepsTheWindow) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  TypeValue(p, "33");
  ASSERT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_15, 1), 4), "33");
  Key(fw::VK_ESCAPE);
  // Esc ends the pending value and not the window. The click that follows must find nothing to
  // commit, so the record stays at 10 and no hint appears.
  ASSERT_TRUE(View().m_hWnd);
  EXPECT_EQ(p.editState, PrmEditState::kNone);
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_15, 1), 4), "10");
  EXPECT_EQ(p.m_editValue.GetWindowText(), "10");
  ClickCell(p, Row(kPA1_15 + 1, 1), 4);
  EXPECT_EQ(Rec(kPA1_15).Value, 10);
  EXPECT_TRUE(Doc().hints.empty());
}

TEST_F(PrmPagesTest, SpinStepsWithinTheLimitsAndAroundZeroForSignedValues) {
  Open();
  // For this signed parameter the limits apply to the magnitude: with 10 and 100, valid values lie
  // from -100 to -10 and from 10 to 100. A step of 5 up from -10 would give -5, inside the gap, so
  // the spin goes on to 10.
  SPrdParaItem_Data& zz = Rec(kPA2_08);
  zz.Min = 10;
  zz.Max = 100;
  zz.Step = 5;
  struct Case {
    int n;
    const char* start;
    bool up;
    const char* shown;
    int beeps;
  } cases[] = {
      {kPA2_08, "-10", true, "10", 0},   // over the gap upwards
      {kPA2_08, "10", false, "-10", 0},  // and downwards
      {kPA2_08, "100", true, "100", 1},  // stops at the maximum
      {kPA2_08, "-100", false, "-100", 1},
      {kPA2_08, "50", true, "55", 0},
      {kPA2_08, "-50", false, "-55", 0},
  };
  View().sheet.SetActivePage(1);
  Session().Pump();
  CPrmChartEditPageBase& p2 = Page(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.up ? " up" : " down"));
    ClickCell(p2, Row(c.n, 100), 4);
    TypeValue(p2, c.start);
    const int beeps = Backend().Beeps();
    // The step starts from the text just typed, which is still pending, and not from the record.
    // Beeps are counted as a difference because the backend keeps counting through all the cases.
    fw::input::SpinStep(&p2.m_spin, c.up);
    Session().Pump();
    EXPECT_EQ(p2.m_editValue.GetWindowText(), c.shown);
    EXPECT_EQ(Backend().Beeps() - beeps, c.beeps);
    Key(fw::VK_ESCAPE);
  }
  // An unsigned value clamps at both ends; a number without a parameter only beeps.
  View().sheet.SetActivePage(0);
  Session().Pump();
  CPrmChartEditPageBase& p1 = Page(0);
  for (const auto& [start, up, shown, beeps] :
       {std::tuple{"40", true, "40", 1}, std::tuple{"1", false, "1", 1}, std::tuple{"20", true, "21", 0}}) {
    ClickCell(p1, Row(kPA1_15, 1), 4);
    TypeValue(p1, start);
    const int before = Backend().Beeps();
    fw::input::SpinStep(&p1.m_spin, up);
    Session().Pump();
    EXPECT_EQ(p1.m_editValue.GetWindowText(), shown) << start;
    EXPECT_EQ(Backend().Beeps() - before, beeps) << start;
    Key(fw::VK_ESCAPE);
  }
  // Attr 0 marks a number that has no parameter. The spin then has no limits to work with: it
  // beeps, leaves the text as it was and starts no pending value.
  Rec(kPA1_15).Attr = 0;
  ClickCell(p1, Row(kPA1_15, 1), 4);
  const std::string before_text = p1.m_editValue.GetWindowText();
  const int before = Backend().Beeps();
  fw::input::SpinStep(&p1.m_spin, true);
  Session().Pump();
  EXPECT_EQ(Backend().Beeps() - before, 1);
  EXPECT_EQ(p1.m_editValue.GetWindowText(), before_text);
  EXPECT_EQ(p1.editState, PrmEditState::kNone);
}

// A key pressed while the grid has the focus is either the start of a value or ignored. A digit
// moves the focus to the edit and replaces the text, so "5" typed next makes "35", which Enter
// commits. A letter such as Q leaves both text and state alone.
TEST_F(PrmPagesTest, TypingInTheGridStartsTheValueAndOtherKeysDoNothing) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  p.m_grid.SetFocus();
  Key('Q');
  EXPECT_EQ(p.m_editValue.GetWindowText(), "10");
  EXPECT_EQ(p.editState, PrmEditState::kNone);
  p.m_grid.SetFocus();
  Key(0x63);  // 3 of the numeric pad
  EXPECT_EQ(fw::CWnd::GetFocus(), &p.m_editValue);
  EXPECT_EQ(p.m_editValue.GetWindowText(), "3");
  EXPECT_EQ(p.editState, PrmEditState::kPending);
  fw::input::Type("5");
  Key(fw::VK_RETURN);
  EXPECT_EQ(Rec(kPA1_15).Value, 35);
}

TEST_F(PrmPagesTest, WheelMovesThreeRowsAndWrapsAtTheEnd) {
  Open();
  COcxGrid& gr = Page(0).m_grid;
  ASSERT_TRUE(gr.GetStyle() & fw::WS_VSCROLL);
  gr.SetFocus();
  fw::input::Wheel(&gr, -120);
  EXPECT_EQ(gr.GetTopRow(), 6);
  fw::input::Wheel(&gr, 120);
  // The second turn upwards finds the list at its top already, row 3 under the headings, and
  // leaves it there: the list does not wrap in that direction.
  fw::input::Wheel(&gr, 120);
  EXPECT_EQ(gr.GetTopRow(), 3);
  int guard = 0;
  int last = 3;
  // Turns on until the list is back at row 3 and keeps the last top row before that. At three rows
  // a turn 99 rows take about 33 turns, so the guard of 60 is reached only if the list never
  // wraps.
  do {
    last = gr.GetTopRow();
    fw::input::Wheel(&gr, -120);
  } while (gr.GetTopRow() != 3 && ++guard < 60);
  EXPECT_LT(guard, 60);
  EXPECT_GT(last, 90);  // it got to the end of the list first
}

// The document sends each change to the pages as a hint, and three answers are checked: an
// inactive page rewrites the one cell, the active page skips the hint, and a change of the decimal
// position refills the pages, since it alters how other values are written.
TEST_F(PrmPagesTest, HintsRewriteOneCellOfAnInactivePageAndTheDecimalPositionRefreshesAll) {
  Open();
  CPrmChartEditPageBase& p2 = Page(1);
  // Another page's change: page 2 is not active and shows it at once.
  ASSERT_EQ(Doc().ChangeValue(kPA2_08, 1234, 0, 1000), 0);
  EXPECT_EQ(Cell(p2, Row(kPA2_08, 100), 4).text, "1234");
  EXPECT_EQ(Cell(p2, Row(kPA2_08, 100), 4).fore, static_cast<std::int32_t>(gPrmCellColors[kPrmCellModified]));
  // The active page made its change itself and is left alone.
  EXPECT_EQ(Doc().ChangeValue(4, 1, 0, 1000), 0);
  // The record holds 1 by now, but the cell keeps "0". Tests that change a value through the
  // document on the active page therefore need RefreshGrid before they read its cell.
  EXPECT_EQ(Cell(Page(0), Row(4, 1), 4).text, "0");
  // The decimal position re-expresses the position values: every page refills.
  ASSERT_EQ(Doc().ChangeValue(kPA2_01, 2, 0, 1000), 0);
  Session().Pump();
  EXPECT_EQ(Cell(p2, Row(kPA2_08, 100), 4).text, Rec(kPA2_08).GetValueText(0));
  EXPECT_NE(Rec(kPA2_08).GetValueText(0).find('.'), std::string::npos);
}

// 41 is one above the maximum and 40 is the maximum itself. The sheet asks the page before it
// leaves: SetActivePage returns false and the index stays while the value is refused, and true
// once it could be written.
TEST_F(PrmPagesTest, LeavingAPageWithARefusedValueKeepsIt) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  TypeValue(p, "41");
  EXPECT_FALSE(View().sheet.SetActivePage(1));
  EXPECT_EQ(View().sheet.GetActiveIndex(), 0);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  TypeValue(p, "40");
  EXPECT_TRUE(View().sheet.SetActivePage(1));
  EXPECT_EQ(Rec(kPA1_15).Value, 40);
}

// InfoPane keeps the keys of the pictures it was asked for, in order. The last key must be that of
// the second cell, and the first cell's key may occur only once, so neither click asks twice.
TEST_F(PrmPagesTest, SelectingACellShowsItsPictureButAGroupPagesFirstSelection) {
  Open();
  std::snprintf(Rec(kPA1_15).PictureKey, sizeof Rec(kPA1_15).PictureKey, "PA1_15");
  std::snprintf(Rec(kPA1_15 + 1).PictureKey, sizeof Rec(kPA1_15 + 1).PictureKey, "PA1_16");
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  ClickCell(p, Row(kPA1_15 + 1, 1), 4);
  ASSERT_FALSE(InfoPane::keys.empty());
  EXPECT_EQ(InfoPane::keys.back(), "PA1_16");
  EXPECT_EQ(std::count(InfoPane::keys.begin(), InfoPane::keys.end(), "PA1_15"), 1);
  EXPECT_EQ(p.GetCurrentParam(), kPA1_15 + 1);
}

// ---- Copy, paste, initial values and comments

constexpr int kPA2_42 = 141, kPA2_44 = 143;  // signed positions, like kPA2_08

// The clipboard's text pasted at the page's current cell, as the view's Paste does.
void PasteText(CPrmChartEditPageBase& p, const std::string& text) {
  ASSERT_TRUE(srvUieClipboardSet(text.c_str()));
  // The command is posted, not sent: nothing is pasted until the caller pumps the session.
  p.PostMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_PASTE);
}

TEST_F(PrmPagesTest, CopyGivesTheShownTextsOfTheBlockAndTheMenuPastesThemOntoOtherRows) {
  Open(2);
  // Changed in both sets, so the two parameters form a block two columns wide in the changed list.
  // PA1_15 is in row 3, the header of PA2 in row 4 and PA2_10 (109) in row 5.
  ASSERT_EQ(Doc().ChangeValue(kPA1_15, 25, 0, 1000), 0);
  ASSERT_EQ(Doc().ChangeValue(kPA1_15, 30, 1, 1000), 0);
  ASSERT_EQ(Doc().ChangeValue(109, 1234, 0, 1000), 0);
  ASSERT_EQ(Doc().ChangeValue(109, -56, 1, 1000), 0);
  // The changed list: PA1_15, the header row of PA2, PA2_10; all three rows, both sets.
  CPrmChartEditPageFil& f = View().Filtered();
  View().ShowFilter(0, "changed");
  ASSERT_EQ(f.GetRowParam(4), 0);
  ClickCell(f, 3, 4);
  ClickCell(f, 5, 5, fw::MK_LBUTTON | fw::MK_SHIFT);
  ASSERT_EQ(std::tuple(f.selFirstRow, f.selLastRow, f.selFirstSet, f.selLastSet), std::tuple(3, 5, 0, 1));
  // Other text is put on the clipboard first, so that the comparison below can succeed only if the
  // copy replaced it.
  ASSERT_TRUE(srvUieClipboardSet("old"));
  f.m_grid.SetFocus();
  Key('C', fw::MK_CONTROL);
  // A tab separates the sets and CR LF ends each row. The header row has no values and gives an
  // empty line, which keeps the distance between the rows when the block is pasted.
  EXPECT_EQ(srvUieClipboardGet(), "25\t30\r\n\r\n1234\t-56\r\n");

  // A right click on the grid opens the menu at the click; its paste, on page 2.
  ShowSheet(1);
  CPrmChartEditPageBase& p2 = Page(1);
  ClickCell(p2, Row(kPA2_42, 100), 4);
  std::vector<std::tuple<fw::UINT, std::string, bool>> items;
  fw::CPoint at;
  // The menu does not open on a screen: this handler stands in for the user, notes the entries and
  // the position, and returns the chosen command. Returning 0, as further down, chooses nothing.
  Backend().OnTrackPopupMenu([&](const fw::MenuTrackRequest& r) {
    for (const auto& item : r.menu->Items()) items.emplace_back(item.id, item.text, (item.flags & fw::MF_GRAYED) != 0);
    at = r.pt;
    return static_cast<fw::UINT>(mqd9::ID_PRM_PAGE_PASTE);
  });
  const fw::CPoint click(30, 40);
  // The right click leaves the current cell where it was, so the paste starts at PA2_42. The first
  // line goes to 141, the empty second line skips 142 and the third goes to 143.
  fw::input::RightClick(&p2.m_grid, click);
  Session().Pump();
  const std::vector<std::tuple<fw::UINT, std::string, bool>> menu{{1019, "ｺﾋﾟｰ(&C)", false},
                                                                  {1020, "貼り付け(&P)", false},
                                                                  {0, "", false},
                                                                  {1008, "初期値(&I)", false}};
  EXPECT_EQ(items, menu);
  EXPECT_TRUE(Backend().Boxes().empty());
  const fw::CRect grid = p2.m_grid.GetWindowRect();
  EXPECT_EQ(at, fw::CPoint(grid.left + click.x, grid.top + click.y));
  EXPECT_EQ(Rec(kPA2_42, 0).Value, 25);
  EXPECT_EQ(Rec(kPA2_42, 1).Value, 30);
  EXPECT_EQ(Rec(kPA2_42 + 1, 0).Value, Rec(kPA2_42 + 1, 0).Initial);  // the empty line
  EXPECT_EQ(Rec(kPA2_44, 0).Value, 1234);
  EXPECT_EQ(Rec(kPA2_44, 1).Value, -56);
  EXPECT_EQ(Rec(kPA2_44, 1).Edited, 1);
  // Written as typed values are: hints, the document modified, the cells
  // refreshed and the block painted as the selection.
  const std::vector<fw::LPARAM> tail(Doc().hints.end() - 4, Doc().hints.end());
  EXPECT_EQ(tail, (std::vector<fw::LPARAM>{PrmChangeHint(kPA2_42, 0, 1000), PrmChangeHint(kPA2_42, 1, 1000),
                                           PrmChangeHint(kPA2_44, 0, 1000), PrmChangeHint(kPA2_44, 1, 1000)}));
  EXPECT_TRUE(Doc().IsModified());
  // The empty line counts as a row of the pasted block although nothing is written to it.
  EXPECT_EQ(p2.pastedRows, 3);
  EXPECT_EQ(p2.pastedCols, 2);
  EXPECT_EQ(p2.m_editValue.GetWindowText(), "25");
  EXPECT_EQ(p2.editState, PrmEditState::kNone);
  const Look pasted = Cell(p2, Row(kPA2_44, 100), 5);
  EXPECT_EQ(pasted.text, "-56");
  EXPECT_EQ(pasted.back, p2.backColorSel);
  EXPECT_NE(Cell(p2, Row(kPA2_44 + 1, 100), 5).back, p2.backColorSel);

  // On a row without a parameter the menu's initial value is grayed.
  View().ShowFilter(0, "changed");
  ClickCell(f, 4, 4);
  items.clear();
  Backend().OnTrackPopupMenu([&](const fw::MenuTrackRequest& r) {
    for (const auto& item : r.menu->Items()) items.emplace_back(item.id, item.text, (item.flags & fw::MF_GRAYED) != 0);
    return 0u;
  });
  fw::input::RightClick(&f.m_grid, click);
  Session().Pump();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_TRUE(std::get<2>(items[3]));
}

// A paste is checked as a whole before its first value is written. Each case therefore compares
// every value of both sets with the state before, as well as the hints and the modified flag, and
// not just the cells under the block.
TEST_F(PrmPagesTest, APasteThatDoesNotFitOrHoldsABadValueWritesNothing) {
  Open(2);
  ASSERT_EQ(Doc().ChangeValue(5, 64, 0, 1000), 0);  // the changed list: PA1_05, a header, PA2_10
  ASSERT_EQ(Doc().ChangeValue(109, 5, 1, 1000), 0);
  // The two changes above have set the flag. It is cleared so that a paste which wrongly marks the
  // document as modified can be seen.
  Doc().SetModifiedFlag(false);
  const char* const out_of_range = "設定範囲外の設定値がクリップボートに含まれています。";
  const char* const bad_block = "範囲選択が不正です。";
  struct Case {
    const char* what;
    int page;  // -1 the filtered page
    int row, col;
    const char* text;
    const char* box;  // nullptr: none
  } cases[] = {
      {"a line with another field count", 0, Row(kPA1_15, 1), 4, "1\r\n2\t3\r\n", out_of_range},
      {"a short line across an empty one", 0, Row(kPA1_15, 1), 4, "1\t2\r\n\r\n3\r\n", out_of_range},
      {"two columns from the last set", 0, Row(kPA1_15, 1), 5, "1\t2\r\n", bad_block},
      {"below the last row", 0, Row(98, 1), 4, "1\r\n2\r\n3\r\n", bad_block},
      {"one value out of range", 0, Row(kPA1_15, 1), 4, "20\t20\r\n21\t99\r\n", out_of_range},
      {"not a number", 0, Row(kPA1_15, 1), 4, "12a\r\n", out_of_range},
      {"an empty clipboard", 0, Row(kPA1_15, 1), 4, "", nullptr},
      {"a row without a parameter", -1, 4, 4, "1\t2\r\n", nullptr},
  };
  const auto values = [this] {
    std::vector<double> v;
    for (int k = 0; k < 2; ++k)
      for (int n = 1; n <= kPrdParaCount; ++n) v.push_back(Rec(n, k).Value);
    return v;
  };
  const std::vector<double> before = values();
  const std::size_t hints = Doc().hints.size();
  // Some cases turn on the edge of the page. From column 5, the last of two sets, two fields would
  // need a column 6. From parameter 98 three lines would need parameter 100, but the page ends at
  // 99. With "20, 20, 21, 99" the refused value also keeps the valid 20s from being written. An
  // empty clipboard or a header row ends without a box.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backend().ClearBoxes();
    if (c.page < 0) View().ShowFilter(0, "changed");
    CPrmChartEditPageBase& p = c.page < 0 ? static_cast<CPrmChartEditPageBase&>(View().Filtered()) : Page(c.page);
    ClickCell(p, c.row, c.col);
    PasteText(p, c.text);
    Session().Pump();
    if (c.box) {
      ASSERT_EQ(Backend().Boxes().size(), 1u);
      EXPECT_EQ(Backend().Boxes()[0].text, c.box);
    } else {
      EXPECT_TRUE(Backend().Boxes().empty());
    }
    EXPECT_EQ(values(), before);
    EXPECT_EQ(Doc().hints.size(), hints);
    EXPECT_FALSE(Doc().IsModified());
  }
}

TEST_F(PrmPagesTest, APastedDecimalPositionGoesLastAndReachesThePositionValuesOfEveryPage) {
  Open();
  View().sheet.SetActivePage(1);
  Session().Pump();
  CPrmChartEditPageBase& p2 = Page(1);
  // PA2_01 to PA2_08: with the decimal position written first, the position
  // value would no longer fit its re-expressed limits.
  ClickCell(p2, Row(kPA2_01, 100), 4);
  // The eight lines go to PA2_01 to PA2_08: 2 is the new decimal position and 1000000000 the
  // position value. The hint of the decimal position being the last one shows that it was written
  // after the others, though it is the first line.
  PasteText(p2, "2\r\n0\r\n500.00\r\n50.00\r\n0\r\n0\r\n0\r\n1000000000\r\n");
  Session().Pump();
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(Rec(kPA2_01).Value, 2);
  EXPECT_EQ(Rec(kPA2_08).Value, 1000000000);
  EXPECT_EQ(PrdParaAttrDecimals(Rec(kPA2_08).Attr), 2);
  EXPECT_EQ(Doc().hints.back(), PrmChangeHint(kPA2_01, 0, 1000));
  EXPECT_TRUE(Doc().IsModified());
  // Page 1's position value shows the decimals once the page is shown again.
  constexpr int kPA1_32 = 32;
  EXPECT_EQ(PrdParaAttrDecimals(Rec(kPA1_32).Attr), 2);
  View().sheet.SetActivePage(0);
  Session().Pump();
  EXPECT_EQ(Cell(Page(0), Row(kPA1_32, 1), 4).text, Rec(kPA1_32).GetValueText(0));
  EXPECT_NE(Cell(Page(0), Row(kPA1_32, 1), 4).text.find('.'), std::string::npos);

  // The initial value of the decimal position takes the decimals back, on the page too.
  View().sheet.SetActivePage(1);
  Session().Pump();
  // Sets the decimal position back through the button. Its value returns to 0, and the cell of
  // PA2_08 has to lose its decimal point without a further refresh by the test.
  ClickCell(p2, Row(kPA2_01, 100), 4);
  fw::input::Click(&p2, mqd9::IDC_PRM_INITIAL);
  Session().Pump();
  EXPECT_EQ(Rec(kPA2_01).Value, 0);
  EXPECT_EQ(PrdParaAttrDecimals(Rec(kPA2_08).Attr), 0);
  EXPECT_EQ(Cell(p2, Row(kPA2_08, 100), 4).text, Rec(kPA2_08).GetValueText(0));
  EXPECT_EQ(Cell(p2, Row(kPA2_08, 100), 4).text.find('.'), std::string::npos);
}

TEST_F(PrmPagesTest, InitialValuesResetTheBlockAndLeaveTheCurrentCellPending) {
  Open(2);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(Doc().ChangeValue(kPA1_15, 20 + k, k, 1000), 0);
    ASSERT_EQ(Doc().ChangeValue(kPA1_15 + 1, 5 + k, k, 1000), 0);
  }
  ASSERT_EQ(Doc().ChangeValue(kPA1_15 + 2, 1, 0, 1000), 0);  // outside the block
  Doc().SetModifiedFlag(false);
  CPrmChartEditPageBase& p = Page(0);
  // The changes above carry the hint of a group page, which the active page leaves to itself, so
  // the page is refreshed by hand before the block is selected.
  p.RefreshGrid();
  ClickCell(p, Row(kPA1_15, 1), 4);
  ClickCell(p, Row(kPA1_15 + 1, 1), 5, fw::MK_LBUTTON | fw::MK_SHIFT);
  const std::size_t hints = Doc().hints.size();
  fw::input::Click(&p, mqd9::IDC_PRM_INITIAL);
  Session().Pump();
  for (int k = 0; k < 2; ++k)
    for (const int n : {kPA1_15, kPA1_15 + 1}) {
      EXPECT_EQ(Rec(n, k).Value, Rec(n, k).Initial) << n << " " << k;
      const Look l = Cell(p, Row(n, 1), 4 + k);
      EXPECT_EQ(l.text, Rec(n, k).GetValueText(0));
      EXPECT_EQ(l.back, p.backColorSel);
      EXPECT_FALSE(l.bold);
    }
  EXPECT_EQ(Rec(kPA1_15 + 2).Value, 1);
  EXPECT_TRUE(Doc().IsModified());
  // Two rows by two sets give four hints. The fifth comes from the current cell, which is set a
  // second time and then waits as a pending value; its commit by the click below adds the sixth.
  EXPECT_EQ(Doc().hints.size(), hints + 5);  // the block, and the current cell once more
  // The current cell's initial value waits for a commit point.
  EXPECT_EQ(p.editState, PrmEditState::kPending);
  EXPECT_EQ(p.m_editValue.GetWindowText(), "10");
  ClickCell(p, Row(kPA1_15 + 3, 1), 4);
  EXPECT_EQ(p.editState, PrmEditState::kNone);
  EXPECT_EQ(Doc().hints.size(), hints + 6);
  EXPECT_EQ(Doc().hints.back(), PrmChangeHint(kPA1_15, 0, 1000));
}

// A pasted comment passes through three steps: lone line ends become CR LF, text that no longer
// fits is cut between characters, and the result goes to the record and the edit alike. A file
// written and read back must give the same bytes.
TEST_F(PrmPagesTest, ACommentGetsCrLfIsCutAtACharacterAndComesBackFromTheFile) {
  Open();
  CPrmChartEditPageBase& p = Page(0);
  ClickCell(p, Row(kPA1_15, 1), 4);
  // A lone CR and a lone LF, then 253 double-byte characters: 511 bytes as
  // pasted, 513 with the line ends, so the last character does not fit.
  std::string kanji;
  for (int i = 0; i < 253; ++i) kanji += "漢";
  ASSERT_TRUE(srvUieClipboardSet(("x\ry\nz" + kanji).c_str()));
  p.m_editComment.SetFocus();
  // 0x16 is the control character that Ctrl+V produces ('V' is 0x56, and 0x56 & 0x1F is 0x16). It
  // is sent with the key, as a keyboard would do.
  fw::input::KeyDownChar('V', 0x16, fw::MK_CONTROL);
  fw::input::KeyUp('V', fw::MK_CONTROL);
  Session().Pump();
  // x, y, z and two CR LF pairs take 7 bytes and the 252 characters kept take 504, which makes
  // 511. The last character goes as a whole, both its bytes.
  const std::string stored = "x\r\ny\r\nz" + kanji.substr(0, kanji.size() - 2);
  EXPECT_EQ(PrdGetText(Rec(kPA1_15).Comment), stored);
  EXPECT_EQ(p.m_editComment.GetWindowText(), stored);
  int start = 0, end = 0;
  p.m_editComment.GetSel(start, end);
  EXPECT_EQ(end, static_cast<int>(stored.size()));  // the caret at the end, where the paste left it
  EXPECT_TRUE(Doc().IsModified());
  // The default button refreshes: the cell turns yellow once it is left.
  fw::input::Click(&p, mqd9::IDC_PRM_UPDATE);
  Session().Pump();
  ClickCell(p, Row(kPA1_15 + 1, 1), 4);
  EXPECT_EQ(Cell(p, Row(kPA1_15, 1), 4).back, 0x80FFFF);

  const std::string path = Path("comment.V9P");
  ASSERT_EQ(Doc().GetDataSet(0)->WriteFile(path.c_str()), 0);
  // A fresh data set reads the file, so the comment compared below can only have come from there.
  CPrmNewDataSet back;
  ASSERT_EQ(back.ReadFile(path.c_str()), 0);
  EXPECT_EQ(PrdGetText(back.GetParam(kPA1_15).Comment), stored);
}

// ---- The filtered page

TEST_F(PrmPagesTest, ChangedListHasAHeaderRowWhereANewGroupBegins) {
  Open();
  // A new document has nothing changed, not even the option terminals that
  // its amplifier does not have.
  CPrmChartEditPageFil& f = View().Filtered();
  View().ShowFilter(0, "初期値から変更されたパラメータ");
  // Only the three heading rows are left, and with no parameter to work on the controls of the
  // page are disabled.
  EXPECT_EQ(f.m_grid.GetRows(), 3);
  for (fw::CWnd* w : {static_cast<fw::CWnd*>(&f.m_editValue), static_cast<fw::CWnd*>(&f.m_spin),
                      static_cast<fw::CWnd*>(&f.m_btnInitial), static_cast<fw::CWnd*>(&f.m_editComment),
                      static_cast<fw::CWnd*>(&f.m_grid)})
    EXPECT_FALSE(w->IsWindowEnabled());
  EXPECT_EQ(View().filter.m_tab.GetItemText(0), "初期値から変更されたパラメータ");

  ASSERT_EQ(Doc().ChangeValue(5, 64, 0, 1000), 0);
  ASSERT_EQ(Doc().ChangeValue(109, Rec(109).Initial + 1, 0, 1000), 0);
  View().ShowFilter(0, "changed");
  // Three heading rows, two parameters and one header row. The header stands where the group
  // changes, so the list begins with PA1_05 itself and PA2 has a row before its first entry.
  ASSERT_EQ(f.m_grid.GetRows(), 6);
  EXPECT_EQ(f.GetRowParam(3), 5);
  EXPECT_EQ(f.m_grid.GetTextMatrix(3, 0), "05");
  EXPECT_EQ(f.GetRowParam(4), 0);
  EXPECT_EQ(f.m_grid.GetTextMatrix(4, 0), "PA2");
  EXPECT_EQ(f.GetRowParam(5), 109);
  EXPECT_EQ(f.m_grid.GetTextMatrix(5, 0), "10");
  EXPECT_TRUE(f.m_grid.IsWindowEnabled());

  // Back to its initial value, from the list itself: listed until the list is rebuilt.
  ClickCell(f, 5, 4);
  // GetValueText(4) is the text of the initial value. Typing it makes the parameter unchanged
  // again, but the commit does not rebuild the list, so the rows do not shift under the user.
  TypeValue(f, Rec(109).GetValueText(4));
  ClickCell(f, 3, 4);
  EXPECT_EQ(Doc().hints.back(), PrmChangeHint(109, 0, 10000));
  EXPECT_EQ(f.m_grid.GetRows(), 6);
  // The group page learns of it when it is refreshed.
  EXPECT_NE(Cell(Page(1), Row(109, 100), 4).text, Rec(109).GetValueText(0));
  Page(1).RefreshGrid();
  EXPECT_EQ(Cell(Page(1), Row(109, 100), 4).text, Rec(109).GetValueText(0));
  // Sent, not posted, so the list is rebuilt when the call returns. PA2_10 no longer matches, its
  // header goes with it, and three heading rows and one parameter are left.
  f.SendMessage(fw::WM_COMMAND, mqd9::ID_PRM_PAGE_REFRESH);
  EXPECT_EQ(f.m_grid.GetRows(), 4);
}

// The longest list: three heading rows, 7 * 99 = 693 parameters and 6 headers, as the first group
// has none. That makes 702 rows, the last of them row 701, and puts the header of PA2 at 3 + 99 =
// 102.
TEST_F(PrmPagesTest, AFilterMatchingEveryParameterListsAllSevenGroupsWithTheirHeaders) {
  Settings("Scp=1\n");
  Open();
  // A filter other than 0 lists the parameters whose GroupMask has its bit, so setting 16 in each
  // record makes the filter 16 match them all.
  for (int n = 1; n <= kPrdParaCount; ++n) Rec(n).GroupMask |= 16;
  CPrmChartEditPageFil& f = View().Filtered();
  View().ShowFilter(16, "all");
  ASSERT_EQ(f.m_grid.GetRows(), 3 + 693 + 6);
  EXPECT_EQ(f.GetRowParam(3), 1);
  EXPECT_EQ(f.m_grid.GetTextMatrix(3 + 99, 0), "PA2");
  EXPECT_EQ(f.GetRowParam(701), 693);
  EXPECT_EQ(f.m_grid.GetTextMatrix(701, 0), "99");
  // The heading names the group at the top of the list.
  f.m_grid.SetTopRow(150);
  EXPECT_EQ(f.m_grid.GetTextMatrix(1, 0), "PA2");
  f.m_grid.SetTopRow(3);
  EXPECT_EQ(f.m_grid.GetTextMatrix(1, 0), "PA1");
  // The last row edits its parameter like any other.
  ClickCell(f, 701, 4);
  EXPECT_EQ(f.GetCurrentParam(), 693);
  // One of the limits is valid in any case. The one that differs from the initial value is taken,
  // so that the commit is a real change.
  const double v = Rec(693).Initial == Rec(693).Max ? Rec(693).Min : Rec(693).Max;
  // A copy of the record, used only to write the value with the decimals and padding of the
  // parameter. The live record must not change before the commit.
  SPrdParaItem_Data probe = Rec(693);
  probe.Value = v;
  TypeValue(f, probe.GetValueText(0));
  ClickCell(f, 700, 4);
  EXPECT_EQ(Rec(693).Value, v);
  EXPECT_EQ(Doc().hints.back(), PrmChangeHint(693, 0, 10000));
}

TEST_F(PrmPagesTest, TheContainerPlacesItsPageUnderItsTab) {
  Open();
  View().filter.MoveWindow(0, 0, 600, 400);
  const fw::CRect tab = View().filter.m_tab.GetWindowRect();
  fw::CRect page = View().Filtered().GetWindowRect();
  // GetWindowRect gives screen coordinates. They are turned into those of the container, so that
  // the expected margins do not depend on where the window stands: 5 at both sides, 21 above for
  // the tab and 4 below.
  View().filter.ScreenToClient(&page);
  EXPECT_EQ(tab.Width(), 600);
  EXPECT_EQ(tab.Height(), 400);
  EXPECT_EQ(page, fw::CRect(5, 21, 595, 396));
}

TEST_F(PrmPagesTest, CtrlTabAndCtrlPageKeysOnTheFilteredPageDoNothing) {
  Open();
  // The list must be longer than the grid shows. With a short one the top row would stay at 3
  // whether or not a key was handled.
  for (int n = 1; n <= kPrdParaShownCount; ++n) Rec(n).GroupMask |= 16;
  View().ShowFilter(16, "all");
  COcxGrid& gr = View().Filtered().m_grid;
  gr.SetFocus();
  for (const fw::UINT vk : {fw::VK_NEXT, fw::VK_TAB, fw::VK_NEXT, fw::VK_PRIOR}) {
    fw::input::KeyDown(vk, fw::MK_CONTROL);
    fw::input::KeyUp(vk, fw::MK_CONTROL);
    Session().Pump();
    EXPECT_EQ(gr.GetTopRow(), 3) << vk;
    EXPECT_EQ(fw::CWnd::GetFocus(), &gr) << vk;
  }
  fw::input::Key(fw::VK_NEXT);  // without Ctrl the grid pages down
  EXPECT_GT(gr.GetTopRow(), 3);
}

// ---- Page 1's calculators

constexpr int kPA1_06 = 6, kPA1_07 = 7, kPA1_78 = 78;

TEST_F(PrmPagesTest, TheGearWritesItsTermsAndStepCodeAsEditsThatASendOfTheChangesCarries) {
  Open();
  auto& p = static_cast<CPrmChartEditPage1&>(Page(0));
  ClickCell(p, Row(kPA1_15, 1), 4);
  // The handler has to be registered before the click on the gear button, because the dialog is
  // modal and its handler runs within that click.
  Backend().OnModal(mqd9::IDD_GEAR_CALC, [&](fw::CWnd& d) {
    fw::input::Click(&d, mqd9::IDC_GEAR_STEP_1 + 3);  // lead 20, 24 bits, 0.001 mm
    fw::input::Click(&d, fw::IDOK);
  });
  fw::input::Click(&p, mqd9::IDC_PRM_GEAR);
  Session().Pump();
  // 24 bits give 16777216 pulses a turn, and a lead of 20 mm in steps of 0.001 mm gives 20000
  // units a turn. Both divided by their common factor 32 are 524288 and 625. The three decimals of
  // the step become the value 3 of PA2_01.
  EXPECT_EQ(Rec(kPA1_06).Value, 524288);
  EXPECT_EQ(Rec(kPA1_07).Value, 625);
  EXPECT_EQ(Rec(kPA2_01).Value, 3);
  EXPECT_EQ(Rec(kPA2_01).Flag, 1);
  for (int n : {kPA1_06, kPA1_07, kPA2_01}) EXPECT_EQ(Rec(n).Edited, 1) << n;
  EXPECT_EQ(Doc().hints, (std::vector<fw::LPARAM>{PrmChangeHint(kPA1_06, 0, 1000), PrmChangeHint(kPA1_07, 0, 1000),
                                                  PrmChangeHint(kPA2_01, 0, 1000)}));
  EXPECT_TRUE(Doc().IsModified());
  // The page scrolls to the terms it wrote, but the current cell stays where the user had it.
  EXPECT_EQ(p.m_grid.GetTopRow(), Row(kPA1_06, 1));
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_07, 1), 4), "625");
  EXPECT_EQ(p.currentRow, Row(kPA1_15, 1));
  EXPECT_EQ(p.ready, 1);
  EXPECT_TRUE(Backend().Boxes().empty());

  RunDialogs();
  ASSERT_EQ(Doc().GetDataSet(0)->WriteAmp(1, false), 0);
  emu::AmpState amp = Amp().State();
  // Read from the emulated amplifier and not from the data set, so the values must really have
  // been sent. A parameter the amplifier does not know gives -1 and fails.
  EXPECT_EQ(emu::ParamValue(amp, kPA2_01).value_or(-1), 3);
  EXPECT_EQ(emu::ParamValue(amp, kPA1_06).value_or(-1), 524288);
  EXPECT_EQ(emu::ParamValue(amp, kPA1_07).value_or(-1), 625);
}

// Page 1 has its calculators and the context menu of every page: what the
// gear wrote is copied, reset by the menu and pasted back.
TEST_F(PrmPagesTest, OnPageOneTheMenuResetsAndPastesBackWhatTheGearWrote) {
  Open();
  auto& p = static_cast<CPrmChartEditPage1&>(Page(0));
  ClickCell(p, Row(kPA1_15, 1), 4);
  Backend().OnModal(mqd9::IDD_GEAR_CALC, [&](fw::CWnd& d) {
    fw::input::Click(&d, mqd9::IDC_GEAR_STEP_1 + 3);
    fw::input::Click(&d, fw::IDOK);
  });
  fw::input::Click(&p, mqd9::IDC_PRM_GEAR);
  Session().Pump();
  ASSERT_EQ(Rec(kPA1_06).Value, 524288);
  ClickCell(p, Row(kPA1_06, 1), 4);
  ClickCell(p, Row(kPA1_07, 1), 4, fw::MK_LBUTTON | fw::MK_SHIFT);
  p.m_grid.SetFocus();
  Key('C', fw::MK_CONTROL);
  EXPECT_EQ(srvUieClipboardGet(), "524288\r\n625\r\n");

  const auto choose = [&](fw::UINT id) {
    // The id is captured by value because the backend keeps the handler after this lambda has
    // returned.
    Backend().OnTrackPopupMenu([id](const fw::MenuTrackRequest&) { return id; });
    fw::input::RightClick(&p.m_grid, fw::CPoint(30, 40));
    Session().Pump();
  };
  choose(mqd9::ID_PRM_PAGE_INITIAL);
  EXPECT_EQ(Rec(kPA1_06).Value, Rec(kPA1_06).Initial);
  EXPECT_EQ(Rec(kPA1_07).Value, Rec(kPA1_07).Initial);
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_07, 1), 4), Rec(kPA1_07).GetValueText(0));
  EXPECT_EQ(p.editState, PrmEditState::kPending);
  // The reset keeps the current cell and the block where the user had them.
  EXPECT_EQ(std::tuple(p.m_grid.GetRow(), p.m_grid.GetRowSel()), std::tuple(Row(kPA1_06, 1), Row(kPA1_07, 1)));

  // At this moment the initial value of PA1_06 is still pending. The paste goes over it: the
  // pasted value stands in record and edit, and nothing stays pending that a later click could
  // commit.
  choose(mqd9::ID_PRM_PAGE_PASTE);
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(Rec(kPA1_06).Value, 524288);
  EXPECT_EQ(Rec(kPA1_07).Value, 625);
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_07, 1), 4), "625");
  EXPECT_EQ(p.editState, PrmEditState::kNone);
  EXPECT_EQ(p.m_editValue.GetWindowText(), "524288");
}

// Column 5 belongs to set 1, so the dialog opens on the second calculator. The tab chosen there is
// kept although the dialog was cancelled, and the first calculator still has its tab 0. No value
// and no hint comes from the cancelled dialog.
TEST_F(PrmPagesTest, EachColumnKeepsItsOwnGearCalculatorAndACancelledOneChangesNothing) {
  Open(2);
  auto& p = static_cast<CPrmChartEditPage1&>(Page(0));
  ClickCell(p, Row(kPA1_15, 1), 5);
  Backend().OnModal(mqd9::IDD_GEAR_CALC, [&](fw::CWnd& d) {
    fw::input::SelectTab(d.GetDlgItem(mqd9::IDC_GEAR_TABS), kUieAbTable);
    fw::input::Click(&d, fw::IDCANCEL);
  });
  fw::input::Click(&p, mqd9::IDC_PRM_GEAR);
  Session().Pump();
  EXPECT_TRUE(Doc().hints.empty());
  EXPECT_FALSE(Doc().IsModified());
  ASSERT_EQ(p.m_calculators.size(), 2u);
  EXPECT_EQ(p.m_calculators[1]->m_nTab, kUieAbTable);
  EXPECT_EQ(p.m_calculators[0]->m_nTab, 0);
  EXPECT_EQ(p.ready, 1);
}

TEST_F(PrmPagesTest, TheGearButtonNeedsADenominatorWithALimit) {
  Open();
  auto& p = Page(0);
  EXPECT_TRUE(p.GetDlgItem(mqd9::IDC_PRM_GEAR)->IsWindowEnabled());
  // A maximum of 0 leaves no valid denominator, so the calculator could not write its result. The
  // button learns of it at the next refresh of the page.
  Rec(kPA1_07).Max = 0;
  p.RefreshGrid();
  EXPECT_FALSE(p.GetDlgItem(mqd9::IDC_PRM_GEAR)->IsWindowEnabled());
}

TEST_F(PrmPagesTest, VibrationSuppressionWritesTheFourStagesAndARefusedValueStaysPending) {
  Open();
  auto& p = Page(0);
  // Fills in the first two fields and accepts the dialog. The focus is moved to each field before
  // its text is set, so the dialog sees the first field left before the second is entered.
  auto run = [&](const char* fa0) {
    Backend().OnModal(mqd9::IDD_VIBSUP_CALC, [&](fw::CWnd& d) {
      fw::input::SetFocus(d.GetDlgItem(mqd9::IDC_VIBSUP_FIRST));
      d.GetDlgItem(mqd9::IDC_VIBSUP_FIRST)->SetWindowText(fa0);
      fw::input::SetFocus(d.GetDlgItem(mqd9::IDC_VIBSUP_FIRST + 1));
      d.GetDlgItem(mqd9::IDC_VIBSUP_FIRST + 1)->SetWindowText("10");
      fw::input::Command(&d, fw::IDOK);
    });
    fw::input::Click(&p, mqd9::IDC_PRM_VIBSUP);
    Session().Pump();
  };
  run("120.5");
  EXPECT_EQ(Rec(kPA1_78).Value, 120.5);
  EXPECT_EQ(Rec(kPA1_78 + 1).Value, 10);
  // Eight parameters, 78 to 85, are written and marked as edited, although only the first two
  // fields were filled in.
  for (int n = kPA1_78; n <= kPA1_78 + 7; ++n) EXPECT_EQ(Rec(n).Edited, 1) << n;
  EXPECT_EQ(Doc().hints.size(), 8u);
  EXPECT_EQ(p.m_grid.GetTopRow(), Row(kPA1_78, 1));
  EXPECT_TRUE(Backend().Boxes().empty());

  // A frequency the amplifier's limit refuses: its status box, the value left
  // pending in its cell, and nothing after it written.
  Rec(kPA1_78).Max = 200.0;
  // The first run has set this mark. It is cleared so that a write to the second parameter after
  // the refusal of the first would show.
  Rec(kPA1_78 + 1).Edited = 0;
  run("250.0");
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Rec(kPA1_78).Value, 120.5);
  EXPECT_EQ(Rec(kPA1_78 + 1).Edited, 0);
  // The refused result is left as if the user had typed it: 250.0 stands in the cell of PA1_78,
  // which is now the current one, while the record keeps 120.5. The user can correct it there or
  // drop it.
  EXPECT_EQ(p.editState, PrmEditState::kRejected);
  EXPECT_EQ(p.currentRow, Row(kPA1_78, 1));
  EXPECT_EQ(p.m_grid.GetTextMatrix(Row(kPA1_78, 1), 4), "250.0");
  EXPECT_EQ(p.ready, 1);
}

}  // namespace
