// Text at the display boundary: CP932 to Qt and back, positions, the faces
// the system names and what stands for them here, and the system clipboard.
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>

#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/win/clipboard.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace fw::qt;

TEST(QtText, Cp932BecomesTheSameCharactersAndBack) {
  struct Case {
    const char* cp932;
    const char16_t* utf16;
  } cases[] = {
      {"位置決め", u"位置決め"},
      {"ﾌｧｲﾙ名=[%s]", u"ﾌｧｲﾙ名=[%s]"},
      {"Pr.001 [r/min]", u"Pr.001 [r/min]"},
      {"①②Ⅲ", u"①②Ⅲ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToQ(c.cp932), QString::fromUtf16(c.utf16)) << c.cp932;
    const auto back = FromQ(QString::fromUtf16(c.utf16));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, std::string(c.cp932));
  }
}

TEST(QtText, BrokenBytesShowAsReplacementWithoutLosingTheRest) {
  // A lead byte with a byte that cannot follow it, and a lead byte at the end.
  const std::string broken = std::string("\x81 ", 2) + "位置" + std::string("AB\x81", 3);
  const QString q = ToQ(broken);
  EXPECT_EQ(q, QChar(0xFFFD) + QString::fromUtf16(u" 位置AB") + QChar(0xFFFD));
}

TEST(QtText, CharactersWithoutCp932FormAreRefusedOrReplaced) {
  const QString emoji = QString::fromUtf16(u"A\u20ACB");  // the euro sign has no CP932 form
  EXPECT_FALSE(FromQ(emoji).has_value());
  EXPECT_EQ(FromQLossy(emoji), "A?B");
  EXPECT_EQ(CharCode(QChar(u'あ')), 0x82A0u);
  EXPECT_EQ(CharCode(QChar(u'ｱ')), 0xB1u);
  EXPECT_EQ(CharCode(QChar(u'a')), static_cast<fw::UINT>('a'));
  EXPECT_EQ(CharCode(QChar(0x20AC)), 0u);
}

TEST(QtText, PositionsCountCharactersNotBytes) {
  const std::string t = "aｱ位b";  // 1 + 1 + 2 + 1 bytes
  EXPECT_EQ(ByteToChar(t, 0), 0);
  EXPECT_EQ(ByteToChar(t, 2), 2);
  EXPECT_EQ(ByteToChar(t, 4), 3);
  EXPECT_EQ(ByteToChar(t, 5), 4);
  EXPECT_EQ(ByteToChar(t, 99), 4);
  for (int c = 0; c <= 4; ++c) EXPECT_EQ(ByteToChar(t, CharToByte(t, c)), c);
  EXPECT_EQ(CharToByte(t, 3), 4);
}

class QtFonts : public QtFixture {};

TEST_F(QtFonts, TheSystemsFacesMapToTheInstalledJapaneseFaces) {
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ 明朝", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS Shell Dlg", "IPAPGothic"}, {"MS UI Gothic", "IPAPGothic"},
      {"", "IPAPGothic"},                {"DejaVu Sans", "DejaVu Sans"},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituteFace(c.face), QString::fromLatin1(c.family)) << c.face;
  fw::LOGFONT lf;
  lf.lfFaceName = "ＭＳ 明朝";
  lf.lfHeight = -16;
  lf.lfWeight = fw::FW_BOLD;
  const QFont f = ToQFont(lf);
  EXPECT_EQ(f.pixelSize(), 16);
  EXPECT_TRUE(f.bold());
  // The face is installed (the test machine has the IPA fonts).
  EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("IPAMincho"));
}

TEST_F(QtFonts, BaseUnitsComeFromTheFontAndTextIsMeasured) {
  fw::LOGFONT lf;
  lf.lfFaceName = "ＭＳ Ｐゴシック";
  lf.lfHeight = -12;
  const fw::CSize b = BaseUnits(lf);
  EXPECT_GE(b.cx, 5);
  EXPECT_LE(b.cx, 8);
  EXPECT_GE(b.cy, 12);
  EXPECT_LE(b.cy, 15);
  lf.lfHeight = -24;
  const fw::CSize big = BaseUnits(lf);
  EXPECT_GT(big.cx, b.cx);
  EXPECT_GT(big.cy, b.cy);
  // A full-width character is about as wide as the font is high; two are twice one.
  lf.lfHeight = -12;
  const fw::CSize one = MeasureText(lf, "位");
  const fw::CSize two = MeasureText(lf, "位置");
  EXPECT_NEAR(one.cx, 12, 1);
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(fw::GetBackend().TextExtent(lf, "位置").cx, two.cx);
}

TEST_F(QtFonts, TheClipboardIsTheSystemsOne) {
  ASSERT_TRUE(win::ClipboardSetText("位置決めデータ"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(u"位置決めデータ"));
  QGuiApplication::clipboard()->setText(QString::fromUtf16(u"ﾊﾟﾗﾒｰﾀ\t100"));
  EXPECT_EQ(win::ClipboardGetText(), std::optional<std::string>("ﾊﾟﾗﾒｰﾀ\t100"));
  win::ClipboardImage img;
  img.width = 2;
  img.height = 1;
  img.argb = {0xFFFF0000u, 0xFF0000FFu};
  ASSERT_TRUE(win::ClipboardSetImage(img));
  const auto back = win::ClipboardGetImage();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->argb, img.argb);
}

}  // namespace
}  // namespace fwqt_test
