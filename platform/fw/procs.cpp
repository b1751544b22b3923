// The default behaviour of the standard window kinds: plain windows, dialogs,
// statics, buttons, edits, combo boxes and list boxes.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/fw/dc.h"
#include "platform/fw/detail/state.h"
#include "platform/win/clipboard.h"
#include "platform/win/codepage.h"

namespace fw::detail {

namespace {

// A null pointer becomes empty text, so a WM_SETTEXT without a string clears the window's text.
std::string TextOf(LPARAM lp) {
  const char* s = reinterpret_cast<const char*>(lp);
  return s ? std::string(s) : std::string();
}

LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  // The size given by the caller includes the terminator, so one byte is held back for it. With
  // size 3 and a longer text at most 2 bytes are copied, and the cut is then moved so that it does
  // not split a double-byte character.
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  n = win::Cp932SafePrefix(text, n);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

bool IsDisabled(const WindowState* ws) { return (ws->style & WS_DISABLED) != 0; }

// Encodes a character as WM_CHAR carries it: one byte, or a double-byte code (lead << 8 | trail).
std::string CharBytes(WPARAM ch) {
  // For example 0x82A0 becomes the two bytes 0x82 and 0xA0 in that order, while 0x41 becomes the
  // single byte "A".
  std::string s;
  if (ch > 0xFF) {
    s += static_cast<char>((ch >> 8) & 0xFF);
    s += static_cast<char>(ch & 0xFF);
  } else {
    s += static_cast<char>(ch);
  }
  return s;
}

// Start of the character before byte position `pos`.
int PrevCharStart(const std::string& t, int pos) {
  // The scan runs from the start of the text because a CP932 trail byte can have the value of a
  // lead byte, so stepping backwards could misjudge the boundary. For "a" followed by a
  // double-byte character and pos 3, i goes 0, 1, 3 and the result is 1. At pos 0 the result is 0.
  int i = 0, last = 0;
  while (i < pos) {
    last = i;
    i += (win::IsDbcsLeadByte(static_cast<unsigned char>(t[static_cast<std::size_t>(i)])) && i + 1 < static_cast<int>(t.size())) ? 2 : 1;
  }
  return last;
}

int NextCharEnd(const std::string& t, int pos) {
  // At the end of the text the position stays where it is. A lead byte that is the last byte has
  // no trail byte and counts as one character, which keeps the result within the text.
  if (pos >= static_cast<int>(t.size())) return pos;
  return pos + ((win::IsDbcsLeadByte(static_cast<unsigned char>(t[static_cast<std::size_t>(pos)])) && pos + 1 < static_cast<int>(t.size())) ? 2 : 1);
}

// A position on a character boundary at or after `pos`.
int Boundary(const std::string& t, int pos) {
  // Walks whole characters from the start, so a position inside a double-byte character moves to
  // its end. In "a" plus a double-byte character, pos 2 gives 0, 1, 3 and the result is 3.
  int i = 0;
  while (i < pos && i < static_cast<int>(t.size())) i = NextCharEnd(t, i);
  return std::min(i, static_cast<int>(t.size()));
}

bool IsCombo(const WindowState* ws) { return ws->kind == WndKind::kComboBox; }

// Works from the handle, not from a state pointer: the parent's handler for the first notification
// may destroy the window, so the state is looked up again before the second is sent. The update
// notification comes before the change one, and combo boxes use their own pair of codes.
void EditNotify(HWND h, bool combo, bool update_only = false) {
  WindowState* ws = Lookup(h);
  if (!ws) return;
  NotifyParent(ws, combo ? CBN_EDITUPDATE : EN_UPDATE);
  if (update_only) return;
  ws = Lookup(h);
  if (ws) NotifyParent(ws, combo ? CBN_EDITCHANGE : EN_CHANGE);
}

// A limit of 0 means that none was set, so sending EM_LIMITTEXT with 0 brings back the very large
// default.
UINT EditLimit(const WindowState* ws) { return ws->ctl.limit ? ws->ctl.limit : 0x7FFFFFFEu; }

// Asks the parent for the control's colours during a paint and records the brush it answers with.
// Without a paint DC or a parent there is nobody to ask and nothing is recorded.
void QueryCtlColor(WindowState* ws, UINT msg) {
  CDC* dc = CurrentPaintDC(ws->hwnd);
  if (!dc || !ws->parent) return;
  // Kept in a local because the parent's handler runs in between and ws may be gone when it
  // returns.
  const HWND h = ws->hwnd;
  const LRESULT brush = Dispatch(ws->parent, msg, reinterpret_cast<WPARAM>(dc), static_cast<LPARAM>(h));
  RecordCtlColor(h, dc, brush);
}

}  // namespace

void EditSetSel(WindowState* ws, int start, int end) {
  const int len = static_cast<int>(ws->text.size());
  // A negative start drops the selection and leaves the caret at sel_end. Otherwise a negative or
  // too large end means the end of the text, so 0 and -1 select everything.
  if (start < 0) {
    start = end = ws->ctl.sel_end;
  } else {
    if (end < 0 || end > len) end = len;
    if (start > len) start = len;
  }
  // Both ends move to character boundaries before they are stored, because replacing and copying
  // cut the text at these byte positions.
  start = Boundary(ws->text, start);
  end = Boundary(ws->text, end);
  // An unchanged selection is not reported, so repeated requests cause no extra change events.
  if (ws->ctl.sel_start == start && ws->ctl.sel_end == end) return;
  ws->ctl.sel_start = start;
  ws->ctl.sel_end = end;
  Changed(ws, Change::kSelection);
}

void EditReplaceSel(WindowState* ws, const std::string& text, bool can_undo) {
  // sel_end is the moving end and may lie before sel_start, so the range is put in order before
  // the text is cut.
  const int lo = std::min(ws->ctl.sel_start, ws->ctl.sel_end);
  const int hi = std::max(ws->ctl.sel_start, ws->ctl.sel_end);
  if (can_undo) {
    // Undo keeps one whole copy of the text from before the edit, not a list of steps, so each
    // undoable replacement overwrites the one before.
    ws->ctl.undo_text = ws->text;
    ws->ctl.can_undo = true;
  }
  ws->text.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), text);
  // The caret ends up behind the inserted text. Replacing bytes 2 to 5 with a text of 4 bytes
  // leaves both ends at 6.
  ws->ctl.sel_start = ws->ctl.sel_end = lo + static_cast<int>(text.size());
  ws->ctl.modified = true;
  Changed(ws, Change::kText);
  Changed(ws, Change::kSelection);
  // The notification comes last, when text, selection and flags agree, because the parent's
  // handler may read the control or destroy it. Callers must not use ws after this call without
  // looking it up again.
  EditNotify(ws->hwnd, IsCombo(ws));
}

