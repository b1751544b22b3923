// The grid wrapper: bound to a template's grid by data exchange or made by
// Create, each member reaching the control's own member, and the control's
// events reaching the owner's sinks by the grid's id (a derived grid first).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/ocx/grid.h"
#include "tests/platform/fw/resources_fixture.h"
#include "uikit/ocx_grid.h"

namespace {

using namespace fw;
namespace g = ocx::grid;
namespace st = win::style;
using K = win::ControlKind;

// Exercises the grid wrapper both ways it comes to life: by Create under a plain parent, and by
// data exchange onto a dialog template. The fixture registers the control and a dialog holding one
// grid; Page binds its wrapper to that grid and maps four events to sinks that log their ids. An
// event passes the derived grid first and reaches the page only if the grid does not take it, so
// comparing the two logs shows both order and filtering.
constexpr int kOcxPageDlg = 7300, kOcxGridId = 1029;

// A grid that sees its own events before the owner, as the editable grid does.
class OwnGrid : public COcxGrid {
 public:
  std::vector<DISPID> seen;
  // Logs before deciding, so a scroll appears in this log though true keeps it from the page's
  // sinks.
  bool OnEventReflect(DISPID dispid, DispArgs& args) override {
    seen.push_back(dispid);
    return dispid == g::kScrollEvent;  // taken: the owner never hears of it
  }
};

class Page : public CDialog {
 public:
  Page() : CDialog(kOcxPageDlg) {
    // The id is captured by value because the loop variable is gone when an event fires.
    for (DISPID id : {g::kLeaveCellEvent, g::kRowColChangeEvent, g::kSelChangeEvent, g::kScrollEvent})
      MapEvent(kOcxGridId, id, [this, id](DispArgs&) { events.push_back(id); });
  }
  // Runs while the dialog is being created; before that the wrapper has no control behind it, so
  // tests call Create first.
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kOcxGridId, grid);
  }
  OwnGrid grid;
  std::vector<DISPID> events;
};

struct Wrapper : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  Wrapper() {
    ocx::RegisterGridControl();
    // The text after the class name holds initial properties, here 20 rows and 6 columns, which
    // tell a grid from this template apart from a bare one with 2 by 2.
    res.Dialog(kOcxPageDlg, "", 0, 220, 120, {{kOcxGridId, K::kOutside, "Grid;Rows=20;Cols=6", st::kTabStop, 0, 0, 200, 100}});
  }
};

TEST_F(Wrapper, IsDynamicallyCreatableAndCreatesTheControlByItsClassId) {
  // The factory returns a bare CObject that the caller owns; the cast below only borrows it.
  std::unique_ptr<CObject> made(FW_RUNTIME_CLASS(COcxGrid)->CreateObject());
  auto* grid = dynamic_cast<COcxGrid*>(made.get());
  ASSERT_TRUE(grid);
  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(grid->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 5));
  EXPECT_EQ(grid->GetOutsideControl() != nullptr, true);
  EXPECT_EQ(grid->GetRows(), 2);  // no initial properties
  EXPECT_EQ(grid->GetCols(), 2);
  // Done while both objects live: at the end of the scope the parent, declared later, goes before
  // the wrapper.
  grid->DestroyWindow();
}

