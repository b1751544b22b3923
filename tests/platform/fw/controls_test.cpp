// The standard controls' behaviour the windows rely on: typing into edits,
// lists and combo boxes, up-down controls (inverted ranges, buddies, the
// owner's answer to a step), owner drawing, outside controls by dispatch id, menus.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "tests/platform/fw/resources_fixture.h"

namespace {

using namespace fw;

// A parent that records its controls' notifications.
class Parent : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> commands;  // (id, code)
  std::vector<std::pair<UINT, UINT>> notes;     // (id, code)
  std::vector<UINT> scrolls;
  std::vector<CWnd*> scroll_sources;  // the controls the scroll messages came from
  std::function<LRESULT(NMHDR*)> on_notify;
  bool Make() { return CreateKind(WndKind::kGeneric, 0, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
  bool OnCommand(WPARAM wp, LPARAM lp) override {
    commands.emplace_back(LOWORD(wp), HIWORD(wp));
    return CWnd::OnCommand(wp, lp);
  }
  bool OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    notes.emplace_back(static_cast<UINT>(h->idFrom), h->code);
    if (on_notify) {
      *r = on_notify(h);
      return true;
    }
    return CWnd::OnNotify(wp, lp, r);
  }
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override {
    scrolls.push_back(code);
    scroll_sources.push_back(reinterpret_cast<CWnd*>(bar));
    CWnd::OnVScroll(code, pos, bar);
  }
  std::vector<UINT> CodesOf(UINT id) const {
    std::vector<UINT> out;
    for (auto& [i, c] : commands)
      if (i == id) out.push_back(c);
    return out;
  }
};

struct ControlsTest : ::testing::Test {
  TestSession s;
  Parent parent;
  ControlsTest() { EXPECT_TRUE(parent.Make()); }
};

TEST_F(ControlsTest, EditTypingHonoursNumberOnlyLimitAndReadOnly) {
  CEdit e;
  ASSERT_TRUE(e.Create(WS_CHILD | WS_VISIBLE | ES_NUMBER, CRect(0, 0, 80, 20), &parent, 10));
  e.LimitText(4);
  input::Type(&e, "12a345");
  EXPECT_EQ(e.GetWindowText(), "1234");  // the letter and the fifth digit are refused
  EXPECT_GE(s.backend().Beeps(), 2);
  EXPECT_EQ(parent.CodesOf(10), (std::vector<UINT>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                                   EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  input::Key(VK_BACK);
  EXPECT_EQ(e.GetWindowText(), "123");
  e.SetReadOnly(true);
  input::Type("9");
  EXPECT_EQ(e.GetWindowText(), "123");
  // Double-byte characters are one character to the caret.
  CEdit t;
  ASSERT_TRUE(t.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 50), &parent, 11));
  input::Type(&t, "名前");
  EXPECT_EQ(t.GetWindowText(), "名前");
  input::Key(VK_BACK);
  EXPECT_EQ(t.GetWindowText(), "名");
}

TEST_F(ControlsTest, ComboSelectionByTheUserNotifiesButSetCurSelDoesNot) {
  CComboBox c;
  ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 200), &parent, 20));
  EXPECT_EQ(c.GetWindowRect().Height(), 24);  // one line closed; the list is the given height
  c.AddString("b");
  c.AddString("a");
  c.AddString("c");
  EXPECT_EQ(c.GetLBText(0), "a");
  c.SetCurSel(1);
  EXPECT_EQ(c.GetWindowText(), "b");
  parent.commands.clear();
  input::SelectItem(&c, 2);
  EXPECT_EQ(c.GetCurSel(), 2);
  EXPECT_EQ(parent.CodesOf(20),
            (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  parent.commands.clear();
  input::CancelDropDown(&c);
  EXPECT_EQ(parent.CodesOf(20), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(c.FindStringExact(-1, "C"), 2);
}

// A window whose key-down gives the focus to another window.
class FocusMover : public CWnd {
 public:
  CWnd* to = nullptr;
  std::vector<UINT> chars;
  void OnKeyDown(UINT ch, UINT rep, UINT flags) override {
    if (to) to->SetFocus();
    CWnd::OnKeyDown(ch, rep, flags);
  }
  void OnChar(UINT ch, UINT rep, UINT flags) override {
    chars.push_back(ch);
    CWnd::OnChar(ch, rep, flags);
  }
};

TEST_F(ControlsTest, AKeysCharacterGoesWhereTheKeyWentWhenTheKeyMovedTheFocus) {
  FocusMover mover;
  ASSERT_TRUE(mover.CreateKind(WndKind::kGeneric, 0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &parent, 40));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 50), &parent, 41));
  mover.to = &edit;
  input::SetFocus(&mover);
  input::Key(VK_SPACE);
  EXPECT_EQ(CWnd::GetFocus(), &edit);
  EXPECT_EQ(edit.GetWindowText(), "");
  EXPECT_EQ(mover.chars, (std::vector<UINT>{' '}));
  input::SetFocus(&mover);
  input::KeyDownChar('A', 'a');
  EXPECT_EQ(edit.GetWindowText(), "");
  EXPECT_EQ(mover.chars, (std::vector<UINT>{' ', 'a'}));
}

