// The station selection, search and naming dialogs over the real link to the
// in-process emulator, on a direct serial route (it addresses the selected
// station) with stations 1, 3, 7 and 22 on the line.
#include <cstring>
#include <initializer_list>
#include <sstream>

#include "onc/station_dlgs.h"
#include "onc/station_state.h"
#include "platform/fw/controls.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/input.h"
#include "platform/ocx/grid.h"
#include "resources/mqd9/ids.h"
#include "tests/onc/onc_fixture.h"

namespace {

using namespace mqd9;

// A direct serial route with a short time-out (50 ms: a loaded machine may
// answer an in-process station later than 10 ms): a station that is not on the
// line costs one wait.
std::string SerialSetup() {
  // The fourth line is left empty on purpose: it is the place of the station line,
  // "ampid=...,ampname=...", which SetupLine4 reads back after a dialog has written it.
  return "SERVO\ncaption\nVEL, COM1, 9600, 1, 50, 8, 0, 0, 0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n";
}

// 31 rows; the station table's edits (numbers and names) the search must keep.
std::string ConnectionFile() {
  // Three lines come before the rows, and the second of them gives the number of rows.
  std::string text = "SERVO,1\n31\nheader\n";
  for (int i = 1; i <= 31; ++i) {
    char row[32];
    // Row 2 carries station 40 instead of 2, so a search that rewrote station numbers from the row
    // position would be noticed. The first rows read "001,0,", "040,0," and "003,0,press".
    std::snprintf(row, sizeof row, "%03d,0,%s\n", i == 2 ? 40 : i, i == 3 ? "press" : "");
    text += row;
  }
  return text;
}

// The dialogs are reached through Instance() and share global names, search states and a lock, so
// the fixture puts these into a known state before a test and deletes the dialogs left over after
// it.
class StationDlgsTest : public OncTest {
 protected:
  void SetUp() override {
    OncTest::SetUp();
    // The naming dialog holds a grid, so the control is registered before a test can create that
    // dialog.
    ocx::RegisterGridControl();
    Write("V9_SERVO.SET", SerialSetup());
    Write("V9_SERVO.CON", ConnectionFile());
    Amp().SetStations({1, 3, 7, 22});
    Amp().Sync();  // the stations' drives caught up now, not in the first request's time-out
    gnAmpSearchState.fill(0);
    gbAmpSearchRunning = false;
    std::memset(gszAmpName, 0, sizeof gszAmpName);
    std::memset(gszAmpNameEdit, 0, sizeof gszAmpNameEdit);
    // With the path empty and the loaded flag down, the first naming dialog of a test reads the
    // confirmed naming file instead of keeping names from an earlier test.
    gsAmpNamePath.clear();
    gbAmpNameLoaded = false;
    srvPrd_CurAmpKyoku_Wt(1);
  }
  void TearDown() override {
    // Instance() is null for a dialog that was not opened or has deleted itself, and deleting null
    // does nothing.
    delete CUieAmpSearchDlg::Instance();
    delete CUieAmpIDSelDlg::Instance();
    delete CUieAmpNameDlg::Instance();
    // The handler a test sets refers to a local variable of that test, so it must not stay set
    // once the test has returned.
    CUieAmpIDSelDlg::StationChanged() = nullptr;
    srvPrd_CurAmpKyoku_Wt(1);
    OncTest::TearDown();
  }

