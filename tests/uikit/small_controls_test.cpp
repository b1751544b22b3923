// The small controls: what the user types or presses and what their parent hears.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "tests/platform/fw/resources_fixture.h"
#include "uikit/small_controls.h"

namespace {

using namespace fw;

// A dialog-like top-level parent that records WM_USER reports.
class ControlsOwner : public CWnd {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> reports;
  bool Make() { return CreateKind(WndKind::kDialog, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_USER) reports.emplace_back(wp, lp);
    return CWnd::WindowProc(msg, wp, lp);
  }
  std::vector<WPARAM> Codes() const {
    std::vector<WPARAM> out;
    for (auto& r : reports) out.push_back(r.first);
    return out;
  }
};

struct SmallControls : ::testing::Test {
  TestSession s;
  ControlsOwner owner;
  SmallControls() { EXPECT_TRUE(owner.Make()); }
  // A jog button (`id`) and another button (`id` + 1) beside it on the owner,
  // made active with no report yet.
  void PlaceJogAndOther(CUiePushButton& jog, CButton& other, int id) {
    ASSERT_TRUE(jog.Create("jog", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 60, 24), &owner, id));
    ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(70, 0, 130, 24), &owner, id + 1));
    input::Activate(&owner);
    owner.reports.clear();
  }
};

TEST_F(SmallControls, NumericEditUndoesWhatMakesTheTextInvalid) {
  CNumericEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &owner, 100));
  e.SetMaxDecimals(2);
  input::Type(&e, "12.345");
  EXPECT_EQ(e.GetWindowText(), "12.34");
  int a = 0, b = 0;
  e.GetSel(a, b);
  EXPECT_EQ(a, 5);  // the caret after its last digit
  EXPECT_EQ(b, 5);
  input::Type(".");
  input::Type("-");
  EXPECT_EQ(e.GetWindowText(), "12.34");
  EXPECT_EQ(e.m_strLastValid, "12.34");
  // Without decimals a point is refused; the window text goes in as it is and can be undone.
  CNumericEdit whole;
  ASSERT_TRUE(whole.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 50), &owner, 101));
  input::Type(&whole, "3.");
  EXPECT_EQ(whole.GetWindowText(), "3");
  whole.SetWindowText("7.5");
  EXPECT_EQ(whole.GetWindowText(), "7.5");
  EXPECT_EQ(whole.m_strLastValid, "7.5");
  EXPECT_TRUE(whole.CanUndo());
  EXPECT_TRUE(CNumericEdit::IsValidText("", 0));
  EXPECT_FALSE(CNumericEdit::IsValidText("1.234", 2));
  EXPECT_FALSE(CNumericEdit::IsValidText("1..2", 3));
}

TEST_F(SmallControls, UnsignedSpinClampsToItsOwnLimitsAndWritesDecimal) {
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &owner, 110));
  CUnsignedSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect(60, 0, 76, 20), &owner, 111));
  spin.SetRange32(0, 100);  // "up" counts up
  spin.SetBuddy(&buddy);
  spin.SetUnsignedRange(0, 10);
  buddy.SetWindowText("0");
  input::SpinStep(&spin, false);
  EXPECT_EQ(buddy.GetWindowText(), "0");
  buddy.SetWindowText("0x0A");
  input::SpinStep(&spin, true);
  EXPECT_EQ(buddy.GetWindowText(), "10");
  spin.SetUnsignedRange(0, 0xFFFFFFFFu);
  buddy.SetWindowText("4294967295");
  input::SpinStep(&spin, true);
  EXPECT_EQ(buddy.GetWindowText(), "4294967295");
  buddy.SetWindowText("017");  // octal, as the automatic base reads it
  input::SpinStep(&spin, true);
  EXPECT_EQ(buddy.GetWindowText(), "16");
}

