// The editable grid on a small dialog: what starts an edit (a click on one
// cell, the edit keys by kind), what ends it (Enter, Tab, Escape, the focus
// leaving, a cell change, a scroll) and what a list choice does not, check
// boxes toggled in place, the editors' placing, the owner's hooks, the keys
// the grid keeps from the dialog, and the wheel.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/ocx/grid.h"
#include "tests/platform/fw/resources_fixture.h"
#include "uikit/editable_grid.h"

namespace {

using namespace fw;
namespace g = ocx::grid;
namespace st = win::style;
using K = win::ControlKind;
using EG = CEditableGrid;

constexpr int kDlg = 7400, kGridId = 1966, kButtonId = 1969;

class Owner : public CDialog {
 public:
  Owner() : CDialog(kDlg) {
    MapEvent(kGridId, g::kLeaveCellEvent, [this](DispArgs&) { leave_cells++; });
  }
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kGridId, grid);
  }
  void OnOK() override { ++oks; }
  EG grid;
  int oks = 0, leave_cells = 0;
};

// The cells of the fixture: row, column, kind, text.
struct CellSpec {
  int row, col;
  std::int32_t kind;
  const char* text;
};
constexpr CellSpec kCells[] = {
    {1, 1, EG::kEditBox, "abc"},  {1, 2, EG::kEditBox | EG::kSpin, "5"}, {1, 3, EG::kCheckBox, ""},
    {2, 1, EG::kListCombo, "B"},  {2, 2, EG::kEditCombo, "free"},       {2, 3, -1, "fixed"},
    {3, 1, 0, "plain"},
};

// Fills a list editor; refuses while `refuse` is set; remembers what it saw.
struct HookLog {
  bool refuse = false;
  std::vector<std::string> seen;
};
HookLog g_log;

bool FillLists(EG*, UINT_PTR data, CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  EXPECT_EQ(data, 77u);
  g_log.seen.push_back(std::string("prepare ") + (spin ? "spin" : "-"));
  if (auto* combo = dynamic_cast<CComboBox*>(editor))
    for (const char* item : {"A", "B", "C"}) combo->AddString(item);
  return !g_log.refuse;
}

struct EditGrid : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  std::unique_ptr<Owner> dlg;

  EditGrid() {
    ocx::RegisterGridControl();
    res.Bitmap(EG::kUntickedBitmap, 13, 13, 0xFFFFFFFF);
    res.Bitmap(EG::kTickedBitmap, 13, 13, 0xFF000000);
    res.Dialog(kDlg, "", 0, 240, 150,
               {{kGridId, K::kOutside, "Grid", st::kTabStop, 4, 4, 220, 100},
                {kButtonId, K::kPushButton, "Apply", st::kTabStop, 4, 120, 50, 14},
                {IDOK, K::kDefPushButton, "OK", st::kTabStop, 60, 120, 50, 14}});
  }
  void SetUp() override {
    g_log = {};
    dlg = std::make_unique<Owner>();
    ASSERT_TRUE(dlg->Create(kDlg));
    EG& gr = grid();
    gr.SetRows(6);
    gr.SetCols(4);
    for (int c = 0; c < 4; ++c) gr.SetColWidth(c, 1200);
    for (const CellSpec& cs : kCells) {
      At(cs.row, cs.col);
      gr.ModifyCellKind(cs.kind, ~0);
      if (!(cs.kind & EG::kCheckBox) || cs.kind < 0) gr.SetText(cs.text);
    }
    gr.m_dwOwnerData = 77;
    gr.m_pfnPrepare = &FillLists;
    At(1, 1);
    input::SetFocus(&gr);
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
  }

  EG& grid() { return dlg->grid; }
  CWnd* Button() { return dlg->GetDlgItem(kButtonId); }
  void At(int r, int c) {
    grid().SetRow(r);
    grid().SetCol(c);
  }
  std::string Text(int r, int c) { return grid().GetTextMatrix(r, c); }
  // The centre of a cell in the grid's client pixels (moves the current cell there).
  CPoint PointOf(int r, int c) {
    At(r, c);
    const int ppi = grid().m_nPixelsPerInch;
    return {(grid().GetCellLeft() + grid().GetCellWidth() / 2) * ppi / 1440,
            (grid().GetCellTop() + grid().GetCellHeight() / 2) * ppi / 1440};
  }
  void Click(int r, int c) {
    const CPoint p = PointOf(r, c);
    At(3, 3);
    input::MouseDown(&grid(), p);
    input::MouseUp(&grid(), p);
  }
  // The editor shown now, or null.
  CWnd* OpenEditor() {
    for (CWnd* e : {static_cast<CWnd*>(&grid().m_wndEdit), static_cast<CWnd*>(&grid().m_wndListCombo),
                    static_cast<CWnd*>(&grid().m_wndEditCombo)})
      if (e->IsWindowVisible()) return e;
    return nullptr;
  }
  std::shared_ptr<DispObject> Picture() {
    auto v = grid().GetProperty(g::kCellPicture);
    return v.IsObject() ? v.ToObject() : nullptr;
  }
};

