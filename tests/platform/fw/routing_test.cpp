// Command routing in the framework's order and the update handlers: view,
// document, frame, application; page, sheet, view; the active child of a
// multi-document frame first; a disabled command does not run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "tests/platform/fw/resources_fixture.h"

namespace {

using namespace fw;
namespace st = win::style;
using K = win::ControlKind;

std::vector<std::string> g_log;
constexpr UINT kCmd = 32900;

class App : public CWinApp {
 public:
  App() : CWinApp("テスト") { MapCommand(kCmd, [] { g_log.push_back("app"); }); }
};

class Doc : public CDocument {
  FW_DECLARE_DYNCREATE(Doc)
 public:
  Doc() {
    MapCommandEx(kCmd, [](UINT) {
      g_log.push_back("doc");
      return false;  // passes it on
    });
    MapUpdate(ID_FILE_SAVE, [](CCmdUI* ui) { ui->Enable(false); });
  }
  std::vector<LPARAM> hints;
};
FW_IMPLEMENT_DYNCREATE(Doc, CDocument)

class View : public CView {
  FW_DECLARE_DYNCREATE(View)
 public:
  View() {
    MapCommandEx(kCmd, [](UINT) {
      g_log.push_back("view");
      return false;
    });
    MapUpdate(kCmd, [](CCmdUI* ui) {
      ui->SetCheck(1);
      ui->SetText("チェック");
    });
  }
  void OnUpdate(CView* sender, LPARAM hint, CObject*) override {
    if (auto* d = static_cast<Doc*>(GetDocument())) d->hints.push_back(hint);
  }
};
FW_IMPLEMENT_DYNCREATE(View, CView)

class Child : public CMDIChildWnd {
  FW_DECLARE_DYNCREATE(Child)
 public:
  Child() {
    MapCommandEx(kCmd, [](UINT) {
      g_log.push_back("child");
      return false;
    });
  }
};
FW_IMPLEMENT_DYNCREATE(Child, CMDIChildWnd)

class Main : public CMDIFrameWnd {
 public:
  Main() {
    MapCommandEx(kCmd, [](UINT) {
      g_log.push_back("main");
      return false;
    });
  }
};

struct RoutingTest : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  App app;
  Main* main = new Main;
  CMultiDocTemplate* tmpl = nullptr;
  RoutingTest() {
    g_log.clear();
    res.String(300, "\nPara\nPara\nパラメータ (*.V9P)\n.V9P\nPara.Document\nPara Document");
    res.String(301, "Servobench");
    EXPECT_TRUE(main->LoadFrame(301));
    app.m_pMainWnd = main;
    main->ShowWindow(SW_SHOW);
    tmpl = new CMultiDocTemplate(300, FW_RUNTIME_CLASS(Doc), FW_RUNTIME_CLASS(Child), FW_RUNTIME_CLASS(View));
    app.AddDocTemplate(tmpl);
  }
};

TEST_F(RoutingTest, CommandGoesViewDocumentFrameApplication) {
  CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "Para1");
  // The menu command reaches the main frame, which asks its active child first;
  // the child frame routes view, document, itself, then the application.
  EXPECT_TRUE(input::Command(main, kCmd));
  EXPECT_EQ(g_log, (std::vector<std::string>{"view", "doc", "child", "app"}));
  // The update state comes from the view's handler through the same routing.
  const CommandState st = QueryCommandState(main, kCmd);
  EXPECT_TRUE(st.enabled);
  EXPECT_EQ(st.check, 1);
  EXPECT_EQ(st.text.value_or(""), "チェック");
  // No handler disables, an update handler disabling stops the command.
  EXPECT_FALSE(QueryCommandState(main, 40000).enabled);
  EXPECT_FALSE(QueryCommandState(main, ID_FILE_SAVE).enabled);
  EXPECT_FALSE(input::Command(main, ID_FILE_SAVE));
  // A posted command without a control is checked the same way.
  g_log.clear();
  main->PostMessage(WM_COMMAND, kCmd, 0);
  s.Pump();
  EXPECT_EQ(g_log.size(), 4u);
  // Data in the high word of a posted command reaches the handler.
  WPARAM seen = 0;
  app.MapCommand(kCmd + 1, [&] { seen = GetCurrentMessage()->wParam; });
  main->PostMessage(WM_COMMAND, MAKEWPARAM(kCmd + 1, 3), 0);
  s.Pump();
  EXPECT_EQ(HIWORD(seen), 3);
  // Without a child the main frame itself comes before the application.
  g_log.clear();
  doc->OnCloseDocument();
  EXPECT_TRUE(input::Command(main, kCmd));
  EXPECT_EQ(g_log, (std::vector<std::string>{"main", "app"}));
}

