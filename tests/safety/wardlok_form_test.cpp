// The safety loader's form with its amplifier operations, through the
// plug-in's real relay to the emulated amplifier: the enable and guard
// tables, the start-up read, the login, the editor of the setting column,
// Change with its read-back, Save with its re-read and log, the relay's
// faults (each ends the program without a question), the guard's refusal,
// the import and the layout.
#include "safety/wardlok_view.h"

#include "emulator/amplifier.h"
#include "emulator/faults.h"
#include "link/amplifier/link_reset.h"
#include "platform/fw/dc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/input.h"
#include "platform/fw/messages.h"
#include "platform/ocx/grid.h"
#include "platform/qli/qli.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "platform/win/resource.h"
#include "resources/mqd9/ids.h"
#include "resources/wdl/ids.h"
#include "safety/main_frame.h"
#include "safety/maintenance_code.h"
#include "safety/messages.h"
#include "safety/wardlok_app.h"
#include "safety/wardlok_doc.h"
#include "shell/wdl_com_server.h"
#include "uikit/progress_dlg.h"
#include "tests/safety/relay_fixture.h"

namespace {

class WardlokFormTest : public SafetyRelayTest {
 protected:
  void SetUp() override {
    SafetyTest::SetUp();
    fs::copy_file(fs::path(v9test::BinDir()) / "RSC/V9_SFP000411.tbl", root_ / "RSC/V9_SFP000411.tbl");
    ocx::RegisterGridControl();
    ASSERT_NO_FATAL_FAILURE(StartRelayAndApp());
    previous_thread_ = fw::AfxGetThread();
    fw::AfxSetThread(app_.get());
  }
  void TearDown() override {
    if (app_ && app_->m_pMainWnd) app_->m_pMainWnd->DestroyWindow();
    fw::AfxSetThread(previous_thread_);
    StopRelayAndApp();
    SafetyTest::TearDown();
  }

  // The next progress dialog runs until it closes by itself.
  void ExpectProgress() {
    Backend().OnModal(wdl::IDD_PROGRESS, [this](fw::CWnd& d) {
      ++progress_runs_;
      auto& dlg = static_cast<fw::CDialog&>(d);
      const fw::CWnd* cancel = d.GetDlgItem(fw::IDCANCEL);
      EXPECT_TRUE(cancel && (cancel->GetStyle() & fw::WS_VISIBLE) == 0);  // a transfer cannot be cancelled
      EXPECT_TRUE(Session().PumpUntil([&] {
        Session().RunFor(400);
        return !dlg.ContinueModal();
      }));
    });
  }
  // The window as the program makes it; the start-up read runs (`read`).
  CWardlokView* Open(bool read = true) {
    app_->AddDocTemplate(new fw::CSingleDocTemplate(wdl::IDR_MAINFRAME, FW_RUNTIME_CLASS(CWardlokDoc),
                                                    FW_RUNTIME_CLASS(CMainFrame), FW_RUNTIME_CLASS(CWardlokView)));
    if (read) ExpectProgress();
    app_->OnFileNew();
    auto* frame = dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
    if (!frame) return nullptr;
    frame_ = frame;
    auto* view = dynamic_cast<CWardlokView*>(frame->m_wndSplitter.GetPane(0, 0));
    if (read) Session().Pump();
    return view;
  }
  CWardlokView* LoggedIn() {
    CWardlokView* view = Open();
    if (!view) return nullptr;
    Login(view, "1234");
    return view;
  }
  void Login(CWardlokView* view, const std::string& password) {
    view->m_edtPassword.SetWindowText(password);
    fw::input::SetFocus(&view->m_edtPassword);
    fw::input::Key(fw::VK_RETURN);
    Session().Pump();
  }
  // An edit of entry `name`'s setting as a user types it.
  void Edit(CWardlokView* view, const std::string& name, const std::string& text) {
    const SfParamEntry e = Entry(view, name);
    view->m_grdSettings.SetRow(e.gridRow);
    fw::input::SetFocus(&view->m_grdSettings);
    fw::input::Key(static_cast<fw::UINT>(text[0]));
    fw::input::Type(text.substr(1));
    fw::input::Key(fw::VK_RETURN);
    Session().Pump();
  }
  static SfParamEntry Entry(CWardlokView* view, const std::string& name) {
    const int i = view->GetDocument()->FindEntryByName(name);
    return i < 0 ? SfParamEntry{} : view->GetDocument()->GetEntries()[static_cast<std::size_t>(i)];
  }
  static int State(CWardlokView* view) { return view->GetDocument()->uiState; }
  bool HasBox(int id) {
    for (const auto& box : Backend().Boxes())
      if (box.text == SplitWardlokMessage(id).box) return true;
    return false;
  }
  std::string StatusText() { return frame_ ? frame_->m_wndStatusBar.GetPaneText(0) : std::string(); }
  // The program ended as a failure ends it: the window gone, no exit question.
  void ExpectAborted() {
    Session().Pump();
    EXPECT_FALSE(HasBox(wdl::IDS_DOC_DISCARD_ASK));
    EXPECT_FALSE(HasBox(wdl::IDS_DOC_EXIT_ASK));
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    frame_ = nullptr;
  }
  bool Alive() const { return app_->m_pMainWnd != nullptr; }