TEST_F(ControlsTest, ASpinMadeWithoutAWidthTakesTheArrowWidthBesideItsBuddy) {
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &parent, 32));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, CRect(0, 0, 0, 0), &parent, 33));
  spin.SetBuddy(&buddy);
  const CRect b = buddy.GetWindowRect(), r = spin.GetWindowRect();
  EXPECT_EQ(r.Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(r.right, b.left + 60);
  EXPECT_EQ(b.right, r.left);
  EXPECT_EQ(r.Height(), 20);
}

TEST_F(ControlsTest, SpinStepsTowardTheMaximumAlsoInAnInvertedRange) {
  CEdit buddy;
  ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &parent, 30));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, CRect(0, 0, 16, 20), &parent, 31));
  EXPECT_EQ(spin.GetBuddy(), &buddy);
  EXPECT_EQ(buddy.GetWindowRect().Width(), 44);  // the spin took its room
  int lo = 0, hi = 0;
  spin.GetRange(lo, hi);
  EXPECT_EQ(lo, 100);  // the platform's default, inverted
  spin.SetRange32(32766, -32758);
  spin.SetPos32(32765);
  EXPECT_EQ(buddy.GetWindowText(), "32765");
  input::SpinStep(&spin, true);
  EXPECT_EQ(spin.GetPos32(), 32764);  // "up" goes toward the maximum, which is lower here
  std::vector<int> deltas;
  parent.on_notify = [&](NMHDR* h) -> LRESULT {
    if (h->code != UDN_DELTAPOS) return 0;
    deltas.push_back(reinterpret_cast<NMUPDOWN*>(h)->iDelta);
    return deltas.size() == 2 ? 1 : 0;  // the second step is taken by the owner
  };
  input::SpinStep(&spin, false);
  EXPECT_EQ(spin.GetPos32(), 32765);
  input::SpinStep(&spin, false);
  EXPECT_EQ(spin.GetPos32(), 32765);
  EXPECT_EQ(deltas, (std::vector<int>{1, 1}));
  EXPECT_EQ(parent.scrolls, (std::vector<UINT>{SB_THUMBPOSITION, SB_ENDSCROLL, SB_THUMBPOSITION, SB_ENDSCROLL}));
  // The spin button itself comes as the scroll handler's bar argument.
  EXPECT_EQ(parent.scroll_sources, (std::vector<CWnd*>(4, &spin)));
  // Acceleration after two seconds held; a hexadecimal buddy.
  parent.on_notify = nullptr;
  spin.SetRange32(0, 255);
  spin.SetPos32(0);
  input::SpinStep(&spin, true, 2500);
  EXPECT_EQ(spin.GetPos32(), 5);
  spin.SetBase(16);
  EXPECT_EQ(buddy.GetWindowText(), "0x0005");
  buddy.SetWindowText("0x0A");
  input::SpinStep(&spin, true);
  EXPECT_EQ(buddy.GetWindowText(), "0x000B");
}

