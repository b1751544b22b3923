// The new-document, amplifier-type, data-source and close dialogs on screen,
// from the plug-in's own templates (pictures in <build>/screenshots/).
#include <QAbstractButton>
#include <QListView>

#include "platform/fw/controls.h"
#include "platform/fw/doctemplate.h"
#include "shell/file_dialogs.h"
#include "shell/motiq_app.h"
#include "tests/shell/shell_screens.h"

namespace fwqt_test {
namespace {

using namespace mqd9;

class FileDialogScreens : public ShellScreens {};

TEST_F(FileDialogScreens, NewDocumentListWithItsIcons) {
  CUieFileNewDlg dlg;
  int items = 0;
  const QImage img = Show(dlg, "filenew", [&](fw::CWnd* d) {
    items = static_cast<fw::CListCtrl*>(d->GetDlgItem(IDC_FILENEW_LIST))->GetItemCount();
  });
  // Parameters, positioning data, the real-time and historical traces, the
  // servo analysis: the kinds the table offers that have a document here.
  EXPECT_EQ(items, 5);
  ASSERT_FALSE(img.isNull());
  EXPECT_GT(CountNot(img, img.pixel(2, 2)), 2000);
}

TEST_F(FileDialogScreens, AmplifierTypeDataSourceAndClose) {
  CUieAmpSelDlg amp;
  EXPECT_FALSE(Show(amp, "ampsel").isNull());
  CUieFileAmpDlg source;
  EXPECT_FALSE(Show(source, "fileamp").isNull());
  CUieFileCloseDlg close;
  close.m_strName = "PARAM1.V9P";
  close.m_bFileModified = true;
  close.m_bAmpNotSent = true;
  const QImage img = Show(close, "fileclose");
  ASSERT_FALSE(img.isNull());
}

}  // namespace
}  // namespace fwqt_test