  fw::CWinThread* previous_thread_ = nullptr;
  CMainFrame* frame_ = nullptr;
  int progress_runs_ = 0;
};

TEST_F(WardlokFormTest, TheEnableTableAndTheCommandGuardByState) {
  CWardlokView* view = Open(false);
  ASSERT_NE(view, nullptr);
  // Every control disabled before the first read; Exit always enabled.
  for (int id : CWardlokView::kStateControls) EXPECT_FALSE(view->GetDlgItem(id)->IsWindowEnabled()) << id;
  EXPECT_TRUE(view->GetDlgItem(wdl::IDC_FORM_EXIT)->IsWindowEnabled());
  struct Row {
    int id;
    const char* states;  // enabled in states 0-5
  };
  const Row rows[] = {{wdl::IDC_FORM_IMPORT, "001110"},         {wdl::IDC_FORM_EXPORT, "001111"},
                      {wdl::IDC_FORM_BASIC_SETTINGS, "011110"}, {wdl::IDC_FORM_PASSWORD, "010000"},
                      {wdl::IDC_FORM_SETTINGS_GRID, "001110"},  {wdl::IDC_FORM_CONFIRM1_GRID, "000000"},
                      {wdl::IDC_FORM_CONFIRM2_GRID, "000000"},  {wdl::IDC_FORM_READ, "001110"},
                      {wdl::IDC_FORM_CHANGE, "001000"},         {wdl::IDC_FORM_SAVE, "000010"},
                      {wdl::IDC_FORM_EXIT, "111111"}};
  for (int state = 0; state <= 5; ++state) {
    view->SetUiState(state);
    for (const Row& r : rows)
      EXPECT_EQ(view->GetDlgItem(r.id)->IsWindowEnabled(), r.states[state] == '1') << r.id << " state " << state;
  }
  // The guard: each exchange in each state, in order (the phase carries on within a state).
  struct Ask {
    int state;
    std::uint8_t command, b;
    bool allowed;
    int phase;  // exchangePhase after it
  };
  const Ask asks[] = {
      {0, kWdlRead, 1, true, 0},        {0, kWdlWrite, 0, false, 0},      {0, kWdlRead, 0, false, 0},
      {1, kWdlWrite, 0, true, 0},       {1, kWdlRead, 1, false, 0},       {1, kWdlWrite, 1, false, 0},
      {2, kWdlRead, 1, true, 0},        {2, kWdlWrite, 1, true, 1},       {2, kWdlWrite, 1, true, 1},
      {2, kWdlReadBack, 1, true, 2},    {2, kWdlWrite, 1, false, 2},      {2, kWdlStore, 0, false, 2},
      {3, kWdlRead, 1, true, 0},        {3, kWdlWrite, 1, false, 0},      {3, kWdlReadBack, 1, false, 0},
      {4, kWdlStore, 0, true, 1},       {4, kWdlRead, 1, true, 1},        {4, kWdlWrite, 1, false, 1},
      {5, kWdlRead, 1, false, 0},       {5, kWdlWrite, 0, false, 0},      {5, kWdlStore, 0, false, 0},
      {5, kWdlReadBack, 1, false, 0},
  };
  int state = -1;
  for (const Ask& a : asks) {
    if (a.state != state) view->SetUiState(state = a.state);  // a new state starts the phase at 0
    EXPECT_EQ(view->IsCommandAllowed(a.command, a.b), a.allowed) << "state " << a.state << " command " << int(a.command);
    EXPECT_EQ(view->exchangePhase.load(), a.phase) << "state " << a.state << " command " << int(a.command);
  }
  // The message split: "|" alone shows nothing, a text without one no status.
  EXPECT_TRUE(SplitWardlokMessage(wdl::IDS_AMP_WRITE_MISMATCH).box.empty());
  EXPECT_FALSE(SplitWardlokMessage(wdl::IDS_AMP_SAVED).box.empty());
  EXPECT_FALSE(SplitWardlokMessage(wdl::IDS_AMP_SAVED).status.empty());
  EXPECT_TRUE(SplitWardlokMessage(wdl::IDS_PIPE_LINK_FAULT).status.empty());
  EXPECT_NE(CWardlokView::BuildFileFilter().find("(*.CVS)|*.CSV||"), std::string::npos);
}

// The start-up read runs on the shared job runner: the read's clip of the
// program folder, no Cancel while it runs nor after, and the completion in
// the loader's own texts, whose numbers are not the plug-in's.
TEST_F(WardlokFormTest, TheTransfersDialogPlaysItsClipAndCompletesInTheLoadersTexts) {
  app_->AddDocTemplate(new fw::CSingleDocTemplate(wdl::IDR_MAINFRAME, FW_RUNTIME_CLASS(CWardlokDoc),
                                                  FW_RUNTIME_CLASS(CMainFrame), FW_RUNTIME_CLASS(CWardlokView)));
  bool completed = false;
  Backend().OnModal(wdl::IDD_PROGRESS, [&](fw::CWnd& d) {
    auto& dlg = static_cast<CUieProgressDlg&>(d);
    EXPECT_EQ(dlg.m_strAnimation, win::PathJoin(win::ProgramFolder(), "amp2pc.avi"));
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(100);
      return dlg.m_nState != kUieProgressRunning;
    }));
    completed = dlg.m_nState == kUieProgressCompleted;
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_PROGRESS_TEXT), fw::LoadString(wdl::IDS_PROGRESS_DONE));
    const fw::CWnd* cancel = d.GetDlgItem(fw::IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetWindowText(), fw::LoadString(wdl::IDS_PROGRESS_CLOSE));
    EXPECT_EQ(cancel->GetStyle() & fw::WS_VISIBLE, 0u);
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
  });
  app_->OnFileNew();
  Session().Pump();
  EXPECT_TRUE(completed);
  frame_ = dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  ASSERT_NE(frame_, nullptr);
  EXPECT_EQ(State(dynamic_cast<CWardlokView*>(frame_->m_wndSplitter.GetPane(0, 0))), 1);
}

