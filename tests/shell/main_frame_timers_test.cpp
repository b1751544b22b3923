// The main frame's alarm watch (timer 219) and the programming tool's link
// (timer 220, its start file and route file), against the in-process
// emulated amplifier over the real link.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "link/amplifier/link_reset.h"
#include "link/core/connection.h"
#include "link/files/setup_files.h"
#include "link/texts/status_texts.h"
#include "onc/alarm_watch.h"
#include "onc/onc_manager.h"
#include "platform/fw/doctemplate.h"
#include "platform/qli/qli.h"
#include "platform/win/winmsg.h"
#include "shell/main_frame.h"
#include "shell/tool_link.h"
#include "tests/shell/shell_fixture.h"

namespace {

// A direct USB link (the built-in emulator).
const char* const kSetup = "SERVO\ncaption\nVEL, COM1, 9600, 1, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n";

// One write to the status bar. The defaulted comparison lets a test compare a whole list of writes
// with EXPECT_EQ, so a missing, extra or misplaced write fails.
struct PaneText {
  std::string text;
  int pane;
  bool operator==(const PaneText&) const = default;
};
// Kept at namespace scope because the hook that fills it is a plain function pointer and its
// lambda cannot capture the fixture. It outlives each test, so SetUp has to empty it.
std::vector<PaneText> g_panes;

// Runs a real CMainFrame against the in-process amplifier. Ticks are given by calling OnTimer
// directly, so no test waits for a timer to elapse. The amplifier, the tool and alarm globals and
// the status bar hook are shared by the whole process, so SetUp and TearDown both put them back.
class FrameTimersTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::unsetenv("V9_QLI_TARGET");
    Write("V9_SERVO.SET", kSetup);
    Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n001,0,press\n");
    PrdLink_Reset();
    Amp().Reset();
    Start();
    MakeMainWindow();
    kept_pane_ = IF::srvUieStatusBarSetText;
    // Replaces the status bar writer with a recorder. It must be in place before OnCreate, which
    // may already write to the panes.
    IF::srvUieStatusBarSetText = [](const char* text, int pane, unsigned flags) {
      EXPECT_EQ(flags, 0x8000u);
      g_panes.push_back({text, pane});
    };
    g_panes.clear();
    // These globals carry the alarm watch and the tool link from one tick to the next. A value
    // left by an earlier test would suppress a question or start a tool request here.
    gbAlarmAnnounced = 0;
    gwCommActivity = 0;
    gnTtoolCase = gnTtoolRun = gnTtoolAct = gnTtoolCmdType = 0;
    main_ = std::make_unique<V9::CMainFrame>(frame_);
    ASSERT_EQ(main_->OnCreate(nullptr), 0);
    // Drops whatever OnCreate wrote, so that a test sees only the writes it causes itself.
    g_panes.clear();
  }
  void TearDown() override {
    // The frame goes first, while the hook, the link and the base fixture it was built on are
    // still there.
    main_.reset();
    SetAmpSearchRunningProbe(nullptr);
    // A tool command registers a window handle for the end message; clearing it keeps the next
    // test from posting to a window that is gone.
    srvPrd_NotifyWnd_Set(0);
    IF::srvUieStatusBarSetText = kept_pane_;
    PrdLink_Reset();
    qliExit();
    Amp().Reset();
    ::unsetenv("XDG_CONFIG_HOME");
    ShellTest::TearDown();
  }
  static emu::Amplifier& Amp() { return emu::InProcessAmplifier(); }
  static void Alarm(bool on) {
    Amp().UpdateState([&](emu::AmpState& s) {
      if (on) {
        emu::RaiseAlarm(s, 15);
      } else {  // as the alarm reset does
        s.alarm = 0;
        // Clears only the alarm bit and leaves the other bits of the status byte. The cast is
        // needed because the complement is computed as an int.
        s.str1 &= static_cast<std::uint8_t>(~emu::kStr1Alarm);
      }
    });
    theOncManager.ReadOnlineState();  // a poll brings the status word in
  }
  // Ticks of the alarm timer; the alarm pane's texts written meanwhile.
  std::vector<std::string> Ticks(int n) {
    // Only writes made during these n ticks are returned; the list is emptied first. A tick that
    // writes nothing adds no entry, so the result can be shorter than n.
    g_panes.clear();
    for (int i = 0; i < n; ++i) EXPECT_EQ(main_->OnTimer(V9::kTimerAlarm), 0);
    std::vector<std::string> out;
    for (const PaneText& p : g_panes) {
      EXPECT_EQ(p.pane, 2);
      out.push_back(p.text);
    }
    return out;
  }
  // Counts over all the boxes logged so far, not just those since the last call. Tests therefore
  // compare with a running total: 1 after the first question, 2 after the second.
  int Questions() {
    int n = 0;
    for (const auto& b : Backend().Boxes()) n += b.text == "アラームを検出しました。モニタを開きますか？";
    return n;
  }
  // Binary mode keeps the bytes as given, which the route file needs since its length is checked
  // against its count. An existing file of that name is replaced.
  void WriteTool(const std::string& name, const std::string& bytes) const {
    fs::create_directories(ToolFolder());
    std::ofstream(fs::path(ToolFolder()) / name, std::ios::binary) << bytes;
  }
  // Reads the record anew on each call, so a check sees what was stored and not an earlier copy.
  // EXPECT is used because ASSERT cannot return from a function with a result.
  static SPrdSup_Data SetupRecord() {
    SPrdSup_Data s;
    EXPECT_EQ(srvPrd_Set_Rd(s), 0);
    return s;
  }

  std::unique_ptr<V9::CMainFrame> main_;
  void (*kept_pane_)(const char*, int, unsigned) = nullptr;
};

