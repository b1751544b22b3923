// The plug-in's frame object on a stand-in of the shell's frame.
#include <functional>
#include <memory>
#include <thread>

#include "editors/prm_data_set.h"
#include "editors/prm_new_info_dlg.h"
#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "emulator/quirks.h"
#include "link/files/setup_files.h"
#include "onc/onc_manager.h"
#include "onc/stations.h"
#include "platform/fw/cmdtarget.h"
#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/input.h"
#include "platform/loader/commands.h"
#include "platform/win/pipe.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "pipe/named_pipe.h"
#include "shell/main_frame.h"
#include "shell/wdl_com_server.h"
#include "tests/shell/shell_fixture.h"
#include "uikit/uie_settings.h"

namespace {

class MainFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    MakeMainWindow();
    fw::CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(128));  // the plug-in's menu bar stands in for the shell's
    menu_.CreateMenu();
    for (int i = 0; i < bar.GetMenuItemCount(); ++i)
      menu_.AppendMenu(fw::MF_POPUP, bar.GetSubMenu(i), bar.GetMenuString(static_cast<fw::UINT>(i), fw::MF_BYPOSITION).c_str());
    frame_->SetMenu(&menu_);
  }
  void TearDown() override {
    main_.reset();
    ShellTest::TearDown();
  }
  V9::CMainFrame& Create() {
    main_ = std::make_unique<V9::CMainFrame>(frame_);
    EXPECT_EQ(main_->OnCreate(nullptr), 0);
    return *main_;
  }
  fw::CCmdUI Update(fw::UINT id, void (V9::CMainFrame::*handler)(fw::CCmdUI*)) {
    fw::CCmdUI ui;
    ui.m_nID = id;
    (main_.get()->*handler)(&ui);
    return ui;
  }

  fw::CMenu menu_;
  std::unique_ptr<V9::CMainFrame> main_;
};

TEST_F(MainFrameTest, TimersOfThePluginAndOthers) {
  V9::CMainFrame& f = Create();
  EXPECT_EQ(V9::CMainFrame::Instance(), &f);
  for (fw::UINT_PTR id : {218u, 219u, 220u}) EXPECT_EQ(f.OnTimer(id), 0) << id;
  for (fw::UINT_PTR id : {0u, 1u, 217u, 221u}) EXPECT_EQ(f.OnTimer(id), -1) << id;
  // The alarm timer runs from the creation on.
  session_->RunFor(300);
  gnTtoolCase = 0;
  EXPECT_EQ(f.ProsessMessage(0, 0), 0);
  EXPECT_EQ(gnTtoolCase, 2);
  main_.reset();
  EXPECT_EQ(V9::CMainFrame::Instance(), nullptr);
}

TEST_F(MainFrameTest, CellColoursFromTheSettings) {
  Write("Motiq.INI", "[CellColor]\nError=00FF00\nModified=\n");
  const fw::COLORREF modified = V9::CellColorTable[2];
  Create();
  EXPECT_EQ(V9::CellColorTable[1], 0x00FF00u);
  EXPECT_EQ(V9::CellColorTable[2], modified);  // empty: the built-in colour stays
  EXPECT_EQ(V9::CellColorTable[0], fw::RGB(0, 0, 0));
  // The editor's value cells take them.
  EXPECT_EQ(gPrmCellColors, V9::CellColorTable);
  SPrdParaItem_Data failed;
  failed.Error = -15;
  EXPECT_EQ(PrmTextColor(failed), 0x00FF00u);
}

