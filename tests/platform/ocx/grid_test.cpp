// The grid control as its users drive it: by dispatch id in a dialog that
// sinks its events. Event order for a program's and a person's moves, the
// current-cell members, geometry under scrolling, merging, Redraw, refusals,
// keys, the wheel and the scroll bars, and what a paint draws.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/ocx/grid.h"
#include "tests/platform/fw/resources_fixture.h"

namespace {

using namespace fw;
using namespace ocx::grid;
namespace st = win::style;
using K = win::ControlKind;

// The template is registered under the first id and the owner is created from it. The second id
// must be the same in the template, in MapEvent and in GetDlgItem, or the owner hears nothing from
// the grid.
constexpr int kGridDlg = 7100, kGridId = 1029;
// At() and the geometry tests multiply by these, so they hold only while rows and columns keep
// their default sizes. The centre of cell (4, 2) is x = 2 * 64 + 32 = 160, y = 4 * 16 + 8 = 72.
constexpr int kRowPx = 16, kColPx = 64;  // the default sizes at 96 pixels per inch

// A dialog that writes the name of each mapped event to a log in the order the events arrive, so
// that a test can compare whole sequences. It can also take a key or the wheel away from the grid,
// through swallow and on_wheel.
class GridOwner : public CDialog {
 public:
  GridOwner() : CDialog(kGridDlg) {
    const struct {
      DISPID id;
      const char* name;
    } events[] = {{kClickEvent, "Click"},         {kKeyDownEvent, "KeyDown"},     {kKeyUpEvent, "KeyUp"},
                  {kMouseDownEvent, "MouseDown"}, {kMouseMoveEvent, "MouseMove"}, {kMouseUpEvent, "MouseUp"},
                  {kSelChangeEvent, "SelChange"}, {kRowColChangeEvent, "RowColChange"},
                  {kLeaveCellEvent, "LeaveCell"}, {kScrollEvent, "Scroll"}};
    for (const auto& e : events) {
      // Copied out of the table because the handler runs long after this constructor has returned
      // and its local array is gone; the lambda captures both by value.
      const std::string name = e.name;
      const DISPID id = e.id;
      MapEvent(kGridId, id, [this, name, id](DispArgs& args) {
        log.push_back(name);
        if (id == kLeaveCellEvent) leave_row = GetDlgItem(kGridId)->GetProperty(kRow).ToLong();
        if (id == kMouseDownEvent || id == kMouseUpEvent) mouse.push_back(args);
        // The arguments come by reference, so a zero written over the key code goes back to the
        // grid, which then has no key to act on.
        if (id == kKeyDownEvent && swallow == args[0].ToShort()) args[0] = Variant(std::int16_t{0});
      });
    }
  }
  std::vector<std::string> log;
  std::vector<DispArgs> mouse;
  // The value of Row read inside the latest LeaveCell handler; -1 until the first one arrives.
  long leave_row = -1;
  // The virtual key to take from the grid; 0 lets the keys the tests send pass.
  short swallow = 0;
  std::function<void()> on_wheel;
  bool OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
    // With no on_wheel set, the message goes on to CDialog like the others. Returning true reports
    // it as handled, with 0 as its answer.
    if (msg == WM_MOUSEWHEEL && on_wheel) {
      on_wheel();
      *result = 0;
      return true;
    }
    return CDialog::OnWndMsg(msg, wp, lp, result);
  }
};

