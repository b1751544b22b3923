// Texts of statics on screen, wrapped as the platform wraps them.
#include <QFontMetrics>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/fw/dialog.h"
#include "platform/win/resource.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using K = win::ControlKind;

class StaticTexts : public QtFixture {};

// Qt's own wrapping cut a run of half-width katakana ("各種ﾓ" | "ﾆﾀ"); a
// static keeps the run together, as if the line ended before it.
TEST_F(StaticTexts, AStaticBrokeARunOfHalfWidthKatakanaInTheMiddle) {
  static const win::ResDialogItem items[] = {
      {101, K::kStatic, "ああ各種ﾓﾆﾀも点滅します", 0, 0, 0, 100, 30},
      {102, K::kStatic, "ああ各種\nﾓﾆﾀも点滅します", 0, 0, 40, 100, 30},
  };
  static const win::ResDialog tmpl = {9291, "", 0, 0, 0, 120, 80, "ＭＳ Ｐゴシック", 9, items, 2};
  fw::CDialog dlg;
  ASSERT_TRUE(dlg.CreateIndirect(&tmpl, nullptr));
  dlg.ShowWindow(fw::SW_SHOW);
  fw::qt::Sync();
  fw::LOGFONT lf;
  lf.lfFaceName = "ＭＳ Ｐゴシック";
  lf.lfHeight = -fw::MulDiv(9, 96, 72);
  const QFontMetrics fm(fw::qt::ToQFont(lf));
  // Room for "ああ各種ﾓ" and not for its next letter.
  const int width = fm.horizontalAdvance(fw::qt::ToQ("ああ各種ﾓ")) + 1, height = 3 * fm.height();
  dlg.GetDlgItem(101)->MoveWindow(0, 0, width, height);
  dlg.GetDlgItem(102)->MoveWindow(0, height, width, height);
  fw::qt::Sync();
  const QImage wrapped = W(&dlg, 101)->grab().toImage(), broken = W(&dlg, 102)->grab().toImage();
  EXPECT_EQ(wrapped, broken);
  dlg.DestroyWindow();
}

}  // namespace
}  // namespace fwqt_test
