// Every text of every dialog template of the language modules fits its
// control, measured with the fonts the presentation draws it in: a label
// within its rectangle, a wrapping static within its height and broken only
// between words, a button's or a check box's caption beside its mark.
#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <sstream>

#include "platform/fw/dialog.h"
#include "platform/fw/qt/fonts.h"
#include "platform/fw/qt/text.h"
#include "platform/win/module.h"
#include "platform/win/resource.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {
namespace {

namespace st = win::style;
using K = win::ControlKind;

// The caption as drawn: "&" marks the access key, "&&" is one "&".
QString Shown(const QString& text, bool prefix) {
  if (!prefix) return text;
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The platform wraps at blanks and beside full-width characters; a run of
// Latin letters and digits, or of half-width katakana, is one word.
bool BreaksBetweenWords(const QString& text, qsizetype at) {
  if (at <= 0 || at >= text.size()) return true;
  const auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
  const auto kana = [](QChar c) { return c.unicode() >= 0xFF66 && c.unicode() <= 0xFF9F; };
  const QChar a = text[at - 1], b = text[at];
  return !(latin(a) && latin(b)) && !(kana(a) && kana(b));
}

class TemplateTexts : public QtFixture {};

TEST_F(TemplateTexts, NoTextOfADialogIsCutByItsControl) {
  QStyle* style = QApplication::style();
  const int mark = style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
  std::ostringstream faults;
  int texts = 0;
  for (const char* file : {"mqd90411.DLL", "WDL0411.DLL", "prd90411.DLL", "Oth90411.DLL"}) {
    const win::ModuleHandle module = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/" + file);
    ASSERT_NE(module, 0u) << file;
    const win::ResModule* res = win::ModuleResources(module);
    ASSERT_NE(res, nullptr) << file;
    for (std::int32_t d = 0; d < res->dialog_count; ++d) {
      const win::ResDialog& dlg = res->dialogs[d];
      const fw::CSize base = fw::TemplateBaseUnits(&dlg);
      fw::LOGFONT lf;
      QFont font = fw::qt::DefaultGuiFont();
      if (dlg.font_face && *dlg.font_face) {
        lf.lfFaceName = dlg.font_face;
        lf.lfHeight = -fw::MulDiv(dlg.font_points ? dlg.font_points : 9, 96, 72);
        font = fw::qt::ToQFont(lf);
      }
      const QFontMetrics fm(font);
      for (std::int32_t i = 0; i < dlg.item_count; ++i) {
        const win::ResDialogItem& it = dlg.items[i];
        // A hidden control that never shows is left out (the forms' stand-ins for commands).
        if (!it.text || !*it.text || (it.style & (st::kOwnerDraw | st::kStaticFrame | st::kHidden))) continue;
        const fw::CRect r = fw::DialogUnitsToPixels(base, it.x, it.y, it.cx, it.cy);
        const bool bordered = (it.style & (st::kBorder | st::kSunken)) != 0;
        const int w = r.Width() - (bordered ? 3 : 0), h = r.Height() - (bordered ? 2 : 0);
        const QString text = fw::qt::ToQ(it.text);
        std::ostringstream where;
        where << file << " dialog " << dlg.id << " item " << i << " (id " << it.id << ", kind "
              << static_cast<int>(it.kind) << ") \"" << text.toStdString()
              << "\": ";
        switch (it.kind) {
          case K::kStatic: {
            const QString shown = Shown(text, !(it.style & st::kStaticNoPrefix));
            ++texts;
            if (it.style & st::kVCenter) {  // one line
              if (fm.horizontalAdvance(shown) > w)
                faults << where.str() << fm.horizontalAdvance(shown) << " px wide in " << w << "\n";
              if (fm.height() > h) faults << where.str() << fm.height() << " px high in " << h << "\n";
              break;
            }
            const fw::qt::WrappedText wrapped(text, font, w, Qt::AlignLeft, !(it.style & st::kStaticNoPrefix));
            if (wrapped.Height() > h) faults << where.str() << wrapped.Height() << " px high in " << h << "\n";
            for (qsizetype at : wrapped.Breaks())
              if (!BreaksBetweenWords(wrapped.Shown(), at))
                faults << where.str() << "breaks inside a word before \"" << wrapped.Shown().mid(at, 4).toStdString()
                       << "\"\n";
            break;
          }
          case K::kPushButton:
          case K::kDefPushButton:
          case K::kCheckBox:
          case K::kRadioButton:
          case K::kGroupBox: {
            if (it.style & st::kButtonBitmap) break;
            // The details buttons show one of their two captions, split at "/".
            const bool two = it.id == mqd9::IDC_RTM_DETAILS || it.id == mqd9::IDC_HTM_DETAILS;
            const QString shown = Shown(text, true).replace(u'/', two ? u'\n' : u'/');
            ++texts;
            const int room = it.kind == K::kCheckBox || it.kind == K::kRadioButton ? w - mark
                             : it.kind == K::kGroupBox                              ? w - 2 * fm.averageCharWidth()
                                                                                    : w - 4;
            for (const QString& line : shown.split(u'\n'))
              if (fm.horizontalAdvance(line) > room)
                faults << where.str() << fm.horizontalAdvance(line) << " px wide in " << room << "\n";
            if (it.kind != K::kGroupBox && fm.height() * (two ? 1 : shown.count(u'\n') + 1) > h)
              faults << where.str() << fm.height() << " px high in " << h << "\n";
            break;
          }
          default: break;
        }
      }
    }
    win::FreeModule(module);
  }
  EXPECT_GT(texts, 500);
  EXPECT_EQ(faults.str(), "");
}

}  // namespace
}  // namespace fwqt_test
