// The new-document, amplifier-type, data-source and close dialogs, driven as a
// user drives them on the headless backend.
#include <functional>

#include "link/files/setup_files.h"
#include "platform/fw/controls.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/input.h"
#include "resources/mqd9/ids.h"
#include "shell/file_dialogs.h"
#include "shell/window_kinds.h"
#include "tests/shell/shell_fixture.h"

namespace {

using namespace mqd9;

// A setup file of model kind `kind` ("VEL", "ETC" ...) whose twelfth line, the
// tool-start flag, is set.
std::string SetupFile(const char* kind) {
  // Lines end in a bare \n here, whereas the store test below finds \r\n in the file the dialog
  // has written. A read that still equals this text therefore shows that nothing was rewritten.
  return std::string("SERVO\ncaption\n") + kind + ", COM1, 9600, 5, 3000, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n1\n";
}

// Each test gets a started application and a main window, because the dialogs are built with
// frame_ as their parent.
class FileDialogsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Start();
    MakeMainWindow();
  }
  // Runs `dlg` with `act` on its window; the dialog's result.
  int Run(fw::CDialog& dlg, std::function<void(fw::CWnd&)> act) {
    // DoModal returns only when the dialog has ended, so the action must be registered before the
    // call. The action also has to end the dialog, by a click or by EndDialog.
    Backend().OnModal([act](fw::CWnd& d) { act(d); });
    return dlg.DoModal();
  }
  // The control is dereferenced unchecked, so the id must exist in the dialog's template.
  static bool Enabled(fw::CWnd& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
  static bool Checked(fw::CWnd& d, int id) { return d.IsDlgButtonChecked(id) != 0; }
};

// ---- New document --------------------------------------------------------------------

// The list of a new-document dialog as offered (kind indices).
std::vector<int> FileNewOffers(fw::HeadlessBackend& backend, fw::CWnd* parent) {
  CUieFileNewDlg dlg(parent);
  std::vector<int> offered;
  backend.OnModal([&](fw::CWnd& d) {
    auto* list = static_cast<fw::CListCtrl*>(d.GetDlgItem(IDC_FILENEW_LIST));
    // The item data carries the kind index, which differs from the row as soon as a kind is left
    // out: in {0, 3, 5, 7}, row 2 is kind 5.
    for (int i = 0; i < list->GetItemCount(); ++i) offered.push_back(static_cast<int>(list->GetItemData(i)));
    static_cast<fw::CDialog&>(d).EndDialog(fw::IDCANCEL);
  });
  // The callback runs inside this call and fills the local list by reference, so the list is
  // complete when it is returned.
  dlg.DoModal();
  return offered;
}

// The fault: the real-time trace and the servo analysis were offered while
// their switches were off, and opened empty windows.
TEST_F(FileDialogsTest, TheNewDocumentListLeavesOutTheWindowsSwitchedOff) {
  Write("V9_SERVO.SET", SetupFile("VEL"));
  // The real-time window is built: offered unless its switch is off.
  EXPECT_EQ(FileNewOffers(Backend(), frame_), (std::vector<int>{0, 3, 4, 5, 7}));
  // This object lives to the end of the test, so kind 4 is missing from both lists that follow.
  // The inner block then takes away kind 7 as well, leaving {0, 3, 5}.
  const V9::ScopedWindowBuilt realtime(V9::WindowKind::kRealtimeTrace, false);
  EXPECT_EQ(FileNewOffers(Backend(), frame_), (std::vector<int>{0, 3, 5, 7}));
  {
    const V9::ScopedWindowBuilt analysis(V9::WindowKind::kServoAnalysis, false);
    EXPECT_EQ(FileNewOffers(Backend(), frame_), (std::vector<int>{0, 3, 5}));
  }
}

