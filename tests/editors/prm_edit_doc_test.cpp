// The parameter document: new from the definition table and from the
// amplifier, its title, files, the value change with its hint, and what
// closing a changed document does (the close dialog, the send and the save).
#include <algorithm>

#include "editors/doc_close.h"
#include "emulator/handlers_params.h"
#include "link/amplifier/amplifier_names.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/status_texts.h"
#include "onc/station_state.h"
#include "tests/editors/editor_window_fixture.h"

namespace {

// A view that keeps the hints its document sends.
class PrmHintView : public fw::CView {
  FW_DECLARE_DYNCREATE(PrmHintView)
 public:
  std::vector<fw::LPARAM> hints;
  void OnUpdate(fw::CView*, fw::LPARAM hint, fw::CObject*) override { hints.push_back(hint); }
};
FW_IMPLEMENT_DYNCREATE(PrmHintView, fw::CView)

class PrmDocTest : public PrmWindowTest {
 protected:
  void SetUp() override {
    PrmWindowTest::SetUp();
    // Runs after the base set-up and puts the recording view in a plain child frame, so these
    // tests see the document's hints without the real parameter window.
    UseTemplate(FW_RUNTIME_CLASS(PrmHintView), FW_RUNTIME_CLASS(fw::CMDIChildWnd));
  }
  // The cast is unchecked: it holds because the template set in SetUp creates its views from the
  // PrmHintView class.
  static PrmHintView* View(CPrmNewEditDoc* doc) { return static_cast<PrmHintView*>(doc->GetFirstView()); }
  static std::string Identity(const CPrmNewDataSet& set, int item) {
    int count = 0;
    std::string text;
    srvPrd_NewPara_Ctl_Inf_Rd(&set, item, &count, text);
    return text;
  }
};

TEST_F(PrmDocTest, ANewDocumentFromTheTableIsTitledByTimeAndClosesUnaskedWhenNotNeedingASave) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->IsModified());
  const CPrmNewDataSet& set = *doc->GetDataSet(0);
  EXPECT_EQ(CPrmNewEditDoc().GetDataSetLabel(0), "－");  // until a read names the set
  EXPECT_EQ(doc->GetParamName(1), PrdGetText(set.GetParam(1).Name));
  // "Para" and the twelve digits of the local time, then the kind and model texts.
  const std::string tail = "  " + Identity(set, 1) + "  " + Identity(set, 3);
  const std::string title = doc->GetTitle();
  // Guards the subtraction below: the sizes are unsigned, so a title shorter than the tail would
  // wrap to a huge length.
  ASSERT_GT(title.size(), tail.size());
  const std::string head = title.substr(0, title.size() - tail.size());
  EXPECT_TRUE(head.size() == 16 && head.rfind("Para", 0) == 0 &&
              std::all_of(head.begin() + 4, head.end(), [](char c) { return c >= '0' && c <= '9'; }))
      << title;
  EXPECT_EQ(title.substr(title.size() - tail.size()), tail);
  ASSERT_FALSE(View(doc)->hints.empty());
  for (fw::LPARAM h : View(doc)->hints) EXPECT_EQ(h, 0);
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_TRUE(Backend().Problems().empty());  // no close dialog was run

  Settings("");
  EXPECT_TRUE(NewDoc()->IsModified());  // NewFileNeedSave defaults to 1
}

TEST_F(PrmDocTest, ANewDocumentFromTheAmplifierReadsItsValuesAndTakesTheStationsName) {
  const int n = 5;
  Amp().UpdateState([&](emu::AmpState& s) {
    // The parameters are loaded before one is stepped up by 1, because the new value is computed
    // from the one the state holds.
    emu::LoadParams(s);
    ASSERT_TRUE(emu::SetParamValue(s, n, *emu::ParamValue(s, n) + 1));
  });
  SetAmpNameEntry(gszAmpName[1], "AXIS-1");
  CPrmNewEditDoc* doc = NewDoc(1);
  // Put back before the first assertion that can leave the test, so a failure there does not leave
  // the name behind in the shared table.
  SetAmpNameEntry(gszAmpName[1], "");
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetDataSet(0)->GetParam(n).Value, AmpValue(n));
  EXPECT_NE(doc->GetTitle().find("  " + Identity(*doc->GetDataSet(0), 11) + "  名称：AXIS-1  "), std::string::npos)
      << doc->GetTitle();
}