TEST_F(EditGrid, AClickOnOneCellOpensItsEditorAndAPressMovedAcrossCellsOpensNothing) {
  Click(1, 1);
  ASSERT_EQ(OpenEditor(), &grid().m_wndEdit);
  EXPECT_TRUE(grid().m_bEditing);
  EXPECT_EQ(CWnd::GetFocus(), &grid().m_wndEdit);
  EXPECT_EQ(grid().m_wndEdit.GetWindowText(), "abc");
  input::Key(VK_ESCAPE);
  ASSERT_EQ(OpenEditor(), nullptr);

  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> path;  // pressed on the first, moved along, released on the last
  };
  const Case cases[] = {{"released on another cell", {{1, 1}, {1, 2}}},
                        {"dragged away and back", {{1, 1}, {1, 2}, {1, 1}}},
                        {"dragged over rows", {{1, 1}, {2, 1}, {3, 1}}}};
  for (const Case& c : cases) {
    std::vector<CPoint> pts;
    for (auto [r, col] : c.path) pts.push_back(PointOf(r, col));
    At(3, 3);
    input::MouseDown(&grid(), pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) input::MouseMove(&grid(), pts[i], MK_LBUTTON);
    input::MouseUp(&grid(), pts.back());
    EXPECT_EQ(OpenEditor(), nullptr) << c.name;
    EXPECT_FALSE(grid().m_bEditing) << c.name;
    EXPECT_EQ(grid().m_nPressedRow, -1) << c.name;
  }
  // The right button never starts an edit.
  const CPoint p = PointOf(1, 1);
  input::MouseDown(&grid(), p, MK_RBUTTON);
  input::MouseUp(&grid(), p, MK_RBUTTON);
  EXPECT_EQ(OpenEditor(), nullptr);
}

TEST_F(EditGrid, EditKeysOpenByKindAndTheDialogsDefaultButtonNeverTakesThem) {
  struct Case {
    int row, col;
    UINT key;
    bool opens;
  };
  const Case cases[] = {
      {1, 1, VK_F2, true},      {1, 1, VK_RETURN, true},  {1, 1, VK_SPACE, true}, {1, 2, VK_F2, true},
      {2, 1, VK_F2, false},     {2, 1, VK_RETURN, true},  {2, 2, VK_F2, false},   {2, 2, VK_SPACE, true},
      {1, 3, VK_F2, false},     {1, 3, VK_SPACE, true},   {1, 3, VK_RETURN, true},
      {2, 3, VK_RETURN, false}, {2, 3, VK_SPACE, false},  {3, 1, VK_RETURN, false}, {1, 1, 'A', false},
  };
  for (const Case& c : cases) {
    At(c.row, c.col);
    const std::string before = grid().GetText();
    input::SetFocus(&grid());
    input::Key(c.key);
    const bool check_box = c.row == 1 && c.col == 3;
    const bool opened = check_box ? grid().GetText() != before : OpenEditor() != nullptr;
    EXPECT_EQ(opened, c.opens) << c.row << "," << c.col << " key " << c.key;
    // The key that opened it stayed with the grid: the edit shows the cell's text.
    if (OpenEditor() == &grid().m_wndEdit) {
      EXPECT_EQ(grid().m_wndEdit.GetWindowText(), before);
    }
    if (OpenEditor()) input::Key(VK_ESCAPE);
    EXPECT_EQ(OpenEditor(), nullptr);
  }
  EXPECT_EQ(dlg->oks, 0);
  EXPECT_EQ(dlg->m_hWnd != 0, true);
}