TEST_F(FileDialogsTest, TheNewDocumentListByModelKindAndOpenWindows) {
  // Both switches are set on, so the expected lists below differ only by model kind and by the
  // window already open.
  const V9::ScopedWindowBuilt realtime(V9::WindowKind::kRealtimeTrace, true);
  const V9::ScopedWindowBuilt analysis(V9::WindowKind::kServoAnalysis, true);
  struct Case {
    const char* kind;
    const char* open;  // a window open before
    std::vector<int> offered;
  };
  // An open .V9R removes kind 4 and an open .V9B removes kind 7, while an open .V9P leaves kind 0
  // in the list. The kinds ETC and VEL_QX get an empty list.
  const std::vector<Case> cases = {
      // .SYP and .V9S have no template; .MN2 and .V9V are never offered.
      {"VEL", ".V9R", {0, 3, 5, 7}},
      {"VEL", nullptr, {0, 3, 4, 5, 7}},
      {"LIN", ".V9P", {0, 3, 4, 5, 7}},  // always offered, also when open
      {"ROR", ".V9B", {0, 3, 4, 5}},
      {"ETC", nullptr, {}},
      {"VEL_QX", nullptr, {}},
  };
  for (const Case& c : cases) {
    // The null check is needed because a std::string cannot be built from a null pointer.
    SCOPED_TRACE(std::string(c.kind) + (c.open ? c.open : ""));
    Write("V9_SERVO.SET", SetupFile(c.kind));
    // The window must be open before the dialog runs, since the dialog fills its list according to
    // the open windows.
    if (c.open) V9::theApp.getDocTemplate(c.open)->OpenDocumentFile(nullptr);
    CUieFileNewDlg dlg(frame_);
    std::vector<int> offered;
    std::vector<std::string> names;
    // Starts as the opposite of the expected value, so the check fails if the callback never runs.
    bool ok_enabled = true;
    EXPECT_EQ(Run(dlg,
                  [&](fw::CWnd& d) {
                    ok_enabled = Enabled(d, fw::IDOK);
                    auto* list = static_cast<fw::CListCtrl*>(d.GetDlgItem(IDC_FILENEW_LIST));
                    for (int i = 0; i < list->GetItemCount(); ++i) {
                      offered.push_back(static_cast<int>(list->GetItemData(i)));
                      names.push_back(list->GetItemText(i, 0));
                    }
                    static_cast<fw::CDialog&>(d).EndDialog(fw::IDCANCEL);
                  }),
              fw::IDCANCEL);
    EXPECT_EQ(offered, c.offered);
    // No row is selected when the dialog opens, so OK is disabled, with a filled list as well as
    // with an empty one.
    EXPECT_FALSE(ok_enabled);
    // Two of the cases offer nothing, and names[0] would then read past the end.
    if (!names.empty()) {
      EXPECT_EQ(names[0], "パラメータ");
    }
    // A window left open would count in the next case: the .V9R of the first row would remove kind
    // 4 from the second.
    for (fw::CDocTemplate* t : host_.GetDocTemplates()) t->CloseAllDocuments(true);
  }
}

TEST_F(FileDialogsTest, AChosenKindEnablesOkAndADoubleClickTakesIt) {
  // With this switch off, row 2 would be kind 5 and the last check would fail.
  const V9::ScopedWindowBuilt realtime(V9::WindowKind::kRealtimeTrace, true);
  Write("V9_SERVO.SET", SetupFile("VEL"));
  CUieFileNewDlg dlg(frame_);
  std::string tab;
  bool ok_after_click = false;
  EXPECT_EQ(Run(dlg,
                [&](fw::CWnd& d) {
                  tab = static_cast<fw::CTabCtrl*>(d.GetDlgItem(IDC_FILENEW_TAB))->GetItemText(0);
                  fw::CWnd* list = d.GetDlgItem(IDC_FILENEW_LIST);
                  fw::input::ClickListItem(list, 1);
                  ok_after_click = Enabled(d, fw::IDOK);
                  // The double click alone ends the dialog with IDOK; the OK button is not
                  // pressed.
                  fw::input::ClickListItem(list, 2, true);
                }),
            fw::IDOK);
  EXPECT_EQ(tab, "新規");
  EXPECT_TRUE(ok_after_click);
  // The offer is {0, 3, 4, 5, 7}, so row 2 yields 4: the choice is the kind index, not the row.
  EXPECT_EQ(dlg.GetChoice(), 4);  // the third item: .V9R
}

// ---- Amplifier type ------------------------------------------------------------------------

