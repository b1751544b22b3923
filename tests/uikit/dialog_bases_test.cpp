// The dialog bases: anchors of the resizable bases, the one-button page, the
// trace views' print dialog with its range check, the path-length file dialogs.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/paths.h"
#include "tests/platform/fw/resources_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/dialog_bases.h"

namespace {

using namespace fw;
namespace st = win::style;
using K = win::ControlKind;

// Checks the dialog bases on templates and strings that each fixture registers in its resources,
// which has to happen before a dialog is created from them. The anchor cases are plain rectangle
// arithmetic; the other tests create windows and drive them through simulated input. A modal
// dialog blocks its caller, so those tests first hand the backend a script that clicks, types and
// finally closes the dialog. Results are then read from the fake view or frame, the dialog's own
// fields, or the message boxes the session's backend collected.
TEST(Anchor, CodesMoveAndStretchByTheSizeChange) {
  const CRect r(10, 20, 50, 40);
  EXPECT_EQ(ApplyAnchor(r, 0x06, 41, 0), CRect(30, 20, 91, 40));  // left by 20, right by 41
  EXPECT_EQ(ApplyAnchor(r, 0x06, -41, 0), CRect(-10, 20, 9, 40));  // halves toward zero
  // The low hex digit sets the horizontal behaviour: 4 stretches the right edge by the whole
  // change, 5 shifts both edges by it, and 8 and A do the same with half. For a change of 11 the
  // half is 5, so code 8 takes the right edge from 50 to 55 and leaves the left at 10.
  EXPECT_EQ(ApplyAnchor(r, 0x04, 10, 0), CRect(10, 20, 60, 40));
  EXPECT_EQ(ApplyAnchor(r, 0x05, 10, 0), CRect(20, 20, 60, 40));
  EXPECT_EQ(ApplyAnchor(r, 0x08, 11, 0), CRect(10, 20, 55, 40));
  EXPECT_EQ(ApplyAnchor(r, 0x0A, 11, 0), CRect(15, 20, 55, 40));
  // The high digit treats top and bottom the same way, independently of the low one: 0x45 shifts
  // sideways by 10 and stretches the bottom from 40 to 48, while the zero low digit of 0x50 leaves
  // left and right alone.
  EXPECT_EQ(ApplyAnchor(r, 0x45, 10, 8), CRect(20, 20, 60, 48));
  EXPECT_EQ(ApplyAnchor(r, 0x50, 10, 8), CRect(10, 28, 50, 48));
  EXPECT_EQ(ApplyAnchor(r, 0x37, 10, 8), r);  // other values are fixed
}

// These members outlive both the locals of a test and the members of a derived fixture, so windows
// are gone before the session and resources they were made from.
struct Bases : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  Bases() {
    res.Dialog(460, "", st::kDialogChild, 200, 100,
               {{1000, K::kEdit, "", st::kTabStop, 10, 10, 40, 12}, {1001, K::kPushButton, "B", st::kTabStop, 100, 10, 40, 12}});
  }
};

TEST_F(Bases, ScalableDialogMovesItsControlsOnEachResize) {
  class Dlg : public CUieScalableDlg {
   public:
    Dlg() : CUieScalableDlg(460) {}
    int after = 0;
    void OnSizeItems() override {
      MoveDlgItem(1000, 0x04);
      MoveDlgItem(1001, 0x05);
      MoveDlgItem(4711, 0x05);  // no such control: nothing
    }
    // Counts only the calls that report no controls yet.
    void OnAfterSizeItems(bool no_child) override { after += no_child ? 1 : 0; }
  } dlg;
  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
  ASSERT_TRUE(dlg.Create(460, &parent));
  EXPECT_EQ(dlg.after, 1);  // the first size came before the controls
  const CRect edit0 = dlg.GetDlgItem(1000)->GetWindowRect();
  const CRect btn0 = dlg.GetDlgItem(1001)->GetWindowRect();
  const CRect w = dlg.GetWindowRect();
  input::Resize(&dlg, w.Width() + 41, w.Height());
  EXPECT_EQ(dlg.GetDlgItem(1000)->GetWindowRect().Width(), edit0.Width() + 41);
  EXPECT_EQ(dlg.GetDlgItem(1001)->GetWindowRect().left, btn0.left + 41);
  // The previous width is kept beside the current one because each move is the difference between
  // two successive sizes.
  EXPECT_EQ(dlg.m_nPrevWidth + 41, dlg.m_nWidth);
}