TEST_F(ControlsTest, ListViewAndTreeSelectionNotifyAndMayBeRefused) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent, 40));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  list.InsertColumn(0, "名前", LVCFMT_LEFT, 80);
  list.InsertColumn(1, "値", LVCFMT_RIGHT, 60);
  list.InsertItem(0, "a");
  list.InsertItem(1, "b");
  list.SetItemText(1, 1, "12");
  EXPECT_EQ(list.GetItemText(1, 1), "12");
  parent.notes.clear();
  input::ClickListItem(&list, 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(parent.notes, (std::vector<std::pair<UINT, UINT>>{{40, LVN_ITEMCHANGING}, {40, LVN_ITEMCHANGED}, {40, NM_CLICK}}));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 100, 200, 200), &parent, 41));
  const HTREEITEM root = tree.InsertItem("root");
  const HTREEITEM leaf = tree.InsertItem("leaf", root);
  parent.on_notify = [](NMHDR* h) -> LRESULT { return h->code == TVN_SELCHANGING ? 1 : 0; };
  EXPECT_FALSE(input::SelectTreeItem(&tree, leaf));
  EXPECT_EQ(tree.GetSelectedItem(), 0u);
  parent.on_notify = nullptr;
  EXPECT_TRUE(input::SelectTreeItem(&tree, leaf));
  EXPECT_EQ(tree.GetParentItem(tree.GetSelectedItem()), root);
}

TEST_F(ControlsTest, RightClicksAndTreeDoubleClicksReachTheOwnerWhichMayTakeThem) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &parent, 40));
  list.InsertItem(0, "a");
  list.InsertItem(1, "b");
  int clicked = -2;
  parent.on_notify = [&](NMHDR* h) -> LRESULT {
    // Only the list's notification carries an item; the tree's is a bare header.
    if (h->code == NM_RCLICK && h->idFrom == 40) clicked = reinterpret_cast<NMITEMACTIVATE*>(h)->iItem;
    return 0;
  };
  input::RightClickItem(&list, 1);
  EXPECT_EQ(clicked, 1);
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 100, 200, 200), &parent, 41));
  const HTREEITEM root = tree.InsertItem("root");
  tree.InsertItem("leaf", root);
  parent.notes.clear();
  input::RightClickItem(&tree);
  EXPECT_EQ(parent.notes, (std::vector<std::pair<UINT, UINT>>{{41, NM_RCLICK}}));
  // A double click expands or collapses the item unless the owner answers it.
  parent.on_notify = [](NMHDR* h) -> LRESULT { return h->code == NM_DBLCLK ? 1 : 0; };
  input::DoubleClickTreeItem(&tree, root);
  EXPECT_FALSE(tree.IsExpanded(root));
  parent.on_notify = nullptr;
  input::DoubleClickTreeItem(&tree, root);
  EXPECT_TRUE(tree.IsExpanded(root));
  input::DoubleClickTreeItem(&tree, root);
  EXPECT_FALSE(tree.IsExpanded(root));
}

TEST_F(ControlsTest, OwnerDrawnButtonDrawsThroughItsOwnClassWithTheRecordedSurface) {
  class Swatch : public CButton {
   public:
    UINT last_state = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
      last_state = dis->itemState;
      CDC* dc = dis->hDC;
      dc->FillSolidRect(&dis->rcItem, RGB(255, 0, 0));
      CRect r = dis->rcItem;
      dc->DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
    }
  } sw;
  ASSERT_TRUE(sw.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 50, 30), &parent, 50));
  PaintResult p = PaintWindow(&sw);
  ASSERT_EQ(p.ops.size(), 2u);
  EXPECT_EQ(p.ops[0].kind, DrawKind::kFillRect);
  EXPECT_EQ(p.ops[0].rect, CRect(0, 0, 40, 20));
  EXPECT_EQ(p.ops[0].brush.color, RGB(255, 0, 0));
  EXPECT_EQ(p.ops[1].edge, EDGE_SUNKEN);
  input::MouseDown(&sw);
  PaintWindow(&sw);
  EXPECT_TRUE(sw.last_state & ODS_SELECTED);
  EXPECT_TRUE(sw.last_state & ODS_FOCUS);
  input::MouseUp(&sw);
  EXPECT_EQ(parent.CodesOf(50), (std::vector<UINT>{BN_CLICKED}));
}

