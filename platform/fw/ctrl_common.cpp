// What the standard controls share: text in and out of messages, owner
// drawing and control colours, scroll notifications, reflected drawing.
#include <algorithm>
#include <cstring>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/paint.h"
#include "platform/win/codepage.h"

namespace fw::detail {

// A null text pointer becomes an empty string, so callers need no check of their own.
std::string TextOf(LPARAM lp) {
  const char* s = reinterpret_cast<const char*>(lp);
  return s ? std::string(s) : std::string();
}

// Copies at most size - 1 bytes plus a terminator and returns the length without it. With size 4,
// "abcdef" gives "abc" and returns 3. A null buffer or a zero size writes nothing.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  // A plain byte cut could land between the two bytes of a Cp932 character.
  n = win::Cp932SafePrefix(text, n);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

// A value above 0xFF holds a two-byte character with the first byte on top: 0x82A0 becomes the
// bytes 82 A0.
std::string CharBytes(WPARAM ch) {
  std::string s;
  if (ch > 0xFF) {
    s += static_cast<char>((ch >> 8) & 0xFF);
    s += static_cast<char>(ch & 0xFF);
  } else {
    s += static_cast<char>(ch);
  }
  return s;
}

// Needs a current paint DC and a parent, so it has an effect only during painting. The parent gets
// the CDC pointer itself as wparam.
void QueryCtlColor(WindowState* ws, UINT msg) {
  CDC* dc = CurrentPaintDC(ws->hwnd);
  if (!dc || !ws->parent) return;
  // Taken before Dispatch, so the recording below doesn't read ws after the parent's code has run.
  const HWND h = ws->hwnd;
  const LRESULT brush = Dispatch(ws->parent, msg, reinterpret_cast<WPARAM>(dc), static_cast<LPARAM>(h));
  RecordCtlColor(h, dc, brush);
}

// The struct lives on this stack frame, so the parent must finish with it before its handler
// returns. Like QueryCtlColor, this does nothing outside painting.
void OwnerDraw(WindowState* ws, UINT ctl_type, int item, UINT state, const CRect& rect, UINT_PTR data) {
  CDC* dc = CurrentPaintDC(ws->hwnd);
  if (!dc || !ws->parent) return;
  DRAWITEMSTRUCT dis;
  dis.CtlType = ctl_type;
  dis.CtlID = ws->id;
  dis.itemID = static_cast<UINT>(item);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state;
  dis.hwndItem = ws->hwnd;
  dis.hDC = dc;
  dis.rcItem = rect;
  dis.itemData = data;
  Dispatch(ws->parent, WM_DRAWITEM, ws->id, reinterpret_cast<LPARAM>(&dis));
}

// The position shares wparam with the code and keeps just its low 16 bits, so 70000 arrives as
// 4464.
void SendScroll(WindowState* ws, bool vertical, UINT code, int pos) {
  if (!ws->parent) return;
  Dispatch(ws->parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<unsigned>(pos) & 0xFFFF),
           static_cast<LPARAM>(ws->hwnd));
}

}  // namespace fw::detail

namespace fw {

using detail::WindowState;

// True means a hook ran and *result is 1. A null hook or another message gives false and leaves
// *result alone, so the caller can pass the message to its base class.
bool ReflectDrawMeasure(CWnd* self, UINT msg, LPARAM lp, LRESULT* result, void (*draw)(CWnd*, LPDRAWITEMSTRUCT),
                        void (*measure)(CWnd*, LPMEASUREITEMSTRUCT)) {
  if (msg == WM_DRAWITEM && draw) {
    draw(self, reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
    *result = 1;
    return true;
  }
  if (msg == WM_MEASUREITEM && measure) {
    measure(self, reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
    *result = 1;
    return true;
  }
  return false;
}

// Unlike OwnerDraw, this takes the caller's DC and finds the item data itself, so it doesn't
// depend on a current paint DC.
void DrawControlItem(CWnd* control, int index, UINT item_state, const CRect& rect, CDC& dc) {
  if (!control) return;
  detail::OnUi([&] {
    WindowState* ws = control->State();
    if (!ws || !ws->parent) return;
    DRAWITEMSTRUCT dis;
    dis.CtlType = ws->kind == WndKind::kComboBox ? ODT_COMBOBOX : ODT_LISTBOX;
    dis.CtlID = ws->id;
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = item_state;
    dis.hwndItem = ws->hwnd;
    dis.hDC = &dc;
    dis.rcItem = rect;
    // An index outside the list, such as -1 for no item, still reaches the parent, but no item
    // data is filled in.
    if (const ItemList* list = detail::PartIf<ItemList>(ws); list && index >= 0 && index < static_cast<int>(list->items.size()))
      dis.itemData = list->items[static_cast<std::size_t>(index)].data;
    detail::Dispatch(ws->parent, WM_DRAWITEM, ws->id, reinterpret_cast<LPARAM>(&dis));
  });
}

}  // namespace fw