TEST_F(Bases, PageBelowItsMinimumMovesNothingFurther) {
  class Page : public CUieScalablePage {
   public:
    Page() : CUieScalablePage(460) {}
    void OnSizeItems() override { MoveDlgItem(1001, 0x05); }
  } page;
  CWnd parent;
  ASSERT_TRUE(parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1000, 800), nullptr, 0));
  ASSERT_TRUE(page.Create(460, &parent));
  // Starts above the minimum so that the next size has a real distance to shrink: from 700 down to
  // the counted 600 the button moves 100, not the 200 the window lost.
  page.MoveWindow(0, 0, 700, 400);
  const int left = page.GetDlgItem(1001)->GetWindowRect().left;
  page.MoveWindow(0, 0, 500, 200);  // counted as 600 x 300
  EXPECT_EQ(page.GetDlgItem(1001)->GetWindowRect().left, left - 100);
  // Counted as 600 x 300 once more, so the change from the last size is zero and the button stays.
  page.MoveWindow(0, 0, 400, 100);
  EXPECT_EQ(page.GetDlgItem(1001)->GetWindowRect().left, left - 100);
  EXPECT_EQ(page.m_nWidth, 600);
  EXPECT_EQ(page.m_nHeight, 300);
}

// Stands in for a trace view: the getters feed the dialog fixed numbers and the setters record
// what it hands back. The -1 values match no range or mode expected below, so a setter that was
// not called shows up as a failure.
class TraceView : public CView, public ITracePrintData {
 public:
  int counts[2] = {3000, 5000};
  double interval = 0.5;
  std::int32_t start = -1, end = -1, mode = -1, pages = 4;
  double shown_start = 250.5, shown_span = 1000.0;
  int previews = 0;
  TraceView() { MapCommand(ID_FILE_PRINT_PREVIEW, [this] { ++previews; }); }
  void GetTraceSampleCounts(int& a, int& b) override { a = counts[0], b = counts[1]; }
  double GetTraceSamplingMs() override { return interval; }
  void SetPrintRange(std::int32_t s, std::int32_t e, std::int32_t m) override { start = s, end = e, mode = m; }
  std::int32_t GetPrintPageCount() override { return pages; }
  void SetPrintPageCount(std::int32_t p) override { pages = p; }
  double GetDisplayedStartMs() override { return shown_start; }
  double GetDisplayedSpanMs() override { return shown_span; }
  CWnd* GetTraceViewWnd() override { return this; }
  // The view is a member of its fixture, so the end of its window must not delete the object.
  void PostNcDestroy() override {}
};

struct PrintTest : Bases {
  // Declared before the view, so it is destroyed after its child.
  CWnd parent;
  TraceView view;
  PrintTest() {
    res.String(12154, "選択された範囲の波形が存在しません");
    // Order matters here: both labels share the id -1, so a test can reach one only as the window
    // just before its edit. They start disabled, which makes their enabled state the dialog's own
    // doing.
    res.Dialog(348, "印刷", st::kDialogModalFrame, 250, 150,
               {{1057, K::kRadioButton, "全波形", st::kTabStop | st::kGroup | st::kButtonAuto, 10, 10, 80, 10},
                {58, K::kRadioButton, "選択した範囲波形", st::kButtonAuto, 10, 22, 80, 10},
                {1056, K::kRadioButton, "表示している波形", st::kButtonAuto, 10, 34, 80, 10},
                {-1, K::kStatic, "スタート(ms):", st::kDisabled | st::kGroup, 10, 50, 50, 10},
                {152, K::kEdit, "", st::kTabStop, 60, 50, 50, 12},
                {-1, K::kStatic, "エンド(ms):", st::kDisabled, 10, 66, 50, 10},
                {153, K::kEdit, "", st::kTabStop, 60, 66, 50, 12},
                {2134, K::kPushButton, "印刷プレビュー", st::kTabStop, 10, 120, 60, 14},
                {IDOK, K::kDefPushButton, "OK", st::kTabStop, 130, 120, 50, 14},
                {IDCANCEL, K::kPushButton, "キャンセル", st::kTabStop, 190, 120, 50, 14}});
    parent.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
    EXPECT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, AFX_IDW_PANE_FIRST));
  }
  // Registers the script before DoModal, which returns only once the dialog has closed; the script
  // must therefore end with a click that closes it.
  int Run(CMyPrintDialog& dlg, const std::function<void(CWnd&)>& act) {
    dlg.m_pd.Flags |= PD_ENABLEPRINTTEMPLATE;
    dlg.m_pd.lpPrintTemplateName = CMyPrintDialog::kTemplate;
    dlg.m_pd.nMinPage = 1;
    dlg.m_pd.nMaxPage = 65535;
    s.backend().OnModal(CMyPrintDialog::kTemplate, act);
    return dlg.DoModal();
  }
};

