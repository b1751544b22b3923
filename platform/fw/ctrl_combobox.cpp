// The combo box: its list (shared with list boxes), its edit field (shared
// with edits), dropping down and closing, owner drawing, and its class.
#include <algorithm>
#include <cstdint>

#include "platform/fw/ctrl_combobox.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

// Runs the combo box as a message procedure over its part, with CComboBox as a thin layer that
// turns calls into messages. ListMessage sees each message first, the switch in ComboProc takes
// what it leaves, and GenericProc gets the rest. Selections made in this code go through
// ComboSelect, which sets index, text and edit range together but does not notify the parent; the
// keyboard paths send CBN_SELCHANGE themselves. A notification can run code that destroys the
// window, so the state is looked up again by handle before it is used afterwards.
void ComboSelect(WindowState* ws, int index) {
  ComboPart& c = PartOf<ComboPart>(ws);
  // An index out of range means no selection: -1 and an empty text.
  c.cur_sel = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
  ws->text = c.cur_sel >= 0 ? c.items[static_cast<std::size_t>(c.cur_sel)].text : std::string();
  c.sel_start = 0;
  // The whole text is selected; "abc" gives 0 to 3, counted in bytes.
  c.sel_end = static_cast<int>(ws->text.size());
  Changed(ws, Change::kSelection);
  Changed(ws, Change::kText);
}