// Mended: a button held down with the mouse stayed down (and kept the
// mouse) when a box came up, when the focus left it, when another button's
// access key was pressed, and a release outside it still clicked it.
TEST_F(ControlsTest, AHeldButtonComesUpHoweverThePressEnds) {
  struct Window : Parent {
    std::vector<UINT> seen;  // WM_CANCELMODE, and WM_ACTIVATE as WM_ACTIVATE + state
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_CANCELMODE) seen.push_back(msg);
      if (msg == WM_ACTIVATE) seen.push_back(WM_ACTIVATE + LOWORD(wp));
      return Parent::WindowProc(msg, wp, lp);
    }
  };
  struct Case {
    const char* what;
    std::function<void(Window&, CButton& held, CButton& other)> end;
    bool cancel_mode;  // the window was told to end its modes
  };
  const std::vector<Case> cases = {
      {"let go outside", [](Window& w, CButton&, CButton&) { input::MouseUp(&w, CPoint(300, 250)); }, false},
      {"let go left of it", [](Window&, CButton& held, CButton&) { input::MouseUp(&held, CPoint(-5, 5)); }, false},
      {"the focus moves", [](Window&, CButton&, CButton& other) { input::SetFocus(&other); }, false},
      {"a box comes up",
       [this](Window&, CButton& held, CButton&) {
         s.backend().AnswerBoxes([&held](const MessageBoxRequest&) {
           EXPECT_FALSE(held.GetState() & BST_PUSHED);
           EXPECT_EQ(CWnd::GetCapture(), nullptr);
           return IDOK;
         });
         AfxMessageBox("box");
       },
       true},
      {"another button's access key", [](Window&, CButton&, CButton& other) { input::AccessKey(&other); }, false},
      {"the activation goes elsewhere", [](Window& w, CButton&, CButton&) { input::Deactivate(&w); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w;
    ASSERT_TRUE(w.Make());
    CButton held, other;
    ASSERT_TRUE(held.Create("held", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 50, 30), &w, 60));
    ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(60, 10, 100, 30), &w, 61));
    input::Activate(&w);
    input::MouseDown(&held);
    ASSERT_TRUE(held.GetState() & BST_PUSHED);
    ASSERT_EQ(CWnd::GetCapture(), &held);
    w.seen.clear();
    c.end(w, held, other);
    EXPECT_FALSE(held.GetState() & BST_PUSHED);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(w.CodesOf(60), std::vector<UINT>{});  // the held one is not clicked
    const bool told = std::find(w.seen.begin(), w.seen.end(), WM_CANCELMODE) != w.seen.end();
    EXPECT_EQ(told, c.cancel_mode);
    input::MouseUp(&held);  // the mouse's own release comes later: nothing more
    EXPECT_EQ(w.CodesOf(60), std::vector<UINT>{});
    if (std::string(c.what) == "another button's access key") {
      EXPECT_EQ(w.CodesOf(61), std::vector<UINT>{BN_CLICKED});
    }
    if (std::string(c.what) == "the activation goes elsewhere") {
      EXPECT_EQ(w.seen, (std::vector<UINT>{WM_CANCELMODE, WM_ACTIVATE + WA_INACTIVE}));
      EXPECT_EQ(CWnd::GetActiveWindow(), nullptr);
    }
    w.DestroyWindow();
  }
  // A release inside still clicks.
  Window w;
  ASSERT_TRUE(w.Make());
  CButton b;
  ASSERT_TRUE(b.Create("b", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &w, 62));
  input::MouseDown(&b);
  input::MouseUp(&w, CPoint(20, 15));  // the window's point over the button
  EXPECT_EQ(w.CodesOf(62), std::vector<UINT>{BN_CLICKED});
  w.DestroyWindow();
}