TEST_F(WardlokFormTest, TheStartUpReadFillsTheCurrentColumnThenTheLoginDecides) {
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.stored[5] = 1234; });
  CWardlokView* view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(progress_runs_, 1);
  EXPECT_EQ(State(view), 1);
  const SfParamEntry sf05 = Entry(view, "SF05");
  EXPECT_EQ(sf05.current, "1234");
  EXPECT_EQ(view->m_grdSettings.GetTextMatrix(sf05.gridRow, 3), "1234");
  EXPECT_EQ(Entry(view, "SF03").current, "1.00");
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(Store().requests, view->GetDocument()->EntryCount());
  // The password edit shows stars only and takes four digits.
  EXPECT_EQ(view->m_edtPassword.GetPasswordChar(), '*');

  Login(view, "123");  // three digits: nothing is sent
  EXPECT_TRUE(HasBox(wdl::IDS_BASIC_PASSWORD_FORMAT));
  EXPECT_EQ(Store().requests, view->GetDocument()->EntryCount());
  Login(view, "9876");  // wrong: the form stays, another try is possible
  EXPECT_TRUE(HasBox(wdl::IDS_AMP_WRONG_PASSWORD));
  EXPECT_EQ(StatusText(), SplitWardlokMessage(wdl::IDS_AMP_WRONG_PASSWORD).status);
  EXPECT_EQ(State(view), 1);
  EXPECT_TRUE(view->m_edtPassword.IsWindowEnabled());
  Login(view, "1234");
  EXPECT_EQ(State(view), 3);
  EXPECT_EQ(view->loggedIn, 1);
  EXPECT_EQ(Entry(view, "SF05").setting, "1234");
  EXPECT_FALSE(view->GetDlgItem(wdl::IDC_FORM_CHANGE)->IsWindowEnabled());
  EXPECT_EQ(view->m_grdSettings.GetRow(), 2);
  // The password is in no log line.
  EXPECT_EQ(LogText().find("1234"), std::string::npos);
  EXPECT_EQ(LogText().find("9876"), std::string::npos);
}