LRESULT ComboProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  // Kept apart from ws, because the handle can still be looked up after the state has gone.
  const HWND h = ws->hwnd;
  ComboPart& c = PartOf<ComboPart>(ws);
  const DWORD type = ws->style & CBS_TYPEMASK;
  const bool list_only = type == CBS_DROPDOWNLIST;
  LRESULT r = 0;
  if (ListMessage(ws, c, msg, wp, lp, &r, true)) return r;
  switch (msg) {
    case CB_SETCURSEL: {
      const int i = static_cast<int>(wp);
      const bool ok = i >= 0 && i < static_cast<int>(c.items.size());
      // An index out of range, -1 included, clears the selection and still returns CB_ERR.
      ComboSelect(ws, ok ? i : -1);
      return ok ? i : CB_ERR;
    }
    case CB_SELECTSTRING: {
      const int i = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      // Without a match the present selection stays.
      if (i >= 0) ComboSelect(ws, i);
      return i;
    }
    case CB_SETITEMHEIGHT:
      // Index -1 names the selection field. Any other index sets the one height that all items
      // share.
      if (static_cast<int>(wp) == -1) c.selection_height = static_cast<int>(lp);
      else c.item_height = static_cast<int>(lp);
      Changed(ws, Change::kItems);
      return 0;
    case CB_GETITEMHEIGHT: return static_cast<int>(wp) == -1 ? c.selection_height : c.item_height;
    case CB_SHOWDROPDOWN: {
      const bool show = wp != 0;
      // Asking for the state it already has sends no notification.
      if (show == c.dropped) return 1;
      // Sent before the list counts as dropped, so the parent can fill it first; CBN_CLOSEUP comes
      // after the flag is cleared.
      if (show) NotifyParent(ws, CBN_DROPDOWN);
      if (!(ws = Lookup(h))) return 1;
      // The part is fetched anew, as the reference c belongs to the state from before the
      // notification.
      PartOf<ComboPart>(ws).dropped = show;
      Changed(ws, Change::kOther);
      if (!show) NotifyParent(ws, CBN_CLOSEUP);
      return 1;
    }
    case CB_GETDROPPEDSTATE: return c.dropped ? 1 : 0;
    case CB_LIMITTEXT: c.limit = static_cast<UINT>(wp); return 1;
    case CB_SETEDITSEL:
      if (list_only) return CB_ERR;
      // Each half is a signed 16-bit number: 0xFFFF must arrive as -1, not 65535. An lp of
      // 0xFFFF0000 gives start 0 and end -1.
      EditSetSel(ws, static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))), static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp))));
      return 1;
    case CB_GETEDITSEL:
      // Both pointers are optional and get the full positions; the returned value holds only the
      // low 16 bits of each.
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(c.sel_start);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(c.sel_end);
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.sel_start), static_cast<unsigned>(c.sel_end)));
    case WM_SETTEXT:
      if (list_only) {
        // A list's text is its selected item.
        const int i = FindItem(c.items, -1, reinterpret_cast<const char*>(lp), true);
        // A text that is not in the list changes nothing.
        if (i < 0) return CB_ERR;
        ComboSelect(ws, i);
        return 1;
      }
      // Only the text and its range change here; cur_sel keeps its value.
      ws->text = TextOf(lp);
      c.sel_start = 0;
      c.sel_end = static_cast<int>(ws->text.size());
      Changed(ws, Change::kText);
      return 1;
    case WM_CHAR:
      if (list_only) {
        // A key selects the next item that starts with it.
        const std::string k = CharBytes(wp);
        // The search is given the current item as its start, so pressing the key again moves on
        // through the matches. If the only match is the current item, nothing is sent.
        const int i = FindItem(c.items, c.cur_sel, k.c_str(), false);
        if (i >= 0 && i != c.cur_sel) {
          ComboSelect(ws, i);
          NotifyParent(ws, CBN_SELCHANGE);
        }
        return 0;
      }
      EditType(ws, wp);
      return 0;
    case WM_KEYDOWN: {
      // F4 toggles through the CB_SHOWDROPDOWN case, so the parent gets the same notifications as
      // from ShowDropDown.
      if (wp == VK_F4) return ComboProc(ws, CB_SHOWDROPDOWN, c.dropped ? 0 : 1, 0);
      // These keys move the list selection in every combo style and do not reach EditKeyDown.
      if (wp == VK_UP || wp == VK_DOWN || wp == VK_HOME || wp == VK_END) {
        const int n = static_cast<int>(c.items.size());
        // An empty list has no valid index; End would otherwise come out as -1.
        if (n == 0) return 0;
        int i = c.cur_sel;
        // With nothing selected (-1), Up gives max(0, -2) = 0 and Down gives min(n - 1, 0) = 0, so
        // both choose the first item.
        if (wp == VK_UP) i = std::max(0, i - 1);
        else if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
        else if (wp == VK_HOME) i = 0;
        else i = n - 1;
        // At either end of the list the index stays the same and the parent hears nothing.
        if (i != c.cur_sel) {
          ComboSelect(ws, i);
          NotifyParent(ws, CBN_SELCHANGE);
        }
        return 0;
      }
      // The parent hears CBN_SELENDOK first and CBN_CLOSEUP second, provided the window survives
      // the first.
      if (wp == VK_RETURN && c.dropped) {
        NotifyParent(ws, CBN_SELENDOK);
        if ((ws = Lookup(h))) ComboProc(ws, CB_SHOWDROPDOWN, 0, 0);
        return 0;
      }
      if (wp == VK_ESCAPE && c.dropped) {
        NotifyParent(ws, CBN_SELENDCANCEL);
        if ((ws = Lookup(h))) ComboProc(ws, CB_SHOWDROPDOWN, 0, 0);
        return 0;
      }
      if (!list_only) EditKeyDown(ws, wp);
      return 0;
    }
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      if (!list_only) code |= DLGC_HASSETSEL;
      // While the list is down the combo asks for all keys, so that Enter and Escape reach the
      // cases above instead of the dialog.
      if (c.dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS: NotifyParent(ws, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus closes an open list as a cancel. The order is CBN_SELENDCANCEL,
      // CBN_CLOSEUP, then CBN_KILLFOCUS, with a lookup after each step that may destroy the
      // window.
      if (c.dropped) {
        NotifyParent(ws, CBN_SELENDCANCEL);
        if (!(ws = Lookup(h))) return 0;
        ComboProc(ws, CB_SHOWDROPDOWN, 0, 0);
        if (!(ws = Lookup(h))) return 0;
      }
      NotifyParent(ws, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
      if (!IsDisabled(ws) && FocusWindow() != h) SetFocusWindow(h);
      return 0;
    case WM_PAINT:
      if (ws->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        UINT state = ODS_COMBOBOXEDIT;
        // The field is drawn as selected only while the list is closed.
        if (FocusWindow() == h && !c.dropped) state |= ODS_SELECTED | ODS_FOCUS;
        if (IsDisabled(ws)) state |= ODS_DISABLED;
        const CRect cl = ClientRectOf(ws);
        // No selection has no item to read, so the owner gets 0 as data along with item -1.
        const UINT_PTR data = c.cur_sel >= 0 ? c.items[static_cast<std::size_t>(c.cur_sel)].data : 0;
        // Draws the closed box only: a selection height of 16 gives a strip of 22, or less if the
        // client area is lower. The 6 must match the one in NewComboPart.
        OwnerDraw(ws, ODT_COMBOBOX, c.cur_sel, state, CRect(0, 0, cl.Width(), std::min(cl.Height(), c.selection_height + 6)), data);
      } else {
        QueryCtlColor(ws, list_only ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT);
        MarkNativePaint(h);
      }
      return 0;
    case WM_CREATE:
      if (ws->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        // The owner tells the heights of the selection field and of the items.
        for (int item : {-1, 0}) {
          MEASUREITEMSTRUCT mis;
          mis.CtlType = ODT_COMBOBOX;
          mis.CtlID = ws->id;
          // The selection field goes out as -1 cast to unsigned, which the owner can tell from
          // item 0.
          mis.itemID = static_cast<UINT>(item);
          // Filled with the present height, so an owner that does not answer leaves it unchanged.
          mis.itemHeight = static_cast<UINT>(item == -1 ? c.selection_height : c.item_height);
          if (ws->parent) Dispatch(ws->parent, WM_MEASUREITEM, ws->id, reinterpret_cast<LPARAM>(&mis));
          if (!(ws = Lookup(h))) return 0;
          // What the owner says for item 0 becomes the height of all items, in the variable style
          // too.
          if (item == -1) PartOf<ComboPart>(ws).selection_height = static_cast<int>(mis.itemHeight);
          else PartOf<ComboPart>(ws).item_height = static_cast<int>(mis.itemHeight);
        }
      }
      return 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    default: return GenericProc(ws, msg, wp, lp);
  }
}

std::unique_ptr<ControlPart> NewComboPart(WindowState* ws) {
  auto part = std::make_unique<ComboPart>();
  // A drop-down list shows only its selected item's text, and nothing is selected yet, so a given
  // caption is dropped.
  if ((ws->style & CBS_TYPEMASK) == CBS_DROPDOWNLIST) ws->text.clear();
  if ((ws->style & CBS_TYPEMASK) != CBS_SIMPLE) {
    // The height given is the dropped list's; the closed box is one line.
    part->dropped_height = ws->rect.Height();
    // With a selection height of 16, a rectangle 200 high is stored as a dropped height of 200 and
    // the box shrinks to 22. A simple combo keeps its full rectangle.
    ws->rect.bottom = ws->rect.top + part->selection_height + 6;
  }
  return part;
}

}  // namespace