TEST_F(EditGrid, EnterAndTabWriteTheTextEscapeKeepsTheCell) {
  struct Case {
    UINT key;
    const char* expect;
  };
  for (const Case& c : {Case{VK_RETURN, "xyz"}, Case{VK_TAB, "xyz"}, Case{VK_ESCAPE, "abc"}}) {
    At(1, 1);
    grid().SetText("abc");
    Click(1, 1);
    ASSERT_EQ(OpenEditor(), &grid().m_wndEdit);
    input::Type("xyz");  // replaces the whole text, selected when it opened
    input::Key(c.key);
    EXPECT_EQ(OpenEditor(), nullptr) << c.key;
    EXPECT_EQ(Text(1, 1), c.expect) << c.key;
    EXPECT_EQ(CWnd::GetFocus(), &grid()) << c.key;
    EXPECT_EQ(dlg->oks, 0);
  }
}

TEST_F(EditGrid, AListChoiceLeavesTheEditorOpenUntilSomethingEndsTheEdit) {
  struct Case {
    const char* name;
    std::function<void(EditGrid&)> end;
    const char* expect;
    bool focus_on_grid;
  };
  // Another editable grid taking the focus gives it back to this one, as a view would.
  EG other;
  ASSERT_TRUE(other.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 200, 100, 240), dlg.get(), 5100));
  const Case cases[] = {
      {"another editable grid clicked", [&other](EditGrid&) { input::Click(&other); }, "C", true},
      {"Enter", [](EditGrid&) { input::Key(VK_RETURN); }, "C", true},
      {"Tab", [](EditGrid&) { input::Key(VK_TAB); }, "C", true},
      {"Escape", [](EditGrid&) { input::Key(VK_ESCAPE); }, "B", true},
      {"a button clicked", [](EditGrid& t) { input::Click(t.Button()); }, "C", false},
      {"another cell", [](EditGrid& t) { t.grid().SetRow(3); }, "C", true},
      {"a scroll", [](EditGrid& t) { t.grid().SetTopRow(2); }, "C", true},
  };
  for (const Case& c : cases) {
    At(2, 1);
    grid().SetText("B");
    grid().SetTopRow(1);
    Click(2, 1);
    ASSERT_EQ(OpenEditor(), &grid().m_wndListCombo) << c.name;
    input::SelectItem(&grid().m_wndListCombo, 2);
    EXPECT_EQ(OpenEditor(), &grid().m_wndListCombo) << c.name;
    EXPECT_TRUE(grid().m_bEditing) << c.name;
    c.end(*this);
    EXPECT_EQ(OpenEditor(), nullptr) << c.name;
    EXPECT_FALSE(grid().m_bEditing) << c.name;
    EXPECT_EQ(Text(2, 1), c.expect) << c.name;
    EXPECT_EQ(CWnd::GetFocus(), c.focus_on_grid ? static_cast<CWnd*>(&grid()) : Button()) << c.name;
    EXPECT_EQ(grid().m_hFocusTaker, HWND{}) << c.name;
  }
  // The safety loader's grids take a choice at once.
  grid().m_bCommitOnListChoice = true;
  Click(2, 1);
  input::SelectItem(&grid().m_wndListCombo, 0);
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(Text(2, 1), "A");
  other.DestroyWindow();
}

TEST_F(EditGrid, ACheckBoxTogglesInPlaceWithItsPictures) {
  At(1, 3);
  EXPECT_EQ(Picture(), grid().m_picUnticked.GetPictureDispatch());  // made a check box: unticked, empty
  Click(1, 3);
  At(1, 3);
  EXPECT_EQ(grid().GetText(), " ");
  EXPECT_EQ(Picture(), grid().m_picTicked.GetPictureDispatch());
  Click(1, 3);
  At(1, 3);
  EXPECT_EQ(grid().GetText(), "");
  EXPECT_EQ(Picture(), grid().m_picUnticked.GetPictureDispatch());
  EXPECT_FALSE(grid().m_bEditing);
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_EQ(CWnd::GetFocus(), &grid());
  // No longer a check box: no picture, no text; a kind added to an edit box keeps its text.
  grid().SetText(" ");
  grid().ModifyCellKind(EG::kEditBox, EG::kCheckBox);
  EXPECT_EQ(grid().GetCellKind(), EG::kEditBox);
  EXPECT_EQ(Picture(), nullptr);
  EXPECT_EQ(grid().GetText(), "");
  At(1, 1);
  grid().ModifyCellKind(EG::kSpin, 0);
  EXPECT_EQ(grid().GetCellKind(), EG::kEditBox | EG::kSpin);
  EXPECT_EQ(grid().GetText(), "abc");
}

