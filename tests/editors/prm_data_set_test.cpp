// The parameter data set: texts and numbering, and its transfers with the
// emulated amplifier behind the progress dialog (totals, the station
// question, cancel, a line lost mid-read and mid-write).
#include <condition_variable>
#include <mutex>

#include "editors/prm_data_set.h"
#include "emulator/handlers.h"
#include "emulator/handlers_params.h"
#include "link/core/connection.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_file.h"
#include "link/parameters/parameter_transfer.h"
#include "uikit/progress_dlg.h"
#include "platform/fw/fw.h"
#include "tests/editors/editor_fixture.h"

namespace {

// Fixture for the parameter set tests, which start from one of two states: Loaded() fills a set
// with initial values and leaves the amplifier alone, while FromAmp() reads a set from station 1
// of the emulated amplifier. A test then edits the set, runs a transfer or file write, and checks
// the outcome on both sides: Value, Edited and Error in the set, AmpValue() and ParamWrites() at
// the amplifier. Whatever answers a dialog or message box has to be set up before the call that
// opens it.
class PrmDataSetTest : public EditorTest {
 protected:
  std::unique_ptr<CPrmNewDataSet> Loaded() {
    auto set = std::make_unique<CPrmNewDataSet>();
    // EXPECT rather than ASSERT, because an ASSERT can only be used in a function returning void.
    EXPECT_EQ(set->LoadInitialValues(), 0);
    return set;
  }
  std::unique_ptr<CPrmNewDataSet> FromAmp() {
    auto set = std::make_unique<CPrmNewDataSet>();
    // Comes before ReadAmp, which returns only once its progress dialog has ended; a later call
    // could no longer drive that dialog.
    RunDialogs();
    EXPECT_EQ(set->ReadAmp(1), 0);
    return set;
  }
};

TEST_F(PrmDataSetTest, KindIsKeptInBothPlacesAndNamesItsTableRow) {
  CPrmNewDataSet set;
  EXPECT_EQ(set.PrmKind, 0);
  EXPECT_EQ(set.Kind, 0);
  set.SetKind(2);
  EXPECT_EQ(set.Kind, 2);
  // The call passes only a column, so the row comes from the kind set above.
  EXPECT_EQ(set.GetKindTableEntry(kPrmKindTableServiceKind), 2);
  EXPECT_EQ(set.GetKindTableEntry(kPrmKindTableDocResource), 132);
}

TEST_F(PrmDataSetTest, CompareLinesLabelTheGroupAndCompareOnlyComparedParameters) {
  auto set = Loaded();
  struct Case {
    int n;
    const char* line_start;
    // Groups hold 99 parameters. For 100, (100 - 1) / 99 = 1 with remainder 0: second group, item
    // 1. For 693, 692 / 99 = 6 with remainder 98: seventh group, item 99.
    const char* copy_start;
  } cases[] = {{100, "PA2  1 : ", "PA2 1\t"}, {1, "PA1  1 : ", "PA1 1\t"}, {693, "裏2 99 : ", "裏2 99\t"}};
  for (const Case& c : cases) {
    SPrdParaItem_Data a = set->GetParam(c.n), b = a;
    // The formatter is passed no parameter number, so the label must come from the item itself.
    a.No = c.n;
    std::string line, copy;
    a.Attr = 1;
    b.Value = a.Value;
    // The result is 1 for equal values, 2 for different ones and 0 for a parameter that is not
    // compared.
    EXPECT_EQ(PrmFormatCompareLine(a, b, line, copy), 1) << c.n;
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    EXPECT_EQ(line.rfind(std::string(c.line_start) + PrdGetText(a.Name), 0), 0u) << line;
    EXPECT_EQ(copy.rfind(c.copy_start, 0), 0u) << copy;
    b.Value = a.Value + 1;
    EXPECT_EQ(PrmFormatCompareLine(a, b, line, copy), 2);
    a.Attr = 0x0100;  // low four bits clear: not compared
    EXPECT_EQ(PrmFormatCompareLine(a, b, line, copy), 0);
  }
}

TEST_F(PrmDataSetTest, CellColoursFollowErrorEditedAndComment) {
  SPrdParaItem_Data p;
  EXPECT_EQ(PrmTextColor(p), gPrmCellColors[kPrmCellNormal]);
  p.Edited = 1;
  EXPECT_EQ(PrmTextColor(p), gPrmCellColors[kPrmCellModified]);
  // Edited is still 1 here, so this also proves that an error takes precedence over the edited
  // colour.
  p.Error = -15;
  EXPECT_EQ(PrmTextColor(p), gPrmCellColors[kPrmCellError]);
  EXPECT_EQ(PrmBackColor(p), 0xFFFFFFu);
  p.Comment[0] = 'x';
  EXPECT_EQ(PrmBackColor(p), 0x80FFFFu);
}

TEST_F(PrmDataSetTest, PendingChangesCountOnlyShownDefinedParameters) {
  for (const bool scp : {false, true}) {
    Settings(scp ? "Scp=1\n" : "");
    auto set = Loaded();
    EXPECT_FALSE(set->HasPendingChanges());
    // 500 is item 5 of the sixth group (499 / 99 = 5, remainder 4). Its edit counts only with
    // Scp=1, and then only if its Attr is nonzero.
    set->GetParam(500).Edited = 1;
    EXPECT_EQ(set->HasPendingChanges(), scp && set->GetParam(500).Attr != 0);
    set->GetParam(500).Edited = 0;
    const int n = Editable(*set);
    // An error alone makes the set pending, without Edited. Clearing Attr below takes the
    // parameter out of the count although its Error stays -6.
    set->GetParam(n).Error = -6;
    EXPECT_TRUE(set->HasPendingChanges());
    set->GetParam(n).Attr = 0;
    EXPECT_FALSE(set->HasPendingChanges());
  }
}

TEST_F(PrmDataSetTest, ReadFromTheAmplifierTakesItsValuesBehindTheReadClip) {
  const int n = 5;
  Amp().UpdateState([&](emu::AmpState& s) {
    emu::LoadParams(s);
    // The amplifier's value moves one above what LoadParams gave, and the read has to bring back
    // that changed value.
    ASSERT_TRUE(emu::SetParamValue(s, n, *emu::ParamValue(s, n) + 1));
  });
  std::string clip;
  fw::UINT icon = 0;
  // Runs while ReadAmp is inside its dialog, the time at which clip and icon can be taken. It then
  // pumps until the dialog stops by itself, with no key pressed.
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    auto& dlg = static_cast<CUieProgressDlg&>(d);
    clip = dlg.m_strAnimation;
    icon = dlg.m_nIconId;
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
  });
  CPrmNewDataSet set;
  EXPECT_EQ(set.ReadAmp(1), 0);
  EXPECT_EQ(clip, Path("amp2pc.avi"));
  EXPECT_EQ(icon, 130u);
  EXPECT_EQ(set.ProgressTotal, 693);
  EXPECT_EQ(set.GetParam(n).Value, AmpValue(n));
  EXPECT_EQ(set.ParamCount, 693);
}

