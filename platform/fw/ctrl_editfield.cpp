// The edit field that edits and combo boxes share: selection on character
// boundaries, typing with the limit and the style's checks, the clipboard
// keys, undo.
#include <algorithm>
#include <cctype>

#include "platform/fw/ctrl_edit.h"
#include "platform/fw/detail/controls.h"
#include "platform/win/clipboard.h"
#include "platform/win/codepage.h"

namespace fw::detail {

namespace {

// Start of the character before byte position `pos`.
int PrevCharStart(const std::string& t, int pos) {
  // Walks from the start because a Cp932 trail byte can have the value of a lead byte, so looking
  // backwards can't tell them apart. For the bytes 41 82 A0 and pos 3, i goes 0, 1, 3 and the
  // result is 1.
  int i = 0, last = 0;
  while (i < pos) {
    last = i;
    i += (win::IsDbcsLeadByte(static_cast<unsigned char>(t[static_cast<std::size_t>(i)])) && i + 1 < static_cast<int>(t.size())) ? 2 : 1;
  }
  return last;
}

// A lead byte at the very end has no partner and counts as one byte, so the result doesn't pass
// the end of the text.
int NextCharEnd(const std::string& t, int pos) {
  if (pos >= static_cast<int>(t.size())) return pos;
  return pos + ((win::IsDbcsLeadByte(static_cast<unsigned char>(t[static_cast<std::size_t>(pos)])) && pos + 1 < static_cast<int>(t.size())) ? 2 : 1);
}

// A position on a character boundary at or after `pos`.
int Boundary(const std::string& t, int pos) {
  // For the bytes 82 A0 41 and pos 1, i steps from 0 to 2, so a position inside a character moves
  // to its end.
  int i = 0;
  while (i < pos && i < static_cast<int>(t.size())) i = NextCharEnd(t, i);
  return std::min(i, static_cast<int>(t.size()));
}

bool IsCombo(const WindowState* ws) { return ws->kind == WndKind::kComboBox; }

}  // namespace

// Works just for windows whose part has an EditField, that is edits and combo boxes; for others
// PartIf has nothing to dereference.
EditField& EditOf(WindowState* ws) { return *PartIf<EditField>(ws); }

// The default still fits an int, the type used for positions.
UINT EditLimit(const EditField& f) { return f.limit ? f.limit : 0x7FFFFFFEu; }

// Takes a handle, not the state, because the parent may destroy the window while it handles the
// first notification; hence the second Lookup.
void EditNotify(HWND h, bool combo, bool update_only) {
  WindowState* ws = Lookup(h);
  if (!ws) return;
  NotifyParent(ws, combo ? CBN_EDITUPDATE : EN_UPDATE);
  if (update_only) return;
  ws = Lookup(h);
  if (ws) NotifyParent(ws, combo ? CBN_EDITCHANGE : EN_CHANGE);
}

void EditSetSel(WindowState* ws, int start, int end) {
  EditField& f = EditOf(ws);
  const int len = static_cast<int>(ws->text.size());
  if (start < 0) {
    // A negative start drops the selection and leaves the caret where it is.
    start = end = f.sel_end;
  } else {
    // A negative end means the end of the text, so (0, -1) selects everything. A start after the
    // end is kept, as the anchor may lie on either side of the caret.
    if (end < 0 || end > len) end = len;
    if (start > len) start = len;
  }
  start = Boundary(ws->text, start);
  end = Boundary(ws->text, end);
  if (f.sel_start == start && f.sel_end == end) return;
  f.sel_start = start;
  f.sel_end = end;
  Changed(ws, Change::kSelection);
}

// Replaces the selection, or inserts at the caret if it is empty. Neither the limit nor read_only
// is checked here: a caller that must respect them checks first.
void EditReplaceSel(WindowState* ws, const std::string& text, bool can_undo) {
  EditField& f = EditOf(ws);
  // The anchor may come after the caret, so the range is put in order first.
  const int lo = std::min(f.sel_start, f.sel_end);
  const int hi = std::max(f.sel_start, f.sel_end);
  if (can_undo) {
    f.undo_text = ws->text;
    f.can_undo = true;
  }
  ws->text.replace(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo), text);
  f.sel_start = f.sel_end = lo + static_cast<int>(text.size());
  f.modified = true;
  Changed(ws, Change::kText);
  Changed(ws, Change::kSelection);
  // Comes last because the parent may destroy the window in its handler; callers must not use ws
  // after this function either.
  EditNotify(ws->hwnd, IsCombo(ws));
}

