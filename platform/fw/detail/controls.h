#pragma once
// What the standard controls' implementations share (framework use only):
// text in and out of messages, owner drawing and control colours, scroll
// notifications, the edit field of edits and combo boxes, the item list of
// list boxes and combo boxes.
#include <string>
#include <vector>

#include "platform/fw/detail/kinds.h"
#include "platform/fw/detail/paint.h"
#include "platform/fw/detail/state.h"

namespace fw {
struct EditField;  // ctrl_edit.h
struct ItemList;   // ctrl_listbox.h
struct ListItem;
}  // namespace fw

namespace fw::detail {

// ---- Messages (ctrl_common.cpp)
std::string TextOf(LPARAM lp);
// Copies a text into a message's buffer of `size` bytes, cut on a character boundary.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer);
inline bool IsDisabled(const WindowState* ws) { return (ws->style & WS_DISABLED) != 0; }
// A character as WM_CHAR carries it: one byte, or a double-byte code (lead << 8 | trail).
std::string CharBytes(WPARAM ch);
// Asks the parent for the control's colours while it paints (WM_CTLCOLOR*).
void QueryCtlColor(WindowState* ws, UINT msg);
// Asks the parent to draw an owner-drawn control or item while it paints.
void OwnerDraw(WindowState* ws, UINT ctl_type, int item, UINT state, const CRect& rect, UINT_PTR data);
// WM_HSCROLL / WM_VSCROLL from a control to its parent.
void SendScroll(WindowState* ws, bool vertical, UINT code, int pos);

// ---- The edit field of edits and combo boxes (ctrl_editfield.cpp)
EditField& EditOf(WindowState* ws);  // the window must be an edit or a combo box
UINT EditLimit(const EditField& f);
void EditSetSel(WindowState* ws, int start, int end);
// Replaces the selection with `text` as typing would (limit, number-only checks done by the caller).
void EditReplaceSel(WindowState* ws, const std::string& text, bool can_undo);
// Typing a character, and the keys that move the caret or delete.
void EditType(WindowState* ws, WPARAM ch);
void EditKeyDown(WindowState* ws, WPARAM vk);
// EN_UPDATE and EN_CHANGE (CBN_EDITUPDATE and CBN_EDITCHANGE for a combo box).
void EditNotify(HWND h, bool combo, bool update_only = false);

// ---- The item list of list boxes and combo boxes (ctrl_itemlist.cpp)
// Items starting with (or, exact, equal to) `text` without regard to case,
// searched after `start_after` and round.
int FindItem(const std::vector<ListItem>& items, int start_after, const char* text, bool exact);
// The messages both answer alike (LB_* or CB_*); false when `msg` is none of them.
bool ListMessage(WindowState* ws, ItemList& list, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r, bool combo);

}  // namespace fw::detail

namespace fw {
// WM_DRAWITEM and WM_MEASUREITEM reflected to a control class's DrawItem / MeasureItem.
bool ReflectDrawMeasure(CWnd* self, UINT msg, LPARAM lp, LRESULT* result, void (*draw)(CWnd*, LPDRAWITEMSTRUCT),
                        void (*measure)(CWnd*, LPMEASUREITEMSTRUCT));
}  // namespace fw
