// The editable grid on screen: an open edit box, a list dropped over the
// grid, and an edit with its spin, each laid over its cell.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include "platform/fw/controls.h"
#include "platform/fw/ddx.h"
#include "platform/fw/input.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/win/module.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/platform/fw/resources_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/editable_grid.h"

namespace fwqt_test {
namespace {

using namespace fw;
namespace g = ocx::grid;
namespace st = win::style;
using K = win::ControlKind;
using EG = CEditableGrid;

// Drives the editable grid through real Qt widgets inside a modal dialog and saves pictures of its
// editors. The fixture loads the resource module and registers the grid control and its painter
// before the dialog that hosts them is created. Each test then runs a script while the dialog is
// open: it fills the grid, opens editors by clicking cells, and ends the dialog itself. What it
// sees goes into local variables that are checked after the modal loop, since a fatal assertion
// inside the script would leave it before EndDialog.
constexpr int kDlg = 7410, kGridId = 2033;

class Table : public CDialog {
 public:
  Table() : CDialog(kDlg) {}
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kGridId, grid);
  }
  EG grid;
};

// Runs as the grid's prepare hook when an editor opens. The editor may be a plain edit, and the
// spin is null for a cell without one, hence both tests; returning true lets the editor open.
bool FillChoices(EG*, UINT_PTR, CWnd* editor, CUnsignedSpinButtonCtrl* spin) {
  if (auto* combo = dynamic_cast<CComboBox*>(editor)) {
    for (const char* item : {"速度", "位置", "トルク", "電流"}) combo->AddString(item);
    combo->SetCurSel(1);
  }
  // The range has to contain the cell's number and its next step, here 1250 and 1251.
  if (spin) spin->SendMessage(UDM_SETRANGE32, 0, 5000);
  return true;
}

class EditableGridScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    AfxSetResourceHandle(module_);
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
    res_.Dialog(kDlg, "チャンネル設定", st::kDialogSysMenu, 250, 120,
                {{kGridId, K::kOutside, "Grid;Rows=7;Cols=4", st::kTabStop | st::kBorder, 4, 4, 242, 112}});
  }
  // The base teardown runs while the module is still loaded, and the resource handle is reset
  // before the module it names is freed.
  void TearDown() override {
    QtFixture::TearDown();
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  // Column 1 becomes lists, column 2 edit boxes with a spin from row 4 on, and column 3 check
  // boxes. The kind, alignment and text calls act on the current cell, so each group needs SetRow
  // and SetCol first; SetTextMatrix takes its own row and column.
  static void Fill(EG& gr) {
    gr.SetRedraw(false);
    const int widths[] = {500, 1500, 1500, 1000};
    const char* titles[] = {"CH", "信号", "設定値", "表示"};
    for (int c = 0; c < 4; ++c) {
      gr.SetColWidth(c, widths[c]);
      gr.SetTextMatrix(0, c, titles[c]);
    }
    const char* kinds_of_signal[] = {"速度", "位置", "トルク", "電流", "速度", "位置"};
    for (int r = 1; r < 7; ++r) {
      gr.SetTextMatrix(r, 0, std::to_string(r));
      gr.SetRow(r);
      gr.SetCol(1);
      gr.ModifyCellKind(EG::kListCombo, 0);
      gr.SetText(kinds_of_signal[r - 1]);
      gr.SetCol(2);
      gr.ModifyCellKind(EG::kEditBox | (r >= 4 ? EG::kSpin : 0), 0);
      gr.SetCellAlignment(g::kAlignRightCenter);
      // Row 2 gets 500 and row 5 gets 1250, the numbers the tests start from.
      gr.SetText(std::to_string(r * 250));
      gr.SetCol(3);
      gr.ModifyCellKind(EG::kCheckBox, 0);
      gr.SetCellPictureAlignment(g::kAlignCenterCenter);
      // A space means ticked and an empty text unticked, so odd rows start ticked.
      gr.SetCellText(r % 2 ? " " : "");
    }
    gr.SetRedraw(true);
  }
  // Opens the editor of a cell as a click does.
  static void ClickCell(EG& gr, int r, int c) {
    gr.SetRow(r);
    gr.SetCol(c);
    const int ppi = gr.m_nPixelsPerInch;
    // Cell positions are in twips, 1440 to the inch, and describe the current cell only. At 96
    // pixels per inch a 1500-twip column is 100 pixels wide.
    const CPoint p((gr.GetCellLeft() + gr.GetCellWidth() / 2) * ppi / 1440,
                   (gr.GetCellTop() + gr.GetCellHeight() / 2) * ppi / 1440);
    input::MouseDown(&gr, p);
    input::MouseUp(&gr, p);
    fw::qt::Sync();
  }
  // The dialog with the open list drawn where it drops.
  static QImage WithPopup(CWnd* dlg, QComboBox* combo, const std::string& name) {
    // Qt shows the list in a window of its own, so a picture of the dialog lacks it. The popup is
    // grabbed separately and pasted at its place relative to the dialog.
    QImage shot = Shot(dlg, name + "_base");
    QWidget* popup = combo ? combo->view()->window() : nullptr;
    // The null image tells the caller that no list was open.
    if (!popup || !popup->isVisible()) return QImage();
    const QPoint at = W(dlg)->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    // Grows the canvas where the list hangs below or beyond the dialog; with a 250-pixel-high shot
    // and a 100-pixel list starting at 200, it becomes 300 high.
    QImage out(std::max(shot.width(), at.x() + popup->width()), std::max(shot.height(), at.y() + popup->height()),
               QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, shot);
    p.drawPixmap(at, popup->grab());
    // Painting has to finish before the image is saved.
    p.end();
    out.save(QString::fromStdString(ScreenshotDir() + "/" + name + ".png"));
    return out;
  }
  fwtest::Resources res_;
  win::ModuleHandle module_ = 0;
};