TEST_F(WardlokFormTest, TheSettingColumnsEditorTakesDigitsNormalisesAndKeepsTheColumn) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(State(view), 3);
  CEditableGrid& grid = view->m_grdSettings;
  const SfParamEntry sf03 = Entry(view, "SF03");  // two decimals
  grid.SetRow(sf03.gridRow);
  EXPECT_EQ(view->selectedRow, sf03.gridRow);
  fw::input::SetFocus(&grid);
  // A letter starts nothing; the arrows keep the setting column.
  fw::input::Key('A');
  EXPECT_FALSE(grid.m_bEditing);
  fw::input::Key(fw::VK_LEFT);
  fw::input::Key(fw::VK_RIGHT);
  EXPECT_EQ(grid.GetCol(), CWardlokView::kSettingColumn);
  // A digit opens the editor with that digit, the caret after it.
  fw::input::Key('7');
  ASSERT_TRUE(grid.m_bEditing);
  EXPECT_EQ(view->m_edtCell.GetWindowText(), "7");
  int start = -1, end = -1;
  view->m_edtCell.GetSel(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(view->m_edtCell.m_nMaxDecimals, 2u);
  fw::input::Key(fw::VK_ESCAPE);  // cancelled: nothing changes
  EXPECT_FALSE(grid.m_bEditing);
  EXPECT_EQ(Entry(view, "SF03").setting, "1.00");
  EXPECT_EQ(State(view), 3);

  Edit(view, "SF03", "1.5");
  EXPECT_EQ(Entry(view, "SF03").setting, "1.50");
  EXPECT_EQ(grid.GetTextMatrix(sf03.gridRow, CWardlokView::kSettingColumn), "1.50");
  EXPECT_EQ(State(view), 2);
  EXPECT_TRUE(view->GetDlgItem(wdl::IDC_FORM_CHANGE)->IsWindowEnabled());
  // Out of its range: flagged, the rule's text in the status bar, state 3.
  Edit(view, "SF03", "99");
  EXPECT_EQ(Entry(view, "SF03").error, 1);
  EXPECT_EQ(StatusText(), SplitWardlokMessage(wdl::IDS_RULE_OUT_OF_RANGE).status);
  EXPECT_EQ(State(view), 3);
  Edit(view, "SF03", "2");
  EXPECT_EQ(Entry(view, "SF03").setting, "2.00");
  EXPECT_EQ(State(view), 2);
  // Read: the amplifier's values again, the settings kept.
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.stored[5] = 4000; });
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_READ);
  Session().Pump();
  EXPECT_EQ(Entry(view, "SF05").current, "4000");
  EXPECT_EQ(Entry(view, "SF05").setting, "3000");
  EXPECT_EQ(Entry(view, "SF03").setting, "2.00");
  EXPECT_EQ(State(view), 2);
}

TEST_F(WardlokFormTest, ANewPasswordFromTheBasicSettingsAsksForANewLogin) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& d) {
    fw::CWnd* edit = d.GetDlgItem(wdl::IDC_BASIC_NEW_PASSWORD);
    EXPECT_EQ(static_cast<fw::CEdit*>(edit)->GetPasswordChar(), '*');
    fw::input::Type(edit, "4321");
    fw::input::Click(&d, fw::IDOK);
  });
  fw::input::Click(view, wdl::IDC_FORM_BASIC_SETTINGS);
  Session().Pump();
  EXPECT_EQ(Store().password, 0x4321);  // written and stored, past the form's guard
  EXPECT_EQ(State(view), 1);
  for (int id : CWardlokView::kStateControls)
    EXPECT_EQ(view->GetDlgItem(id)->IsWindowEnabled(),
              id == wdl::IDC_FORM_PASSWORD || id == wdl::IDC_FORM_BASIC_SETTINGS)
        << id;
  EXPECT_EQ(view->sender.callback, &CWardlokView::OnCommandExchanged);  // the guard is back
  Login(view, "4321");
  EXPECT_EQ(State(view), 3);
  EXPECT_EQ(LogText().find("4321"), std::string::npos);
}

TEST_F(WardlokFormTest, ChangeWritesTheChangedSettingsReadsAllBackAndSaveStoresLogsAndRereads) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  Edit(view, "SF05", "2500");
  Edit(view, "SF03", "2.25");
  ASSERT_EQ(State(view), 2);
  const std::uint32_t before = Store().requests;
  const std::uint32_t n = static_cast<std::uint32_t>(view->GetDocument()->EntryCount());
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_CHANGE);
  Session().Pump();
  EXPECT_EQ(Store().requests - before, 2 + n);  // two writes, every entry read back
  EXPECT_EQ(Store().written, (std::map<std::uint8_t, std::uint32_t>{{3, 225}, {5, 2500}}));
  EXPECT_EQ(State(view), 4);
  EXPECT_EQ(Entry(view, "SF05").confirm1, "2500");
  EXPECT_EQ(Entry(view, "SF01").confirm1, "1");
  EXPECT_TRUE(view->GetDlgItem(wdl::IDC_FORM_SAVE)->IsWindowEnabled());

  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_SAVE);
  Session().Pump();
  EXPECT_TRUE(Store().written.empty());
  EXPECT_EQ(Store().stored.at(5), 2500u);
  EXPECT_EQ(State(view), 5);
  EXPECT_EQ(Entry(view, "SF05").confirm2, "2500");
  EXPECT_TRUE(HasBox(wdl::IDS_AMP_SAVED));
  EXPECT_EQ(StatusText(), SplitWardlokMessage(wdl::IDS_AMP_SAVED).status);
  // One line a parameter: its number, the value before and the setting.
  const std::string log = LogText();
  EXPECT_NE(log.find("\tSF05\t3000\t2500\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tSF03\t1.00\t2.25\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tSF01\t1\t1\r\n"), std::string::npos) << log;
  // Saved: every command refused, Exit still there.
  for (int id : CWardlokView::kStateControls)
    if (id != wdl::IDC_FORM_EXPORT) {
      EXPECT_FALSE(view->GetDlgItem(id)->IsWindowEnabled()) << id;
    }
}

