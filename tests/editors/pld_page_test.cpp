// The positioning window of both layouts: the view with its edit page, the
// grid and its colours, the detail radios and boxes on the selected rows,
// typing, spins, the wheel, the decimal-point dialog, the write and read
// commands against the emulated amplifier, the block operations through the
// clipboard and the printout's pages.
#include "editors/pld_edit_page.h"
#include "editors/pld_edit_view.h"
#include "platform/fw/fw.h"
#include "platform/ocx/grid_ids.h"
#include "platform/ocx/mouse_events.h"
#include "tests/editors/pld_fixture.h"
#include "uikit/uie_settings.h"

namespace {

namespace g = ocx::grid;
using F = PldField;

// The tests share one document, view and page, which Open() or the test itself has to set first:
// the helpers dereference doc_ and page_ unchecked. User actions go to the page as grid events and
// window messages, while values are checked in the data set, in the grid's text and in the page's
// edit marks.
class PldPageTest : public PldLayoutTest {
 protected:
  int Points() const { return Layout() == 1 ? 99 : 31; }

  // A new window from the initial data, its first command 1000 handled.
  CPldChartEditPageBase* Open() {
    doc_ = NewPld(Layout());
    view_ = ViewOf(doc_);
    // A missing view gives a null page, so a test's ASSERT_NE on the result stops it before any
    // helper uses the page.
    page_ = view_ ? view_->GetPage() : nullptr;
    return page_;
  }
  CPldDataSetBase& Set() { return *doc_->GetDataSetBase(); }
  // Grid column 0 holds the point number, so an item's column is its index plus one. FormatValue
  // takes the item index, hence the "Col(...) - 1" in its calls.
  int Col(F f) const { return page_->Layout().ItemOf(f) + 1; }
  // An edit mark's bit is the item index itself, without the column's plus one: item 2 is grid
  // column 3 but bit 4.
  int Bit(F f) const { return 1 << page_->Layout().ItemOf(f); }
  // Selects rows first..last (columns c1..c2) as the user's drag does.
  void Select(int first, int last, int c1 = 1, int c2 = 1) {
    COcxGrid& gr = page_->Grid();
    // The page hears of the drag in two steps: the row change once the first row is current, then
    // the selection change once all the corners are set. An event sent earlier would have it read
    // a half-made selection.
    gr.SetRow(first);
    fw::DispArgs none;
    page_->DispatchEvent(mqd9::IDC_PLD_GRID, g::kRowColChangeEvent, none);
    gr.SetCol(c1);
    gr.SetRowSel(last);
    gr.SetColSel(c2);
    page_->DispatchEvent(mqd9::IDC_PLD_GRID, g::kSelChangeEvent, none);
  }
  // Whole rows means columns 1 to the last, without the number column. The insert command refuses
  // anything narrower.
  void SelectWholeRows(int first, int last) { Select(first, last, 1, page_->Columns() - 1); }
  void KeyOnGrid(short key, short shift = 0) {
    // The shift argument is the event's key state, where 2 is Ctrl. The pump afterwards lets
    // posted messages arrive before the test looks at the result.
    fw::DispArgs a{{fw::Variant(key), fw::Variant(shift)}};
    page_->DispatchEvent(mqd9::IDC_PLD_GRID, g::kKeyDownEvent, a);
    Session().Pump();
  }
  void Click(fw::UINT radio) {
    // Finds the first button of the group the radio belongs to, relying on consecutive ids within
    // a group. Ids of none of the three named groups fall to the M-code timing pair.
    const fw::UINT first = radio == mqd9::IDC_PLD_METHOD_ABS || radio == mqd9::IDC_PLD_METHOD_INC ? mqd9::IDC_PLD_METHOD_ABS
                         : radio >= mqd9::IDC_PLD_STEP_NONE && radio <= mqd9::IDC_PLD_STEP_CYCLE_END ? mqd9::IDC_PLD_STEP_NONE
                         : radio == mqd9::IDC_PLD_MCODE_ENABLED || radio == mqd9::IDC_PLD_MCODE_DISABLED ? mqd9::IDC_PLD_MCODE_ENABLED
                                                                                                        : mqd9::IDC_PLD_MCODE_DURING;
    // The button is checked before the command is sent, because a sent BN_CLICKED does not move
    // the check itself. The step group has three buttons, hence first + 2; the others have two.
    page_->CheckRadioButton(first, first + (first == mqd9::IDC_PLD_STEP_NONE ? 2 : 1), radio);
    page_->SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(radio, fw::BN_CLICKED));
  }
  void Spin(fw::UINT spin, int delta) {
    // The notification lives on the stack, which is enough because SendMessage returns only after
    // the page has handled it. A negative delta is the up arrow, a positive one the down arrow.
    fw::NMUPDOWN nm;
    nm.hdr.hwndFrom = page_->GetDlgItem(static_cast<int>(spin))->m_hWnd;
    nm.hdr.idFrom = spin;
    nm.hdr.code = fw::UDN_DELTAPOS;
    nm.iDelta = delta;
    page_->SendMessage(fw::WM_NOTIFY, spin, reinterpret_cast<fw::LPARAM>(&nm));
  }
  void SetPoint(int n, double pos, double speed, int mcode, int menable) {
    // Starts from the point's present values so that the fields not given here survive. The data
    // set is changed behind the page's back: no edit mark is set, and the grid needs Refresh() to
    // show it.
    PldPointValues v = Set().GetValues(n);
    v.StopPos = pos, v.Speed = speed, v.MCode = mcode, v.MEnable = menable;
    // A failed ASSERT in a helper returns from the helper only; the calling test records the
    // failure but runs on.
    ASSERT_EQ(Set().ChangePoint(n, v), 0);
  }
  std::string Cell(int row, int col) { return page_->Grid().GetTextMatrix(row, col); }
  fw::COLORREF CellColor(int row, int col) {
    COcxGrid& gr = page_->Grid();
    // The colour is read from the current cell, so the row and column have to be moved first. The
    // grid update brackets these moves; a test that needs a certain selection afterwards selects
    // again.
    page_->BeginGridUpdate();
    gr.SetRow(row);
    gr.SetCol(col);
    const auto c = static_cast<fw::COLORREF>(gr.GetCellForeColor());
    page_->EndGridUpdate();
    return c;
  }
  void Refresh() {
    page_->RefreshAll();
    Session().Pump();
  }

