// The list box: single and multiple selection, tab stops, the keys, owner
// drawing, and its class.
#include <algorithm>
#include <cstdint>

#include "platform/fw/ctrl_listbox.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

// Gives ListMessage the first try, then handles what a list box has alone: selection, tab stops,
// scrolling and keys. GenericProc gets the rest.
LRESULT ListBoxProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = ws->hwnd;
  ListBoxPart& c = PartOf<ListBoxPart>(ws);
  // Single selection lives in cur_sel. With multiple selection the selected flag of each item
  // counts, and cur_sel is the item last set by index.
  const bool multi = (ws->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  // The count stays right for the switch below, because messages that add or remove items return
  // straight from ListMessage.
  const int n = static_cast<int>(c.items.size());
  LRESULT r = 0;
  if (ListMessage(ws, c, msg, wp, lp, &r, false)) return r;
  switch (msg) {
    case LB_SETCURSEL: {
      if (multi) return LB_ERR;
      const int i = static_cast<int>(wp);
      // An index outside the list, such as -1, clears the selection and still returns LB_ERR. The
      // parent gets no LBN_SELCHANGE for changes made by message.
      c.cur_sel = (i >= 0 && i < n) ? i : -1;
      Changed(ws, Change::kSelection);
      return (i >= 0 && i < n) ? i : LB_ERR;
    }
    case LB_SELECTSTRING: {
      // A prefix match that ignores case, starting after wp and wrapping. Without a match the old
      // selection stays.
      const int i = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      if (i >= 0) {
        c.cur_sel = i;
        Changed(ws, Change::kSelection);
      }
      return i;
    }
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      // Narrowing to 32 bits makes -1 readable whether the caller widened it with its sign or
      // passed 0xFFFFFFFF.
      const int i = static_cast<int>(static_cast<std::int32_t>(lp));
      if (i == -1) {
        // Index -1 sets or clears the flag on the whole list and leaves cur_sel as it was.
        for (auto& it : c.items) it.selected = wp != 0;
      } else if (i >= 0 && i < n) {
        c.items[static_cast<std::size_t>(i)].selected = wp != 0;
        c.cur_sel = i;
      } else {
        return LB_ERR;
      }
      Changed(ws, Change::kSelection);
      return 0;
    }
    case LB_GETSEL: {
      const int i = static_cast<int>(wp);
      if (i < 0 || i >= n) return LB_ERR;
      // Reads the flag or cur_sel, whichever holds the selection in this mode.
      return multi ? (c.items[static_cast<std::size_t>(i)].selected ? 1 : 0) : (c.cur_sel == i ? 1 : 0);
    }
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return std::count_if(c.items.begin(), c.items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      int k = 0;
      // Writes at most wp indices in rising order, so the caller's array needs room for wp ints.
      // The result is the number written.
      for (int i = 0; i < n && k < static_cast<int>(wp); ++i)
        if (c.items[static_cast<std::size_t>(i)].selected) out[k++] = i;
      return k;
    }
    case LB_SETTABSTOPS: {
      // The new stops replace the old ones; a zero count or a null pointer leaves none.
      c.tab_stops.clear();
      const int* stops = reinterpret_cast<const int*>(lp);
      for (WPARAM i = 0; stops && i < wp; ++i) c.tab_stops.push_back(stops[i]);
      Changed(ws, Change::kItems);
      return 1;
    }
    case LB_GETTOPINDEX: return c.top_index;
    case LB_SETTOPINDEX:
      // max(n, 1) lets index 0 pass on an empty list.
      if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= std::max(n, 1)) return LB_ERR;
      c.top_index = static_cast<int>(wp);
      Changed(ws, Change::kScroll);
      return 0;
    // One height serves the whole list, so the item index in wp isn't used.
    case LB_SETITEMHEIGHT: c.item_height = static_cast<int>(lp); Changed(ws, Change::kItems); return 0;
    case LB_GETITEMHEIGHT: return c.item_height;
    case WM_KEYDOWN: {
      if (n == 0 || multi) return 0;
      int i = c.cur_sel;
      // With no selection i is -1, and both Up, max(0, -2), and Down, min(n - 1, 0), pick the
      // first item. At either end the key changes nothing.
      if (wp == VK_UP) i = std::max(0, i - 1);
      else if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
      else if (wp == VK_HOME) i = 0;
      else if (wp == VK_END) i = n - 1;
      else return 0;
      if (i != c.cur_sel) {
        c.cur_sel = i;
        Changed(ws, Change::kSelection);
        // Sent after cur_sel has changed, so a parent that asks for the selection gets the new
        // one. Nothing reads ws afterwards, as the handler may destroy the window.
        if (ws->style & LBS_NOTIFY) NotifyParent(ws, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The parent hears of focus and selection changes just when the list box has LBS_NOTIFY.
    case WM_SETFOCUS: if (ws->style & LBS_NOTIFY) NotifyParent(ws, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: if (ws->style & LBS_NOTIFY) NotifyParent(ws, LBN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN:
      if (!IsDisabled(ws) && FocusWindow() != h) SetFocusWindow(h);
      return 0;
    case WM_PAINT:
      // Asked for during WM_PAINT because QueryCtlColor needs the current paint DC.
      QueryCtlColor(ws, WM_CTLCOLORLISTBOX);
      MarkNativePaint(h);
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// Ties the LISTBOX class name to its procedure, its state and the CListBox object made for it.
constinit const KindDescriptor kListBoxKind{.kind = WndKind::kListBox, .name = "ListBox", .class_name = "LISTBOX",
                                            .proc = &ListBoxProc, .make_part = &NewPart<ListBoxPart>,
                                            .make_object = &NewObject<CListBox>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CListBox, CWnd)

bool CListBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kListBox, 0, "", style, rect, parent, id);
}
// Returns the index where the item landed, which in a sorted list need not be the last. The text
// is copied during the call, so the caller keeps its buffer.
int CListBox::AddString(const char* text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CListBox::InsertString(int index, const char* text) {
  return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetCount() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
int CListBox::GetTextLen(int index) const {
  return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}
std::string CListBox::GetText(int index) const {
  // LB_GETTEXT takes no buffer size, so the length is asked first. A negative one means a bad
  // index and gives an empty string.
  const int n = GetTextLen(index);
  if (n < 0) return {};
  // One extra byte takes the terminator that LB_GETTEXT writes; the resize below drops it again.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  const_cast<CListBox*>(this)->SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}
int CListBox::GetText(int index, CString& out) const {
  // Checked first so that a bad index leaves out untouched and can be told from an empty item,
  // which returns 0.
  if (GetTextLen(index) < 0) return static_cast<int>(LB_ERR);
  out = GetText(index);
  return static_cast<int>(out.size());
}
int CListBox::FindString(int start_after, const char* text) const {
  return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start_after), reinterpret_cast<LPARAM>(text)));
}
int CListBox::FindStringExact(int start_after, const char* text) const {
  return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start_after), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SelectString(int start_after, const char* text) {
  return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(start_after), reinterpret_cast<LPARAM>(text)));
}
int CListBox::SetItemData(int index, UINT_PTR data) {
  return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
// A bad index gives LB_ERR cast to UINT_PTR, that is all bits set.
UINT_PTR CListBox::GetItemData(int index) const {
  return static_cast<UINT_PTR>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
// LB_SETSEL takes the flag in wparam and the index in lparam, the reverse of the usual order.
// Index -1 means the whole list.
int CListBox::SetSel(int index, bool select) { return static_cast<int>(SendMessage(LB_SETSEL, select ? 1 : 0, index)); }
int CListBox::GetSel(int index) const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
int CListBox::GetSelCount() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSELCOUNT)); }
// out must have room for max_items ints; a list box with single selection gives LB_ERR.
int CListBox::GetSelItems(int max_items, int* out) const {
  return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(max_items), reinterpret_cast<LPARAM>(out)));
}
bool CListBox::SetTabStops(int count, const int* stops) {
  return SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)) != 0;
}
int CListBox::GetTopIndex() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
int CListBox::SetItemHeight(int index, UINT height) {
  return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}
int CListBox::GetItemHeight(int index) const {
  return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}
// Empty so that a derived class overrides just what it draws or measures. OnChildNotify reports
// both messages as handled even when these run.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
bool CListBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // The lambdas capture nothing, so they convert to the plain function pointers asked for.
  // DrawItem and MeasureItem are virtual, so a derived class's override runs.
  if (ReflectDrawMeasure(this, msg, lp, result,
                         [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CListBox*>(w)->DrawItem(d); },
                         [](CWnd* w, LPMEASUREITEMSTRUCT m) { static_cast<CListBox*>(w)->MeasureItem(m); }))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

}  // namespace fw