// The fixture opens the dialog with its grid before each test. Member order matters: the session
// is built first and destroyed last, so the resources and the dialog live inside it.
struct Grid : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  GridOwner dlg;
  CWnd* grid = nullptr;

  Grid() {
    ocx::RegisterGridControl();
    // 300 x 150 pixels: nine rows of 16 pixels and four columns of 64 show.
    res.Dialog(kGridDlg, "", 0, 220, 120, {{kGridId, K::kOutside, "Grid;Rows=100;Cols=4", st::kTabStop, 0, 0, 200, 100}});
    // The control class and the template must both be registered by now, since the grid is built
    // from the template here. The constructor of dlg ran before this body, but it only passed on
    // the template's id.
    EXPECT_TRUE(dlg.Create(kGridDlg));
    grid = dlg.GetDlgItem(kGridId);
  }
  long Get(DISPID id) { return grid->GetProperty(id).ToLong(); }
  // The value goes over as a 32-bit integer whatever the width of long on the platform.
  void Put(DISPID id, long v) { grid->SetProperty(id, Variant(static_cast<std::int32_t>(v))); }
  std::string Cell(long r, long c) {
    return grid->InvokeHelper(kTextMatrix, DISPATCH_PROPERTYGET, {Variant(static_cast<std::int32_t>(r)), Variant(static_cast<std::int32_t>(c))})
        .ToString();
  }
  void SetCell(long r, long c, const char* text) {
    grid->InvokeHelper(kTextMatrix, DISPATCH_PROPERTYPUT,
                       {Variant(static_cast<std::int32_t>(r)), Variant(static_cast<std::int32_t>(c)), Variant(text)});
  }
  // The centre of a cell on the screen of the grid (no scrolling).
  CPoint At(long r, long c) { return CPoint(c * kColPx + kColPx / 2, r * kRowPx + kRowPx / 2); }
  // Hands over the events since the last call and leaves the log empty. Tests also call it for
  // that effect alone, to drop the events of their preparations before the step they check.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(dlg.log);
    return out;
  }
  using Log = std::vector<std::string>;
};

TEST_F(Grid, DefaultsTemplatePropertiesAndTheClassId) {
  EXPECT_EQ(Get(kRows), 100);
  EXPECT_EQ(Get(kCols), 4);
  EXPECT_EQ(Get(kFixedRows), 1);
  EXPECT_EQ(Get(kFixedCols), 1);
  EXPECT_EQ(Get(kRow), 1);
  EXPECT_EQ(Get(kCol), 1);
  EXPECT_EQ(Get(kTopRow), 1);
  EXPECT_TRUE(Take().empty());  // the template's properties fire nothing

  // A grid made by class id, with no template text to set its size, shows the control's own
  // defaults: two rows and two columns, one of each fixed.
  CWnd plain;
  ASSERT_TRUE(plain.CreateControl(ocx::grid::kClassId, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 50), &dlg, 2000));
  EXPECT_EQ(plain.GetProperty(kRows).ToLong(), 2);
  EXPECT_EQ(plain.GetProperty(kCols).ToLong(), 2);
  EXPECT_EQ(plain.GetProperty(kFixedRows).ToLong(), 1);
  EXPECT_EQ(plain.GetProperty(kFixedCols).ToLong(), 1);
}

// Fewer fixed rows or columns in a grid not scrolled: its first scrollable
// ones show from the edge (they kept TopRow 1 and LeftCol 1, so that the
// first row or column of a grid without fixed ones stayed out of sight).
TEST_F(Grid, FewerFixedRowsOrColumnsLeaveAnUnscrolledGridAtItsEdge) {
  // LeftCol was 1, the first column after the fixed one. With no fixed column the first scrollable
  // one is 0, and LeftCol follows it.
  Put(kFixedCols, 0);
  EXPECT_EQ(Get(kLeftCol), 0);
  Put(kFixedRows, 0);
  EXPECT_EQ(Get(kTopRow), 0);
  // The other direction: column 0 becomes fixed, so LeftCol cannot stay on it and moves to 1.
  Put(kFixedCols, 1);
  EXPECT_EQ(Get(kLeftCol), 1);
  // A scrolled grid keeps its place.
  Put(kLeftCol, 2);
  Put(kFixedCols, 0);
  EXPECT_EQ(Get(kLeftCol), 2);
  // The fixed row comes back first, so that taking it away again below is a real change, this time
  // with the grid scrolled to row 5.
  Put(kFixedRows, 1);
  Put(kTopRow, 5);
  Put(kFixedRows, 0);
  EXPECT_EQ(Get(kTopRow), 5);
}