TEST_F(SmallControls, HoldToRepeatButtonReportsPressRepeatsAndRelease) {
  CUiePushButton btn;
  ASSERT_TRUE(btn.Create("jog", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 24), &owner, 120));
  input::MouseDown(&btn);
  s.RunFor(1600);
  input::MouseUp(&btn);
  s.Pump();
  // One release a press: a second would send the stop a second time.
  EXPECT_EQ(owner.Codes(), (std::vector<WPARAM>{kUieBtnPressed, kUieBtnRepeat, kUieBtnRepeat, kUieBtnRepeat,
                                                kUieBtnReleased}));
  EXPECT_EQ(owner.reports[0].second, reinterpret_cast<LPARAM>(&btn));
  // Another window becoming active while it is held stops the repeat.
  owner.reports.clear();
  CWnd other;
  ASSERT_TRUE(other.CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0));
  input::Activate(&owner);
  input::MouseDown(&btn);
  s.RunFor(500);
  input::Activate(&other);
  s.RunFor(500);
  s.Pump();
  EXPECT_EQ(owner.Codes(), (std::vector<WPARAM>{kUieBtnPressed, kUieBtnRepeat, kUieBtnReleased}));
  s.RunFor(1000);
  EXPECT_EQ(owner.Codes().size(), 3u);  // the timer is gone
}

