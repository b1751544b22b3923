// The parameter window: its sheet, command row, tree and modes, the routing
// of change hints, the send, read-all and save commands against the emulated
// amplifier, and the printout's layout.
#include "editors/prm_edit_view.h"
#include "editors/prm_pages.h"
#include "editors/sheet_view.h"
#include "emulator/handlers_params.h"
#include "link/core/connection.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "tests/editors/editor_window_fixture.h"
#include "tests/editors/pld_fixture.h"

namespace {

class PrmViewTest : public PrmWindowTest {
 protected:
  void SetUp() override {
    PrmWindowTest::SetUp();
    UseTemplate(FW_RUNTIME_CLASS(CPrmNewEditView), FW_RUNTIME_CLASS(CPrmChildFrame));
  }
  static CPrmNewEditView* View(CPrmNewEditDoc* doc) {
    for (fw::CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<CPrmNewEditView*>(v)) return view;
    return nullptr;
  }
  static void Command(fw::CWnd* view, fw::UINT id) {
    view->SendMessage(fw::WM_COMMAND, id);
    fw::PumpUntilIdle();
  }
  // The grid text of parameter n in a page's first value column ("" when the page lists it not).
  static std::string Cell(CPrmChartEditPageBase* page, int n) {
    for (int row = 0; row < kPrmRowTableSize; ++row)
      if (page->rowParam[static_cast<std::size_t>(row)] == n) return page->m_grid.GetTextMatrix(row, kPrmFirstValueCol);
    return {};
  }
  // Puts the tree into the page list and leaves an out-of-range value pending on page 1.
  void LeaveRefusedEdit(CPrmNewEditView* view, int n) {
    view->GetTree()->SelectItem(view->GetTreeItem(5));
    CPrmChartEditPageBase* page = view->GroupPage(0);
    ASSERT_NE(page, nullptr);
    page->editState = PrmEditState::kPending;
    page->editRow = 0;
    for (int row = 0; row < kPrmRowTableSize; ++row)
      if (page->rowParam[static_cast<std::size_t>(row)] == n) page->editRow = row;
    page->editSet = 0;
    page->editValue = view->GetDocument()->GetParam(n, 0).Max + 1;
  }
};

TEST_F(PrmViewTest, TheWindowOpensOnTheFirstFunctionGroupWithItsCommandRow) {
  for (const bool scp : {false, true}) {
    SCOPED_TRACE(scp);
    Settings(scp ? "Scp=1\nNewFileNeedSave=0\n" : "NewFileNeedSave=0\n");
    CPrmNewEditDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CPrmNewEditView* view = View(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSheet()->GetPageCount(), scp ? 7 : 4);
    // The window opens at least at the smallest view, and the sheet fills it:
    // the filter pane with its grid and scroll bar lies inside the sheet.
    const fw::CRect client = view->GetClientRect();
    EXPECT_GE(client.Width(), 960);
    const fw::CRect sheet = view->GetSheet()->GetWindowRect();
    EXPECT_EQ(sheet.Width(), client.Width() - 1);
    const fw::CRect pane = view->GetFilterPane()->GetWindowRect();
    EXPECT_LE(pane.right, sheet.right);
    EXPECT_LE(pane.bottom, sheet.bottom);
    // The tree: five function groups under the first root; the first selected (mode 3).
    CUieParamTree* tree = view->GetTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->m_nMode, kTreeModeFunctionGroup);
    EXPECT_EQ(tree->m_nMask, doc->GetDataSet(0)->Groups[0].GroupMaskBit);
    EXPECT_TRUE(tree->IsFilterMode());
    EXPECT_FALSE(view->GetSheet()->GetTabControl()->GetStyle() & fw::WS_VISIBLE);
    EXPECT_TRUE(view->GetFilterPane()->GetStyle() & fw::WS_VISIBLE);
    // The command row: seven picture buttons, none for the parameter information.
    struct Button {
      fw::UINT id;
      int x;
      bool enabled;
    } buttons[] = {{mqd9::ID_PRM_VIEW_READ_ALL, 5, true},      {mqd9::ID_PRM_VIEW_SEND_CHANGED, 105, true},
                   {mqd9::ID_PRM_VIEW_SEND_ALL, 180, true},    {mqd9::ID_PRM_VIEW_COMPARE, 280, true},
                   {mqd9::ID_PRM_VIEW_INITIALISE, 355, true}, {mqd9::ID_PRM_VIEW_FILE_INFO, 430, true},
                   {fw::ID_FILE_CLOSE, 530, true}};
    for (const Button& b : buttons) {
      fw::CButton* button = view->GetCommandButton(b.id);
      ASSERT_NE(button, nullptr) << b.id;
      fw::CRect r = button->GetWindowRect();
      view->GetSheet()->ScreenToClient(&r);
      EXPECT_EQ(r, fw::CRect(b.x, 0, b.x + 70, 70)) << b.id;
      EXPECT_EQ(button->IsWindowEnabled(), b.enabled) << b.id;
      EXPECT_NE(button->GetBitmap(), nullptr) << b.id;
    }
    EXPECT_EQ(view->GetCommandButton(mqd9::ID_PRM_VIEW_PARAM_INFO), nullptr);
    // The view keeps its smallest size.
    view->GetParentFrame()->MoveWindow(0, 0, 400, 300);
    fw::PumpUntilIdle();
    EXPECT_GE(view->GetTotalSize().cx, 960);
    EXPECT_GE(view->GetTotalSize().cy, 400);
    doc->OnCloseDocument();
  }
}

