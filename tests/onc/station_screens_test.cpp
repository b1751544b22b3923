// The station table, selection, search and naming dialogs on screen.
#include <QImage>
#include <QRect>

#include <fstream>
#include <map>
#include <string>

#include "emulator/amplifier.h"
#include "link/amplifier/link_reset.h"
#include "link/core/connection.h"
#include "onc/station_dlgs.h"
#include "onc/station_state.h"
#include "onc/station_table_dlg.h"
#include "onc/stations.h"
#include "platform/fw/clock.h"
#include "platform/fw/controls.h"
#include "platform/fw/qt/geometry.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "platform/ocx/grid.h"
#include "platform/ocx/qt/grid_painter.h"
#include "platform/qli/qli.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "tests/platform/fw/qt/fixture.h"
#include "tests/support/test_paths.h"

namespace fwqt_test {
namespace {

using namespace fw;
using namespace mqd9;

class StationScreens : public QtFixture {
 protected:
  void SetUp() override {
    module_ = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
    ASSERT_TRUE(module_);
    AfxSetResourceHandle(module_);
    ocx::RegisterGridControl();
    ocx::qt::RegisterGridPainter();
    folder_ = win::ProgramFolder();
    dwDlgBackColor = fw::RGB(240, 240, 240);  // the host's dialog colour
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM1, 9600, 1, 100, 8, 0, 0, 0\n\n0,1,0\n1\n0\n1,254,0,0\n\n\n0\n0\n");
    std::string con = "SERVO,1\n31\nheader\n";
    const char* names[] = {"press", "", "feeder", "", "", "", "lift"};
    for (int i = 1; i <= 31; ++i) {
      char row[48];
      std::snprintf(row, sizeof row, "%03d,0,%s\n", i, i <= 7 ? names[i - 1] : "");
      con += row;
    }
    Write("V9_SERVO.CON", con);
    PrdLink_Reset();
    emu::InProcessAmplifier().Reset();
    emu::InProcessAmplifier().SetStations({1, 3, 7, 22});
    gbAmpDlgLock = 0;
    gnAmpSearchState.fill(0);
    std::memset(gszAmpName, 0, sizeof gszAmpName);
    SetAmpNameEntry(gszAmpName[1], "press");
    SetAmpNameEntry(gszAmpName[3], "feeder");
    SetAmpNameEntry(gszAmpName[7], "lift");
    std::memcpy(gszAmpNameEdit, gszAmpName, sizeof gszAmpName);
    gbAmpNameLoaded = true;
    srvPrd_CurAmpKyoku_Wt(3);
  }
  void TearDown() override {
    delete CUieAmpSearchDlg::Instance();
    delete CUieAmpIDSelDlg::Instance();
    delete CUieAmpNameDlg::Instance();
    QtFixture::TearDown();
    PrdLink_Reset();
    qliExit();
    emu::InProcessAmplifier().Reset();
    srvPrd_CurAmpKyoku_Wt(1);
    AfxSetResourceHandle(0);
    win::FreeModule(module_);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
  }
  template <class D>
  D* Show(UINT id) {
    auto* d = new D();
    EXPECT_TRUE(d->Create(id, nullptr));
    d->ShowWindow(SW_SHOW);
    PumpUntilIdle();
    fw::qt::Sync();
    return d;
  }
  // The middle of the 24 x 12 lamp of cell `b`, clear of the cell's text.
  static QRect LampMiddle(int b) {
    const OncStationCell cell = OncStationCellAt(b);
    return QRect(cell.lamp.x + 6, cell.lamp.y + 3, 12, 6);
  }
  std::string folder_;
  win::ModuleHandle module_ = 0;
};

TEST_F(StationScreens, TheSelectionAndTheSearchAfterASearch) {
  auto* sel = Show<CUieAmpIDSelDlg>(IDD_AMPID_SEL);
  auto* search = Show<CUieAmpSearchDlg>(IDD_AMPSEARCH);
  search->CheckDlgButton(IDC_AMPSEARCH_RANGE_1_10, 1);
  // Run the search's ticks by hand: the box that asks first is answered here.
  gnAmpSearchState[0] = 1;
  gnAmpSearchLast = 10;
  gbAmpSearchSkip = false;
  gbAmpSearchRunning = true;
  for (int i = 0; i < 10; ++i) search->SendMessage(WM_TIMER, CUieAmpSearchDlg::kTimer, 0);
  PumpUntilIdle();
  fw::qt::Sync();
  EXPECT_FALSE(gbAmpSearchRunning);
  Shot(search, "station_search");
  Shot(sel, "station_selection");
}

TEST_F(StationScreens, TheNamingDialog) {
  auto* d = Show<CUieAmpNameDlg>(IDD_AMPNAME);
  d->Grid().SetRow(3);
  d->Grid().SetCol(1);
  d->SetDlgItemText(IDC_AMPNAME_EDIT, "feeder 2");
  PumpUntilIdle();
  fw::qt::Sync();
  const QImage shot = Shot(d, "station_naming");
  // The stations numbered under their headings, the applied names beside
  // them, and the name being typed both in the edit and in its row.
  COcxGrid& grid = d->Grid();
  EXPECT_EQ(d->GetWindowText().rfind(fw::LoadString(IDS_AMPNAME_CAPTION), 0), 0u);
  ASSERT_EQ(grid.GetRows(), 32);
  EXPECT_EQ(grid.GetTextMatrix(0, 0), "局番");
  EXPECT_EQ(grid.GetTextMatrix(0, 1), "名称");
  const std::map<int, std::string> names = {{1, "press"}, {3, "feeder 2"}, {7, "lift"}};
  for (int row = 1; row <= 31; ++row) {
    EXPECT_EQ(grid.GetTextMatrix(row, 0), (row < 10 ? "0" : "") + std::to_string(row)) << row;
    EXPECT_EQ(grid.GetTextMatrix(row, 1), names.count(row) ? names.at(row) : "") << row;
  }
  EXPECT_EQ(d->GetDlgItemText(IDC_AMPNAME_EDIT), "feeder 2");
  // Only that row's name differs from the saved names: its cell alone is
  // marked, a band one row high at the row of station 3.
  QRect marked;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFA0) marked |= QRect(x, y, 1, 1);
  ASSERT_FALSE(marked.isEmpty());
  constexpr int kTwipsPerPixel = 15;  // at the test screen's 96 dots an inch
  const QRect cells = W(&grid)->geometry();
  int row3_top = cells.top();
  for (int row = 0; row < 3; ++row) row3_top += grid.GetRowHeight(row) / kTwipsPerPixel;
  EXPECT_LE(marked.height(), grid.GetRowHeight(3) / kTwipsPerPixel);
  EXPECT_NEAR(marked.top(), row3_top, 2);
  EXPECT_GE(marked.left(), cells.left() + grid.GetColWidth(0) / kTwipsPerPixel - 2);  // in the name column
  ExpectLaidOutApart(d, "station_naming");
}

TEST_F(StationScreens, TheStationTable) {
  COncKyokubanDlg dlg;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             d->SetDlgItemText(IDC_ONC_TABLE_SLOT, "3");
             PumpUntilIdle();
             fw::qt::Sync();
             const QImage shot = Shot(d, "station_table");
             // The slot typed shows its station and name below the map.
             EXPECT_EQ(d->GetWindowText(), "局番設定");
             EXPECT_EQ(d->GetDlgItemText(IDC_ONC_TABLE_STATION), "3");
             EXPECT_EQ(d->GetDlgItemText(IDC_ONC_TABLE_NAME), "feeder");
             // The map: every slot with the station the file gives it (the
             // 32nd never has one), all of it above the edits, and its lamp lit
             // exactly where the station answered the read (1, 3, 7 and 22).
             const int edits_top = W(d, IDC_ONC_TABLE_SLOT)->geometry().top();
             // The picture is the whole window: the cells lie in its client area.
             const QPoint client = fw::qt::ClientOriginInWidget(fw::WindowView::Of(d));
             const auto lamp = [&](int b) { return shot.copy(LampMiddle(b).translated(client)); };
             const QImage lit = lamp(0), unlit = lamp(1);
             EXPECT_GT(qGreen(lit.pixel(6, 3)), qGreen(unlit.pixel(6, 3)) + 50);
             for (int b = 0; b < kOncStationCells; ++b) {
               const bool answered = b == 0 || b == 2 || b == 6 || b == 21;
               EXPECT_EQ(dlg.Row(b).station, b < 31 ? b + 1 : 0) << b;
               EXPECT_EQ(dlg.Row(b).present, answered ? 1 : 0) << b;
               EXPECT_LT(OncStationCellAt(b).hit.bottom, edits_top) << b;
               EXPECT_EQ(lamp(b), answered ? lit : unlit) << b;
             }
             ExpectLaidOutApart(d, "station_table");
             static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
           });
}

}  // namespace
}  // namespace fwqt_test