// ---- Alarm watch ------------------------------------------------------------------

TEST_F(FrameTimersTest, AnAlarmIsAskedAboutOnceAndBlinksUntilItClears) {
  EXPECT_EQ(Ticks(2), std::vector<std::string>{});  // no answer yet, no alarm: nothing written
  // Queued ahead of the ticks, because the question comes up inside OnTimer and takes its answer
  // there.
  Backend().AnswerNextBox(fw::IDNO);
  Alarm(true);
  // The pane alternates on each tick, starting with the text: shown, blank, shown, blank. Four
  // ticks bring one question only, as the announced flag is set with it.
  EXPECT_EQ(Ticks(4), (std::vector<std::string>{"アラーム検出", "", "アラーム検出", ""}));
  EXPECT_EQ(Questions(), 1);
  ASSERT_FALSE(Backend().Boxes().empty());
  // The second button is the default, so pressing Enter by accident answers No.
  EXPECT_EQ(Backend().Boxes().front().type, fw::MB_YESNO | fw::MB_ICONWARNING | fw::MB_DEFBUTTON2);
  EXPECT_EQ(gbAlarmAnnounced, 1);
  EXPECT_TRUE(V9::theApp.getDocTemplate(".MN2")->GetDocuments().empty());  // No: no monitor

  // Cleared during a shown phase: one blank, then nothing.
  Ticks(1);
  Alarm(false);
  EXPECT_EQ(Ticks(3), std::vector<std::string>{""});
  // The flag falls back to 0 only once the watch has seen the alarm gone, which is what allows the
  // next alarm to be asked about.
  EXPECT_EQ(gbAlarmAnnounced, 0);

  // Back after a clear tick: asked again; Yes opens monitor 2.
  Backend().AnswerNextBox(fw::IDYES);
  Alarm(true);
  Ticks(1);
  EXPECT_EQ(Questions(), 2);
  EXPECT_EQ(V9::theApp.getDocTemplate(".MN2")->GetDocuments().size(), 1u);
}