TEST_F(PrmViewTest, TheTreeSwitchesModesAndTheGroupButtonsSelectItsItems) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewEditView* view = View(doc);
  CUieParamTree* tree = view->GetTree();
  const CPrmNewDataSet& set = *doc->GetDataSet(0);
  struct Case {
    fw::HTREEITEM item;
    int mode;
    int mask;
    bool tabs, pane, buttons;
    std::string caption;
  } cases[] = {
      {view->GetTreeItem(5), kTreeModePageList, 0, true, false, false, ""},
      {view->GetTreeItem(6), kTreeModeChanged, 0, false, true, false, fw::LoadString(mqd9::IDS_PRM_TREE_CHANGED)},
      {view->GetTreeItem(2), kTreeModeFunctionGroup, set.Groups[2].GroupMaskBit, false, true, false,
       PrdGetText(set.Groups[2].GroupName)},
      {tree->GetRootItem(), kTreeModeGroupMenu, 0, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(tree->SelectItem(c.item));
    EXPECT_EQ(tree->m_nMode, c.mode);
    EXPECT_EQ(tree->m_nMask, c.mask);
    EXPECT_EQ((view->GetSheet()->GetTabControl()->GetStyle() & fw::WS_VISIBLE) != 0, c.tabs);
    EXPECT_EQ((view->GetFilterPane()->GetStyle() & fw::WS_VISIBLE) != 0, c.pane);
    EXPECT_EQ((view->GetGroupButton(0)->GetStyle() & fw::WS_VISIBLE) != 0, c.buttons);
    if (c.pane) {
      EXPECT_EQ(view->GetFilterPane()->m_tab.GetItemText(0), c.caption);
    }
  }
  // The group menu's buttons: group 2, the list, the changed parameters.
  EXPECT_EQ(view->GetGroupButton(1)->GetWindowText(), PrdGetText(set.Groups[1].GroupName));
  Command(view, CUieNewSheetView::kGroupButtonFirst + 1);
  EXPECT_EQ(tree->GetSelectedItem(), view->GetTreeItem(1));
  EXPECT_EQ(view->GetGroupName(set.Groups[1].GroupMaskBit), PrdGetText(set.Groups[1].GroupName));
  EXPECT_EQ(view->GetGroupName(0x4000), "");
  Command(view, CUieNewSheetView::kGroupButtonFirst + 5);
  EXPECT_EQ(tree->m_nMode, kTreeModePageList);
}

TEST_F(PrmViewTest, ARefusedEditKeepsTheTreeSelectionAndStopsSendAndSave) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CPrmNewEditView* view = View(doc);
  const int n = Editable(doc);
  LeaveRefusedEdit(view, n);
  Backend().ClearBoxes();
  EXPECT_FALSE(view->GetTree()->SelectItem(view->GetTreeItem(6)));
  EXPECT_EQ(view->GetTree()->m_nMode, kTreeModePageList);
  Backend().ClearBoxes();
  Amp().ClearRequests();
  EXPECT_EQ(view->SendToAmp(false), -1);
  EXPECT_EQ(ParamWrites(), 0);
  ASSERT_FALSE(Backend().Boxes().empty());
  EXPECT_EQ(Backend().Boxes().back().text, fw::LoadString(mqd9::IDS_PRM_SEND_EDIT_ERROR));
  save_path_ = Path("never.V9P");
  Backend().ClearBoxes();
  view->SaveAs();
  EXPECT_EQ(Backend().Boxes().back().text, fw::LoadString(mqd9::IDS_PLD_SAVE_FAILED));
  EXPECT_FALSE(std::filesystem::exists(save_path_));
}

