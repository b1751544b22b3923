// The fine-tuning document: settings, rows, the pattern parameters, the
// recommendation from the module's result files, the gains, the messages and
// the closing questions, in a private program folder with the definition
// tables and the language modules.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/fine_calc.h"
#include "analysis/fine_tune_doc.h"
#include "editors/prm_data_set.h"
#include "link/texts/status_texts.h"
#include "platform/fw/cmdtarget.h"
#include "platform/fw/messages.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "tests/analysis/file_size_limit.h"
#include "tests/link/parameters/parameter_fixture.h"
#include "tests/uikit/link_ui_fixture.h"
#include "uikit/uie_settings.h"

namespace {

namespace fs = std::filesystem;

// Opens the fine-tuning document without a window and checks its values, its work files and the
// message boxes it raises. The fixture writes the definition files and a Motiq.INI that puts the
// work folder under the private program folder, and a test then opens a document. Opening sets up
// a fresh work folder and closing removes it, so result files have to be written after the
// document exists and read before it goes. Most tests plant the text files an analysis would
// leave, call one document method, then compare the parameter set, the displayed rows and the
// record file with each other.
class FineTuneDocTest : public LinkUiTest<ParaFolderTest> {
 protected:
  // The base class comes first because Write() and Path() work in the program folder it prepares.
  // The INI has to be in place before the first NewDoc(), since a document reads its settings
  // while it is being constructed.
  void SetUp() override {
    LinkUiTest::SetUp();
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL,COM1,38400,1,1000,8,2,0,0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    Write("V9_SERVO.CON", "SERVO,1\n1\nheader\n001,0,one\n");
    Settings("");
  }
  // Replaces the whole INI, so keys from an earlier call are gone. `lines` lands inside
  // [FTSettings], which lets a caller pass bare "key=value" lines.
  void Settings(const std::string& lines) { Write("Motiq.INI", "[FTSettings]\nWorkDir=" + Path("ftwork") + "\n" + lines); }
  std::unique_ptr<CFineTuneDoc> NewDoc() { return std::make_unique<CFineTuneDoc>(); }
  // Asks the module for the folder on each call, as the path belongs to the document that is open.
  // Call it after NewDoc().
  static std::string Work(const char* name) { return ftCalc_WorkDir_Get() + "/" + name; }
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the next call reads it.
  static void WriteWork(const char* name, const std::string& text) { std::ofstream(Work(name)) << text; }
  // A file that cannot be opened gives an empty list. Callers therefore assert the line count
  // before they index.
  static std::vector<std::string> WorkLines(const char* name) {
    std::ifstream in(Work(name));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The two result files of an analysis with `peaks` peaks and a design.
  static void WriteResults(double jrest, int peaks) {
    // std::to_string prints six decimals, so 4.0 becomes "4.000000", the same form as the fixed
    // numbers around it.
    std::string f3 = "Jrest = " + std::to_string(jrest) + " , Dest = 0.010000 , peaknum = " + std::to_string(peaks) + "\n";
    for (int j = 0; j < peaks; ++j) f3 += "wa = 1000.000000 , wm = 2000.000000 , zetaz = 0.050000 , zetap = 0.030000\n";
    WriteWork("ftest3.txt", f3);
    // Frequencies are in rad/s: 1884.955592 / 2π is 300 Hz and 3769.911184 / 2π is 600 Hz. wnot
    // belongs with gnot1 and wnot2 with gnot2, although the line lists gnot2 first. The
    // recommendation turns them into 300 with depth 21 and 600 with depth 12.
    WriteWork("testtest.csv",
              "kv1 = 900.000000\n"
              "wnot = 1884.955592 , wnot2 = 3769.911184 , gnot2 = -12.400000 , gnot1 = -20.600000\n"
              "kv2 = 1500.000000\n");
  }
};

TEST_F(FineTuneDocTest, FreshDocumentShowsEmptyRowsInAFreshWorkFolder) {
  // An earlier session's work folder, with its marker file and an old result. Opening the document
  // must clear the result, or a recommendation could be built on a past analysis.
  fs::create_directories(Path("ftwork/ftcalc"));
  std::ofstream(Path("ftwork/ftcalc/.ftcalc-work")) << "";
  std::ofstream(Path("ftwork/ftcalc/ftest3.txt")) << "left over";
  auto doc = NewDoc();
  EXPECT_EQ(doc->GetTitle(), fw::LoadString(mqd9::IDS_FINETUNE_TITLE));
  ASSERT_EQ(doc->m_Recommend.size(), 15u);
  EXPECT_EQ(doc->m_Recommend[0].number, "PA1_13");
  EXPECT_EQ(doc->m_Recommend[14].number, "PA4_58");
  EXPECT_EQ(doc->m_Recommend[1].name, PrdGetText(doc->GetParam("1_14").Name));
  for (const auto& r : doc->m_Recommend) {
    EXPECT_FALSE(r.name.empty());
    EXPECT_TRUE(r.current.empty() && r.recommended.empty());
  }
  ASSERT_EQ(doc->m_Results.size(), 5u);
  EXPECT_EQ(doc->m_Results[2].parameter, "PA1_56");
  // The pattern rows stay at 0 until LoadPatternParams() copies the parameters in, even though the
  // data set below already holds its initial values.
  for (const auto& r : doc->m_Pattern) EXPECT_EQ(r.value, 0);
  EXPECT_EQ(doc->m_Pattern[4].maximum, 5);
  EXPECT_EQ(doc->nExciteTorque, 50);
  EXPECT_EQ(doc->nAllowedStroke, 3);
  EXPECT_EQ(doc->nStep, FTSTEP_START);
  // The data set holds the definition table's initial values.
  EXPECT_DOUBLE_EQ(doc->GetParam("1_20").Value, 2.0);
  EXPECT_FALSE(win::FileExists(Work("ftest3.txt")));
  // Nothing is saved: the three save commands stay disabled.
  for (fw::UINT id : {fw::ID_FILE_SAVE, fw::ID_FILE_SAVE_AS, CFineTuneDoc::kIdFileSaveCopyAs})
    EXPECT_FALSE(fw::QueryCommandState(doc.get(), id).enabled) << id;
  // The path is kept before the document closes, because it is needed afterwards to check that the
  // folder went with it. The parent "ftwork" has to stay.
  const std::string work = ftCalc_WorkDir_Get();
  doc.reset();
  EXPECT_FALSE(fs::exists(win::ToFsPath(work)));
  EXPECT_TRUE(fs::exists(Path("ftwork")));
}

TEST_F(FineTuneDocTest, SettingsTakeTheNumberTheirTextBeginsWith) {
  // A missing key takes its default (position 5, 0.25, 7), while a key whose text is no number
  // gives 0. "0.3mm" reads as 0.3 and "9.7" as the integer 9; "nan" counts as 0, so it never
  // reaches a calculation. Apply levels outside the slider's range end at position 0 or 10.
  struct {
    std::string ini;
    int position;
    double kpratio;
    int notchlevel;
  } cases[] = {
      {"", 5, 0.25, 7},
      {"kvapplylevel=0.9\nkpratio=0.3mm\nnotchlevel=9.7\n", 10, 0.3, 9},
      {"kvapplylevel=1.5\nkpratio=abc\n", 10, 0, 7},
      {"kvapplylevel=0.2\nkpratio=nan\nnotchlevel=x\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The INI is rewritten before the document opens; a document already open would keep its old
    // settings.
    Settings(c.ini);
    auto doc = NewDoc();
    EXPECT_EQ(doc->nOvershootLevel, c.position) << c.ini;
    EXPECT_DOUBLE_EQ(doc->m_Settings.kpratio, c.kpratio) << c.ini;
    EXPECT_EQ(doc->m_Settings.notchlevel, c.notchlevel) << c.ini;
  }
  auto doc = NewDoc();
  doc->SetOvershootLevel(7);
  doc->SaveApplyLevel();
  EXPECT_EQ(srvUieIniStringGet("FTSettings", "kvapplylevel"), "0.75");
  doc->SetOvershootLevel(14);
  EXPECT_EQ(doc->nOvershootLevel, 10);
  // Position to level and back must return the same position, so that saving and reopening does
  // not move the slider.
  EXPECT_EQ(FineTuneApplyLevelToPosition(FineTunePositionToApplyLevel(3)), 3);
}

TEST_F(FineTuneDocTest, SettersClampToTheirRanges) {
  auto doc = NewDoc();
  // Each setter is paired with the field it fills, and each value lies just or far outside the
  // range. One document serves all cases, since every check reads only the field that was just
  // set.
  struct {
    void (CFineTuneDoc::*set)(int);
    int CFineTuneDoc::*field;
    int value, stored;
  } cases[] = {
      {&CFineTuneDoc::SetExciteMode, &CFineTuneDoc::nExciteMode, -3, 0},
      {&CFineTuneDoc::SetExciteMode, &CFineTuneDoc::nExciteMode, 5, 1},
      {&CFineTuneDoc::SetExciteTorque, &CFineTuneDoc::nExciteTorque, 0, 1},
      {&CFineTuneDoc::SetExciteTorque, &CFineTuneDoc::nExciteTorque, 250, 200},
      {&CFineTuneDoc::SetAllowedStroke, &CFineTuneDoc::nAllowedStroke, -1, 1},
      {&CFineTuneDoc::SetAllowedStroke, &CFineTuneDoc::nAllowedStroke, 31, 30},
      {&CFineTuneDoc::SetDisturbance, &CFineTuneDoc::nDisturbance, 201, 200},
      {&CFineTuneDoc::SetSettlingLevel, &CFineTuneDoc::nSettlingLevel, -1, 0},
  };
  for (const auto& c : cases) {
    (doc.get()->*c.set)(c.value);
    EXPECT_EQ(doc.get()->*c.field, c.stored) << c.value;
  }
}

// After an analysis the pattern ranges are the parameters' own: a stroke
// above PA1_20's maximum is stored as that maximum, rounded in the set.
TEST_F(FineTuneDocTest, PatternStrokeIsClampedAndRounded) {
  auto doc = NewDoc();
  // The value is put in the data set first; LoadPatternParams() then carries it to row 2 together
  // with the parameter's own maximum of 200.
  doc->GetParam("1_20").Value = 12.5;
  doc->LoadPatternParams();
  EXPECT_DOUBLE_EQ(doc->m_Pattern[2].value, 12.5);
  EXPECT_DOUBLE_EQ(doc->m_Pattern[2].maximum, 200.0);
  doc->SetStroke(1000);
  EXPECT_DOUBLE_EQ(doc->m_Pattern[2].value, 200.0);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_20").Value, 200.0);
  // The row keeps the number as entered, while the data set rounds it to the parameter's two
  // decimals. The two may therefore differ slightly.
  doc->SetStroke(3.14159);
  EXPECT_DOUBLE_EQ(doc->m_Pattern[2].value, 3.14159);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_20").Value, 3.14);
  // NaN compares false with both limits, so a plain clamp would let it through. The stored 3.14
  // must survive.
  doc->SetStroke(NAN);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_20").Value, 3.14);
  doc->SetSpeedGain(5000);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_56").Value, 2000);
}

TEST_F(FineTuneDocTest, RecommendationByPeakCount) {
  // 1_14 is Jrest minus 1, so 4.0 gives 3.0 and 2.5 gives 1.5. The peak count decides how many
  // notches are used: none, the first, or both. An unused notch is stored as 4000 with depth 0,
  // whatever the design file holds for it.
  struct {
    double jrest;
    int peaks;
    double p1_14, p4_51, p4_52, p4_54, p4_55;
  } cases[] = {
      {4.0, 0, 3.0, 4000, 0, 4000, 0},
      {4.0, 1, 3.0, 300, 21, 4000, 0},
      {2.5, 2, 1.5, 300, 21, 600, 12},
      {0.6, 1, 0.0, 300, 21, 4000, 0},  // below 1: no negative inertia ratio
  };
  for (const auto& c : cases) {
    auto doc = NewDoc();
    // Written after the document opens, because opening empties the work folder.
    WriteResults(c.jrest, c.peaks);
    doc->Recommend();
    EXPECT_DOUBLE_EQ(doc->GetParam("1_14").Value, c.p1_14) << c.peaks;
    EXPECT_DOUBLE_EQ(doc->GetParam("4_51").Value, c.p4_51) << c.peaks;
    EXPECT_DOUBLE_EQ(doc->GetParam("4_52").Value, c.p4_52) << c.peaks;
    EXPECT_DOUBLE_EQ(doc->GetParam("4_54").Value, c.p4_54) << c.peaks;
    EXPECT_DOUBLE_EQ(doc->GetParam("4_55").Value, c.p4_55) << c.peaks;
    EXPECT_DOUBLE_EQ(doc->GetParam("1_13").Value, 2);
    const std::vector<std::string> lines = WorkLines("fffrslt.csv");
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "1_13, 2");
    EXPECT_EQ(lines[2], "1_95, 3");
    EXPECT_EQ(doc->m_Recommend[1].recommended, doc->GetParam("1_14").GetValueText(0));
    // Rows and record are ordered differently: 4_51 is row 9 here but the fifth line of the record
    // file.
    EXPECT_EQ(doc->m_Recommend[9].recommended, doc->GetParam("4_51").GetValueText(0));
  }
}

// Through the design as an analysis leaves it: two peaks fitted above 4 kHz
// (4.8 and 6.4 kHz) recommend no notch, not a notch 1 at 4775 Hz.
TEST_F(FineTuneDocTest, TwoPeaksAbove4kHzRecommendNoNotch) {
  auto doc = NewDoc();
  // The design's settings are written before the run. The peaks' wm values are in rad/s: 30000 /
  // 2π is about 4775 Hz and 40212.385966 / 2π is 6400 Hz, both past the 4000 that stands for no
  // notch.
  ASSERT_EQ(ftCalc_FParam_Wt(0.0002, 0.25, 0.5, 7), 1);
  WriteWork("ftest3.txt",
            "Jrest = 3.000000 , Dest = 0.010000 , peaknum = 2\n"
            "wa = 20000.000000 , wm = 30000.000000 , zetaz = 0.050000 , zetap = 0.030000\n"
            "wa = 30000.000000 , wm = 40212.385966 , zetaz = 0.050000 , zetap = 0.030000\n");
  // The real design runs here in place of WriteResults(), so the file Recommend() needs beside
  // ftest3.txt comes from the module itself.
  ASSERT_EQ(ftCalc_Design_Run(), 1);
  doc->Recommend();
  EXPECT_NEAR(doc->GetParam("4_51").Value, 4000, 1e-3);
  EXPECT_DOUBLE_EQ(doc->GetParam("4_52").Value, 0);
  EXPECT_NEAR(doc->GetParam("4_54").Value, 4000, 1e-3);
  EXPECT_DOUBLE_EQ(doc->GetParam("4_55").Value, 0);
}

TEST_F(FineTuneDocTest, RecommendationNeedsBothResultFiles) {
  auto doc = NewDoc();
  const double before = doc->GetParam("1_14").Value;
  // Only one of the two files is written. Its Jrest of 9 would give a 1_14 of 8, so a partial
  // recommendation would show.
  WriteWork("ftest3.txt", "Jrest = 9.000000 , Dest = 0.010000 , peaknum = 0\n");
  doc->Recommend();
  EXPECT_DOUBLE_EQ(doc->GetParam("1_14").Value, before);
  EXPECT_TRUE(doc->m_Recommend[1].recommended.empty());
  EXPECT_FALSE(win::FileExists(Work("fffrslt.csv")));
  // Both gains start at 1 so that the zero sum proves a failed read clears them instead of leaving
  // the caller's values.
  double kv1 = 1, kv2 = 1, notch[4];
  EXPECT_EQ(doc->ReadDesignResult(&kv1, &kv2, notch), 0);
  EXPECT_EQ(kv1 + kv2, 0);
}

// The recommendation and its record go together: with "fffrslt.csv"
// impossible to create (a folder in its place), no recommended value is
// stored and the recommended column shows the values as they were.
TEST_F(FineTuneDocTest, RecommendationWithoutItsRecordStoresNothing) {
  auto doc = NewDoc();
  // Both values differ from what the results below would recommend (300 and 3), so any store would
  // be noticed.
  doc->GetParam("4_51").Value = 1234;
  doc->GetParam("1_14").Value = 7;
  WriteResults(4.0, 1);
  fs::create_directory(Work("fffrslt.csv"));
  doc->Recommend();
  EXPECT_DOUBLE_EQ(doc->GetParam("4_51").Value, 1234);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_14").Value, 7);
  EXPECT_EQ(doc->m_Recommend[9].recommended, doc->GetParam("4_51").GetValueText(0));
  EXPECT_EQ(doc->m_Recommend[1].recommended, doc->GetParam("1_14").GetValueText(0));
}

TEST_F(FineTuneDocTest, ApplyGainsFromTheVelocityGain) {
  auto doc = NewDoc();
  // A velocity gain of 2π·100 rad/s is 100 Hz. With ratio 0.25 the position gain is 157.08, giving
  // 157 for 1_55, 1500 / 157.08 = 9.55 for 1_54 and 1000 / 157.08 = 6.4 for 1_57. 1_59 is 1000 /
  // (12 · 628.32) - 0.01 = 0.12.
  const double kv = 2 * std::numbers::pi * 100;
  ASSERT_EQ(doc->ApplyGains(12, kv, 0.25, 1.5, 2), 1);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_56").Value, 100);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_55").Value, 157);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_54").Value, FineTuneRound(1.5 * 1000 / (0.25 * kv), 2));
  EXPECT_DOUBLE_EQ(doc->GetParam("1_57").Value, FineTuneRound(1000 / (0.25 * kv), 1));
  EXPECT_DOUBLE_EQ(doc->GetParam("1_59").Value, FineTuneRound(1000 / (12 * kv) - 0.01, 2));
  // The last argument picks the record: 2 writes updprm3.csv, and the refused calls with 3 must
  // leave no updprm4.csv.
  const std::vector<std::string> lines = WorkLines("updprm3.csv");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], "1_56, 100");
  EXPECT_EQ(lines[0], "1_54, " + doc->GetParam("1_54").GetValueText(0));
  // A gain of 0 stores nothing: no infinite time constant.
  const double kept = doc->GetParam("1_54").Value;
  EXPECT_EQ(doc->ApplyGains(12, 0, 0.25, 1.5, 3), 0);
  EXPECT_EQ(doc->ApplyGains(12, -5, 0.25, 1.5, 3), 0);
  EXPECT_DOUBLE_EQ(doc->GetParam("1_54").Value, kept);
  EXPECT_FALSE(win::FileExists(Work("updprm4.csv")));
}

