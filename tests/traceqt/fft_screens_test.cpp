// The FFT's dialogs on screen: the progress of a calculation, and the
// comment dialog with a comment of several lines, at its size and enlarged.
#include "platform/fw/clock.h"
#include "platform/fw/controls.h"
#include "platform/fw/input.h"
#include "platform/win/module.h"
#include "tests/fwqt/fixture.h"
#include "trace/fft_comment.h"
#include "trace/fft_doc.h"
#include "trace/fft_job.h"

namespace fwqt_test {
namespace {

using namespace fw;

class FftScreens : public QtModuleFixture {};

TEST_F(FftScreens, TheProgressFillsAndCloses) {
  CFftprogress dlg;
  QImage shot;
  const int answer = RunModal([&] { return dlg.DoModal(); },
                              [&](CWnd* d) {
                                Advance(1000);  // no worker runs: the bar is filled
                                shot = Shot(d, "fft_progress");
                                Advance(1000);
                              });
  EXPECT_EQ(answer, IDOK);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(CountNot(shot, shot.pixel(2, shot.height() - 3)), 200);
}

TEST_F(FftScreens, TheCommentDialogAtItsSizeAndEnlarged) {
  CFftDoc doc;
  doc.SetComment("軸受け交換後の測定\r\n共振 1.2kHz 付近、ノッチ未設定\r\n速度ループゲイン 40Hz");
  QImage small, large;
  RunModal([&] {
    CFftComment dlg(&doc);
    return dlg.DoModal();
  },
           [&](CWnd* d) {
             small = Shot(d, "fft_comment");
             input::Resize(d, 700, 420);
             fw::qt::Sync();
             large = Shot(d, "fft_comment_enlarged");
             input::Click(d, IDCANCEL);
           });
  ASSERT_FALSE(small.isNull());
  ASSERT_FALSE(large.isNull());
  EXPECT_GT(large.width(), small.width());
}

}  // namespace
}  // namespace fwqt_test