namespace {

// Typing a character into an edit or a combo box's edit field.
void EditType(WindowState* ws, WPARAM ch) {
  const HWND h = ws->hwnd;
  // The ES_ styles hold for edits only. In a combo box the same low style bits have other
  // meanings, so the kind is tested first and its edit field counts as single-line.
  const bool multiline = !IsCombo(ws) && (ws->style & ES_MULTILINE);
  if (ws->ctl.read_only) {
    GetBackend().Beep(0);
    return;
  }
  const int lo = std::min(ws->ctl.sel_start, ws->ctl.sel_end);
  const int hi = std::max(ws->ctl.sel_start, ws->ctl.sel_end);
  switch (ch) {
    case 3:  // Ctrl+C
      if (hi > lo) win::ClipboardSetText(ws->text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
      return;
    case 0x18:  // Ctrl+X
      if (hi > lo) {
        win::ClipboardSetText(ws->text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo)));
        EditReplaceSel(ws, "", true);
      }
      return;
    case 0x16:  // Ctrl+V
      if (auto t = win::ClipboardGetText()) {
        std::string s = *t;
        // A single line takes the pasted text only up to its first line break. With no break in
        // it, find_first_of gives npos and substr keeps the whole text.
        if (!multiline) s = s.substr(0, s.find_first_of("\r\n"));
        // The selected bytes are about to be replaced, so they count as free room. With a limit of
        // 10, 8 bytes of text and 3 of them selected, 10 - 5 leaves room for 5. The inner min
        // keeps the unsigned subtraction from wrapping when the text is already over the limit, as
        // text set by a program may be.
        const std::size_t room = EditLimit(ws) - std::min<std::size_t>(EditLimit(ws), ws->text.size() - static_cast<std::size_t>(hi - lo));
        if (s.size() > room) s.resize(win::Cp932SafePrefix(s, room));
        EditReplaceSel(ws, s, true);
      }
      return;
    case 0x1A:  // Ctrl+Z
      // The text and the undo copy change places, so a second Ctrl+Z brings the undone edit back.
      if (ws->ctl.can_undo) std::swap(ws->text, ws->ctl.undo_text), Changed(ws, Change::kText), EditNotify(h, IsCombo(ws));
      return;
    case 1:  // Ctrl+A
      EditSetSel(ws, 0, -1);
      return;
    case 8: {  // Backspace
      if (hi > lo) {
        EditReplaceSel(ws, "", true);
      } else if (lo > 0) {
        // With nothing selected, the character before the caret is selected first, so that one
        // replacement deletes one byte or two as the character needs. At the start of the text
        // nothing happens.
        ws->ctl.sel_start = PrevCharStart(ws->text, lo);
        ws->ctl.sel_end = lo;
        EditReplaceSel(ws, "", true);
      }
      return;
    }
    default: break;
  }
  std::string s;
  if (ch == '\r') {
    // Enter adds a line break of two bytes in a multi-line edit and is dropped elsewhere. The
    // other control characters that reach this point are dropped too.
    if (!multiline) return;
    s = "\r\n";
  } else if (ch < 0x20 || ch == 0x7F) {
    return;
  } else {
    s = CharBytes(ch);
  }
  if (!IsCombo(ws)) {
    // Only a single byte from 0 to 9 passes. The size test comes first so that a double-byte
    // character is refused whole.
    if ((ws->style & ES_NUMBER) && !(s.size() == 1 && s[0] >= '0' && s[0] <= '9')) {
      GetBackend().Beep(0);
      return;
    }
    if (ws->style & ES_UPPERCASE)
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ws->style & ES_LOWERCASE)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The limit counts bytes after the replacement, so typing over a selection works in a full edit.
  // With a limit of 10, 9 bytes of text and nothing selected, a double-byte character would make
  // 11 and is refused whole. The text stays unchanged, and a plain edit tells its parent.
  if (ws->text.size() - static_cast<std::size_t>(hi - lo) + s.size() > EditLimit(ws)) {
    GetBackend().Beep(0);
    if (!IsCombo(ws)) NotifyParent(ws, EN_MAXTEXT);
    return;
  }
  EditReplaceSel(ws, s, true);
}

void EditKeyDown(WindowState* ws, WPARAM vk) {
  const int len = static_cast<int>(ws->text.size());
  // The arrow keys move from sel_end and pass the same position for both ends, so any selection is
  // dropped by the move. PrevCharStart and NextCharEnd keep the caret off the middle of a
  // double-byte character and stop it at the ends of the text.
  const int end = ws->ctl.sel_end;
  switch (vk) {
    case VK_LEFT: EditSetSel(ws, PrevCharStart(ws->text, end), PrevCharStart(ws->text, end)); break;
    case VK_RIGHT: EditSetSel(ws, NextCharEnd(ws->text, end), NextCharEnd(ws->text, end)); break;
    case VK_HOME: EditSetSel(ws, 0, 0); break;
    case VK_END: EditSetSel(ws, len, len); break;
    case VK_DELETE:
      if (ws->ctl.read_only) break;
      // Without a selection the next character is selected and then replaced by nothing, so Delete
      // shares the undo and notification path of the other edits. At the end of the text there is
      // nothing to delete.
      if (ws->ctl.sel_start == ws->ctl.sel_end) {
        if (end >= len) break;
        ws->ctl.sel_end = NextCharEnd(ws->text, end);
      }
      EditReplaceSel(ws, "", true);
      break;
    default: break;
  }
}