void EditType(WindowState* ws, WPARAM ch) {
  EditField& f = EditOf(ws);
  const HWND h = ws->hwnd;
  const bool multiline = !IsCombo(ws) && (ws->style & ES_MULTILINE);
  if (f.read_only) {
    GetBackend().Beep(0);
    return;
  }
  const int lo = std::min(f.sel_start, f.sel_end);
  const int hi = std::max(f.sel_start, f.sel_end);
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
        // A single-line field takes just the first line. Without a line break the search gives
        // npos and the whole string stays.
        if (!multiline) s = s.substr(0, s.find_first_of("\r\n"));
        // Room is what remains once the selection is gone: limit 10, text 8 and 3 selected leave
        // 10 - 5 = 5. The inner min stops the unsigned subtraction from wrapping when the text is
        // already over the limit.
        const std::size_t room = EditLimit(f) - std::min<std::size_t>(EditLimit(f), ws->text.size() - static_cast<std::size_t>(hi - lo));
        if (s.size() > room) s.resize(win::Cp932SafePrefix(s, room));
        EditReplaceSel(ws, s, true);
      }
      return;
    case 0x1A:  // Ctrl+Z
      if (f.can_undo) std::swap(ws->text, f.undo_text), Changed(ws, Change::kText), EditNotify(h, IsCombo(ws));
      return;
    case 1:  // Ctrl+A
      EditSetSel(ws, 0, -1);
      return;
    case 8: {  // Backspace
      if (hi > lo) {
        EditReplaceSel(ws, "", true);
      } else if (lo > 0) {
        // Selects the character before the caret, both bytes if it has two, so that replacing the
        // selection with nothing deletes it.
        f.sel_start = PrevCharStart(ws->text, lo);
        f.sel_end = lo;
        EditReplaceSel(ws, "", true);
      }
      return;
    }
    default: break;
  }
  std::string s;
  if (ch == '\r') {
    // Enter has no meaning in a single-line field and is dropped without a beep.
    if (!multiline) return;
    s = "\r\n";
  } else if (ch < 0x20 || ch == 0x7F) {
    return;
  } else {
    s = CharBytes(ch);
  }
  // The ES_ bits mean other things in a combo box's style; ES_LOWERCASE and CBS_OWNERDRAWFIXED,
  // for one, are both 0x10. So they are tested for edits only.
  if (!IsCombo(ws)) {
    if ((ws->style & ES_NUMBER) && !(s.size() == 1 && s[0] >= '0' && s[0] <= '9')) {
      GetBackend().Beep(0);
      return;
    }
    if (ws->style & ES_UPPERCASE)
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ws->style & ES_LOWERCASE)
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The selection is about to go, so it doesn't count: with limit 5, text 5 and 1 selected, 5 - 1
  // + 1 still fits.
  if (ws->text.size() - static_cast<std::size_t>(hi - lo) + s.size() > EditLimit(f)) {
    GetBackend().Beep(0);
    if (!IsCombo(ws)) NotifyParent(ws, EN_MAXTEXT);
    return;
  }
  EditReplaceSel(ws, s, true);
}

// Movement starts from the caret end of the selection and collapses it to one position.
void EditKeyDown(WindowState* ws, WPARAM vk) {
  EditField& f = EditOf(ws);
  const int len = static_cast<int>(ws->text.size());
  const int end = f.sel_end;
  switch (vk) {
    case VK_LEFT: EditSetSel(ws, PrevCharStart(ws->text, end), PrevCharStart(ws->text, end)); break;
    case VK_RIGHT: EditSetSel(ws, NextCharEnd(ws->text, end), NextCharEnd(ws->text, end)); break;
    case VK_HOME: EditSetSel(ws, 0, 0); break;
    case VK_END: EditSetSel(ws, len, len); break;
    case VK_DELETE:
      if (f.read_only) break;
      if (f.sel_start == f.sel_end) {
        if (end >= len) break;
        // With nothing selected, the caret end moves over the next whole character, which the
        // replace below then removes.
        f.sel_end = NextCharEnd(ws->text, end);
      }
      EditReplaceSel(ws, "", true);
      break;
    default: break;
  }
}

}  // namespace fw::detail
