// The trace window's container document: its two sub-documents and views,
// the switch between them, the closing question in order, saving through the
// active sub-document, a trace file opened through it; and the save-range dialog.
#include <string>

#include "platform/fw/input.h"
#include "tests/traces/traces_fixture.h"
#include "traces/save_type_dlg.h"

namespace {

// Opens the container through its document template and drives it by direct calls, framework
// commands and window messages, with message boxes and file prompts answered in advance. Index 0
// stands for the real-time trace and 1 for the historical one, in the sub-documents, the views and
// the trace type alike. The trace data lives in the globals gRtmTrace and gHtmTrace, which tests
// fill or alter directly before asking the container to save, close or open. Tests that open a
// container end by closing it.
class TraceContainerTest : public TraceDocTest {
 protected:
  CTraceDoc* Open() {
    auto* doc = dynamic_cast<CTraceDoc*>(trace_->OpenDocumentFile(nullptr));
    // A fatal ASSERT needs a void function, so this one only records the failure and the callers
    // assert on the pointer again before using it.
    EXPECT_NE(doc, nullptr);
    return doc;
  }
  static fw::CView* View(CTraceDoc* doc, std::size_t i) { return doc->GetViews().at(i); }
  static fw::CFrameWnd* Frame(CTraceDoc* doc) { return View(doc, 0)->GetParentFrame(); }
  // Looks at the window's own style bit, so a hidden parent does not change the answer.
  static bool Shown(fw::CWnd* w) { return (w->GetStyle() & fw::WS_VISIBLE) != 0; }
};

TEST(TraceType, TraceExtensionsInAnyCase) {
  // Starts as the opposite of the first expected result, so the check proves that the call wrote
  // it.
  TRACE_TYPE type = TRACE_TYPE_REALTIME;
  EXPECT_TRUE(CTraceDoc::GetTraceTypeFromPath("a/b.v9h", type));
  EXPECT_EQ(type, TRACE_TYPE_HISTORICAL);
  EXPECT_TRUE(CTraceDoc::GetTraceTypeFromPath("B.V9R", type));
  EXPECT_EQ(type, TRACE_TYPE_REALTIME);
  EXPECT_FALSE(CTraceDoc::GetTraceTypeFromPath("b.V9F", type));
  // Without a dot the text is a bare name, not an extension.
  EXPECT_FALSE(CTraceDoc::GetTraceTypeFromPath("V9R", type));
  int index = -1;
  EXPECT_TRUE(CTraceDoc::GetTraceTypeFromPath("c.V9h", &index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(CTraceDoc::GetTraceTypeFromPath("c.v9r"));
}

TEST_F(TraceContainerTest, OwnsBothTraceDocumentsAndShowsOneViewAtATime) {
  CTraceDoc* doc = Open();
  ASSERT_NE(doc, nullptr);
  // Opening without a file selects no trace: the type stays -1 until SetTraceType or a file
  // decides it.
  EXPECT_EQ(doc->GetTraceType(), -1);
  ASSERT_NE(dynamic_cast<CRtmDoc*>(doc->GetChildDoc(0)), nullptr);
  ASSERT_NE(dynamic_cast<CHtmDoc*>(doc->GetChildDoc(1)), nullptr);
  for (int i : {0, 1}) {
    EXPECT_EQ(doc->GetChildDoc(i)->m_pTraceDoc, doc);
    // With auto-delete on, the framework would delete a sub-document on closing it, although the
    // container still holds it.
    EXPECT_FALSE(doc->GetChildDoc(i)->m_bAutoDelete);
  }
  ASSERT_EQ(doc->GetViews().size(), 2u);
  fw::CView* rtm = View(doc, 0);
  fw::CView* htm = View(doc, 1);
  EXPECT_TRUE(rtm->IsKindOf(FW_RUNTIME_CLASS(CRtmView)));
  EXPECT_TRUE(htm->IsKindOf(FW_RUNTIME_CLASS(CHtmView)));
  EXPECT_EQ(rtm->GetDlgCtrlID(), 0xE900);
  EXPECT_EQ(htm->GetDlgCtrlID(), 0xE901);
  EXPECT_FALSE(Shown(htm));

  ASSERT_TRUE(doc->SetTraceType(TRACE_TYPE_HISTORICAL));
  fw::CFrameWnd* frame = Frame(doc);
  EXPECT_EQ(frame->GetActiveView(), htm);
  // The two control IDs trade places on a switch: the shown view takes 0xE900 and the hidden one
  // 0xE901.
  EXPECT_EQ(htm->GetDlgCtrlID(), 0xE900);
  EXPECT_EQ(rtm->GetDlgCtrlID(), 0xE901);
  EXPECT_FALSE(Shown(rtm));
  EXPECT_TRUE(Shown(htm));
  EXPECT_EQ(frame->GetWindowText(), Text(mqd9::IDS_GRP_HISTORICAL_TRACE));
  // The view already shown: only the titles again.
  ASSERT_TRUE(doc->SetTraceType(TRACE_TYPE_HISTORICAL));
  EXPECT_EQ(htm->GetDlgCtrlID(), 0xE900);
  EXPECT_EQ(frame->GetActiveView(), htm);

  // The view selector's command: 32936 + the item, or the item in the high word.
  htm->SendMessage(fw::WM_COMMAND, mqd9::ID_TRACE_VIEW_SELECT + 0, 0);
  EXPECT_EQ(doc->GetTraceType(), TRACE_TYPE_REALTIME);
  EXPECT_EQ(frame->GetActiveView(), rtm);
  EXPECT_EQ(frame->GetWindowText(), Text(mqd9::IDS_GRP_REALTIME_TRACE));
  // The low word here is the bare base ID, which by itself means item 0, so item 1 can only have
  // come from the high word.
  rtm->SendMessage(fw::WM_COMMAND, fw::MAKEWPARAM(mqd9::ID_TRACE_VIEW_SELECT, 1), 0);
  EXPECT_EQ(doc->GetTraceType(), TRACE_TYPE_HISTORICAL);
  doc->OnCloseDocument();
}

TEST_F(TraceContainerTest, ClosingAsksTheRealTimeTraceFirst) {
  CTraceDoc* doc = Open();
  ASSERT_NE(doc, nullptr);
  // Both traces get data, so either one could raise the question, and the number of boxes tells
  // how far the closing check went.
  for (STrace_Data* t : {static_cast<STrace_Data*>(&gRtmTrace), static_cast<STrace_Data*>(&gHtmTrace)}) {
    t->header.data_count = 5;
    t->completedRead = 1;
  }
  // Asked by the framework directly, a sub-document leaves the question to its container.
  EXPECT_TRUE(doc->GetChildDoc(0)->SaveModified());
  EXPECT_TRUE(Backend().Boxes().empty());
  // Refused at the real-time trace: the historical one is not asked.
  Backend().AnswerNextBox(fw::IDCANCEL);
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  // The mark must be down again after a refusal too, not only after a completed check.
  EXPECT_FALSE(doc->InSaveCheck());
  Backend().ClearBoxes();
  // One answer for each trace: No at the first lets the check go on to the second, hence two
  // boxes.
  Backend().AnswerNextBox(fw::IDNO);
  Backend().AnswerNextBox(fw::IDNO);
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(Backend().Boxes().size(), 2u);
  // While a trace runs the window stays.
  Backend().ClearBoxes();
  gRtmTrace.state = 1;
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_RUNNING_CANNOT_CLOSE)});
  gRtmTrace.state = 0;
  doc->GetChildDoc(1)->SetModifiedFlag(true);
  // The container reports a change made in a sub-document, even with no trace type selected.
  EXPECT_TRUE(doc->IsModified());
  doc->GetChildDoc(1)->SetModifiedFlag(false);
  doc->OnCloseDocument();
}

