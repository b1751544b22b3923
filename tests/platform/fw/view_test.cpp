// Form views laid out from a template and scroll views.
#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "tests/platform/fw/resources_fixture.h"

namespace {

using namespace fw;
namespace st = win::style;
using K = win::ControlKind;

// Opens real single-document windows on templates built in the test and drives them with simulated
// input. The form test follows a value from the view into its edit control and back, and a
// button's command from the form to this document, which counts it. The scroll test checks that
// painting is shifted by the scroll position. Both share the fixture's string and dialog 900,
// which must exist before a document is opened.
class FormDoc : public CDocument {
  FW_DECLARE_DYNCREATE(FormDoc)
 public:
  int refreshes = 0;
  FormDoc() { MapCommand(1000, [this] { ++refreshes; }); }
};
FW_IMPLEMENT_DYNCREATE(FormDoc, CDocument)

class Form : public CFormView {
  FW_DECLARE_DYNCREATE(Form)
 public:
  // 900 is the dialog template the fixture registers.
  Form() : CFormView(900) {}
  int value = 12;
  // Works both ways: the initial update puts 12 into control 901, and UpdateData(true) reads the
  // control back into value.
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 901, value); }
};
FW_IMPLEMENT_DYNCREATE(Form, CFormView)

class Canvas : public CScrollView {
  FW_DECLARE_DYNCREATE(Canvas)
 public:
  // The size is larger than the 500 by 400 frame of the test in both directions, so both scroll
  // bars are needed.
  void OnInitialUpdate() override { SetScrollSizes(MM_TEXT, CSize(1000, 2000)); }
  void OnDraw(CDC* dc) override { dc->Rectangle(0, 0, 10, 10); }
};
FW_IMPLEMENT_DYNCREATE(Canvas, CScrollView)

struct ViewTest : ::testing::Test {
  // Declared first, so the session is there before the resources and the application and outlives
  // them.
  TestSession s;
  fwtest::Resources res;
  CWinApp app{"v"};
  ViewTest() {
    res.String(900, "\nForm\nForm\n\n\n\n");
    res.Dialog(900, "", st::kDialogChild, 160, 80,
               {{901, K::kEdit, "", st::kTabStop, 5, 5, 50, 12}, {1000, K::kPushButton, "更新", st::kTabStop, 60, 5, 40, 14}});
  }
};

TEST_F(ViewTest, FormViewHasTheTemplateControlsAndRoutesTheirCommands) {
  auto* t = new CSingleDocTemplate(900, FW_RUNTIME_CLASS(FormDoc), FW_RUNTIME_CLASS(CFrameWnd), FW_RUNTIME_CLASS(Form));
  app.AddDocTemplate(t);
  auto* doc = static_cast<FormDoc*>(t->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  auto* form = static_cast<Form*>(doc->GetFirstView());
  EXPECT_EQ(form->GetDlgItemText(901), "12");  // the initial update exchanged the data
  // Form maps no command 1000, so the click only counts if routing carries it to the document.
  input::Click(form, 1000);
  EXPECT_EQ(doc->refreshes, 1);  // the button's command went on to the document
  // The value expected below is 5, not 125: the typed text has to replace the 12.
  input::Type(form->GetDlgItem(901), "5");
  input::Key(VK_TAB);
  EXPECT_EQ(CWnd::GetFocus(), form->GetDlgItem(1000));
  EXPECT_TRUE(form->UpdateData(true));
  EXPECT_EQ(form->value, 5);
}

TEST_F(ViewTest, ScrollViewShowsBarsAndPaintsAtTheScrollPosition) {
  auto* t = new CSingleDocTemplate(900, FW_RUNTIME_CLASS(FormDoc), FW_RUNTIME_CLASS(CFrameWnd), FW_RUNTIME_CLASS(Canvas));
  app.AddDocTemplate(t);
  CDocument* doc = t->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  auto* view = static_cast<Canvas*>(doc->GetFirstView());
  view->GetParentFrame()->MoveWindow(0, 0, 500, 400);
  EXPECT_TRUE(view->GetStyle() & WS_VSCROLL);
  EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);
  input::Scroll(view, SB_THUMBTRACK, 300, SB_VERT);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 300));
  PaintResult p = PaintWindow(view);
  ASSERT_EQ(p.ops.size(), 1u);
  // The rectangle drawn at 0 to 10 lands 300 higher after the scroll: 0 - 300 = -300 and 10 - 300
  // = -290.
  EXPECT_EQ(p.ops[0].rect, CRect(0, -300, 10, -290));
  // 99999 lies far beyond the height of 2000, so the position must stop at the limit.
  view->ScrollToPosition(CPoint(0, 99999));
  EXPECT_EQ(view->GetScrollPosition().y, view->GetScrollLimit(SB_VERT));
}

}  // namespace
