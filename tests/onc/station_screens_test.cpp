// The station table, selection, search and naming dialogs on screen.
#include <fstream>

#include "emulator/amplifier.h"
#include "link/amplifier/link_reset.h"
#include "link/core/connection.h"
#include "onc/station_dlgs.h"
#include "onc/station_state.h"
#include "onc/station_table_dlg.h"
#include "onc/stations.h"
#include "platform/fw/clock.h"
#include "platform/fw/controls.h"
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
  Shot(d, "station_naming");
}

TEST_F(StationScreens, TheStationTable) {
  COncKyokubanDlg dlg;
  RunModal([&] { return dlg.DoModal(); },
           [&](CWnd* d) {
             d->SetDlgItemText(IDC_ONC_TABLE_SLOT, "3");
             PumpUntilIdle();
             fw::qt::Sync();
             Shot(d, "station_table");
             static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
           });
}

}  // namespace
}  // namespace fwqt_test