// Both radio styles share a type field with the other button types, so the field is masked and
// compared as a whole; testing single bits would match other types. A null state gives false.
bool InGroupRadio(const WindowState* w) {
  if (!w || w->kind != WndKind::kButton) return false;
  const DWORD t = w->style & BS_TYPEMASK;
  return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// The auto radio button `ws` was chosen: the others of its group lose their mark.
void CheckRadioInGroup(WindowState* ws) {
  WindowState* parent = Lookup(ws->parent);
  // The mark goes on the chosen button through the message, not by writing the field, so that a
  // handler attached to the window sees the change. This happens even when the button has no
  // parent to find a group in.
  Dispatch(ws->hwnd, BM_SETCHECK, BST_CHECKED, 0);
  if (!parent) return;
  // A copy of the child list, because the messages sent below may run handlers that create or
  // destroy siblings. A handle that no longer has a state is skipped.
  const std::vector<HWND> sib = parent->children;
  auto it = std::find(sib.begin(), sib.end(), ws->hwnd);
  if (it == sib.end()) return;
  int idx = static_cast<int>(it - sib.begin());
  // A group runs from the nearest child with WS_GROUP, at or before the button, up to the next
  // child with WS_GROUP. With children A (group), B, C (group), D and B chosen, first goes from 1
  // to 0 and the loop clears A, skips B and stops at C. If no earlier child starts a group, it
  // begins at the first child.
  int first = idx;
  while (first > 0) {
    WindowState* w = Lookup(sib[static_cast<std::size_t>(first)]);
    if (w && (w->style & WS_GROUP)) break;
    --first;
  }
  for (int i = first; i < static_cast<int>(sib.size()); ++i) {
    WindowState* w = Lookup(sib[static_cast<std::size_t>(i)]);
    if (!w) continue;
    if (i > first && (w->style & WS_GROUP)) break;
    // Only automatic radio buttons lose their mark here. Those of the plain radio style are left
    // to their owner.
    if (i != idx && InGroupRadio(w) && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      Dispatch(w->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A completed click of a button: its automatic state change, then BN_CLICKED.
void ButtonClicked(HWND h) {
  WindowState* ws = Lookup(h);
  if (!ws) return;
  // The mark changes before the parent hears of the click, so a BN_CLICKED handler reads the new
  // state. Types without the automatic styles keep their mark, and the handler sets it.
  const DWORD type = ws->style & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX) {
    Dispatch(h, BM_SETCHECK, ws->ctl.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTO3STATE) {
    // The three states follow each other as 0, 1, 2 and then 0 again.
    Dispatch(h, BM_SETCHECK, static_cast<WPARAM>((ws->ctl.check + 1) % 3), 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    CheckRadioInGroup(ws);
  }
  // Handlers of the check messages may have destroyed the button, so its state is looked up again
  // before the notification.
  ws = Lookup(h);
  if (ws) NotifyParent(ws, BN_CLICKED);
}

void OwnerDraw(WindowState* ws, UINT ctl_type, int item, UINT state, const CRect& rect, UINT_PTR data) {
  // Drawing by the owner needs a paint under way and a parent to draw. Without either the request
  // is dropped.
  CDC* dc = CurrentPaintDC(ws->hwnd);
  if (!dc || !ws->parent) return;
  DRAWITEMSTRUCT dis;
  dis.CtlType = ctl_type;
  dis.CtlID = ws->id;
  // An item of -1, such as a combo box with nothing selected, becomes the largest UINT, which is
  // how the platform tells the owner that there is no item.
  dis.itemID = static_cast<UINT>(item);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = ws->hwnd;
  dis.hDC = dc;
  dis.rcItem = rect;
  dis.itemData = data;
  // The structure lives on the stack and is passed by address, so the parent's handler may use it
  // only during this call.
  Dispatch(ws->parent, WM_DRAWITEM, ws->id, reinterpret_cast<LPARAM>(&dis));
}

int FindItem(const std::vector<ListItem>& items, int start_after, const char* text, bool exact) {
  if (!text) return -1;
  const std::size_t n = items.size();
  if (n == 0) return -1;
  const std::size_t tl = std::strlen(text);
  // Ignores case. An exact search needs equal lengths, a prefix search only an item at least as
  // long as the text, so an empty text matches any item as a prefix but only an empty item
  // exactly.
  auto eq = [&](const std::string& s) {
    if (exact ? s.size() != tl : s.size() < tl) return false;
    for (std::size_t i = 0; i < tl; ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(text[i]))) return false;
    return true;
  };
  // The search begins after the given item and wraps round, testing that item last. With 4 items
  // and start_after 2 the order is 3, 0, 1, 2. A negative or too large start begins at item 0.
  const std::size_t begin = (start_after < 0 || static_cast<std::size_t>(start_after) >= n) ? 0 : static_cast<std::size_t>(start_after) + 1;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (begin + k) % n;
    if (eq(items[i].text)) return static_cast<int>(i);
  }
  return -1;
}

// When one text is the beginning of the other, the shorter comes first: "ab" against "ABC" gives
// -1.
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int InsertItem(std::vector<ListItem>& items, int index, std::string text, bool sorted) {
  std::size_t at = items.size();
  // A sorted insert ignores the index and goes after items that compare equal, so these stay in
  // the order they were added. With "apple" and "pear" in the list, "Pear" goes to 2. An unsorted
  // insert with a negative or too large index appends.
  if (sorted) {
    at = 0;
    while (at < items.size() && CompareNoCase(items[at].text, text) <= 0) ++at;
  } else if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
    at = static_cast<std::size_t>(index);
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), ListItem{std::move(text), 0, false});
  return static_cast<int>(at);
}

// The list part of a list box or a combo box: the messages both answer alike.
bool ListMessage(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r, bool combo) {
  // Returns true when the message was answered, with the result in *r; on false *r is untouched
  // and the caller goes on with its own messages. The test against combo in each case keeps a list
  // box from answering CB_ messages and a combo box from answering LB_ ones.
  auto& c = ws->ctl;
  const int n = static_cast<int>(c.items.size());
  // The cast to int turns an index of -1, which arrives as a huge WPARAM, back into a negative
  // number that is refused.
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
  const LRESULT err = -1;
  const bool sorted = combo ? (ws->style & CBS_SORT) != 0 : (ws->style & LBS_SORT) != 0;
  switch (msg) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
      if ((msg == CB_ADDSTRING) != combo) return false;
      *r = InsertItem(c.items, -1, TextOf(lp), sorted);
      // cur_sel is an index and must keep naming the same item. With item 1 selected, a sorted
      // insert at 0 or 1 moves it to 2. An unsorted insert lands behind every item and moves
      // nothing.
      if (!sorted || *r <= c.cur_sel) {
        if (c.cur_sel >= *r && sorted) ++c.cur_sel;
      }
      Changed(ws, Change::kItems);
      return true;
    case CB_INSERTSTRING:
    case LB_INSERTSTRING: {
      if ((msg == CB_INSERTSTRING) != combo) return false;
      const int at = static_cast<int>(wp);
      // An index equal to the count is allowed and appends, as does a negative one. This message
      // passes false for sorting, so the item lands where it was asked for even in a sorted list.
      if (at > n) {
        *r = err;
        return true;
      }
      *r = InsertItem(c.items, at, TextOf(lp), false);
      // With no selection cur_sel is -1, below any insert position, and so stays -1.
      if (c.cur_sel >= *r) ++c.cur_sel;
      Changed(ws, Change::kItems);
      return true;
    }
    case CB_DELETESTRING:
    case LB_DELETESTRING:
      if ((msg == CB_DELETESTRING) != combo) return false;
      if (!valid(wp)) {
        *r = err;
        return true;
      }
      c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(wp));
      // Deleting the selected item leaves no selection, and deleting an earlier one shifts the
      // index down: with item 3 selected, removing item 1 makes it 2.
      if (c.cur_sel == static_cast<int>(wp)) c.cur_sel = -1;
      else if (c.cur_sel > static_cast<int>(wp)) --c.cur_sel;
      *r = static_cast<LRESULT>(c.items.size());
      Changed(ws, Change::kItems);
      return true;
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      if ((msg == CB_RESETCONTENT) != combo) return false;
      c.items.clear();
      c.cur_sel = -1;
      c.top_index = 0;
      // A combo box loses its text along with its items. The selection ends go back to 0 so that
      // they do not point past the empty text.
      if (combo) {
        ws->text.clear();
        c.sel_start = c.sel_end = 0;
        Changed(ws, Change::kText);
      }
      Changed(ws, Change::kItems);
      *r = 0;
      return true;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
      if ((msg == CB_GETCOUNT) != combo) return false;
      *r = n;
      return true;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
      if ((msg == CB_GETCURSEL) != combo) return false;
      *r = c.cur_sel;
      return true;
    case CB_GETLBTEXT:
    case LB_GETTEXT:
      if ((msg == CB_GETLBTEXT) != combo) return false;
      if (!valid(wp)) {
        *r = err;
        return true;
      }
      {
        const std::string& t = c.items[wp].text;
        char* out = reinterpret_cast<char*>(lp);
        // No size comes with this message. The caller's buffer must hold the text and its
        // terminator, for which the length message gives the count without the terminator.
        if (out) {
          std::memcpy(out, t.data(), t.size());
          out[t.size()] = '\0';
        }
        *r = static_cast<LRESULT>(t.size());
      }
      return true;
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
      if ((msg == CB_GETLBTEXTLEN) != combo) return false;
      *r = valid(wp) ? static_cast<LRESULT>(c.items[wp].text.size()) : err;
      return true;
    case CB_FINDSTRING:
    case LB_FINDSTRING:
      if ((msg == CB_FINDSTRING) != combo) return false;
      *r = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      return true;
    case CB_FINDSTRINGEXACT:
    case LB_FINDSTRINGEXACT:
      if ((msg == CB_FINDSTRINGEXACT) != combo) return false;
      *r = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), true);
      return true;
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
      if ((msg == CB_GETITEMDATA) != combo) return false;
      *r = valid(wp) ? static_cast<LRESULT>(c.items[wp].data) : err;
      return true;
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
      if ((msg == CB_SETITEMDATA) != combo) return false;
      if (!valid(wp)) {
        *r = err;
        return true;
      }
      c.items[wp].data = static_cast<UINT_PTR>(lp);
      *r = 0;
      return true;
    default: return false;
  }
}

