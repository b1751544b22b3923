// The positioning documents of both layouts against the emulated amplifier:
// new from the initial data and from the amplifier, files, the title, the
// transfers with a refused point and a lost line, closing a changed
// document, and the data set's point operations and item texts.
#include <fstream>

#include "emulator/points.h"
#include "link/amplifier/amplifier_names.h"
#include "link/positioning/positioning_print.h"
#include "onc/station_state.h"
#include "tests/editors/pld_fixture.h"

namespace {

// Runs the tests for both layouts and compares the places that hold the same points: the
// document's data set, saved files and the amplifier's point images. A view that draws nothing and
// counts its updates takes the place of the real one, so the tests work on the document and its
// set directly. Settings, faults, save paths and close answers are put in place before the call
// that uses them. ChangePoint marks a point as changed, and a successful send or a save clears
// that mark.
class PldPlainView : public fw::CView {
  FW_DECLARE_DYNCREATE(PldPlainView)
 public:
  int updates = 0;
  void OnUpdate(fw::CView*, fw::LPARAM, fw::CObject*) override { ++updates; }
  void OnDraw(fw::CDC*) override {}
};
FW_IMPLEMENT_DYNCREATE(PldPlainView, fw::CView)

class PldDocTest : public PldWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  // The base SetUp holds layout 1, so the parameter's layout is set after it. Without that, layout
  // 2 would run against the setup file and amplifier state of layout 1.
  void SetUp() override {
    PldWindowTest::SetUp();
    UsePldTemplates(FW_RUNTIME_CLASS(PldPlainView), FW_RUNTIME_CLASS(fw::CMDIChildWnd));
    HoldLayout(GetParam());
  }
  int Layout() const { return GetParam(); }
  // Also the number of the last point, since points count from 1.
  int Points() const { return Layout() == 1 ? 99 : 31; }
  std::string Ext() const { return Layout() == 1 ? ".V9L" : ".V9V"; }
  // A changed point: INC, CO, position 12.5, speed 250, stop timer 1.5, M code 0x2a valid, MA.
  static PldPointValues Changed(const CPldDataSetBase& set, int n) {
    // Starts from the point's present values, so its number and the fields not set below stay as
    // they are.
    PldPointValues v = set.GetValues(n);
    v.CmdMethod = 1;
    v.StepMode = 1;
    v.StopPos = 125;
    v.Speed = 250;
    v.AccelTime = 30.5;
    v.DecelTime = 40;
    v.StopTimer = 1.5;
    v.MCode = 0x2a;
    v.MEnable = 1;
    v.MOutTiming = 1;
    return v;
  }
  // The amplifier's image of point n of the document's layout.
  std::vector<std::uint8_t> AmpImage(int n) {
    // Works on a copy of the state. Points count from 1 and the arrays from 0, so n must be at
    // least 1. Both layouts' images become byte vectors, which lets one comparison with
    // DefaultImage serve both.
    emu::AmpState s = Amp().State();
    if (Layout() == 1) return {s.points.first[n - 1].begin(), s.points.first[n - 1].end()};
    return {s.points.second[n - 1].begin(), s.points.second[n - 1].end()};
  }
  std::vector<std::uint8_t> DefaultImage() {
    if (Layout() == 1) {
      auto i = emu::DefaultPointImage1();
      return {i.begin(), i.end()};
    }
    auto i = emu::DefaultPointImage2();
    return {i.begin(), i.end()};
  }
};

INSTANTIATE_TEST_SUITE_P(BothLayouts, PldDocTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "First" : "Second"; });

TEST_P(PldDocTest, ANewDocumentHoldsTheInitialDataAndNeedsASaveOnlyAsTheSettingSays) {
  Settings("NewFileNeedSave=0\n");
  CPldEditDocBase* doc = NewPld(Layout());
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetDataSetBase()->PointCount(), Points());
  auto table = doc->GetDataSetBase()->MakeEmpty();
  // With a null path the set reads the initial data, giving a separate table to compare the
  // document with.
  ASSERT_EQ(table->ReadFromFile(nullptr), 0);
  for (int n : {1, Points()}) EXPECT_EQ(doc->GetDataSetBase()->FormatValue(n, 2), table->FormatValue(n, 2));
  std::string kind;
  doc->GetDataSetBase()->CtlInfRd(1, kind);
  // The framework's title up to its blank, then the kind label (initial data has no station).
  EXPECT_EQ(doc->GetTitle(), std::string(Layout() == 1 ? "PldData1" : "PldData21") + "  " + kind) << doc->GetTitle();
  // The cast holds because SetUp registered both templates with PldPlainView. A count above zero
  // shows that the new document refreshed its view.
  EXPECT_GT(static_cast<PldPlainView*>(doc->GetFirstView())->updates, 0);
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_FALSE(AnswerClose({}).shown) << "nothing to send or save: no close dialog";

  Settings("");
  EXPECT_TRUE(NewPld(Layout())->IsModified());
}