  CPldChartEditPageBase* page_ = nullptr;
};

// Runs each TEST_P twice, with parameter 1 and 2, under the suffixes First and Second.
// Expectations that differ between the layouts therefore branch on Layout().
INSTANTIATE_TEST_SUITE_P(BothLayouts, PldPageTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "First" : "Second"; });

TEST_P(PldPageTest, TheWindowShowsEveryPointInTheGridWithoutATree) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(view_->GetTree(), nullptr);
  EXPECT_EQ(view_->GetSheet()->GetPageCount(), 1);
  COcxGrid& gr = page_->Grid();
  // One row more than there are points, for the heading: 100 rows in the first layout and 32 in
  // the second.
  EXPECT_EQ(gr.GetRows(), Points() + 1);
  EXPECT_EQ(gr.GetCols(), Layout() == 1 ? 8 : 10);
  EXPECT_EQ(Cell(0, 0), "No.");
  EXPECT_EQ(Cell(0, Col(F::kStopPos)), fw::LoadString(mqd9::IDS_PLD_LABEL_STOP_POSITION));
  for (int n : {1, Points()}) {
    // Numbers are right-aligned to three characters: 1 is "  1", 31 is " 31" and 99 is " 99".
    EXPECT_EQ(Cell(n, 0), (n < 10 ? "  " : n < 100 ? " " : "") + std::to_string(n));
    for (int c = 1; c < page_->Columns(); ++c) EXPECT_EQ(Cell(n, c), Set().FormatValue(n, c - 1)) << n << "," << c;
  }
  EXPECT_EQ(page_->GetCurRow(), 1);
}