TEST_F(WardlokFormTest, AReadBackOrAReReadThatDiffersFlagsTheEntryAndNeverSaysSaved) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  // The amplifier takes the value as one more than asked: Change flags it.
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.fault = emu::SafetyFault::kSkewWrite; });
  Edit(view, "SF05", "2500");
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_CHANGE);
  Session().Pump();
  EXPECT_EQ(Entry(view, "SF05").confirm1, "2501");
  EXPECT_EQ(Entry(view, "SF05").mismatch, 1);
  EXPECT_EQ(State(view), 3);
  EXPECT_EQ(StatusText(), SplitWardlokMessage(wdl::IDS_AMP_WRITE_MISMATCH).status);
  EXPECT_FALSE(view->GetDlgItem(wdl::IDC_FORM_SAVE)->IsWindowEnabled());

  // Written right, then the amplifier holds another value at the store: Save flags it.
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.fault = emu::SafetyFault::kNone; });
  Edit(view, "SF05", "2400");
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_CHANGE);
  Session().Pump();
  ASSERT_EQ(State(view), 4);
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.written[5] = 2399; });
  Backend().ClearBoxes();
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_SAVE);
  Session().Pump();
  EXPECT_EQ(Entry(view, "SF05").confirm2, "2399");
  EXPECT_EQ(Entry(view, "SF05").mismatch, 1);
  EXPECT_EQ(State(view), 3);
  EXPECT_FALSE(HasBox(wdl::IDS_AMP_SAVED));
  EXPECT_TRUE(HasBox(wdl::IDS_AMP_SAVE_ERROR));
  EXPECT_EQ(StatusText(), SplitWardlokMessage(wdl::IDS_AMP_WRITE_MISMATCH).status);
}

// The fault: the current column kept the values read at the start, after a
// Save and after an initialisation had changed what the amplifier holds,
// and the next login made those stale values the settings.
TEST_F(WardlokFormTest, TheCurrentColumnShowsWhatTheAmplifierHoldsAfterAnInitialisationAndASave) {
  constexpr int kCurrentColumn = 3;
  emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.stored[5] = 2500; });
  Write("Motiq.INI", "[Motiq]\r\nScp=1\r\n");
  app_->SetProfileFile(Path("Motiq.INI"));
  Write(kMaintenanceCodeFile, "9999");
  fs::permissions(root_ / kMaintenanceCodeFile, fs::perms::owner_read | fs::perms::owner_write);
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  const int row = Entry(view, "SF05").gridRow;
  ASSERT_EQ(view->m_grdSettings.GetTextMatrix(row, kCurrentColumn), "2500");

  // The initialisation (its first preset) brings SF05 back to its initial 3000.
  Backend().OnModal(wdl::IDD_BASIC_SETTINGS, [&](fw::CWnd& d) { fw::input::Click(&d, fw::IDOK); });
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_BASIC_SETTINGS);
  Session().Pump();
  ASSERT_EQ(Store().stored.at(5), 3000u);
  EXPECT_EQ(State(view), 1);
  EXPECT_EQ(Entry(view, "SF05").current, "3000");
  EXPECT_EQ(view->m_grdSettings.GetTextMatrix(row, kCurrentColumn), "3000");
  Login(view, "1234");
  EXPECT_EQ(Entry(view, "SF05").setting, "3000");

  Edit(view, "SF05", "2600");
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_CHANGE);
  Session().Pump();
  EXPECT_EQ(Entry(view, "SF05").current, "3000");  // written, not yet in force
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_SAVE);
  Session().Pump();
  ASSERT_EQ(State(view), 5);
  EXPECT_EQ(Entry(view, "SF05").current, "2600");
  EXPECT_EQ(view->m_grdSettings.GetTextMatrix(row, kCurrentColumn), "2600");
  EXPECT_NE(LogText().find("\tSF05\t3000\t2600\r\n"), std::string::npos) << LogText();  // the value before
}

