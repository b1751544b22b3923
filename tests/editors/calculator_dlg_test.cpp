// The calculators' dialogs on the headless backend: the electronic gear from
// its tabs and settings dialogs to its result, the refusals of the settings
// dialogs, and the vibration-suppression edits checking themselves.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "editors/gear_calc_dlg.h"
#include "editors/vibsup_calc_dlg.h"
#include "link/parameters/parameter_set.h"
#include "platform/fw/app.h"
#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/test_paths.h"

namespace {

using namespace mqd9;

// Plays the user of the calculators' dialogs and checks what they show, refuse and hand back. A
// test registers a callback for a dialog's resource id, then calls DoModal; the callback runs
// inside that call, fills in controls and ends the dialog with OK or Cancel, after which the test
// reads the result or the record. Message boxes are collected by the backend and compared
// afterwards. The fixture supplies the resource module, the current application and the headless
// session, and the vibration-suppression fixture adds a parameter record to them.
class CalculatorDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<fw::TestSession>();
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_NE(module_, 0);
    fw::AfxSetResourceHandle(module_);
    previous_app_ = fw::AfxGetApp();
    fw::AfxSetApp(&app_);
  }
  void TearDown() override {
    // Has to run while the session exists, since the backend belongs to it. Reading front() of an
    // empty list cannot happen: GoogleTest evaluates the streamed message only when the
    // expectation fails.
    EXPECT_TRUE(Backend().Problems().empty()) << Backend().Problems().front();
    session_.reset();
    fw::AfxSetApp(previous_app_);
    // The resource handle is cleared before its module is freed, so that no lookup can go to an
    // unloaded module.
    fw::AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  fw::HeadlessBackend& Backend() { return session_->backend(); }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : session_->backend().Boxes()) texts.push_back(b.text);
    return texts;
  }
  // Types into an edit and moves the focus on, so that the edit checks itself.
  static void Enter(fw::CWnd& dlg, int id, const std::string& text, int next_id) {
    // The edit must hold the focus before the text is set, otherwise the move to next_id would not
    // take the focus from it and its check would not run.
    fw::input::SetFocus(dlg.GetDlgItem(id));
    dlg.GetDlgItem(id)->SetWindowText(text);
    fw::input::SetFocus(dlg.GetDlgItem(next_id));
  }
  // Sets the text and leaves the focus alone, so no check on losing the focus is provoked here;
  // the value is judged when OK is clicked.
  static void Settle(fw::CWnd& dlg, int id, const std::string& text) { dlg.GetDlgItem(id)->SetWindowText(text); }
  static void EndWith(fw::CWnd& dlg, int id) { fw::input::Command(&dlg, static_cast<fw::UINT>(id)); }

  std::unique_ptr<fw::TestSession> session_;
  fw::CWinApp app_{"Test"};
  // app_ is a member and dies with the fixture, so the application that was current before is kept
  // here and put back in TearDown.
  fw::CWinApp* previous_app_ = nullptr;
  win::ModuleHandle module_ = 0;
};

// ---- Electronic gear ----------------------------------------------------------

