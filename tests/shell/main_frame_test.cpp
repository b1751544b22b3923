// The plug-in's frame object on a stand-in of the shell's frame.
#include "emulator/amplifier.h"
#include "platform/fw/cmdtarget.h"
#include "platform/fw/doctemplate.h"
#include "platform/loader/commands.h"
#include "platform/win/registry.h"
#include "shell/main_frame.h"
#include "shell/onc/onc_manager.h"
#include "shell_fixture.h"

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
}

TEST_F(MainFrameTest, CommandsWhoseWindowsComeLaterAreDisabled) {
  V9::CMainFrame& f = Create();
  EXPECT_FALSE(*Update(32789, &V9::CMainFrame::OnUpdateTrialDrvDlg).enabled);
  EXPECT_FALSE(*Update(32790, &V9::CMainFrame::OnUpdateTrialDrvDlg).enabled);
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
  Write("t.V9R", "trace");
  Write("Motiq.INI", "[Motiq]\nOpenFile=" + Path("t.V9R") + "\n");
  // The shell's application opens it (here the stand-in, which asks its templates).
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