TEST_P(PldPageTest, ARadioChangesTheSelectedRowsThatDifferAndMarksThem) {
  ASSERT_NE(Open(), nullptr);
  PldPointValues v = Set().GetValues(4);
  // Point 4 is INC before the click, so the selection 3..5 mixes rows that must change with one
  // that already has the value. Only a real change may set a mark.
  v.CmdMethod = 1;
  ASSERT_EQ(Set().ChangePoint(4, v), 0);
  Refresh();
  Select(3, 5);
  Click(mqd9::IDC_PLD_METHOD_INC);
  for (int n : {3, 4, 5}) EXPECT_EQ(Set().GetValues(n).CmdMethod, 1) << n;
  EXPECT_EQ(page_->GetEditMarks(3), Bit(F::kCmdMethod));
  EXPECT_EQ(page_->GetEditMarks(4), 0) << "already INC";
  EXPECT_EQ(page_->GetEditMarks(5), Bit(F::kCmdMethod));
  EXPECT_EQ(Cell(5, Col(F::kCmdMethod)), "INC");
  EXPECT_EQ(CellColor(5, Col(F::kCmdMethod)), gPrmCellColors[kPrmCellModified]);
  EXPECT_EQ(CellColor(4, Col(F::kCmdMethod)), gPrmCellColors[kPrmCellNormal]);
  EXPECT_TRUE(doc_->IsModified());

  // The M-code validity sets no mark of its own; the code shows once valid.
  Select(6, 6);
  Click(mqd9::IDC_PLD_MCODE_ENABLED);
  EXPECT_EQ(Set().GetValues(6).MEnable, 1);
  EXPECT_EQ(page_->GetEditMarks(6), 0);
  EXPECT_EQ(Cell(6, Col(F::kMCode)), Set().FormatValue(6, Col(F::kMCode) - 1));
  EXPECT_FALSE(Cell(6, Col(F::kMCode)).empty());
}

TEST_P(PldPageTest, TypedAndSpunValuesStayInsideTheItemsRanges) {
  ASSERT_NE(Open(), nullptr);
  // Passes when the setter returns true or when the count is 0 in any case, so the test does not
  // depend on the decimals it starts with.
  ASSERT_TRUE(Set().SetStopPosDecimals(0) || Set().StopPosDecimals() == 0);
  // Point 1 starts at the edges the cases below push against: one step up from M code 255 would be
  // 256, one step down from speed 0.01 would be 0.
  SetPoint(1, 7, 0.01, 255, 1);
  SetPoint(2, 7, 100, 3, 1);
  Refresh();
  // Typing "5" on the stop-position column: every selected row.
  Select(1, 2, Col(F::kStopPos), Col(F::kStopPos));
  KeyOnGrid('5');
  for (int n : {1, 2}) EXPECT_EQ(Set().GetValues(n).StopPos, 5) << n;
  EXPECT_EQ(page_->GetEditMarks(2) & Bit(F::kStopPos), Bit(F::kStopPos));

  struct Case {
    const char* what;
    F field;
    double value;
    // True adds the value to the present one, as a spin does; false replaces it.
    bool relative;
    int point;
    double expected;
  };
  // The cases run in order on shared points. The first expects the 5 typed above, and the second
  // then leaves -2000000000 in point 1. The stop timer's expected value is read while the table is
  // built, before any case runs, so it is the unchanged one.
  const std::vector<Case> cases = {
      {"a position beyond the limit is refused", F::kStopPos, 2000000001.0, false, 1, 5},
      {"the limit itself is taken", F::kStopPos, -2000000000.0, false, 1, -2000000000.0},
      {"an M code of 255 spun up stays", F::kMCode, 1, true, 1, 255},
      {"a speed of 0.01 spun down stays", F::kSpeed, -0.01, true, 1, 0.01},
      {"a speed of 0 is refused", F::kSpeed, 0, false, 2, 100},
      {"a negative stop timer is refused", F::kStopTimer, -1, false, 2, Set().GetValues(2).StopTimer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.point, c.point);
    // SetNumeric works on the selected rows, so the point has to be selected first. A refused
    // value leaves the old one in place.
    page_->SetNumeric(c.field, c.value, c.relative);
    EXPECT_DOUBLE_EQ(Set().GetValues(c.point).Get(c.field), c.expected);
  }
  // The spin marks the M code even where the value stays.
  Select(1, 1);
  Spin(mqd9::IDC_PLD_MCODE_SPIN, -1);
  EXPECT_EQ(Set().GetValues(1).MCode, 255);
  EXPECT_NE(page_->GetEditMarks(1) & Bit(F::kMCode), 0);
  // Only the second layout is checked for the acceleration time: from 0 the down arrow must not go
  // below 0, and an absolute 100000 is refused rather than cut to the limit.
  if (Layout() == 2) {
    PldPointValues v = Set().GetValues(3);
    v.AccelTime = 0;
    ASSERT_EQ(Set().ChangePoint(3, v), 0);
    Select(3, 3);
    Spin(mqd9::IDC_PLD_ACCEL_SPIN, 1);  // the down arrow
    EXPECT_EQ(Set().GetValues(3).AccelTime, 0);
    page_->SetAccelTime(100000, false);
    EXPECT_EQ(Set().GetValues(3).AccelTime, 0);
  }

  // With M code invalid, typing on its column does nothing.
  SetPoint(4, 0, 100, 3, 0);
  Refresh();
  Select(4, 4, Col(F::kMCode), Col(F::kMCode));
  KeyOnGrid('9');
  // The typed 9 must not replace the 3, as the point was set with MEnable 0.
  EXPECT_EQ(Set().GetValues(4).MCode, 3);
}