  // Creates the dialog modeless and shows it. The caller gets a plain pointer; a dialog still
  // there at the end is deleted by TearDown through Instance(), so a test deletes the old one
  // before opening a second of the same class.
  template <class D>
  D* Open(fw::UINT id) {
    auto* d = new D();
    EXPECT_TRUE(d->Create(id, nullptr));
    d->ShowWindow(fw::SW_SHOW);
    return d;
  }
  static std::vector<std::string> Lines(fw::CWnd* dlg, int id) {
    auto* list = static_cast<fw::CListBox*>(dlg->GetDlgItem(id));
    std::vector<std::string> out;
    for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->GetText(i));
    return out;
  }
  // Builds the line expected in the search list: station 3 gives the station label, then "03 : ",
  // then the text for connected or not connected.
  static std::string Line(int station, bool answered) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", station);
    return fw::LoadString(IDS_AMPID_STATION) + n + " : " +
           fw::LoadString(answered ? IDS_AMPSEARCH_CONNECTED : IDS_AMPSEARCH_NOT_CONNECTED);
  }
  std::string SetupLine4() const {
    std::stringstream in(Read("V9_SERVO.SET"));
    std::string line;
    // Each read replaces the one before, so the fourth line is what remains.
    for (int i = 0; i < 4; ++i) std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the file is written CR LF
    return line;
  }
  // Ticks the ranges and presses start. The notice box comes up while the start command is being
  // handled, even with no range ticked, so its answer has to be queued before the message is sent.
  void Search(CUieAmpSearchDlg* d, bool low, bool mid, bool high) {
    d->CheckDlgButton(IDC_AMPSEARCH_RANGE_1_10, low);
    d->CheckDlgButton(IDC_AMPSEARCH_RANGE_11_20, mid);
    d->CheckDlgButton(IDC_AMPSEARCH_RANGE_21_31, high);
    Backend().AnswerNextBox(fw::IDOK);
    d->SendMessage(fw::WM_COMMAND, IDC_AMPSEARCH_START, 0);
  }
  // Lets the clock run one search period at a time, which covers one station. The bound of 40
  // leaves room for 31 stations and makes a search that does not end fail the test instead of
  // hanging it.
  void RunSearch() {
    for (int i = 0; i < 40 && gbAmpSearchRunning; ++i) Session().RunFor(CUieAmpSearchDlg::kPeriodMs);
  }
};

TEST_F(StationDlgsTest, TheSearchListsTheTickedRanges) {
  struct Case {
    bool low, mid, high;
    std::vector<int> stations;
  };
  // The first case leaves out the middle range, so the search has to jump from station 10 to 21.
  // The last ticks nothing.
  const Case cases[] = {
      {true, false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
      {false, true, false, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {false, false, false, {}},
  };
  auto* sel = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  auto* d = Open<CUieAmpSearchDlg>(IDD_AMPSEARCH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stations.size());
    // The search moves the selected station along the line, so a known one is set before each case
    // to see that it comes back.
    srvPrd_CurAmpKyoku_Wt(7);
    Backend().ClearBoxes();
    // The list is taken before the start because a search with no range ticked must leave the
    // previous result standing, here the 12 lines of the second case.
    const std::vector<std::string> before = Lines(d, IDC_AMPSEARCH_LIST);
    Search(d, c.low, c.mid, c.high);
    ASSERT_EQ(BoxTexts(), Texts({IDS_AMPSEARCH_NOTICE}));
    if (c.stations.empty()) {
      EXPECT_FALSE(gbAmpSearchRunning);
      EXPECT_EQ(Lines(d, IDC_AMPSEARCH_LIST), before);
      continue;
    }
    EXPECT_TRUE(gbAmpSearchRunning);
    // The running search holds the shared lock, which also disables the selection list in the
    // other dialog.
    EXPECT_EQ(gbAmpDlgLock, kAmpDlgLockSearch);
    EXPECT_FALSE(d->GetDlgItem(IDC_AMPSEARCH_START)->IsWindowEnabled());
    EXPECT_FALSE(sel->GetDlgItem(IDC_AMPID_LIST)->IsWindowEnabled());
    RunSearch();
    std::vector<std::string> want = {fw::LoadString(IDS_AMPSEARCH_START)};
    // Only the four stations set up in the emulator answer; the others run into the time-out and
    // are listed as not connected.
    for (int s : c.stations) want.push_back(Line(s, s == 1 || s == 3 || s == 7 || s == 22));
    want.push_back(fw::LoadString(IDS_AMPSEARCH_DONE));
    EXPECT_EQ(Lines(d, IDC_AMPSEARCH_LIST), want);
    // State 1 means the station answered, 2 that it did not.
    for (int s : c.stations) EXPECT_EQ(gnAmpSearchState[s], (s == 1 || s == 3 || s == 7 || s == 22) ? 1 : 2) << s;
    EXPECT_FALSE(gbAmpSearchRunning);
    EXPECT_EQ(gbAmpDlgLock, 0);
    EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), 7) << "the station selected before the search";
    EXPECT_TRUE(d->GetDlgItem(IDC_AMPSEARCH_START)->IsWindowEnabled());
    EXPECT_TRUE(sel->GetDlgItem(IDC_AMPID_LIST)->IsWindowEnabled());
    // The states went into the connection file's rows, each keeping its
    // station and name.
    const std::string con = Read("V9_SERVO.CON");
    // The state of station s goes into row s, whatever number the row holds: row 2 becomes
    // "040,2,". The leading line break ties the match to the start of a row.
    for (int s : c.stations) {
      char row[32];
      std::snprintf(row, sizeof row, "\n%03d,%d,%s\r\n", s == 2 ? 40 : s, gnAmpSearchState[s], s == 3 ? "press" : "");
      EXPECT_NE(con.find(row), std::string::npos) << row;
    }
  }
}