// The fault: a Save whose store did not answer as done ended the program with
// the failure's message alone; whether the amplifier held the new values the
// user could not tell. It reads what the amplifier holds and says so.
enum class StoreFault { kAnswerLost, kRefused, kRelayDown, kReReadFails, kNoPipe };
struct FailedSaveCase {
  const char* name;
  StoreFault fault;
  int failure;  // the failure's message
  int outcome;  // what the amplifier holds, in words
  bool held;    // it holds the new value (and the log says so)
};
void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class WardlokFailedSaveTest : public WardlokFormTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(WardlokFailedSaveTest, AFailedSaveSaysWhetherTheAmplifierHoldsTheNewValues) {
  const FailedSaveCase& c = GetParam();
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  Edit(view, "SF05", "2500");
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_CHANGE);
  Session().Pump();
  ASSERT_EQ(State(view), 4);
  switch (c.fault) {
    case StoreFault::kAnswerLost:
      // Carried out, but its answer refused on the way back; the next exchange is answered again.
      OnRelayWait([](std::uint32_t ms) {
        if (ms == 3000) emu::InProcessAmplifier().SetFault(*emu::ParseFault("end-code:40"));
        else if (ms == 30) emu::InProcessAmplifier().SetFault(emu::Fault{});
      });
      break;
    case StoreFault::kRefused:
      emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.fault = emu::SafetyFault::kRefuseStore; });
      break;
    case StoreFault::kRelayDown:
      emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) { s.safety.fault = emu::SafetyFault::kDrop; });
      break;
    case StoreFault::kReReadFails:
      emu::InProcessAmplifier().UpdateState([](emu::AmpState& s) {
        s.safety.fault = emu::SafetyFault::kDrop;
        s.safety.fault_after = s.safety.requests + 1;  // the store still answered
      });
      break;
    case StoreFault::kNoPipe:
      view->sender.SetWait([](std::uint32_t) {});
      server_.Stop();
      break;
  }
  Backend().ClearBoxes();
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_SAVE);
  Session().Pump();
  std::vector<std::string> boxes;
  for (const auto& box : Backend().Boxes()) boxes.push_back(box.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{SplitWardlokMessage(c.failure).box, SplitWardlokMessage(c.outcome).box}));
  EXPECT_EQ(Store().stored.at(5), c.held ? 2500u : 3000u);
  EXPECT_EQ(LogText().find("\tSF05\t3000\t2500\r\n") != std::string::npos, c.held) << LogText();
  ExpectAborted();
}

INSTANTIATE_TEST_SUITE_P(
    Saves, WardlokFailedSaveTest,
    ::testing::Values(
        FailedSaveCase{"TheStoresAnswerLost", StoreFault::kAnswerLost, wdl::IDS_PIPE_LINK_FAULT, wdl::IDS_AMP_SAVE_HELD,
                       true},
        FailedSaveCase{"ARefusedStore", StoreFault::kRefused, wdl::IDS_AMP_SAVE_ERROR, wdl::IDS_AMP_SAVE_NOT_HELD,
                       false},
        FailedSaveCase{"TheRelayDownFromTheStoreOn", StoreFault::kRelayDown, wdl::IDS_PIPE_LINK_FAULT,
                       wdl::IDS_AMP_SAVE_UNKNOWN, false},
        FailedSaveCase{"TheReReadFails", StoreFault::kReReadFails, wdl::IDS_PIPE_LINK_FAULT,
                       wdl::IDS_AMP_SAVED_UNREAD, true},
        FailedSaveCase{"NoPipe", StoreFault::kNoPipe, wdl::IDS_PIPE_LINK_FAULT, wdl::IDS_AMP_SAVE_NOT_HELD, false}),
    [](const ::testing::TestParamInfo<FailedSaveCase>& info) { return std::string(info.param.name); });

struct WardlokFaultCase {
  const char* name;
  emu::SafetyFault fault;
  int step;  // 0 the start-up read, 1 the login, 2 Change, 3 Save
  int message;
};

class WardlokFaultTest : public WardlokFormTest, public ::testing::WithParamInterface<WardlokFaultCase> {};