TEST_F(EditGrid, TheEditBoxKeepsTheRangeItIsGivenForItsOwner) {
  CEditableGridEdit& edit = grid().m_wndEdit;
  struct {
    int low, high;
  } ranges[] = {{-5000, 5000}, {0, 32767}, {-2147483647 - 1, 2147483647}, {300, -300}};
  for (const auto& r : ranges) {
    edit.SendMessage(CEditableGridEdit::kSetRangeMessage, static_cast<WPARAM>(static_cast<std::uint32_t>(r.low)),
                     static_cast<LPARAM>(r.high));
    int low = 1, high = 1;
    EXPECT_EQ(edit.SendMessage(CEditableGridEdit::kGetRangeMessage, reinterpret_cast<WPARAM>(&low),
                               reinterpret_cast<LPARAM>(&high)),
              1);
    EXPECT_EQ(low, r.low);
    EXPECT_EQ(high, r.high);
  }
}

TEST_F(EditGrid, TheEditorCoversTheCellOnTopAndTheSpinSitsAtItsRightEdge) {
  At(1, 2);
  grid().SetCellAlignment(g::kAlignRightCenter);
  Click(1, 2);
  CEditableGridEdit& edit = grid().m_wndEdit;
  ASSERT_EQ(OpenEditor(), &edit);
  EXPECT_EQ(g_log.seen, (std::vector<std::string>{"prepare spin"}));
  CRect cell;
  grid().GetCellRect(&cell);
  CRect er = edit.GetWindowRect(), sr = grid().m_wndSpin.GetWindowRect();
  dlg->ScreenToClient(&er);
  dlg->ScreenToClient(&sr);
  EXPECT_TRUE(grid().m_wndSpin.IsWindowVisible());
  EXPECT_EQ(grid().m_wndSpin.GetBuddy(), &edit);
  EXPECT_EQ(CRect(er.left, er.top, sr.right, sr.bottom), cell);
  EXPECT_GT(sr.Width(), 0);
  EXPECT_EQ(er.right, sr.left);
  EXPECT_EQ(edit.GetStyle() & ES_ALIGNMASK, ES_RIGHT);
  int a = 0, b = 0;
  edit.GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // Above the grid, the spin above the editor.
  const std::vector<CWnd*> order = dlg->GetChildren();
  const auto pos = [&](CWnd* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_LT(pos(&grid().m_wndSpin), pos(&edit));
  EXPECT_LT(pos(&edit), pos(&grid()));
  // A spin step changes the editor's text; a close hides both.
  input::SpinStep(&grid().m_wndSpin, true);
  EXPECT_TRUE(grid().m_bEditing);
  input::Key(VK_RETURN);
  EXPECT_FALSE(grid().m_wndSpin.IsWindowVisible());
  EXPECT_NE(Text(1, 2), "5");

  // The rectangle: the cell's, one more pixel right and down unless the selection ends the grid.
  const int ppi = grid().m_nPixelsPerInch;
  CRect gw = grid().GetWindowRect();
  dlg->ScreenToClient(&gw);
  for (auto [r, c] : {std::pair{2, 2}, std::pair{5, 3}}) {
    At(r, c);
    CRect got;
    grid().GetCellRect(&got);
    const int left = gw.left + grid().GetCellLeft() * ppi / 1440 - 1, top = gw.top + grid().GetCellTop() * ppi / 1440 - 1;
    const int last = r == 5 ? 0 : 1;
    EXPECT_EQ(got, CRect(left, top, left + grid().GetCellWidth() * ppi / 1440 + 1 + last,
                         top + grid().GetCellHeight() * ppi / 1440 + 1 + last));
  }
  // A combo's height reaches down for its list; the rows fit a combo.
  Click(2, 2);
  ASSERT_EQ(OpenEditor(), &grid().m_wndEditCombo);
  grid().GetCellRect(&cell);
  CRect cr = grid().m_wndEditCombo.GetWindowRect();
  dlg->ScreenToClient(&cr);
  EXPECT_EQ(cr.TopLeft(), cell.TopLeft());
  EXPECT_EQ(grid().m_wndEditCombo.GetCount(), 3);  // emptied, then filled by the owner
  const int combo_h = grid().m_wndListCombo.GetWindowRect().Height();
  EXPECT_EQ(grid().GetProperty(g::kRowHeightMin).ToLong(), (combo_h - 1) * 1440 / ppi);
}

bool g_commit_default_first = false;
std::string g_committed;
void CommitThenRead(EG* grid, UINT_PTR, EG::CommitDefault def) {
  if (g_commit_default_first) def();
  g_committed = grid->GetText();
}
void CancelCounted(EG*, UINT_PTR, EG::CancelDefault def) {
  g_log.seen.push_back("cancel");
  def();
}
bool KeysFromTheOwner(EG*, UINT_PTR, EG::EditKeyDefault def, short key, short) { return key == 'E' || def(); }
bool UpperText(EG*, UINT_PTR, EG::EditorTextDefault def, CString* text) {
  if (!def(text)) return false;
  for (char& ch : *text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return true;
}

TEST_F(EditGrid, HooksReplaceTheGridsStepsAndMayRunTheirDefaults) {
  // A prepare hook that refuses: nothing opens, no edit is open.
  g_log.refuse = true;
  Click(1, 1);
  EXPECT_EQ(OpenEditor(), nullptr);
  EXPECT_FALSE(grid().m_bEditing);
  g_log.refuse = false;

  grid().m_pfnCommit = &CommitThenRead;
  grid().m_pfnCancel = &CancelCounted;
  grid().m_pfnEditKey = &KeysFromTheOwner;
  grid().m_pfnEditorText = &UpperText;
  // A commit hook that runs its default first reads the new text.
  g_commit_default_first = true;
  Click(1, 1);
  input::Type("new");
  input::Key(VK_RETURN);
  EXPECT_EQ(g_committed, "NEW");
  EXPECT_EQ(OpenEditor(), nullptr);
  // One that does not leaves the editor and the cell alone.
  g_commit_default_first = false;
  Click(1, 1);
  input::Type("other");
  input::Key(VK_RETURN);
  EXPECT_EQ(g_committed, "NEW");
  EXPECT_FALSE(grid().m_bEditing);
  EXPECT_TRUE(grid().m_wndEdit.IsWindowVisible());
  grid().m_wndEdit.ShowWindow(SW_HIDE);
  // The edit-key hook adds a key and keeps the grid's own through its default.
  At(1, 1);
  input::SetFocus(&grid());
  input::Key('E');
  EXPECT_TRUE(grid().m_bEditing);
  grid().CancelEdit();
  EXPECT_FALSE(grid().m_wndEdit.IsWindowVisible());
  EXPECT_EQ(g_log.seen.back(), "cancel");
  input::Key(VK_F2);
  EXPECT_TRUE(grid().m_bEditing);
  grid().EndEdit();
  EXPECT_FALSE(grid().m_bEditing);
  grid().EndEdit();  // nothing open: nothing happens
  grid().CancelEdit();
}

TEST_F(EditGrid, TheWheelScrollsOneRowOnlyWhenRowsDoNotFit) {
  input::SetFocus(&grid());
  input::Wheel(&grid(), -120);
  EXPECT_EQ(grid().GetTopRow(), 1);  // all rows fit
  grid().SetRows(40);
  ASSERT_EQ(grid().m_Kinds.size(), 40u);
  input::Wheel(&grid(), 120);
  EXPECT_EQ(grid().GetTopRow(), 1);
  input::Wheel(&grid(), -120);
  input::Wheel(&grid(), -120);
  EXPECT_EQ(grid().GetTopRow(), 3);
  for (int i = 0; i < 50; ++i) input::Wheel(&grid(), -120);
  EXPECT_EQ(grid().GetTopRow(), 39);
}

TEST_F(EditGrid, MadeByCreateItHasItsEditorsAndAKindTableGrownOnly) {
  EG made;
  ASSERT_TRUE(made.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), dlg.get(), 5100));
  EXPECT_EQ(made.m_wndEdit.GetParent(), dlg.get());
  EXPECT_EQ(made.m_wndEdit.m_hGrid, made.m_hWnd);
  EXPECT_EQ(made.m_wndListCombo.GetDlgCtrlID(), 5000);
  EXPECT_EQ(made.m_wndSpin.GetDlgCtrlID(), 5003);
  EXPECT_FALSE(made.m_wndEdit.IsWindowVisible());
  EXPECT_EQ(made.m_Kinds.size(), 2u);
  made.SetCols(5);
  made.SetRows(1);
  EXPECT_EQ(made.GetRows(), 1);
  EXPECT_EQ(made.m_Kinds.size(), 2u);
  EXPECT_EQ(made.m_Kinds[1].size(), 5u);
  EXPECT_EQ(made.m_Kinds[1][4], 0);
  made.DestroyWindow();
}

}  // namespace
