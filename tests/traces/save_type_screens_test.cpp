// The save-range dialog on screen, as it opens and with the displayed data chosen.
#include <QRadioButton>

#include "platform/fw/input.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"
#include "traces/save_type_dlg.h"

namespace fwqt_test {
namespace {

// Drives the save-range dialog through a real modal loop and records it before and after a choice.
// The fixture loads the resource DLL and makes it the framework's resource source, so the dialog
// can be built from it. The test then works inside the modal callback and checks the outcome once
// the loop has ended.
class SaveTypeScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    fw::AfxSetResourceHandle(module_);
  }
  void TearDown() override {
    QtFixture::TearDown();
    // Drop the handle before freeing the module, or the framework would keep pointing at an
    // unloaded DLL.
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  win::ModuleHandle module_ = 0;
};

TEST_F(SaveTypeScreens, OpensOnAllDataAndTakesTheDisplayedData) {
  CSaveType dlg;
  bool all_checked = false;
  const int result = RunModal([&] { return dlg.DoModal(); },
                              [&](fw::CWnd* d) {
                                Shot(d, "save_type_open");
                                auto* all = qobject_cast<QRadioButton*>(W(d, mqd9::IDC_SAVE_TYPE_ALL));
                                // Copied out because the button is examined while the dialog is
                                // open. A missing or differently typed widget gives false and
                                // fails the check below, not a null dereference.
                                all_checked = all && all->isChecked();
                                fw::input::Click(d, mqd9::IDC_SAVE_TYPE_SHOWN);
                                fw::qt::Sync();
                                Shot(d, "save_type_displayed");
                                fw::input::Click(d, fw::IDOK);
                              });
  EXPECT_TRUE(all_checked);
  EXPECT_EQ(result, fw::IDOK);
  EXPECT_EQ(dlg.m_bAll, 0);
}

}  // namespace
}  // namespace fwqt_test