void ComboSelect(WindowState* ws, int index) {
  auto& c = ws->ctl;
  // Keeps the selected index and the text in step: an index out of range means no selection and
  // empty text, and a valid one copies the item's text and selects all of it. No notification is
  // sent here; the callers that act on a key send CBN_SELCHANGE themselves, while the messages
  // sent by a program do not.
  c.cur_sel = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
  ws->text = c.cur_sel >= 0 ? c.items[static_cast<std::size_t>(c.cur_sel)].text : std::string();
  c.sel_start = 0;
  c.sel_end = static_cast<int>(ws->text.size());
  Changed(ws, Change::kSelection);
  Changed(ws, Change::kText);
}

}  // namespace

// ---- Plain windows

LRESULT GenericProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  // The end of the chain: the procedures of the other kinds below pass on to this one what they do
  // not answer themselves, and what is unknown here too gives 0.
  switch (msg) {
    case WM_SETTEXT:
      ws->text = TextOf(lp);
      Changed(ws, Change::kText);
      return 1;
    case WM_GETTEXT: return CopyText(ws->text, wp, lp);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ws->text.size());
    case WM_SETFONT:
      ws->font = reinterpret_cast<CFont*>(wp);
      Changed(ws, Change::kFont);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ws->font);
    case WM_SETREDRAW:
      ws->redraw = wp != 0;
      // Only switching redraw on asks the backend for a repaint, and only when a handler object is
      // attached.
      if (ws->redraw && ws->object) GetBackend().Invalidated(ws->object);
      return 0;
    // The window is destroyed inside this call, so ws must not be touched after it.
    case WM_CLOSE: DestroyWindowTree(ws->hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: MarkNativePaint(ws->hwnd); return 0;
    // A colour question that the parent's own handler does not answer ends here and gets the
    // default brush. wp carries the CDC pointer that QueryCtlColor put there.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return DefaultCtlColor(reinterpret_cast<CDC*>(wp), msg);
    case WM_NCHITTEST: return HTCLIENT;
    // The message climbs from child to parent until a handler answers it or a top-level window
    // gives 0. A context menu request without a window in wp gets this child's handle on the first
    // step, so the parent can tell where it began.
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
      // Passed up to the parent, as the platform does.
      if (ws->IsChild() && ws->parent) return Dispatch(ws->parent, msg, msg == WM_CONTEXTMENU && wp == 0 ? ws->hwnd : wp, lp);
      return 0;
    case WM_SYSCOMMAND: {
      CWnd* w = CWnd::FromHandle(ws->hwnd);
      // The low four bits of a system command are used by the platform itself, so they are masked
      // off before comparing.
      switch (wp & 0xFFF0) {
        // Closing goes through WM_CLOSE instead of destroying the window at once, so that the
        // window's own handler can ask or refuse.
        case SC_CLOSE: Dispatch(ws->hwnd, WM_CLOSE, 0, 0); break;
        case SC_MAXIMIZE: if (w) w->ShowWindow(SW_SHOWMAXIMIZED); break;
        case SC_MINIMIZE: if (w) w->ShowWindow(SW_SHOWMINIMIZED); break;
        case SC_RESTORE: if (w) w->ShowWindow(SW_RESTORE); break;
        default: break;
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE && !ws->IsChild()) {
        // Focus comes to the activated window unless it is inside already.
        HWND f = FocusWindow();
        // Climbs from the focus window through its parents. Meeting this window means that the
        // focus is already inside, and moving it would take it from the control being used.
        for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
          if (p->hwnd == ws->hwnd) return 0;
        SetFocusWindow(ws->hwnd);
      }
      return 0;
    case WM_CANCELMODE:
      // Releases the capture only when this window holds it, so another window's drag is not
      // broken off.
      if (CaptureWindow() == ws->hwnd) SetCaptureWindow(0);
      return 0;
    default: return 0;
  }
}

// ---- Dialogs

