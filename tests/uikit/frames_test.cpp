// The child frames: window title, amplifier name, window numbers, the first
// activation's menu request, and the parameter frame's splitter pane height.
#include <string>

#include <gtest/gtest.h>

#include "link/amplifier/amplifier_names.h"
#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "tests/platform/fw/resources_fixture.h"
#include "uikit/frames.h"

namespace {

using namespace fw;

// Opens documents through MDI templates on a headless session and checks what their child frames
// show, publish and remember. The fixture registers the strings, builds a visible main frame and
// installs two hooks shared by all frames, the menu expander and the info pane class, before a
// test opens anything. A test then reaches the frame through the document's first view and
// compares its text, the amplifier name or the splitter heights. InfoPane closes a loop with the
// parameter frame: the splitter sizes the pane, and the pane reports its height back.
class PldDoc : public CDocument {
  FW_DECLARE_DYNCREATE(PldDoc)
};
FW_IMPLEMENT_DYNCREATE(PldDoc, CDocument)

class TraceDoc : public CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(TraceDoc)
 public:
  std::string GetFrameTitle() override { return "リアルタイムトレース"; }
};
FW_IMPLEMENT_DYNCREATE(TraceDoc, CDocument)

class PlainView : public CView {
  FW_DECLARE_DYNCREATE(PlainView)
};
FW_IMPLEMENT_DYNCREATE(PlainView, CView)

// The lower pane of the parameter frame: it reports the height the user gives it.
class InfoPane : public CView, public IParamInfoPane {
  FW_DECLARE_DYNCREATE(InfoPane)
 public:
  // Static because the framework makes the pane from its run-time class and the test holds no
  // InfoPane pointer. The values outlive a test.
  static inline int clears = 0;
  static inline std::string key;
  // Sums the argument instead of counting calls, so a call passing 0 would leave no trace.
  void ClearPicture(int forget) override { clears += forget; }
  void SetPictureFile(const char* k) override { key = k; }
  void OnSize(UINT type, int cx, int cy) override {
    CView::OnSize(type, cx, cy);
    // The cast makes this a no-op under any other kind of frame.
    if (auto* f = dynamic_cast<CPrmChildFrame*>(GetParentFrame())) f->SetInfoHeight(cy);
  }
};
FW_IMPLEMENT_DYNCREATE(InfoPane, CView)

struct FramesTest : ::testing::Test {
  // Declared first, so the session exists before the resources and the application and is
  // destroyed after them.
  TestSession s;
  fwtest::Resources res;
  CWinApp app{"Servobench"};
  CMDIFrameWnd* main = new CMDIFrameWnd;
  int expands = 0;
  FramesTest() {
    res.String(11008, "名称：");
    res.String(11009, "パラメータ編集");
    res.String(11188, "位置決めデータ編集");
    // A template string of newline-separated fields, found by the id given to the
    // CMultiDocTemplate; its first field is empty.
    res.String(133, "\nPldData\nPldData\n位置決めデータ (*.V9L;*.V9V)\n.V9L\n\n");
    res.String(135, "\nRMonitor\nRMonitor\n\n.V9R\n\n");
    res.String(130, "\nPara\nPara\nパラメータ (*.V9P)\n.V9P\n\n");
    // EXPECT because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(main->CreateFrame("Servobench", WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE | WS_VISIBLE, CRect(0, 0, 1000, 800), nullptr));
    app.m_pMainWnd = main;
    CChildFrame::SetMenuExpander([this] { ++expands; });
    // Set anew for each test, so the one that passes a null class does not affect the next.
    CPrmChildFrame::SetInfoPaneClass(FW_RUNTIME_CLASS(InfoPane));
  }
  // The expander captured this fixture, so it is removed before the fixture goes.
  ~FramesTest() override { CChildFrame::SetMenuExpander(nullptr); }
};

TEST_F(FramesTest, TitlePublishesTheAmplifierNameAndNumbersASecondWindow) {
  auto* tmpl = new CMultiDocTemplate(133, FW_RUNTIME_CLASS(PldDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(PlainView));
  app.AddDocTemplate(tmpl);
  CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  auto* f1 = static_cast<CChildFrame*>(doc->GetFirstView()->GetParentFrame());
  EXPECT_EQ(expands, 1);  // its first activation asked for the menu once
  doc->SetTitle("局番01 名称：AXIS1  位置決めデータ編集");
  EXPECT_EQ(f1->GetWindowText(), "局番01 名称：AXIS1  位置決めデータ編集");
  EXPECT_EQ(srvPrd_AmpName_Rd(), "AXIS1");
  // Makes the frame only; InitialUpdateFrame then brings the numbered title and the first
  // activation checked below.
  CFrameWnd* f2 = tmpl->CreateNewFrame(doc, f1);
  tmpl->InitialUpdateFrame(f2, doc);
  EXPECT_EQ(f2->GetWindowText(), "局番01 名称：AXIS1  位置決めデータ編集:2");
  EXPECT_EQ(expands, 2);  // once per frame
  f1->ActivateFrame();
  EXPECT_EQ(expands, 2);
  // The window number in the title has not reached the published name.
  EXPECT_EQ(srvPrd_AmpName_Rd(), "AXIS1");
  // The minimum size a child frame can be given.
  MINMAXINFO mmi;
  f1->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize, CPoint(400, 200));
}