// Mended: the space bar's repeats pressed a button again: one whose press
// had ended while the key stayed down (the focus went and came back) went
// down at the next repeat, and a repeat reaching a button pressed it.
TEST_F(ControlsTest, OnlyTheSpaceBarGoingDownPressesAButtonNotItsRepeats) {
  struct Case {
    const char* what;
    std::function<void(CButton& b, CButton& other)> before;  // with the focus on `b` at the end
    bool pressed;  // by the repeat that follows
  };
  const std::vector<Case> cases = {
      {"the key goes down", [](CButton&, CButton&) { input::KeyDown(VK_SPACE); }, true},
      {"its press ended as the focus went and came back",
       [](CButton& b, CButton& other) {
         input::KeyDown(VK_SPACE);
         input::SetFocus(&other);
         input::KeyRepeat(VK_SPACE, ' ');
         input::SetFocus(&b);
       },
       false},
      {"the key went down elsewhere", [](CButton& b, CButton& other) {
         input::SetFocus(&other);
         input::KeyDown(VK_SPACE);
         input::SetFocus(&b);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CButton b, other;
    ASSERT_TRUE(b.Create("b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 50, 30), &parent, 63));
    ASSERT_TRUE(other.Create("other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(60, 10, 100, 30), &parent, 64));
    input::SetFocus(&b);
    c.before(b, other);
    parent.commands.clear();
    input::KeyRepeat(VK_SPACE, ' ');
    EXPECT_EQ((b.GetState() & BST_PUSHED) != 0, c.pressed);
    input::KeyUp(VK_SPACE);
    // A press clicks as the key comes up; no press, no click.
    EXPECT_EQ(parent.CodesOf(63), c.pressed ? std::vector<UINT>{BN_CLICKED} : std::vector<UINT>{});
    b.DestroyWindow();
    other.DestroyWindow();
  }
}

TEST_F(ControlsTest, TwipsMappingHasYUpwardAndScalesFontsAndPens) {
  CDC dc;
  DeviceCaps caps;
  caps.printer = true;
  caps.logpixels_x = caps.logpixels_y = 600;
  dc.SetDeviceCaps(caps);
  dc.SetMapMode(MM_TWIPS);
  CPen pen(PS_SOLID, 24, 0);
  dc.SelectObject(&pen);
  dc.MoveTo(1440, -720);
  dc.LineTo(2880, -720);
  CFont f;
  f.CreatePointFont(180, "ＭＳ 明朝", &dc);
  dc.SelectObject(&f);
  dc.TextOut(0, -1440, "1 / 2");
  ASSERT_EQ(dc.Ops().size(), 2u);
  EXPECT_EQ(dc.Ops()[0].points[0], CPoint(600, 300));
  EXPECT_EQ(dc.Ops()[0].points[1], CPoint(1200, 300));
  EXPECT_EQ(dc.Ops()[0].pen.width, 10);
  EXPECT_EQ(dc.Ops()[1].points[0], CPoint(0, 600));
  EXPECT_EQ(dc.Ops()[1].font.lfHeight, -150);  // 18 points at 600 dpi
  EXPECT_EQ(f.Info().lfHeight, -360);           // in twips
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
}

// An outside control: properties and methods by dispatch id, events to the owner.
class Counter : public OutsideControl {
 public:
  int value = 0;
  Variant Invoke(DISPID id, WORD flags, const std::vector<Variant>& args) override {
    if (id == 1 && flags == DISPATCH_PROPERTYGET) return Variant(static_cast<std::int32_t>(value));
    if (id == 1 && flags == DISPATCH_PROPERTYPUT) {
      value = args.at(0).ToLong();
      return {};
    }
    if (id == 2 && flags == DISPATCH_METHOD) {
      DispArgs a{{Variant(static_cast<std::int16_t>(13)), Variant(static_cast<std::int16_t>(0))}};
      FireEvent(-602, a);
      return Variant(static_cast<std::int32_t>(a[0].ToShort()));
    }
    throw DispatchException(DISP_E_MEMBERNOTFOUND, "no such member");
  }
};

TEST_F(ControlsTest, OutsideControlFromATemplateAnswersByDispatchIdAndRaisesEvents) {
  RegisterOutsideControl("Counter", [] { return std::make_unique<Counter>(); });
  fwtest::Resources res;
  res.Dialog(700, "", win::style::kDialogChild, 100, 100,
             {{77, win::ControlKind::kOutside, "Counter", 0, 0, 0, 100, 100}});
  class Owner : public CDialog {
   public:
    Owner() : CDialog(700) {
      MapEvent(77, -602, [this](DispArgs& a) {
        keys.push_back(a[0].ToShort());
        a[0] = Variant(static_cast<std::int16_t>(0));  // consumed
      });
    }
    std::vector<int> keys;
  } owner;
  ASSERT_TRUE(owner.Create(700, &parent));
  CWnd* host = owner.GetDlgItem(77);
  ASSERT_NE(host->GetOutsideControl(), nullptr);
  host->SetProperty(1, Variant(static_cast<std::int32_t>(5)));
  EXPECT_EQ(host->GetProperty(1).ToLong(), 5);
  EXPECT_EQ(host->InvokeHelper(2, DISPATCH_METHOD).ToLong(), 0);
  EXPECT_EQ(owner.keys, (std::vector<int>{13}));
  EXPECT_THROW(host->InvokeHelper(99, DISPATCH_METHOD), DispatchException);
}

// An outside control that records the host's input it is given.
class Listener : public OutsideControl {
 public:
  std::vector<UINT> seen;
  std::string properties;
  Variant Invoke(DISPID, WORD, const std::vector<Variant>&) override { return {}; }
  bool OnHostMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
    seen.push_back(msg);
    if (msg == WM_GETDLGCODE) *result = DLGC_WANTARROWS;
    return msg != WM_MOUSEWHEEL;  // the wheel goes on to the parents
  }
  void LoadProperties(std::string_view p) override { properties = p; }
};

TEST_F(ControlsTest, TheHostsInputReachesItsControlThroughTheDefaultHandlingOnly) {
  RegisterOutsideControl("Listener", [] { return std::make_unique<Listener>(); });
  fwtest::Resources res;
  res.Dialog(701, "", win::style::kDialogChild, 100, 100,
             {{78, win::ControlKind::kOutside, "Listener;Rows=3;FixedRows=1", win::style::kTabStop, 0, 0, 100, 100}});
  CDialog owner(701);
  ASSERT_TRUE(owner.Create(701, &parent));
  // The class bound to the host sees the keys first and keeps Up to itself.
  class Host : public CWnd {
   public:
    void OnKeyDown(UINT ch, UINT rep, UINT flags) override {
      if (ch != VK_UP) CWnd::OnKeyDown(ch, rep, flags);
    }
  } host;
  ASSERT_TRUE(host.SubclassDlgItem(78, &owner));
  auto* control = static_cast<Listener*>(host.GetOutsideControl());
  EXPECT_EQ(control->properties, "Rows=3;FixedRows=1");
  input::Click(&host);
  input::Key(VK_DOWN);
  input::Key(VK_UP);
  input::Wheel(&host, -120);
  input::Scroll(&host, SB_LINEDOWN, 0, SB_VERT);
  const std::vector<UINT> expected = {WM_SETFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP,
                                      WM_KEYUP,    WM_MOUSEWHEEL,  WM_VSCROLL};
  std::vector<UINT> seen;
  for (UINT m : control->seen)
    if (m != WM_GETDLGCODE && m != WM_CHAR) seen.push_back(m);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(host.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_WANTARROWS));
  // A control that asks for a repaint marks its host.
  PaintWindow(&host);
  control->Invalidate();
  EXPECT_TRUE(host.IsInvalid());
}

// A 64-bit value keeps its width (an address above 4 GiB) and coerces to
// 32 bits only when it fits.
TEST(VariantTest, SixtyFourBitValuesKeepTheirWidthAndCoerceOnlyWhenTheyFit) {
  const std::int64_t high = 0x7F12'3456'7890;
  const Variant v(high);
  EXPECT_TRUE(v.IsInt64());
  EXPECT_EQ(v.ToInt64(), high);
  EXPECT_EQ(v.ToDouble(), static_cast<double>(high));
  EXPECT_EQ(v.ToString(), std::to_string(high));
  EXPECT_TRUE(v.ToBool());
  try {
    v.ToLong();
    ADD_FAILURE() << "no overflow";
  } catch (const DispatchException& e) {
    EXPECT_EQ(e.code(), DISP_E_OVERFLOW);
  }
  EXPECT_EQ(Variant(std::int64_t{-7}).ToLong(), -7);
  EXPECT_EQ(Variant(std::int32_t{-7}).ToInt64(), -7);
  EXPECT_EQ(Variant(2.6).ToInt64(), 3);
  EXPECT_FALSE(Variant(std::int32_t{5}) == Variant(std::int64_t{5}));  // the kind is part of the value
}

TEST_F(ControlsTest, MenuFromResourcesFindsPopupsByCommandAndTracksContextMenus) {
  fwtest::Resources res;
  res.Menu(800, {{0, "ファイル(&F)", win::kMenuPopup, 0},
                 {32772, "開く", 0, 1},
                 {0, "", win::kMenuSeparator, 1},
                 {32773, "閉じる", win::kMenuGrayed, 1},
                 {0, "表示(&V)", win::kMenuPopup, 0},
                 {32815, "情報", win::kMenuChecked, 1}});
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(800));
  ASSERT_EQ(menu.GetMenuItemCount(), 2);
  CMenu* file = menu.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->GetMenuItemID(0), 32772u);
  EXPECT_EQ(file->GetMenuItemID(1), 0u);
  EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(-1));
  EXPECT_EQ(menu.GetMenuState(32773, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(menu.CheckMenuItem(32815, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  // A popup appended elsewhere is the same popup.
  CMenu lang;
  lang.CreatePopupMenu();
  lang.AppendMenu(MF_STRING | MF_CHECKED, 32961, "日本語");
  file->AppendMenu(MF_POPUP, &lang, "言語(&L)");
  EXPECT_EQ(file->GetSubMenu(3)->GetSafeHmenu(), lang.GetSafeHmenu());
  int pos = -1;
  EXPECT_EQ(menu.FindCommand(32961, &pos)->GetSafeHmenu(), lang.GetSafeHmenu());
  file->RemoveMenu(3, MF_BYPOSITION);
  EXPECT_EQ(lang.GetMenuItemCount(), 1);
  // A context menu: the chosen command is posted to the owner.
  s.backend().OnTrackPopupMenu([](const MenuTrackRequest& r) { return r.menu->GetMenuItemID(0); });
  EXPECT_EQ(file->TrackPopupMenu(TPM_LEFTBUTTON, 10, 10, &parent), 1u);
  parent.commands.clear();
  s.Pump();
  EXPECT_EQ(parent.commands, (std::vector<std::pair<UINT, UINT>>{{32772, 0}}));
}

// The platform's rectangle arithmetic wraps: the default-position rectangle
// is CW_USEDEFAULT wide and high, and a frame created with it gets the
// default placement.
TEST_F(ControlsTest, TheDefaultPositionRectangleIsDefaultWideAndHigh) {
  static_assert(CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0).Width() == CW_USEDEFAULT);
  static_assert(CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0).Height() == CW_USEDEFAULT);
  static_assert(CRect(10, 20, 5, 25).Width() == -5);
  auto* frame = new CFrameWnd;  // a frame deletes itself when destroyed
  ASSERT_TRUE(frame->CreateFrame("frame", WS_OVERLAPPEDWINDOW, CRect(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0), nullptr, 0,
                                 0, nullptr));
  EXPECT_EQ(frame->GetWindowRect().Width(), 800);
  frame->DestroyWindow();
}

}  // namespace