LRESULT DialogProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: {
      // Closing a dialog is its Cancel button (when that can be pressed).
      HWND cancel = 0;
      for (HWND c : ws->children)
        if (WindowState* cs = Lookup(c); cs && cs->id == static_cast<UINT>(IDCANCEL)) cancel = c;
      // A disabled Cancel button keeps the dialog open and only beeps, since the same choice is
      // closed to the person on screen.
      if (WindowState* cs = Lookup(cancel); cs && (cs->style & WS_DISABLED)) {
        GetBackend().Beep(0);
        return 0;
      }
      // Without a Cancel button the command is still sent, with 0 as the control, so the dialog's
      // handler for IDCANCEL runs either way.
      Dispatch(ws->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(ws->def_id), DC_HASDEFID));
    case DM_SETDEFID: {
      const int old = ws->def_id;
      ws->def_id = static_cast<int>(wp);
      for (HWND c : ws->children) {
        WindowState* cs = Lookup(c);
        if (!cs || cs->kind != WndKind::kButton) continue;
        // Only the two push button styles are exchanged here. A button of another type, such as an
        // owner-drawn one, keeps its style even when its id is the default.
        const DWORD t = cs->style & BS_TYPEMASK;
        if (static_cast<int>(cs->id) == old && t == BS_DEFPUSHBUTTON) Dispatch(c, BM_SETSTYLE, BS_PUSHBUTTON, 1);
        if (static_cast<int>(cs->id) == ws->def_id && t == BS_PUSHBUTTON) Dispatch(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
      }
      return 1;
    }
    case WM_ACTIVATE: {
      // On deactivation the focused control is remembered if it lies inside the dialog, but not
      // when the dialog itself has the focus. The next activation then puts the focus back on it.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = FocusWindow();
        for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
          if (p->hwnd == ws->hwnd && f != ws->hwnd) ws->last_focus = f;
        return 0;
      }
      HWND f = FocusWindow();
      for (WindowState* p = Lookup(f); p; p = p->IsChild() ? Lookup(p->parent) : nullptr)
        if (p->hwnd == ws->hwnd) return 0;
      // The remembered control may have been destroyed since, so it is checked first. Otherwise
      // the focus goes to the first tab stop, and to the dialog itself when there is none.
      if (ws->last_focus && Exists(ws->last_focus)) {
        SetFocusWindow(ws->last_focus);
      } else if (CWnd* w = CWnd::FromHandle(ws->hwnd)) {
        if (CWnd* first = w->GetNextDlgTabItem(nullptr)) {
          SetFocusWindow(first->m_hWnd);
          // An edit that gets the focus this way has its text selected.
          if (Exists(first->m_hWnd) && (Dispatch(first->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
            Dispatch(first->m_hWnd, EM_SETSEL, 0, -1);
        } else {
          SetFocusWindow(ws->hwnd);
        }
      }
      return 0;
    }
    case WM_SETFOCUS:
      // A dialog does not keep a focus given to it directly but hands it to its first tab stop.
      // Without one the focus stays where it is.
      if (CWnd* w = CWnd::FromHandle(ws->hwnd))
        if (CWnd* first = w->GetNextDlgTabItem(nullptr)) SetFocusWindow(first->m_hWnd);
      return 0;
    case WM_NEXTDLGCTL: {
      CWnd* w = CWnd::FromHandle(ws->hwnd);
      if (!w) return 0;
      CWnd* target = nullptr;
      // lp tells how to read wp: when it is nonzero, wp is the handle of the control to focus,
      // otherwise wp is a direction, with nonzero meaning the previous tab stop.
      if (lp) target = CWnd::FromHandle(static_cast<HWND>(wp));
      else target = w->GetNextDlgTabItem(CWnd::FromHandle(FocusWindow()), wp != 0);
      if (target) {
        SetFocusWindow(target->m_hWnd);
        // An edit reached this way has all its text selected, so typing replaces it. The state is
        // looked up after the focus change, whose handlers may have destroyed the control.
        if (WindowState* ts = Lookup(target->m_hWnd); ts && ts->kind == WndKind::kEdit) Dispatch(target->m_hWnd, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    case WM_GETDLGCODE: return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// ---- Statics

LRESULT StaticProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
      const void* old = ws->ctl.image;
      // The two messages pack their arguments differently: STM_SETICON brings the icon in wp,
      // while STM_SETIMAGE brings the type in wp and the image in lp. Both store into one slot, so
      // a new image replaces an icon and the other way round. The old pointer is returned and
      // nothing is freed here.
      ws->ctl.image = reinterpret_cast<const void*>(msg == STM_SETICON ? wp : lp);
      ws->ctl.image_type = msg == STM_SETICON ? IMAGE_ICON : static_cast<int>(wp);
      Changed(ws, Change::kImage);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(ws->ctl.image);
    case WM_LBUTTONUP:
      if (ws->style & SS_NOTIFY) NotifyParent(ws, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (ws->style & SS_NOTIFY) NotifyParent(ws, STN_DBLCLK);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // The -1 is the platform's HTTRANSPARENT: without SS_NOTIFY the static lets the mouse through
    // to the window beneath it.
    case WM_NCHITTEST: return (ws->style & SS_NOTIFY) ? HTCLIENT : -1;
    case WM_PAINT:
      if ((ws->style & SS_TYPEMASK) == SS_OWNERDRAW) {
        const CRect c = ClientRectOf(ws);
        // The owner draws in client coordinates, so the client area is passed by its size with the
        // origin at 0, 0.
        OwnerDraw(ws, ODT_STATIC, 0, IsDisabled(ws) ? ODS_DISABLED : 0, CRect(0, 0, c.Width(), c.Height()), 0);
      } else {
        QueryCtlColor(ws, WM_CTLCOLORSTATIC);
        MarkNativePaint(ws->hwnd);
      }
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// ---- Buttons

LRESULT ButtonProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = ws->hwnd;
  const DWORD type = ws->style & BS_TYPEMASK;
  switch (msg) {
    case BM_GETCHECK: return ws->ctl.check;
    case BM_SETCHECK:
      // Setting the mark it already has changes nothing and reports nothing, so CheckRadioInGroup
      // can clear a whole group without needless updates.
      if (ws->ctl.check != static_cast<int>(wp)) {
        ws->ctl.check = static_cast<int>(wp);
        Changed(ws, Change::kValue);
      }
      return 0;
    case BM_GETSTATE:
      // The mark takes the values 0 to 2 and the flags use higher bits, so they combine without
      // clashing: checked, pushed and focused gives 1 | 4 | 8 = 13.
      return ws->ctl.check | (ws->ctl.pushed ? BST_PUSHED : 0) | (FocusWindow() == h ? BST_FOCUS : 0);
    case BM_SETSTATE: {
      const bool on = wp != 0;
      if (ws->ctl.pushed != on) {
        ws->ctl.pushed = on;
        Changed(ws, Change::kValue);
        if (ws->object) GetBackend().Invalidated(ws->object);
      }
      return 0;
    }
    case BM_SETSTYLE:
      // Only the low 16 bits belong to the button; the window styles above them are kept. A style
      // of 0x50010000 set to BS_DEFPUSHBUTTON becomes 0x50010001.
      ws->style = (ws->style & ~0xFFFFu) | (static_cast<DWORD>(wp) & 0xFFFFu);
      Changed(ws, Change::kStyle);
      return 0;
    case BM_CLICK: {
      if (IsDisabled(ws)) return 0;
      // Goes through the mouse messages so that capture, focus, highlight and notification follow
      // the same path as a person's click. Both are dispatched by handle, since the first may end
      // with the button destroyed.
      Dispatch(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      Dispatch(h, WM_LBUTTONUP, 0, 0);
      return 0;
    }
    case BM_SETIMAGE: {
      CBitmap* old = ws->ctl.button_image;
      ws->ctl.button_image = reinterpret_cast<CBitmap*>(lp);
      Changed(ws, Change::kImage);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(ws->ctl.button_image);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (IsDisabled(ws) || type == BS_GROUPBOX) return 0;
      // Tracking is set before the capture is taken, and marks that a press began on this button.
      // WM_LBUTTONUP does nothing without it.
      ws->ctl.tracking = true;
      SetCaptureWindow(h);
      // Taking the capture or the focus runs other windows' handlers, which may destroy this
      // button, so it is looked up before each further step.
      if (Lookup(h) && FocusWindow() != h) SetFocusWindow(h);
      if (Lookup(h)) Dispatch(h, BM_SETSTATE, 1, 0);
      return 0;
    case WM_LBUTTONUP: {
      if (CaptureWindow() != h || !ws->ctl.tracking) return 0;
      // The state at the moment of release decides whether this is a click, and it is read before
      // the highlight goes off. If the highlight was already off, the capture is released without
      // a click.
      const bool was_pushed = ws->ctl.pushed;
      // Cleared before the capture is released, so that the WM_CAPTURECHANGED that may follow is
      // not taken for an interrupted press.
      ws->ctl.tracking = false;
      // The highlight goes off before the capture, as on the platform: one state change.
      if (was_pushed) Dispatch(h, BM_SETSTATE, 0, 0);
      SetCaptureWindow(0);
      if (was_pushed && Lookup(h)) ButtonClicked(h);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture during the press, so the press is given up: the highlight
      // goes off and no BN_CLICKED is sent.
      if (ws->ctl.tracking && static_cast<HWND>(lp) != h) {
        ws->ctl.tracking = false;
        if (ws->ctl.pushed) Dispatch(h, BM_SETSTATE, 0, 0);
      }
      return 0;
    case WM_KEYDOWN:
      // Space presses the button and its release clicks it. The repeats of a held key change
      // nothing, because BM_SETSTATE ignores a state already set.
      if (wp == VK_SPACE && !IsDisabled(ws) && type != BS_GROUPBOX) Dispatch(h, BM_SETSTATE, 1, 0);
      return 0;
    case WM_KEYUP:
      // A release counts only when the button is down, so a space pressed in another window and
      // let go here clicks nothing.
      if (wp == VK_SPACE && ws->ctl.pushed) {
        Dispatch(h, BM_SETSTATE, 0, 0);
        if (Lookup(h)) ButtonClicked(h);
      }
      return 0;
    case WM_GETDLGCODE:
      switch (type) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        // An owner-drawn button counts as a push button that is not the default, so dialog code
        // can treat it like one. A group box answers as a static, because it takes no input.
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_SETFOCUS:
      if (ws->style & BS_NOTIFY) NotifyParent(ws, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (ws->style & BS_NOTIFY) NotifyParent(ws, BN_KILLFOCUS);
      // A button held down with the space key comes up when the focus leaves, as the key's release
      // will go elsewhere. With the capture held the mouse is pressing it, and the mouse messages
      // end that press.
      if (Lookup(h) && ws->ctl.pushed && CaptureWindow() != h) Dispatch(h, BM_SETSTATE, 0, 0);
      return 0;
    case WM_PAINT:
      if (type == BS_OWNERDRAW) {
        UINT state = 0;
        if (ws->ctl.pushed) state |= ODS_SELECTED;
        if (FocusWindow() == h) state |= ODS_FOCUS;
        if (IsDisabled(ws)) state |= ODS_DISABLED;
        const CRect c = ClientRectOf(ws);
        OwnerDraw(ws, ODT_BUTTON, 0, state, CRect(0, 0, c.Width(), c.Height()), 0);
      } else {
        // Check boxes, radio buttons and group boxes ask for the static colours because they sit
        // on the dialog's background; only push buttons ask for the button colour.
        QueryCtlColor(ws, (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
        MarkNativePaint(h);
      }
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// ---- Edits

LRESULT EditProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = ws->hwnd;
  auto& c = ws->ctl;
  const bool multiline = (ws->style & ES_MULTILINE) != 0;
  switch (msg) {
    case WM_SETTEXT:
      ws->text = TextOf(lp);
      // New text from a program starts afresh: caret at the start, not modified, nothing to undo.
      // The old positions could lie beyond the end of the new text.
      c.sel_start = c.sel_end = 0;
      c.modified = false;
      c.can_undo = false;
      Changed(ws, Change::kText);
      Changed(ws, Change::kSelection);
      // As on the platform, a multi-line edit does not report text set by a program.
      if (!multiline) EditNotify(h, false);
      return 1;
    case WM_CHAR: EditType(ws, wp); return 0;
    case WM_KEYDOWN: EditKeyDown(ws, wp); return 0;
    case EM_GETSEL: {
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(c.sel_start);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(c.sel_end);
      // The result holds only the low 16 bits of each position. For a text longer than 65535 bytes
      // the caller must pass pointers to get them whole.
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.sel_start), static_cast<unsigned>(c.sel_end)));
    }
    // A start of -1 arrives as a huge WPARAM, and the casts bring it back to -1, which EditSetSel
    // takes as dropping the selection.
    case EM_SETSEL: EditSetSel(ws, static_cast<int>(static_cast<std::intptr_t>(wp)), static_cast<int>(lp)); return 0;
    // wp tells whether the replacement can be undone. The limit is not applied to this message,
    // only to typing and pasting.
    case EM_REPLACESEL: EditReplaceSel(ws, TextOf(lp), wp != 0); return 0;
    case EM_LIMITTEXT: c.limit = static_cast<UINT>(wp); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(EditLimit(ws));
    case EM_SETREADONLY:
      // The flag and the style bit say the same thing and must change together: the code here
      // reads the flag, while a reader of the window's style sees the bit.
      c.read_only = wp != 0;
      if (c.read_only) ws->style |= ES_READONLY;
      else ws->style &= ~ES_READONLY;
      Changed(ws, Change::kStyle);
      return 1;
    case EM_SETPASSWORDCHAR:
      c.password_char = static_cast<char>(wp);
      if (wp) ws->style |= ES_PASSWORD;
      else ws->style &= ~ES_PASSWORD;
      Changed(ws, Change::kStyle);
      return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(c.password_char);
    case EM_GETMODIFY: return c.modified ? 1 : 0;
    case EM_SETMODIFY: c.modified = wp != 0; return 0;
    case EM_CANUNDO: return c.can_undo ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO:
      if (!c.can_undo) return 0;
      // Swapping keeps the undone text as the new undo copy, so a second undo redoes the edit. The
      // caret moves to the end because the old positions may not fit the restored text.
      std::swap(ws->text, c.undo_text);
      c.sel_start = c.sel_end = static_cast<int>(ws->text.size());
      Changed(ws, Change::kText);
      EditNotify(h, false);
      return 1;
    case EM_EMPTYUNDOBUFFER: c.can_undo = false; c.undo_text.clear(); return 0;
    case EM_SCROLLCARET: Changed(ws, Change::kSelection); return 1;
    // Counts the line breaks and adds one, so an empty text has 1 line and "a\r\nb" has 2.
    case EM_GETLINECOUNT: return 1 + static_cast<LRESULT>(std::count(ws->text.begin(), ws->text.end(), '\n'));
    case EM_GETLINE: {
      char* out = reinterpret_cast<char*>(lp);
      if (!out) return 0;
      WORD size = 0;
      // By the platform's convention the first WORD of the buffer holds its size on entry. It is
      // copied out before the text overwrites it, and with memcpy because a char buffer need not
      // be aligned.
      std::memcpy(&size, out, sizeof(size));
      std::size_t start = 0;
      for (WPARAM line = 0; line < wp; ++line) {
        const std::size_t nl = ws->text.find('\n', start);
        // A line number past the last line gives 0 and leaves the buffer as it was.
        if (nl == std::string::npos) return 0;
        start = nl + 1;
      }
      std::size_t end = ws->text.find('\n', start);
      if (end == std::string::npos) end = ws->text.size();
      if (end > start && ws->text[end - 1] == '\r') --end;
      const std::size_t n = std::min<std::size_t>(end - start, size);
      std::memcpy(out, ws->text.data() + start, n);
      return static_cast<LRESULT>(n);
    }
    case EM_SETMARGINS: return 0;
    case WM_CUT: EditType(ws, 0x18); return 0;
    case WM_COPY: EditType(ws, 3); return 0;
    case WM_PASTE: EditType(ws, 0x16); return 0;
    case WM_CLEAR:
      if (!c.read_only && c.sel_start != c.sel_end) EditReplaceSel(ws, "", true);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (multiline) {
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        const bool key = m && (m->message == WM_KEYDOWN || m->message == WM_CHAR);
        const WPARAM k = m ? m->wParam : 0;
        // A multi-line edit asks for all keys except Escape, Tab and, without ES_WANTRETURN,
        // Enter. These stay with the dialog, so a person can still leave the edit and press the
        // default button. When no message is passed in lp, it asks for all keys.
        const bool dialog_key = key && (k == VK_ESCAPE || k == VK_TAB || (k == VK_RETURN && !(ws->style & ES_WANTRETURN)));
        if (!dialog_key) code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_SETFOCUS: NotifyParent(ws, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(ws, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN:
      if (!IsDisabled(ws) && FocusWindow() != h) SetFocusWindow(h);
      return 0;
    case WM_PAINT:
      // A read-only or disabled edit asks for the static colours, as on the platform, so that it
      // looks like text that cannot be changed.
      QueryCtlColor(ws, (c.read_only || IsDisabled(ws)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
      MarkNativePaint(h);
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// ---- Combo boxes

LRESULT ComboProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = ws->hwnd;
  auto& c = ws->ctl;
  const DWORD type = ws->style & CBS_TYPEMASK;
  const bool list_only = type == CBS_DROPDOWNLIST;
  LRESULT r = 0;
  // The shared list messages are answered first. Those left over need the combo box's text or
  // drop-down state.
  if (ListMessage(ws, msg, wp, lp, &r, true)) return r;
  switch (msg) {
    case CB_SETCURSEL: {
      const int i = static_cast<int>(wp);
      const bool ok = i >= 0 && i < static_cast<int>(c.items.size());
      ComboSelect(ws, ok ? i : -1);
      return ok ? i : CB_ERR;
    }
    case CB_SELECTSTRING: {
      // The search starts after item wp. When nothing matches, the selection and the text stay and
      // the -1 returned is CB_ERR.
      const int i = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      if (i >= 0) ComboSelect(ws, i);
      return i;
    }
    case CB_SETITEMHEIGHT:
      // An index of -1 means the selection field; any other index sets the one height shared by
      // all items.
      if (static_cast<int>(wp) == -1) c.selection_height = static_cast<int>(lp);
      else c.item_height = static_cast<int>(lp);
      Changed(ws, Change::kItems);
      return 0;
    case CB_GETITEMHEIGHT: return static_cast<int>(wp) == -1 ? c.selection_height : c.item_height;
    case CB_SHOWDROPDOWN: {
      const bool show = wp != 0;
      // Asking for the state already in force sends no notifications, so the parent sees drop-down
      // and close-up in turn.
      if (show == c.dropped) return 1;
      // The parent hears of it before the list opens, so it can still fill the list. Its handler
      // may destroy the combo box, hence the lookup that follows. Closing is reported after the
      // state has changed.
      if (show) NotifyParent(ws, CBN_DROPDOWN);
      if (!(ws = Lookup(h))) return 1;
      ws->ctl.dropped = show;
      Changed(ws, Change::kOther);
      if (!show) NotifyParent(ws, CBN_CLOSEUP);
      return 1;
    }
    case CB_GETDROPPEDSTATE: return c.dropped ? 1 : 0;
    case CB_LIMITTEXT: c.limit = static_cast<UINT>(wp); return 1;
    case CB_SETEDITSEL:
      if (list_only) return CB_ERR;
      // Start and end come as signed 16-bit halves of lp. The value 0xFFFF0000 gives start 0 and
      // end -1, which selects the whole text.
      EditSetSel(ws, static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lp))), static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lp))));
      return 1;
    case CB_GETEDITSEL:
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(c.sel_start);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(c.sel_end);
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.sel_start), static_cast<unsigned>(c.sel_end)));
    case WM_SETTEXT:
      if (list_only) {
        // A list's text is its selected item.
        const int i = FindItem(c.items, -1, reinterpret_cast<const char*>(lp), true);
        // A drop-down list can show only one of its items, so a text that matches none is refused
        // and nothing changes. The match ignores case, and the text taken over is the item's own.
        if (i < 0) return CB_ERR;
        ComboSelect(ws, i);
        return 1;
      }
      ws->text = TextOf(lp);
      c.sel_start = 0;
      c.sel_end = static_cast<int>(ws->text.size());
      Changed(ws, Change::kText);
      return 1;
    case WM_CHAR:
      if (list_only) {
        // A key selects the next item that starts with it.
        const std::string k = CharBytes(wp);
        // Starting after the current item makes the same key step through the matches. In "Blue",
        // "Black", "Red" with "Blue" selected, b goes to "Black" and b again wraps round to
        // "Blue".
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
      if (wp == VK_F4) return ComboProc(ws, CB_SHOWDROPDOWN, c.dropped ? 0 : 1, 0);
      if (wp == VK_UP || wp == VK_DOWN || wp == VK_HOME || wp == VK_END) {
        const int n = static_cast<int>(c.items.size());
        if (n == 0) return 0;
        int i = c.cur_sel;
        // The index is held within the list, and with nothing selected Up and Down both go to item
        // 0: max(0, -2) and min(n - 1, 0).
        if (wp == VK_UP) i = std::max(0, i - 1);
        else if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
        else if (wp == VK_HOME) i = 0;
        else i = n - 1;
        // Pressing a key at the end of the list changes nothing, so the parent gets no
        // CBN_SELCHANGE for it.
        if (i != c.cur_sel) {
          ComboSelect(ws, i);
          NotifyParent(ws, CBN_SELCHANGE);
        }
        return 0;
      }
      if (wp == VK_RETURN && c.dropped) {
        // The choice is reported before the list closes. The parent's handler may destroy the
        // combo box, so the closing works on a fresh lookup.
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
      // With the list open, the combo box asks for all keys, so that Enter and Escape close the
      // list instead of the dialog.
      if (c.dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS: NotifyParent(ws, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus closes an open list as cancelled. The order is cancel, close-up and then
      // the lost focus, with a lookup after each step because any handler may destroy the window.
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
        if (FocusWindow() == h && !c.dropped) state |= ODS_SELECTED | ODS_FOCUS;
        if (IsDisabled(ws)) state |= ODS_DISABLED;
        const CRect cl = ClientRectOf(ws);
        const UINT_PTR data = c.cur_sel >= 0 ? c.items[static_cast<std::size_t>(c.cur_sel)].data : 0;
        // Only the selection field is drawn here, at most as high as the client area: with a
        // selection height of 15 and a client height of 24 the owner gets 21.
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
          mis.itemID = static_cast<UINT>(item);
          // The current height is filled in first, so an owner that does not answer leaves it
          // unchanged.
          mis.itemHeight = static_cast<UINT>(item == -1 ? c.selection_height : c.item_height);
          if (ws->parent) Dispatch(ws->parent, WM_MEASUREITEM, ws->id, reinterpret_cast<LPARAM>(&mis));
          // The owner's handler may have destroyed the window, so the answer is stored through a
          // fresh lookup.
          if (!(ws = Lookup(h))) return 0;
          if (item == -1) ws->ctl.selection_height = static_cast<int>(mis.itemHeight);
          else ws->ctl.item_height = static_cast<int>(mis.itemHeight);
        }
      }
      return 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// ---- List boxes

LRESULT ListBoxProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = ws->hwnd;
  auto& c = ws->ctl;
  const bool multi = (ws->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  const int n = static_cast<int>(c.items.size());
  LRESULT r = 0;
  if (ListMessage(ws, msg, wp, lp, &r, false)) return r;
  switch (msg) {
    case LB_SETCURSEL: {
      if (multi) return LB_ERR;
      const int i = static_cast<int>(wp);
      // Any index out of range clears the selection. The result is then LB_ERR even for -1, as on
      // the platform, so that value does not mean that the clearing failed.
      c.cur_sel = (i >= 0 && i < n) ? i : -1;
      Changed(ws, Change::kSelection);
      return (i >= 0 && i < n) ? i : LB_ERR;
    }
    case LB_SELECTSTRING: {
      const int i = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      if (i >= 0) {
        c.cur_sel = i;
        Changed(ws, Change::kSelection);
      }
      return i;
    }
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      const int i = static_cast<int>(static_cast<std::int32_t>(lp));
      // Here wp is the new state and lp the item, with -1 standing for all items. Setting a single
      // item also makes it the current one, while setting all leaves cur_sel alone.
      if (i == -1) {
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
      // With multiple selection each item carries its own mark; otherwise the single cur_sel
      // decides and the marks are not looked at.
      return multi ? (c.items[static_cast<std::size_t>(i)].selected ? 1 : 0) : (c.cur_sel == i ? 1 : 0);
    }
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return std::count_if(c.items.begin(), c.items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      int* out = reinterpret_cast<int*>(lp);
      int k = 0;
      // Stops at the wp entries the caller's array holds, so the result may be less than the
      // number of selected items.
      for (int i = 0; i < n && k < static_cast<int>(wp); ++i)
        if (c.items[static_cast<std::size_t>(i)].selected) out[k++] = i;
      return k;
    }
    case LB_SETTABSTOPS: {
      c.tab_stops.clear();
      const int* stops = reinterpret_cast<const int*>(lp);
      // A null pointer or a count of 0 leaves the list without tab stops, since the old ones were
      // cleared before.
      for (WPARAM i = 0; stops && i < wp; ++i) c.tab_stops.push_back(stops[i]);
      Changed(ws, Change::kItems);
      return 1;
    }
    case LB_GETTOPINDEX: return c.top_index;
    case LB_SETTOPINDEX:
      // An empty list still accepts 0 as its top item, because the count is taken as at least 1.
      if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= std::max(n, 1)) return LB_ERR;
      c.top_index = static_cast<int>(wp);
      Changed(ws, Change::kScroll);
      return 0;
    case LB_SETITEMHEIGHT: c.item_height = static_cast<int>(lp); Changed(ws, Change::kItems); return 0;
    case LB_GETITEMHEIGHT: return c.item_height;
    case WM_KEYDOWN: {
      if (n == 0 || multi) return 0;
      int i = c.cur_sel;
      if (wp == VK_UP) i = std::max(0, i - 1);
      else if (wp == VK_DOWN) i = std::min(n - 1, i + 1);
      else if (wp == VK_HOME) i = 0;
      else if (wp == VK_END) i = n - 1;
      else return 0;
      if (i != c.cur_sel) {
        c.cur_sel = i;
        Changed(ws, Change::kSelection);
        // Only a change made with a key is reported, and only when the style asks for it.
        // LB_SETCURSEL and LB_SELECTSTRING send nothing to the parent.
        if (ws->style & LBS_NOTIFY) NotifyParent(ws, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: if (ws->style & LBS_NOTIFY) NotifyParent(ws, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: if (ws->style & LBS_NOTIFY) NotifyParent(ws, LBN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN:
      if (!IsDisabled(ws) && FocusWindow() != h) SetFocusWindow(h);
      return 0;
    case WM_PAINT:
      QueryCtlColor(ws, WM_CTLCOLORLISTBOX);
      MarkNativePaint(h);
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace fw::detail