TEST_F(EditableGridScreens, AnOpenEditAListDroppedOverTheGridAndASpin) {
  Table dlg;
  dlg.grid.m_pfnPrepare = &FillChoices;
  QImage edit_shot, list_shot, spin_shot;
  std::string stepped;
  bool grid_focused_again = false, edit_focused = false, list_over_grid = false, spin_right = false;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             EG& gr = dlg.grid;
             Fill(gr);
             // An edit box over a text cell, its text selected.
             ClickCell(gr, 2, 2);
             // The grid has one edit box that it lays over whichever cell is edited, so this
             // pointer serves again for the spin cell below.
             auto* line = qobject_cast<QLineEdit*>(W(&gr.m_wndEdit));
             edit_focused = line && line->isVisible() && line->hasFocus();
             edit_shot = Shot(d, "editable_grid_edit");
             input::Key(VK_ESCAPE);
             fw::qt::Sync();
             grid_focused_again = line && !line->isVisible() && W(&gr)->hasFocus();
             // A list over the grid, dropped.
             ClickCell(gr, 3, 1);
             gr.m_wndListCombo.ShowDropDown(true);
             fw::qt::Sync();
             auto* combo = qobject_cast<QComboBox*>(W(&gr.m_wndListCombo));
             list_shot = WithPopup(d, combo, "editable_grid_list");
             if (combo && combo->view()->window()->isVisible()) {
               // Both rectangles are in global coordinates, because the list and the grid belong
               // to different top-level windows.
               const QRect pop(combo->view()->window()->mapToGlobal(QPoint(0, 0)), combo->view()->window()->size());
               const QRect grid_area(W(&gr)->mapToGlobal(QPoint(0, 0)), W(&gr)->size());
               list_over_grid = pop.intersects(grid_area);
             }
             // Folds the list up first, so that Escape is left to end the edit.
             gr.m_wndListCombo.ShowDropDown(false);
             input::Key(VK_ESCAPE);
             // An edit with its spin at the right edge.
             ClickCell(gr, 5, 2);
             input::SpinStep(&gr.m_wndSpin, true);
             fw::qt::Sync();
             if (QWidget* s = W(&gr.m_wndSpin); s && line)
               spin_right = s->isVisible() && s->geometry().left() == line->geometry().right() + 1 &&
                            s->geometry().top() == line->geometry().top();
             spin_shot = Shot(d, "editable_grid_spin");
             // Enter writes the editor's text to the cell, so it must come before the read: 1250
             // plus one step is 1251.
             input::Key(VK_RETURN);
             stepped = gr.GetTextMatrix(5, 2);
             static_cast<CDialog*>(d)->EndDialog(IDOK);
           });
  EXPECT_FALSE(edit_shot.isNull());
  EXPECT_FALSE(list_shot.isNull());
  EXPECT_FALSE(spin_shot.isNull());
  EXPECT_TRUE(edit_focused);
  EXPECT_TRUE(grid_focused_again);
  EXPECT_TRUE(list_over_grid);
  EXPECT_TRUE(spin_right);
  EXPECT_EQ(stepped, "1251");
}