TEST_P(PldPageTest, TheWheelAndTheDetailBoxesMoveWithinTheRows) {
  ASSERT_NE(Open(), nullptr);
  COcxGrid& gr = page_->Grid();
  // One wheel notch moves three rows and stops at the first point: from top row 2, three up would
  // be -1, so it becomes 1. The notch down then gives 1 + 3 = 4.
  gr.SetTopRow(2);
  page_->SendMessage(fw::WM_MOUSEWHEEL, fw::MAKEWPARAM(0, 120));
  EXPECT_EQ(gr.GetTopRow(), 1);
  // The cast keeps the low 16 bits of -120, which is 65416, so that the high word holds the delta
  // as a signed 16-bit number.
  page_->SendMessage(fw::WM_MOUSEWHEEL, fw::MAKEWPARAM(0, static_cast<fw::WORD>(-120)));
  EXPECT_EQ(gr.GetTopRow(), 4);
  Select(1, 1);
  // At the first point there is no row to move up to, and at the last none to move down to, so the
  // current row must stay.
  page_->SendMessage(fw::WM_USER, kUieEditUp);
  EXPECT_EQ(gr.GetRow(), 1);
  Select(Points(), Points());
  page_->SendMessage(fw::WM_USER, kUieEditDown);
  EXPECT_EQ(gr.GetRow(), Points());
}

TEST_P(PldPageTest, ChangingTheDecimalsMovesThePointAndMarksOnlyTheDocument) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Set().SetStopPosDecimals(2) || Set().StopPosDecimals() == 2);
  SetPoint(1, 123.45, 100, 0, 1);
  Refresh();
  // Cleared because the setup has already changed the point; the flag seen at the end can then
  // come only from the dialog.
  doc_->SetModifiedFlag(false);
  const int marks = page_->GetEditMarks(1);
  // The handler is registered before the command is sent, because the dialog is modal and the
  // command does not return until it closes. The radios are numbered from POS0 by their count of
  // decimals, so + 2 is the present setting.
  Backend().OnModal(mqd9::IDD_PLD_PROPERTY, [](fw::CWnd& dlg) {
    EXPECT_TRUE(dlg.IsDlgButtonChecked(mqd9::IDC_PLD_PROP_POS0 + 2));
    dlg.CheckRadioButton(mqd9::IDC_PLD_PROP_POS0, mqd9::IDC_PLD_PROP_POS5, mqd9::IDC_PLD_PROP_POS0 + 3);
    fw::input::Click(&dlg, fw::IDOK);
  });
  page_->SendMessage(fw::WM_COMMAND, mqd9::IDC_PLD_DECIMALS);
  EXPECT_EQ(Set().StopPosDecimals(), 3);
  // The digits 12345 are kept: with two decimals they read 123.45, with three 12.345.
  EXPECT_EQ(Cell(1, Col(F::kStopPos)), "12.345") << "the digits stay, the point moves";
  EXPECT_EQ(page_->GetEditMarks(1), marks);
  EXPECT_TRUE(doc_->IsModified()) << "the decimals are saved with the file";

  // The amplifier read that fails shows the status and why, and keeps the radios.
  Fault("drop");
  Backend().ClearBoxes();
  Backend().OnModal(mqd9::IDD_PLD_PROPERTY, [](fw::CWnd& dlg) {
    dlg.SendMessage(fw::WM_COMMAND, mqd9::IDC_PLD_PROP_AMP_READ);
    EXPECT_TRUE(dlg.IsDlgButtonChecked(mqd9::IDC_PLD_PROP_POS0 + 3));
    fw::input::Click(&dlg, fw::IDCANCEL);
  });
  page_->SendMessage(fw::WM_COMMAND, mqd9::IDC_PLD_DECIMALS);
  // The first box is the link's status and the second the reason, so their order matters to the
  // checks below.
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, fw::LoadString(mqd9::IDS_PLD_DECIMALS_READ_FAILED));
  EXPECT_EQ(Backend().Boxes()[1].caption, fw::LoadString(mqd9::IDS_PLD_DECIMALS_READ_CAPTION));
}