TEST_F(StationDlgsTest, CancellingASearchSaysSoOnceAndRestoresTheStation) {
  auto* d = Open<CUieAmpSearchDlg>(IDD_AMPSEARCH);
  srvPrd_CurAmpKyoku_Wt(3);
  Search(d, true, false, false);
  // Three periods cover stations 1, 2 and 3.
  Session().RunFor(3 * CUieAmpSearchDlg::kPeriodMs);
  d->SendMessage(fw::WM_COMMAND, IDC_AMPSEARCH_CANCEL, 0);
  // The second cancel finds no search running and must not add another line.
  d->SendMessage(fw::WM_COMMAND, IDC_AMPSEARCH_CANCEL, 0);
  // Time goes on after the cancel to show that no further station is asked.
  Session().RunFor(5 * CUieAmpSearchDlg::kPeriodMs);
  const auto lines = Lines(d, IDC_AMPSEARCH_LIST);
  // The start line, three stations and one stopped line make five.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], Line(1, true));
  EXPECT_EQ(lines[3], Line(3, true));
  EXPECT_EQ(lines[4], fw::LoadString(IDS_AMPSEARCH_STOPPED));
  EXPECT_FALSE(gbAmpSearchRunning);
  EXPECT_EQ(gbAmpDlgLock, 0);
  EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), 3);
  // Closing hides; showing again starts with an empty list.
  d->SendMessage(fw::WM_COMMAND, IDC_AMPSEARCH_CLOSE, 0);
  EXPECT_FALSE(d->IsWindowVisible());
  d->ShowWindow(fw::SW_SHOW);
  EXPECT_TRUE(Lines(d, IDC_AMPSEARCH_LIST).empty());
}

TEST_F(StationDlgsTest, OpeningTheSelectionKeepsTheSelectedStation) {
  SetAmpNameEntry(gszAmpName[3], "press");
  struct Case {
    int selected, kept;
  };
  int told = 0;  // outlives the loop: the handler stays set for the dialogs below
  // Station 3 is valid and stays; 0 and 40 lie outside 1 to 31, so opening the dialog falls back
  // to station 1.
  for (const Case c : {Case{3, 3}, Case{0, 1}, Case{40, 1}}) {
    SCOPED_TRACE(c.selected);
    delete CUieAmpIDSelDlg::Instance();
    srvPrd_CurAmpKyoku_Wt(c.selected);
    told = 0;
    CUieAmpIDSelDlg::StationChanged() = [&](int s) { told = s; };
    auto* d = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
    auto* list = static_cast<fw::CComboBox*>(d->GetDlgItem(IDC_AMPID_LIST));
    // The list has no entry for station 0, so the index is the station less one.
    EXPECT_EQ(list->GetCurSel(), c.kept - 1);
    EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), c.kept);
    // The handler is called on opening even when the station was valid and did not change.
    EXPECT_EQ(told, c.kept);
    EXPECT_EQ(SetupLine4(), "ampid=" + std::to_string(c.kept) + ",ampname=" + (c.kept == 3 ? "press" : ""));
  }
  // The entries: station, mark of the last search (from the file), name.
  Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,1,\n002,2,\n003,0,press\n");
  // The marks are read from the file when the dialog opens, so it has to be opened anew after the
  // file is rewritten.
  delete CUieAmpIDSelDlg::Instance();
  auto* d = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  auto* list = static_cast<fw::CComboBox*>(d->GetDlgItem(IDC_AMPID_LIST));
  // The file now has three rows, yet the list still offers 31 stations; those without a row show
  // the mark for not searched.
  ASSERT_EQ(list->GetCount(), 31);
  const std::string none = fw::LoadString(IDS_AMPID_MARK_NONE);
  EXPECT_EQ(list->GetLBText(0), "01  " + fw::LoadString(IDS_AMPID_MARK_CONNECTED) + "  ");
  EXPECT_EQ(list->GetLBText(1), "02  " + fw::LoadString(IDS_AMPID_MARK_NOT_CONNECTED) + "  ");
  EXPECT_EQ(list->GetLBText(2), "03  " + none + "  press");
  EXPECT_EQ(list->GetLBText(30), "31  " + none + "  ");
  // Choosing an entry selects its station.
  list->SetCurSel(21);
  // The test sends the notice a combo box gives when the user picks an entry. Index 21 is station
  // 22, which has no name, so the setup line ends after "ampname=".
  d->SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(IDC_AMPID_LIST, fw::CBN_SELCHANGE),
                static_cast<fw::LPARAM>(list->m_hWnd));
  EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), 22);
  EXPECT_EQ(SetupLine4(), "ampid=22,ampname=");
}