// The edits offer the whole trace, 0 to 2500, while the checked button is the displayed part, and
// OK sends the latter: 250.5 arrives as 250 and 250.5 + 1000 as 1250, one screen and so one page.
TEST_F(PrintTest, OpensOnTheDisplayedPartWithTheTraceLength) {
  CMyPrintDialog dlg(CMyPrintDialog::kHistorical, false, PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE, &view);
  const int r = Run(dlg, [&](CWnd& w) {
    EXPECT_EQ(w.GetDlgItemText(152), "0");
    EXPECT_EQ(w.GetDlgItemText(153), "2500");  // 5000 samples x 0.5 ms
    EXPECT_EQ(w.GetCheckedRadioButton(58, 1057), 1056);
    EXPECT_TRUE(w.GetDlgItem(153)->GetWindow(GW_HWNDPREV)->IsWindowEnabled());
    input::Click(&w, IDOK);
  });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(view.mode, 2);
  EXPECT_EQ(view.start, 250);
  EXPECT_EQ(view.end, 1250);
  EXPECT_EQ(view.pages, 1);
}

TEST_F(PrintTest, SelectedRangeMustLieInsideTheTrace) {
  CMyPrintDialog dlg(CMyPrintDialog::kRealTime, false, 0, &view);
  view.interval = 2.7;  // a real-time interval counts in whole milliseconds
  const int r = Run(dlg, [&](CWnd& w) {
    // The interval was changed after the dialog was constructed, so it is read on opening: 2.7
    // counts as 2, and 5000 x 2 gives 10000.
    EXPECT_EQ(w.GetDlgItemText(153), "10000");
    input::Type(w.GetDlgItem(152), "500");
    EXPECT_EQ(w.GetCheckedRadioButton(58, 1057), 58);  // typing chose the range
    // An end equal to the start is an empty range: OK shows a message and the dialog stays open
    // for the next try.
    input::Type(w.GetDlgItem(153), "500");
    input::Click(&w, IDOK);
    EXPECT_EQ(s.backend().Boxes().size(), 1u);
    // One past the trace's 10000 ms is refused as well.
    input::Type(w.GetDlgItem(153), "10001");
    input::Click(&w, IDOK);
    EXPECT_EQ(s.backend().Boxes().size(), 2u);
    EXPECT_EQ(s.backend().Boxes()[1].text, "選択された範囲の波形が存在しません");
    input::Type(w.GetDlgItem(153), "3001");
    input::Click(&w, IDOK);
  });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(view.mode, 1);
  EXPECT_EQ(view.start, 500);
  EXPECT_EQ(view.end, 3001);
  EXPECT_EQ(view.pages, 3);  // 2501 ms over a 1000 ms screen
  EXPECT_EQ(dlg.m_pd.nToPage, 3);
}

TEST_F(PrintTest, WholeTraceAndPreview) {
  CMyPrintDialog dlg(CMyPrintDialog::kHistorical, false, 0, &view);
  const int r = Run(dlg, [&](CWnd& w) {
    input::Click(&w, 1057);
    input::Click(&w, 2134);
  });
  EXPECT_EQ(r, IDCANCEL);  // preview closes the dialog by its Cancel
  // The range reaches the view although the dialog ends with Cancel, because the preview needs it.
  EXPECT_EQ(view.mode, 0);
  EXPECT_EQ(view.end, 2500);
  // The view's own count stays; 2500 ms over 1000 ms screens would have given 3.
  EXPECT_EQ(view.pages, 4);
  // Runs the queue, so that a posted preview command has been handled before it is counted.
  s.Pump();
  EXPECT_EQ(view.previews, 1);
}