// Uses its own part maker instead of NewPart, since the window's text and rectangle must be
// adjusted along with the part.
constinit const KindDescriptor kComboBoxKind{.kind = WndKind::kComboBox, .name = "ComboBox", .class_name = "COMBOBOX",
                                             .proc = &ComboProc, .make_part = &NewComboPart,
                                             .make_object = &NewObject<CComboBox>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CComboBox, CWnd)

bool CComboBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kComboBox, 0, "", style, rect, parent, id);
}
int CComboBox::AddString(const char* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
int CComboBox::InsertString(int index, const char* text) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
int CComboBox::GetLBTextLen(int index) const {
  // The cast is needed because SendMessage is not const; the query changes nothing here.
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}
std::string CComboBox::GetLBText(int index) const {
  const int n = GetLBTextLen(index);
  if (n < 0) return {};
  // One byte more than the length, for the closing zero that comes with the text; the resize below
  // cuts it off. "abc" takes 4 bytes, then 3.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}
int CComboBox::GetLBText(int index, CString& out) const {
  // Lets callers tell a bad index (CB_ERR) from an item with empty text (0), which the other
  // overload cannot.
  if (GetLBTextLen(index) < 0) return static_cast<int>(CB_ERR);
  out = GetLBText(index);
  return static_cast<int>(out.size());
}
int CComboBox::FindString(int start_after, const char* text) const {
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_FINDSTRING, static_cast<WPARAM>(start_after), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::FindStringExact(int start_after, const char* text) const {
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start_after), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SelectString(int start_after, const char* text) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start_after), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SetItemData(int index, UINT_PTR data) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
UINT_PTR CComboBox::GetItemData(int index) const {
  return static_cast<UINT_PTR>(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemHeight(int index, UINT height) {
  return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}
int CComboBox::GetItemHeight(int index) const {
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}
void CComboBox::ShowDropDown(bool show) { SendMessage(CB_SHOWDROPDOWN, show ? 1 : 0); }
bool CComboBox::GetDroppedState() const { return const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDSTATE) != 0; }
bool CComboBox::LimitText(int max_chars) { return SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max_chars)) != 0; }
bool CComboBox::SetEditSel(int start, int end) {
  // Positions travel as 16-bit halves, so -1 goes out as 0xFFFF and ComboProc widens it back. The
  // result is compared with 1 because CB_ERR is not zero and would pass as true.
  return SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<unsigned>(start), static_cast<unsigned>(end))) == 1;
}
// The start is in the low word and the end in the high word.
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(const_cast<CComboBox*>(this)->SendMessage(CB_GETEDITSEL)); }
// Empty by default; an owner-drawn combo overrides this and MeasureItem.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
bool CComboBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // Draw and measure requests reach the virtual methods through these two functions; the casts
  // hold because the window passed in is this combo.
  if (ReflectDrawMeasure(this, msg, lp, result,
                         [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CComboBox*>(w)->DrawItem(d); },
                         [](CWnd* w, LPMEASUREITEMSTRUCT m) { static_cast<CComboBox*>(w)->MeasureItem(m); }))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

}  // namespace fw