TEST_F(Grid, AProgramsMovesFireLeaveCellRowColChangeAndSelChangeInOrder) {
  struct Step {
    DISPID id;
    long value;
    Log events;
    long row, col, row_sel, col_sel;
  } steps[] = {
      {kRow, 3, {"LeaveCell", "RowColChange", "SelChange"}, 3, 1, 3, 1},
      {kRowSel, 5, {"SelChange"}, 3, 1, 5, 1},
      {kColSel, 3, {"SelChange"}, 3, 1, 5, 3},
      {kRow, 3, {"SelChange"}, 3, 1, 3, 1},  // same cell: only the selection collapses
      {kRow, 3, {}, 3, 1, 3, 1},
      {kCol, 2, {"LeaveCell", "RowColChange", "SelChange"}, 3, 2, 3, 2},
      {kColSel, 2, {}, 3, 2, 3, 2},
      {kRow, 0, {"LeaveCell", "RowColChange", "SelChange"}, 0, 2, 0, 2},  // fixed rows count from 0 too
  };
  // The steps build on each other: each starts from the cell and selection the one before left.
  // After RowSel 5 and ColSel 3, putting Row 3 again moves no cell but pulls the selection back to
  // (3, 1), hence SelChange alone; a second time nothing is left to change and nothing fires.
  for (const Step& st : steps) {
    Put(st.id, st.value);
    EXPECT_EQ(Take(), st.events) << st.id << "=" << st.value;
    EXPECT_EQ(Get(kRow), st.row);
    EXPECT_EQ(Get(kCol), st.col);
    EXPECT_EQ(Get(kRowSel), st.row_sel);
    EXPECT_EQ(Get(kColSel), st.col_sel);
  }
  // The table ended on row 0, so that is the row the handler must read, not 7.
  Put(kRow, 7);
  EXPECT_EQ(dlg.leave_row, 0);  // LeaveCell sees the cell being left
}

TEST_F(Grid, AClickMovesTheCellBeforeMouseDownAndADragWidensTheSelection) {
  // The press alone moves the current cell from (1, 1) to (4, 2), and the owner's MouseDown
  // handler already finds the new cell.
  input::MouseDown(grid, At(4, 2));
  EXPECT_EQ(Take(), (Log{"LeaveCell", "RowColChange", "SelChange", "MouseDown"}));
  EXPECT_EQ(Get(kRow), 4);
  EXPECT_EQ(Get(kCol), 2);
  ASSERT_EQ(dlg.mouse.size(), 1u);
  EXPECT_EQ(dlg.mouse[0][0].ToShort(), kLeftButton);
  // Argument 0 is the button, 2 and 3 are the position.
  EXPECT_EQ(dlg.mouse[0][2].ToLong(), At(4, 2).x);  // client pixels
  EXPECT_EQ(dlg.mouse[0][3].ToLong(), At(4, 2).y);
  input::MouseUp(grid, At(4, 2));
  EXPECT_EQ(Take(), (Log{"MouseUp", "Click"}));
  EXPECT_EQ(CWnd::GetFocus(), grid);

  // The press sets the anchor (2, 1), which Row and Col keep through the drag. Each move to
  // another cell changes only RowSel and ColSel, and its SelChange comes before its MouseMove.
  input::MouseDown(grid, At(2, 1));
  input::MouseMove(grid, At(3, 2), MK_LBUTTON);
  input::MouseMove(grid, At(5, 3), MK_LBUTTON);
  input::MouseUp(grid, At(5, 3));
  EXPECT_EQ(Take(), (Log{"LeaveCell", "RowColChange", "SelChange", "MouseDown", "SelChange", "MouseMove", "SelChange",
                         "MouseMove", "MouseUp", "Click"}));
  EXPECT_EQ(Get(kRow), 2);
  EXPECT_EQ(Get(kCol), 1);
  EXPECT_EQ(Get(kRowSel), 5);
  EXPECT_EQ(Get(kColSel), 3);

  // The fixed column selects whole rows, a drag in it more rows.
  input::MouseDown(grid, At(6, 0));
  input::MouseMove(grid, At(8, 0), MK_LBUTTON);
  input::MouseUp(grid, At(8, 0));
  // The press was in fixed column 0, yet the current cell lands in column 1, the first that is not
  // fixed, and ColSel goes to the last column, 3.
  EXPECT_EQ(Get(kRow), 6);
  EXPECT_EQ(Get(kCol), 1);
  EXPECT_EQ(Get(kRowSel), 8);
  EXPECT_EQ(Get(kColSel), 3);

  // The right button moves nothing and clicks nothing.
  Take();
  input::MouseDown(grid, At(2, 2), MK_RBUTTON);
  input::MouseUp(grid, At(2, 2), MK_RBUTTON);
  EXPECT_EQ(Take(), (Log{"MouseDown", "MouseUp"}));
  EXPECT_EQ(dlg.mouse.back()[0].ToShort(), kRightButton);
  EXPECT_EQ(Get(kRow), 6);
}