TEST_F(StationDlgsTest, AnUnreadableConnectionFileShowsTheStationsNotSearched) {
  std::filesystem::remove(root_ / "V9_SERVO.CON");
  // The states start as answered, so a mark kept from memory instead of being cleared would show
  // up in the list.
  gnAmpSearchState.fill(kAmpSearchAnswered);
  gnAmpSearchState[0] = 1;
  auto* d = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  auto* list = static_cast<fw::CComboBox*>(d->GetDlgItem(IDC_AMPID_LIST));
  // The mark starts at offset 4, after two digits and two spaces as in "01  ".
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(list->GetLBText(i).substr(4, fw::LoadString(IDS_AMPID_MARK_NONE).size()),
              fw::LoadString(IDS_AMPID_MARK_NONE)) << i;
}

TEST_F(StationDlgsTest, TheLockDisablesTheShownDialogsAndADirectUsbRouteKeepsThemLocked) {
  auto* sel = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  auto* name = Open<CUieAmpNameDlg>(IDD_AMPNAME);
  SetAmpDlgLock(kAmpDlgLockTestRun, true);
  EXPECT_FALSE(sel->GetDlgItem(IDC_AMPID_LIST)->IsWindowEnabled());
  EXPECT_FALSE(name->GetDlgItem(IDC_AMPNAME_APPLY)->IsWindowEnabled());
  SetAmpDlgLock(kAmpDlgLockTestRun, false);
  EXPECT_TRUE(sel->GetDlgItem(IDC_AMPID_LIST)->IsWindowEnabled());
  EXPECT_TRUE(name->GetDlgItem(IDC_AMPNAME_GRID)->IsWindowEnabled());

  delete sel;
  Write("V9_SERVO.SET", SetupFile());  // direct USB
  // Opening on the USB route replaces whatever lock is held with the route's own, so the later
  // release of the test run's lock does not unlock the dialog.
  gbAmpDlgLock = kAmpDlgLockTestRun;
  sel = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  EXPECT_EQ(gbAmpDlgLock, kAmpDlgLockRoute);
  SetAmpDlgLock(kAmpDlgLockTestRun, false);
  EXPECT_FALSE(sel->GetDlgItem(IDC_AMPID_LIST)->IsWindowEnabled());
}

