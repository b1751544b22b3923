// Texts of tree views on screen: an item wider than its tree shows whole.
#include <QFontMetrics>
#include <QScrollBar>
#include <QTreeWidget>

#include "platform/fw/ctrl_treeview.h"
#include "platform/fw/dialog.h"
#include "platform/fw/qt/text.h"
#include "platform/win/resource.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

class TreeTexts : public QtFixture {};

// The widget cut a long item with an ellipsis at the tree's width
// ("初期値から変更されたパラメ…" in the parameter window).
TEST_F(TreeTexts, AnItemWiderThanItsTreeWasCutWithAnEllipsis) {
  static const win::ResDialogItem items[] = {
      {101, win::ControlKind::kTreeView, nullptr, win::style::kBorder, 4, 4, 60, 60},
  };
  static const win::ResDialog tmpl = {9292, "", 0, 0, 0, 120, 80, "ＭＳ Ｐゴシック", 9, items, 1};
  fw::CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&tmpl, nullptr));
  auto* tree = static_cast<fw::CTreeCtrl*>(dlg.GetDlgItem(101));
  ASSERT_NE(tree, nullptr);
  tree->InsertItem("一覧表示");
  tree->InsertItem("初期値から変更されたパラメータ");
  dlg.ShowWindow(fw::SW_SHOW);
  fw::qt::Sync();
  auto* t = qobject_cast<QTreeWidget*>(W(&dlg, 101));
  ASSERT_NE(t, nullptr);
  const QTreeWidgetItem* item = t->topLevelItem(1);
  ASSERT_NE(item, nullptr);
  const int text = QFontMetrics(t->font()).horizontalAdvance(item->text(0));
  ASSERT_GT(text, t->viewport()->width());
  EXPECT_GE(t->visualItemRect(item).width(), text);
  EXPECT_GT(t->horizontalScrollBar()->maximum(), 0);
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace fwqt_test