TEST_P(PldDocTest, AnUploadReadsEveryPointAndIsTitledWithTheStationAndItsName) {
  SetAmpNameEntry(gszAmpName[1], "PRESS");
  CPldEditDocBase* doc = NewPld(Layout(), 1);
  // The name table is shared, so the entry is reset before the first ASSERT, which could leave the
  // test early and hand the name on to later tests.
  SetAmpNameEntry(gszAmpName[1], "");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsModified());
  const CPldDataSetBase& set = *doc->GetDataSetBase();
  EXPECT_EQ(set.StationNumber(), 1);
  // The last point is checked, to show that the upload reached the end.
  EXPECT_EQ(set.FormatValue(Points(), 3), "100.00") << "the emulator's speed";
  // The document counts as modified after an upload, yet no point is waiting to be sent.
  EXPECT_FALSE(set.HasPendingPoints());
  std::string station, kind;
  ASSERT_EQ(set.CtlInfRd(11, station), 0);
  set.CtlInfRd(1, kind);
  EXPECT_NE(doc->GetTitle().find("  " + station + "  名称：PRESS  " + kind), std::string::npos) << doc->GetTitle();
}

TEST_P(PldDocTest, AFailedUploadShowsTheStatusAndWhyAndOpensNoDocument) {
  struct Case {
    const char* fault;
    bool foreign;  // an amplifier of another series
    int text;
  };
  // The first case breaks the line. The second leaves it intact and changes the amplifier's series
  // byte, so the two failures must give different explanations.
  for (const Case& c : {Case{"drop@3", false, mqd9::IDS_PLD_AMP_READ_FAILED},
                        Case{"none", true, mqd9::IDS_PLD_AMP_NOT_THIS_SERIES}}) {
    SCOPED_TRACE(c.fault);
    Backend().ClearBoxes();
    Fault(c.fault);
    // Kept so that the series byte overwritten in the second case can be put back at the end of
    // the pass.
    const emu::AmpState before = Amp().State();
    if (c.foreign) Amp().UpdateState([](emu::AmpState& s) { s.ConditionByte(qli_rec::kCondSeries) = 0x77; });
    EXPECT_EQ(NewPld(Layout(), 1), nullptr);
    // Besides the null result, the template must not keep a half-opened document.
    EXPECT_EQ(PldDocuments(Layout()), 0);
    ASSERT_EQ(Backend().Boxes().size(), 2u) << "the status text, then what it means";
    EXPECT_FALSE(Backend().Boxes()[0].text.empty());
    EXPECT_TRUE(BoxShown(c.text)) << Backend().Boxes()[0].text;
    Fault("none");
    Amp().UpdateState([&](emu::AmpState& s) { s.sys_condition = before.sys_condition; });
  }
}

TEST_P(PldDocTest, SavedFilesReopenAndADamagedFileOpensNothing) {
  Settings("NewFileNeedSave=1\n");
  CPldEditDocBase* doc = NewPld(Layout());
  CPldDataSetBase& set = *doc->GetDataSetBase();
  ASSERT_EQ(set.ChangePoint(3, Changed(set, 3)), 0);
  ASSERT_EQ(set.SetComment(std::string(1200, 'c').c_str()), 0) << "the comment is cut to 999 characters";
  EXPECT_EQ(set.GetComment().size(), 999u);
  const std::string path = Path("saved" + Ext());
  // Set before the command, because the fixture's path service returns this member when the
  // document asks where to save.
  save_path_ = path;
  doc->OnCmdMsg(fw::ID_FILE_SAVE_AS, fw::CN_COMMAND, nullptr);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetPathName(), path);
  EXPECT_EQ(set.GetValues(3).Edit, 0) << "a save clears the points' changed marks";
  EXPECT_EQ(set.FilePath(), path) << "kept in that file, as one read from it: its printout names it";
  // Closing the documents destroys this one with its set, so the values are copied out first.
  // After the close, doc and set must not be used.
  auto kept = set.MakeEmpty();
  kept->CopyRecordFrom(set);
  Template(Layout())->CloseAllDocuments(false);

  CPldEditDocBase* again = OpenPld(Layout(), path);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->IsModified());
  for (int item = 0; item < kept->Layout().items; ++item)
    EXPECT_EQ(again->GetDataSetBase()->FormatValue(3, item), kept->FormatValue(3, item)) << item;
  // The loop compares texts; this checks the stored number as well.
  EXPECT_EQ(again->GetDataSetBase()->GetValues(3).StopPos, 125);
  Template(Layout())->CloseAllDocuments(false);

  // The file cut after its first line.
  std::string bytes;
  ASSERT_TRUE(win::ReadFile(path, bytes));
  // The + 1 keeps the line break itself: with the break at index 5, six bytes are written.
  Write("cut" + Ext(), bytes.substr(0, bytes.find('\n') + 1));
  Backend().ClearBoxes();
  EXPECT_EQ(OpenPld(Layout(), Path("cut" + Ext())), nullptr);
  EXPECT_EQ(PldDocuments(Layout()), 0);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_FALSE(Backend().Boxes()[0].text.empty());
}

