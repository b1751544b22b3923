// The safety-parameter document: look-ups, queries, the validation's ranges
// and cross rules, the exit questions and the file kinds of import and export.
#include "safety/wardlok_doc.h"

#include <map>

#include "platform/fw/messages.h"
#include "safety/sfd_file.h"
#include "tests/safety/safety_fixture.h"

namespace {

// Checks the safety-parameter document without a window or an amplifier. Fill gives doc_ a fresh
// list, Set lays a case's settings over it by way of UpdateEntry, and Flagged reads back which
// entries the validation marked. The tests then run tables of cases for the rules and the exit
// questions, and step through look-ups, adoption, import and export. Each table case has to start
// from Fill, because doc_ keeps its entries from one case to the next.
class WardlokDocTest : public SafetyTest {
 protected:
  // The eight parameters of the rules, with settings that break none, and SF01 in 0-10.
  void SetUp() override {
    SafetyTest::SetUp();
    Fill();
  }
  // Grid rows start at 2, so an entry's row is its index plus 2: SF04 has index 1 and row 3. The
  // look-up test relies on these numbers.
  void Fill() {
    SfParamList list;
    int row = 2;
    for (const char* n : {"SF01", "SF04", "SF06", "SF09", "SF11", "SF12", "SF13", "SF15", "SF17"}) {
      SfParamEntry e = Entry(n, "0", "30", 2, 0, row++);
      e.setting = e.current = "0";
      list.push_back(e);
    }
    doc_.SetEntries(list);
    Set({{"SF06", "5.00"}, {"SF15", "1.00"}, {"SF17", "1"}, {"SF01", "3"}});
  }
  void Set(const std::map<std::string, std::string>& settings) {
    for (const auto& [name, value] : settings) {
      // The name must be in the list: FindEntryByName gives -1 for an unknown one, which the cast
      // would turn into a huge index.
      SfParamEntry e = doc_.GetEntries()[static_cast<std::size_t>(doc_.FindEntryByName(name))];
      e.setting = value;
      doc_.UpdateEntry(e);
    }
  }
  // Names come out in list order, so an expected list has to follow the order in Fill.
  std::vector<std::string> Flagged() const {
    std::vector<std::string> out;
    for (const SfParamEntry& e : doc_.GetEntries())
      if (e.error) out.push_back(MakeParamName(e));
    return out;
  }
  CWardlokDoc doc_;
};

struct RuleCase {
  const char* name;
  std::map<std::string, std::string> settings;
  int result;
  std::vector<std::string> flagged;
};

// A range error keeps its 500 even when a rule fires as well. Among the rules a later one replaces
// an earlier one's number, while the flags of both stay: with 502 and 501 both firing the result
// is 501, and SF17 is still flagged.
TEST_F(WardlokDocTest, RangesThenTheSixRulesTheLastThatFiresDecides) {
  const std::vector<RuleCase> cases = {
      {"nothing broken", {}, 0, {}},
      {"a setting out of range and a rule: 500 flags both", {{"SF01", "31"}, {"SF15", "6"}}, 500,
       {"SF01", "SF06", "SF15"}},
      {"SF15 above SF06", {{"SF15", "5.01"}}, 506, {"SF06", "SF15"}},
      {"SF15 equal to SF06 fires nothing", {{"SF15", "5.00"}}, 0, {}},
      {"SF12 = SF13 = 2", {{"SF12", "2"}, {"SF13", "2"}}, 505, {"SF12", "SF13"}},
      {"SF12 = SF13 = 0 fires nothing", {{"SF12", "0"}, {"SF13", "0"}}, 0, {}},
      {"SSM without a recommended encoder", {{"SF09", "1"}, {"SF17", "0"}}, 504, {"SF09", "SF17"}},
      {"SS1 speed monitoring without a recommended encoder", {{"SF17", "0"}, {"SF12", "1"}}, 503,
       {"SF04", "SF12", "SF13", "SF17"}},
      {"SS1 time monitoring is allowed", {{"SF17", "0"}, {"SF04", "1"}, {"SF13", "1"}}, 0, {}},
      {"SLS without a recommended encoder", {{"SF17", "0"}, {"SF13", "2"}}, 502, {"SF12", "SF13", "SF17"}},
      {"rules 5 and 6 both fire: 501", {{"SF12", "3"}, {"SF13", "2"}, {"SF11", "0"}, {"SF17", "0"}}, 501,
       {"SF11", "SF12", "SF13", "SF17"}},
      {"SF17 = 1 skips rules 4 and 5, rule 6 still counts", {{"SF12", "1"}, {"SF13", "2"}, {"SF11", "1"}}, 501,
       {"SF11", "SF12", "SF13"}},
      {"SBC on with SBC_FB on a terminal", {{"SF11", "1"}, {"SF13", "3"}}, 0, {}},
      {"an empty setting counts as 0", {{"SF17", ""}, {"SF09", "1"}}, 504, {"SF09", "SF17"}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Set changes only the settings it names, so without a refill the previous case's values and
    // flags would leak into this one.
    Fill();
    Set(c.settings);
    EXPECT_EQ(doc_.Validate(), c.result);
    EXPECT_EQ(Flagged(), c.flagged);
    EXPECT_EQ(doc_.HasFlaggedEntries(), !c.flagged.empty());
  }
}

TEST_F(WardlokDocTest, ARuleWithAMissingParameterIsSkipped) {
  SfParamList list = doc_.GetEntries();
  list.erase(list.begin() + doc_.FindEntryByName("SF17"));
  doc_.SetEntries(list);
  // If the missing SF17 counted as 0, as an empty setting does, SF09 = 1 would fire 504 after 505
  // and decide the result.
  Set({{"SF09", "1"}, {"SF12", "2"}, {"SF13", "2"}});
  EXPECT_EQ(doc_.Validate(), 505);  // rules 3 to 5 need SF17
  CWardlokDoc empty;
  EXPECT_EQ(empty.Validate(), 0);
  EXPECT_FALSE(empty.HasUnsavedSettings());
  EXPECT_FALSE(empty.SettingsDifferFromCurrent());
}

TEST_F(WardlokDocTest, LookUpsCopiesAndAdoption) {
  EXPECT_EQ(doc_.FindEntryByName("SF04"), 1);
  EXPECT_EQ(doc_.FindEntryByName("sf04"), -1);
  SfParamEntry e = doc_.GetEntryByRow(3);
  EXPECT_EQ(MakeParamName(e), "SF04");
  // A row without an entry gives one with gridRow 0, which no entry of Fill has.
  EXPECT_EQ(doc_.GetEntryByRow(99).gridRow, 0);
  // An update keeps the row and the picture of the entry it replaces.
  e.picture = "other.png";
  e.item = "changed";
  SfParamList with_picture = doc_.GetEntries();
  with_picture[1].picture = "mine.png";
  doc_.SetEntries(with_picture);
  EXPECT_EQ(doc_.UpdateEntry(e), 1);
  EXPECT_EQ(doc_.GetEntryByRow(3).item, "changed");
  EXPECT_EQ(doc_.GetEntryByRow(3).picture, "mine.png");
  SfParamEntry nowhere = e;
  nowhere.gridRow = 50;
  // No entry has row 50, yet the update gives the same 1 as before, so the row is not what
  // identifies the entry.
  EXPECT_EQ(doc_.UpdateEntry(nowhere), 1);
  // Adoption: settings become the current values, confirmations go.
  e = doc_.GetEntryByRow(3);
  e.current = "1";
  e.confirm1 = e.confirm2 = "x";
  doc_.UpdateEntry(e);
  EXPECT_TRUE(doc_.SettingsDifferFromCurrent());
  doc_.AdoptCurrentValues();
  e = doc_.GetEntryByRow(3);
  EXPECT_EQ(e.setting, "1");
  EXPECT_TRUE(e.confirm1.empty() && e.confirm2.empty());
  // Fill leaves SF01, SF06, SF15 and SF17 differing from their current values too, so this holds
  // only if the whole list is adopted, not just SF04.
  EXPECT_FALSE(doc_.SettingsDifferFromCurrent());
}

struct ExitCase {
  const char* name;
  int state;
  bool edited;       // a setting differs from the amplifier's
  bool saved;        // confirm2 filled by a Save
  int abort;
  std::vector<int> asked;  // the boxes' texts, by id
};

TEST_F(WardlokDocTest, ExitQuestionsByState) {
  const std::vector<ExitCase> cases = {
      {"state 0 asks nothing", 0, false, false, 0, {}},
      {"state 5 asks nothing", 5, false, true, 0, {}},
      {"states 1 to 4 ask whether to end", 3, false, false, 0, {446}},
      {"unsaved settings ask first", 2, true, false, 0, {445}},
      {"edits after a Save are still asked about", 3, true, true, 0, {445}},
      {"a Save that matched leaves nothing unsaved", 5, false, true, 0, {}},
      {"after a failure nothing is asked", 2, true, false, 1, {}},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both answers are tried, because a box must close the document on OK and keep it open on
    // Cancel.
    for (const int answer : {fw::IDOK, fw::IDCANCEL}) {
      Fill();
      SfParamList list = doc_.GetEntries();
      for (SfParamEntry& e : list) {
        e.current = e.setting;
        e.confirm2 = c.saved ? e.setting : "";
      }
      // Comes after the loop, so SF01 has setting 4 against a current value of 3, and in a saved
      // case confirm2 still holds the old 3.
      if (c.edited) list[0].setting = "4";
      doc_.SetEntries(list);
      doc_.uiState = c.state;
      doc_.abortFlag = c.abort;
      Backend().ClearBoxes();
      // The answer must be queued first, since the box appears inside SaveModified.
      if (!c.asked.empty()) Backend().AnswerNextBox(answer);
      const bool closes = doc_.SaveModified();
      std::vector<int> asked;
      for (const auto& box : Backend().Boxes()) {
        if (box.text == fw::LoadString(445)) asked.push_back(445);
        else if (box.text == fw::LoadString(446)) asked.push_back(446);
        else asked.push_back(-1);
      }
      EXPECT_EQ(asked, c.asked);
      EXPECT_EQ(closes, c.asked.empty() || answer == fw::IDOK);
      if (!Backend().Boxes().empty()) {
        // The mask keeps the icon bits of the box type and drops the button bits. The discard
        // question 445 carries the warning icon, 446 the information icon.
        EXPECT_EQ(Backend().Boxes()[0].type & 0xF0, asked[0] == 445 ? fw::MB_ICONWARNING : fw::MB_ICONINFORMATION);
      }
    }
  }
}

TEST_F(WardlokDocTest, ImportWorksOnACopyAndTheEndingBeatsTheFilter) {
  // A good SFD file under a .SFD ending, chosen with the CSV filter.
  SfParamList file = doc_.GetEntries();
  file[0].setting = "7.00";
  ASSERT_TRUE(WriteSfdFile(Path("in.SFD"), file));
  EXPECT_TRUE(doc_.ImportFile(Path("in.SFD"), 1));
  EXPECT_EQ(doc_.GetEntries()[0].setting, "7.00");
  // A lower-case ending counts as well; a CSV that fails on its second row
  // leaves the document as it was, its first row included.
  Write("bad.csv", "No.,x\nSF01,9\nSF04,x\n");
  EXPECT_FALSE(doc_.ImportFile(Path("bad.csv"), 0));
  // The 9 from the first row would show here if rows were applied to the document as they were
  // read.
  EXPECT_EQ(doc_.GetEntries()[0].setting, "7.00");
  // Another ending goes by the filter: the CSV reader, then the SFD reader.
  Write("in.txt", "No.,x\nSF01,8\n");
  EXPECT_TRUE(doc_.ImportFile(Path("in.txt"), 1));
  // The file's 8 is stored with the parameter's two decimals.
  EXPECT_EQ(doc_.GetEntries()[0].setting, "8.00");
  // The same file now fails, so for this ending the flag alone picks the reader.
  EXPECT_FALSE(doc_.ImportFile(Path("in.txt"), 0));
  // The import validates.
  Write("range.csv", "No.,x\nSF01,31\n");
  // A value above the range of 30 does not fail the import; the entry is taken over and flagged.
  EXPECT_TRUE(doc_.ImportFile(Path("range.csv"), 0));
  EXPECT_TRUE(doc_.HasFlaggedEntries());
  // Export by the flag.
  ASSERT_TRUE(doc_.ExportFile(Path("out.x"), 1));
  // The 12 counts bytes, with two for each Japanese character: 4 for "No.,", 6 for the heading and
  // 2 for the line end.
  EXPECT_EQ(Read("out.x").substr(0, 12), "No.,設定値\r\n");
  ASSERT_TRUE(doc_.ExportFile(Path("out.y"), 0));
  EXPECT_EQ(Read("out.y").substr(0, 3), "SFD");
}

}  // namespace