TEST_F(PrmDocTest, TitlesTakeTheStationOfTheLabelOrTheNameTheFileCarried) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  SetAmpNameEntry(gszAmpName[7], "SEVEN");
  struct Case {
    const char* station;
    const char* file_name;  // a name the last file read carried, pending for a title
    const char* expected;   // after the label; "" when no name follows
  } cases[] = {{"007", nullptr, "  名称：SEVEN"}, {"007", "FROM FILE", "  名称：FROM FILE"}, {"006", nullptr, ""}};
  // The order of the cases matters. The second has both the table name "SEVEN" and a pending file
  // name, and the file's name wins; the third then shows that nothing of it is left, since station
  // 006 has no name and none may follow the label.
  for (const Case& c : cases) {
    PrdSetText(set.Station, c.station);
    if (c.file_name) {
      srvPrd_FileAmpName_Wt(c.file_name);
      srvPrd_FileAmpNameFlg_Wt(1);
    }
    doc->SetTitle("T");
    const std::string label = Identity(set, 11);
    // rfind with position 0 is a prefix test. For station 007 without a file name the title must
    // begin with "T", the label, "名称：SEVEN" and the kind text, each parted by two blanks.
    EXPECT_EQ(doc->GetTitle().rfind("T  " + label + c.expected + "  " + Identity(set, 1), 0), 0u) << doc->GetTitle();
    EXPECT_EQ(srvPrd_FileAmpNameFlg_Rd(), 0);  // a file's name is taken once
  }
  SetAmpNameEntry(gszAmpName[7], "");
}

TEST_F(PrmDocTest, ALineLostWhileCreatingFromTheAmplifierShowsTheStatusAndOpensNothing) {
  Fault("drop@20");
  EXPECT_EQ(NewDoc(1), nullptr);
  EXPECT_EQ(OpenDocuments(), 0);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].type & 0xF, static_cast<fw::UINT>(fw::MB_OK));
  EXPECT_FALSE(Backend().Boxes()[0].text.empty());
}

TEST_F(PrmDocTest, ValueChangesPassTheServicesCheckAndTellTheViewsWithTheirHint) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  const int n = Editable(doc);
  ASSERT_GT(n, 0);
  // Drops the hints sent while the document was created, so that only those of the changes below
  // are compared.
  View(doc)->hints.clear();
  // Refused: out of its limits; nothing changes.
  const double max = doc->GetParam(n, 0).Max;
  EXPECT_EQ(doc->ChangeValue(n, max + 1, 0, kPrmHintBaseGroupPage), -15);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(View(doc)->hints.empty());
  // Accepted, from the filter page: (n + 10000) high, set 0 low.
  EXPECT_EQ(doc->ChangeValue(n, doc->GetParam(n, 0).Value + 1, 0, kPrmHintBaseFilterPage), 0);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetParam(n, 0).Edited, 1);
  EXPECT_EQ(View(doc)->hints, std::vector<fw::LPARAM>{static_cast<fw::LPARAM>((10000 + n) << 16)});
  // The base depends on the page: the filter page adds 10000 to the parameter number and a group
  // page 1000. Parameter 99 of set 3 from a group page gives 1099 in the high word and 3 in the
  // low word, 72024067 as a number.
  EXPECT_EQ(PrmChangeHint(5, 0, kPrmHintBaseFilterPage), static_cast<fw::LPARAM>(10005 << 16));
  EXPECT_EQ(PrmChangeHint(99, 3, kPrmHintBaseGroupPage), static_cast<fw::LPARAM>(1099 << 16 | 3));
}