TEST_F(FileDialogsTest, TypesDisabledByTheSettingsAndTheCaller) {
  struct Case {
    const char* settings;
    unsigned mask;
    bool positioning;
    std::vector<int> disabled;
    bool lists;
  };
  // The disabled types add up from the settings and the caller's mask. With EQX=1 nothing is
  // disabled, VelOnly=1 then takes out TX, and the positioning mask takes out TW, TY and TK. Only
  // the positioning case also locks the motor and encoder lists.
  const std::vector<Case> cases = {
      {"", 0, false, {IDC_AMPSEL_TY, IDC_AMPSEL_TZ}, true},  // no E-QX support by default
      {"[Motiq]\nEQX=1\n", 0, false, {}, true},
      {"[Motiq]\nEQX=1\n[Amp]\nVelOnly=1\n", 0, false, {IDC_AMPSEL_TX}, true},
      {"[Motiq]\nEQX=1\n", kAmpSelPositioningMask, true, {IDC_AMPSEL_TW, IDC_AMPSEL_TY, IDC_AMPSEL_TK}, false},
  };
  // The ids are tested in this order, and the vectors are compared element by element, so each
  // expected list must keep the same order.
  const int visible[] = {IDC_AMPSEL_TQ, IDC_AMPSEL_TW, IDC_AMPSEL_TX, IDC_AMPSEL_TY, IDC_AMPSEL_TZ, IDC_AMPSEL_TK};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + std::to_string(c.mask));
    Write("Motiq.INI", c.settings);
    // The main window is made anew as well, so the dialog further down must be constructed after
    // this restart to get the current frame_.
    ShellTest::TearDown();  // the application reads EQX once per run
    ShellTest::SetUp();
    Start();
    MakeMainWindow();
    Write("Motiq.INI", c.settings);
    Write("V9_SERVO.SET", SetupFile("ROR"));
    CUieAmpSelDlg dlg(frame_);
    dlg.AddDisabledTypes(c.mask);
    dlg.SetPositioningOnly(c.positioning);
    std::vector<int> disabled;
    bool lists = false, tq = false;
    std::string motor, encoder;
    Run(dlg, [&](fw::CWnd& d) {
      for (int id : visible)
        if (!Enabled(d, id)) disabled.push_back(id);
      lists = Enabled(d, IDC_AMPSEL_MOTOR) && Enabled(d, IDC_AMPSEL_ENCODER);
      tq = Checked(d, IDC_AMPSEL_TQ);
      auto* m = static_cast<fw::CComboBox*>(d.GetDlgItem(IDC_AMPSEL_MOTOR));
      auto* e = static_cast<fw::CComboBox*>(d.GetDlgItem(IDC_AMPSEL_ENCODER));
      // The texts are copied while the dialog is open. They are the same in all four cases, so the
      // lists keep their selection even where they are disabled.
      motor = m->GetLBText(m->GetCurSel());
      encoder = e->GetLBText(e->GetCurSel());
      EXPECT_EQ(m->GetCount(), 4);
      EXPECT_FALSE(d.GetDlgItem(IDC_AMPSEL_HIDDEN1)->IsWindowVisible());
      static_cast<fw::CDialog&>(d).EndDialog(fw::IDCANCEL);
    });
    EXPECT_EQ(disabled, c.disabled);
    EXPECT_EQ(lists, c.lists);
    EXPECT_TRUE(tq);
    EXPECT_EQ(motor, "KMD(750W以下)");
    EXPECT_EQ(encoder, "24bit");
  }
}

TEST_F(FileDialogsTest, TheChoiceIsStoredInTheSetupFileKeepingItsToolStartFlag) {
  // TZ is disabled without EQX=1, so the click on it below depends on this setting.
  Write("Motiq.INI", "[Motiq]\nEQX=1\n");
  Write("V9_SERVO.SET", SetupFile("VEL"));
  CUieAmpSelDlg dlg(frame_);
  EXPECT_EQ(Run(dlg,
                [](fw::CWnd& d) {
                  fw::input::Click(&d, IDC_AMPSEL_TZ);
                  fw::input::SelectItem(d.GetDlgItem(IDC_AMPSEL_MOTOR), 1);
                  fw::input::Click(&d, fw::IDOK);
                }),
            fw::IDOK);
  SPrdSup_Data s;
  // A failed read would leave the record without meaningful values, so the test stops here in that
  // case.
  ASSERT_EQ(srvPrd_Set_Rd(s), 0);
  EXPECT_EQ(s.ModelKind, 2);
  EXPECT_EQ(s.ToolStartFlag, 1);
  const std::string file = Read("V9_SERVO.SET");
  // The motor in row 1 of its list is stored as 5, so the file holds a code and not the list
  // position. The line breaks in the search text make it match a whole line, not part of a longer
  // one.
  EXPECT_NE(file.find("\n3,5,12\r\n"), std::string::npos) << file;  // interface kind, motor, encoder
}

