#pragma once
// A person's actions, as the model turns them into the messages the windows
// expect. The Qt backend calls these from its event handlers; tests call them
// to act on controls as a user would. User-interface thread only.
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"

namespace fw::input {

// The left button pressed and released on a window (a button clicks); the
// point is in client coordinates, the window's centre when not given.
void Click(CWnd* wnd);
void Click(CWnd* dialog, int id);
void MouseDown(CWnd* wnd, CPoint pt = {-1, -1}, UINT button = MK_LBUTTON);
void MouseUp(CWnd* wnd, CPoint pt = {-1, -1}, UINT button = MK_LBUTTON);
void MouseMove(CWnd* wnd, CPoint pt, UINT buttons = 0);
void DoubleClick(CWnd* wnd, CPoint pt = {-1, -1});
// Right button down and up, then the context-menu request.
void RightClick(CWnd* wnd, CPoint pt = {-1, -1});
void Wheel(CWnd* wnd, int delta, CPoint pt = {-1, -1});

// Keys go to the focus window, through the pre-translation of its parents and
// the dialog manager. `modifiers`: MK_SHIFT, MK_CONTROL.
void KeyDown(UINT vk, UINT modifiers = 0);
void KeyUp(UINT vk, UINT modifiers = 0);
void Key(UINT vk, UINT modifiers = 0);  // down, its character, up
// A key-down that gives the character `ch` (0: none), as a keyboard's layout
// decides it (lower case, symbols, Ctrl codes): the character follows unless
// the key-down was taken on its way.
void KeyDownChar(UINT vk, UINT ch, UINT modifiers = 0);
// The key held down repeats (the keyboard's auto-repeat): a key-down that
// says the key was down already (KF_REPEAT), and its character.
void KeyRepeat(UINT vk, UINT ch, UINT modifiers = 0);
void Char(UINT code);                   // one WM_CHAR (a double-byte code is lead << 8 | trail)
// Types a CP932 text into the focus window, character by character.
void Type(const std::string& text);
// Gives the window the focus as tabbing into it does (an edit's text is
// selected, so the typing replaces it) and types.
void Type(CWnd* wnd, const std::string& text);
// Whether a key is down now (negative when down, as the platform's GetKeyState).
short KeyState(UINT vk);

void SetFocus(CWnd* wnd);
void Activate(CWnd* top_level);
// The activation went to a window outside the model (another program, a box
// of the presentation): `top_level`'s modes end (what holds the mouse lets it
// go) and it is no longer the active window.
void Deactivate(CWnd* top_level);
// A window of the presentation's own came up over the program (a menu, a
// popup, a box or dialog the model does not know): as for a box of the
// model, the active window's modes end and what holds the mouse lets it go.
void CancelModes();
// A control's access key (Alt and its underlined letter), as the dialog
// manager answers it: a button is clicked by BM_CLICK, whatever holds the
// mouse (a button held down loses the mouse and comes up without its click).
void AccessKey(CWnd* control);
// Alt and a letter key, as a keyboard gives it: the dialog around the focus
// answers with the control whose access key it is (see AccessKey); a dialog
// has no menu, so a letter none marks only beeps there.
void KeyWithAlt(UINT letter);
// The close box of a top-level window.
void Close(CWnd* top_level);
void Resize(CWnd* wnd, int cx, int cy);
void Move(CWnd* wnd, int x, int y);
void Maximize(CWnd* wnd);
void Restore(CWnd* wnd);

// Lists and combo boxes: choosing an item (a combo box drops down, selects, closes).
void SelectItem(CWnd* list_or_combo, int index);
void CancelDropDown(CWnd* combo);
void DoubleClickItem(CWnd* list, int index);
// Up-down: one press of the up or down arrow, held for `held_ms` (acceleration).
void SpinStep(CWnd* spin, bool up, std::uint32_t held_ms = 0);
// Slider dragged to a position.
void SliderMove(CWnd* slider, int pos);
// Scroll bar: a scroll bar control, or a window's own bar (`bar` SB_HORZ / SB_VERT).
void Scroll(CWnd* wnd, UINT code, int pos = 0, int bar = SB_CTL);
// Tab control: a click on a tab (the owner may refuse the change). True when it changed.
bool SelectTab(CWnd* tab, int index);
// List view: a click (or double click) on an item.
void ClickListItem(CWnd* list, int index, bool double_click = false);
// Tree view: a click on an item (the owner may refuse); expanding by its button.
bool SelectTreeItem(CWnd* tree, HTREEITEM item);
bool ExpandTreeItem(CWnd* tree, HTREEITEM item, bool expand = true);
// A double click on a tree item: NM_DBLCLK to the owner, and unless it answers
// nonzero the item expands or collapses.
void DoubleClickTreeItem(CWnd* tree, HTREEITEM item);
// The right button pressed on a list view's item (`index`, -1 for none) or on
// a tree view: NM_RCLICK to the owner. The context menu comes with RightClick.
void RightClickItem(CWnd* list_or_tree, int index = -1);

// A menu or accelerator command chosen in `target` (a frame, a dialog).
// It runs only when its update state allows. True when some handler took it.
bool Command(CWnd* target, UINT id);

}  // namespace fw::input

namespace fw {
// The key state as the system's windows ask for it (negative when down).
short GetKeyState(int vk);
// Whether the left button is down now with the pointer over `wnd`, as the
// window system knows it (Backend::LeftButtonDownOver): a hold that must
// end when its button is let go anywhere asks this rather than its messages.
bool IsLeftButtonDownOver(const CWnd* wnd);
// Whether the key is down now on `wnd`: the model's focus on it, and the key
// down with the keyboard's focus in its top-level window as the window system
// knows it (Backend::KeyDownNow, Backend::KeyboardFocusIn). A hold by a key
// asks this: it ends when either went elsewhere, whatever the program has
// handled of it so far.
bool IsKeyDownOn(const CWnd* wnd, UINT vk);
}  // namespace fw