TEST_F(FramesTest, AmplifierNameEdges) {
  // Between label and suffix stand 7 bytes, "AXIS1" and two spaces; without the last two, 5
  // remain.
  EXPECT_EQ(CChildFrame::ExtractAmpName("名称：AXIS1  パラメータ編集"), "AXIS1");
  EXPECT_EQ(CChildFrame::ExtractAmpName("名称：AX:1"), "AX");  // the window number is dropped with the last two bytes
  EXPECT_EQ(CChildFrame::ExtractAmpName("名称：  パラメータ編集"), "");
  EXPECT_EQ(CChildFrame::ExtractAmpName("名称：パラメータ編集"), "");  // no room for a separator
  EXPECT_EQ(CChildFrame::ExtractAmpName("AXIS1  パラメータ編集"), "");
  const std::string longname(150, 'A');
  // 150 characters are cut to 99, the longest name returned.
  EXPECT_EQ(CChildFrame::ExtractAmpName("名称：" + longname + "  "), std::string(99, 'A'));
}

TEST_F(FramesTest, DocumentsWithTheirOwnFrameTitle) {
  auto* tmpl = new CMultiDocTemplate(135, FW_RUNTIME_CLASS(TraceDoc), FW_RUNTIME_CLASS(CChildFrame), FW_RUNTIME_CLASS(PlainView));
  app.AddDocTemplate(tmpl);
  CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetFirstView()->GetParentFrame()->GetWindowText(), "リアルタイムトレース");
  // This title has no name label, so nothing is extracted from it.
  EXPECT_EQ(srvPrd_AmpName_Rd(), "");
}

TEST_F(FramesTest, LowerPaneKeepsTheHeightTheUserGaveIt) {
  auto* tmpl = new CMultiDocTemplate(130, FW_RUNTIME_CLASS(PldDoc), FW_RUNTIME_CLASS(CPrmChildFrame), FW_RUNTIME_CLASS(PlainView));
  app.AddDocTemplate(tmpl);
  CDocument* doc = tmpl->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  auto* f = dynamic_cast<CPrmChildFrame*>(doc->GetFirstView()->GetParentFrame());
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->m_bSplitterReady);
  ASSERT_NE(f->m_pInfoPane, nullptr);
  auto height = [&](int row) {
    int cur = 0, min = 0;
    f->m_wndSplitter.GetRowInfo(row, cur, min);
    return cur;
  };
  f->MoveWindow(0, 0, 600, 500);
  EXPECT_EQ(height(1), 100);
  // The user drags the bar: the pane is 150 high now.
  const int total = height(0) + height(1);
  // Row 0 gets all but 150 of the two panes' sum, which leaves 150 to row 1.
  f->m_wndSplitter.TrackRowSize(total - 150, 0);
  EXPECT_EQ(height(1), 150);
  // Arrives through InfoPane::OnSize and SetInfoHeight.
  EXPECT_EQ(f->m_nInfoHeight, 150);
  // Resizing the frame keeps it.
  f->MoveWindow(0, 0, 700, 650);
  EXPECT_EQ(height(1), 150);
  f->MoveWindow(0, 0, 700, 400);
  EXPECT_EQ(height(1), 150);
  // A frame lower than that gives the upper pane nothing.
  f->MoveWindow(0, 0, 700, 150);
  EXPECT_EQ(height(0), 0);
  // Being squeezed does not overwrite the height the user chose.
  EXPECT_EQ(f->m_nInfoHeight, 150);
  f->ShowParamInfo("PA1_01");
  EXPECT_EQ(InfoPane::key, "PA1_01");
  f->ClearParamInfo();
  EXPECT_EQ(InfoPane::clears, 1);
}

TEST_F(FramesTest, ParameterFrameWithoutItsPaneClassIsNotMade) {
  CPrmChildFrame::SetInfoPaneClass(nullptr);
  auto* tmpl = new CMultiDocTemplate(130, FW_RUNTIME_CLASS(PldDoc), FW_RUNTIME_CLASS(CPrmChildFrame), FW_RUNTIME_CLASS(PlainView));
  app.AddDocTemplate(tmpl);
  // The failed frame makes the whole open fail, and the template keeps no document without a
  // window.
  EXPECT_EQ(tmpl->OpenDocumentFile(nullptr), nullptr);
  EXPECT_TRUE(tmpl->GetDocuments().empty());
}

}  // namespace
