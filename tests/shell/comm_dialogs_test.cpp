// The communication setup and the communication check. The check scans
// against the emulator on a pseudo-terminal that is COM2, over the real
// communication library and the own serial link.
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/server.h"
#include "link/amplifier/link_reset.h"
#include "link/core/connection.h"
#include "link/core/transaction.h"
#include "link/files/setup_files.h"
#include "link/texts/status_texts.h"
#include "onc/connection_check.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/controls.h"
#include "platform/fw/input.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"
#include "shell/comm_check_dlg.h"
#include "shell/comm_setup_dlg.h"
#include "shell/main_frame.h"
#include "shell/motiq_app.h"
#include "shell/setup_data.h"
#include "tests/shell/shell_fixture.h"

namespace {

using namespace mqd9;

// The setup values the tests vary, filled by position: {"2400", 1, 1, 2, 5000} is 2400 bps, route
// 1 (QX), medium 1 (COM port), 2 retries and 5000 ms. Members left out keep the defaults, so
// {"9600", 0} is the direct route over a COM port. Inserting a member in the middle would silently
// shift the values of the cases below.
struct SetupLines {
  const char* baud = "9600";
  int route = 0;
  int medium = 1;
  int retry = 2;
  int timeout = 3000;
};

// COM2, station 5, unit 250, E-QX line 1 and station 7, a board address, and
// the programming tool's custom connection.
std::string SetupText(const SetupLines& s) {
  // The file holds the medium before the route, the reverse of the struct. The custom text and the
  // two flags at the end are set on purpose, so that the test of OK can see them cleared.
  return "SERVO\ncaption\nVEL, COM2, " + std::string(s.baud) + ", " + std::to_string(s.retry) + ", " +
         std::to_string(s.timeout) + ", 8, 2, 0, 0\n\n0,1,0\n" + std::to_string(s.medium) + "\n" +
         std::to_string(s.route) + "\n5,250,1,7\n192.168.0.9\ncustom\n1\n1\n";
}

// The cast is unchecked, so the id must be that of a combo box in this dialog.
fw::CComboBox* List(fw::CWnd& d, int id) { return static_cast<fw::CComboBox*>(d.GetDlgItem(id)); }
int Sel(fw::CWnd& d, int id) { return List(d, id)->GetCurSel(); }
bool Enabled(fw::CWnd& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
// Reads the global lock, not the dialog, so it can be asked both while the dialog is open and
// after it has closed.
bool RouteLocked() { return (gbAmpDlgLock & kAmpDlgLockRoute) != 0; }

std::vector<std::uint32_t> g_waits;
// A plain function, so that its address can be given to Onc_SetWaitHook. It notes the wait and
// returns at once, and needs a global because it can capture nothing.
void CountWait(std::uint32_t ms) { g_waits.push_back(ms); }

// Gives each test a started application with a main window and the globals the two dialogs look at
// in a known state. Tests write the setup file first and then open a dialog on it.
class CommDialogsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ::unsetenv("V9_QLI_TARGET");
    PrdLink_Reset();
    Start();
    MakeMainWindow();
    // These are globals of the process and outlive a test. They are cleared here and again in
    // TearDown, so that a lock or an activity bit set by one test cannot disable controls in the
    // next.
    gbAmpDlgLock = 0;
    gwCommActivity = 0;
    gnTtoolRun = 0;
  }
  void TearDown() override {
    gbAmpDlgLock = 0;
    gwCommActivity = 0;
    gnTtoolRun = 0;
    PrdLink_Reset();
    ShellTest::TearDown();
  }

  // Runs the setup dialog on `lines`; `act` acts on it and ends it.
  int RunSetup(const SetupLines& lines, const std::function<void(fw::CWnd&)>& act) {
    // The file and the handler must both be in place before DoModal. The handler runs inside the
    // modal loop, so `act` has to click OK or Cancel or the dialog would stay open.
    Write("V9_SERVO.SET", SetupText(lines));
    Backend().OnModal(IDD_UIE_COMM_SET, [&](fw::CWnd& d) { act(d); });
    CUieCommSetDlg dlg(frame_);
    return static_cast<int>(dlg.DoModal());
  }
};

// ---- Communication setup --------------------------------------------------------