TEST_F(MainFrameTest, TheTestRunCommandsAreEnabledAndTheOthersOnlyWhereTheyApply) {
  V9::CMainFrame& f = Create();
  // The easy tuning, pattern operation and forced-output dialogs (modes 11 to 16).
  for (fw::UINT id = 32799; id <= 32804; ++id) EXPECT_TRUE(*Update(id, &V9::CMainFrame::OnUpdateTrialDrvDlg).enabled) << id;
  EXPECT_FALSE(*Update(32774, &V9::CMainFrame::OnUpdateSetupConnection).enabled);
  EXPECT_FALSE(*Update(32784, &V9::CMainFrame::OnUpdateScp).enabled);
  EXPECT_FALSE(*Update(32869, &V9::CMainFrame::OnUpdateViewInfo).enabled);
  EXPECT_EQ(f.getShownTrialDrvDlgCount(), 0);
  EXPECT_EQ(f.HideAllTrialDlg(), 1);
  EXPECT_TRUE(f.stopAllTrialDrv(false));
  EXPECT_EQ(f.switchToOnlineIfNeed(), 0);
  EXPECT_EQ(f.IsShownAmpSetupDlgs(), 0);
  EXPECT_EQ(f.CloseAmpSetupDlgs(), 1);
  EXPECT_FALSE(f.SetPlanixLinkageFileName("x"));
  EXPECT_EQ(f.ProsessAmpDataLoad(), 0);
}

// The commands of the document windows are ready, with those of the
// historical trace, the editors and the station search.
TEST_F(MainFrameTest, TheDocumentWindowsCommandsAreReady) {
  Create();
  for (fw::UINT id : {motiq::ID_MON1_REALTIME, motiq::ID_MON1_DETAIL, motiq::ID_MENU_MON2, motiq::ID_OBJECT_MONITOR,
                      motiq::ID_CREATE_DGN_NOMOVE, motiq::ID_TRIAL_FINETUNE, motiq::ID_TOOL_CAPACITY,
                      motiq::ID_MON1_HISTORICAL, motiq::ID_CREATE_SDP, motiq::ID_CREATE_PLD, motiq::ID_SETUP_AMPSEARCH})
    EXPECT_TRUE(V9::CMainFrame::CommandReady(id)) << id;
}

TEST_F(MainFrameTest, TheParameterInformationWindowIsMadeOnceHiddenShownOnCommandAndKeepsItsPlace) {
  Write("Motiq.INI", "[PrmNewInfo]\nWndX=40\nWndY=60\nWndW=300\nWndH=200\n");
  V9::CMainFrame& f = Create();
  CPrmNewInfoDlg* dlg = CPrmNewInfoDlg::Current();
  ASSERT_NE(dlg, nullptr);  // made by the creation
  EXPECT_EQ(f.getPrmNewInfoDlg(), dlg);
  EXPECT_FALSE(dlg->IsWindowVisible());
  EXPECT_EQ(dlg->GetWindowRect(), fw::CRect(40, 60, 340, 260));
  fw::CCmdUI ui = Update(32869, &V9::CMainFrame::OnUpdateViewInfo);
  EXPECT_FALSE(*ui.enabled);  // hidden, and no parameter window is active
  EXPECT_EQ(*ui.check, 0);
  f.OnViewInfo();
  EXPECT_TRUE(dlg->IsWindowVisible());
  ui = Update(32869, &V9::CMainFrame::OnUpdateViewInfo);
  EXPECT_TRUE(*ui.enabled);
  EXPECT_EQ(*ui.check, 1);
  // Closing the frame keeps the window's place.
  dlg->MoveWindow(70, 80, 260, 140);
  EXPECT_EQ(f.OnClose(), 0);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndX", 0), 70);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndY", 0), 80);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndW", 0), 260);
  EXPECT_EQ(srvUieIniIntGet("PrmNewInfo", "WndH", 0), 140);
  main_.reset();
  EXPECT_EQ(CPrmNewInfoDlg::Current(), nullptr);
}