// Mended: a hold that ended otherwise than by the button coming up (the
// focus or the mouse lost, a box, the button disabled or hidden) went on
// repeating until the parent's activation changed, or for ever.
TEST_F(SmallControls, AHoldEndsWithItsReleaseReportedAtOnceHoweverItEnds) {
  struct Case {
    const char* what;
    std::function<void(CUiePushButton&, CWnd& other)> end;
  };
  const std::vector<Case> cases = {
      {"the focus moves", [](CUiePushButton&, CWnd& other) { input::SetFocus(&other); }},
      {"the mouse is taken", [](CUiePushButton&, CWnd& other) { other.SetCapture(); }},
      {"the modes are cancelled", [](CUiePushButton& b, CWnd&) { b.SendMessage(WM_CANCELMODE); }},
      {"a box comes up", [](CUiePushButton&, CWnd&) { AfxMessageBox("box"); }},
      {"disabled", [](CUiePushButton& b, CWnd&) { b.EnableWindow(false); }},
      {"hidden", [](CUiePushButton& b, CWnd&) { b.ShowWindow(SW_HIDE); }},
      {"cancelled by its owner", [](CUiePushButton& b, CWnd&) { b.CancelHold(); }},
      {"another window of the program opens",
       [](CUiePushButton&, CWnd&) {
         ControlsOwner other_window;
         ASSERT_TRUE(other_window.CreateKind(WndKind::kDialog, 0, "", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
         other_window.ShowWindow(SW_SHOWNOACTIVATE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUiePushButton btn;
    CButton other;
    ASSERT_NO_FATAL_FAILURE(PlaceJogAndOther(btn, other, 121));
    input::MouseDown(&btn);
    s.RunFor(600);  // one repeat at 500 ms
    c.end(btn, other);
    // The release is sent, not posted: it is there before anything else runs.
    EXPECT_EQ(owner.Codes(), (std::vector<WPARAM>{kUieBtnPressed, kUieBtnRepeat, kUieBtnReleased}));
    EXPECT_EQ(btn.m_bHolding, 0);
    EXPECT_FALSE(btn.GetState() & BST_PUSHED);
    if (CWnd::GetCapture() == &other) CWnd::ReleaseCapture();
    s.RunFor(1000);
    input::MouseUp(&btn);
    s.Pump();
    EXPECT_EQ(owner.Codes().size(), 3u);  // no repeat, no second release
  }
}

// Each repeat asks whether the press still stands: the mouse's button down
// over the button, or the space bar on the focused button, as the window
// system knows it. A press whose end the button never heard of stops at the
// next repeat with its release; one held by the space bar goes on. Mended:
// a space bar let go where the button did not hear it held the press on, and
// so did one whose window lost the keyboard's focus (a click on another
// window) while the program had not yet handled the click.
TEST_F(SmallControls, AHoldNothingHoldsAnyMoreEndsAtItsNextRepeat) {
  struct Case {
    const char* what;
    std::function<void(CUiePushButton&, CWnd& other)> press;
    std::vector<WPARAM> codes;  // after 1100 ms
  };
  const std::vector<Case> cases = {
      {"the pointer left the button, its button still down",
       [](CUiePushButton& b, CWnd& other) {
         input::MouseDown(&b);
         input::MouseMove(&other, CPoint(5, 5), MK_LBUTTON);
       },
       {kUieBtnPressed, kUieBtnReleased}},
      {"its state set by the program, nothing pressed",
       [](CUiePushButton& b, CWnd&) { b.SetState(true); },
       {kUieBtnPressed, kUieBtnReleased}},
      {"the space bar held on it",
       [](CUiePushButton& b, CWnd&) {
         input::SetFocus(&b);
         input::KeyDown(VK_SPACE);
       },
       {kUieBtnPressed, kUieBtnRepeat, kUieBtnRepeat}},
      {"the space bar held on it, the keyboard's focus gone to another window unheard of",
       [this](CUiePushButton& b, CWnd&) {
         input::SetFocus(&b);
         input::KeyDown(VK_SPACE);
         s.backend().KeyboardFocusLeftUnseen();
       },
       {kUieBtnPressed, kUieBtnReleased}},
      {"the space bar let go where the button did not hear it",
       [this](CUiePushButton& b, CWnd&) {
         input::SetFocus(&b);
         input::KeyDown(VK_SPACE);
         s.backend().KeyReleasedUnseen(VK_SPACE);
       },
       {kUieBtnPressed, kUieBtnReleased}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUiePushButton btn;
    CButton other;
    ASSERT_NO_FATAL_FAILURE(PlaceJogAndOther(btn, other, 123));
    c.press(btn, other);
    s.RunFor(1100);
    EXPECT_EQ(owner.Codes(), c.codes);
    input::KeyUp(VK_SPACE);
    input::MouseUp(&btn);
    s.Pump();
    EXPECT_EQ(btn.m_bHolding, 0);
  }
}

TEST_F(SmallControls, EditBoxAndRadioReportTheirKeys) {
  CUieEditBox e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &owner, 0x1234));
  input::SetFocus(&e);
  for (UINT vk : {VK_RETURN, VK_UP, VK_DOWN, VK_ESCAPE}) input::Key(vk);
  s.Pump();
  EXPECT_EQ(owner.Codes(), (std::vector<WPARAM>{kUieEditEnter, kUieEditUp, kUieEditDown, kUieEditEscape}));
  EXPECT_EQ(owner.reports[0].second, 0x1234);
  // Tab and Escape reach the dialog while the pass flag is set.
  e.ModifyStyle(0, ES_MULTILINE);
  MSG m{e.m_hWnd, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(e.SendMessage(WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTALLKEYS);
  owner.reports.clear();
  CUieRadio r;
  ASSERT_TRUE(r.Create("A", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 30, 80, 50), &owner, 0x4321));
  input::SetFocus(&r);
  input::Key(VK_RETURN);
  s.Pump();
  EXPECT_EQ(owner.reports, (std::vector<std::pair<WPARAM, LPARAM>>{{kUieRadioFocus, 0x4321}, {kUieRadioEnter, 0x4321}}));
}

TEST_F(SmallControls, ButtonSTDrawsARaisedOrPressedGreenFace) {
  fwtest::Resources res;
  res.Bitmap(mqd9::IDB_BUTTON_PRESSED, 8, 8, 0xFF808080);
  CButton tmpl;
  ASSERT_TRUE(tmpl.Create("実行", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 30), &owner, 130));
  HWND h = tmpl.UnsubclassWindow();
  CButtonST st(0);
  ASSERT_TRUE(st.SubclassWindow(h));
  EXPECT_EQ(st.GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  auto fills = [](const PaintResult& p) {
    std::vector<DrawOp> out;
    for (auto& op : p.ops)
      if (op.kind == DrawKind::kFillRect && op.rect.Width() > 2 && op.rect.Height() > 2) out.push_back(op);
    return out;
  };
  PaintResult up = PaintWindow(&st);
  ASSERT_EQ(fills(up).size(), 1u);
  EXPECT_EQ(fills(up)[0].brush.color, 0x40FF00u);
  // Held down it is lit (solid green); pressed and not lit it shows the pattern.
  input::MouseDown(&st);
  EXPECT_EQ(st.m_bLit, 1);
  PaintResult down = PaintWindow(&st);
  EXPECT_EQ(fills(down)[0].brush.color, 0x40FF00u);
  st.m_bLit = 0;
  PaintResult pattern = PaintWindow(&st);
  EXPECT_EQ(fills(pattern)[0].brush.kind, BrushKind::kPattern);
  EXPECT_EQ(fills(pattern)[0].brush.pattern->resource_id, mqd9::IDB_BUTTON_PRESSED);
  bool focus = false, text = false;
  for (auto& op : pattern.ops) {
    focus |= op.kind == DrawKind::kFocusRect && op.rect == CRect(6, 6, 54, 24);
    text |= op.kind == DrawKind::kText && op.text == "実行" && op.bk_mode == TRANSPARENT;
  }
  EXPECT_TRUE(focus);
  EXPECT_TRUE(text);
  input::MouseUp(&st);
  EXPECT_EQ(st.m_bPressed, 0);
}

TEST_F(SmallControls, LineWidthAndStyleSamplesOfTheComboBox) {
  CComboBoxEn c;
  ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CRect(0, 0, 100, 200), &owner, 140));
  for (const char* t : {"1", "2", "3", "4", "5", "6"}) c.AddString(t);
  c.SetItemHeight(0, 16);
  c.SetMode(1);
  auto line_of = [&](int item, UINT state) {
    CDC dc;
    DrawControlItem(&c, item, state, CRect(0, 0, 100, 16), dc);
    for (auto& op : dc.Ops())
      if (op.kind == DrawKind::kLine) return op;
    return DrawOp{};
  };
  EXPECT_EQ(line_of(0, 0).pen.width, 1);
  EXPECT_EQ(line_of(5, 0).pen.width, 6);
  EXPECT_EQ(line_of(5, 0).points[0], CPoint(8, 8));
  EXPECT_EQ(line_of(5, ODS_SELECTED).pen.color, RGB(255, 255, 255));
  EXPECT_EQ(c.m_nCurIndex, 5);
  c.SetMode(2);
  EXPECT_EQ(line_of(2, 0).pen.style, PS_DOT);
  EXPECT_EQ(line_of(5, 0).pen.style, PS_SOLID);  // past the style table
}

TEST_F(SmallControls, ImageComboDrawsTheBitmapOfItsNumberOrOnlyTheBackground) {
  fwtest::Resources res;
  res.Bitmap(266, 20, 10, 0xFF0000FF);
  CImageComboBox c;
  ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CRect(0, 0, 100, 200), &owner, 150));
  EXPECT_EQ(c.AddBitmapItem(266), 0);
  EXPECT_EQ(c.GetLBText(0), "266");
  c.AddString("0");
  c.AddString("abc");
  auto ops = [&](int item) {
    CDC dc;
    DrawControlItem(&c, item, 0, CRect(0, 20, 100, 40), dc);
    return dc.Ops();
  };
  const auto with = ops(0);
  ASSERT_EQ(with.size(), 2u);
  EXPECT_EQ(with[1].kind, DrawKind::kBitmap);
  EXPECT_EQ(with[1].rect, CRect(40, 20, 60, 30));  // centred across the combo, at the item's top
  EXPECT_EQ(ops(1).size(), 1u);
  EXPECT_EQ(ops(2).size(), 1u);
}

TEST_F(SmallControls, ColorStaticAnswersItsColoursAndDrawsTheSample) {
  CColorStatic cs;
  ASSERT_TRUE(cs.Create("線", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &owner, 160));
  cs.m_clrText = RGB(255, 0, 0);
  // As its parent's colour request it answers its own colours.
  CDC colours;
  auto* brush = reinterpret_cast<CBrush*>(owner.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&colours),
                                                            static_cast<LPARAM>(cs.m_hWnd)));
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->Info().color, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(colours.GetTextColor(), RGB(255, 0, 0));
  // With the sample off it paints nothing, not the standard static.
  PaintResult p = PaintWindow(&cs);
  EXPECT_FALSE(p.native);
  EXPECT_TRUE(p.ops.empty());
  cs.EnableSample(true);
  cs.SetLineWidth(3);
  cs.SetLineStyle(PS_DASH);
  cs.SetLineColor(RGB(0, 0, 255));
  p = PaintWindow(&cs);
  EXPECT_FALSE(p.native);
  ASSERT_EQ(p.ops.size(), 2u);
  EXPECT_EQ(p.ops[1].points, (std::vector<CPoint>{{4, 10}, {56, 10}}));
  EXPECT_EQ(p.ops[1].pen, (PenInfo{PS_DASH, 3, RGB(0, 0, 255)}));
}

}  // namespace