TEST_F(EditableGridScreens, APersonClicksACellTypesAndPressesEnter) {
  Table dlg;
  dlg.grid.m_pfnPrepare = &FillChoices;
  std::string typed, ticked;
  std::string chosen;
  bool opened = false, back_on_grid = false, still_open = false;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             EG& gr = dlg.grid;
             Fill(gr);
             fw::qt::Sync();
             // Where a cell is on the grid's widget.
             const auto centre = [&](int r, int c) {
               gr.SetRow(r);
               gr.SetCol(c);
               const int ppi = gr.m_nPixelsPerInch;
               return QPoint((gr.GetCellLeft() + gr.GetCellWidth() / 2) * ppi / 1440,
                             (gr.GetCellTop() + gr.GetCellHeight() / 2) * ppi / 1440);
             };
             const QPoint cell = centre(2, 2), box = centre(2, 3);
             // Leaves row 2, so that the mouse click itself has to bring the grid to the cell.
             gr.SetRow(1);
             fw::qt::Sync();
             QTest::mouseClick(W(&gr), Qt::LeftButton, {}, cell);
             fw::qt::Sync();
             auto* line = qobject_cast<QLineEdit*>(W(&gr.m_wndEdit));
             opened = line && line->isVisible() && gr.m_bEditing;
             if (line) {
               // The old text is selected when the editor opens, so typing replaces 500 instead of
               // adding to it.
               QTest::keyClicks(line, "777");
               QTest::keyClick(line, Qt::Key_Return);
             }
             fw::qt::Sync();
             typed = gr.GetTextMatrix(2, 2);
             back_on_grid = line && !line->isVisible() && W(&gr)->hasFocus();
             // A check box opens no editor; the click toggles the cell's text directly.
             QTest::mouseClick(W(&gr), Qt::LeftButton, {}, box);
             fw::qt::Sync();
             ticked = gr.GetTextMatrix(2, 3);
             // A list: dropped, an item clicked, the edit still open until Enter.
             const QPoint list = centre(4, 1);
             QTest::mouseClick(W(&gr), Qt::LeftButton, {}, list);
             fw::qt::Sync();
             if (auto* combo = qobject_cast<QComboBox*>(W(&gr.m_wndListCombo)); combo && combo->isVisible()) {
               combo->showPopup();
               fw::qt::Sync();
               QAbstractItemView* view = combo->view();
               // Qt item views take mouse events on their viewport, not on the view itself. Index
               // 2 is the third choice, which differs from the text row 4 starts with, so a choice
               // that got lost would show.
               QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
               // Lets the popup handle the click and close before the editor's state is read.
               QApplication::processEvents();
               fw::qt::Sync();
               // Choosing an item does not end the edit; the cell takes the text only with the
               // Enter that follows.
               still_open = gr.m_bEditing && combo->isVisible();
               QTest::keyClick(combo, Qt::Key_Return);
               fw::qt::Sync();
               chosen = gr.GetTextMatrix(4, 1);
             }
             static_cast<CDialog*>(d)->EndDialog(IDOK);
           });
  EXPECT_TRUE(opened);
  EXPECT_EQ(typed, "777");
  EXPECT_TRUE(back_on_grid);
  EXPECT_EQ(ticked, " ");  // row 2 started unticked
  EXPECT_TRUE(still_open);
  EXPECT_EQ(chosen, "トルク");
}

}  // namespace
}  // namespace fwqt_test