TEST_F(Grid, KeysMoveTheCellShiftWidensAndAKeyDownHandlerMayTakeTheKey) {
  // Keys are sent without naming a window, so the grid must hold the focus first.
  grid->SetFocus();
  struct Case {
    UINT vk, mods;
    long row, col, row_sel, col_sel;
  } cases[] = {
      {VK_DOWN, 0, 2, 1, 2, 1},      {VK_RIGHT, 0, 2, 2, 2, 2},       {VK_DOWN, MK_SHIFT, 2, 2, 3, 2},
      {VK_RIGHT, MK_SHIFT, 2, 2, 3, 3}, {VK_UP, 0, 1, 2, 1, 2},       {VK_UP, 0, 1, 2, 1, 2},  // stops at the fixed row
      {VK_END, 0, 1, 3, 1, 3},       {VK_HOME, 0, 1, 1, 1, 1},        {VK_NEXT, 0, 9, 1, 9, 1},  // a page: eight rows
      {VK_END, MK_CONTROL, 99, 3, 99, 3},
  };
  // The cases run on from one another. After the two Shift moves the selection reaches from (2, 2)
  // to (3, 3); the plain Up then starts from Row 2, not from RowSel 3, and gives row 1 with the
  // selection collapsed onto it.
  for (const Case& c : cases) {
    input::Key(c.vk, c.mods);
    EXPECT_EQ(Get(kRow), c.row) << c.vk;
    EXPECT_EQ(Get(kCol), c.col) << c.vk;
    EXPECT_EQ(Get(kRowSel), c.row_sel) << c.vk;
    EXPECT_EQ(Get(kColSel), c.col_sel) << c.vk;
  }
  // Nine whole rows show and one of them is fixed, which leaves eight for scrolling: 92 to 99.
  EXPECT_EQ(Get(kTopRow), 92);  // the current cell scrolled into view
  Take();
  // The log then holds no LeaveCell or RowColChange: the key-down is still reported, but the move
  // behind it does not happen, and the key-up follows as usual.
  dlg.swallow = VK_UP;
  input::Key(VK_UP);
  EXPECT_EQ(Get(kRow), 99);
  EXPECT_EQ(Take(), (Log{"KeyDown", "KeyUp"}));
}

TEST_F(Grid, CurrentCellMembersActOnRowAndCol) {
  Put(kRow, 2);
  Put(kCol, 2);
  grid->SetProperty(kText, Variant("12.5"));
  // From here on the format belongs to cell (2, 2) alone. The step to column 3 and back shows that
  // it is kept per cell and not carried along with the current cell; a cell without a colour of
  // its own reads 0.
  Put(kCellBackColor, RGB(1, 2, 3));
  grid->SetProperty(kCellFontBold, Variant(true));
  EXPECT_EQ(Cell(2, 2), "12.5");
  EXPECT_EQ(Get(kCellAlignment), kAlignGeneral);  // the column's until the cell has its own
  grid->InvokeHelper(kColAlignment, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{2}), Variant(std::int16_t{kAlignRightCenter})});
  EXPECT_EQ(Get(kCellAlignment), kAlignRightCenter);
  grid->SetProperty(kCellAlignment, Variant(std::int16_t{kAlignCenterCenter}));
  EXPECT_EQ(Get(kCellAlignment), kAlignCenterCenter);
  Put(kCol, 3);
  EXPECT_EQ(grid->GetProperty(kText).ToString(), "");
  EXPECT_EQ(Get(kCellBackColor), 0);
  EXPECT_FALSE(grid->GetProperty(kCellFontBold).ToBool());
  Put(kCol, 2);
  EXPECT_EQ(Get(kCellBackColor), static_cast<long>(RGB(1, 2, 3)));
  EXPECT_TRUE(grid->GetProperty(kCellFontBold).ToBool());
  // Clear takes texts and formats, not the size.
  grid->InvokeHelper(kClear, DISPATCH_METHOD);
  EXPECT_EQ(Cell(2, 2), "");
  EXPECT_EQ(Get(kCellBackColor), 0);
  EXPECT_EQ(Get(kRows), 100);
}