TEST_F(FrameTimersTest, NoQuestionWhileTheMonitorShowsTheAlarmOrTheSearchRuns) {
  Alarm(true);
  gbAlarmAnnounced = 1;  // a monitor page is open
  Ticks(2);
  EXPECT_EQ(Questions(), 0);

  // During a station search the watch does nothing at all.
  gbAlarmAnnounced = 0;
  SetAmpSearchRunningProbe([] { return true; });
  // The alarm is still raised here, so the empty list shows that the blinking stops too, not just
  // the question.
  EXPECT_EQ(Ticks(3), std::vector<std::string>{});
  EXPECT_EQ(Questions(), 0);
  SetAmpSearchRunningProbe(nullptr);
  Backend().AnswerNextBox(fw::IDNO);
  Ticks(1);
  EXPECT_EQ(Questions(), 1);

  // A link failure: the old word's alarm still shows, but nothing is asked.
  gbAlarmAnnounced = 0;
  Amp().SetFault(*emu::ParseFault("no-answer"));
  theOncManager.ReadOnlineState();
  Ticks(1);
  // Still the one question from before the fault. The flag was set back to 0 by hand, so it is not
  // what holds the second question back.
  EXPECT_EQ(Questions(), 1);
  Amp().SetFault(emu::Fault{});
}

// ---- Start parameters ----------------------------------------------------------------