TEST_F(CalculatorDlgTest, BallScrewOfLeadTenGivesItsGearAndOnlyThe24BitEncoderIsOffered) {
  CUieAbBaseDlg calc;
  Backend().OnModal(IDD_GEAR_CALC, [&](fw::CWnd& d) {
    for (int id : {IDC_GEAR_ENC16, IDC_GEAR_ENC18, IDC_GEAR_ENC20, IDC_GEAR_ENC_OTHER, IDC_GEAR_ENC_VALUE,
                   IDC_GEAR_ENC_SPIN, IDC_GEAR_ENC_LABEL}) {
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    }
    EXPECT_TRUE(d.GetDlgItem(IDC_GEAR_ENC24)->IsWindowVisible());
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_GEAR_ENC24));
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_LINE1), "ねじリード:  20[mm]");
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_GEAR1_LINE), "ギア比:1/1");
    // The lead through the value dialog, then the step 0.001.
    Backend().OnModal(IDD_VALUE_INPUT, [&](fw::CWnd& v) {
      EXPECT_EQ(v.GetWindowText(), "ボールねじ設定");
      EXPECT_EQ(v.GetDlgItemText(IDC_VALUE_INPUT_EDIT), "20");
      EXPECT_EQ(v.GetDlgItemText(IDC_VALUE_INPUT_RANGE), "[mm] (1～1000)");
      fw::input::Type(v.GetDlgItem(IDC_VALUE_INPUT_EDIT), "10");
      fw::input::Click(&v, fw::IDOK);
    });
    // Opens the value dialog and returns only when that has ended, so its callback is registered
    // first and the new lead can be read on the next line.
    fw::input::Click(&d, IDC_GEAR_SETTINGS);
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_LINE1), "ねじリード:  10[mm]");
    fw::input::Click(&d, IDC_GEAR_STEP_1 + 3);
    fw::input::Click(&d, fw::IDOK);
  });
  ASSERT_EQ(calc.DoModal(), fw::IDOK);
  SUieAbResult_Data r;
  calc.GetResult(&r);
  // A lead of 10 mm in steps of 0.001 mm is 10000 steps a turn, and the 24-bit encoder gives
  // 16777216 counts. Both divided by their common factor 16 leave 1048576/625.
  EXPECT_EQ(r.numerator, 1048576);
  EXPECT_EQ(r.denominator, 625);
  EXPECT_EQ(r.step, 3);
  EXPECT_EQ(r.unit, 0);
  EXPECT_EQ(r.encoder, 4);
  EXPECT_EQ(r.tab, 0);
}

TEST_F(CalculatorDlgTest, TheTableTurnsInDegreesAndTheChoicesComeBackAtTheNextOpening) {
  CUieAbBaseDlg calc;
  Backend().OnModal(IDD_GEAR_CALC, [&](fw::CWnd& d) {
    // Inch is chosen before the change to the table, so that there is a unit other than the
    // default to come back to further down.
    fw::input::Click(&d, IDC_GEAR_UNIT_INCH);
    ASSERT_TRUE(fw::input::SelectTab(d.GetDlgItem(IDC_GEAR_TABS), kUieAbTable));
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_GEAR_UNIT_DEG));
    EXPECT_TRUE(d.GetDlgItem(IDC_GEAR_UNIT_DEG)->IsWindowEnabled());
    for (int id : {IDC_GEAR_UNIT_MM, IDC_GEAR_UNIT_M, IDC_GEAR_UNIT_INCH})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    for (int id : {IDC_GEAR_SETTINGS, IDC_GEAR_GROUP, IDC_GEAR_LINE1})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
    // Back on a travelling mechanism the unit is the last one other than deg.
    fw::input::SelectTab(d.GetDlgItem(IDC_GEAR_TABS), kUieAbBallScrew);
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_GEAR_UNIT_INCH));
    EXPECT_TRUE(d.GetDlgItem(IDC_GEAR_SETTINGS)->IsWindowVisible());
    fw::input::SelectTab(d.GetDlgItem(IDC_GEAR_TABS), kUieAbTable);
    fw::input::Click(&d, IDC_GEAR_STEP_1 + 2);
    fw::input::Click(&d, fw::IDOK);
  });
  ASSERT_EQ(calc.DoModal(), fw::IDOK);
  SUieAbResult_Data r;
  calc.GetResult(&r);
  // A turn of 360 degrees in steps of 0.01 is 36000 steps; 16777216/36000 reduced by 32 is
  // 524288/1125.
  EXPECT_EQ(r.numerator, 524288);
  EXPECT_EQ(r.denominator, 1125);
  EXPECT_EQ(r.unit, 0);
  EXPECT_EQ(r.tab, kUieAbTable);

  // The same calc object is opened again: it is the object that carries the tab and the step over
  // from the first OK.
  Backend().OnModal(IDD_GEAR_CALC, [&](fw::CWnd& d) {
    EXPECT_EQ(static_cast<fw::CTabCtrl*>(d.GetDlgItem(IDC_GEAR_TABS))->GetCurSel(), kUieAbTable);
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_GEAR_STEP_1 + 2));
    // deg keeps the unit code 0: the next opening's unit is mm.
    fw::input::SelectTab(d.GetDlgItem(IDC_GEAR_TABS), kUieAbBallScrew);
    EXPECT_TRUE(d.IsDlgButtonChecked(IDC_GEAR_UNIT_MM));
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_EQ(calc.DoModal(), fw::IDCANCEL);
}