// The document's work files: "name, value" lines ended by LF alone, and a
// write cut short (no room past the file size limit, as on a full disk or in
// a program killed midway) leaves the file as it was, whole.
TEST_F(FineTuneDocTest, WorkFilesCutShortLeaveTheOldFileWhole) {
  auto doc = NewDoc();
  // Builds the text from the document's present values, so it describes a file only when called
  // right after the write that stored them.
  const auto text = [&doc](std::initializer_list<const char*> names) {
    std::string t;
    for (const char* n : names) t += std::string(n) + ", " + doc->GetParam(n).GetValueText(0) + "\n";
    return t;
  };
  const struct Case {
    const char* file;
    std::function<void(int)> prepare;  // the inputs of write n, before the limit
    std::function<void(int)> write;
    std::function<std::string()> expected;
  } cases[] = {
      {"fffrslt.csv", [](int n) { WriteResults(n == 0 ? 4.0 : 2.5, n == 0 ? 0 : 2); }, [&doc](int) { doc->Recommend(); },
       [&text] {
         return text({"1_13", "1_14", "1_95", "1_77", "4_51", "4_52", "4_53", "4_54", "4_55", "4_56", "1_70", "1_71",
                      "1_72", "1_74", "1_75", "4_57", "4_58"});
       }},
      {"updprm3.csv", [](int) {},
       [&doc](int n) { ASSERT_EQ(doc->ApplyGains(12, 2 * std::numbers::pi * (100 + 60 * n), 0.25, 1.5, 2), 1); },
       [&text] { return text({"1_54", "1_55", "1_56", "1_57", "1_59"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    c.prepare(0);
    c.write(0);
    std::string old;
    ASSERT_TRUE(win::ReadFile(Work(c.file), old));
    EXPECT_EQ(old, c.expected());
    // New inputs are written before the limit applies; otherwise they would be cut short too and
    // the test would fail for the wrong reason.
    c.prepare(1);
    {
      // Half the old size is too little for the new text. The limit ends with this block, so the
      // later write has room again.
      const FileSizeLimit limit(old.size() / 2);
      c.write(1);
    }
    std::string now;
    ASSERT_TRUE(win::ReadFile(Work(c.file), now));
    EXPECT_EQ(now, old);
    // The same write is repeated without the limit, to show that the failed attempt left nothing
    // behind that blocks the next one.
    c.write(1);
    ASSERT_TRUE(win::ReadFile(Work(c.file), now));
    EXPECT_EQ(now, c.expected());
    // If both rounds produced the same text, the check that the old file survived would prove
    // nothing.
    EXPECT_NE(now, old);
  }
}

TEST_F(FineTuneDocTest, GroupsSnapshotAndResets) {
  auto doc = NewDoc();
  doc->SelectParams(CFineTuneDoc::kGroupResult);
  int flagged = 0;
  // Parameters are numbered from 1, and a nonzero Edited mark means selected.
  for (int n = 1; n <= kPrdParaCount; ++n) flagged += doc->DataSet().GetParam(n).Edited != 0 ? 1 : 0;
  EXPECT_EQ(flagged, 22);
  EXPECT_NE(doc->GetParam("4_58").Edited, 0);
  // A group number that does not exist still clears the marks of the previous selection.
  doc->SelectParams(7);
  flagged = 0;
  for (int n = 1; n <= kPrdParaCount; ++n) flagged += doc->DataSet().GetParam(n).Edited != 0 ? 1 : 0;
  EXPECT_EQ(flagged, 0);

  // 1_97 is scaled by 1/1000 into Tvdet: 0.8 becomes 0.0008. The snapshot follows the result
  // group's order, from 1_13 at index 0 to 4_58 at index 21.
  doc->GetParam("1_97").Value = 0.8;
  doc->GetParam("4_58").Value = 11;
  doc->TakeSnapshot();
  EXPECT_DOUBLE_EQ(doc->m_Settings.Tvdet, 0.0008);
  EXPECT_DOUBLE_EQ(doc->dSnapshot[21], 11);
  EXPECT_DOUBLE_EQ(doc->dSnapshot[0], doc->GetParam("1_13").Value);

  // The resets delete the module's files only.
  WriteResults(3, 1);
  WriteWork("updprm1.csv", "x");
  WriteWork("fbdata2.txt", "x");
  WriteWork("notes.txt", "mine");
  // Call 1 fills the "before" column and call 2 the "after" column, so each reset below has
  // something to clear.
  doc->FillResultRows(1);
  doc->FillResultRows(2);
  // Undoes only the adjustment: its files and the "after" column go, while the analysis files and
  // the "before" column remain. ResetAnalysis() then removes those, and the user's notes.txt
  // outlives both.
  doc->ResetAdjustment();
  EXPECT_FALSE(win::FileExists(Work("updprm1.csv")));
  EXPECT_FALSE(win::FileExists(Work("fbdata2.txt")));
  EXPECT_TRUE(win::FileExists(Work("ftest3.txt")));
  EXPECT_TRUE(doc->m_Results[0].after.empty());
  EXPECT_FALSE(doc->m_Results[0].before.empty());
  doc->ResetAnalysis();
  EXPECT_FALSE(win::FileExists(Work("ftest3.txt")));
  EXPECT_FALSE(win::FileExists(Work("testtest.csv")));
  EXPECT_TRUE(win::FileExists(Work("notes.txt")));
  EXPECT_TRUE(doc->m_Results[0].before.empty());
  // A parameter name needs a group and a number around the underscore; either one missing throws
  // instead of picking some parameter.
  EXPECT_THROW(doc->GetParam("1"), std::invalid_argument);
  EXPECT_THROW(doc->GetParam("_5"), std::invalid_argument);
}

TEST_F(FineTuneDocTest, MessagesByStatusAndIndex) {
  const auto text = [](int id) { return fw::LoadString(id); };
  // A nonzero status decides the text, and the index counts only when the status is 0. Status 2 is
  // a timeout only with index 0; with index 5 it gives the link's own text. Unknown indexes such
  // as 17 give an empty string.
  struct {
    int status, index;
    std::string expected;
  } cases[] = {
      {0, 0, ""},
      {0, 1, text(mqd9::IDS_FINETUNE_ALARM)},
      {0, 2, text(mqd9::IDS_FINETUNE_OTHER_FUNCTION_RUNNING)},
      {0, 3, text(mqd9::IDS_FINETUNE_START_FAILED)},
      {0, 6, text(mqd9::IDS_FINETUNE_START_FAILED)},
      {0, 8, text(mqd9::IDS_FINETUNE_START_FAILED)},
      {0, 7, text(mqd9::IDS_FINETUNE_STROKE_EXCEEDED)},
      {0, 11, text(mqd9::IDS_FINETUNE_FAULT)},
      {0, 13, text(mqd9::IDS_FINETUNE_BAD_RESULT)},
      {0, 15, text(mqd9::IDS_FINETUNE_RUNNING_CANNOT_CLOSE)},
      {0, 16, srvPrd_ErrMsg_Text(-31)},
      {0, 17, ""},
      {2, 0, text(mqd9::IDS_FINETUNE_TIMEOUT)},
      {-15, 0, text(mqd9::IDS_FINETUNE_PARAMS_WRITE_FAILED)},
      {-35, 0, text(mqd9::IDS_FINETUNE_PARAMS_WRITE_FAILED)},
      {2, 5, srvPrd_ErrMsg_Text(2)},  // the status wins
      {-19, 0, srvPrd_ErrMsg_Text(-19)},
  };
  for (const auto& c : cases) EXPECT_EQ(FineTuneMessage(c.status, c.index), c.expected) << c.status << "," << c.index;
  // A string missing from the resources would be empty on both sides of the comparison above and
  // pass unnoticed.
  EXPECT_FALSE(FineTuneMessage(2, 0).empty());
}

TEST(FineTuneRound, RoundsAndStaysInItsBuffer) {
  EXPECT_DOUBLE_EQ(FineTuneRound(3.14159, 2), 3.14);
  EXPECT_DOUBLE_EQ(FineTuneRound(2.5, 0), 2);  // as printf rounds
  // The high byte of the second argument is the number of decimals: 0x0300 gives 3, and 0x0900
  // asks for 9 but is cut to 5.
  EXPECT_DOUBLE_EQ(FineTuneRoundParam(1.23456, 0x0300), 1.235);
  EXPECT_DOUBLE_EQ(FineTuneRoundParam(1.234567, 0x0900), 1.23457);  // at most 5 decimals
  // More than 256 characters with 5 decimals: kept as it is, never written past the text.
  EXPECT_DOUBLE_EQ(FineTuneRound(1e300, 5), 1e300);
}

TEST_F(FineTuneDocTest, ClosingQuestions) {
  // An answer of 0 means no reply is queued, and a text of 0 means no box may appear. A running
  // action refuses to close with a plain message. Adjusted or half-written values ask first, while
  // analysed and written states close silently.
  struct {
    bool running;
    int step;
    int answer;
    bool closes;
    int text;
  } cases[] = {
      {true, FTSTEP_ANALYSING, 0, false, mqd9::IDS_FINETUNE_RUNNING_CANNOT_CLOSE},
      {false, FTSTEP_ADJUSTED, fw::IDNO, false, mqd9::IDS_FINETUNE_DISCARD_ASK},
      {false, FTSTEP_WRITING, fw::IDYES, true, mqd9::IDS_FINETUNE_DISCARD_ASK},
      {false, FTSTEP_ANALYSED, 0, true, 0},
      {false, FTSTEP_WRITTEN, 0, true, 0},
  };
  for (const auto& c : cases) {
    auto doc = NewDoc();
    // State is set directly, so no worker or amplifier is needed to reach each step.
    doc->bRunning = c.running;
    doc->nStep = c.step;
    // The backend outlives the documents, so boxes from the previous case would spoil the count.
    Backend().ClearBoxes();
    if (c.answer != 0) Backend().AnswerNextBox(c.answer);
    EXPECT_EQ(doc->SaveModified(), c.closes) << c.step;
    if (c.text == 0) {
      EXPECT_TRUE(Backend().Boxes().empty());
      continue;
    }
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(c.text));
  }
}

// WorkDir set to the home folder: the document's work folder lives in a
// subfolder of it, and opening and closing deletes nothing else there.
TEST_F(FineTuneDocTest, WorkDirAtHomeDeletesNothingThere) {
  const char* old = std::getenv("HOME");
  // Copied because setenv() may invalidate the pointer getenv() returned.
  const std::string kept = old != nullptr ? old : "";
  const fs::path home = fs::path(Path("home"));
  fs::create_directories(home / "projects");
  std::ofstream(home / "projects" / "plan.txt") << "mine";
  // A user's file directly in the home folder, named much like the module's own; clearing by name
  // in the wrong folder would delete it.
  std::ofstream(home / "ftestf.csv") << "mine too";
  ::setenv("HOME", home.c_str(), 1);
  Write("Motiq.INI", "[FTSettings]\nWorkDir=%HOME%\n");
  {
    // The inner block closes the document before the checks, so they cover opening, resetting and
    // closing together.
    auto doc = NewDoc();
    WriteResults(3, 1);
    doc->ResetAnalysis();
  }
  // EXPECT lets the test go on after a failure. An ASSERT would return early and leave HOME
  // pointing at the test folder for later tests.
  EXPECT_TRUE(fs::exists(home / "projects" / "plan.txt"));
  EXPECT_TRUE(fs::exists(home / "ftestf.csv"));
  EXPECT_FALSE(fs::exists(home / "ftcalc"));
  if (old != nullptr) ::setenv("HOME", kept.c_str(), 1);
}

}  // namespace