TEST_P(PldPageTest, WritingFromTheViewSendsClearsTheMarksAndKeepsARefusedPointInError) {
  doc_ = NewPld(Layout(), 1);
  view_ = ViewOf(doc_);
  ASSERT_NE(view_, nullptr);
  page_ = view_->GetPage();
  Select(2, 2);
  page_->SetNumeric(F::kSpeed, 321, false);
  Select(5, 5);
  page_->SetNumeric(F::kSpeed, 321, false);
  // The emulated amplifier will refuse point 5 but take point 2, which lets one write both succeed
  // and fail.
  Amp().UpdateState([](emu::AmpState& s) { s.points.refused.insert(5); });

  // Cancel at the prompt: nothing goes.
  Backend().AnswerNextBox(fw::IDCANCEL);
  Backend().ClearBoxes();
  // The cancelled prompt returns -31, shows no second box and leaves the point's Edit flag set, so
  // a later write still sends it.
  EXPECT_EQ(view_->WriteToAmp(false), -31);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Set().GetValues(2).Edit, 1);

  RunDialogs();
  Backend().AnswerNextBox(fw::IDOK);
  // One refused point makes the whole write return non-zero, although point 2 has gone through and
  // lost its Edit flag.
  EXPECT_NE(view_->WriteToAmp(false), 0);
  Session().Pump();
  EXPECT_EQ(Set().GetValues(2).Edit, 0);
  EXPECT_NE(Set().GetValues(5).Error, 0);
  page_->UpdateCellColors();
  EXPECT_EQ(page_->GetEditMarks(2), 0);
  EXPECT_NE(page_->GetEditMarks(5), 0) << "still to be sent";
  EXPECT_EQ(CellColor(2, Col(F::kSpeed)), gPrmCellColors[kPrmCellNormal]);
  // Checked on the command method, which was not edited: the error colour reaches beyond the
  // changed speed cell.
  EXPECT_EQ(CellColor(5, Col(F::kCmdMethod)), gPrmCellColors[kPrmCellError]);

  // Read back: the file path stays, the record is the amplifier's.
  Set().SetFilePath("/kept/path");
  RunDialogs();
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_EQ(view_->ReadFromAmp(), 0);
  EXPECT_EQ(Set().FilePath(), "/kept/path");
  // The 321 written earlier comes back from the amplifier, formatted with two decimals.
  EXPECT_EQ(Set().FormatValue(2, Col(F::kSpeed) - 1), "321.00");
  // The read also settles point 5, whose refused edit was still pending.
  EXPECT_FALSE(Set().HasPendingPoints());
}

// ---- Block operations

TEST_P(PldPageTest, AWholeRowCopyIsTheClipboardLineOfEveryItem) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_TRUE(Set().SetStopPosDecimals(2) || Set().StopPosDecimals() == 2);
  PldPointValues v = Set().GetValues(1);
  v.CmdMethod = 0, v.StepMode = 0, v.StopPos = 100, v.Speed = 1000, v.StopTimer = 0.5, v.MCode = 10;
  v.MEnable = 1, v.MOutTiming = 0, v.AccelTime = 100, v.DecelTime = 50.5;
  ASSERT_EQ(Set().ChangePoint(1, v), 0);
  SelectWholeRows(1, 1);
  page_->CopyRows();
  const std::string times = Layout() == 2 ? "  100.0\t   50.5\t" : "";
  // The header is the layout's tag and the first copied column. The fields follow in column order,
  // seven or nine of them: step mode 0 is an empty field, the position has five decimals although
  // the setting is two, and M code 10 is written as hex 0a.
  EXPECT_EQ(srvUieClipboardGet(), std::string(Layout() == 1 ? "MotiqPLD" : "MotiqPVD") +
                                      "\t1\r\nABS\t\t    100.00000\t   1000.00\t" + times + "      0.50\t0a\tMW 1\r\n");
}

