// The positioning compare dialog and result window of both layouts on
// screen, after comparing the initial data with a file that differs in two
// points.
#include <filesystem>
#include <fstream>

#include "editors/pld_compare.h"
#include "editors/pld_data_set.h"
#include "platform/fw/controls.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;

// Runs the compare dialog and its result window for layouts 1 and 2 against a file made on the
// spot. Each round saves an altered copy of the initial data, picks that file in the dialog's
// list, and then examines the result window, which stays open after the dialog ends. SetUp puts
// the definition tables into the program folder first, since Initial reads its data through them.
// Both rounds share that folder, so each removes its own files.
class PldCompareScreens : public QtModuleFixture {
 protected:
  void SetUp() override {
    const fs::path bin(v9test::BinDir()), folder(win::ProgramFolder());
    InstallProgramFiles();
    for (const char* name : {"PLD_TMP.TBL", "PLD_LIN.TBL", "PLD_LINS.TBL", "PVD_TMP.TBL"})
      fs::copy_file(bin / name, folder / name, fs::copy_options::skip_existing);
    QtModuleFixture::SetUp();
  }
  // The initial data of the layout.
  static std::unique_ptr<CPldDataSetBase> Initial(int layout) {
    std::unique_ptr<CPldDataSetBase> set;
    if (layout == 1) set = std::make_unique<CPldDataSet>();
    else set = std::make_unique<CPldTqDataSet>();
    // A null path loads the layout's initial data instead of a saved file.
    EXPECT_EQ(set->ReadFromFile(nullptr), 0);
    return set;
  }
};

TEST_F(PldCompareScreens, CompareDialogAndResultWindow) {
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    const std::unique_ptr<CPldDataSetBase> set = Initial(layout);
    const std::string ext = set->Layout().extension;
    const std::string path = (fs::path(win::ProgramFolder()) / ("compared" + ext)).string();
    const std::string params = (fs::path(win::ProgramFolder()) / "compared.V9P").string();
    {
      const std::unique_ptr<CPldDataSetBase> other = Initial(layout);
      for (int n : {1, 2}) {
        PldPointValues v = other->GetValues(n);
        // Point 1 moves by 10 and point 2 by 20, so the file differs from the set in just these
        // two stop positions.
        v.StopPos += 10 * n;
        ASSERT_EQ(other->ChangePoint(n, v), 0);
      }
      ASSERT_EQ(other->WriteToFile(path.c_str()), 0);
    }
    // A decoy with another extension: the dialog's list must leave it out, which the extension
    // check on each listed name proves.
    std::ofstream(win::ToFsPath(params)) << "x";

    fw::CDocument doc;
    CUieCmpLRTDlg* dlg = nullptr;
    std::unique_ptr<CUieCmpLRTDlg> owned;
    // Declared after doc and set, the dialog is destroyed before them, so the pointers it was
    // given outlast it.
    if (layout == 1) owned = std::make_unique<CUieCmpLRTDlg>(nullptr, &doc, set.get());
    else owned = std::make_unique<CUieCmpLRTTqDlg>(nullptr, &doc, set.get());
    dlg = owned.get();
    RunModal([&] { return dlg->DoModal(); }, [&](fw::CWnd* d) {
      fw::input::Click(d, mqd9::IDC_CMP_WITH_FILE);
      auto* files = static_cast<fw::CListCtrl*>(d->GetDlgItem(mqd9::IDC_CMP_FILES));
      // The layout's files only (other tests may leave theirs in the folder).
      int mine = -1;
      for (int i = 0; i < files->GetItemCount(); ++i) {
        const std::string name = files->GetItemText(i, 0);
        EXPECT_EQ(name.substr(name.size() - 4), ext) << name;
        if (name == "compared" + ext) mine = i;
      }
      ASSERT_GE(mine, 0);
      files->SetItemState(mine, fw::LVIS_SELECTED | fw::LVIS_FOCUSED, fw::LVIS_SELECTED | fw::LVIS_FOCUSED);
      fw::qt::Sync();
      Shot(d, layout == 1 ? "pld_compare_dialog" : "pldtq_compare_dialog");
      fw::input::Click(d, fw::IDOK);
    });
    // The dialog object must still exist here, as it hands out the result window after DoModal has
    // returned.
    auto* exec = static_cast<CUieLRTCmpExecDlg*>(dlg->ExecWindow());
    ASSERT_NE(exec, nullptr);
    fw::qt::Sync();
    auto* list = static_cast<fw::CListCtrl*>(exec->GetDlgItem(mqd9::IDC_CMP_RESULTS));
    // Equal items are listed too: 99 points of 8 items make 792 rows, 31 points of 10 make 310.
    EXPECT_EQ(list->GetItemCount(), layout == 1 ? 792 : 310);
    const QImage shot = Shot(exec, layout == 1 ? "pld_compare_result" : "pldtq_compare_result");
    // The pixel near the lower left corner serves as background; an empty window would have too
    // few pixels that differ from it.
    EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 5000);
    // The window goes before the set it compares, which ends with this round.
    exec->DestroyWindow();
    fs::remove(path);
    fs::remove(params);
  }
}

}  // namespace
}  // namespace fwqt_test