TEST_F(CalculatorDlgTest, AResultWithAZeroTermIsRefusedAndTheCalculatorStays) {
  CUieAbBaseDlg calc;
  // A lead of 1 mm is 0.001 m, so with the unit m and a step of 1 a turn makes only a thousandth
  // of a step. That is less than one whole step, which leaves a term of the gear at zero.
  calc.m_machine[kUieAbBallScrew].value = 1;
  Backend().OnModal(IDD_GEAR_CALC, [&](fw::CWnd& d) {
    fw::input::Click(&d, IDC_GEAR_UNIT_M);
    fw::input::Click(&d, IDC_GEAR_STEP_1);
    fw::input::Click(&d, fw::IDOK);
    // The refused OK must leave the modal loop running; the Cancel below is what ends it, and
    // DoModal's return value confirms that.
    EXPECT_TRUE(static_cast<fw::CDialog&>(d).ContinueModal());
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_EQ(calc.DoModal(), fw::IDCANCEL);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, "演算結果が設定範囲外です。\n機械構成の設定を確認してください。");
  EXPECT_EQ(Backend().Boxes()[0].caption, "機械構成から電子ｷﾞｱを設定");
  EXPECT_EQ(Backend().Boxes()[0].type & fw::MB_ICONMASK, static_cast<fw::UINT>(fw::MB_ICONWARNING));
}

TEST_F(CalculatorDlgTest, SettingsDialogsRefuseValuesOutOfRangeAndChangeNothingWithoutOk) {
  // Each row pairs a dialog with one bad entry: run builds the dialog and returns what DoModal
  // gives, enter types the value. The messages are compared exactly, and those of the pinion and
  // chain dialogs have no full stop at the end while the other two have one.
  struct Case {
    const char* what;
    fw::UINT idd;
    std::function<int(SUieAbMachine_Data&)> run;  // the dialog's DoModal
    std::function<void(fw::CWnd&)> enter;
    const char* message;
  } cases[] = {
      {"value 0", IDD_VALUE_INPUT,
       [](SUieAbMachine_Data& m) {
         // This dialog takes its limits from its caller, so the row sets 1 to 1000 itself and the
         // 0 typed falls just below.
         CUieValueInputDlg dlg;
         dlg.m_dMin = 1;
         dlg.m_dMax = 1000;
         return dlg.DoModal();
       },
       [](fw::CWnd& d) { Settle(d, IDC_VALUE_INPUT_EDIT, "0"); }, "範囲外の入力値です。"},
      {"module 11", IDD_GEAR_PINION,
       [](SUieAbMachine_Data& m) { return CUieAbPinionDlg(nullptr, &m).DoModal(); },
       [](fw::CWnd& d) { Settle(d, IDC_GEAR_MODULE, "11"); }, "範囲外の入力値です"},
      {"pinion diameter 0", IDD_GEAR_PINION,
       [](SUieAbMachine_Data& m) { return CUieAbPinionDlg(nullptr, &m).DoModal(); },
       [](fw::CWnd& d) {
         // The diameter edit is disabled while the module is the chosen way, so the choice is
         // switched first. The record's mode must still be 0 afterwards, because the dialog ends
         // with Cancel.
         fw::input::Click(&d, IDC_GEAR_BY_DIAMETER);
         Settle(d, IDC_GEAR_DIAMETER, "0");
       },
       "範囲外の入力値です"},
      {"chain teeth 1", IDD_GEAR_CHAIN, [](SUieAbMachine_Data& m) { return CUieAbChainDlg(nullptr, &m).DoModal(); },
       [](fw::CWnd& d) { Settle(d, IDC_GEAR_TEETH, "1"); }, "範囲外の入力値です"},
      {"gear teeth 0", IDD_GEAR_RATIO, [](SUieAbMachine_Data&) { return CUieGearRatioDlg(nullptr, 1).DoModal(); },
       [](fw::CWnd& d) { Settle(d, IDC_GEAR_RATIO_WORK, "0"); }, "範囲外の入力値です。"},
      {"gear teeth 10000", IDD_GEAR_RATIO, [](SUieAbMachine_Data&) { return CUieGearRatioDlg(nullptr, 2).DoModal(); },
       [](fw::CWnd& d) { Settle(d, IDC_GEAR_RATIO_MOTOR, "10000"); }, "範囲外の入力値です。"},
  };
  for (const auto& c : cases) {
    // A fresh record for each row, so the values checked at the end are its defaults: mode 0,
    // module 2.0 and 36 teeth.
    SUieAbMachine_Data m;
    Backend().ClearBoxes();
    Backend().OnModal(c.idd, [&](fw::CWnd& d) {
      c.enter(d);
      fw::input::Click(&d, fw::IDOK);
      EXPECT_TRUE(static_cast<fw::CDialog&>(d).ContinueModal()) << c.what;
      fw::input::Click(&d, fw::IDCANCEL);
    });
    EXPECT_EQ(c.run(m), fw::IDCANCEL) << c.what;
    // Compares the whole list, so a second box for the same entry would fail as well as a missing
    // one.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(m.mode, 0) << c.what;
    EXPECT_EQ(m.module, 2.0) << c.what;
    EXPECT_EQ(m.teeth, 36) << c.what;
  }
}

TEST_F(CalculatorDlgTest, PinionSpinsStepTheirValuesUpAndOkStoresTheRecord) {
  SUieAbMachine_Data m;
  Backend().OnModal(IDD_GEAR_PINION, [&](fw::CWnd& d) {
    EXPECT_FALSE(d.GetDlgItem(IDC_GEAR_DIAMETER)->IsWindowEnabled());
    fw::input::SpinStep(d.GetDlgItem(IDC_GEAR_MODULE_SPIN), true);  // its delta is subtracted
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_MODULE), "2.1");
    Settle(d, IDC_GEAR_TEETH, "40");
    fw::input::Click(&d, fw::IDOK);
  });
  ASSERT_EQ(CUieAbPinionDlg(nullptr, &m).DoModal(), fw::IDOK);
  EXPECT_DOUBLE_EQ(m.module, 2.1);
  EXPECT_EQ(m.teeth, 40);

  // Works on the record the first dialog stored. It still has mode 0, so the diameter has to be
  // chosen before its spin is used; one step up takes 20 to 20.01.
  Backend().OnModal(IDD_GEAR_PINION, [&](fw::CWnd& d) {
    fw::input::Click(&d, IDC_GEAR_BY_DIAMETER);
    EXPECT_TRUE(d.GetDlgItem(IDC_GEAR_DIAMETER)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_GEAR_MODULE)->IsWindowEnabled());
    fw::input::SpinStep(d.GetDlgItem(IDC_GEAR_DIAMETER_SPIN), true);
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_DIAMETER), "20.01");
    fw::input::Click(&d, fw::IDOK);
  });
  ASSERT_EQ(CUieAbPinionDlg(nullptr, &m).DoModal(), fw::IDOK);
  EXPECT_EQ(m.mode, 1);
  EXPECT_DOUBLE_EQ(m.value, 20.01);
}