// The fault: on a direct USB route the search dialog opened with "開始"
// enabled (it did nothing), and the naming dialog with "閉じる" disabled.
TEST_F(StationDlgsTest, TheButtonsShowWhatTheyWouldDoOnADirectUsbRouteAndDuringASearch) {
  // Gathers the enabled states in the order of the ids, so one comparison covers a whole dialog.
  const auto enabled = [](fw::CWnd* d, std::initializer_list<int> ids) {
    std::vector<bool> out;
    for (int id : ids) out.push_back(d->GetDlgItem(id)->IsWindowEnabled());
    return out;
  };
  const std::initializer_list<int> search_ids = {IDC_AMPSEARCH_RANGE_1_10, IDC_AMPSEARCH_START,
                                                 IDC_AMPSEARCH_CLEAR_DISPLAY, IDC_AMPSEARCH_CANCEL,
                                                 IDC_AMPSEARCH_CLOSE};
  const std::initializer_list<int> name_ids = {IDC_AMPNAME_GRID, IDC_AMPNAME_APPLY, IDC_AMPNAME_CLOSE};
  using Flags = std::vector<bool>;

  // The serial route: the search can start; nothing to stop yet.
  auto* d = Open<CUieAmpSearchDlg>(IDD_AMPSEARCH);
  EXPECT_EQ(enabled(d, search_ids), (Flags{true, true, true, false, true}));
  Search(d, true, false, false);
  ASSERT_TRUE(gbAmpSearchRunning);
  // During a search just cancel and close stay enabled.
  EXPECT_EQ(enabled(d, search_ids), (Flags{false, false, false, true, true}));
  auto* name = Open<CUieAmpNameDlg>(IDD_AMPNAME);
  EXPECT_EQ(enabled(name, name_ids), (Flags{false, false, true}));
  // Another feature taking the amplifier meanwhile leaves the search stoppable.
  SetAmpDlgLock(kAmpDlgLockTestRun, true);
  EXPECT_EQ(enabled(d, search_ids), (Flags{false, false, false, true, true}));
  d->SendMessage(fw::WM_COMMAND, IDC_AMPSEARCH_CANCEL, 0);
  EXPECT_FALSE(gbAmpSearchRunning);
  // The search ends but the test run still holds the lock, so start stays disabled, and cancel
  // goes off because nothing is left to stop.
  EXPECT_EQ(enabled(d, search_ids), (Flags{false, false, false, false, true}));
  SetAmpDlgLock(kAmpDlgLockTestRun, false);
  delete d;
  delete name;

  // A direct USB route reaches one amplifier: no search, no names, but
  // either dialog closes.
  Write("V9_SERVO.SET", SetupFile());
  d = Open<CUieAmpSearchDlg>(IDD_AMPSEARCH);
  ASSERT_EQ(gbAmpDlgLock, kAmpDlgLockRoute);
  EXPECT_EQ(enabled(d, search_ids), (Flags{false, false, false, false, true}));
  name = Open<CUieAmpNameDlg>(IDD_AMPNAME);
  EXPECT_EQ(enabled(name, name_ids), (Flags{false, false, true}));
  // A click goes through the button itself, whereas a WM_COMMAND sent to the dialog would not show
  // whether the button can be used.
  fw::input::Click(d, IDC_AMPSEARCH_CLOSE);
  EXPECT_FALSE(d->IsWindowVisible());
  fw::input::Click(name, IDC_AMPNAME_CLOSE);
  // Closing hides the search dialog but destroys the naming dialog, so the pointer in name is no
  // longer valid here.
  EXPECT_EQ(CUieAmpNameDlg::Instance(), nullptr);
  // The lock is global and the route's lock is not given up by closing the dialogs, so it is
  // cleared by hand.
  gbAmpDlgLock = 0;
}

// ---- Naming

class StationNamesTest : public StationDlgsTest {
 protected:
  // Builds a naming file of 32 lines: the file's own name, then one line per station, empty where
  // there is no name. With named 5, "arm" stands on the sixth line.
  static std::string NamingFile(const std::string& own, int named, const std::string& name = "arm") {
    std::string text = own + "\r\n";
    for (int i = 1; i <= 31; ++i) text += (i == named ? name : std::string()) + "\r\n";
    return text;
  }
  // Makes the file dialogs that follow choose a file in the test folder. The path is captured by
  // value because the handler runs after this call has returned.
  void Answer(const std::string& path) {
    Backend().OnFileDialog([path](fw::CFileDialog& f) { return f.Accept((root_of_ / path).string()) ? fw::IDOK : fw::IDCANCEL; });
  }
  // Static so that the handler can use it without capturing the fixture; OpenNames must have set
  // it before a file dialog is answered.
  inline static fs::path root_of_;
  CUieAmpNameDlg* OpenNames() {
    root_of_ = root_;
    return Open<CUieAmpNameDlg>(IDD_AMPNAME);
  }
  // The edit writes into the selected grid row, so the cell is selected first. Row 0 holds the
  // headings, which makes the row number equal to the station.
  void TypeName(CUieAmpNameDlg* d, int row, const char* text) {
    d->Grid().SetRow(row);
    d->Grid().SetCol(1);
    d->SetDlgItemText(IDC_AMPNAME_EDIT, text);
  }
};

TEST_F(StationNamesTest, TheFirstOpeningLoadsTheConfirmedNamingFile) {
  Write("line.v9n", NamingFile("line.v9n", 5));
  // The confirmation file holds one line, the full path of the naming file last applied.
  Write("V9_AMPNAME.CON", (root_ / "line.v9n").string() + "\r\n");
  auto* d = OpenNames();
  EXPECT_EQ(d->Grid().GetTextMatrix(0, 0), fw::LoadString(IDS_AMPID_STATION));
  EXPECT_EQ(d->Grid().GetTextMatrix(0, 1), fw::LoadString(IDS_AMPNAME_NAME));
  EXPECT_EQ(d->Grid().GetTextMatrix(31, 0), "31");
  EXPECT_EQ(d->Grid().GetTextMatrix(5, 1), "arm");
  // The first opening also puts the loaded names in force, without the apply button.
  EXPECT_EQ(AmpName(5), "arm");
  EXPECT_EQ(d->GetWindowText(), fw::LoadString(IDS_AMPNAME_CAPTION) + "line.v9n");
}