TEST_F(Wrapper, EveryMemberReachesTheControlsOwnMember) {
  Page page;
  ASSERT_TRUE(page.Create(kOcxPageDlg));
  COcxGrid& gr = page.grid;
  ASSERT_EQ(gr.GetRows(), 20);
  // Reads a property by its id, past the wrapper's getters, to check what a setter really stored
  // in the control.
  auto get = [&](DISPID id) { return gr.GetProperty(id).ToLong(); };
  // The same for indexed properties, whose row or column goes as the only argument.
  auto get_at = [&](DISPID id, std::int32_t i) { return gr.InvokeHelper(id, DISPATCH_PROPERTYGET, {Variant(i)}).ToLong(); };

  gr.SetRows(30);
  gr.SetCols(7);
  gr.SetFixedRows(2);
  gr.SetFixedCols(2);
  EXPECT_EQ(gr.GetRows(), 30);
  EXPECT_EQ(gr.GetCols(), 7);
  EXPECT_EQ(gr.GetFixedRows(), 2);
  EXPECT_EQ(get(g::kFixedCols), 2);
  // Cell (4,3) stays current for the text, format and size checks below; the selection stretches
  // from it to (6,5).
  gr.SetRow(4);
  gr.SetCol(3);
  gr.SetRowSel(6);
  gr.SetColSel(5);
  EXPECT_EQ(gr.GetRow(), 4);
  EXPECT_EQ(gr.GetCol(), 3);
  EXPECT_EQ(gr.GetRowSel(), 6);
  EXPECT_EQ(gr.GetColSel(), 5);
  gr.SetText("現在");
  gr.SetTextMatrix(7, 1, "7,1");
  EXPECT_EQ(gr.GetText(), "現在");
  // Text set without coordinates went to the current cell.
  EXPECT_EQ(gr.GetTextMatrix(4, 3), "現在");
  EXPECT_EQ(gr.GetTextMatrix(7, 1), "7,1");
  gr.SetCellAlignment(4);
  gr.SetCellBackColor(0x80FFFF);
  gr.SetCellForeColor(0x0000FF);
  gr.SetCellFontBold(true);
  gr.SetCellPictureAlignment(3);
  EXPECT_EQ(gr.GetCellAlignment(), 4);
  EXPECT_EQ(gr.GetCellBackColor(), 0x80FFFF);
  EXPECT_EQ(gr.GetCellForeColor(), 0x0000FF);
  EXPECT_TRUE(gr.GetProperty(g::kCellFontBold).ToBool());
  EXPECT_EQ(get(g::kCellPictureAlignment), 3);
  CPictureHolder picture;
  res.Bitmap(127, 4, 4, 0xFF000000);
  ASSERT_TRUE(picture.CreateFromBitmap(127));
  gr.SetRefCellPicture(picture.GetPictureDispatch());
  EXPECT_TRUE(gr.GetProperty(g::kCellPicture).IsObject());
  // Null takes the picture away and leaves the property empty, not an object.
  gr.SetRefCellPicture(nullptr);
  EXPECT_TRUE(gr.GetProperty(g::kCellPicture).IsEmpty());

  // The values differ from one another, even by a single bit for the two grid colours, so a setter
  // wired to a neighbour's property would show.
  gr.SetBackColorSel(0x112233);
  gr.SetForeColorSel(0x223344);
  gr.SetForeColor(0x334455);
  gr.SetBackColorBkg(0x445566);
  gr.SetGridColor(0xA0A0A0);
  gr.SetGridColorFixed(0xA0A0A1);
  EXPECT_EQ(gr.GetBackColorSel(), 0x112233);
  EXPECT_EQ(gr.GetForeColorSel(), 0x223344);
  EXPECT_EQ(gr.GetForeColor(), 0x334455);
  // Not set by this test: white is the control's default.
  EXPECT_EQ(gr.GetBackColor(), 0xFFFFFF);
  EXPECT_EQ(get(g::kBackColorBkg), 0x445566);
  EXPECT_EQ(get(g::kGridColor), 0xA0A0A0);
  EXPECT_EQ(get(g::kGridColorFixed), 0xA0A0A1);

  gr.SetColWidth(3, 1500);
  gr.SetColAlignment(3, 7);
  gr.SetRowHeight(4, 300);
  gr.SetRowHeightMin(270);
  gr.SetRowData(4, 693);
  gr.SetMergeCells(1);
  gr.SetMergeRow(1, true);
  gr.SetFocusRect(2);
  gr.SetSelectionMode(1);
  EXPECT_EQ(get_at(g::kColWidth, 3), 1500);
  EXPECT_EQ(get_at(g::kColAlignment, 3), 7);
  EXPECT_EQ(gr.GetRowHeight(4), 300);
  EXPECT_EQ(gr.GetRowHeight(5), 270);  // the minimum
  EXPECT_EQ(gr.GetRowData(4), 693);
  EXPECT_EQ(get(g::kMergeCells), 1);
  EXPECT_TRUE(gr.InvokeHelper(g::kMergeRow, DISPATCH_PROPERTYGET, {Variant(std::int32_t{1})}).ToBool());
  EXPECT_EQ(get(g::kFocusRect), 2);
  EXPECT_EQ(get(g::kSelectionMode), 1);
  // Still cell (4,3), so column 3 and row 4 count: 1500 - 15 = 1485 and 300 - 15 = 285. At 1440
  // twips per inch, one of 96 pixels is 15.
  EXPECT_EQ(gr.GetCellWidth(), 1500 - 15);  // one pixel of line at 96 per inch
  EXPECT_EQ(gr.GetCellHeight(), 300 - 15);
  EXPECT_GT(gr.GetCellLeft(), 0);
  EXPECT_GT(gr.GetCellTop(), 0);

  // Kept after the position checks, because scrolling to row 10 moves current row 4 out of view.
  gr.SetTopRow(10);
  gr.SetLeftCol(3);
  EXPECT_EQ(gr.GetTopRow(), 10);
  EXPECT_EQ(gr.GetLeftCol(), 3);
  gr.SetRedraw(false);
  EXPECT_FALSE(gr.GetProperty(g::kRedraw).ToBool());
  gr.SetRedraw(true);
  gr.Clear();
  EXPECT_EQ(gr.GetTextMatrix(7, 1), "");
  // With 30 rows the valid indexes are 0 to 29, so 30 is the first one refused, and the control's
  // error arrives as an exception.
  EXPECT_THROW(gr.SetRow(30), DispatchException);
}

TEST_F(Wrapper, EventsReachTheOwnersSinksByIdAfterTheGridItself) {
  Page page;
  ASSERT_TRUE(page.Create(kOcxPageDlg));
  // One move of the current cell raises three events in a fixed order; the new top row then raises
  // the scroll, which only the grid logs.
  page.grid.SetRow(3);
  page.grid.SetTopRow(5);
  EXPECT_EQ(page.events, (std::vector<DISPID>{g::kLeaveCellEvent, g::kRowColChangeEvent, g::kSelChangeEvent}));
  EXPECT_EQ(page.grid.seen,
            (std::vector<DISPID>{g::kLeaveCellEvent, g::kRowColChangeEvent, g::kSelChangeEvent, g::kScrollEvent}));
}

}  // namespace