TEST_F(Grid, CellGeometryIsInTwipsInTheClientAreaWithTopRowAndLeftColApplied) {
  auto twips = [](int px) { return px * 1440 / 96; };
  Put(kRow, 5);
  Put(kCol, 3);
  // There are 1440 twips to an inch and 96 pixels, so 15 to a pixel: row 5 starts at 5 * 16 = 80
  // pixels, which is 1200 twips.
  EXPECT_EQ(Get(kCellTop), twips(5 * kRowPx));
  EXPECT_EQ(Get(kCellLeft), twips(3 * kColPx));
  EXPECT_EQ(Get(kCellWidth), twips(kColPx - 1));  // the line between cells is not the cell's
  EXPECT_EQ(Get(kCellHeight), twips(kRowPx - 1));
  Take();
  // Each of the two properties fires its own Scroll event when it changes.
  Put(kTopRow, 4);
  Put(kLeftCol, 2);
  EXPECT_EQ(Take(), (Log{"Scroll", "Scroll"}));
  EXPECT_EQ(Get(kCellTop), twips((1 + 1) * kRowPx));  // fixed row, row 4, then row 5
  EXPECT_EQ(Get(kCellLeft), twips((1 + 1) * kColPx));
  // Row 4 is the first below the fixed row, at 16 pixels, so row 2 lies at 16 - 32 = -16 pixels,
  // or -240 twips. A program's move to a row does not scroll it into view, unlike a move by key.
  Put(kRow, 2);
  EXPECT_EQ(Get(kCellTop), twips(kRowPx - 2 * kRowPx));  // scrolled above: outside the client area

  // The first argument is the index, the second the size in twips. A height of 0 hides the row,
  // and 600 twips make the fixed column 40 pixels wide.
  grid->InvokeHelper(kRowHeight, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{0}), Variant(std::int32_t{0})});
  grid->InvokeHelper(kColWidth, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{0}), Variant(std::int32_t{600})});
  Put(kRow, 5);
  // Only row 4 with its 16 pixels is left above row 5. To the left are the fixed column's 600
  // twips and column 2 with 64 pixels, 960 twips: 1560 in all.
  EXPECT_EQ(Get(kCellTop), twips(kRowPx));  // the fixed row has no height now
  EXPECT_EQ(Get(kCellLeft), 600 + twips(kColPx));

  // TopRow stays between the fixed rows and the last row.
  Put(kTopRow, 0);
  EXPECT_EQ(Get(kTopRow), 1);
  // A TopRow out of range is brought to the nearest allowed row, whereas Row and the other indices
  // are refused with an error.
  Put(kTopRow, 500);
  EXPECT_EQ(Get(kTopRow), 99);
}

