// Modal and modeless dialogs from templates, the modal seam of the headless
// backend, the dialog keys, data exchange with its range prompts, message boxes.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/system.h"
#include "tests/platform/fw/resources_fixture.h"

namespace {

using namespace fw;
namespace st = win::style;
using K = win::ControlKind;

constexpr int kDlg = 500;
constexpr int kEditNum = 1001, kEditName = 1002, kRadio1 = 1010, kRadio2 = 1011, kRadio3 = 1012, kCheck = 1020;

class Dlg : public CDialog {
 public:
  Dlg() : CDialog(kDlg) {}
  int number = 5;
  std::string name = "abc";
  int choice = 1;
  int check = 0;
  bool init_seen = false;
  bool OnInitDialog() override {
    init_seen = true;
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kEditNum, number);
    DDV_MinMaxInt(dx, number, 0, 100);
    DDX_Text(dx, kEditName, name);
    DDV_MaxChars(dx, name, 8);
    DDX_Radio(dx, kRadio1, choice);
    DDX_Check(dx, kCheck, check);
  }
};

struct DialogTest : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  DialogTest() {
    res.Dialog(kDlg, "設定", st::kDialogSysMenu | st::kDialogModalFrame, 200, 120,
               {{kEditNum, K::kEdit, "", st::kTabStop, 10, 10, 60, 12},
                {kEditName, K::kEdit, "", st::kTabStop, 10, 30, 60, 12},
                {kRadio1, K::kRadioButton, "A", st::kTabStop | st::kGroup | st::kButtonAuto, 10, 50, 40, 10},
                {kRadio2, K::kRadioButton, "B", st::kButtonAuto, 60, 50, 40, 10},
                {kRadio3, K::kRadioButton, "C", st::kButtonAuto, 110, 50, 40, 10},
                {kCheck, K::kCheckBox, "X", st::kTabStop | st::kGroup | st::kButtonAuto, 10, 70, 40, 10},
                {IDOK, K::kDefPushButton, "OK", st::kTabStop | st::kGroup, 90, 100, 50, 14},
                {IDCANCEL, K::kPushButton, "キャンセル", st::kTabStop, 145, 100, 50, 14}});
  }
};

TEST_F(DialogTest, HandlerSeesTheInitialisedDialogActsByIdAndEndsIt) {
  Dlg dlg;
  dlg.number = 42;
  s.backend().OnModal(kDlg, [&](CWnd& w) {
    EXPECT_TRUE(dlg.init_seen);
    EXPECT_EQ(&w, &dlg);
    EXPECT_TRUE(w.IsWindowVisible());
    // The data went into the controls.
    EXPECT_EQ(w.GetDlgItemText(kEditNum), "42");
    EXPECT_EQ(w.IsDlgButtonChecked(kRadio2), 1u);
    // The first control has the focus with its text selected, as after opening.
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kEditNum));
    { int a, b; static_cast<CEdit*>(w.GetDlgItem(kEditNum))->GetSel(a, b); EXPECT_EQ(a, 0); EXPECT_EQ(b, 2); }
    input::Type("7");  // replaces the selected text
    input::Click(w.GetDlgItem(kRadio3));
    input::Type(w.GetDlgItem(kEditName), "d");
    input::Click(&w, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.number, 7);
  EXPECT_EQ(dlg.name, "d");
  EXPECT_EQ(dlg.choice, 2);
  EXPECT_FALSE(dlg.m_hWnd);
  EXPECT_TRUE(s.backend().Problems().empty());
}