TEST_P(PldPageTest, PastesAndInsertsAreCheckedAgainstTheSelectionBeforeAnythingChanges) {
  ASSERT_NE(Open(), nullptr);
  const std::string tag = Layout() == 1 ? "MotiqPLD" : "MotiqPVD";
  // The last column is also the number of items: 7 in the first layout and 9 in the second.
  const int last = page_->Columns() - 1;
  // One full line made by the page itself.
  SetPoint(1, 11, 111, 0x11, 1);
  SelectWholeRows(1, 1);
  page_->CopyRows();
  const std::string full = srvUieClipboardGet();

  struct Case {
    const char* what;
    std::string text;
    int first, last_row, c1, c2;
    bool insert;
    int refused;  // text id, 0 accepted
  };
  const std::string other = Layout() == 1 ? "MotiqPVD" : "MotiqPLD";
  // Only the first case is accepted. A header column must equal the first selected one, so 3
  // against 5 is refused. Five rows are no multiple of two lines. Three lines from the second last
  // point would end one past the table, 98..100 of 99. As many tabs as items make one field too
  // many: 7 tabs are 8 fields. The other layout's tag is not taken as a header, so it fails as a
  // value.
  const std::vector<Case> cases = {
      {"a full line into one whole row", full, 5, 5, 1, last, false, 0},
      {"a full line at a single column past the last", full, 5, 5, 3, 3, false, mqd9::IDS_PLD_BAD_SELECTION},
      {"a header column that is not the first selected", tag + "\t3\r\n1.0\t2.0\r\n", 5, 5, 5, 5, false,
       mqd9::IDS_PLD_PASTE_COLUMNS_DIFFER},
      {"the same for an insert", tag + "\t3" + full.substr(full.find("\r\n")), 5, 5, 1, last, true,
       mqd9::IDS_PLD_INSERT_COLUMNS_DIFFER},
      {"two lines into five rows", "ABS\r\nINC\r\n", 1, 5, 1, 1, false, mqd9::IDS_PLD_COPY_SELECTION_DIFFER},
      {"three lines at the second last point", "ABS\r\nINC\r\nABS\r\n", Points() - 1, Points() - 1, 1, 1, false,
       mqd9::IDS_PLD_BAD_SELECTION},
      {"a step mode in the grid's words", "CO\r\n", 5, 5, 2, 2, false, mqd9::IDS_PLD_PASTE_OUT_OF_RANGE},
      {"an empty numeric field", "ABS\t\t\r\n", 5, 5, 1, 3, false, mqd9::IDS_PLD_PASTE_OUT_OF_RANGE},
      {"too many fields", std::string(static_cast<std::size_t>(last), '\t') + "\r\n", 5, 5, 1, 1, false,
       mqd9::IDS_PLD_PASTE_BAD_FORMAT},
      {"no line at all", "", 5, 5, 1, 1, false, mqd9::IDS_PLD_PASTE_BAD_FORMAT},
      {"the other layout's whole row, read as data", other + "\t1\r\n", 5, 5, 1, 1, false,
       mqd9::IDS_PLD_PASTE_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, since the accepted paste changes point 5, which later cases use
    // too.
    const PldPointValues before = Set().GetValues(c.first);
    const int marks = page_->GetEditMarks(c.first);
    srvUieClipboardSet(c.text.c_str());
    Select(c.first, c.last_row, c.c1, c.c2);
    // Emptied just before the paste so that the count of one box belongs to this case alone.
    Backend().ClearBoxes();
    const bool done = page_->PasteRows(c.insert);
    Session().Pump();
    EXPECT_EQ(done, c.refused == 0);
    if (c.refused != 0) {
      ASSERT_EQ(Backend().Boxes().size(), 1u);
      EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(static_cast<fw::UINT>(c.refused)));
      EXPECT_EQ(Set().GetValues(c.first).StopPos, before.StopPos);
      EXPECT_EQ(page_->GetEditMarks(c.first), marks) << "not even the marks";
    } else {
      EXPECT_TRUE(Backend().Boxes().empty());
    }
  }
  // The 11 from the accepted first case is still there after all the refused pastes into the same
  // row.
  EXPECT_EQ(Set().GetValues(5).StopPos, 11);
  // A whole-row paste marks each item of the point: (1 << 7) - 1 = 127 in the first layout, 511 in
  // the second.
  EXPECT_EQ(page_->GetEditMarks(5), (1 << last) - 1);

  // Two lines into six rows: 1, 2, 1, 2, 1, 2.
  srvUieClipboardSet("ABS\r\nINC\r\n");
  // Six rows are a multiple of the two lines, so the lines repeat: point 10 gets ABS (0), point 11
  // INC (1), point 12 ABS again.
  Select(10, 15, 1, 1);
  ASSERT_TRUE(page_->PasteRows(false));
  for (int n = 10; n <= 15; ++n) EXPECT_EQ(Set().GetValues(n).CmdMethod, (n - 10) % 2) << n;
}