TEST_F(FrameTimersTest, StartParametersOfEachConnectionTypeGoIntoTheSetupFile) {
  struct Case {
    const char* type;
    const char* param;
    int medium, com_index, baud, data_bits, stop, parity;
    const char* address;
  };
  // In a COM parameter the third field is the port and the fifth to eighth are baud rate, data
  // bits, stop bits and parity. Port 3 is stored as index 2, 57600 baud as code 5, and stop bits
  // 1, 1.5 and 2 as codes 0, 1 and 2; parity is stored unchanged. The other types leave the serial
  // fields at 0 with 8 data bits, and ETHER and BOARD share one medium and differ in the address
  // text.
  const Case cases[] = {
      {"COM", "x, y, 3, z, 57600, 8, 2, 1", 1, 2, 5, 8, 2, 1, ""},
      {"COM", "a,b,1,c,2400,7,1,0", 1, 0, 3, 7, 0, 0, ""},
      {"COM", "a,b,4,c,38400,8,1.5,2", 1, 3, 2, 8, 1, 2, ""},
      {"USB", "", 0, 0, 0, 8, 0, 0, ""},
      {"ETHER", "ADDR: 192.0.2.7", 2, 0, 0, 8, 0, 0, "192.0.2.7"},
      {"BOARD", "BOARD=7", 2, 0, 0, 8, 0, 0, "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.param);
    // Each case starts from the same setup file, so a field the load fails to write cannot pass on
    // the value of the case before.
    Write("V9_SERVO.SET", kSetup);
    WriteTool("startprm.ini", std::string("[GENERAL]\nNODE_NAME=Line1\nMODULE_NAME=CPU2\nCMD=START\n[ONLINE]\nQX=3\n") +
                                  "NETWORK=1\n[COMMUNICATION]\nTYPE=" + c.type + "\nTIMEOUT=4500\nPARAM=" + c.param +
                                  "\n[PROJECT]\nCOUNT=0\n");
    g_panes.clear();
    gnTtoolAct = 0;
    EXPECT_EQ(V9::theApp.LoadParaFile(1), 1);
    const SPrdSup_Data s = SetupRecord();
    EXPECT_EQ(s.Medium, c.medium);
    EXPECT_EQ(s.ComIndex, c.com_index);
    EXPECT_EQ(s.BaudCode, c.baud);
    EXPECT_EQ(s.DataBits, c.data_bits);
    EXPECT_EQ(s.StopCode, c.stop);
    EXPECT_EQ(s.ParityCode, c.parity);
    EXPECT_STREQ(s.AddressText, c.address);
    EXPECT_EQ(s.RouteKind, 1);
    EXPECT_EQ(s.Station, 3);
    EXPECT_EQ(s.TimeOut, 4500);
    // The parameter text is also kept whole, beside the fields decoded from it.
    EXPECT_STREQ(s.CustomText, c.param);
    EXPECT_EQ(s.CustomFlag, 1);
    EXPECT_EQ(s.ToolStartFlag, 1);
    EXPECT_EQ(gnTtoolAct, 1);
    EXPECT_EQ(gnTtoolCmdType, 0);
    // One load writes the pane twice with the same text, built from NODE_NAME, MODULE_NAME and QX.
    EXPECT_EQ(g_panes, (std::vector<PaneText>{{"Line1: CPU2: QX-3", 1}, {"Line1: CPU2: QX-3", 1}}));
  }
  EXPECT_EQ(main_->ProsessAmpDataLoad(), 0);  // "START": nothing to perform
}

TEST_F(FrameTimersTest, AnUnknownTypeLeavesTheSetupFileAndTheOtherModeShowsTheRoute) {
  WriteTool("startprm.ini", "[ONLINE]\nNETWORK=0\n[COMMUNICATION]\nTYPE=MODEM\nPARAM=x\n");
  // Set beforehand, so that the 0 expected below can only come from the refused load.
  gnTtoolAct = 1;
  const std::string before = Read("V9_SERVO.SET");
  EXPECT_EQ(V9::theApp.LoadParaFile(1), 0);
  EXPECT_EQ(Read("V9_SERVO.SET"), before);
  EXPECT_EQ(gnTtoolAct, 0);
  ASSERT_FALSE(Backend().Boxes().empty());
  EXPECT_EQ(Backend().Boxes().back().text, "指定された通信設定に対応していません。");

  // Any other mode: the custom connection is dropped, the route shown.
  struct Case {
    int route;
    const char* text;
  };
  // Route kind 1 shows the station (7). Kind 3 shows the unit (2) and the bus station (5) and
  // ignores the station. Kind 0 still writes once, with an empty text, which wipes an older route
  // from the pane.
  for (const Case& c : {Case{1, "QX-7"}, Case{3, "CPU Module No.2:  E-QX Bus Line 1:  E-QX Bus No.5"}, Case{0, ""}}) {
    SPrdSup_Data s = SetupRecord();
    s.RouteKind = c.route;
    s.Station = 7;
    s.Unit = 2;
    s.EqxFlag = 1;
    s.BusStation = 5;
    // Set again on each turn, because LoadParaFile(0) clears it and the check would otherwise
    // prove nothing after the first case.
    s.CustomFlag = 1;
    ASSERT_EQ(srvPrd_SetOnc_Wt(s), 0);
    g_panes.clear();
    EXPECT_EQ(V9::theApp.LoadParaFile(0), 1);
    EXPECT_EQ(SetupRecord().CustomFlag, 0);
    EXPECT_EQ(g_panes, (std::vector<PaneText>{{c.text, 1}}));
  }
}

TEST_F(FrameTimersTest, AToolCommandRegistersItsWindowForTheEndMessageAndOpensItsProjects) {
  std::vector<std::uint32_t> posted;
  const win::Hwnd tool = 0x4242;
  win::RegisterWindowReceiver(tool, [&](std::uint32_t msg, win::WParam, win::LParam) { posted.push_back(msg); });
  Write("a.V9P", "not a parameter file");
  // COUNT promises two projects, but the second entry is empty. The load still returns 1, so a
  // project that cannot be opened does not undo the connection or the command.
  WriteTool("startprm.ini", "[GENERAL]\nCMD=UPLOAD\nCALLHANDLE=" + std::to_string(tool) +
                                "\n[COMMUNICATION]\nTYPE=USB\n[PROJECT]\nCOUNT=2\n1=" + Path("a.V9P") + "\n2=\n");
  EXPECT_EQ(V9::theApp.LoadParaFile(1), 1);
  EXPECT_EQ(gnTtoolCmdType, 2);
  EXPECT_EQ(srvPrd_NotifyWnd_Get(), tool);
  ASSERT_FALSE(Backend().Boxes().empty());
  EXPECT_EQ(Backend().Boxes().back().text, "Doc Open Err");  // project 2 has no path

  // The command itself is not carried out; the end message still goes out once.
  EXPECT_EQ(main_->ProsessAmpDataLoad(), 1);
  // The handle is cleared along with the end message, so a later end has no window to post to.
  EXPECT_EQ(srvPrd_NotifyWnd_Get(), 0u);
  EXPECT_EQ(posted, std::vector<std::uint32_t>{kPrdNotifyEndMsg});
  win::UnregisterWindowReceiver(tool);
}

// ---- Timer 220 and the route command ----------------------------------------------------

TEST_F(FrameTimersTest, TheToolsRequestWaitsForRunningTransfersThenSendsTheRouteAround) {
  Amp().UpdateState([](emu::AmpState& s) { s.route_number = 6; });
  // Two route blocks: n = 1, 8 + 4 bytes.
  WriteTool("NETWORK.DEF", std::string("\x01\x01\x10\x20\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12));
  WriteTool("startprm.ini", "[GENERAL]\nCMD=START\n[ONLINE]\nQX=2\nNETWORK=1\n[COMMUNICATION]\nTYPE=USB\nPARAM=USB 1\n");
  gnTtoolAct = 1;
  // The message only notes the request as case 2; the sending is left to the timer, which can hold
  // it back while a transfer uses the link.
  EXPECT_EQ(main_->ProsessMessage(0, 0), 0);
  EXPECT_EQ(gnTtoolCase, 2);
  gwCommActivity = kCommParameterTransfer;
  EXPECT_EQ(main_->OnTimer(V9::kTimerTool), 0);
  EXPECT_EQ(gnTtoolCase, 2);  // waits
  EXPECT_EQ(Amp().RequestCount(), 0u);
  gwCommActivity = 0;
  // With the link free, a single tick does the whole exchange and clears the case.
  EXPECT_EQ(main_->OnTimer(V9::kTimerTool), 0);
  EXPECT_EQ(gnTtoolCase, 0);
  EXPECT_EQ(gnTtoolRun, 1);
  EXPECT_EQ(SetupRecord().ToolStartFlag, 1);
  // Mode 0 sends the route back (two bytes), then mode 1 the file's blocks
  // (the first may be asked again when the answer's route byte falls on the
  // bytes its echo is checked by).
  const auto requests = Amp().Requests();
  // Has to stop the test if it fails, since front() and back() below need entries to look at.
  ASSERT_GE(requests.size(), 2u);
  // Byte 10 is the same for the whole exchange; byte 11 tells the two steps apart, 0x01 for the
  // route back and 0x02 for the file's blocks.
  for (const auto& r : requests) EXPECT_EQ(r[10], 0x08);
  EXPECT_EQ(requests.front()[11], 0x01);
  // The data starts at byte 16, so 18 bytes means two bytes of data.
  EXPECT_EQ(requests.front().size(), 18u);
  EXPECT_EQ(requests.back()[11], 0x02);
  EXPECT_EQ(std::string(requests.back().begin() + 16, requests.back().end()),
            std::string("\x01\x01\x10\x20\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12));
  // The route number sits in the upper four bits: 6 becomes 0x60.
  EXPECT_EQ(srvPrd_LinkRoute_Rd(), 6 << 4);
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(main_->OnTimer(V9::kTimerTool), 0);  // nothing more to take
  EXPECT_EQ(Amp().RequestCount(), requests.size());
}

TEST_F(FrameTimersTest, ARouteFileThatDoesNotHoldWhatItsCountNamesIsRefused) {
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
  };
  // The second file names 2 blocks and so needs 2 x 8 + 4 = 20 bytes, but has 12. The third names
  // 63 and would need 508; its 601 bytes are enough, so only the limit on the count can refuse it.
  const Case cases[] = {
      {"no file", ""},
      {"shorter than n x 8 + 4", std::string("\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B", 12)},
      {"count above 62", std::string("\x3F") + std::string(600, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The error code form does not throw when the file is absent, as it may be on the first turn.
    fs::remove(ToolNetworkDefPath(), ec);
    if (!c.bytes.empty()) WriteTool("NETWORK.DEF", c.bytes);
    Backend().ClearBoxes();
    Amp().ClearRequests();
    EXPECT_EQ(main_->SendKeiroCommand(1), -3);
    // The file is checked before the link is used, so a refused one leaves the amplifier's route
    // alone.
    EXPECT_EQ(Amp().RequestCount(), 0u);
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(Backend().Boxes()[0].text, srvPrd_ErrMsg_Text(kOncFileError));
  }
  // 62 blocks fit.
  WriteTool("NETWORK.DEF", std::string("\x3E") + std::string(62 * 8 + 3, '\0'));
  // One count byte and 62 x 8 + 3 more make 500 bytes, exactly 62 x 8 + 4, so this tests the
  // length limit as well as the count.
  EXPECT_EQ(main_->SendKeiroCommand(1), 0);
}

}  // namespace