TEST_F(DialogTest, OutOfRangeValueKeepsTheDialogOpenWithTheRangePrompt) {
  Dlg dlg;
  s.backend().OnModal([&](CWnd& w) {
    w.SetDlgItemText(kEditNum, "101");
    input::Click(&w, IDOK);
    // Still open; the user was told the range and the focus is back in the edit.
    ASSERT_EQ(s.backend().Boxes().size(), 1u);
    EXPECT_EQ(s.backend().Boxes()[0].text, "0 から 100 までの整数を入力してください。");
    EXPECT_EQ(s.backend().Boxes()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kEditNum));
    w.SetDlgItemText(kEditNum, "x1");
    input::Click(&w, IDOK);
    ASSERT_EQ(s.backend().Boxes().size(), 2u);
    EXPECT_EQ(s.backend().Boxes()[1].text, "整数を入力してください。");
    w.SetDlgItemText(kEditName, "123456789");
    w.SetDlgItemText(kEditNum, "100");
    input::Click(&w, IDOK);
    ASSERT_EQ(s.backend().Boxes().size(), 3u);
    EXPECT_EQ(s.backend().Boxes()[2].text, "8 文字以下で入力してください。");
    input::Key(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.number, 100);  // exchanged before the failing control
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonEscapeCancelsTabMovesOn) {
  Dlg dlg;
  s.backend().OnModal([&](CWnd& w) {
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kEditNum));
    input::Key(VK_TAB);
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kEditName));
    input::Key(VK_TAB, MK_SHIFT);
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kEditNum));
    input::Key(VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  Dlg again;
  s.backend().OnModal([&](CWnd&) { input::Key(VK_ESCAPE); });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  // The close box is Cancel too.
  Dlg third;
  s.backend().OnModal([&](CWnd& w) { input::Close(&w); });
  EXPECT_EQ(third.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ArrowsMoveWithinARadioGroupAndChooseTheButton) {
  Dlg dlg;
  dlg.choice = 0;
  s.backend().OnModal([&](CWnd& w) {
    input::SetFocus(w.GetDlgItem(kRadio1));
    input::Key(VK_RIGHT);
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kRadio2));
    EXPECT_EQ(w.GetCheckedRadioButton(kRadio1, kRadio3), kRadio2);
    input::Key(VK_DOWN);
    input::Key(VK_DOWN);  // round to the first again
    EXPECT_EQ(w.GetCheckedRadioButton(kRadio1, kRadio3), kRadio1);
    input::Key(VK_SPACE);  // on a radio button: stays chosen
    input::Click(w.GetDlgItem(kCheck));
    input::Click(&w, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.choice, 0);
  EXPECT_EQ(dlg.check, 1);
}

// The question of a window that closes: a check box and はい/いいえ/キャンセル.
constexpr int kAskDlg = 501, kAskEdit = 1030, kAskSave = 1031;

class AskDlg : public CDialog {
 public:
  AskDlg() : CDialog(kAskDlg) {
    MapCommand(IDYES, [this] { EndDialog(IDYES); });
    MapCommand(IDNO, [this] { EndDialog(IDNO); });
  }
};

// The fault: an access letter did nothing without Alt, where the platform's
// dialogs take the letter alone from a control that types no characters.
TEST_F(DialogTest, AnAccessLetterAloneClicksItsButtonUnlessTheFocusTypesIt) {
  res.Dialog(kAskDlg, "確認", st::kDialogSysMenu | st::kDialogModalFrame, 200, 80,
             {{kAskEdit, K::kEdit, "", st::kTabStop, 10, 10, 60, 12},
              {kAskSave, K::kCheckBox, "ファイルへ保存する(&S)", st::kTabStop | st::kButtonAuto, 10, 30, 100, 10},
              {IDYES, K::kDefPushButton, "はい(&Y)", st::kTabStop | st::kGroup, 10, 60, 50, 14},
              {IDNO, K::kPushButton, "いいえ(&N)", st::kTabStop, 70, 60, 50, 14},
              {IDCANCEL, K::kPushButton, "キャンセル", st::kTabStop, 130, 60, 50, 14}});
  AskDlg dlg;
  std::string typed;
  int saved = -1;
  s.backend().OnModal([&](CWnd& w) {
    input::Type(w.GetDlgItem(kAskEdit), "ns");  // an edit takes its letters
    typed = w.GetDlgItem(kAskEdit)->GetWindowText();
    input::SetFocus(w.GetDlgItem(IDYES));
    input::Type("s");  // the check box's letter: checked, and the focus goes there
    saved = w.IsDlgButtonChecked(kAskSave);
    EXPECT_EQ(CWnd::GetFocus(), w.GetDlgItem(kAskSave));
    input::Type("q");  // no control's letter: nothing
    input::Type("N");
  });
  EXPECT_EQ(dlg.DoModal(), IDNO);
  EXPECT_EQ(typed, "ns");
  EXPECT_EQ(saved, 1);
}

TEST_F(DialogTest, DialogLeftOpenOrWithoutHandlerEndsCancelledAndIsReported) {
  Dlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(s.backend().Problems().size(), 1u);
  Dlg open;
  s.backend().OnModal([](CWnd&) {});
  EXPECT_EQ(open.DoModal(), IDCANCEL);
  EXPECT_EQ(s.backend().Problems().size(), 2u);
  // A missing template makes no dialog at all, and says so: a box for the
  // person, a line of the debug output naming the template.
  std::vector<std::string> debug;
  win::SetDebugOutput([&](const std::string& line) { debug.push_back(line); });
  CDialog missing(9999);
  EXPECT_EQ(missing.DoModal(), -1);
  win::SetDebugOutput(nullptr);
  ASSERT_EQ(s.backend().Boxes().size(), 1u);
  EXPECT_NE(s.backend().Boxes()[0].text.find("9999"), std::string::npos) << s.backend().Boxes()[0].text;
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_NE(debug[0].find("no dialog template 9999"), std::string::npos) << debug[0];
}

TEST_F(DialogTest, NestedModalDialogsAndTheOwnerIsDisabledMeanwhile) {
  CWnd owner;
  ASSERT_TRUE(owner.CreateKind(WndKind::kGeneric, 0, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
  Dlg outer;
  outer.m_pParentWnd = &owner;
  int inner_result = 0;
  s.backend().OnModal([&](CWnd& w) {
    EXPECT_FALSE(owner.IsWindowEnabled());
    Dlg inner;
    inner.m_pParentWnd = &w;
    s.backend().OnModal([&](CWnd& iw) {
      EXPECT_FALSE(w.IsWindowEnabled());
      input::Click(&iw, IDCANCEL);
    });
    inner_result = inner.DoModal();
    EXPECT_TRUE(w.IsWindowEnabled());
    input::Click(&w, IDOK);
  });
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(inner_result, IDCANCEL);
  EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, MessageBoxesAreAnsweredAndRecordedAlsoFromAWorker) {
  s.backend().AnswerNextBox(IDNO);
  EXPECT_EQ(AfxMessageBox("保存しますか?", MB_YESNO | MB_ICONQUESTION), IDNO);
  // Without an answer the default button answers: Cancel as the second button.
  EXPECT_EQ(AfxMessageBox("x", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  std::atomic<int> answer{0};
  std::atomic<bool> done{false};
  std::thread::id shown_on;
  s.backend().AnswerBoxes([&](const MessageBoxRequest&) {
    shown_on = std::this_thread::get_id();
    return IDRETRY;
  });
  std::thread worker([&] {
    answer = AfxMessageBox("通信異常", MB_RETRYCANCEL);
    done = true;
  });
  EXPECT_TRUE(s.PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(answer.load(), IDRETRY);
  EXPECT_EQ(shown_on, std::this_thread::get_id());  // the user-interface thread showed it
  ASSERT_EQ(s.backend().Boxes().size(), 3u);
  EXPECT_EQ(s.backend().Boxes()[0].text, "保存しますか?");
  EXPECT_EQ(s.backend().Boxes()[2].answer, IDRETRY);
}

// Mended: a box that came up while another stood (a timer's, under a question
// still open) took whichever window was active by then for its owner (the
// window system activates another as the standing box's owner is disabled),
// and that window went disabled under it. It belongs where the standing box
// does.
TEST_F(DialogTest, ABoxOverAStandingBoxBelongsToTheStandingBoxsOwner) {
  CWnd main_window, dialog;
  ASSERT_TRUE(main_window.CreateKind(WndKind::kGeneric, 0, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(dialog.CreateKind(WndKind::kDialog, 0, "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                CRect(40, 40, 200, 140), &main_window, 0));
  dialog.SetActiveWindow();
  std::vector<HWND> owners;
  bool main_enabled_under_it = false;
  s.backend().AnswerBoxes([&](const MessageBoxRequest& r) {
    owners.push_back(r.owner);
    if (owners.size() == 1) {
      main_window.SetActiveWindow();
      AfxMessageBox("通信異常");
    } else {
      main_enabled_under_it = main_window.IsWindowEnabled();
    }
    return IDOK;
  });
  AfxMessageBox("原点復帰を開始しますか?", MB_OKCANCEL);
  EXPECT_EQ(owners, (std::vector<HWND>{dialog.m_hWnd, dialog.m_hWnd}));
  EXPECT_TRUE(main_enabled_under_it);
  EXPECT_TRUE(dialog.IsWindowEnabled());
}

// A program told to end has nobody to answer it: its boxes take their default
// button at once, whatever a person would have said, a modal dialog is
// cancelled as by its Escape (its own cancel runs), a file dialog chooses no
// name, and a changed document is not written over unasked.
TEST_F(DialogTest, AProgramToldToEndWaitsForNobody) {
  struct Ending {
    ~Ending() { ClearSessionEnd(); }
  } ending;
  s.backend().AnswerBoxes([](const MessageBoxRequest&) { return IDCANCEL; });
  class Cancelled : public Dlg {
   public:
    int cancels = 0;
    void OnCancel() override {
      ++cancels;
      Dlg::OnCancel();
    }
  } dlg;
  s.backend().OnModal(kDlg, [](CWnd&) { RequestSessionEnd(); });  // the signal, with the dialog up
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.cancels, 1);
  ASSERT_TRUE(SessionEnding());
  EXPECT_EQ(AfxMessageBox("ONLINEに切り換えます。", MB_OKCANCEL | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(AfxMessageBox("開始しますか?", MB_YESNO | MB_DEFBUTTON2), IDNO);
  bool file_dialog_shown = false;
  s.backend().OnFileDialog([&](CFileDialog&) {
    file_dialog_shown = true;
    return IDOK;
  });
  CFileDialog fd(false, "V9P", "par1.V9P");
  EXPECT_EQ(fd.DoModal(), IDCANCEL);
  EXPECT_FALSE(file_dialog_shown);
  CDocument doc;
  doc.SetModifiedFlag(true);
  s.backend().ClearBoxes();
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(s.backend().Boxes().empty());
}

TEST_F(DialogTest, ModelessDialogStaysUntilDestroyedAndHidesOnEnd) {
  class Modeless : public Dlg {
   public:
    bool destroyed = false;
    void PostNcDestroy() override { destroyed = true; }
  } dlg;
  ASSERT_TRUE(dlg.Create(kDlg));
  EXPECT_TRUE(dlg.IsWindowVisible());
  input::Click(&dlg, IDOK);
  EXPECT_TRUE(dlg.m_hWnd);
  EXPECT_FALSE(dlg.IsWindowVisible());
  dlg.DestroyWindow();
  EXPECT_TRUE(dlg.destroyed);
  EXPECT_FALSE(dlg.m_hWnd);
}

TEST_F(DialogTest, NotificationsDuringDataExchangeAreNotTheUsers) {
  class Watch : public Dlg {
   public:
    int changes = 0;
    Watch() { MapControl(EN_CHANGE, kEditNum, [this] { ++changes; }); }
  } dlg;
  s.backend().OnModal([&](CWnd& w) {
    EXPECT_EQ(dlg.changes, 0);  // the initial exchange wrote the text
    input::Type(w.GetDlgItem(kEditNum), "9");
    EXPECT_EQ(dlg.changes, 1);
    dlg.UpdateData(false);
    EXPECT_EQ(dlg.changes, 1);
    input::Key(VK_ESCAPE);
  });
  dlg.DoModal();
}

}  // namespace

namespace {

TEST_F(DialogTest, F1AsksTheDialogForHelpAboutTheFocusControl) {
  class Help : public Dlg {
   public:
    int asked = 0;
    bool OnHelpInfo(HELPINFO* info) override {
      asked = info->iCtrlId;
      return true;
    }
  } dlg;
  s.backend().OnModal([&](CWnd& w) {
    input::SetFocus(w.GetDlgItem(kEditName));
    input::Key(VK_F1);
    input::Key(VK_ESCAPE);
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.asked, kEditName);
}

}  // namespace