TEST_F(FileDialogsTest, AStoredTypeThatIsDisabledLeavesNoChoiceAndMayForbidCancel) {
  Write("V9_SERVO.SET", SetupFile("ETC"));  // counts as model kind 0: the first type
  CUieAmpSelDlg dlg(frame_);
  dlg.AddDisabledTypes(kAmpSelTq);
  // Both flags start as the opposite of what is expected, so a callback that did not run would be
  // noticed.
  bool cancel = true, checked = true;
  std::size_t boxes = 0;
  EXPECT_EQ(Run(dlg,
                [&](fw::CWnd& d) {
                  cancel = Enabled(d, fw::IDCANCEL);
                  checked = Checked(d, IDC_AMPSEL_TQ);
                  fw::input::Click(&d, fw::IDOK);  // nothing chosen: told so, the dialog stays
                  boxes = Backend().Boxes().size();
                  // Cancel is disabled in this state, so the dialog is ended directly and not by a
                  // click.
                  static_cast<fw::CDialog&>(d).EndDialog(fw::IDCANCEL);
                }),
            fw::IDCANCEL);
  EXPECT_FALSE(cancel);
  EXPECT_FALSE(checked);
  ASSERT_EQ(boxes, 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, "有効な選択肢を選択してください");
  // Neither the refused OK nor the forced end has written to the setup file.
  EXPECT_EQ(Read("V9_SERVO.SET"), SetupFile("ETC"));
}

TEST_F(FileDialogsTest, TheInitialQuestionOnlyWithoutAType) {
  Write("V9_SERVO.SET", SetupFile("VEL"));
  // IDCANCEL is also the result when no dialog was needed, so only the modal count tells this
  // apart from a cancelled question.
  EXPECT_EQ(CUieAmpSelDlg(frame_).ShowIfNeeded(), fw::IDCANCEL);
  EXPECT_EQ(Backend().ModalCount(), 0);
  // AlwaysQuery=1 brings up the question although the setup file already names a type.
  Write("Motiq.INI", "[Amp]\nAlwaysQuery=1\n");
  Backend().OnModal(IDD_UIE_AMP_SEL, [](fw::CWnd& d) { fw::input::Click(&d, fw::IDOK); });
  EXPECT_EQ(CUieAmpSelDlg(frame_).ShowIfNeeded(), fw::IDOK);
  // With AlwaysQuery gone, the next question can come only from the ETC entry written below.
  Write("Motiq.INI", "");
  Write("V9_SERVO.SET", SetupFile("ETC"));
  Backend().OnModal(IDD_UIE_AMP_SEL, [](fw::CWnd& d) { fw::input::Click(&d, fw::IDCANCEL); });
  EXPECT_EQ(CUieAmpSelDlg(frame_).ShowIfNeeded(), fw::IDCANCEL);
  // Three calls gave two dialogs: one for AlwaysQuery and one for ETC.
  EXPECT_EQ(Backend().ModalCount(), 2);
}

// ---- Data source -------------------------------------------------------------------------

TEST_F(FileDialogsTest, TheDataSourceStartsAtItsChoiceAndMayForbidNew) {
  CUieFileAmpDlg dlg(frame_);
  dlg.AllowNew(false);
  bool amplifier = false, create = true;
  EXPECT_EQ(Run(dlg,
                [&](fw::CWnd& d) {
                  // Read before the click on the file button, which moves the selection away from
                  // the starting choice.
                  amplifier = Checked(d, IDC_FILEAMP_AMPLIFIER);
                  create = Enabled(d, IDC_FILEAMP_NEW);
                  fw::input::Click(&d, IDC_FILEAMP_FILE);
                  fw::input::Click(&d, fw::IDOK);
                }),
            fw::IDOK);
  EXPECT_TRUE(amplifier);
  EXPECT_FALSE(create);
  EXPECT_EQ(dlg.GetChoice(), 1);
}