TEST_F(Bases, OkCancelPagePostsItsCommandToTheActiveView) {
  res.Dialog(151, "", st::kDialogChild, 150, 60,
             {{1010, K::kStatic, "コマンドを実行します。", 0, 5, 5, 140, 10},
              {1011, K::kDefPushButton, "実行(&E)", st::kTabStop, 5, 30, 50, 14},
              {IDCANCEL, K::kPushButton, "キャンセル", st::kHidden | st::kDisabled, 60, 30, 50, 14}});
  res.String(5000, "読み出します。");
  class Frame : public CFrameWnd {
   public:
    std::vector<UINT> cmds;
    // Records a whole range of ids, so a neighbouring command sent by mistake would also show up
    // in the list.
    Frame() { MapCommandRange(33000, 33010, [this](UINT id) { cmds.push_back(id); }); }
    void PostNcDestroy() override {}
  } frame;
  ASSERT_TRUE(frame.CreateFrame("f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr));
  COkCancelPage page(7, 5000, &frame);
  page.SetCommand(33003);
  ASSERT_TRUE(page.CreateIndirect(FindDialogTemplate(151), &frame));
  EXPECT_EQ(page.GetDlgItemText(1010), "読み出します。");
  input::Click(&page, 1011);
  s.Pump();
  EXPECT_EQ(frame.cmds, (std::vector<UINT>{33003}));
  input::SetFocus(page.GetDlgItem(1011));
  // The template's Cancel is hidden and disabled, so Escape does not close the page; it hands the
  // focus to the frame.
  input::Key(VK_ESCAPE);
  EXPECT_TRUE(page.IsWindowVisible());
  EXPECT_EQ(CWnd::GetFocus(), &frame);
  // Without a text of its own the template's stays.
  COkCancelPage plain(7, 0, &frame);
  ASSERT_TRUE(plain.CreateIndirect(FindDialogTemplate(151), &frame));
  EXPECT_EQ(plain.GetDlgItemText(1010), "コマンドを実行します。");
}

TEST_F(Bases, FileDialogRefusesATooLongPathAndFollowsTheFileType) {
  res.String(14046, "名前を付けて保存");
  res.String(14047, "%1\nパスが長すぎます\nより短い名前にしてください");
  // A deep folder reached through a short link: its long form is what counts.
  const std::string base = std::string(v9test::TestDir()) + "/fdlg_" + std::to_string(::getpid());
  std::string deep = base + "/";
  while (deep.size() < 240) deep += "d";
  std::filesystem::create_directories(win::ToFsPath(deep));
  const std::string link = base + "/s";
  std::filesystem::create_directory_symlink(win::ToFsPath(deep), win::ToFsPath(link));
  const std::string long_form = win::LongPathName(deep);
  ASSERT_GE(long_form.size(), 240u);
  // For a 240-byte folder this makes 16 letters. The arithmetic is unsigned, so the folder's long
  // form has to stay below 256 bytes.
  const std::string too_long(259 - long_form.size() + 1 - 4, 'N');  // one byte over with ".CSV"
  // The extensions are static, shared by the file dialogs, so earlier entries are cleared first.
  // The numbers are the 1-based positions in the filter string, which is how choosing filter 2
  // turns PARA01.V9P into PARA01.CSV.
  CUieFileDialog::ClearExtensions();
  CUieFileDialog::SetExtension(1, ".V9P");
  CUieFileDialog::SetExtension(2, ".CSV");
  CUieFileDialog dlg(false, "V9P", "PARA01.V9P", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "パラメータ (*.V9P)|*.V9P|カンマ区切り形式(*.CSV)|*.CSV||");
  EXPECT_EQ(dlg.m_ofn.nMaxFile, 261u);
  // Compares addresses, not text: the dialog has to write into its own buffer.
  EXPECT_EQ(dlg.m_ofn.lpstrFile, dlg.m_szPath);
  s.backend().OnFileDialog([&](CFileDialog& d) {
    d.SelectFilter(2);
    EXPECT_EQ(d.GetFileNameBox(), "PARA01.CSV");
    EXPECT_FALSE(d.Accept(link + "/" + too_long + ".CSV"));
    EXPECT_TRUE(d.Accept(link + "/" + too_long.substr(1) + ".CSV"));  // exactly 259
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(s.backend().Boxes().size(), 1u);
  // %1 becomes the bare file name, without the folder. Only the refused name left a box.
  EXPECT_EQ(s.backend().Boxes()[0].text, too_long + ".CSV\nパスが長すぎます\nより短い名前にしてください");
  EXPECT_EQ(s.backend().Boxes()[0].caption, "名前を付けて保存");
  EXPECT_EQ(dlg.GetFileExt(), "CSV");
  std::filesystem::remove_all(win::ToFsPath(base));
}

}  // namespace