TEST_P(PldDocTest, AWriteSendsTheChangedPointsAndARefusedPointKeepsItsError) {
  Settings("NewFileNeedSave=0\n");
  CPldEditDocBase* doc = NewPld(Layout(), 1);
  ASSERT_NE(doc, nullptr);
  CPldDataSetBase& set = *doc->GetDataSetBase();
  for (int n : {2, 5}) ASSERT_EQ(set.ChangePoint(n, Changed(set, n)), 0);
  // Point 5 is refused and point 2 is not, so one write shows both outcomes.
  Amp().UpdateState([](emu::AmpState& s) { s.points.refused.insert(5); });
  RunDialogs();
  // A single refused point makes the whole write report failure, although point 2 arrived. The
  // result of each point has to be read from its Edit and Error fields.
  EXPECT_NE(set.WriteToAmp(doc->SendStation(), false), 0);
  EXPECT_EQ(set.GetValues(2).Edit, 0);
  EXPECT_EQ(set.GetValues(2).Error, 0);
  EXPECT_NE(set.GetValues(5).Edit, 0) << "still to be sent";
  EXPECT_NE(set.GetValues(5).Error, 0);
  EXPECT_NE(AmpImage(2), DefaultImage());
  // The refused point must still have its default image in the amplifier.
  EXPECT_EQ(AmpImage(5), DefaultImage());

  // Read back into a fresh set: point 2 as written.
  auto back = set.MakeEmpty();
  RunDialogs();
  ASSERT_EQ(back->ReadFromAmp(1), 0);
  for (int item = 0; item < set.Layout().items; ++item)
    EXPECT_EQ(back->FormatValue(2, item), set.FormatValue(2, item)) << item;
}

TEST_P(PldDocTest, ALineLostMidWriteLeavesThePointsToBeSent) {
  Settings("NewFileNeedSave=0\n");
  CPldEditDocBase* doc = NewPld(Layout(), 1);
  ASSERT_NE(doc, nullptr);
  CPldDataSetBase& set = *doc->GetDataSetBase();
  // Several points are changed so that the line is lost with work left over. Which of the earlier
  // ones arrived is not checked, only that point 8 is still marked.
  for (int n = 1; n <= 8; ++n) ASSERT_EQ(set.ChangePoint(n, Changed(set, n)), 0);
  Fault("drop@4");
  RunDialogs();
  EXPECT_NE(set.WriteToAmp(1, false), 0);
  EXPECT_NE(set.GetValues(8).Edit, 0);
  EXPECT_TRUE(set.HasPendingPoints());
}