// ---- Closing a modified document ---------------------------------------------------------------

TEST_F(FileDialogsTest, CloseDialogTextsAndAnswers) {
  struct Case {
    bool file, amp;
    const char* reconfirm;
    int button;
    std::vector<int> box_answers;
    int result;
    bool file_after, amp_after;
    bool asked;
  };
  // The two flags go in as the state of the document and come out as what is to be recorded. OK
  // keeps them; No clears both and still ends with IDOK, so callers must look at the flags and not
  // only at the result. With ReconfirmSave=1, No asks first: agreeing clears the flags, while
  // declining leaves them set and the dialog open.
  const std::vector<Case> cases = {
      {true, true, "0", fw::IDOK, {}, fw::IDOK, true, true, false},
      {true, false, "0", fw::IDNO, {}, fw::IDOK, false, false, false},
      {true, true, "1", fw::IDNO, {fw::IDOK}, fw::IDOK, false, false, true},
      {true, true, "1", fw::IDNO, {fw::IDCANCEL}, fw::IDCANCEL, true, true, true},  // stays open, then cancelled
      {false, true, "0", fw::IDCANCEL, {}, fw::IDCANCEL, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " reconfirm " + c.reconfirm);
    Write("Motiq.INI", std::string("[Motiq]\nReconfirmSave=") + c.reconfirm + "\n");
    // Boxes of earlier cases would otherwise be counted in this one, and the check on the first
    // box would read an old text.
    Backend().ClearBoxes();
    // The confirmation appears during the click on No, so its answer has to be queued before the
    // dialog runs.
    for (int a : c.box_answers) Backend().AnswerNextBox(a);
    CUieFileCloseDlg dlg(frame_);
    dlg.m_strName = "a.V9P";
    dlg.m_bFileModified = c.file;
    dlg.m_bAmpNotSent = c.amp;
    std::string text, amp_group, file_group;
    bool send = false, save = false;
    EXPECT_EQ(Run(dlg,
                  [&](fw::CWnd& d) {
                    text = d.GetDlgItem(IDC_FILECLOSE_TEXT)->GetWindowText();
                    amp_group = d.GetDlgItem(IDC_FILECLOSE_AMP_GROUP)->GetWindowText();
                    file_group = d.GetDlgItem(IDC_FILECLOSE_FILE_GROUP)->GetWindowText();
                    send = Checked(d, IDC_FILECLOSE_SEND);
                    save = Checked(d, IDC_FILECLOSE_SAVE);
                    fw::input::Click(&d, c.button);
                    // After a declined confirmation the dialog is still open, and this second
                    // click is what ends it.
                    if (c.button == fw::IDNO && c.result == fw::IDCANCEL) fw::input::Click(&d, fw::IDCANCEL);
                  }),
              c.result);
    EXPECT_EQ(text, "a.V9P を閉じる前に記録しますか？");
    EXPECT_EQ(amp_group, c.amp ? "サーボアンプ (未送信個所があります)" : "サーボアンプ");
    EXPECT_EQ(file_group, c.file ? "ファイル (変更後未保存です)" : "ファイル");
    // The check boxes are preset from the incoming flags, so something already sent or saved
    // starts unticked.
    EXPECT_EQ(send, c.amp);
    EXPECT_EQ(save, c.file);
    EXPECT_EQ(dlg.m_bFileModified, c.file_after);
    EXPECT_EQ(dlg.m_bAmpNotSent, c.amp_after);
    EXPECT_EQ(Backend().Boxes().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(Backend().Boxes()[0].text, "記録せずに閉じます。よろしいですか？");
    }
  }
  // A dialog whose caller sets no name falls back to this text; it is set by construction, without
  // showing the dialog.
  EXPECT_EQ(CUieFileCloseDlg().m_strName, "名称未設定");
}

}  // namespace
