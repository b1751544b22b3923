// The initialise and file-information dialogs on screen.
#include <QFontMetrics>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "editors/prm_compare.h"
#include "editors/prm_data_set.h"
#include "editors/prm_dialogs.h"
#include "editors/prm_pages.h"
#include "platform/fw/controls.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;

// The least a dialog needs as its document: a framework document and a page document in one,
// holding a single set by value. GetDataSet ignores its index and gives out the address of that
// member, so a ShownDoc must outlive any dialog or window using it.
class ShownDoc : public fw::CDocument, public IPrmPageDocument {
 public:
  CPrmNewDataSet set;
  int GetDataSetCount() override { return 1; }
  CPrmNewDataSet* GetDataSet(int) override { return &set; }
  // Edits through the page interface are refused with -1; the tests change a set by calling it
  // directly.
  int ChangeValue(int, double, int, int) override { return -1; }
};

class PrmDialogScreens : public QtModuleFixture {
 protected:
  void SetUp() override {
    InstallProgramFiles();
    QtModuleFixture::SetUp();
  }
  // The result window of comparing `doc`'s set with a file that differs in
  // two parameters of the first group.
  static CUieNewCmpExecDlg* CompareWithChangedFile(ShownDoc& doc) {
    EXPECT_EQ(doc.set.LoadInitialValues(), 0);
    const std::string path = (fs::path(win::ProgramFolder()) / "other.V9P").string();
    auto other = std::make_unique<CPrmNewDataSet>();
    EXPECT_EQ(other->LoadInitialValues(), 0);
    int changed = 0;
    for (int n = 1; n <= 99 && changed < 2; ++n) {
      const auto& p = other->GetParam(n);
      // Takes only defined, non-hex parameters with room for one step up: a value already at Max
      // is passed over. A change counts only when SetValue accepts it, and the loop stops after
      // two.
      if (p.Attr != 0 && !p.IsHex() && p.Value + 1 <= p.Max && other->SetValue(n, p.Value + 1) == 0) ++changed;
    }
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(other->WriteFile(path.c_str()), 0);
    auto* exec = new CUieNewCmpExecDlg(nullptr);
    EXPECT_TRUE(exec->Create(nullptr));
    EXPECT_TRUE(exec->StartCompare(&doc.set, path.c_str(), 0));
    // Lets Qt catch up before the caller counts rows, measures columns or takes a picture.
    fw::qt::Sync();
    return exec;
  }
};

TEST_F(PrmDialogScreens, InitialiseDialog) {
  CUieInit2Dlg dlg(nullptr, nullptr, nullptr);
  const int r = RunModal([&] { return dlg.DoModal(); }, [&](fw::CWnd* d) {
    const QImage shot = Shot(d, "prm_init_dialog");
    // The pixel near the lower left corner serves as the background colour. Counting the pixels
    // that differ from it shows that something was drawn, without tying the test to an exact
    // picture.
    EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 500);
    EXPECT_TRUE(d->IsDlgButtonChecked(mqd9::IDC_UIE_INIT_AMP));
    // The handler has to end the dialog, or DoModal would not return; the code given here becomes
    // r.
    static_cast<fw::CDialog*>(d)->EndDialog(fw::IDCANCEL);
  });
  EXPECT_EQ(r, fw::IDCANCEL);
}

TEST_F(PrmDialogScreens, FileInformationDialog) {
  ShownDoc doc;
  ASSERT_EQ(doc.set.LoadInitialValues(), 0);
  ASSERT_EQ(doc.set.SetComment("ライン1 調整済み\r\n2行目のコメント"), 0);
  CUiePropertyDlg dlg(nullptr, &doc);
  RunModal([&] { return dlg.DoModal(); }, [&](fw::CWnd* d) {
    auto* list = static_cast<fw::CListBox*>(d->GetDlgItem(mqd9::IDC_UIE_PROP_LIST));
    EXPECT_EQ(list->GetCount(), 7);
    Shot(d, "prm_property_dialog");
    static_cast<fw::CDialog*>(d)->EndDialog(fw::IDCANCEL);
  });
}