TEST_F(PrmDocTest, SavedFilesReopenWithTheirValuesAndADamagedFileOpensNothing) {
  CPrmNewEditDoc* doc = NewDoc(1);
  const int n = Editable(doc);
  ASSERT_EQ(doc->ChangeValue(n, doc->GetParam(n, 0).Value + 1, 0, kPrmHintBaseGroupPage), 0);
  // Copied out, because the document is closed before the file is reopened; the comparison then
  // rests on the file alone.
  const double value = doc->GetParam(n, 0).Value;
  ASSERT_TRUE(doc->DoSave(Path("saved.V9P").c_str()));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetTitle().rfind("saved.V9P  ", 0), 0u) << doc->GetTitle();
  ASSERT_TRUE(doc->DoSave(Path("saved.CSV").c_str(), false));  // the CSV export
  doc->OnCloseDocument();

  CPrmNewEditDoc* again = OpenDoc(Path("saved.V9P"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetParam(n, 0).Value, value);
  again->OnCloseDocument();

  Write("damaged.V9P", "SERVO,3\n1,2\nnot a parameter row at all\n");
  Backend().ClearBoxes();
  EXPECT_EQ(OpenDoc(Path("damaged.V9P")), nullptr);
  EXPECT_EQ(OpenDocuments(), 0);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_FALSE(Backend().Boxes()[0].text.empty());
}