// The total decides how far the write walks: a hidden group's change reaches
// the amplifier only when the total covers it.
TEST_F(PrmDataSetTest, WriteTotalsFollowScpAndWriteScpParam) {
  struct Case {
    const char* settings;
    bool write_all;
    bool hidden_written;
  } cases[] = {{"", false, false},
               {"Scp=1\n", false, true},
               {"Scp=1\n", true, false},
               {"Scp=1\nWriteScpParam=1\n", true, true},
               {"WriteScpParam=1\n", true, false}};
  for (const Case& c : cases) {
    Settings(c.settings);
    // Read afresh in each round, because the round before has already changed values in the
    // amplifier.
    auto set = FromAmp();
    const int shown = Editable(*set), hidden = Editable(*set, kPrdParaShownCount + 1, kPrdParaCount);
    ASSERT_GT(hidden, 0);
    const double hidden_before = AmpValue(hidden);
    ASSERT_EQ(set->SetValue(shown, set->GetParam(shown).Value + 1), 0);
    ASSERT_EQ(set->SetValue(hidden, set->GetParam(hidden).Value + 1), 0);
    RunDialogs();
    EXPECT_EQ(set->WriteAmp(1, c.write_all), 0) << c.settings << c.write_all;
    EXPECT_EQ(AmpValue(shown), set->GetParam(shown).Value);
    EXPECT_EQ(AmpValue(hidden) != hidden_before, c.hidden_written) << c.settings << c.write_all;
    EXPECT_EQ(set->GetParam(shown).Edited, 0);
  }
}