TEST_P(PldDocTest, ClosingAsksWhatIsMissingAndAFailedSaveKeepsTheDocument) {
  Settings("NewFileNeedSave=0\n");
  CPldEditDocBase* doc = NewPld(Layout());
  CPldDataSetBase& set = *doc->GetDataSetBase();
  // Changing a point in the set does not set the document's modified flag, which is why the save
  // choice is expected to be off.
  ASSERT_EQ(set.ChangePoint(1, Changed(set, 1)), 0);
  // One unsent point, nothing unsaved: only the send choice is preset.
  AnswerClose({fw::IDCANCEL});
  // Cancel makes SaveModified return false, which keeps the document open.
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_TRUE(Presets().shown);
  EXPECT_TRUE(Presets().send);
  EXPECT_FALSE(Presets().save);

  // A save into a folder that does not exist fails: the document stays open,
  // and one box names the cause (the fault: "保存できませんでした。" after it).
  doc->SetModifiedFlag(true);
  save_path_ = Path("no/such/folder/x" + Ext());
  Backend().ClearBoxes();
  // The answers are the button, then send, then save: here OK with save alone.
  AnswerClose({fw::IDOK, false, true});
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, "ファイルを作成できません。");

  // The same document is saved again with a usable path, so the failed attempt must have left it
  // able to save.
  save_path_ = Path("kept" + Ext());
  Backend().ClearBoxes();
  AnswerClose({fw::IDOK, false, true});
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_TRUE(BoxShown(mqd9::IDS_PLD_SAVED));
  EXPECT_TRUE(std::filesystem::exists(save_path_));

  // Send chosen: the record has no station, so the selected station's row is
  // the preferred slot.
  ASSERT_EQ(set.ChangePoint(4, Changed(set, 4)), 0);
  // This set came from the initial data and not from the amplifier, so the emulator is first given
  // the set's decimals and interface type.
  AmpTakes(set);
  RunDialogs();
  AnswerClose({fw::IDOK, true, false});
  EXPECT_TRUE(doc->SaveModified()) << (Backend().Boxes().empty() ? std::string() : Backend().Boxes()[0].text);
  EXPECT_FALSE(set.HasPendingPoints());
  EXPECT_NE(AmpImage(4), DefaultImage());
}

TEST_P(PldDocTest, DeletingAPointMovesTheLaterOnesUpAndRefusesNumbersOutside) {
  Settings("NewFileNeedSave=0\n");
  CPldEditDocBase* doc = NewPld(Layout());
  CPldDataSetBase& set = *doc->GetDataSetBase();
  auto table = set.MakeEmpty();
  ASSERT_EQ(table->ReadFromFile(nullptr), 0);
  const int last = Points();
  for (int n = 1; n <= last; ++n) {
    PldPointValues v = set.GetValues(n);
    // Each point carries its own number as its position, so after a deletion the value tells which
    // place it came from.
    v.StopPos = n;
    ASSERT_EQ(set.ChangePoint(n, v), 0);
  }
  set.SetPointNo(last, last);
  // The numbers just outside the range are 0 and 100 in the first layout, 0 and 32 in the second.
  // Both must return -1 and move nothing.
  for (int n : {0, last + 1}) EXPECT_EQ(set.deleteLine(n), -1) << n;
  EXPECT_EQ(set.GetValues(1).StopPos, 1);

  // No point follows the last one, so nothing moves up. The place is refilled from the initial
  // data and marked as changed.
  ASSERT_EQ(set.deleteLine(last), 0);
  EXPECT_EQ(set.GetValues(last - 1).StopPos, last - 1) << "the last point only is replaced";
  EXPECT_EQ(set.FormatValue(last, 2), table->FormatValue(last, 2));
  EXPECT_EQ(set.GetValues(last).Edit, 2);

  // Point 11 moves to place 10 and so on up to the end. In the first layout place 97 then holds
  // 98, because the deletion before had already replaced point 99.
  ASSERT_EQ(set.deleteLine(10), 0);
  EXPECT_EQ(set.GetValues(10).StopPos, 11);
  EXPECT_EQ(set.GetValues(10).No, 10) << "numbers stay with their places";
  EXPECT_EQ(set.GetValues(last - 2).StopPos, last - 1);
  EXPECT_EQ(set.FormatValue(last, 2), table->FormatValue(last, 2));
}

