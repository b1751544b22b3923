// The station table over the real link to the in-process emulator: the map's
// geometry, the opening read with each row's presence, the edits and OK.
#include <cstdio>

#include "link/texts/status_texts.h"
#include "onc/station_table_dlg.h"
#include "resources/mqd9/ids.h"
#include "tests/onc/onc_fixture.h"
#include "tests/support/test_paths.h"

namespace {

using namespace mqd9;

class StationTableTest : public OncTest {
 protected:
  void SetUp() override {
    OncTest::SetUp();
    Write("V9_SERVO.SET", SetupFile(100, 1));  // a station not on the line costs one short wait, yet a loaded machine answers in time
    // The error texts come from the data-services module.
    const fs::path bin = v9test::BinDir();
    for (const char* m : {"prd90411.DLL", "LangIdSheet.ini", "user.ini"})
      if (!fs::exists(root_ / "RSC" / m)) fs::copy_file(bin / "RSC" / m, root_ / "RSC" / m);
    std::string con = "SERVO,1\n31\nheader\n";
    for (int i = 1; i <= 31; ++i) {
      char row[32];
      std::snprintf(row, sizeof row, "%03d,0,%s\n", i, i == 7 ? "press" : "");
      con += row;
    }
    Write("V9_SERVO.CON", con);
    Amp().SetStations({1, 3, 7, 22});
    Amp().Sync();  // the stations' drives caught up now, not in the first request's time-out
  }
  // Runs the dialog; `act` acts on it as a user would and leaves it open or not.
  // The dialog's result.
  int Run(const std::function<void(COncKyokubanDlg&)>& act) {
    COncKyokubanDlg dlg;
    Backend().OnModal(IDD_ONC_STATION_TABLE, [&](fw::CWnd&) {
      act(dlg);
      if (dlg.ContinueModal()) dlg.EndDialog(fw::IDCANCEL);
    });
    return dlg.DoModal();
  }
  static void Type(fw::CWnd& dlg, int id, const std::string& text) { dlg.SetDlgItemText(id, text); }
};

TEST_F(StationTableTest, TheCellsOfTheMap) {
  struct Case {
    int index, x, y;
  };
  for (const Case c : {Case{0, 30, 40}, Case{4, 30, 130}, Case{7, 30, 190}, Case{8, 130, 40}, Case{31, 330, 190}}) {
    const OncStationCell cell = OncStationCellAt(c.index);
    EXPECT_EQ(cell.text, fw::CPoint(c.x, c.y)) << c.index;
    EXPECT_EQ(cell.lamp, fw::CPoint(c.x + 56, c.y)) << c.index;
    EXPECT_EQ(cell.hit, fw::CRect(c.x, c.y, c.x + 80, c.y + 12)) << c.index;
  }
}

TEST_F(StationTableTest, OpeningReadsEveryRowWithWhetherItsStationAnswers) {
  Run([&](COncKyokubanDlg& d) {
    EXPECT_EQ(d.GetWindowText(), "局番設定");
    for (int b = 0; b < 31; ++b) {
      EXPECT_EQ(d.Row(b).station, b + 1);
      EXPECT_EQ(d.Row(b).present, (b + 1 == 1 || b + 1 == 3 || b + 1 == 7 || b + 1 == 22) ? 1 : 0) << b + 1;
    }
    EXPECT_STREQ(d.Row(6).name, "press");
    EXPECT_EQ(d.Row(31).station, 0);
    // A click on a cell puts its slot into the edits.
    const fw::CPoint in = OncStationCellAt(6).hit.CenterPoint();
    d.SendMessage(fw::WM_LBUTTONUP, 0, fw::MAKELPARAM(in.x, in.y));
    EXPECT_EQ(d.GetDlgItemText(IDC_ONC_TABLE_SLOT), "7");
    EXPECT_EQ(d.GetDlgItemText(IDC_ONC_TABLE_STATION), "7");
    EXPECT_EQ(d.GetDlgItemText(IDC_ONC_TABLE_NAME), "press");
    Type(d, IDC_ONC_TABLE_SLOT, "0");
    EXPECT_EQ(d.GetDlgItemText(IDC_ONC_TABLE_NAME), "アンプを自動認識します");
  });
  EXPECT_NE(Read("V9_SERVO.CON").find("\n022,1,\r\n"), std::string::npos) << "the presence went into the file";
}

TEST_F(StationTableTest, EditsTakeOnlyStationsTheTableCanHold) {
  const std::string before = Read("V9_SERVO.CON");
  const int result = Run([&](COncKyokubanDlg& d) {
    Type(d, IDC_ONC_TABLE_SLOT, "4");
    Type(d, IDC_ONC_TABLE_STATION, "300");
    EXPECT_EQ(d.Row(3).station, 4);
    EXPECT_EQ(d.Row(3).modified, 0);
    Type(d, IDC_ONC_TABLE_SLOT, "32");
    Type(d, IDC_ONC_TABLE_STATION, "45");
    EXPECT_EQ(d.Row(31).station, 45);
    d.SendMessage(fw::WM_COMMAND, fw::IDOK, 0);
  });
  EXPECT_EQ(result, fw::IDOK) << "nothing failed";
  // Presence flags of the opening aside, slot 32 wrote nothing.
  std::string after = Read("V9_SERVO.CON");
  EXPECT_EQ(after.find("045"), std::string::npos);
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'));
}

TEST_F(StationTableTest, OkGathersTheFailedSlotsAndStaysOpen) {
  const int result = Run([&](COncKyokubanDlg& d) {
    Type(d, IDC_ONC_TABLE_SLOT, "2");
    Type(d, IDC_ONC_TABLE_NAME, "feeder");
    Type(d, IDC_ONC_TABLE_SLOT, "3");
    Type(d, IDC_ONC_TABLE_STATION, "250");  // more than a row may hold
    Type(d, IDC_ONC_TABLE_SLOT, "5");
    Type(d, IDC_ONC_TABLE_STATION, "1");    // slot 1's station
    d.SendMessage(fw::WM_COMMAND, fw::IDOK, 0);
    EXPECT_TRUE(d.ContinueModal()) << "kept open";
  });
  EXPECT_EQ(result, fw::IDCANCEL);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], srvPrd_ErrMsg_Text(OncNeg(-15)) + "\n" + srvPrd_ErrMsg_Text(OncNeg(-17)) + "\n" +
                               " No. : 03  05  ");
  EXPECT_NE(Read("V9_SERVO.CON").find("\n002,0,feeder\r\n"), std::string::npos) << "the good write stays";
}

}  // namespace