TEST_F(Grid, TheVerticalBarShowsWhileRowsDoNotFitAndScrollsTheRows) {
  // A hundred rows of 16 pixels need 1600 of the 150 there are, while four columns of 64 need 256
  // and fit into 300.
  EXPECT_TRUE(grid->GetStyle() & WS_VSCROLL);
  EXPECT_FALSE(grid->GetStyle() & WS_HSCROLL);
  Put(kCols, 8);
  EXPECT_TRUE(grid->GetStyle() & WS_HSCROLL);  // eight columns of 64 pixels in 300
  Take();
  input::Scroll(grid, SB_LINEDOWN, 0, SB_VERT);
  EXPECT_EQ(Get(kTopRow), 2);
  input::Scroll(grid, SB_THUMBPOSITION, 40, SB_VERT);
  EXPECT_EQ(Get(kTopRow), 40);
  input::Scroll(grid, SB_BOTTOM, 0, SB_VERT);
  EXPECT_EQ(Take(), (Log{"Scroll", "Scroll", "Scroll"}));
  // The exact row depends on the height left for the rows once the horizontal bar shows, so the
  // test asks only for a lower bound. Without that bar the last page would start at 92.
  const long bottom = Get(kTopRow);
  EXPECT_GT(bottom, 85);
  input::Scroll(grid, SB_LINEDOWN, 0, SB_VERT);
  EXPECT_EQ(Get(kTopRow), bottom);  // the last row is at the bottom: no further
  // Five rows need 80 pixels and fit, so the bar goes and TopRow, which was near the end, returns
  // to the first scrollable row.
  Put(kRows, 5);
  EXPECT_FALSE(grid->GetStyle() & WS_VSCROLL);
  EXPECT_EQ(Get(kTopRow), 1);
}

TEST_F(Grid, TheWheelGoesToTheOwnerFirstAndScrollsTheGridWhenTheOwnerDidNot) {
  grid->SetFocus();
  // One notch is 120 and moves three rows: 1 to 4, and back again.
  input::Wheel(grid, -120);
  EXPECT_EQ(Get(kTopRow), 4);
  input::Wheel(grid, 120);
  EXPECT_EQ(Get(kTopRow), 1);
  // The owner scrolls by ten and takes the message: 1 + 10 = 11. Had the grid added its own three
  // rows, TopRow would be 14.
  dlg.on_wheel = [&] { Put(kTopRow, Get(kTopRow) + 10); };
  input::Wheel(grid, -120);
  EXPECT_EQ(Get(kTopRow), 11);  // the owner's scroll only
}

TEST_F(Grid, EqualNeighboursOfAMergingRowPaintAsOneCell) {
  Put(kCols, 8);
  Put(kFixedRows, 2);
  const char* heading[] = {"PA1", "情報", "情報", "情報", "設定値", "設定値", "設定値", "設定値"};
  for (int c = 0; c < 8; ++c) SetCell(1, c, heading[c]);
  auto spans = [&] {
    std::vector<std::pair<std::string, int>> out;
    // The plan is asked for 600 pixels, wider than the control, so that eight columns (512 pixels)
    // fit. A top of 16 picks out row 1. The added 1 is the line between cells, which the rectangle
    // leaves out: 63 + 1 = 64.
    for (const ocx::GridPaintCell& c : static_cast<ocx::GridControl*>(grid->GetOutsideControl())->Plan(CRect(0, 0, 600, 150)).cells)
      if (c.rect.top == kRowPx) out.emplace_back(c.text, c.rect.Width() + 1);
    return out;
  };
  using Spans = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(spans().size(), 8u);
  Put(kMergeCells, kMergeFree);
  EXPECT_EQ(spans().size(), 8u);  // the row does not merge yet
  // Merging takes both the grid's mode and the row's own flag. The three equal texts then become
  // one cell of 192 pixels and the four one of 256.
  grid->InvokeHelper(kMergeRow, DISPATCH_PROPERTYPUT, {Variant(std::int32_t{1}), Variant(true)});
  EXPECT_EQ(spans(), (Spans{{"PA1", kColPx}, {"情報", 3 * kColPx}, {"設定値", 4 * kColPx}}));
  // Scrolled: the span keeps its whole width, partly out of sight.
  Put(kLeftCol, 2);
  EXPECT_EQ(spans(), (Spans{{"PA1", kColPx}, {"情報", 3 * kColPx}, {"設定値", 4 * kColPx}}));
  Put(kMergeCells, kMergeNever);
  // Unmerged, column 1 is scrolled out of sight and drops out, so one fewer than the eight columns
  // is planned.
  EXPECT_EQ(spans().size(), 7u);
}