TEST_F(CalculatorDlgTest, ChainByNumberTakesThePitchOfTheTable) {
  SUieAbMachine_Data m;
  // Starts from the other choice, so that the mode of 0 expected after OK shows that the click was
  // stored and is not just the default.
  m.mode = 1;
  Backend().OnModal(IDD_GEAR_CHAIN, [&](fw::CWnd& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_CHAIN_PITCH), "ピッチ 12.700[mm]");  // number 40
    fw::input::Click(&d, IDC_GEAR_BY_OTHER);
    fw::input::SelectItem(d.GetDlgItem(IDC_GEAR_CHAIN_NUMBER), 8);  // 50
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_CHAIN_PITCH), "ピッチ 15.875[mm]");
    fw::input::Click(&d, fw::IDOK);
  });
  ASSERT_EQ(CUieAbChainDlg(nullptr, &m).DoModal(), fw::IDOK);
  EXPECT_EQ(m.mode, 0);
  EXPECT_EQ(m.chainNumber, 50);
  EXPECT_DOUBLE_EQ(m.chainPitch, 15.875);
  // The default 36 teeth times the new pitch: 36 * 15.875 = 571.5 mm of travel a turn.
  EXPECT_DOUBLE_EQ(UieAbBaseTravel(kUieAbChain, m), 36 * 15.875);
}

