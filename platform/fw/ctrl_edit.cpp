// The edit control: its messages (text, selection, limit, undo, lines), the
// clipboard, the dialog keys it wants, and its class.
#include <algorithm>
#include <cstring>

#include "platform/fw/ctrl_edit.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

// Handles the edit's own messages and leaves the rest to GenericProc. Typing, selection and
// replacing go to the Edit functions shared with the combo box; what stays here is state that a
// plain field assignment or a short text scan can serve.
LRESULT EditProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  const HWND h = ws->hwnd;
  EditPart& c = PartOf<EditPart>(ws);
  const bool multiline = (ws->style & ES_MULTILINE) != 0;
  switch (msg) {
    case WM_SETTEXT:
      ws->text = TextOf(lp);
      // Old offsets could lie beyond the new text, so the selection goes back to the start before
      // anyone is told of the change.
      c.sel_start = c.sel_end = 0;
      c.modified = false;
      c.can_undo = false;
      Changed(ws, Change::kText);
      Changed(ws, Change::kSelection);
      // A multi-line edit sends no update or change notification for text set by the program. The
      // call comes last because the parent may destroy the window in its handler.
      if (!multiline) EditNotify(h, false);
      return 1;
    case WM_CHAR: EditType(ws, wp); return 0;
    case WM_KEYDOWN: EditKeyDown(ws, wp); return 0;
    case EM_GETSEL: {
      // Either pointer may be null. These outputs carry the full offsets, while the packed return
      // value below keeps 16 bits of each.
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(c.sel_start);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(c.sel_end);
      return static_cast<LRESULT>(MAKELONG(static_cast<unsigned>(c.sel_start), static_cast<unsigned>(c.sel_end)));
    }
    // A start of -1 arrives in wp with all bits set; narrowing it to int gives back -1, which
    // EditSetSel takes as "drop the selection".
    case EM_SETSEL: EditSetSel(ws, static_cast<int>(static_cast<std::intptr_t>(wp)), static_cast<int>(lp)); return 0;
    case EM_REPLACESEL: EditReplaceSel(ws, TextOf(lp), wp != 0); return 0;
    case EM_LIMITTEXT: c.limit = static_cast<UINT>(wp); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(EditLimit(c));
    case EM_SETREADONLY:
      // The state is held twice, in the field that the editing code tests and in the style bit, so
      // both must change together.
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
    // Going through unsigned char keeps a byte above 0x7F from turning into a negative result.
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(c.password_char);
    case EM_GETMODIFY: return c.modified ? 1 : 0;
    case EM_SETMODIFY: c.modified = wp != 0; return 0;
    case EM_CANUNDO: return c.can_undo ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO:
      if (!c.can_undo) return 0;
      // The swap keeps the text being undone and can_undo stays set, so a second undo brings the
      // change back.
      std::swap(ws->text, c.undo_text);
      // The old offsets belong to the other text and may be past its end, so the caret goes to the
      // end of the restored one.
      c.sel_start = c.sel_end = static_cast<int>(ws->text.size());
      Changed(ws, Change::kText);
      EditNotify(h, false);
      return 1;
    case EM_EMPTYUNDOBUFFER: c.can_undo = false; c.undo_text.clear(); return 0;
    case EM_SCROLLCARET: Changed(ws, Change::kSelection); return 1;
    // Counts line feeds, so empty text has one line and "a\r\nb" has two.
    case EM_GETLINECOUNT: return 1 + static_cast<LRESULT>(std::count(ws->text.begin(), ws->text.end(), '\n'));
    case EM_GETLINE: {
      char* out = reinterpret_cast<char*>(lp);
      if (!out) return 0;
      // On entry the first WORD of the buffer gives its size in bytes. It is read with memcpy
      // because a char buffer need not be aligned for a WORD.
      WORD size = 0;
      std::memcpy(&size, out, sizeof(size));
      std::size_t start = 0;
      // Skips wp line feeds to find the start of the line. Too few of them means there is no such
      // line, and the result is 0, the same as for an empty line.
      for (WPARAM line = 0; line < wp; ++line) {
        const std::size_t nl = ws->text.find('\n', start);
        if (nl == std::string::npos) return 0;
        start = nl + 1;
      }
      std::size_t end = ws->text.find('\n', start);
      if (end == std::string::npos) end = ws->text.size();
      // Lines end in "\r\n", and the search stopped at the line feed, so the carriage return is
      // dropped here.
      if (end > start && ws->text[end - 1] == '\r') --end;
      // The line is cut to the buffer size and gets no terminator; the caller must use the
      // returned length.
      const std::size_t n = std::min<std::size_t>(end - start, size);
      std::memcpy(out, ws->text.data() + start, n);
      return static_cast<LRESULT>(n);
    }
    case EM_SETMARGINS: return 0;
    // Cut, copy and paste go in as the control characters of their keys, so messages and
    // keystrokes share one path through EditType.
    case WM_CUT: EditType(ws, 0x18); return 0;
    case WM_COPY: EditType(ws, 3); return 0;
    case WM_PASTE: EditType(ws, 0x16); return 0;
    case WM_CLEAR:
      // The test for a selection keeps an empty clear from overwriting the undo text and notifying
      // the parent.
      if (!c.read_only && c.sel_start != c.sel_end) EditReplaceSel(ws, "", true);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (multiline) {
        // The dialog may ask without a message, so lp can be null; then no key is ruled out and
        // the multi-line edit asks for all keys.
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        const bool key = m && (m->message == WM_KEYDOWN || m->message == WM_CHAR);
        const WPARAM k = m ? m->wParam : 0;
        // Escape, Tab, and Enter without ES_WANTRETURN stay with the dialog. These virtual-key
        // codes equal their control characters, so one test serves both WM_KEYDOWN and WM_CHAR.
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
      // A read-only or disabled edit asks for the colours of a static, as in Win32.
      QueryCtlColor(ws, (c.read_only || IsDisabled(ws)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
      MarkNativePaint(h);
      return 0;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

// Takes the read-only and password state from the creation style; later changes come through
// EM_SETREADONLY and EM_SETPASSWORDCHAR.
std::unique_ptr<ControlPart> NewEditPart(WindowState* ws) {
  auto part = std::make_unique<EditPart>();
  part->read_only = (ws->style & ES_READONLY) != 0;
  if (ws->style & ES_PASSWORD) part->password_char = '*';
  return part;
}

}  // namespace

// constinit makes the table ready at compile time, so code that runs during static initialization
// can already use it.
constinit const KindDescriptor kEditKind{.kind = WndKind::kEdit, .name = "Edit", .class_name = "EDIT",
                                         .proc = &EditProc, .make_part = &NewEditPart,
                                         .make_object = &NewObject<CEdit>};

}  // namespace fw::detail

namespace fw {

FW_IMPLEMENT_DYNCREATE(CEdit, CWnd)

bool CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kEdit, 0, "", style, rect, parent, id);
}
void CEdit::GetSel(int& start, int& end) const {
  // Zeroed first, so both outputs are defined even if the message doesn't reach the edit
  // procedure.
  DWORD s = 0, e = 0;
  const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
// Each half has 16 bits, so for text longer than 65535 bytes use the form with two outputs.
DWORD CEdit::GetSel() const { return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL)); }
void CEdit::SetSel(int start, int end, bool no_scroll) {
  // The cast through intptr_t extends the sign, so -1 survives the trip through WPARAM.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), end);
  if (!no_scroll) SendMessage(EM_SCROLLCARET);
}
void CEdit::ReplaceSel(const char* text, bool can_undo) {
  SendMessage(EM_REPLACESEL, can_undo ? 1 : 0, reinterpret_cast<LPARAM>(text ? text : ""));
}
void CEdit::LimitText(int max_chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max_chars)); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT)); }
bool CEdit::SetReadOnly(bool read_only) { return SendMessage(EM_SETREADONLY, read_only ? 1 : 0) != 0; }
// Passed as unsigned char so that a high byte doesn't spread its sign over the WPARAM.
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
char CEdit::GetPasswordChar() const { return static_cast<char>(const_cast<CEdit*>(this)->SendMessage(EM_GETPASSWORDCHAR)); }
bool CEdit::GetModify() const { return const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY) != 0; }
void CEdit::SetModify(bool modified) { SendMessage(EM_SETMODIFY, modified ? 1 : 0); }
bool CEdit::CanUndo() const { return const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO) != 0; }
bool CEdit::Undo() { return SendMessage(EM_UNDO) != 0; }
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
int CEdit::GetLineCount() const { return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETLINECOUNT)); }
std::string CEdit::GetLine(int index) const {
  // One buffer serves both ways: it carries the size in and the line out. A line longer than 4096
  // bytes comes back cut.
  std::string buf(4096, '\0');
  const WORD size = static_cast<WORD>(buf.size());
  std::memcpy(buf.data(), &size, sizeof size);
  // A negative index becomes a huge line count, runs out of line feeds and gives 0, hence an empty
  // string.
  const auto n = const_cast<CEdit*>(this)->SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}
void CEdit::SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, 3, static_cast<LPARAM>(MAKELONG(left, right))); }
void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Paste() { SendMessage(WM_PASTE); }

}  // namespace fw