TEST_P(PldPageTest, InsertDeleteAndInitialValuesMoveThePointsWithTheirMarks) {
  ASSERT_NE(Open(), nullptr);
  for (int n = 1; n <= Points(); ++n) {
    PldPointValues v = Set().GetValues(n);
    // Each point's position is its own number, so after a move the value tells which point it came
    // from. Set directly in the data set, it leaves no marks to confuse the later checks.
    v.StopPos = n;
    ASSERT_EQ(Set().ChangePoint(n, v), 0);
  }
  Select(11, 11);
  page_->SetNumeric(F::kSpeed, 222, false);  // a mark on point 11
  const int speed_bit = Bit(F::kSpeed), full = (1 << (page_->Columns() - 1)) - 1;

  // Insert with a partial row selection is refused.
  Backend().ClearBoxes();
  // Columns 1 and 2 only, which is less than a whole row in both layouts.
  Select(10, 10, 1, 2);
  page_->SendMessage(fw::WM_COMMAND, mqd9::IDC_PLD_INSERT);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_PLD_SELECT_WHOLE_ROWS));

  SelectWholeRows(1, 1);
  page_->CopyRows();
  SelectWholeRows(10, 10);
  page_->SendMessage(fw::WM_COMMAND, mqd9::IDC_PLD_INSERT);
  Session().Pump();
  // Row 10 now holds the copy of point 1, and the old points 10 and 11 have moved to 11 and 12.
  // The copy carries all marks, as none of its items has been sent from this place.
  EXPECT_EQ(Set().GetValues(10).StopPos, 1);
  EXPECT_EQ(Set().GetValues(11).StopPos, 10);
  EXPECT_EQ(Set().GetValues(Points()).StopPos, Points() - 1) << "the old last point is lost";
  EXPECT_EQ(page_->GetEditMarks(10), full);
  EXPECT_EQ(page_->GetEditMarks(12), speed_bit) << "the mark moved with its point";

  // Delete 10..12: the later points move up, the last take their initial values.
  auto table = Set().MakeEmpty();
  // A null file name loads the initial values, which makes this table the reference for the points
  // that deletion and the initial command must reset.
  ASSERT_EQ(table->ReadFromFile(nullptr), 0);
  SelectWholeRows(10, 12);
  page_->DeleteRows();
  Session().Pump();
  // Before the deletion row 13 held the old point 12, because of the insert; removing rows 10..12
  // brings it to row 10.
  EXPECT_EQ(Set().GetValues(10).StopPos, 12);
  EXPECT_EQ(page_->GetSelTop(), 10);
  EXPECT_EQ(page_->GetSelBottom(), 10);
  // The points carry their number in No, which has to follow the new place and not travel with the
  // moved values.
  for (int n = 1; n <= Points(); ++n) ASSERT_EQ(Set().GetValues(n).No, n);
  // Three deleted rows leave three to refill at the end: 97..99 or 29..31. They come back without
  // marks.
  for (int n = Points() - 2; n <= Points(); ++n) {
    EXPECT_EQ(Set().FormatValue(n, Col(F::kStopPos) - 1), table->FormatValue(n, Col(F::kStopPos) - 1)) << n;
    EXPECT_EQ(page_->GetEditMarks(n), 0);
  }
  EXPECT_EQ(Cell(10, Col(F::kStopPos)), Set().FormatValue(10, Col(F::kStopPos) - 1)) << "the grid refilled";

  // Initial values of whole rows.
  SelectWholeRows(3, 4);
  page_->SendMessage(fw::WM_COMMAND, mqd9::IDC_PLD_INITIAL);
  EXPECT_EQ(Set().FormatValue(3, Col(F::kStopPos) - 1), table->FormatValue(3, Col(F::kStopPos) - 1));
  // Unlike the rows refilled by a deletion, rows reset by command are marked in full.
  EXPECT_EQ(page_->GetEditMarks(4), full);
}