TEST_F(PrmDataSetTest, AWriteToAnotherStationThanTheSheetsAsksFirst) {
  auto set = FromAmp();
  PrdSetText(set->Station, "005");  // read from station 5; station 1 is selected
  const int n = Editable(*set);
  ASSERT_EQ(set->SetValue(n, set->GetParam(n).Value + 1), 0);
  // Drops the requests of the read above, so that the count below concerns this write alone.
  Amp().ClearRequests();
  Backend().AnswerNextBox(fw::IDCANCEL);
  // A refused write also returns 0. Only the missing write requests and the kept Edited flag tell
  // it from a completed one.
  EXPECT_EQ(set->WriteAmp(1, false), 0);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_PLD_WRITE_OTHER_STATION));
  EXPECT_EQ(ParamWrites(), 0);
  EXPECT_EQ(set->GetParam(n).Edited, 1);

  Backend().AnswerNextBox(fw::IDOK);
  RunDialogs();
  EXPECT_EQ(set->WriteAmp(1, false), 0);
  EXPECT_GT(ParamWrites(), 0);
  EXPECT_EQ(AmpValue(n), set->GetParam(n).Value);

  // On a USB medium, and for the sheet's own station, nothing is asked.
  Backend().ClearBoxes();
  const double changed = set->GetParam(n).Value;
  // Medium 0 is the USB case, where sheet 005 differs from station 1 without a question. Medium 1
  // is paired with sheet 001, the station being written.
  for (const auto& [medium, sheet] : {std::pair{0, "005"}, std::pair{1, "001"}}) {
    Setup(medium);
    PrdSetText(set->Station, sheet);
    // The two rounds use different values, changed - 1 and then changed, so each has a real edit
    // to write.
    ASSERT_EQ(set->SetValue(n, medium == 0 ? changed - 1 : changed), 0);
    RunDialogs();
    EXPECT_EQ(set->WriteAmp(1, false), 0);
  }
  EXPECT_TRUE(Backend().Boxes().empty());
}

TEST_F(PrmDataSetTest, CancellingAReadGivesTheServicesCancelAndKeepsTheSet) {
  auto set = Loaded();
  const double before = set->GetParam(5).Value;
  std::mutex mu;
  std::condition_variable cv;
  bool reached = false, go = false;
  // Held while group 3 is on the line, until the user has pressed Cancel.
  Amp().SetHandler(emu::kCmdRead, 0x23, 0x00, [&](emu::AmpState& s, const emu::Request& r, emu::AnswerBody& b) {
    std::unique_lock l(mu);
    reached = true;
    // The wait releases the mutex, which lets the dialog handler lock it to read reached and set
    // go. Without go the request would stay held.
    cv.wait(l, [&] { return go; });
    emu::ParamValueRead(s, r, b);
  });
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    auto& dlg = static_cast<fw::CDialog&>(d);
    ASSERT_TRUE(Session().PumpUntil([&] {
      std::lock_guard l(mu);
      return reached;
    }));
    // Sent only after the read has reached the held request and before go is set, so the cancel
    // falls in mid-transfer.
    fw::input::Key(fw::VK_ESCAPE);
    {
      std::lock_guard l(mu);
      go = true;
    }
    cv.notify_all();
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
  });
  EXPECT_EQ(set->ReadAmp(1), -31);
  EXPECT_EQ(set->GetParam(5).Value, before);
}