TEST_F(RoutingTest, SecondWindowOntoADocumentNumbersTheTitlesAndHintsReachOtherViews) {
  Doc* doc = static_cast<Doc*>(tmpl->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  CView* v1 = doc->GetFirstView();
  CFrameWnd* f1 = v1->GetParentFrame();
  EXPECT_EQ(f1->GetWindowText(), "Para1");
  CFrameWnd* f2 = tmpl->CreateNewFrame(doc, f1);
  ASSERT_NE(f2, nullptr);
  tmpl->InitialUpdateFrame(f2, doc);
  EXPECT_EQ(f1->GetWindowText(), "Para1:1");
  EXPECT_EQ(f2->GetWindowText(), "Para1:2");
  doc->hints.clear();
  doc->UpdateAllViews(v1, 0x03E90000);
  ASSERT_EQ(doc->hints.size(), 1u);  // the sender is not told
  EXPECT_EQ(doc->hints[0], 0x03E90000);
  // Closing one window leaves the other alone.
  input::Close(f2);
  s.Pump();
  EXPECT_EQ(f1->GetWindowText(), "Para1");
  EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
}

// The multi-document keys and the Window menu: Ctrl+F6 / Ctrl+Tab go to the
// next child (Shift: the previous one), Ctrl+F4 closes the active one; the menu
// lists the children oldest first, the active one checked, and its items activate them.
TEST_F(RoutingTest, MultiDocumentKeysAndTheWindowMenu) {
  std::vector<CFrameWnd*> frames;
  for (int i = 0; i < 3; ++i) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    frames.push_back(doc->GetFirstView()->GetParentFrame());
  }
  auto active = [&] {
    CMDIChildWnd* c = main->MDIGetActive();
    return c ? c->GetWindowText() : std::string();
  };
  EXPECT_EQ(active(), "Para3");
  const struct {
    UINT vk, mods;
    const char* then;
  } kKeys[] = {
      {VK_F6, MK_CONTROL, "Para2"},
      {VK_TAB, MK_CONTROL, "Para1"},
      {VK_F6, MK_CONTROL | MK_SHIFT, "Para2"},
      {VK_TAB, MK_CONTROL | MK_SHIFT, "Para3"},
  };
  for (const auto& k : kKeys) {
    input::KeyDown(k.vk, k.mods);
    input::KeyUp(k.vk, k.mods);
    EXPECT_EQ(active(), k.then) << k.vk << " " << k.mods;
  }

  CMenu window;
  window.CreatePopupMenu();
  window.AppendMenu(MF_STRING, 0xE130, "重ねて表示(&C)");
  auto items = [&] {
    std::vector<std::string> out;
    for (const auto& it : window.Items())
      out.push_back(it.flags & MF_SEPARATOR ? "-" : it.text + ((it.flags & MF_CHECKED) ? " *" : ""));
    return out;
  };
  const std::vector<std::string> listed = {"重ねて表示(&C)", "-", "&1 Para1", "&2 Para2", "&3 Para3 *"};
  main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&window), 0);
  EXPECT_EQ(items(), listed);
  main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&window), 0);
  EXPECT_EQ(items(), listed);  // listed once, not again
  EXPECT_TRUE(input::Command(main, CMDIFrameWnd::kFirstChildCommand));
  EXPECT_EQ(active(), "Para1");

  input::KeyDown(VK_F4, MK_CONTROL);
  input::KeyUp(VK_F4, MK_CONTROL);
  s.Pump();
  EXPECT_EQ(tmpl->GetDocuments().size(), 2u);
  EXPECT_NE(active(), "Para1");
  EXPECT_FALSE(active().empty());
  main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&window), 0);
  EXPECT_EQ(window.GetMenuItemCount(), 4);  // the command, the separator and the two left
}