TEST_P(WardlokFaultTest, TheRelaysFaultShowsItsMessageAndEndsTheProgramWithoutAQuestion) {
  const WardlokFaultCase& c = GetParam();
  auto set_fault = [&] { emu::InProcessAmplifier().UpdateState([&](emu::AmpState& s) { s.safety.fault = c.fault; }); };
  if (c.step == 0) set_fault();
  CWardlokView* view = Open();
  ASSERT_NE(view, nullptr);
  if (c.step >= 1 && Alive()) {
    if (c.step == 1) set_fault();
    Login(view, "1234");
  }
  if (c.step >= 2 && Alive()) {
    Edit(view, "SF05", "2500");
    if (c.step == 2) set_fault();
    ExpectProgress();
    fw::input::Click(view, wdl::IDC_FORM_CHANGE);
    Session().Pump();
  }
  if (c.step == 3 && Alive()) {
    ASSERT_EQ(State(view), 4);
    set_fault();
    fw::input::Click(view, wdl::IDC_FORM_SAVE);
    Session().Pump();
    EXPECT_EQ(LogText().find("\tSF05\t"), std::string::npos);  // nothing saved, nothing logged
  }
  EXPECT_TRUE(HasBox(c.message));
  ExpectAborted();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WardlokFaultTest,
    ::testing::Values(
        WardlokFaultCase{"SequenceInTheStartUpRead", emu::SafetyFault::kBadSequence, 0, wdl::IDS_PIPE_RUNNING_ERROR},
        WardlokFaultCase{"CrcInTheStartUpRead", emu::SafetyFault::kBadCrc, 0, wdl::IDS_PIPE_CRC_ERROR},
        WardlokFaultCase{"DroppedInTheStartUpRead", emu::SafetyFault::kDrop, 0, wdl::IDS_PIPE_LINK_FAULT},
        WardlokFaultCase{"CrcAtTheLogin", emu::SafetyFault::kBadCrc, 1, wdl::IDS_PIPE_CRC_ERROR},
        WardlokFaultCase{"RefusedWrite", emu::SafetyFault::kRefuseWrite, 2, wdl::IDS_AMP_EXPORT_ERROR},
        WardlokFaultCase{"DroppedInChange", emu::SafetyFault::kDrop, 2, wdl::IDS_PIPE_LINK_FAULT},
        WardlokFaultCase{"RefusedStore", emu::SafetyFault::kRefuseStore, 3, wdl::IDS_AMP_SAVE_ERROR},
        WardlokFaultCase{"SequenceAtTheStore", emu::SafetyFault::kBadSequence, 3, wdl::IDS_PIPE_RUNNING_ERROR}),
    [](const ::testing::TestParamInfo<WardlokFaultCase>& info) { return std::string(info.param.name); });

TEST_F(WardlokFormTest, TheGuardRefusesAWriteAfterAReadBackWith435AndEndsTheProgram) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  Edit(view, "SF05", "2500");
  ASSERT_EQ(State(view), 2);
  // As if a read-back had come first in this state.
  ASSERT_TRUE(view->IsCommandAllowed(kWdlReadBack, 1));
  const std::uint32_t before = Store().requests;
  ExpectProgress();
  fw::input::Click(view, wdl::IDC_FORM_CHANGE);
  Session().Pump();
  EXPECT_EQ(Store().requests, before);  // the refused write never left
  EXPECT_TRUE(HasBox(wdl::IDS_FORM_PROGRAM_FAULT));
  EXPECT_FALSE(HasBox(wdl::IDS_PIPE_LINK_FAULT));
  ExpectAborted();
}

TEST_F(WardlokFormTest, AnSfdFileChosenUnderTheCsvFilterImportsAsSfdAndExitAsks) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  // An export of the settings, one of them changed in the file.
  Backend().OnFileDialog([&](fw::CFileDialog& d) {
    std::snprintf(d.m_ofn.lpstrFile, d.m_ofn.nMaxFile, "%s", Path("saved.SFD").c_str());
    d.m_ofn.nFilterIndex = 1;
    return fw::IDOK;
  });
  fw::input::Click(view, wdl::IDC_FORM_EXPORT);
  ASSERT_TRUE(fs::exists(Path("saved.SFD")));
  Edit(view, "SF05", "2500");
  Backend().OnFileDialog([&](fw::CFileDialog& d) {
    std::snprintf(d.m_ofn.lpstrFile, d.m_ofn.nMaxFile, "%s", Path("saved.SFD").c_str());
    d.m_ofn.nFilterIndex = 2;  // the CSV filter
    return fw::IDOK;
  });
  fw::input::Click(view, wdl::IDC_FORM_IMPORT);
  EXPECT_FALSE(HasBox(wdl::IDS_SFD_IMPORT_FAILED));
  EXPECT_EQ(Entry(view, "SF05").setting, "3000");
  EXPECT_EQ(State(view), 3);  // nothing differs from the amplifier's values
  // Exit asks, and Cancel keeps the program.
  Backend().AnswerNextBox(fw::IDCANCEL);
  fw::input::Click(view, wdl::IDC_FORM_EXIT);
  Session().Pump();
  EXPECT_TRUE(HasBox(wdl::IDS_DOC_EXIT_ASK));
  EXPECT_NE(app_->m_pMainWnd, nullptr);
}