// What closing does, by the document's state and the answers in the close dialog.
TEST_F(PrmDocTest, ClosingAChangedDocumentAsksAndKeepsItOpenUntilItsChangesAreSafe) {
  Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n999,0,\n005,0,five\n");
  // kModified takes the document as NewDoc(1) leaves it, already flagged; kEdited also changes one
  // value; kErrorOnly clears the flag and marks one parameter with an error, so something remains
  // to send but nothing to save.
  enum Setup { kModified, kEdited, kErrorOnly };
  struct Case {
    const char* what;
    Setup setup;
    CloseAnswer answer;
    const char* save_path;    // the save selection's answer
    // What the dialog must suggest: saving when the document is flagged as modified, sending when
    // a parameter is edited or marked with an error. A merely modified document gives false and
    // true, an error mark alone true and false.
    bool preset_send, preset_save;
    bool closes;
    int writes;               // parameter writes the amplifier received (-1: some)
  } cases[] = {
      {"cancel", kModified, {fw::IDCANCEL}, "", false, true, false, 0},
      {"close without recording", kEdited, {fw::IDOK, false, false}, "", true, true, true, 0},
      {"error-marked only", kErrorOnly, {fw::IDOK, false, false}, "", true, false, true, 0},
      {"save cancelled", kModified, {fw::IDOK, false, true}, "", false, true, false, 0},
      {"save into a missing folder", kModified, {fw::IDOK, false, true}, "/no/such/folder/x.V9P", false, true, false, 0},
      {"save", kModified, {fw::IDOK, false, true}, "closed.V9P", false, true, true, 0},
      {"send", kEdited, {fw::IDOK, true, false}, "", true, true, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backend().ClearBoxes();
    CPrmNewEditDoc* doc = NewDoc(1);
    ASSERT_NE(doc, nullptr);
    CPrmNewDataSet& set = *doc->GetDataSet(0);
    const int n = Editable(doc);
    if (c.setup == kErrorOnly) {
      doc->SetModifiedFlag(false);
      set.GetParam(n).Error = -15;
    } else if (c.setup == kEdited) {
      ASSERT_EQ(doc->ChangeValue(n, set.GetParam(n).Value + 1, 0, kPrmHintBaseGroupPage), 0);
    }
    // An empty path stands for a cancelled save selection, and one that starts with "/" is used as
    // it is; "closed.V9P" goes through Path first.
    save_path_ = c.save_path[0] == '/' || !c.save_path[0] ? c.save_path : Path(c.save_path);
    Amp().ClearRequests();
    AnswerClose(c.answer);
    if (c.answer.send) RunDialogs();
    // Taken before SaveModified, because a save puts the file's name into the title. The name is
    // the part up to the first blank.
    const std::string name = doc->GetTitle().substr(0, doc->GetTitle().find(' '));
    EXPECT_EQ(doc->SaveModified(), c.closes);
    EXPECT_TRUE(Presets().shown);
    EXPECT_EQ(Presets().send, c.preset_send);
    EXPECT_EQ(Presets().save, c.preset_save);
    EXPECT_NE(Presets().text.find(name), std::string::npos);
    if (c.writes < 0) {
      EXPECT_GT(ParamWrites(), 0);
      EXPECT_EQ(AmpValue(n), set.GetParam(n).Value);
    } else {
      EXPECT_EQ(ParamWrites(), c.writes);
    }
    // Closes the document whatever SaveModified answered, so a case that keeps it open does not
    // hand it on to the next one.
    doc->OnCloseDocument();
  }
  EXPECT_TRUE(std::filesystem::exists(Path("closed.V9P")));
}

// Sends that cannot reach the amplifier keep the document open: a refused
// station question, no registered station (which the user is told), a line
// lost mid-write (failed parameters marked, edits kept).
// The fault: "ソ" is 83 5C, and the close dialog named "/data/ソ.V9P" ".V9P".
TEST(UieCloseDialogName, TheNameAfterTheLastSeparatorCharacter) {
  fw::CDocument doc;
  // Without a path the name comes from the title, cut at its first blank.
  doc.SetTitle("新規 1");
  EXPECT_EQ(UieCloseDialogName(doc), "新規");
  // In Shift-JIS the second byte of ソ, 表 and 能 is 5C, the code of the backslash, so a search by
  // single bytes would split inside these characters. The expected names keep them whole.
  const struct {
    const char* path;
    const char* name;
  } cases[] = {{"/data/ソ.V9P", "ソ.V9P"}, {"C:\\表\\能力.V9P", "能力.V9P"}, {"a.V9P", "a.V9P"}};
  for (const auto& c : cases) {
    doc.SetPathName(c.path, false);
    EXPECT_EQ(UieCloseDialogName(doc), c.name) << c.path;
  }
}

TEST_F(PrmDocTest, AClosingSendThatDoesNotHappenKeepsTheEdits) {
  struct Case {
    const char* what;
    const char* connection;
    const char* sheet_station;
    const char* fault;
    bool station_question;
    bool status_box;
  } cases[] = {
      {"refused station question", nullptr, "005", nullptr, true, false},
      {"no registered station", "SERVO,1\n3\nheader\n999,0,\n999,0,\n999,0,\n", nullptr, nullptr, false, true},
      {"line lost mid-write", nullptr, nullptr, "drop@2", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restored in each pass, along with the cleared fault, because NewDoc(1) has to reach the
    // amplifier and an earlier case may have replaced either.
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,one\n999,0,\n005,0,five\n");
    Amp().SetFault(emu::Fault{});
    CPrmNewEditDoc* doc = NewDoc(1);
    ASSERT_NE(doc, nullptr);
    CPrmNewDataSet& set = *doc->GetDataSet(0);
    const int a = Editable(doc), b = Editable(doc, 150);
    ASSERT_EQ(doc->ChangeValue(a, set.GetParam(a).Value + 1, 0, kPrmHintBaseGroupPage), 0);
    ASSERT_EQ(doc->ChangeValue(b, set.GetParam(b).Value + 1, 0, kPrmHintBaseGroupPage), 0);
    // The obstacle is set up only now, after the read and both edits, so it is the closing send
    // that fails and not the preparation.
    if (c.connection) Write("V9_SERVO.CON", c.connection);
    // The document was read from station 1; a sheet that claims 005 makes the send ask before it
    // writes to another station.
    if (c.sheet_station) PrdSetText(set.Station, c.sheet_station);
    if (c.fault) {
      Fault(c.fault);
      RunDialogs();
    }
    if (c.station_question) Backend().AnswerNextBox(fw::IDCANCEL);
    Backend().ClearBoxes();
    Amp().ClearRequests();
    AnswerClose({fw::IDOK, true, false});
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_TRUE(set.HasPendingChanges());
    EXPECT_EQ(set.GetParam(b).Edited, 1);
    if (c.fault) {
      EXPECT_NE(srvPrd_NewPara_FirstError(&set), 0);
    }
    // With a lost line some writes may have gone out already, so only the other two cases demand
    // none.
    if (!c.fault) {
      EXPECT_EQ(ParamWrites(), 0);
    }
    const auto& boxes = Backend().Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    if (c.station_question) {
      EXPECT_EQ(boxes[0].text, fw::LoadString(mqd9::IDS_PLD_WRITE_OTHER_STATION));
    }
    if (c.connection) {
      EXPECT_EQ(boxes[0].text, srvPrd_ErrMsg_Text(kOncRowUnused));
    }
    doc->OnCloseDocument();
  }
}

}  // namespace
