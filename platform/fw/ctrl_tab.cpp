// The tab control: its tabs, the selection a person changes (the owner may
// refuse), the display area, and its class.
#include <algorithm>

#include "platform/fw/ctrl_tab.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/input.h"

namespace fw::detail {

namespace {

// Answers the tab messages on the TabPart. sel is an index into tabs, or -1 for none, and must be
// corrected whenever tabs are added or removed. Selecting by message sends no notification; the
// arrow keys go through TabUserSelect, which does.
LRESULT TabProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  TabPart& c = PartOf<TabPart>(ws);
  const int n = static_cast<int>(c.tabs.size());
  switch (msg) {
    case TCM_GETITEMCOUNT: return n;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS: return c.sel;
    case TCM_SETCURSEL: {
      const int old = c.sel;
      const int i = static_cast<int>(wp);
      // A bad index returns -1 and keeps the selection. The same -1 comes back from a successful
      // call when no tab was selected before.
      if (i < 0 || i >= n) return -1;
      c.sel = i;
      Changed(ws, Change::kSelection);
      return old;
    }
    case TCM_DELETEITEM: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= n) return 0;
      c.tabs.erase(c.tabs.begin() + i);
      // Deleting the selected tab leaves none selected. Deleting one before it moves the index
      // down to stay on the same tab: with sel 3, deleting tab 1 gives 2. The parent is not
      // notified in either case.
      if (c.sel == i) c.sel = -1;
      else if (c.sel > i) --c.sel;
      Changed(ws, Change::kItems);
      return 1;
    }
    case TCM_DELETEALLITEMS:
      c.tabs.clear();
      c.sel = -1;
      Changed(ws, Change::kItems);
      return 1;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<CRect*>(lp);
      if (!r) return 0;
      // wp set goes from display area to window, otherwise the reverse. A window of 0,0 to 200,100
      // has the display area 2,24 to 198,98, and the negative margins lead back from that to the
      // first.
      if (wp) r->DeflateRect(-2, -CTabCtrl::kTabHeight, -2, -2);
      else r->DeflateRect(2, CTabCtrl::kTabHeight, 2, 2);
      return 0;
    }
    case WM_KEYDOWN: {
      const HWND h = ws->hwnd;
      NMTCKEYDOWN nm;
      nm.hdr.code = TCN_KEYDOWN;
      nm.wVKey = static_cast<WORD>(wp);
      // The parent hears of every key before it has an effect. Its handler may destroy the
      // control, so the window is looked up again by the saved handle.
      NotifyParent(ws, &nm.hdr);
      if (!(ws = Lookup(h))) return 0;
      // The ends do not wrap. The size is read afresh and not taken from n, since the parent may
      // have added or removed tabs while handling the key.
      if (wp == VK_LEFT && c.sel > 0) TabUserSelect(h, c.sel - 1);
      else if (wp == VK_RIGHT && c.sel + 1 < static_cast<int>(c.tabs.size())) TabUserSelect(h, c.sel + 1);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // A press only moves the focus here; choosing the tab is left to TabUserSelect.
      if (!(ws->style & WS_DISABLED) && FocusWindow() != ws->hwnd) SetFocusWindow(ws->hwnd);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// Selects a tab on a person's behalf, with the parent asked before and told after. It returns
// false when nothing changed: the control is disabled, the index is out of range or already
// selected, or the parent refused.
bool TabUserSelect(HWND hwnd, int index) {
  WindowState* ws = Lookup(hwnd);
  TabPart* c = PartIf<TabPart>(ws);
  if (!c || (ws->style & WS_DISABLED)) return false;
  if (index < 0 || index >= static_cast<int>(c->tabs.size()) || index == c->sel) return false;
  NMHDR changing;
  changing.code = TCN_SELCHANGING;
  if (NotifyParent(ws, &changing) != 0) return false;  // refused
  // The parent may have destroyed the control while being asked.
  if (!(ws = Lookup(hwnd))) return false;
  c->sel = index;
  Changed(ws, Change::kSelection);
  NMHDR change;
  change.code = TCN_SELCHANGE;
  // Comes last because the handler may destroy the control; ws and c are not used after it.
  NotifyParent(ws, &change);
  return true;
}

constinit const KindDescriptor kTabControlKind{.kind = WndKind::kTabControl, .name = "TabControl",
                                               .class_name = "SysTabControl32", .proc = &TabProc,
                                               .make_part = &NewPart<TabPart>, .make_object = &NewObject<CTabCtrl>};

}  // namespace fw::detail