TEST_F(StationNamesTest, SaveOpenAndApplyRoundTrip) {
  auto* d = OpenNames();
  srvPrd_CurAmpKyoku_Wt(4);
  TypeName(d, 4, "feeder");
  // The colour is read from the current cell, so the row is selected before asking for it.
  d->Grid().SetRow(4);
  EXPECT_EQ(d->Grid().GetTextMatrix(4, 1), "feeder");
  EXPECT_NE(d->Grid().GetCellBackColor(), 0xFFFFFF) << "a changed name is marked";

  Answer("cell.v9n");
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_SAVE, 0);
  EXPECT_EQ(Read("cell.v9n"), NamingFile("cell.v9n", 4, "feeder"));
  EXPECT_EQ(d->GetWindowText(), fw::LoadString(IDS_AMPNAME_CAPTION) + "cell.v9n");

  // Saved: "決定" applies the names, confirms the file and keeps the station.
  Backend().ClearBoxes();
  // The grid matches the saved file, so no question comes first and a single box reports the
  // update.
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_APPLY, 0);
  EXPECT_EQ(BoxTexts(), Texts({IDS_AMPNAME_UPDATED}));
  EXPECT_EQ(AmpName(4), "feeder");
  EXPECT_EQ(Read("V9_AMPNAME.CON"), (root_ / "cell.v9n").string() + "\r\n");
  EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), 4);
  EXPECT_EQ(SetupLine4(), "ampid=4,ampname=feeder");

  // "新規" empties the grid only; opening a file shows its names.
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_NEW, 0);
  EXPECT_EQ(d->Grid().GetTextMatrix(4, 1), "");
  EXPECT_EQ(AmpName(4), "feeder");
  Write("other.v9n", NamingFile("other.v9n", 9));
  Answer("other.v9n");
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_OPEN, 0);
  EXPECT_EQ(d->Grid().GetTextMatrix(9, 1), "arm");
  // Opening a file replaces the whole grid; names from before do not stay in rows the file leaves
  // empty.
  EXPECT_EQ(d->Grid().GetTextMatrix(4, 1), "");
  EXPECT_EQ(d->GetWindowText(), fw::LoadString(IDS_AMPNAME_CAPTION) + "other.v9n");
  Backend().ClearBoxes();
  // The dialog accepts a path with no file behind it, so the failure comes from reading it.
  Answer("missing.v9n");
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_OPEN, 0);
  EXPECT_EQ(BoxTexts(), Texts({IDS_AMPNAME_FILE_OPEN_FAILED}));
}

TEST_F(StationNamesTest, ApplyingUnsavedNamesAsksFirst) {
  auto* sel = Open<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  // This text is only a marker: it shows whether applying unsaved names rewrites the confirmation
  // file.
  Write("V9_AMPNAME.CON", "before\r\n");
  srvPrd_CurAmpKyoku_Wt(6);
  auto* d = OpenNames();
  TypeName(d, 6, "lift");
  // No: nothing applied.
  Backend().ClearBoxes();
  // The queued answer goes to the question about unsaved names; the second box merely reports that
  // nothing was updated.
  Backend().AnswerNextBox(fw::IDNO);
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_APPLY, 0);
  EXPECT_EQ(BoxTexts(), Texts({IDS_AMPNAME_NOT_SAVED, IDS_AMPNAME_NOT_UPDATED}));
  EXPECT_EQ(AmpName(6), "");
  // Yes: applied, the confirmed file unchanged, the selection refilled with
  // the station kept.
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDYES);
  d->SendMessage(fw::WM_COMMAND, IDC_AMPNAME_APPLY, 0);
  EXPECT_EQ(BoxTexts(), Texts({IDS_AMPNAME_NOT_SAVED, IDS_AMPNAME_UPDATED}));
  EXPECT_EQ(AmpName(6), "lift");
  EXPECT_EQ(Read("V9_AMPNAME.CON"), "before\r\n");
  EXPECT_EQ(srvPrd_CurAmpKyoku_Rd(), 6);
  auto* list = static_cast<fw::CComboBox*>(sel->GetDlgItem(IDC_AMPID_LIST));
  // Index 5 is station 6. The selection dialog was open throughout, so its entries were refilled
  // in place.
  EXPECT_EQ(list->GetCurSel(), 5);
  EXPECT_NE(list->GetLBText(5).find("lift"), std::string::npos);
  EXPECT_EQ(SetupLine4(), "ampid=6,ampname=lift");
}

}  // namespace