TEST_F(PrmDataSetTest, ALineLostMidTransferFailsAndMarksWhatWasNotWritten) {
  // Mid-read: a failure status, the set as it was.
  auto set = Loaded();
  const double before = set->GetParam(5).Value;
  Fault("drop@20");
  RunDialogs();
  const int read = set->ReadAmp(1);
  EXPECT_NE(read, 0);
  // -31 is the status of a cancel by the user; a lost line has to be distinguishable from it.
  EXPECT_NE(read, -31);
  EXPECT_EQ(set->GetParam(5).Value, before);
  EXPECT_LT(set->ProgressDone, 0);

  // Mid-write: a failure status; the parameters not written keep Edited and get an error.
  Amp().SetFault(emu::Fault{});
  auto amp = FromAmp();
  // The search for b starts at 150, item 51 of the second group (149 / 99 = 1, remainder 50), to
  // place the two edits apart.
  int a = Editable(*amp), b = Editable(*amp, 150);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_EQ(amp->SetValue(a, amp->GetParam(a).Value + 1), 0);
  ASSERT_EQ(amp->SetValue(b, amp->GetParam(b).Value + 1), 0);
  // The write takes three requests: the line drops before the last.
  Fault("drop@2");
  RunDialogs();
  EXPECT_NE(amp->WriteAmp(1, false), 0);
  EXPECT_TRUE(amp->HasPendingChanges());
  // Checked separately, since HasPendingChanges would already be true from a kept Edited flag
  // alone.
  EXPECT_NE(srvPrd_NewPara_FirstError(amp.get()), 0);
}

TEST_F(PrmDataSetTest, FilesRoundTripAndACsvWriteCarriesAllGroupsOnlyWithScp) {
  auto set = FromAmp();
  ASSERT_EQ(set->SetComment("line one"), 0);
  EXPECT_EQ(set->GetComment(), "line one");
  set->CancelRequest = -31;  // left over from a transfer: a file write clears it
  EXPECT_EQ(set->WriteFile(Path("a.V9P").c_str()), 0);
  CPrmNewDataSet back;
  EXPECT_EQ(back.ReadFile(Path("a.V9P").c_str()), 0);
  EXPECT_EQ(back.GetComment(), "line one");
  for (int n = 1; n <= kPrdParaShownCount; ++n) EXPECT_EQ(back.GetParam(n).Value, set->GetParam(n).Value) << n;

  Settings("");
  ASSERT_EQ(set->WriteFile(Path("four.CSV").c_str()), 0);
  Settings("Scp=1\n");
  ASSERT_EQ(set->WriteFile(Path("seven.csv").c_str()), 0);
  // Written last and with Scp=1 still set, so the flag check below covers a parameter file write
  // as well as the CSV export.
  ASSERT_EQ(set->WriteFile(Path("seven.V9P").c_str()), 0);
  EXPECT_GT(Read("seven.csv").size(), Read("four.CSV").size());
  EXPECT_EQ(gnCsvAllGroups, 0);  // the export took it, and a parameter file never sets it
}

TEST_F(PrmDataSetTest, RangeTextsByGroupCode) {
  auto set = Loaded();
  for (const int code : {kPrdClassC0, kPrdClassO0}) {
    int n = -1;
    // A group code with no parameter at index 0 is skipped; n starts at -1 so that an unfilled
    // result is skipped too.
    if (srvPrd_NewPara_Skubun_No_Rd(set.get(), code, 0, &n) != 0 || n < 1) continue;
    const auto& p = set->GetParam(n);
    char want[128];
    // Both codes build the text from Min and Max, but C0 adds the note that duplicates are not
    // allowed: limits 0 and 5 would give "0～5 (重複不可)".
    std::snprintf(want, sizeof want, code == kPrdClassC0 ? "%d～%d (重複不可)" : "%d～%d", static_cast<int>(p.Min),
                  static_cast<int>(p.Max));
    EXPECT_EQ(set->GetRangeText(n), want);
  }
  EXPECT_EQ(set->GetRangeText(1), PrdGetText(set->GetParam(1).RangeText));
  EXPECT_EQ(set->FindGroupParam(kPrdClassC0), -1);
}

}  // namespace