TEST_P(PldPageTest, ShortcutsAndTheContextMenuReachThePageThroughTheMainWindowAndTheView) {
  ASSERT_NE(Open(), nullptr);
  // Ctrl+C on the grid goes to the main window, the active view and back to the page.
  srvUieClipboardSet("");
  SelectWholeRows(2, 2);
  KeyOnGrid('C', 2);
  // rfind with position 0 finds the text only at the very start, so this checks the header and
  // leaves the point's values open.
  EXPECT_EQ(srvUieClipboardGet().rfind(Layout() == 1 ? "MotiqPLD\t1\r\n" : "MotiqPVD\t1\r\n", 0), 0u)
      << srvUieClipboardGet();

  // The context menu, built at the right click; its last entry resets the rows.
  std::vector<std::pair<fw::UINT, std::string>> items;
  // Answers the popup in the user's place: it records the entries while the menu exists and
  // returns the chosen command. The list is captured by reference, so it has to outlive the pump
  // below.
  Backend().OnTrackPopupMenu([&](const fw::MenuTrackRequest& r) -> fw::UINT {
    for (int i = 0; i < r.menu->GetMenuItemCount(); ++i) {
      std::string text;
      r.menu->GetMenuString(static_cast<fw::UINT>(i), text, fw::MF_BYPOSITION);
      items.emplace_back(r.menu->GetMenuItemID(i), text);
    }
    return mqd9::IDC_PLD_INITIAL;
  });
  auto table = Set().MakeEmpty();
  ASSERT_EQ(table->ReadFromFile(nullptr), 0);
  PldPointValues v = Set().GetValues(2);
  // A position unlike the initial one, so that the reset chosen from the menu can be seen.
  v.StopPos = 4321;
  ASSERT_EQ(Set().ChangePoint(2, v), 0);
  // The arguments are button, shift state, x and y; button 2 is the right one, which opens the
  // menu.
  fw::DispArgs up{{fw::Variant(static_cast<short>(2)), fw::Variant(static_cast<short>(0)), fw::Variant(10), fw::Variant(10)}};
  page_->DispatchEvent(mqd9::IDC_PLD_GRID, ocx::mouse::kMouseUpEvent, up);
  Session().Pump();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0], std::make_pair(static_cast<fw::UINT>(fw::ID_EDIT_COPY), fw::LoadString(mqd9::IDS_PLD_BUTTON_COPY)));
  EXPECT_EQ(items[4].first, static_cast<fw::UINT>(mqd9::ID_PLD_VIEW_INSERT));
  EXPECT_EQ(items[7], std::make_pair(static_cast<fw::UINT>(mqd9::IDC_PLD_INITIAL), fw::LoadString(mqd9::IDS_PLD_BUTTON_INITIAL)));
  EXPECT_EQ(Set().FormatValue(2, Col(F::kStopPos) - 1), table->FormatValue(2, Col(F::kStopPos) - 1));
}

TEST(PldPrintPages, EveryPointLineIsPrintedOnceWhateverThePaper) {
  for (int vert : {100, 148, 210, 297, 420})
    for (int lines : {0, 1, 31, 99}) {
      SCOPED_TRACE(std::to_string(vert) + " mm, " + std::to_string(lines) + " lines");
      const int pages = PldPrintPageCount(lines, vert);
      // Holds the next line due. Each page must start exactly there, so a skipped or repeated line
      // shows at once. A page without lines, its last before its first, does not move it on; with
      // 0 lines it stays 1, and 31 lines must end at 32.
      int next = 1;
      for (int p = 1; p <= pages; ++p) {
        const PldPrintPage page = PldPrintPageLayout(p, lines, vert);
        EXPECT_EQ(page.first_line, next);
        if (page.last_line >= page.first_line) next = page.last_line + 1;
      }
      EXPECT_EQ(next, lines + 1);
    }
}

}  // namespace