TEST_F(MainFrameTest, WindowKindsOpenAndEnableWhileNoneIsOpen) {
  V9::CMainFrame& f = Create();
  EXPECT_TRUE(*Update(32807, &V9::CMainFrame::OnUpdateTrialFineTune).enabled);
  f.OnTrialFineTune();
  EXPECT_FALSE(*Update(32807, &V9::CMainFrame::OnUpdateTrialFineTune).enabled);
  EXPECT_EQ(f.isFinetuningOpened(), 1);
  EXPECT_EQ(f.isOthersOpened(), 0);  // fine tuning is none of the others
  f.OnCreateDgnNomove();
  EXPECT_EQ(f.isOthersOpened(), 1);
  // The monitor window opens once; the command again finds it.
  f.OnMenuMon2();
  f.OnMenuMon2();
  EXPECT_EQ(V9::theApp.getDocTemplate(".MN2")->GetDocuments().size(), 1u);
  // The servo analysis is a single window: a second request is refused with a warning.
  f.OnToolCapacity();
  f.OnToolCapacity();
  EXPECT_EQ(V9::theApp.getDocTemplate(".V9B")->GetDocuments().size(), 1u);
  ASSERT_FALSE(Backend().Boxes().empty());
  EXPECT_EQ(Backend().Boxes().back().text, "この画面を同時に２画面開くことはできません。");
  EXPECT_EQ(f.isSanaViewOpened(), 1);
  EXPECT_EQ(f.isSanaOthersOpened(), 0);
  // Both trace commands show the one trace window.
  f.OnMenuMon1Historical();
  f.OnMenuMon1Realtime();
  ASSERT_EQ(V9::theApp.getDocTemplate("")->GetDocuments().size(), 1u);
  auto* trace = dynamic_cast<CTraceDoc*>(V9::theApp.getDocTemplate("")->GetDocuments().front());
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->GetTraceType(), TRACE_TYPE_REALTIME);
}