// Hints go to the page that shows the parameter: the filter pane for the
// filter's base, the group page by number for the group pages' base.
TEST_F(PrmViewTest, ChangeHintsReachThePageThatShowsTheParameter) {
  for (const bool scp : {false, true}) {
    SCOPED_TRACE(scp);
    Settings(scp ? "Scp=1\nNewFileNeedSave=0\n" : "NewFileNeedSave=0\n");
    CPrmNewEditDoc* doc = NewDoc();
    CPrmNewEditView* view = View(doc);
    CPrmNewDataSet& set = *doc->GetDataSet(0);
    view->GetTree()->SelectItem(view->GetTreeItem(5));
    for (int n : {1, 99, 100, 396, 500, 693}) {
      SCOPED_TRACE(n);
      CPrmChartEditPageBase* page = view->GroupPage((n - 1) / 99);
      if (!page) {
        EXPECT_FALSE(scp);
        view->OnUpdate(nullptr, PrmChangeHint(n, 0, kPrmHintBaseGroupPage), nullptr);  // ignored
        continue;
      }
      if (set.GetParam(n).Attr == 0) continue;
      // The hint redraws a page that is not the one being edited.
      const int index = (n - 1) / 99;
      view->GetSheet()->SetActivePage(index == 0 ? 1 : 0);
      page->RefreshGrid();
      const std::string before = Cell(page, n);
      set.GetParam(n).Value = set.GetParam(n).Value == set.GetParam(n).Max ? set.GetParam(n).Min : set.GetParam(n).Max;
      EXPECT_EQ(Cell(page, n), before);
      view->OnUpdate(nullptr, PrmChangeHint(n, 0, kPrmHintBaseGroupPage), nullptr);
      fw::PumpUntilIdle();  // the decimal-point parameter refreshes its page by a posted command
      EXPECT_EQ(Cell(page, n), set.GetParam(n).GetValueText(0));
    }
    doc->OnCloseDocument();
  }
}

TEST_F(PrmViewTest, SendAsksByKindWritesTheEditsAndSaysWhenNoStationIsRegistered) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CPrmNewEditView* view = View(doc);
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  const int n = Editable(doc);
  ASSERT_EQ(doc->ChangeValue(n, set.GetParam(n).Value + 1, 0, kPrmHintBaseGroupPage), 0);

  // Cancelled at the prompt: nothing written, nothing more shown.
  Backend().ClearBoxes();
  Amp().ClearRequests();
  Backend().AnswerNextBox(fw::IDCANCEL);
  EXPECT_EQ(view->SendToAmp(false), -31);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_PRM_SEND_CHANGED));
  EXPECT_EQ(ParamWrites(), 0);

  // Sent, under the editor's busy bit.
  std::uint16_t busy = 0;
  Backend().OnModal(mqd9::IDD_PROGRESS, [&](fw::CWnd& d) {
    busy = gwCommActivity;
    auto& dlg = static_cast<fw::CDialog&>(d);
    EXPECT_TRUE(Session().PumpUntil([&] {
      Session().RunFor(400);
      return !dlg.ContinueModal();
    }));
  });
  Backend().ClearBoxes();
  fw::input::Click(view->GetCommandButton(mqd9::ID_PRM_VIEW_SEND_CHANGED));  // the command row's button
  fw::PumpUntilIdle();
  EXPECT_EQ(busy & kCommParameterTransfer, kCommParameterTransfer);
  EXPECT_EQ(gwCommActivity & kCommParameterTransfer, 0);
  EXPECT_EQ(AmpValue(n), set.GetParam(n).Value);
  EXPECT_EQ(set.GetParam(n).Edited, 0);

  // With several stations, the selected station's row (here 2, with row 1 unused).
  Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n999,0,\n002,0,two\n005,0,five\n");
  srvPrd_CurAmpKyoku_Wt(2);
  ASSERT_EQ(doc->ChangeValue(n, set.GetParam(n).Value - 1, 0, kPrmHintBaseGroupPage), 0);
  PrdSetText(set.Station, "002");
  RunDialogs();
  Backend().ClearBoxes();
  EXPECT_EQ(view->SendToAmp(true), 0);
  EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_PRM_SEND_ALL));
  EXPECT_EQ(AmpValue(n), set.GetParam(n).Value);

  // No station registered: nothing sent, and the user is told.
  Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n999,0,\n999,0,\n999,0,\n");
  Backend().ClearBoxes();
  Amp().ClearRequests();
  EXPECT_EQ(view->SendToAmp(false), -19);
  EXPECT_EQ(ParamWrites(), 0);
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, srvPrd_ErrMsg_Text(kOncRowUnused));
}