namespace fw {

using detail::OnUi;
using detail::WindowState;

FW_IMPLEMENT_DYNCREATE(CTabCtrl, CWnd)

bool CTabCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kTabControl, 0, "", style, rect, parent, id);
}
// An index below 0 or past the end appends, and the index actually used is returned. A window
// without a TabPart gives -1.
int CTabCtrl::InsertItem(int index, const char* text, int image, LPARAM param) {
  return OnUi([&] {
    WindowState* ws = State();
    TabPart* c = detail::PartIf<TabPart>(ws);
    if (!c) return -1;
    auto& tabs = c->tabs;
    const int at = (index < 0 || index > static_cast<int>(tabs.size())) ? static_cast<int>(tabs.size()) : index;
    tabs.insert(tabs.begin() + at, TabItem{text ? text : "", image, param});
    // Keeps the same tab selected when one goes in at or before it: with sel 2, inserting at 1
    // gives 3. The order of the two tests matters: the other way round, a first tab inserted at 0
    // would be selected and then shifted to 1, which does not exist.
    if (c->sel >= at) ++c->sel;
    if (c->sel < 0) c->sel = 0;
    detail::Changed(ws, Change::kItems);
    return at;
  });
}
bool CTabCtrl::DeleteItem(int index) { return SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(index)) != 0; }
bool CTabCtrl::DeleteAllItems() { return SendMessage(TCM_DELETEALLITEMS) != 0; }
int CTabCtrl::GetItemCount() const { return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMCOUNT)); }
int CTabCtrl::GetCurSel() const { return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
int CTabCtrl::GetCurFocus() const { return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURFOCUS)); }
std::string CTabCtrl::GetItemText(int index) const {
  return OnUi([&] {
    TabPart* c = detail::PartIf<TabPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->tabs.size())) return std::string();
    return c->tabs[static_cast<std::size_t>(index)].text;
  });
}
// A null text is stored as an empty one, as in InsertItem.
bool CTabCtrl::SetItemText(int index, const char* text) {
  return OnUi([&] {
    WindowState* ws = State();
    TabPart* c = detail::PartIf<TabPart>(ws);
    if (!c || index < 0 || index >= static_cast<int>(c->tabs.size())) return false;
    c->tabs[static_cast<std::size_t>(index)].text = text ? text : "";
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
// Returns 0 for a bad index, which cannot be told from a stored 0.
LPARAM CTabCtrl::GetItemData(int index) const {
  return OnUi([&]() -> LPARAM {
    TabPart* c = detail::PartIf<TabPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->tabs.size())) return 0;
    return c->tabs[static_cast<std::size_t>(index)].param;
  });
}
void CTabCtrl::AdjustRect(bool larger, CRect* rect) const {
  const_cast<CTabCtrl*>(this)->SendMessage(TCM_ADJUSTRECT, larger ? 1 : 0, reinterpret_cast<LPARAM>(rect));
}
// Every tab counts as 80 wide whatever its text, so tab 1 spans 82 to 162 across and 2 to 24 down.
// On false the rectangle is left as it was.
bool CTabCtrl::GetItemRect(int index, CRect* rect) const {
  return OnUi([&] {
    TabPart* c = detail::PartIf<TabPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->tabs.size())) return false;
    // Tabs of equal width along the top.
    const int w = 80;
    *rect = CRect(2 + index * w, 2, 2 + (index + 1) * w, kTabHeight);
    return true;
  });
}
// Keeps the pointer only and returns the previous one; the list is not deleted here, so its
// lifetime stays with the caller.
CImageList* CTabCtrl::SetImageList(CImageList* images) {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    TabPart* c = detail::PartIf<TabPart>(ws);
    if (!c) return nullptr;
    CImageList* old = c->images;
    c->images = images;
    detail::Changed(ws, Change::kImage);
    return old;
  });
}
CImageList* CTabCtrl::GetImageList() const {
  return OnUi([&]() -> CImageList* {
    const TabPart* c = detail::PartIf<TabPart>(State());
    return c ? c->images : nullptr;
  });
}

}  // namespace fw