TEST_F(Grid, RedrawOffPaintsNothingAndOnPaintsOnce) {
  // Clears what creation left to paint, so that the checks below see only what the changes add.
  PaintWindow(grid);
  EXPECT_FALSE(grid->IsInvalid());
  grid->SetProperty(kRedraw, Variant(false));
  for (int r = 1; r < 100; ++r) SetCell(r, 1, "x");
  Put(kRows, 700);
  EXPECT_FALSE(grid->IsInvalid());
  CDC dc;
  // Even a direct call to draw puts nothing into the device context while Redraw is off.
  grid->GetOutsideControl()->Draw(dc, CRect(0, 0, 300, 150));
  EXPECT_TRUE(dc.Ops().empty());
  grid->SetProperty(kRedraw, Variant(true));
  EXPECT_TRUE(grid->IsInvalid());
  const PaintResult painted = PaintWindow(grid);
  EXPECT_FALSE(painted.ops.empty());
}

TEST_F(Grid, IndicesOutsideTheGridAndBadCallsAreRefused) {
  const auto i = [](long v) { return Variant(static_cast<std::int32_t>(v)); };
  // Two kinds of refusal are told apart: an index outside the grid, also when it is the value put
  // to Row or ColSel, gives DISP_E_BADINDEX, and a size, alignment or mode out of range gives
  // kErrorInvalidValue. A wrong count, type or member has its own code.
  struct Case {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<Variant> args;
    std::int32_t code;
  } cases[] = {
      {"Row -1", kRow, DISPATCH_PROPERTYPUT, {i(-1)}, DISP_E_BADINDEX},
      {"Row = Rows", kRow, DISPATCH_PROPERTYPUT, {i(100)}, DISP_E_BADINDEX},
      {"ColSel = Cols", kColSel, DISPATCH_PROPERTYPUT, {i(4)}, DISP_E_BADINDEX},
      {"TextMatrix row", kTextMatrix, DISPATCH_PROPERTYGET, {i(100), i(0)}, DISP_E_BADINDEX},
      {"TextMatrix col", kTextMatrix, DISPATCH_PROPERTYPUT, {i(0), i(-1), Variant("x")}, DISP_E_BADINDEX},
      {"ColWidth", kColWidth, DISPATCH_PROPERTYPUT, {i(8), i(100)}, DISP_E_BADINDEX},
      {"RowHeight", kRowHeight, DISPATCH_PROPERTYGET, {i(-1)}, DISP_E_BADINDEX},
      {"MergeRow", kMergeRow, DISPATCH_PROPERTYPUT, {i(100), Variant(true)}, DISP_E_BADINDEX},
      {"FixedRows beyond Rows", kFixedRows, DISPATCH_PROPERTYPUT, {i(101)}, kErrorInvalidValue},
      {"Rows below FixedRows", kRows, DISPATCH_PROPERTYPUT, {i(0)}, kErrorInvalidValue},
      {"CellAlignment 10", kCellAlignment, DISPATCH_PROPERTYPUT, {Variant(std::int16_t{10})}, kErrorInvalidValue},
      {"CellPictureAlignment 11", kCellPictureAlignment, DISPATCH_PROPERTYPUT, {Variant(std::int16_t{11})}, kErrorInvalidValue},
      {"ColAlignment 10", kColAlignment, DISPATCH_PROPERTYPUT, {i(1), Variant(std::int16_t{10})}, kErrorInvalidValue},
      {"ColWidth -2", kColWidth, DISPATCH_PROPERTYPUT, {i(1), i(-2)}, kErrorInvalidValue},
      {"RowHeight -2", kRowHeight, DISPATCH_PROPERTYPUT, {i(1), i(-2)}, kErrorInvalidValue},
      {"RowHeightMin -1", kRowHeightMin, DISPATCH_PROPERTYPUT, {i(-1)}, kErrorInvalidValue},
      {"FocusRect 3", kFocusRect, DISPATCH_PROPERTYPUT, {i(3)}, kErrorInvalidValue},
      {"MergeCells 5", kMergeCells, DISPATCH_PROPERTYPUT, {i(5)}, kErrorInvalidValue},
      {"Clear with an argument", kClear, DISPATCH_METHOD, {i(1)}, DISP_E_BADPARAMCOUNT},
      {"Text put without a value", kText, DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT},
      {"a text for a number", kRow, DISPATCH_PROPERTYPUT, {Variant("two")}, DISP_E_TYPEMISMATCH},
      {"a picture that is none", kCellPicture, DISPATCH_PROPERTYPUTREF, {Variant("p")}, DISP_E_TYPEMISMATCH},
      {"CellLeft is read only", kCellLeft, DISPATCH_PROPERTYPUT, {i(0)}, DISP_E_MEMBERNOTFOUND},
      {"no such member", 4711, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
      {"arguments missing", kTextMatrix, DISPATCH_PROPERTYGET, {i(1)}, DISP_E_BADPARAMCOUNT},
  };
  for (const Case& c : cases) {
    try {
      grid->InvokeHelper(c.id, c.flags, c.args);
      // Reached only if the call did not throw. It records the failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << c.what << " was taken";
    } catch (const DispatchException& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
    }
  }
  // A refused call leaves no trace: the current cell is where it started and no event was fired.
  EXPECT_EQ(Get(kRow), 1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Grid, APaintDrawsTheVisibleCellsWithTheirFormatsOnly) {
  CPictureHolder tick;
  // The bitmap has to be registered before the picture holder can load it by its number.
  res.Bitmap(127, 13, 13, 0xFF000000);
  ASSERT_TRUE(tick.CreateFromBitmap(127));
  Put(kRows, 700);
  for (int r = 0; r < 700; ++r) SetCell(r, 1, ("r" + std::to_string(r)).c_str());
  Put(kRow, 3);
  Put(kCol, 1);
  Put(kCellForeColor, RGB(255, 0, 0));
  grid->SetProperty(kCellFontBold, Variant(true));
  Put(kCol, 2);
  grid->InvokeHelper(kCellPicture, DISPATCH_PROPERTYPUTREF, {Variant(tick.GetPictureDispatch())});
  Put(kRow, 5);
  Put(kCol, 1);
  // Must come after Row and Col, because moving the current cell collapses the selection. Now (5,
  // 1) is current and (6, 1) is selected without being current, while row 3 lies outside and keeps
  // its own colours.
  Put(kRowSel, 6);
  grid->SetFocus();
  const PaintResult painted = PaintWindow(grid);
  std::vector<std::string> texts;
  // These point into painted.ops, which is const and lives to the end of the test, so they stay
  // valid.
  const DrawOp* r3 = nullptr;
  const DrawOp* r6 = nullptr;
  int bitmaps = 0;
  bool focus = false;
  for (const DrawOp& op : painted.ops) {
    if (op.kind == DrawKind::kText) {
      texts.push_back(op.text);
      if (op.text == "r3") r3 = &op;
      if (op.text == "r6") r6 = &op;
    }
    if (op.kind == DrawKind::kBitmap) ++bitmaps;
    if (op.kind == DrawKind::kFocusRect) focus = true;
  }
  // 150 / 16 leaves nine whole rows and part of a tenth. Only column 1 holds texts, so there is
  // one text for each row drawn.
  EXPECT_EQ(texts.size(), 10u);  // rows 0 .. 9 show, not 700
  // An assertion and not an expectation, since both pointers are followed right below.
  ASSERT_TRUE(r3 && r6);
  EXPECT_EQ(r3->text_color, RGB(255, 0, 0));
  EXPECT_EQ(r3->font.lfWeight, FW_BOLD);
  EXPECT_EQ(r6->text_color, GetSysColor(COLOR_HIGHLIGHTTEXT));  // selected, not the current cell
  EXPECT_EQ(bitmaps, 1);
  EXPECT_TRUE(focus);
  // The fixed cells take the button face, the area beyond the cells the background.
  const auto fills_with = [&](COLORREF c) {
    return std::count_if(painted.ops.begin(), painted.ops.end(),
                         [&](const DrawOp& op) { return op.kind == DrawKind::kFillRect && op.brush.color == c; });
  };
  EXPECT_EQ(fills_with(GetSysColor(COLOR_BTNFACE)), 10 + 3);  // column 0 of ten rows, row 0 of three more columns
  EXPECT_GE(fills_with(GetSysColor(COLOR_HIGHLIGHT)), 1);
}

}  // namespace