TEST_F(PrmViewTest, ALineLostMidWriteMarksTheFailedParametersAndKeepsTheEdits) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CPrmNewEditView* view = View(doc);
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  const int a = Editable(doc), b = Editable(doc, 150);
  ASSERT_EQ(doc->ChangeValue(a, set.GetParam(a).Value + 1, 0, kPrmHintBaseGroupPage), 0);
  ASSERT_EQ(doc->ChangeValue(b, set.GetParam(b).Value + 1, 0, kPrmHintBaseGroupPage), 0);
  Fault("drop@2");
  RunDialogs();
  Backend().ClearBoxes();
  const int status = view->SendToAmp(false);
  EXPECT_NE(status, 0);
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, srvPrd_ErrMsg_Text(static_cast<OncStatus>(status)));
  const int failed = srvPrd_NewPara_FirstError(&set);
  ASSERT_NE(failed, 0);
  EXPECT_EQ(PrmTextColor(set.GetParam(failed)), gPrmCellColors[kPrmCellError]);
  EXPECT_EQ(set.GetParam(b).Edited, 1);
}

TEST_F(PrmViewTest, ReadAllReplacesTheValuesAndKeepsTheTitleStem) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewEditView* view = View(doc);
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  const std::string stem = doc->GetTitle().substr(0, doc->GetTitle().find(' '));
  const int n = Editable(doc);
  Amp().UpdateState([&](emu::AmpState& s) {
    emu::LoadParams(s);
    ASSERT_TRUE(emu::SetParamValue(s, n, set.GetParam(n).Value + 1));
  });
  // Declined at the first question: nothing read.
  Amp().ClearRequests();
  Backend().AnswerNextBox(fw::IDCANCEL);
  view->ReadAllFromAmp();
  EXPECT_TRUE(Amp().Requests().empty());
  // Read: the amplifier's values, the stem kept, the station in the title.
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDOK);
  RunDialogs();
  Command(view, mqd9::ID_PRM_VIEW_READ_ALL);
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(set.GetParam(n).Value, AmpValue(n));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetTitle().rfind(stem + "  局番：01", 0), 0u) << doc->GetTitle();

  // A sheet of another station on a serial route asks first; declined, nothing changes.
  PrdSetText(set.Station, "005");
  const double kept = set.GetParam(n).Value;
  Amp().UpdateState([&](emu::AmpState& s) { ASSERT_TRUE(emu::SetParamValue(s, n, kept - 1)); });
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDOK);
  Backend().AnswerNextBox(fw::IDCANCEL);
  view->ReadAllFromAmp();
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, fw::LoadString(mqd9::IDS_PRM_READ_OTHER_STATION));
  EXPECT_EQ(set.GetParam(n).Value, kept);

  // The line lost mid-read: the status text, the document as it was.
  PrdSetText(set.Station, "001");
  Fault("drop@20");
  RunDialogs();
  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDOK);
  view->ReadAllFromAmp();
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].type & 0xF0, static_cast<fw::UINT>(fw::MB_ICONWARNING));
  EXPECT_EQ(set.GetParam(n).Value, kept);
  EXPECT_EQ(PrdGetText(set.Station), "001");
}

TEST_F(PrmViewTest, SaveWritesThePathOrAsksForOneAndSaysHowItWent) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CPrmNewEditView* view = View(doc);
  // No path yet: save works as save as; an empty answer does nothing.
  save_path_ = "";
  Backend().ClearBoxes();
  Command(view, fw::ID_FILE_SAVE);
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_TRUE(doc->GetPathName().empty());
  save_path_ = Path("p.V9P");
  Command(view, fw::ID_FILE_SAVE_AS);
  EXPECT_EQ(doc->GetPathName(), Path("p.V9P"));
  EXPECT_TRUE(std::filesystem::exists(Path("p.V9P")));
  // With a path: saved there, and told so.
  doc->SetModifiedFlag(true);
  Backend().ClearBoxes();
  Command(view, fw::ID_FILE_SAVE);
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_PLD_SAVED));
  EXPECT_FALSE(doc->IsModified());
  // A path that cannot be written: one box, the one that names the cause
  // (the fault: "保存できませんでした。" came after it), by save and by save as.
  doc->SetPathName("/no/such/folder/p.V9P", false);
  doc->SetModifiedFlag(true);
  for (fw::UINT command : {fw::ID_FILE_SAVE, fw::ID_FILE_SAVE_AS}) {
    SCOPED_TRACE(command);
    save_path_ = "/no/such/folder/p.V9P";
    Backend().ClearBoxes();
    Command(view, command);
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(Backend().Boxes()[0].text, "ファイルを作成できません。");
    EXPECT_TRUE(doc->IsModified());
  }
}