TEST_F(MainFrameTest, OutsideToolsByTheirRegistryEntries) {
  V9::CMainFrame& f = Create();
  EXPECT_EQ(f.StartOfSelectedApplication(32800), -1);
  EXPECT_TRUE(Backend().Boxes().empty());
  // The build's registry names programs that are not installed here.
  ASSERT_TRUE(win::RegistryWriteString(
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vizarozi.exe", "", Path("nothing/Vizarozi")));
  EXPECT_EQ(f.StartOfSelectedApplication(32858), -2);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_NE(Backend().Boxes()[0].text.find(Path("nothing/Vizarozi")), std::string::npos) << Backend().Boxes()[0].text;
  ASSERT_TRUE(win::RegistryWriteString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dravik.exe", "", ""));
  EXPECT_EQ(f.StartOfSelectedApplication(32874), -1);
  EXPECT_EQ(Backend().Boxes().back().text, "診断プログラムを起動できませんでした。");
}

// The fault: every tool started a safety loader, which then talked through
// whichever tool served the channel, and every tool refused to close while
// any loader ran. A tool that does not serve the channel says so instead of
// starting one, takes the channel over when it comes free, and waits only
// for the loader it started.
TEST_F(MainFrameTest, OnlyTheToolThatServesTheChannelStartsTheSafetyLoaderAndWaitsForIt) {
  // A stand-in loader that says which tool it was started for.
  Write("Wardlok", "#!/bin/sh\necho \"$V9_WDL_TOOL\" > tool.txt\n");
  fs::permissions(root_ / "Wardlok", fs::perms::owner_all);
  auto other_tool = std::make_unique<win::NamedPipeServer>();
  ASSERT_TRUE(other_tool->Create(kWdlPipeName));
  V9::CMainFrame& f = Create();
  ASSERT_FALSE(f.WdlServer()->Serving());
  EXPECT_EQ(Update(motiq::ID_RUN_WDL, &V9::CMainFrame::OnUpdateWDL).enabled, true);
  f.OnRunWDL();
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text,
            "安全ローダの通信は他のServobench for Vantor Servo Systemが使用中です。\n"
            "他のServobench for Vantor Servo Systemを終了してから再度実行してください。");
  EXPECT_FALSE(f.WdlServer()->LoaderStarted());
  {
    // The other tool's loader: one per user, so none is started meanwhile,
    // but it is not this tool's to wait for.
    win::NamedMutex others_loader(V9::kWardlokMutex);
    EXPECT_EQ(Update(motiq::ID_RUN_WDL, &V9::CMainFrame::OnUpdateWDL).enabled, false);
    EXPECT_EQ(f.isWardlokRunning(), 0);
    EXPECT_EQ(f.ShowMessageWardlokRunning(), 0);
    EXPECT_EQ(f.isOthersOpened(), 0);
    EXPECT_EQ(f.OnClose(), 0);
    EXPECT_EQ(Backend().Boxes().size(), 1u);
  }
  other_tool.reset();  // the other tool ends: the channel is this one's
  for (int i = 0; i < 4000 && !f.WdlServer()->Serving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(f.WdlServer()->Serving());
  f.OnRunWDL();
  std::string tool;
  for (int i = 0; i < 4000 && (tool = Read("tool.txt")).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(tool, std::to_string(::getpid()) + "\n");
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  // Its own loader runs: the tool stays open.
  win::NamedMutex own_loader(V9::kWardlokMutex);
  EXPECT_EQ(f.isWardlokRunning(), 1);
  EXPECT_EQ(f.OnClose(), 1);
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, "安全ローダを実行中です。\n安全ローダを先に終了してください。");
}

TEST_F(MainFrameTest, HelpWithoutItsFileSaysWhereItWasLookedFor) {
  V9::CMainFrame& f = Create();
  f.WinHelpA(0, fw::HELP_INDEX);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text,
            "Not Exist Html Help File\n\n   File Path [ " + Path("V9_BENCH.chm") + " ]");
  EXPECT_EQ(host_.m_pszHelpFilePath, "V9_BENCH.chm");
}

TEST_F(MainFrameTest, TheFileNamedInTheSettingsOpens) {
  V9::CMainFrame& f = Create();
  // An empty trace: the header and an empty comment.
  TRACE_FILE_HEADER header{};
  Write("t.V9R", std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(4, '\0'));
  Write("Motiq.INI", "[Motiq]\nOpenFile=" + Path("t.V9R") + "\n");
  // The shell's application opens it (here the stand-in, which asks the plug-in first).
  EXPECT_EQ(f.FileOpenMessage(), 0);
  EXPECT_EQ(V9::theApp.getDocTemplate(".V9R")->GetDocuments().size(), 1u);
}

TEST_F(MainFrameTest, TheConnectionCheckOnTheFramesTimerAndItsCommand) {
  emu::Amplifier& amp = emu::InProcessAmplifier();
  amp.Reset();
  const auto status_reads = [&] {
    int n = 0;
    for (const emu::Bytes& r : amp.Requests()) n += r.size() >= 20 && r[10] == 0x53 && r[16] == 0x0B;
    return n;
  };
  Write("Motiq.INI", "[Amp]\nConnectionCheck=1\n");
  Write("V9_SERVO.CON", "SERVO,1\n1\nheader\n001,0,press\n");
  // A time-out a loaded machine keeps (the record's default is 2 ms).
  Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n");
  V9::CMainFrame& f = Create();
  fw::CCmdUI ui = Update(motiq::ID_SETUP_CONCHK, &V9::CMainFrame::OnUpdateSetupConchk);
  EXPECT_EQ(ui.check, 1);
  EXPECT_EQ(ui.enabled, true);
  // A tick polls the amplifier once the user has been idle; the application's
  // idle call after other messages pushes the poll away, not after the alarm timer's.
  EXPECT_EQ(f.OnTimer(218), 0);
  EXPECT_EQ(status_reads(), 1);
  V9::theApp.OnIdle(0);  // after the tick: not the user
  V9::theApp.OnIdle(0);  // after another message
  f.OnTimer(218);
  EXPECT_EQ(status_reads(), 1);
  session_->clock().Advance(static_cast<std::uint64_t>(theOncConnectionCheck.IdleThreshold()));
  f.OnTimer(219);
  V9::theApp.OnIdle(0);
  f.OnTimer(218);
  EXPECT_EQ(status_reads(), 2);
  // An amplifier known to be offline is switched back online on the way out.
  amp.UpdateState([](emu::AmpState& s) { emu::GoOffline(s); });
  ASSERT_EQ(theOncManager.ReadOnlineState(), 0);
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_EQ(f.switchToOnlineIfNeed(), 0);
  EXPECT_FALSE(amp.State().Offline());
  EXPECT_EQ(Backend().Boxes().back().text, "ONLINEに切り換えます。");
  // The command switches it off, with the warning.
  f.OnSetupConchk();
  EXPECT_EQ(Update(motiq::ID_SETUP_CONCHK, &V9::CMainFrame::OnUpdateSetupConchk).check, 0);
  EXPECT_NE(Read("Motiq.INI").find("ConnectionCheck=0"), std::string::npos);
  EXPECT_NE(Backend().Boxes().back().text.find("接続チェックを行わない設定が選択されました。"), std::string::npos);
  amp.Reset();
}

}  // namespace

// ---- Window creation, upload, the system condition, help and background ----------------

class FrameCommandsTest : public MainFrameTest {
 protected:
  void SetUp() override {
    MainFrameTest::SetUp();
    amp_ = &emu::InProcessAmplifier();
    amp_->Reset();
    // Row 0 (the third line) is the direct connection's, which a USB link reads from.
    Write("V9_SERVO.CON", "SERVO,1\n1\n000,0,direct\n001,0,press\n");
    Write("Motiq.INI", "[Motiq]\nEQX=1\n");
  }
  void TearDown() override {
    amp_->Reset();
    MainFrameTest::TearDown();
  }
  // A setup file of model kind `kind` whose tool-start flag (line 12) is set;
  // the tool's connection text is the direct link's.
  void Setup(const char* kind) {
    Write("V9_SERVO.SET", std::string("SERVO\ncaption\n") + kind +
                              ", COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\nKTUSB 0\n0\n1\n");
  }
  // Queues the answers to the dialogs that come up, in order; records which came.
  void Answer(std::vector<std::function<void(fw::CWnd&)>> steps) {
    for (auto& step : steps)
      Backend().OnModal([this, step](fw::CWnd& d) {
        shown_.push_back(static_cast<int>(static_cast<fw::CDialog&>(d).m_nIDTemplate));
        step(d);
      });
  }
  static std::function<void(fw::CWnd&)> Click(int id) {
    return [id](fw::CWnd& d) { fw::input::Click(&d, id); };
  }
  static std::function<void(fw::CWnd&)> Clicks(int first, int then) {
    return [first, then](fw::CWnd& d) {
      fw::input::Click(&d, first);
      fw::input::Click(&d, then);
    };
  }
  // A transfer dialog waited out to its end.
  std::function<void(fw::CWnd&)> Transfer() {
    return [this](fw::CWnd& d) {
      auto& dlg = static_cast<fw::CDialog&>(d);
      EXPECT_TRUE(session_->PumpUntil([&] {
        session_->RunFor(400);
        return !dlg.ContinueModal();
      }));
    };
  }
  // The new-document list: the item of kind `index`, then OK.
  static std::function<void(fw::CWnd&)> Kind(int index) {
    return [index](fw::CWnd& d) {
      auto* list = static_cast<fw::CListCtrl*>(d.GetDlgItem(mqd9::IDC_FILENEW_LIST));
      for (int i = 0; i < list->GetItemCount(); ++i)
        if (static_cast<int>(list->GetItemData(i)) == index) fw::input::ClickListItem(list, i);
      fw::input::Click(&d, fw::IDOK);
    };
  }
  // The extensions of the windows open now.
  std::vector<std::string> Open() const {
    std::vector<std::string> out;
    for (fw::CDocTemplate* t : host_.GetDocTemplates())
      for (std::size_t i = 0; i < t->GetDocuments().size(); ++i) out.push_back(t->GetDocString(fw::CDocTemplate::filterExt));
    return out;
  }

  emu::Amplifier* amp_ = nullptr;
  std::vector<int> shown_;
};

TEST_F(FrameCommandsTest, NewWindowsByCommandAndByTheNewDocumentList) {
  using namespace mqd9;
  struct Case {
    const char* what;
    const char* kind;
    std::function<void(V9::CMainFrame&)> command;
    std::vector<std::function<void(fw::CWnd&)>> answers;
    std::vector<int> shown;
    std::vector<std::string> open;
  };
  const auto create = [](const char* ext) { return [ext](V9::CMainFrame& f) { f.createNewWindow(ext); }; };
  const auto file_new = [](V9::CMainFrame&) { V9::theApp.OnFileNew(); };
  const std::vector<Case> cases = {
      {"new parameters", "VEL", create(".V9P"), {Clicks(IDC_FILEAMP_NEW, fw::IDOK), Click(fw::IDOK)},
       {IDD_UIE_FILE_AMP, IDD_UIE_AMP_SEL}, {".V9P"}},
      {"new positioning data of the second layout", "ROR", create(".V9L"),
       {Clicks(IDC_FILEAMP_NEW, fw::IDOK), Click(fw::IDOK)}, {IDD_UIE_FILE_AMP, IDD_UIE_AMP_SEL}, {".V9V"}},
      {"new positioning data of the first layout", "VEL", create(".V9L"),
       {Clicks(IDC_FILEAMP_NEW, fw::IDOK), Clicks(IDC_AMPSEL_TX, fw::IDOK)}, {IDD_UIE_FILE_AMP, IDD_UIE_AMP_SEL},
       {".V9L"}},
      {"the type cancelled", "VEL", create(".V9P"), {Clicks(IDC_FILEAMP_NEW, fw::IDOK), Click(fw::IDCANCEL)},
       {IDD_UIE_FILE_AMP, IDD_UIE_AMP_SEL}, {}},
      {"no type asked for .V9S, which has no window", "VEL", create(".V9S"), {Clicks(IDC_FILEAMP_NEW, fw::IDOK)},
       {IDD_UIE_FILE_AMP}, {}},
      {"the source cancelled", "VEL", create(".V9P"), {Click(fw::IDCANCEL)}, {IDD_UIE_FILE_AMP}, {}},
      {"read from the amplifier", "VEL", create(".V9P"), {Click(fw::IDOK), Transfer()}, {IDD_UIE_FILE_AMP, IDD_PROGRESS},
       {".V9P"}},
      {"list: parameters", "VEL", file_new, {Kind(0), Click(fw::IDOK)}, {IDD_UIE_FILE_NEW, IDD_UIE_AMP_SEL}, {".V9P"}},
      {"list: positioning data", "LIN", file_new, {Kind(3), Click(fw::IDOK)}, {IDD_UIE_FILE_NEW, IDD_UIE_AMP_SEL},
       {".V9V"}},
      // The trace window's container makes its two trace documents through their templates.
      {"list: the historical trace", "VEL", file_new, {Kind(5)}, {IDD_UIE_FILE_NEW}, {".V9R", ".V9H", ""}},
      {"list cancelled", "VEL", file_new, {Click(fw::IDCANCEL)}, {IDD_UIE_FILE_NEW}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Setup(c.kind);
    V9::CMainFrame& f = Create();
    shown_.clear();
    Answer(c.answers);
    c.command(f);
    EXPECT_EQ(shown_, c.shown);
    EXPECT_EQ(Open(), c.open);
    EXPECT_TRUE(Backend().Problems().empty());
    for (fw::CDocTemplate* t : host_.GetDocTemplates()) t->CloseAllDocuments(true);
    main_.reset();
  }
  EXPECT_EQ(gnUploadStation, -1);
}

TEST_F(FrameCommandsTest, TheFileChoiceOpensTheFileSelectionOfTheKind) {
  Setup("VEL");
  V9::CMainFrame& f = Create();
  std::string name;
  Backend().OnFileDialog([&](fw::CFileDialog& d) {
    name = d.GetFileNameBox();
    return fw::IDCANCEL;
  });
  Answer({Clicks(mqd9::IDC_FILEAMP_FILE, fw::IDOK)});
  f.createNewWindow(".V9P");
  EXPECT_EQ(name, Path("*.V9P"));
}

TEST_F(FrameCommandsTest, UploadOfPositioningDataFollowsTheAmplifiersLayout) {
  Setup("ROR");
  V9::CMainFrame& f = Create();
  // The emulated general-interface amplifier of model kind 0 runs the second layout.
  Answer({Transfer()});
  EXPECT_EQ(f.upload(1, ".V9L"), 0);
  EXPECT_EQ(Open(), std::vector<std::string>{".V9V"});
  EXPECT_EQ(gwCommActivity & kCommToolUpload, 0);
  EXPECT_EQ(gnUploadStation, -1);
  // The system condition went to the setup file, the tool-start flag stayed.
  SPrdSup_Data s;
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  EXPECT_EQ(s.ModelKind, 0);
  EXPECT_EQ(s.ToolStartFlag, 1);
  EXPECT_NE(Read("V9_SERVO.SET").find("\n0,4,12\r\n"), std::string::npos) << Read("V9_SERVO.SET");
  // Bit 2 of the option byte: the first layout.
  amp_->UpdateState([](emu::AmpState& st) { emu::ApplyQuirks(st, *emu::ParseQuirks("first-layout")); });
  Answer({Transfer()});
  EXPECT_EQ(f.upload(1, ".V9L"), 0);
  EXPECT_EQ(Open(), (std::vector<std::string>{".V9L", ".V9V"}));
  // No window of the kind: -20, and nothing left marked.
  EXPECT_EQ(f.upload(1, ".V9S"), -20);
  EXPECT_EQ(gwCommActivity & kCommToolUpload, 0);
  EXPECT_EQ(gnUploadStation, -1);
  // Another upload running: none started here.
  gnUploadStation = 3;
  EXPECT_EQ(f.upload(1, ".V9P"), -20);
  gnUploadStation = -1;
  EXPECT_TRUE(Backend().Problems().empty()) << "each upload's transfer ran to its end";
}

TEST_F(FrameCommandsTest, ASystemConditionThatFailsIsShownAndLeavesTheSetupFile) {
  Setup("ROR");
  V9::CMainFrame& f = Create();
  amp_->SetFault(*emu::ParseFault("end-code:50"));
  const std::string before = Read("V9_SERVO.SET");
  EXPECT_EQ(f.checkSysCondition(nullptr), -1);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, "通信異常が発生しています。");
  EXPECT_EQ(Backend().Boxes()[0].type & 0xF0u, static_cast<fw::UINT>(fw::MB_ICONINFORMATION));
  EXPECT_EQ(Read("V9_SERVO.SET"), before);
  EXPECT_FALSE(f.port_open());
  // The upload that needed it ends quietly after the message.
  EXPECT_EQ(f.upload(1, ".V9L"), 0);
  EXPECT_TRUE(Open().empty());
  EXPECT_EQ(gwCommActivity & kCommToolUpload, 0);
}

TEST_F(FrameCommandsTest, TheHelpFileOpensInTheViewerWhenItIsThere) {
  V9::CMainFrame& f = Create();
  Write("V9_BENCH.chm", "help");
  f.WinHelpA(0, fw::HELP_INDEX);
  EXPECT_TRUE(Backend().Boxes().empty());
  ASSERT_EQ(Backend().HelpRequests().size(), 1u);
  EXPECT_EQ(Backend().HelpRequests()[0].first, Path("V9_BENCH.chm"));
}

TEST_F(FrameCommandsTest, TheBackgroundIsTiledOverTheDocumentArea) {
  V9::CMainFrame& f = Create();
  f.modifyBackGround();
  fw::CWnd* client = frame_->GetMDIClient();  // the window's object now
  ASSERT_NE(client, nullptr);
  client->MoveWindow(fw::CRect(0, 0, 100, 70));
  const fw::PaintResult painted = fw::PaintWindow(client);
  int tiles = 0;
  for (const fw::DrawOp& op : painted.ops)
    if (op.kind == fw::DrawKind::kBitmap && op.bitmap && op.bitmap->resource_id == mqd9::IDB_FRAME_BACKGROUND) ++tiles;
  // 32 x 32 tiles from the corner over the area inside the edge (96 x 66).
  const fw::CRect area = client->GetClientRect();
  EXPECT_EQ(area.Width(), 96);
  EXPECT_EQ(tiles, 3 * 3);
}