// The compare dialog on the file side, in the program folder with two of the
// document's files and one of another kind.
TEST_F(PrmDialogScreens, CompareDialog) {
  // The files must exist before the dialog lists them. One byte of content is enough, since they
  // are only listed and selected, with no comparison started.
  for (const char* name : {"調整前.V9P", "line2.V9P", "points.V9L"})
    std::ofstream(win::ToFsPath(win::PathJoin(win::ProgramFolder(), name))) << "x";
  ShownDoc doc;
  ASSERT_EQ(doc.set.LoadInitialValues(), 0);
  fw::CMultiDocTemplate tmpl(mqd9::IDR_PRM_DOC, nullptr, nullptr, nullptr);
  tmpl.AddDocument(&doc);
  CUieCmpDlg dlg(nullptr, &doc, &doc.set);
  RunModal([&] { return dlg.DoModal(); }, [&](fw::CWnd* d) {
    fw::input::Click(d, mqd9::IDC_CMP_WITH_FILE);
    auto* files = static_cast<fw::CListCtrl*>(d->GetDlgItem(mqd9::IDC_CMP_FILES));
    EXPECT_EQ(files->GetItemCount(), 2);
    files->SetItemState(0, fw::LVIS_SELECTED | fw::LVIS_FOCUSED, fw::LVIS_SELECTED | fw::LVIS_FOCUSED);
    fw::qt::Sync();
    const QImage shot = Shot(d, "prm_compare_dialog");
    EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 2000);
    static_cast<fw::CDialog*>(d)->EndDialog(fw::IDCANCEL);
  });
  // doc is a local object that the template does not own. It is taken out before tmpl, declared
  // later and so destroyed first, goes away.
  tmpl.RemoveDocument(&doc);
}

// The result window after comparing the edited set with a file that differs
// in two parameters of the first group.
TEST_F(PrmDialogScreens, CompareResultWindow) {
  ShownDoc doc;
  CUieNewCmpExecDlg* exec = CompareWithChangedFile(doc);
  auto* list = static_cast<fw::CListCtrl*>(exec->GetDlgItem(mqd9::IDC_CMP_RESULTS));
  // All 99 rows of the first group are listed, equal ones included, not just the two that differ.
  EXPECT_EQ(list->GetItemCount(), 99);
  const QImage shot = Shot(exec, "prm_compare_result");
  EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 5000);
  exec->DestroyWindow();
}

// The item column kept its 200 pixels, and long parameter names
// ("PA1 5：1回転あたりの指令パ…") were cut with an ellipsis.
TEST_F(PrmDialogScreens, ALongParameterNameWasCutInTheCompareResults) {
  ShownDoc doc;
  CUieNewCmpExecDlg* exec = CompareWithChangedFile(doc);
  auto* tree = qobject_cast<QTreeWidget*>(W(exec, mqd9::IDC_CMP_RESULTS));
  ASSERT_NE(tree, nullptr);
  // Qt's common style pads item text by this focus frame margin plus one pixel.
  const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
  const QFontMetrics fm(tree->font());
  int widest = 0;
  for (int row = 0; row < tree->topLevelItemCount(); ++row) {
    const QString item = tree->topLevelItem(row)->text(0);
    widest = std::max(widest, fm.horizontalAdvance(item));
    // The column must hold icon, text and three margins. With a 16 pixel icon, a 190 pixel name
    // and a margin of 3, that is 16 + 190 + 9 = 215, more than 200.
    EXPECT_LE(tree->iconSize().width() + fm.horizontalAdvance(item) + 3 * margin, tree->columnWidth(0))
        << item.toStdString();
  }
  // Guards the test itself: if every name fitted into 200 pixels, the loop above would pass
  // without the column having been widened. With a 16 pixel icon, some name must exceed 184.
  EXPECT_GT(widest, 200 - tree->iconSize().width()) << "a name wider than the column's own width";
  exec->DestroyWindow();
}

}  // namespace
}  // namespace fwqt_test