TEST_F(PrmViewTest, PageCommandsGoToTheShownPage) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewEditView* view = View(doc);
  EXPECT_EQ(view->ShownPage(), view->GetFilterPane()->GetPage());
  view->GetTree()->SelectItem(view->GetTreeItem(5));
  EXPECT_EQ(view->ShownPage(), view->GroupPage(0));
  const fw::CommandState copy = fw::QueryCommandState(view, fw::ID_EDIT_COPY);
  EXPECT_TRUE(copy.enabled);
  const fw::CommandState initial = fw::QueryCommandState(view, mqd9::ID_PRM_VIEW_INITIAL_VALUE);
  EXPECT_EQ(initial.enabled, view->GroupPage(0)->GetCurrentParam() != 0);
  const fw::CommandState compare = fw::QueryCommandState(view, mqd9::ID_PRM_VIEW_COMPARE);
  EXPECT_TRUE(compare.enabled);
}

// The host of a positioning window: the command row without the parameter
// information, no tree, filter pane or group buttons, a narrower sheet.
class PositioningSheetView : public CUieNewSheetView {
  FW_DECLARE_DYNCREATE(PositioningSheetView)
};
FW_IMPLEMENT_DYNCREATE(PositioningSheetView, CUieNewSheetView)

// A positioning document starts from the installed initial data of its layout.
class SheetHostTest : public PldWindowTest {};

TEST_F(SheetHostTest, APositioningWindowHasTheCommandRowWithoutTheTree) {
  auto* tmpl = new fw::CMultiDocTemplate(mqd9::IDR_PLD_DOC, FW_RUNTIME_CLASS(CPldEditDoc),
                                         FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(PositioningSheetView));
  fw::AfxGetApp()->AddDocTemplate(tmpl);
  fw::CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<PositioningSheetView*>(doc->GetFirstView());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->IsParamDocument());
  EXPECT_EQ(view->GetTree(), nullptr);
  EXPECT_EQ(view->GetFilterPane(), nullptr);
  EXPECT_EQ(view->GetGroupButton(0), nullptr);
  // The sheet fills the view it opened with.
  EXPECT_EQ(view->GetSheet()->GetWindowRect().Width(), view->GetClientRect().Width() - 1);
  fw::CRect tab = view->GetSheet()->GetTabControl()->GetWindowRect();
  view->GetSheet()->ScreenToClient(&tab);
  EXPECT_EQ(tab.left, 8);
  EXPECT_EQ(tab.top, 76);
  int buttons = 0;
  for (int id : {mqd9::ID_PRM_VIEW_READ_ALL, mqd9::ID_PRM_VIEW_SEND_CHANGED, mqd9::ID_PRM_VIEW_SEND_ALL,
                 mqd9::ID_PRM_VIEW_COMPARE, mqd9::ID_PRM_VIEW_INITIALISE, mqd9::ID_PRM_VIEW_FILE_INFO,
                 static_cast<int>(fw::ID_FILE_CLOSE)})
    buttons += view->GetCommandButton(static_cast<fw::UINT>(id)) != nullptr;
  EXPECT_EQ(buttons, 7);
  EXPECT_EQ(view->GetCommandButton(mqd9::ID_PRM_VIEW_PARAM_INFO), nullptr);
  view->GetParentFrame()->MoveWindow(0, 0, 300, 200);
  fw::PumpUntilIdle();
  EXPECT_GE(view->GetTotalSize().cx, 600);
  EXPECT_GE(view->GetTotalSize().cy, 300);
  EXPECT_LT(view->GetTotalSize().cx, 960);
  tmpl->CloseAllDocuments(false);
}