TEST_F(TraceContainerTest, SaveGoesToTheActiveTraceAndNowhereWithoutOne) {
  CTraceDoc* doc = Open();
  ASSERT_NE(doc, nullptr);
  // The type is still -1 here, so both commands end without a box or a file prompt. Once a type is
  // set, the same save command reports that there is no data.
  doc->OnCmdMsg(fw::ID_FILE_SAVE, 0, nullptr, nullptr);
  doc->OnCmdMsg(fw::ID_FILE_SAVE_AS, 0, nullptr, nullptr);
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(save_prompts_, 0);
  ASSERT_TRUE(doc->SetTraceType(TRACE_TYPE_REALTIME));
  doc->OnCmdMsg(fw::ID_FILE_SAVE, 0, nullptr, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_NO_DATA)});

  MakeTrace(gRtmTrace, true, 1, 0, 10);
  doc->GetChildDoc(0)->SetDataPresent(true);
  save_names_ = {Path("x.V9R")};
  doc->OnCmdMsg(fw::ID_FILE_SAVE_AS, 0, nullptr, nullptr);
  EXPECT_EQ(doc->GetChildDoc(0)->GetPathName(), Path("x.V9R"));
  EXPECT_EQ(doc->GetTitle(), "x.V9R");
  // The path goes to the active trace, without the recent-file list.
  doc->SetPathName(Path("y.V9R").c_str(), false);
  EXPECT_EQ(doc->GetChildDoc(0)->GetPathName(), Path("y.V9R"));
  EXPECT_EQ(doc->GetFrameTitle(), Text(mqd9::IDS_GRP_REALTIME_TRACE));
  // A trace opened from a file names its window once.
  gRtmTrace.openedFromFile = 1;
  // Reading the title has a side effect: this call returns the file name and sets openedFromFile
  // back to 0, so a second call would not see the flag.
  EXPECT_EQ(doc->GetFrameTitle(), "y.V9R");
  EXPECT_EQ(gRtmTrace.openedFromFile, 0);
  doc->OnCloseDocument();
}

