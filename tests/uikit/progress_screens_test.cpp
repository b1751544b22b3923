// The progress dialog on screen: running with its clip, and done.
#include <QPushButton>

#include "platform/fw/clock.h"
#include "platform/fw/controls.h"
#include "platform/win/module.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/progress_dlg.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace mqd9;

class ProgressScreens : public QtModuleFixture {};

std::int32_t g_percent = 0;
std::int32_t Percent(std::int32_t request, void*) { return request == kUieProgressPoll ? g_percent : 0; }

TEST_F(ProgressScreens, RunningWithItsClipAndDone) {
  CUieProgressDlg dlg;
  dlg.m_pCallback = &Percent;
  dlg.m_strAnimation = std::string(v9test::BinDir()) + "/pc2amp.avi";
  dlg.m_strMessage = "パラメータを書き込んでいます";
  g_percent = 45;
  QImage running, done;
  std::string close_text;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             Advance(400 + 5 * 90);  // one poll, and the clip some frames on
             running = Shot(d, "progress_running");
             g_percent = 100;
             Advance(400);
             done = Shot(d, "progress_done");
             if (auto* b = qobject_cast<QPushButton*>(W(d, IDCANCEL))) close_text = b->text().toStdString();
             Advance(1500);
           });
  EXPECT_EQ(dlg.m_nResult, 0);
  EXPECT_EQ(QString::fromStdString(close_text), QString::fromUtf16(u"閉じる"));
  ASSERT_FALSE(running.isNull());
  ASSERT_FALSE(done.isNull());
  // The clip's sheet travels: the two pictures differ in the clip's area.
  EXPECT_NE(running.copy(0, 0, running.width(), running.height() / 3), done.copy(0, 0, done.width(), done.height() / 3));
}

}  // namespace
}  // namespace fwqt_test