TEST_F(CommDialogsTest, RoutesCarryTheRateAndTheTimeOut) {
  // One click and the list positions expected after it. `bauds` is the length of the rate list,
  // which tells the short list of the direct and servo operator routes (4) from that of the bus
  // routes (7).
  struct Step {
    int click;  // a route button; 0: as opened
    int baud_sel, timeout_sel, bauds;
  };
  // What is carried is the rate, not its position: 19200 is entry 1 of the short list and entry 3
  // of the long one. A rate the new list lacks is not remembered: 2400 on QX becomes entry 2 on
  // the direct route, and going back gives entry 4, not the first 0. The time-out behaves alike:
  // 5000 ms (entry 2) falls to entry 0 on the direct route and stays there.
  struct Case {
    const char* name;
    SetupLines setup;
    std::vector<Step> steps;
  } cases[] = {
      {"direct 115200", {"115200", 0}, {{0, 3, 0, 4}}},
      {"servo operator 115200", {"115200", 2, 0}, {{0, 3, 0, 4}}},
      {"QX 2400 to direct and back",
       {"2400", 1, 1, 2, 5000},
       {{0, 0, 2, 7}, {IDC_COMMSET_ROUTE_DIRECT, 2, 0, 4}, {IDC_COMMSET_ROUTE_QX, 4, 0, 7}}},
      {"QX and E-QX keep rate and time-out",
       {"57600", 1, 1, 2, 4000},
       {{0, 5, 1, 7}, {IDC_COMMSET_ROUTE_EQX, 5, 1, 7}, {IDC_COMMSET_ROUTE_QX, 5, 1, 7}}},
      {"direct and servo operator keep the index",
       {"19200", 0, 1},
       {{0, 1, 0, 4}, {IDC_COMMSET_ROUTE_OPERATOR, 1, 0, 4}, {IDC_COMMSET_ROUTE_QX, 3, 0, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup(c.setup, [&](fw::CWnd& d) {
      // Checked before the steps, because a step may enable this button by force.
      EXPECT_EQ(Enabled(d, IDC_COMMSET_ROUTE_EQX), V9::theApp.isSupportEqx());
      for (const Step& s : c.steps) {
        SCOPED_TRACE(s.click);
        // The steps run in one dialog, so each starts from what the one before left behind.
        if (s.click) {
          d.GetDlgItem(s.click)->EnableWindow(true);  // the E-QX route, whatever the setting says
          fw::input::Click(&d, s.click);
        }
        EXPECT_EQ(Sel(d, IDC_COMMSET_BAUD), s.baud_sel);
        EXPECT_EQ(Sel(d, IDC_COMMSET_TIMEOUT), s.timeout_sel);
        EXPECT_EQ(List(d, IDC_COMMSET_BAUD)->GetCount(), s.bauds);
      }
      fw::input::Click(&d, fw::IDCANCEL);
    });
  }
}

TEST_F(CommDialogsTest, RouteAndDeviceEnableTheirControlsAndTheRouteLock) {
  // Opens on the direct route over a COM port and walks through the other routes in one dialog.
  // The order matters, since a route change may also change the device that the next check starts
  // from.
  RunSetup({"9600", 0, 1}, [&](fw::CWnd& d) {
    EXPECT_EQ(List(d, IDC_COMMSET_COM_PORT)->GetCount(), 256);
    EXPECT_EQ(List(d, IDC_COMMSET_COM_PORT)->GetLBText(255), "COM256");
    // Positions count from 0, so COM2 is entry 1.
    EXPECT_EQ(Sel(d, IDC_COMMSET_COM_PORT), 1);
    EXPECT_EQ(List(d, IDC_COMMSET_BAUD)->GetLBText(0), "9600 [bps]");
    EXPECT_EQ(List(d, IDC_COMMSET_TIMEOUT)->GetLBText(2), "5000 [ms]");
    EXPECT_EQ(List(d, IDC_COMMSET_RETRY)->GetLBText(0), "なし");
    EXPECT_EQ(List(d, IDC_COMMSET_RETRY)->GetLBText(10), "10 回");
    // The retry list starts with "none", so here the position is the count itself: 2 retries is
    // entry 2.
    EXPECT_EQ(Sel(d, IDC_COMMSET_RETRY), 2);
    EXPECT_EQ(Sel(d, IDC_COMMSET_QX_STATION), 4);
    EXPECT_EQ(Sel(d, IDC_COMMSET_QX_UNIT), 3);
    EXPECT_EQ(Sel(d, IDC_COMMSET_EQX_LINE), 1);
    EXPECT_EQ(Sel(d, IDC_COMMSET_EQX_STATION), 6);
    EXPECT_EQ(d.GetDlgItemText(IDC_COMMSET_BOARD_PARAM), "192.168.0.9");
    // Direct over a COM port: the amplifier's fixed format, no bus, no board.
    EXPECT_EQ(Sel(d, IDC_COMMSET_DATA_BITS), 1);
    EXPECT_EQ(Sel(d, IDC_COMMSET_PARITY), 2);
    EXPECT_EQ(Sel(d, IDC_COMMSET_STOP_BITS), 0);
    for (int id : {IDC_COMMSET_DATA_BITS, IDC_COMMSET_PARITY, IDC_COMMSET_STOP_BITS, IDC_COMMSET_BOARD,
                   IDC_COMMSET_BOARD_PARAM, IDC_COMMSET_QX_STATION, IDC_COMMSET_EQX_STATION})
      EXPECT_FALSE(Enabled(d, id)) << id;
    for (int id : {IDC_COMMSET_COM_PORT, IDC_COMMSET_BAUD, IDC_COMMSET_COM, IDC_COMMSET_RETRY})
      EXPECT_TRUE(Enabled(d, id)) << id;
    EXPECT_FALSE(RouteLocked());

    // The servo operator: over USB alone.
    fw::input::Click(&d, IDC_COMMSET_ROUTE_OPERATOR);
    // The device was COM. The servo operator route does not offer it, so the choice moves to USB
    // by itself.
    EXPECT_EQ(d.GetCheckedRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD), IDC_COMMSET_USB);
    for (int id : {IDC_COMMSET_COM, IDC_COMMSET_BOARD, IDC_COMMSET_COM_PORT, IDC_COMMSET_BAUD})
      EXPECT_FALSE(Enabled(d, id)) << id;
    EXPECT_TRUE(Enabled(d, IDC_COMMSET_USB_NOTE));
    EXPECT_FALSE(RouteLocked());

    // The QX bus over a COM port: its station and the whole serial format.
    fw::input::Click(&d, IDC_COMMSET_ROUTE_QX);
    fw::input::Click(&d, IDC_COMMSET_COM);
    for (int id : {IDC_COMMSET_QX_STATION, IDC_COMMSET_DATA_BITS, IDC_COMMSET_PARITY, IDC_COMMSET_STOP_BITS,
                   IDC_COMMSET_COM_PORT, IDC_COMMSET_BOARD})
      EXPECT_TRUE(Enabled(d, id)) << id;
    EXPECT_FALSE(Enabled(d, IDC_COMMSET_QX_UNIT));
    // The lock follows the clicks while the dialog is open, before anything is stored.
    EXPECT_TRUE(RouteLocked());
    d.GetDlgItem(IDC_COMMSET_ROUTE_EQX)->EnableWindow(true);  // offered or not by a setting
    fw::input::Click(&d, IDC_COMMSET_ROUTE_EQX);
    EXPECT_FALSE(Enabled(d, IDC_COMMSET_QX_STATION));
    EXPECT_TRUE(Enabled(d, IDC_COMMSET_QX_UNIT));
    EXPECT_TRUE(Enabled(d, IDC_COMMSET_EQX_LINE));

    // A board, then the direct route, which has none: USB.
    fw::input::Click(&d, IDC_COMMSET_BOARD);
    EXPECT_TRUE(Enabled(d, IDC_COMMSET_BOARD_PARAM));
    EXPECT_FALSE(Enabled(d, IDC_COMMSET_COM_PORT));
    fw::input::Click(&d, IDC_COMMSET_ROUTE_DIRECT);
    EXPECT_EQ(d.GetCheckedRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD), IDC_COMMSET_USB);
    // The direct route locks or not by its device: free over a COM port, as on opening, but locked
    // now that the device has become USB.
    EXPECT_TRUE(RouteLocked());
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_FALSE(RouteLocked()) << "closing takes the lock from the stored setup: direct over a COM port";
  // The reverse of the first run: the servo operator frees the lock in the dialog, and Cancel
  // brings back the one that the stored direct route over USB calls for.
  RunSetup({"9600", 0, 0}, [&](fw::CWnd& d) {
    fw::input::Click(&d, IDC_COMMSET_ROUTE_OPERATOR);
    EXPECT_FALSE(RouteLocked());
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_TRUE(RouteLocked()) << "direct over USB";
}

// The faults: the first Down after opening chose another route (the focus
// sat on the first route button, not on the chosen one), and Tab never
// reached the chosen device button (the tab stop stayed on the USB one).
TEST_F(CommDialogsTest, EachRadioGroupIsOneTabStopAtItsChosenButtonAndArrowsStayInIt) {
  // The QX bus over a COM port.
  RunSetup({"9600", 1, 1}, [&](fw::CWnd& d) {
    ASSERT_EQ(d.GetCheckedRadioButton(IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_ROUTE_EQX), IDC_COMMSET_ROUTE_QX);
    // Gives 0 when no window has the focus, so that a lost focus fails a comparison instead of
    // crashing the test.
    const auto focus = [] { return fw::CWnd::GetFocus() ? fw::CWnd::GetFocus()->GetDlgCtrlID() : 0; };
    EXPECT_EQ(focus(), IDC_COMMSET_ROUTE_QX) << "the dialog opens at the chosen route";
    // One round of Tab: one stop per radio group, at its chosen button.
    std::vector<int> stops;
    // Ends when the focus is back at the start, which is not recorded itself. The limit of 30
    // keeps a focus that never returns from looping forever.
    for (int i = 0; i < 30; ++i) {
      fw::input::Key(fw::VK_TAB);
      if (focus() == IDC_COMMSET_ROUTE_QX) break;
      stops.push_back(focus());
    }
    const auto stops_at = [&](std::initializer_list<int> ids) {
      return std::count_if(stops.begin(), stops.end(),
                           [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    };
    EXPECT_EQ(stops_at({IDC_COMMSET_COM}), 1) << "the device buttons are reached, at the chosen one";
    EXPECT_EQ(stops_at({IDC_COMMSET_USB, IDC_COMMSET_BOARD}), 0);
    EXPECT_EQ(stops_at({IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_ROUTE_OPERATOR, IDC_COMMSET_ROUTE_EQX}), 0);
    // Four controls with one visit each add up to 4.
    EXPECT_EQ(stops_at({IDC_COMMSET_COM_PORT, IDC_COMMSET_BAUD, fw::IDOK, fw::IDCANCEL}), 4);
    // The arrows move among the focused group's buttons only: from COM past
    // its port and rate lists to the board, and back.
    d.GetDlgItem(IDC_COMMSET_COM)->SetFocus();
    fw::input::Key(fw::VK_DOWN);
    EXPECT_EQ(focus(), IDC_COMMSET_BOARD);
    EXPECT_EQ(d.GetCheckedRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD), IDC_COMMSET_BOARD);
    // The arrow has changed the device, and the route group must not have moved with it.
    EXPECT_EQ(d.GetCheckedRadioButton(IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_ROUTE_EQX), IDC_COMMSET_ROUTE_QX);
    fw::input::Key(fw::VK_UP);
    EXPECT_EQ(focus(), IDC_COMMSET_COM);
    fw::input::Click(&d, fw::IDCANCEL);
  });
}

TEST_F(CommDialogsTest, ReadOnlyWhileAFeatureHasTheLinkOrTheToolRuns) {
  struct Case {
    std::uint8_t lock;
    int tool_run;
    bool read_only;
  } cases[] = {{kAmpDlgLockRealTimeTrace, 0, true}, {0, 1, true}, {kAmpDlgLockRoute, 0, false}};
  for (const Case& c : cases) {
    // The lock fits in a byte, so the sum is different for each case: a running tool without a
    // lock shows as 256.
    SCOPED_TRACE(c.lock + 256 * c.tool_run);
    gbAmpDlgLock = c.lock;
    gnTtoolRun = c.tool_run;
    // The QX route over a COM port is chosen because it enables the station and port controls by
    // itself. If they are disabled here, the read-only state is the reason.
    RunSetup({"9600", 1, 1}, [&](fw::CWnd& d) {
      for (int id : {static_cast<int>(fw::IDOK), IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_COM_PORT, IDC_COMMSET_RETRY,
                     IDC_COMMSET_QX_STATION, IDC_COMMSET_COM})
        EXPECT_EQ(Enabled(d, id), !c.read_only) << id;
      EXPECT_TRUE(Enabled(d, fw::IDCANCEL));
      fw::input::Click(&d, fw::IDCANCEL);
    });
  }
}

// OK writes what the dialog shows, and never a programming-tool connection;
// the frame's command takes port, rate, retries and time-out.
TEST_F(CommDialogsTest, OkWritesTheSetupAndTheFrameTakesIt) {
  // Switched on first, so that the cleared check box has something to switch off.
  theOncConnectionCheck.SetEnabled(true, false);
  Write("V9_SERVO.SET", SetupText({"2400", 1, 1, 2, 4000}));
  // Only the handler is set here, without RunSetup, because the frame's command opens the dialog
  // itself.
  Backend().OnModal(IDD_UIE_COMM_SET, [&](fw::CWnd& d) {
    fw::input::SelectItem(d.GetDlgItem(IDC_COMMSET_COM_PORT), 3);
    // The route goes before the rate and the time-out, because changing it refills the rate list
    // and can move both choices. Entry 3 means 115200 only in the short list of the direct route.
    fw::input::Click(&d, IDC_COMMSET_ROUTE_DIRECT);
    fw::input::SelectItem(d.GetDlgItem(IDC_COMMSET_BAUD), 3);
    fw::input::SelectItem(d.GetDlgItem(IDC_COMMSET_RETRY), 4);
    fw::input::SelectItem(d.GetDlgItem(IDC_COMMSET_TIMEOUT), 2);
    d.CheckDlgButton(IDC_COMMSET_CONNECTION_CHECK, fw::BST_UNCHECKED);
    fw::input::Click(&d, fw::IDOK);
  });
  V9::CMainFrame main(frame_);
  main.OnSetupComm();
  SPrdSup_Data s;
  // Read back from the file, to show what was stored. The checks on theSetup further down show
  // that the running program has taken it over as well.
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  // Counted from 0 like the list, so 3 is COM4.
  EXPECT_EQ(s.ComIndex, 3);
  EXPECT_EQ(s.BaudCode, 6);
  EXPECT_EQ(s.RetryCount, 4);
  EXPECT_EQ(s.TimeOut, 5000);
  EXPECT_EQ(s.RouteKind, 0);
  EXPECT_EQ(s.Medium, 1);
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.ParityCode, 2);
  EXPECT_EQ(s.StopCode, 0);
  // The bus controls are disabled on the direct route, yet their values are written back unchanged
  // and are not lost for a later change of route.
  EXPECT_EQ(s.Station, 5);
  EXPECT_EQ(s.Unit, 250);
  EXPECT_EQ(s.EqxFlag, 1);
  EXPECT_EQ(s.BusStation, 7);
  EXPECT_STREQ(s.AddressText, "192.168.0.9");
  EXPECT_STREQ(s.CustomText, "");
  EXPECT_EQ(s.CustomFlag, 0);
  EXPECT_EQ(s.ToolStartFlag, 0);
  EXPECT_FALSE(theOncConnectionCheck.IsEnabled());
  EXPECT_EQ(theSetup.ComIndex, 3);
  EXPECT_EQ(theSetup.BaudCode, 6);
  EXPECT_EQ(theSetup.RetryCount, 4);
  EXPECT_EQ(theSetup.TimeOut, 5000);
  EXPECT_FALSE(RouteLocked()) << "stored: direct over a COM port";
}

// ---- Communication check ----------------------------------------------------------

class CommCheckTest : public CommDialogsTest {
 protected:
  void SetUp() override {
    CommDialogsTest::SetUp();
    pty_ = server_.OpenPty();
    ASSERT_FALSE(pty_.empty());
    ::setenv("V9_COM2", pty_.c_str(), 1);
    // The only combination the check accepts: direct, over a COM port.
    Write("V9_SERVO.SET", SetupText({"9600", 0, 1}));
    // The timing is shared by all check dialogs, so it is kept here and put back in TearDown.
    // Otherwise the short waits would leak into other tests.
    kept_ = CUieCommCheckDlg::timing();
    CUieCommCheckDlg::timing() = {150, 40, 100};  // silent combinations cost little
    g_waits.clear();
    Onc_SetWaitHook(&CountWait);
  }
  void TearDown() override {
    CUieCommCheckDlg::timing() = kept_;
    PrdLink_Reset();
    server_.Stop();
    ::unsetenv("V9_COM2");
    CommDialogsTest::TearDown();
  }

  // What the dialog showed when the scan ended, copied out because its controls are gone once
  // DoModal returns.
  struct Scan {
    std::vector<int> results;
    std::vector<std::string> texts;  // column 5
    std::string message;
    int row = -1;                    // the current cell's row at the end
  };

  // Opens the check, starts a scan and lets it run to its end (or `stop_after`
  // ticks, then "ｷｬﾝｾﾙ" and one tick more).
  Scan RunScan(int stop_after = -1) {
    Scan scan;
    Backend().OnModal(IDD_UIE_COMM_CHECK, [&](fw::CWnd& d) {
      EXPECT_TRUE(gwCommActivity & kCommCommunicationCheck);
      EXPECT_EQ(d.GetDlgItemText(IDC_COMMCHECK_PORT), "COM2");
      EXPECT_EQ(d.GetDlgItemText(IDC_COMMCHECK_STATION), "1");
      // OK starts the scan here and does not close the dialog.
      fw::input::Click(&d, fw::IDOK);
      EXPECT_TRUE(CUieCommCheckDlg::Running());
      EXPECT_FALSE(Enabled(d, fw::IDCANCEL));
      EXPECT_TRUE(Enabled(d, IDC_COMMCHECK_STOP));
      // One period tries one row. The limit of 20 lies above the 16 rows, so a full scan can
      // finish and one that never ends still lets the test go on to fail.
      for (int tick = 0; tick < 20 && CUieCommCheckDlg::Running(); ++tick) {
        // With the default of -1 this is never true, and the scan runs to its end.
        if (tick == stop_after) fw::input::Click(&d, IDC_COMMCHECK_STOP);
        session_->RunFor(CUieCommCheckDlg::kPeriodMs);
      }
      EXPECT_FALSE(CUieCommCheckDlg::Running());
      EXPECT_TRUE(Enabled(d, fw::IDOK));
      EXPECT_TRUE(Enabled(d, fw::IDCANCEL));
      auto& grid = static_cast<CUieCommCheckDlg&>(static_cast<fw::CDialog&>(d)).Grid();
      for (int i = 0; i < kUieCommCheckRows; ++i) {
        scan.results.push_back(gCommCheckTable[static_cast<std::size_t>(i)].result);
        // Grid row 0 holds the headings, so table entry i is shown in grid row i + 1.
        scan.texts.push_back(grid.GetTextMatrix(i + 1, 5));
      }
      scan.message = d.GetDlgItemText(IDC_COMMCHECK_MESSAGE);
      scan.row = grid.GetRow();
      fw::input::Click(&d, fw::IDCANCEL);
    });
    {
      // The inner block destroys the dialog before the activity bit is checked.
      CUieCommCheckDlg dlg(frame_);
      dlg.DoModal();
    }
    EXPECT_FALSE(gwCommActivity & kCommCommunicationCheck);
    return scan;
  }

  // A scan that must find the amplifier on `protocol` waits for its answers
  // long enough that a loaded machine's late answer is not taken for silence;
  // only the silent rows of that protocol before it cost more.
  static void WaitForAnswersOn(int protocol) {
    // Call it after SetUp, which sets the short waits, and before the scan. The loader gets 1000
    // ms, while Modbus gets its built-in default back from a fresh Timing.
    if (protocol == 0)
      CUieCommCheckDlg::timing().loader_timeout_ms = 1000;
    else
      CUieCommCheckDlg::timing().modbus_timeout_ms = CUieCommCheckDlg::Timing{}.modbus_timeout_ms;
  }

  // Builds the expected table: 1 for the row that answered, 2 for a tried but silent row, 0 for
  // one not tried. Rows count from 1, so Results(3, 3) is 2, 2, 1, 0 and so on, and an
  // answered_row of 0 means that none answered.
  static std::vector<int> Results(int answered_row, int tried) {
    std::vector<int> r(kUieCommCheckRows, 0);
    for (int i = 0; i < tried; ++i) r[static_cast<std::size_t>(i)] = i + 1 == answered_row ? 1 : 2;
    return r;
  }

  // Must stay before the server, which is built on it and has to be destroyed first.
  emu::Amplifier amp_;
  emu::Server server_{amp_};
  std::string pty_;
  CUieCommCheckDlg::Timing kept_;
};

TEST_F(CommCheckTest, AnAmplifierOnTheLoaderProtocolAt9600) {
  server_.SetLineFormat(*emu::ParseLineFormat("loader:9600"));
  WaitForAnswersOn(0);
  const Scan scan = RunScan();
  // The scan ends at the first answer: rows 1 and 2 were silent, row 3 answered, and the rest stay
  // untried.
  EXPECT_EQ(scan.results, Results(3, 3));
  EXPECT_EQ(scan.texts[0], "未接続です。");
  EXPECT_EQ(scan.texts[1], "未接続です。");
  EXPECT_EQ(scan.texts[2], "接続されています。");
  // An untried row shows a single blank, not an empty text.
  EXPECT_EQ(scan.texts[3], " ");
  EXPECT_EQ(scan.message, "接続チェックが終了しました。");
  EXPECT_EQ(scan.row, 3);
}

// Either stop-bit attempt that is answered answers the row: here the second
// (two stop bits) is not heard.
TEST_F(CommCheckTest, AnAmplifierOnModbusWithOneStopBit) {
  server_.SetLineFormat(*emu::ParseLineFormat("modbus:19200:1"));
  WaitForAnswersOn(1);
  const Scan scan = RunScan();
  EXPECT_EQ(scan.results, Results(8, 8));
  EXPECT_EQ(scan.message, "接続チェックが終了しました。");
  const auto requests = amp_.Requests();
  ASSERT_FALSE(requests.empty());
  // A Modbus read: station 1, function 3, four registers from 0x1000, then the CRC with its low
  // byte first.
  EXPECT_EQ(requests.back(), (emu::Bytes{0x01, 0x03, 0x10, 0x00, 0x00, 0x04, 0x40, 0xC9}));
}

TEST_F(CommCheckTest, NothingAnswersInAnyFormat) {
  server_.SetLineFormat(*emu::ParseLineFormat("modbus:2400"));  // a rate the check never tries
  const Scan scan = RunScan();
  EXPECT_EQ(scan.results, Results(0, 16));
  EXPECT_EQ(scan.message, "接続チェックが終了しました。");
  // Without an answer no row is made current.
  EXPECT_EQ(scan.row, 0);
}

TEST_F(CommCheckTest, StoppingKeepsTheRowsTried) {
  server_.SetLineFormat(*emu::ParseLineFormat("loader:9600"));
  // The first tick tries row 1. The stop is clicked before the second, which ends the scan without
  // trying row 2.
  const Scan scan = RunScan(1);
  EXPECT_EQ(scan.results, Results(0, 1));
  // A stopped scan does not show the text of a finished one.
  EXPECT_EQ(scan.message, "");
}

TEST_F(CommCheckTest, ALineThatCannotBeOpenedEndsTheScanWithItsText) {
  ::setenv("V9_COM2", "/dev/v9-no-such-line", 1);
  const Scan scan = RunScan();
  // Not even the first row counts as tried, because the line failed before a request could go out.
  EXPECT_EQ(scan.results, Results(0, 0));
  EXPECT_EQ(scan.message, srvPrd_ErrMsg_Text(kOncNotStarted));
}

TEST_F(CommCheckTest, AScanNeedsTheDirectRouteOverAComPortAndAQuietLink) {
  struct Case {
    int route, medium;
    std::uint16_t activity;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {3, 1, 0}, {0, 2, 0}, {0, 1, kCommRealTimeTrace}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route * 100 + c.medium * 10 + c.activity);
    Write("V9_SERVO.SET", SetupText({"9600", c.route, c.medium}));
    gwCommActivity = c.activity;
    Backend().OnModal(IDD_UIE_COMM_CHECK, [&](fw::CWnd& d) {
      EXPECT_FALSE(Enabled(d, fw::IDOK));
      EXPECT_FALSE(Enabled(d, IDC_COMMCHECK_STOP));
      EXPECT_TRUE(Enabled(d, fw::IDCANCEL));
      EXPECT_EQ(d.GetDlgItemText(IDC_COMMCHECK_PORT), "");
      EXPECT_EQ(d.GetDlgItemText(IDC_COMMCHECK_STATION), "");
      fw::input::Click(&d, fw::IDCANCEL);
    });
    {
      CUieCommCheckDlg dlg(frame_);
      dlg.DoModal();
    }
    EXPECT_EQ(gwCommActivity, c.activity) << "only its own bit goes";
  }
  // Counted over all the cases: opening the dialog alone must not send anything either.
  EXPECT_EQ(amp_.RequestCount(), 0u);
}

}  // namespace
