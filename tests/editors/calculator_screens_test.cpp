// The calculators on screen: the electronic gear on each of its tabs with
// the mechanism's picture and the buttons placed on it, its settings
// dialogs, and the vibration-suppression calculator.
#include <functional>
#include <memory>

#include "editors/gear_calc_dlg.h"
#include "editors/vibsup_calc_dlg.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/input.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"

namespace fwqt_test {
namespace {

using namespace mqd9;

class CalculatorScreens : public QtModuleFixture {};

TEST_F(CalculatorScreens, EveryTabShowsItsPictureWithTheButtonsOnIt) {
  CUieAbBaseDlg calc;
  RunModal([&] { return calc.DoModal(); },
           [&](fw::CWnd* d) {
             for (int t = 0; t < kUieAbMechanismCount; ++t) {
               fw::input::SelectTab(d->GetDlgItem(IDC_GEAR_TABS), t);
               fw::qt::Sync();
               const QImage img = Shot(d, "gear_calc_tab" + std::to_string(t));
               // The picture is drawn inside its frame, and the buttons sit on it.
               QWidget* frame = W(d, IDC_GEAR_PICTURE);
               ASSERT_NE(frame, nullptr);
               const QImage pic = frame->grab().toImage();
               const int area = pic.width() * pic.height(), ink = CountNot(pic, qRgb(0xFA, 0xFB, 0xFD));
               EXPECT_GT(area - ink, area / 2) << t;  // the picture's paper
               EXPECT_GT(ink, area / 20) << t;        // and its drawing
               const QRect inside = frame->geometry();
               for (int id : {IDC_GEAR_GEAR1, IDC_GEAR_GEAR2, IDC_GEAR_SETTINGS}) {
                 QWidget* b = W(d, id);
                 if (!b->isVisible()) continue;
                 EXPECT_TRUE(inside.contains(b->geometry())) << t << " " << id;
               }
               EXPECT_FALSE(img.isNull());
             }
             fw::input::Click(d, fw::IDCANCEL);
           });
}

TEST_F(CalculatorScreens, SettingsDialogs) {
  SUieAbMachine_Data m;
  struct Shown {
    const char* name;
    std::function<int()> run;
  } dialogs[] = {
      {"gear_value_input",
       [&] {
         CUieValueInputDlg dlg;
         dlg.m_strTitle = "ボールねじ設定";
         dlg.m_strPrompt = "ねじのリードを設定します";
         dlg.m_strFormat = "%.0lf";
         dlg.m_strRange = "[mm] (1～1000)";
         dlg.m_dValue = 20;
         return dlg.DoModal();
       }},
      {"gear_pinion", [&] { return CUieAbPinionDlg(nullptr, &m).DoModal(); }},
      {"gear_chain", [&] { return CUieAbChainDlg(nullptr, &m).DoModal(); }},
      {"gear_ratio", [&] { return CUieGearRatioDlg(nullptr, 1).DoModal(); }},
  };
  for (const auto& s : dialogs)
    RunModal(s.run, [&](fw::CWnd* d) {
      Shot(d, s.name);
      fw::input::Click(d, fw::IDCANCEL);
    });
}

TEST_F(CalculatorScreens, VibrationSuppression) {
  auto set = std::make_unique<SPrdNewPara_Data>();
  const double values[8] = {100.0, 36, 250.5, 12, 300.0, 0, 42.3, 80};
  for (int k = 0; k < 8; ++k) set->Items[77 + k].Value = values[k];
  RunModal([&] { return CUieArfBaseDlg(nullptr, set.get(), 0).DoModal(); },
           [&](fw::CWnd* d) {
             Shot(d, "vibsup_calc");
             fw::input::Click(d, fw::IDCANCEL);
           });
}

}  // namespace
}  // namespace fwqt_test