TEST_F(CalculatorDlgTest, GearStagesNameTheirNumberAndMultiplyTheTravel) {
  CUieAbBaseDlg calc;
  Backend().OnModal(IDD_GEAR_CALC, [&](fw::CWnd& d) {
    // Registered from inside the calculator's own callback: the gear dialog opens on top of the
    // calculator, which stays open and shows the new ratio once the inner one has closed.
    Backend().OnModal(IDD_GEAR_RATIO, [&](fw::CWnd& g) {
      EXPECT_EQ(g.GetWindowText(), "ギア2設定");
      EXPECT_EQ(g.GetDlgItemText(IDC_GEAR_RATIO_PROMPT), "ギア2の減速比を設定します");
      Settle(g, IDC_GEAR_RATIO_MOTOR, "2");
      Settle(g, IDC_GEAR_RATIO_WORK, "5");
      fw::input::Click(&g, fw::IDOK);
    });
    fw::input::Click(&d, IDC_GEAR_GEAR2);
    EXPECT_EQ(d.GetDlgItemText(IDC_GEAR_GEAR2_LINE), "ギア比:2/5");
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_EQ(calc.DoModal(), fw::IDCANCEL);
  // A cancelled calculator keeps what its settings dialogs changed.
  EXPECT_EQ(calc.m_machine[kUieAbBallScrew].gear2Motor, 2);
  EXPECT_EQ(calc.m_machine[kUieAbBallScrew].gear2Work, 5);
}

// ---- Vibration suppression ----------------------------------------------------

class VibSupDlgTest : public CalculatorDlgTest {
 protected:
  void SetUp() override {
    CalculatorDlgTest::SetUp();
    set_ = std::make_unique<SPrdNewPara_Data>();
    // The record holds the four stages as pairs: items 77, 79, 81 and 83 are the frequencies, 78,
    // 80, 82 and 84 the ratios.
    for (int i = 0; i < 4; ++i) {
      set_->Items[77 + 2 * i].Value = 100.0;
      set_->Items[78 + 2 * i].Value = 36.7;  // a ratio is taken whole
    }
  }
  std::unique_ptr<SPrdNewPara_Data> set_;
};

// The three edits of stage 0. Each stage takes three ids in a row, so stage 1 starts at
// IDC_VIBSUP_FIRST + 3, and IDC_VIBSUP_LAST is the third edit of the last stage.
constexpr int kFa0 = IDC_VIBSUP_FIRST, kR0 = IDC_VIBSUP_FIRST + 1, kFr0 = IDC_VIBSUP_FIRST + 2;

TEST_F(VibSupDlgTest, OpensOnThePageValuesOrOnTheDefaults) {
  Backend().OnModal(IDD_VIBSUP_CALC, [&](fw::CWnd& d) {
    EXPECT_EQ(d.GetDlgItemText(kFa0), "100.0");
    EXPECT_EQ(d.GetDlgItemText(kR0), "36");
    // The third edit is worked out from the other two and agrees with first / sqrt(1 - ratio /
    // 100): 100 / sqrt(0.64) = 125. The 36 cut from 36.7 is what enters, not the stored value.
    EXPECT_EQ(d.GetDlgItemText(kFr0), "125.000");
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_EQ(CUieArfBaseDlg(nullptr, set_.get(), 0).DoModal(), fw::IDCANCEL);
  // Without a record the edits open on the defaults; the last stage is read here.
  Backend().OnModal(IDD_VIBSUP_CALC, [&](fw::CWnd& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_VIBSUP_LAST - 2), "300.0");
    EXPECT_EQ(d.GetDlgItemText(IDC_VIBSUP_LAST - 1), "0");
    EXPECT_EQ(d.GetDlgItemText(IDC_VIBSUP_LAST), "0.000");
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_EQ(CUieArfBaseDlg(nullptr, nullptr, 0).DoModal(), fw::IDCANCEL);
}

TEST_F(VibSupDlgTest, EachEditChecksItselfWhenItLosesTheFocus) {
  // The last three columns are stage 0's edits after the check. An accepted third edit
  // recalculates the ratio: 125 gives 100 * (1 - (100/125)^2) = 36, and 100, equal to the first
  // edit, gives 0. An accepted first edit keeps the ratio: 300 / 0.8 = 375. A typed 0 is accepted
  // in the second and third edits and sets both to 0. A refused entry brings back 100.0, 36 and
  // 125.000.
  struct Case {
    int id;
    const char* typed;
    bool refused;
    const char *fa, *r, *fr;
  } cases[] = {
      {kFr0, "125.0", false, "100.0", "36", "125.000"}, {kFr0, "100.0", false, "100.0", "0", "100.000"},
      {kFr0, "90.0", true, "100.0", "36", "125.000"},   {kFr0, "0", false, "100.0", "0", "0.000"},
      {kFr0, "3001", true, "100.0", "36", "125.000"},   {kFa0, "0.5", true, "100.0", "36", "125.000"},
      {kFa0, "301", true, "100.0", "36", "125.000"},    {kFa0, "300.0", false, "300.0", "36", "375.000"},
      {kR0, "81", true, "100.0", "36", "125.000"},      {kR0, "0", false, "100.0", "0", "0.000"},
  };
  for (const auto& c : cases) {
    Backend().ClearBoxes();
    Backend().OnModal(IDD_VIBSUP_CALC, [&](fw::CWnd& d) {
      // The focus goes to an edit of the last stage, so stage 0's other edits are not entered on
      // the way.
      Enter(d, c.id, c.typed, IDC_VIBSUP_LAST);
      EXPECT_EQ(d.GetDlgItemText(kFa0), c.fa) << c.typed;
      EXPECT_EQ(d.GetDlgItemText(kR0), c.r) << c.typed;
      EXPECT_EQ(d.GetDlgItemText(kFr0), c.fr) << c.typed;
      if (c.refused) {
        // A refusal gives the focus back to the edit that was left, although Enter had already
        // moved it on.
        EXPECT_EQ(fw::CWnd::GetFocus(), d.GetDlgItem(c.id)) << c.typed;
      }
      fw::input::Click(&d, fw::IDCANCEL);
    });
    CUieArfBaseDlg(nullptr, set_.get(), 0).DoModal();
    EXPECT_EQ(BoxTexts().empty(), !c.refused) << c.typed;
    // EXPECT_EQ lets the test go on after a failure, so the second condition keeps the first
    // element of an empty list from being read.
    if (c.refused && !BoxTexts().empty()) {
      EXPECT_EQ(BoxTexts()[0], "入力範囲外です。\n入力数値を戻します。") << c.typed;
    }
  }
}

TEST_F(VibSupDlgTest, RatioEightyWithTheHighestFrequency) {
  Backend().OnModal(IDD_VIBSUP_CALC, [&](fw::CWnd& d) {
    Enter(d, kFa0, "300.0", kR0);
    Enter(d, kR0, "80", kFr0);
    // The upper ends of both ranges together: 300 / sqrt(1 - 0.80) = 670.820. The first edit has
    // to be entered before the ratio, as the result is built from both.
    EXPECT_EQ(d.GetDlgItemText(kFr0), "670.820");
    fw::input::Click(&d, fw::IDCANCEL);
  });
  CUieArfBaseDlg(nullptr, set_.get(), 0).DoModal();
}

TEST_F(VibSupDlgTest, OkWithAnInvalidFocusedEntryStaysAndOkAfterwardsGivesTheResult) {
  CUieArfBaseDlg dlg(nullptr, set_.get(), 0);
  Backend().OnModal(IDD_VIBSUP_CALC, [&](fw::CWnd& d) {
    fw::input::Type(d.GetDlgItem(kFa0), "301");
    // The command goes out while the edit with 301 still has the focus, so the entry is checked on
    // OK itself. The dialog stays open and the old 100.0 is put back, which lets the second OK
    // succeed.
    EndWith(d, fw::IDOK);
    EXPECT_TRUE(static_cast<fw::CDialog&>(d).ContinueModal());
    EXPECT_EQ(d.GetDlgItemText(kFa0), "100.0");
    Enter(d, IDC_VIBSUP_FIRST + 3, "250.5", IDC_VIBSUP_FIRST + 4);  // stage 1's frequency
    Enter(d, IDC_VIBSUP_FIRST + 4, "12", IDC_VIBSUP_FIRST + 5);
    EndWith(d, fw::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_FALSE(BoxTexts().empty());
  double r[8];
  dlg.GetResult(r);
  // The result is grouped, unlike the record's pairs: the frequencies of stages 0 to 3 first, then
  // their ratios. Stage 1's entries therefore land in r[1] and r[5], and the untouched ratios come
  // out as 36, not 36.7.
  const double expected[8] = {100.0, 250.5, 100.0, 100.0, 36, 12, 36, 36};
  for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(r[k], expected[k]) << k;
}

}  // namespace