TEST_P(PldDocTest, ItemTextsOfTheGridTheClipboardAndTheCompareList) {
  Settings("NewFileNeedSave=0\n");
  CPldEditDocBase* doc = NewPld(Layout());
  CPldDataSetBase& set = *doc->GetDataSetBase();
  // Passes if the setter accepts the value or if two decimals were already in force. The position
  // texts below depend on it.
  ASSERT_TRUE(set.SetStopPosDecimals(2) || set.StopPosDecimals() == 2);
  PldPointValues p = set.GetValues(1);
  p.CmdMethod = 0, p.StepMode = 2, p.StopPos = 100, p.Speed = 1000, p.StopTimer = 0.5, p.MCode = 10;
  p.MEnable = 1, p.MOutTiming = 0, p.AccelTime = 100, p.DecelTime = 50.5;
  const PldLayout& l = set.Layout();
  auto item = [&](PldField f) { return l.ItemOf(f); };
  struct Case {
    PldField field;
    const char* shown;
    const char* copied;
  };
  const std::string cend = fw::LoadString(mqd9::IDS_PLD_STEP_CYCLE_END);
  // Grid and clipboard texts differ: position 100 is shown as "100.00" but copied with five
  // decimals, padded on the left to 13 characters.
  for (const Case& c : {Case{PldField::kCmdMethod, "ABS", "ABS"}, Case{PldField::kStepMode, "CEND", cend.c_str()},
                        Case{PldField::kStopPos, "100.00", "    100.00000"}, Case{PldField::kSpeed, "1000.00", "   1000.00"},
                        Case{PldField::kStopTimer, "0.50", "      0.50"}, Case{PldField::kMCode, "0a", "0a"},
                        Case{PldField::kMOutTiming, "MW", "MW 1"}}) {
    const int k = item(c.field);
    EXPECT_EQ(set.FormatValue(p, k, set.GetValueFormat(k)), c.shown) << k;
    EXPECT_EQ(set.FormatCopyValue(p, k), c.copied) << k;
    PldPointValues q = set.GetValues(2);
    // Parsing the copied text into another point and copying it again must give the same text, so
    // a paste loses nothing the clipboard carried.
    EXPECT_TRUE(set.ParseValue(q, k, c.copied)) << k;
    EXPECT_EQ(set.FormatCopyValue(q, k), c.copied) << k;
  }
  // The acceleration and deceleration items are checked for the second layout only.
  if (Layout() == 2) {
    EXPECT_EQ(set.FormatCopyValue(p, item(PldField::kAccelTime)), "  100.0");
    EXPECT_EQ(set.FormatCopyValue(p, item(PldField::kDecelTime)), "   50.5");
    EXPECT_EQ(set.FormatValue(p, item(PldField::kDecelTime), set.GetValueFormat(item(PldField::kDecelTime))), "50.5");
  }
  // An invalid M code hides its texts unless the M-code column is switched on.
  p.MEnable = 0;
  EXPECT_EQ(set.FormatValue(p, item(PldField::kMCode), "%02x"), "");
  // The fixture's service reads this member at each call, so the switch takes effect at once.
  display_mcode_ = true;
  EXPECT_EQ(set.FormatValue(p, item(PldField::kMOutTiming), "%s"), "MW");

  // Clipboard fields that are no values: refused, never taken.
  struct Bad {
    PldField field;
    const char* text;
  };
  // Some of these are near misses. M codes are hexadecimal, so "100" is 256 and needs a third
  // digit; 20000000000 exceeds a 32-bit integer; "mw 1" differs from a valid text only in case.
  for (const Bad& b : {Bad{PldField::kCmdMethod, "abc"}, Bad{PldField::kStepMode, "CO"}, Bad{PldField::kStopPos, ""},
                       Bad{PldField::kStopPos, "12x"}, Bad{PldField::kStopPos, "20000000000"},
                       Bad{PldField::kSpeed, "0"}, Bad{PldField::kStopTimer, "-1"}, Bad{PldField::kMCode, "100"},
                       Bad{PldField::kMOutTiming, "mw 1"}, Bad{PldField::kMOutTiming, "MA 2"}}) {
    PldPointValues q = set.GetValues(2);
    const std::string before = set.FormatCopyValue(q, item(b.field));
    EXPECT_FALSE(set.ParseValue(q, item(b.field), b.text)) << b.text;
    // For the command method and the step mode only the refusal is checked, not that the point
    // kept its value.
    if (b.field != PldField::kCmdMethod && b.field != PldField::kStepMode) {
      EXPECT_EQ(set.FormatCopyValue(q, item(b.field)), before) << b.text;
    }
  }
  // The step mode is read from its resource text, the counterpart of the "CO" refused above.
  EXPECT_TRUE(set.ParseValue(p, item(PldField::kStepMode), fw::LoadString(mqd9::IDS_PLD_STEP_CONTINUE)));
  EXPECT_EQ(p.StepMode, 1);

  // Compare lines: the point number, the label, both texts.
  PldPointValues a = set.GetValues(7), b = a;
  // The two points differ in speed alone, so that is the item to compare.
  b.Speed = a.Speed + 1;
  std::string line;
  const int speed = item(PldField::kSpeed);
  // The result is 2 when the two texts differ and 1 when they are the same, as the last check
  // shows.
  EXPECT_EQ(set.FormatCompareLine(a, b, speed, "%.2lf", line), 2);
  char want[256];
  // The point number has two digits with a leading zero, the label is right-aligned in 12
  // characters, and tabs separate the two values.
  std::snprintf(want, sizeof want, "%2s %12s\t%.2f\t%.2f", "07", set.GetItemLabel(speed).c_str(), double{a.Speed},
                double{b.Speed});
  EXPECT_EQ(line, want);
  EXPECT_EQ(set.FormatCompareLine(a, a, speed, "%.2lf", line), 1);
}

}  // namespace
