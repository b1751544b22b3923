// The initialise and file-information dialogs on screen.
#include <filesystem>
#include <fstream>

#include "editors/prm_data_set.h"
#include "editors/prm_dialogs.h"
#include "editors/prm_pages.h"
#include "platform/fw/controls.h"
#include "platform/fw/doc.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "tests/fwqt/fixture.h"

namespace fwqt_test {
namespace {

namespace fs = std::filesystem;

// A one-set document for the file-information dialog. GetDataSet ignores its index and hands out
// the address of the member, so the document has to outlive the dialog that is given it; the test
// declares it first for that.
class ShownDoc : public fw::CDocument, public IPrmPageDocument {
 public:
  CPrmNewDataSet set;
  int GetDataSetCount() override { return 1; }
  CPrmNewDataSet* GetDataSet(int) override { return &set; }
  int ChangeValue(int, double, int, int) override { return -1; }
};

class PrmDialogScreens : public QtModuleFixture {
 protected:
  void SetUp() override {
    // The RSC files and user.ini are in place before the base SetUp runs, so whatever it loads
    // finds them.
    const fs::path bin(V9_BIN_DIR), folder(win::ProgramFolder());
    fs::create_directories(folder / "RSC");
    for (const auto& entry : fs::directory_iterator(bin / "RSC")) {
      const std::string n = entry.path().filename().string();
      // The last four characters, dot included, compared with case: "A.TBL" gives ".TBL", and a
      // name of four characters or fewer gives an empty extension.
      const std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
      if (ext == ".TBL" || ext == ".DLL" || n == "LangIdSheet.ini")
        fs::copy_file(entry.path(), folder / "RSC" / n, fs::copy_options::overwrite_existing);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next line.
    std::ofstream(folder / "RSC" / "user.ini") << "[CurrentLangID]\nLangID=0x0411\n";
    QtModuleFixture::SetUp();
  }
};

TEST_F(PrmDialogScreens, InitialiseDialog) {
  CUieInit2Dlg dlg(nullptr, nullptr, nullptr);
  const int r = RunModal([&] { return dlg.DoModal(); }, [&](fw::CWnd* d) {
    const QImage shot = Shot(d, "prm_init_dialog");
    // One pixel near the lower left corner stands for the background; over 500 others must differ
    // from it.
    EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 500);
    EXPECT_TRUE(d->IsDlgButtonChecked(mqd9::IDC_UIE_INIT_AMP));
    // Ends the modal loop; DoModal then returns this value to r.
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

}  // namespace
}  // namespace fwqt_test