TEST_F(TraceContainerTest, OpensATraceFileInTheSubDocumentOfItsKind) {
  MakeTrace(gHtmTrace, false, 2, 0, 50);
  CHtmDoc* writer = NewDoc<CHtmDoc>(htm_);
  ASSERT_TRUE(writer->OnSaveDocument(Path("t.V9H").c_str()));
  writer->OnCloseDocument();
  // The writer used the same global that the container reads into. Resetting it means the 50
  // samples checked below must come from the file.
  ResetStates();

  CTraceDoc* doc = Open();
  ASSERT_NE(doc, nullptr);
  // No SetTraceType call comes first; the .V9H extension leads to the historical sub-document.
  ASSERT_TRUE(doc->OnOpenDocument(Path("t.V9H").c_str()));
  EXPECT_EQ(gHtmTrace.record.count, 50u);
  EXPECT_EQ(gHtmTrace.record.data[1][49], Sample(1, 49));
  // A damaged file: one message, the failed open's.
  WriteAll("bad.V9H", "short");
  EXPECT_FALSE(doc->OnOpenDocument(Path("bad.V9H").c_str()));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(fw::AFX_IDP_FAILED_TO_OPEN_DOC)});
  // The failed open does not keep the earlier trace: its 50 samples are gone.
  EXPECT_EQ(gHtmTrace.record.count, 0u);
  doc->OnCloseDocument();
}

TEST_F(TraceContainerTest, SaveRangeDialogPresetsAllDataAndTellsTheChoice) {
  const struct {
    int choice;  // 0: untouched
    int button;
    int result;
    int all;
  } cases[] = {
      {0, fw::IDOK, fw::IDOK, 1},
      {mqd9::IDC_SAVE_TYPE_SHOWN, fw::IDOK, fw::IDOK, 0},
      {mqd9::IDC_SAVE_TYPE_SHOWN, fw::IDCANCEL, fw::IDCANCEL, 1},
  };
  for (const auto& c : cases) {
    CSaveType dlg(main_);
    // Registered before DoModal, which does not return until the dialog has been closed from
    // inside this handler.
    Backend().OnModal(mqd9::IDD_SAVE_TYPE, [&](fw::CWnd& d) {
      EXPECT_EQ(d.GetWindowText(), "保存設定");
      EXPECT_EQ(d.GetCheckedRadioButton(mqd9::IDC_SAVE_TYPE_ALL, mqd9::IDC_SAVE_TYPE_SHOWN), mqd9::IDC_SAVE_TYPE_ALL);
      if (c.choice) fw::input::Click(&d, c.choice);
      fw::input::Click(&d, c.button);
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.m_bAll, c.all);
  }
}

}  // namespace
