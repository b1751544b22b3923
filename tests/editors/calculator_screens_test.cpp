// The calculators on screen: the electronic gear on each of its tabs with
// the mechanism's picture and the buttons placed on it, its settings
// dialogs, and the vibration-suppression calculator.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Each settings dialog as it opens: its caption, the values of the machine
// record (or the caller's) in its fields, the way of setting that the record
// chose, with its fields enabled and the other way's disabled, and the focus.
TEST_F(CalculatorScreens, SettingsDialogs) {
  SUieAbMachine_Data m;  // by module and teeth, chain number 40
  struct Shown {
    const char* name;
    std::function<int()> run;
    const char* caption;
    std::vector<std::pair<int, std::string>> texts;
    std::vector<int> checked, unchecked, enabled, disabled;
    int focus;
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
       },
       "ボールねじ設定",
       {{IDC_VALUE_INPUT_PROMPT, "ねじのリードを設定します"}, {IDC_VALUE_INPUT_EDIT, "20"},
        {IDC_VALUE_INPUT_RANGE, "[mm] (1～1000)"}},
       {},
       {},
       {IDC_VALUE_INPUT_EDIT, IDC_VALUE_INPUT_SPIN},
       {},
       IDC_VALUE_INPUT_EDIT},
      {"gear_pinion", [&] { return CUieAbPinionDlg(nullptr, &m).DoModal(); }, "ピニオン設定",
       {{IDC_GEAR_DIAMETER, "20.00"}, {IDC_GEAR_MODULE, "2.0"}, {IDC_GEAR_TEETH, "36"}},
       {IDC_GEAR_BY_OTHER},
       {IDC_GEAR_BY_DIAMETER},
       {IDC_GEAR_MODULE, IDC_GEAR_MODULE_SPIN, IDC_GEAR_TEETH, IDC_GEAR_TEETH_SPIN},
       {IDC_GEAR_DIAMETER, IDC_GEAR_DIAMETER_SPIN},
       IDC_GEAR_BY_OTHER},
      {"gear_chain", [&] { return CUieAbChainDlg(nullptr, &m).DoModal(); }, "チェーン設定",
       {{IDC_GEAR_DIAMETER, "20.00"}, {IDC_GEAR_CHAIN_NUMBER, "40"}, {IDC_GEAR_CHAIN_PITCH, "ピッチ 12.700[mm]"},
        {IDC_GEAR_TEETH, "36"}},
       {IDC_GEAR_BY_OTHER},
       {IDC_GEAR_BY_DIAMETER},
       {IDC_GEAR_CHAIN_NUMBER, IDC_GEAR_TEETH, IDC_GEAR_TEETH_SPIN},
       {IDC_GEAR_DIAMETER, IDC_GEAR_DIAMETER_SPIN},
       IDC_GEAR_BY_OTHER},
      {"gear_ratio", [&] { return CUieGearRatioDlg(nullptr, 1).DoModal(); }, "ギア1設定",
       {{IDC_GEAR_RATIO_PROMPT, "ギア1の減速比を設定します"}, {IDC_GEAR_RATIO_MOTOR, "1"}, {IDC_GEAR_RATIO_WORK, "1"}},
       {},
       {},
       {IDC_GEAR_RATIO_MOTOR, IDC_GEAR_RATIO_WORK},
       {},
       IDC_GEAR_RATIO_MOTOR},
  };
  for (const auto& s : dialogs)
    RunModal(s.run, [&](fw::CWnd* d) {
      Shot(d, s.name);
      EXPECT_EQ(d->GetWindowText(), s.caption) << s.name;
      for (const auto& [id, text] : s.texts) EXPECT_EQ(d->GetDlgItemText(id), text) << s.name << " " << id;
      for (int id : s.checked) EXPECT_EQ(d->IsDlgButtonChecked(id), 1u) << s.name << " " << id;
      for (int id : s.unchecked) EXPECT_EQ(d->IsDlgButtonChecked(id), 0u) << s.name << " " << id;
      for (int id : s.enabled) EXPECT_TRUE(W(d, id)->isEnabled()) << s.name << " " << id;
      for (int id : s.disabled) EXPECT_FALSE(W(d, id)->isEnabled()) << s.name << " " << id;
      EXPECT_EQ(fw::CWnd::GetFocus(), d->GetDlgItem(s.focus)) << s.name;
      ExpectLaidOutApart(d, s.name);
      fw::input::Click(d, fw::IDCANCEL);
    });
}

// The four stages as the parameters hold them, each with the resonance
// frequency worked out from them (none for a ratio of 0), in three columns
// under their headings; the first value is selected to be typed over.
TEST_F(CalculatorScreens, VibrationSuppression) {
  auto set = std::make_unique<SPrdNewPara_Data>();
  const double values[8] = {100.0, 36, 250.5, 12, 300.0, 0, 42.3, 80};
  for (int k = 0; k < 8; ++k) set->Items[77 + k].Value = values[k];
  const char* const shown[CUieArfBaseDlg::kStages][3] = {
      {"100.0", "36", "125.000"}, {"250.5", "12", "267.034"}, {"300.0", "0", "0.000"}, {"42.3", "80", "94.586"}};
  const char* const headings[3] = {"反共振周波数[Hz]", "ワーク慣性比[%]", "共振周波数[Hz]"};
  RunModal([&] { return CUieArfBaseDlg(nullptr, set.get(), 0).DoModal(); },
           [&](fw::CWnd* d) {
             Shot(d, "vibsup_calc");
             EXPECT_EQ(d->GetWindowText(), "制振共振周波数を設定");
             // The headings, found by their texts, over the columns of edits.
             QRect heading[3];
             for (fw::CWnd* c : d->GetChildren())
               for (int col = 0; col < 3; ++col)
                 if (c->GetWindowText().rfind(headings[col], 0) == 0) heading[col] = W(c)->geometry();
             for (int i = 0; i < CUieArfBaseDlg::kStages; ++i)
               for (int col = 0; col < 3; ++col) {
                 const int id = IDC_VIBSUP_FIRST + 3 * i + col;
                 EXPECT_EQ(d->GetDlgItemText(id), shown[i][col]) << i << " " << col;
                 const QRect edit = W(d, id)->geometry();
                 EXPECT_TRUE(heading[col].left() <= edit.center().x() && edit.center().x() <= heading[col].right())
                     << i << " " << col;
                 // Below the heading, or the stage before.
                 const QRect above = i == 0 ? heading[col] : W(d, id - 3)->geometry();
                 EXPECT_GT(edit.top(), above.bottom()) << i << " " << col;
               }
             auto* first = static_cast<fw::CEdit*>(d->GetDlgItem(IDC_VIBSUP_FIRST));
             EXPECT_EQ(fw::CWnd::GetFocus(), first);
             int start = -1, end = -1;
             first->GetSel(start, end);
             EXPECT_EQ(std::pair(start, end), std::pair(0, 5));
             ExpectLaidOutApart(d, "vibsup_calc");
             fw::input::Click(d, fw::IDCANCEL);
           });
}

}  // namespace
}  // namespace fwqt_test