// The fault: a maximised child that closed (a window that failed to open)
// left the next one restored, under a maximised state that no window had.
TEST_F(RoutingTest, AClosingMaximisedChildHandsTheStateOn) {
  CDocument* first = tmpl->OpenDocumentFile(nullptr);
  CDocument* second = tmpl->OpenDocumentFile(nullptr);
  CFrameWnd* first_frame = first->GetFirstView()->GetParentFrame();
  CFrameWnd* second_frame = second->GetFirstView()->GetParentFrame();
  second_frame->ShowWindow(SW_SHOWMAXIMIZED);
  ASSERT_EQ(main->MDIGetActive(), second_frame);
  second_frame->DestroyWindow();
  bool maximised = false;
  EXPECT_EQ(main->MDIGetActive(&maximised), first_frame);
  EXPECT_TRUE(maximised);
}

// The fault: a maximised main window left a strip of the screen under its
// status bar (its borders lay inside the screen).
TEST_F(RoutingTest, AMaximisedMainWindowsBordersLieOutsideTheScreen) {
  s.backend().SetScreenSize(CSize(1024, 768));
  main->ShowWindow(SW_SHOWMAXIMIZED);
  const int e = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(main->GetWindowRect(), CRect(-e, -e, 1024 + e, 768 + e));
  CRect client = main->GetClientRect();
  main->ClientToScreen(&client);
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.right, 1024);
  EXPECT_EQ(client.bottom, 768);
}

TEST_F(RoutingTest, ClosingAModifiedDocumentAsksAndCancelKeepsIt) {
  CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  CFrameWnd* f = doc->GetFirstView()->GetParentFrame();
  doc->SetModifiedFlag(true);
  s.backend().AnswerNextBox(IDCANCEL);
  input::Close(f);
  ASSERT_EQ(s.backend().Boxes().size(), 1u);
  EXPECT_EQ(s.backend().Boxes()[0].text, "Para1 への変更を保存しますか?");
  EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
  s.backend().AnswerNextBox(IDNO);
  input::Close(f);
  EXPECT_TRUE(tmpl->GetDocuments().empty());
}

TEST_F(RoutingTest, PageSheetViewDocumentForCommandsOfAPage) {
  res.Dialog(600, "頁1", st::kDialogChild, 100, 60, {{1000, K::kEdit, "", st::kTabStop, 5, 5, 50, 12}});
  res.Dialog(601, "頁2", st::kDialogChild, 100, 60, {{1001, K::kEdit, "", st::kTabStop, 5, 5, 50, 12}});
  Doc* doc = static_cast<Doc*>(tmpl->OpenDocumentFile(nullptr));
  CView* view = doc->GetFirstView();
  class Page : public CPropertyPage {
   public:
    explicit Page(UINT id) : CPropertyPage(id) {
      MapCommandEx(kCmd, [](UINT) {
        g_log.push_back("page");
        return false;
      });
    }
    bool refuse_leave = false;
    int activations = 0;
    bool OnKillActive() override { return !refuse_leave && CPropertyPage::OnKillActive(); }
    bool OnSetActive() override {
      ++activations;
      return CPropertyPage::OnSetActive();
    }
  } p1(600), p2(601);
  CPropertySheet sheet;
  sheet.AddPage(&p1);
  sheet.AddPage(&p2);
  ASSERT_TRUE(sheet.Create(view, WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_EQ(sheet.GetTabControl()->GetItemText(1), "頁2");
  g_log.clear();
  p1.SendMessage(WM_COMMAND, kCmd, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"page", "view", "doc"}));
  // The leaving page may refuse: the tab stays.
  p1.refuse_leave = true;
  EXPECT_FALSE(input::SelectTab(sheet.GetTabControl(), 1));
  EXPECT_EQ(sheet.GetActiveIndex(), 0);
  EXPECT_FALSE(sheet.SetActivePage(1));
  p1.refuse_leave = false;
  EXPECT_TRUE(input::SelectTab(sheet.GetTabControl(), 1));
  EXPECT_EQ(sheet.GetActiveIndex(), 1);
  EXPECT_TRUE(p2.IsWindowVisible());
  EXPECT_FALSE(p1.IsWindowVisible());
  EXPECT_EQ(p2.activations, 1);
}

}  // namespace