TEST(PrmPrintLayout, LinesPagesAndTheirRangesFollowThePageHeight) {
  // An A4 page (297 mm): 61 printer lines; page 1 lists 56, further pages 61.
  EXPECT_EQ(UieSheetLinesPerPage(297), 61);
  struct Case {
    int page, count;
    int lines, first, last;
  } cases[] = {{1, 700, 56, 1, 56}, {2, 700, 61, 57, 117}, {3, 700, 61, 118, 178}, {12, 700, 61, 667, 700},
               {1, 10, 56, 1, 10}};
  for (const Case& c : cases) {
    const PrmPrintPage p = PrmPrintPageLayout(c.page, c.count, 210, 297);
    EXPECT_EQ(p.lines, c.lines) << c.page;
    EXPECT_EQ(p.first_line, c.first) << c.page;
    EXPECT_EQ(p.last_line, c.last) << c.page;
    EXPECT_EQ(p.width, 11905);
    EXPECT_EQ(p.height, -16837);
    EXPECT_EQ(p.first_y, c.page == 1 ? -1880 : -680);
  }
  // Pages of a printout with five header lines: an exact fit adds no blank page.
  struct Count {
    int lines, pages;
  } counts[] = {{700, 12}, {117, 2}, {118, 3}, {56, 1}, {0, 1}};
  for (const Count& c : counts) EXPECT_EQ(UieSheetPageCount(c.lines, 5, 61), c.pages) << c.lines;
}

TEST_F(PrmViewTest, APrintoutListsTheParametersWithItsHeaderAndPageNumbers) {
  Settings("NewFileNeedSave=0\n");
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewEditView* view = View(doc);
  view->GetTree()->SelectItem(view->GetTreeItem(5));  // the page list prints every parameter
  Command(view, fw::ID_FILE_PRINT_DIRECT);
  ASSERT_EQ(Backend().PrintJobs().size(), 1u);
  const auto& job = Backend().PrintJobs()[0];
  SPrdNewParaPrint_Data block;
  PrdPrintDevice device;
  ASSERT_EQ(srvPrd_NewParaPrint_Mak(doc->GetDataSet(0), &block, 0, 0, 0, &device), 0);
  const int per_page = UieSheetLinesPerPage(287);  // the model printer's page
  EXPECT_EQ(static_cast<int>(job.pages.size()), UieSheetPageCount(block.LineCount, 5, per_page));
  auto texts = [](const std::vector<fw::DrawOp>& ops) {
    std::vector<std::string> out;
    for (const fw::DrawOp& op : ops)
      if (op.kind == fw::DrawKind::kText) out.push_back(op.text);
    return out;
  };
  const std::vector<std::string> first = texts(job.pages[0]);
  auto has = [&](const std::string& t) { return std::find(first.begin(), first.end(), t) != first.end(); };
  EXPECT_TRUE(has("ファイル名：" + block.Title));
  EXPECT_TRUE(has("ファイル種類：" + block.KindText));
  EXPECT_TRUE(has(block.Caption));
  EXPECT_TRUE(has(block.Lines[0]));
  EXPECT_TRUE(has("1 / " + std::to_string(job.pages.size())));
  const std::vector<std::string> last = texts(job.pages.back());
  EXPECT_NE(std::find(last.begin(), last.end(), block.Lines.back()), last.end());
}

// The printout's first line names the file the set is kept in: a set saved
// or opened under "par1.V9P" prints that name, an unsaved one the fixed
// no-file text (the fault: both printed "ファイル名：" alone).
TEST_F(PrmViewTest, APrintoutNamesTheFileOfTheSet) {
  Settings("NewFileNeedSave=0\n");
  const auto file_line = [this](CPrmNewEditDoc* doc) {
    const std::size_t job = Backend().PrintJobs().size();
    Command(View(doc), fw::ID_FILE_PRINT_DIRECT);
    std::string line;
    if (Backend().PrintJobs().size() != job + 1) return line;
    for (const fw::DrawOp& op : Backend().PrintJobs().back().pages.at(0))
      if (op.kind == fw::DrawKind::kText && op.text.starts_with("ファイル名")) line = op.text;
    return line;
  };
  CPrmNewEditDoc* unsaved = NewDoc();
  EXPECT_EQ(file_line(unsaved), "ファイル名：(名称未設定)");
  save_path_ = Path("par1.V9P");
  Command(View(unsaved), fw::ID_FILE_SAVE_AS);
  ASSERT_EQ(unsaved->GetPathName(), Path("par1.V9P"));
  EXPECT_EQ(file_line(unsaved), "ファイル名：par1.V9P");
  CPrmNewEditDoc* opened = OpenDoc(Path("par1.V9P"));
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, unsaved);
  EXPECT_EQ(file_line(opened), "ファイル名：par1.V9P");
}

}  // namespace