// The fault: "ポ" is 83 7C, and a split at that byte put "イン" and a stray
// 83 in the box and the rest of the text in the status bar.
TEST_F(WardlokFormTest, AFailedImportOrExportShowsItsWholeTextInTheBoxAndNoStatus) {
  CWardlokView* view = LoggedIn();
  ASSERT_NE(view, nullptr);
  Write("broken.SFD", "not a safety parameter file\n");
  const std::string status = StatusText();
  const struct {
    int command;
    std::string path;
    int text;
  } cases[] = {
      {wdl::IDC_FORM_IMPORT, Path("broken.SFD"), wdl::IDS_SFD_IMPORT_FAILED},
      {wdl::IDC_FORM_EXPORT, Path("no such folder/saved.SFD"), wdl::IDS_SFD_EXPORT_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Backend().ClearBoxes();
    Backend().OnFileDialog([&](fw::CFileDialog& d) {
      std::snprintf(d.m_ofn.lpstrFile, d.m_ofn.nMaxFile, "%s", c.path.c_str());
      d.m_ofn.nFilterIndex = 1;
      return fw::IDOK;
    });
    fw::input::Click(view, c.command);
    Session().Pump();
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(static_cast<fw::UINT>(c.text)));
    EXPECT_EQ(StatusText(), status);
  }
}

// Each text of the module against a split of its characters: at the first
// "|" character, the text whole without one.
TEST_F(WardlokFormTest, EveryTextOfTheModuleSplitsAtItsFirstBarCharacter) {
  const win::ResModule* table = win::ModuleResources(module_);
  ASSERT_NE(table, nullptr);
  int with_bar_byte_inside = 0;
  for (std::int32_t i = 0; i < table->string_count; ++i) {
    const win::ResString& row = table->strings[i];
    if (row.id == 0 || row.id == static_cast<std::int32_t>(fw::AFX_IDS_IDLEMESSAGE)) continue;
    SCOPED_TRACE(row.id);
    const std::string utf8 = win::Cp932ToUtf8(row.text);
    const std::size_t bar = utf8.find('|');  // in UTF-8 a "|" byte is always the character
    const std::string box = win::Utf8ToCp932(utf8.substr(0, bar));
    const std::string status = bar == std::string::npos ? std::string() : win::Utf8ToCp932(utf8.substr(bar + 1));
    const WardlokMessageParts parts = SplitWardlokMessage(row.id);
    EXPECT_EQ(parts.box, box);
    EXPECT_EQ(parts.status, status);
    if (std::string_view(row.text).find('|') < box.size()) ++with_bar_byte_inside;
  }
  EXPECT_GE(with_bar_byte_inside, 2);  // 443 and 444 at least: the table holds the case
}

TEST_F(WardlokFormTest, TheGridsAreSizedFromTheirCellsAndTheButtonsFollowThem) {
  CWardlokView* view = Open();
  ASSERT_NE(view, nullptr);
  auto rect = [&](int id) {
    fw::CRect r = view->GetDlgItem(id)->GetWindowRect();
    view->ScreenToClient(&r);
    return r;
  };
  const fw::CRect settings = rect(wdl::IDC_FORM_SETTINGS_GRID);
  EXPECT_EQ(settings.Width(), (330 + 2490 + 1065 + 1065 + 765 + 1065) * 96 / 1440);
  long rows = 0;
  for (int r = 0; r < view->m_grdSettings.GetRows(); ++r) rows += view->m_grdSettings.GetRowHeight(r);
  EXPECT_EQ(settings.Height(), rows * 96 / 1440);
  EXPECT_EQ(rect(wdl::IDC_FORM_CONFIRM1_GRID).Width(), 1065 * 96 / 1440);
  const fw::CRect c1 = rect(wdl::IDC_FORM_CONFIRM1_GRID), c2 = rect(wdl::IDC_FORM_CONFIRM2_GRID);
  EXPECT_LE(std::abs((c1.left - settings.right) - (c2.left - c1.right)), 1);
  EXPECT_EQ(rect(wdl::IDC_FORM_READ).top, settings.bottom + 10);
  EXPECT_EQ(rect(wdl::IDC_FORM_EXIT).top, rect(wdl::IDC_FORM_READ).bottom + 10);
  EXPECT_EQ(view->GetTotalSize().cy, rect(wdl::IDC_FORM_EXIT).bottom + 5);
  // An 8-pixel frame in each grid's colour around each grid.
  const fw::PaintResult painted = fw::PaintWindow(view);
  const std::pair<int, fw::COLORREF> frames[] = {{wdl::IDC_FORM_SETTINGS_GRID, 0x60A0A0},
                                                 {wdl::IDC_FORM_CONFIRM1_GRID, 0x6060C0},
                                                 {wdl::IDC_FORM_CONFIRM2_GRID, 0xC06060}};
  for (const auto& [id, colour] : frames) {
    fw::CRect around = rect(id);
    around.InflateRect(4, 4);  // half the pen outside the grid
    bool found = false;
    for (const fw::DrawOp& op : painted.ops)
      found = found || (op.kind == fw::DrawKind::kRectangle && op.rect == around && op.pen.width == 8 &&
                        op.pen.color == colour);
    EXPECT_TRUE(found) << id;
  }
}

}  // namespace
