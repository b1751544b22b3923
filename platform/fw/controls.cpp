/*
 * Implements the control wrapper classes in two ways. The simpler controls turn each call into a
 * window message through SendMessage and cast the result back. The tab, list view, animation and
 * tree controls mostly edit the control data in WindowState::ctl directly, inside OnUi, and report
 * visible edits through detail::Changed. Items, selections and image pointers live in that state
 * and not in the wrapper, so the direct methods test State() first and return a neutral value when
 * there is none. Owner drawing runs the other way: WM_DRAWITEM goes to the parent, and each
 * OnChildNotify override turns a reflected message into a virtual DrawItem or MeasureItem call.
 */
#include "platform/fw/controls.h"

#include <algorithm>
#include <cstring>

#include "platform/fw/dc.h"
#include "platform/fw/detail/input.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"

namespace fw {

using detail::Lookup;
using detail::OnUi;
using detail::WindowState;

// Each class is registered with CWnd as its direct base. The same thirteen classes have a case in
// NewObjectForKind, so keep the two lists in step when a control is added.
FW_IMPLEMENT_DYNCREATE(CStatic, CWnd)
FW_IMPLEMENT_DYNCREATE(CButton, CWnd)
FW_IMPLEMENT_DYNCREATE(CEdit, CWnd)
FW_IMPLEMENT_DYNCREATE(CComboBox, CWnd)
FW_IMPLEMENT_DYNCREATE(CListBox, CWnd)
FW_IMPLEMENT_DYNCREATE(CSpinButtonCtrl, CWnd)
FW_IMPLEMENT_DYNCREATE(CSliderCtrl, CWnd)
FW_IMPLEMENT_DYNCREATE(CProgressCtrl, CWnd)
FW_IMPLEMENT_DYNCREATE(CScrollBar, CWnd)
FW_IMPLEMENT_DYNCREATE(CTabCtrl, CWnd)
FW_IMPLEMENT_DYNCREATE(CListCtrl, CWnd)
FW_IMPLEMENT_DYNCREATE(CAnimateCtrl, CWnd)
FW_IMPLEMENT_DYNCREATE(CTreeCtrl, CWnd)

namespace detail {

// Picks the wrapper class that matches the kind of a window. A kind without a case here still gets
// an object, a plain CWnd, so the result is never null.
std::unique_ptr<CWnd> NewObjectForKind(WndKind kind) {
  switch (kind) {
    case WndKind::kStatic: return std::make_unique<CStatic>();
    case WndKind::kButton: return std::make_unique<CButton>();
    case WndKind::kEdit: return std::make_unique<CEdit>();
    case WndKind::kComboBox: return std::make_unique<CComboBox>();
    case WndKind::kListBox: return std::make_unique<CListBox>();
    case WndKind::kSpin: return std::make_unique<CSpinButtonCtrl>();
    case WndKind::kSlider: return std::make_unique<CSliderCtrl>();
    case WndKind::kProgress: return std::make_unique<CProgressCtrl>();
    case WndKind::kScrollBar: return std::make_unique<CScrollBar>();
    case WndKind::kTabControl: return std::make_unique<CTabCtrl>();
    case WndKind::kListView: return std::make_unique<CListCtrl>();
    case WndKind::kAnimation: return std::make_unique<CAnimateCtrl>();
    case WndKind::kTreeView: return std::make_unique<CTreeCtrl>();
    default: return std::make_unique<CWnd>();
  }
}

// Gives a window that has no wrapper of its own a default one. The window state becomes the owner
// through owned_object, so callers may use the returned pointer but must not delete it.
CWnd* MakeDefaultObject(WindowState* ws) {
  std::unique_ptr<CWnd> obj = NewObjectForKind(ws->kind);
  // The raw pointer has to be taken before the move below, because obj is empty afterwards.
  CWnd* raw = obj.get();
  raw->AttachState(ws);
  ws->owned_object = std::move(obj);
  return raw;
}

}  // namespace detail

// Asks the parent to paint one item of an owner-drawn control by sending it WM_DRAWITEM. Nothing
// is sent for a null control, a control without window state or one without a parent.
void DrawControlItem(CWnd* control, int index, UINT item_state, const CRect& rect, CDC& dc) {
  if (!control) return;
  OnUi([&] {
    WindowState* ws = control->State();
    if (!ws || !ws->parent) return;
    // The structure lives on the stack and only its address travels in LPARAM, so a handler may
    // use the pointer during the call but must not keep it.
    DRAWITEMSTRUCT dis;
    dis.CtlType = ws->kind == WndKind::kComboBox ? ODT_COMBOBOX : ODT_LISTBOX;
    dis.CtlID = ws->id;
    // An index of -1, meaning no item, becomes 0xFFFFFFFF here. A draw handler has to test for
    // that before it uses itemID as an index.
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = item_state;
    dis.hwndItem = ws->hwnd;
    dis.hDC = &dc;
    dis.rcItem = rect;
    // Only a real item has data to pass on. For -1, or an index at or past the end of the list,
    // itemData keeps the value it got when the structure was constructed.
    if (index >= 0 && index < static_cast<int>(ws->ctl.items.size())) dis.itemData = ws->ctl.items[static_cast<std::size_t>(index)].data;
    detail::Dispatch(ws->parent, WM_DRAWITEM, ws->id, reinterpret_cast<LPARAM>(&dis));
  });
}

namespace {
// Shared core of the OnChildNotify overrides. It casts LPARAM to the structure that belongs to the
// message, calls the given function and sets *result to 1. A null function means the control does
// not take that message. When the return value is false, *result is untouched and the caller
// passes the message to CWnd.
bool ReflectDrawMeasure(CWnd* self, UINT msg, LPARAM lp, LRESULT* result,
                        void (*draw)(CWnd*, LPDRAWITEMSTRUCT), void (*measure)(CWnd*, LPMEASUREITEMSTRUCT)) {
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
}  // namespace

// ---- CStatic

bool CStatic::Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  // The Create functions differ only in the WndKind they pass and in whether they take a caption;
  // the kind decides which control comes into being.
  return CreateKind(WndKind::kStatic, 0, text, style, rect, parent, id);
}
// Returns what the message returns, which by the STM_SETIMAGE convention is the previous image.
// The wrapper neither copies nor frees either bitmap, so both stay the caller's business.
CBitmap* CStatic::SetBitmap(CBitmap* bitmap) {
  return reinterpret_cast<CBitmap*>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
CBitmap* CStatic::GetBitmap() const {
  // SendMessage is not a const member, so const getters throughout the file cast the const away to
  // send a query. Keep this pattern to messages that only read.
  return reinterpret_cast<CBitmap*>(const_cast<CStatic*>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}
CBitmap* CStatic::SetIcon(CBitmap* icon) {
  // The icon pointer travels in WPARAM here, while SetBitmap puts the image type in WPARAM and the
  // pointer in LPARAM.
  return reinterpret_cast<CBitmap*>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}
CBitmap* CStatic::GetIcon() const { return reinterpret_cast<CBitmap*>(const_cast<CStatic*>(this)->SendMessage(STM_GETICON)); }
// Read straight from the window state instead of by message; 0 also stands for a control that has
// no window.
int CStatic::GetPictureId() const { return OnUi([&] { return State() ? State()->ctl.image_id : 0; }); }
// Does nothing by default. A derived class overrides it to paint, and OnChildNotify reaches the
// override because the call is virtual.
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}
bool CStatic::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // The lambda captures nothing, so it converts to the plain function pointer that the helper
  // takes. The downcast inside it holds because the helper gets this same object back as w. With
  // nullptr for measuring, WM_MEASUREITEM falls through to CWnd.
  if (ReflectDrawMeasure(this, msg, lp, result, [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CStatic*>(w)->DrawItem(d); }, nullptr))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

// ---- CButton

bool CButton::Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kButton, 0, caption, style, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
void CButton::SetState(bool highlight) { SendMessage(BM_SETSTATE, highlight ? 1 : 0); }
// The low 16 bits of a window style belong to the control class and the high 16 bits to the
// general WS_ flags. A style of 0x50010003 therefore gives 0x0003.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT style, bool redraw) { SendMessage(BM_SETSTYLE, style, redraw ? 1 : 0); }
CBitmap* CButton::SetBitmap(CBitmap* bitmap) {
  return reinterpret_cast<CBitmap*>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
CBitmap* CButton::GetBitmap() const {
  return reinterpret_cast<CBitmap*>(const_cast<CButton*>(this)->SendMessage(BM_GETIMAGE, IMAGE_BITMAP));
}
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
bool CButton::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (ReflectDrawMeasure(this, msg, lp, result, [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CButton*>(w)->DrawItem(d); }, nullptr))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

// ---- CEdit

bool CEdit::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kEdit, 0, "", style, rect, parent, id);
}
// This form receives both positions as full 32-bit values through pointers. The overload without
// arguments gets them packed into one DWORD, 16 bits each, so use this one when the text may be
// longer than 65535 characters.
void CEdit::GetSel(int& start, int& end) const {
  // Starting from 0 means the caller gets 0 and 0 if the message does not fill the variables in.
  DWORD s = 0, e = 0;
  const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}
DWORD CEdit::GetSel() const { return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL)); }
void CEdit::SetSel(int start, int end, bool no_scroll) {
  // The start goes through intptr_t so that its sign survives the widening: -1 arrives as -1 and
  // not as a large positive number. EM_SETSEL gives negative values a meaning of their own.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), end);
  // Setting the selection does not by itself bring the caret into view, so a second message does
  // that unless the caller asked to keep the scroll position.
  if (!no_scroll) SendMessage(EM_SCROLLCARET);
}
void CEdit::ReplaceSel(const char* text, bool can_undo) {
  // Null text is sent as an empty string, which makes the call delete the selection.
  SendMessage(EM_REPLACESEL, can_undo ? 1 : 0, reinterpret_cast<LPARAM>(text ? text : ""));
}
void CEdit::LimitText(int max_chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max_chars)); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT)); }
bool CEdit::SetReadOnly(bool read_only) { return SendMessage(EM_SETREADONLY, read_only ? 1 : 0) != 0; }
// The cast through unsigned char keeps a character above 127 from being sign-extended: 0xB7 is
// sent as 0xB7 and not as a value with all upper bits set.
void CEdit::SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
char CEdit::GetPasswordChar() const { return static_cast<char>(const_cast<CEdit*>(this)->SendMessage(EM_GETPASSWORDCHAR)); }
bool CEdit::GetModify() const { return const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY) != 0; }
void CEdit::SetModify(bool modified) { SendMessage(EM_SETMODIFY, modified ? 1 : 0); }
bool CEdit::CanUndo() const { return const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO) != 0; }
bool CEdit::Undo() { return SendMessage(EM_UNDO) != 0; }
void CEdit::EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
int CEdit::GetLineCount() const { return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETLINECOUNT)); }
// Fetches one line through a fixed buffer of 4096 characters, which is therefore the longest
// result the call can return.
std::string CEdit::GetLine(int index) const {
  std::string buf(4096, '\0');
  const WORD size = static_cast<WORD>(buf.size());
  // EM_GETLINE expects the capacity of the buffer in its first WORD, and the text then overwrites
  // it. memcpy stores the two bytes without treating the character buffer as a WORD object.
  std::memcpy(buf.data(), &size, sizeof size);
  const auto n = const_cast<CEdit*>(this)->SendMessage(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  // The message does not end the text with a null, so the returned count is the only measure of
  // its length. Without this resize the caller would get the unused tail of the buffer as well.
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}
// Both margins share one LPARAM, left in the low word and right in the high word, so each has 16
// bits. Margins of 4 and 6 are sent as 0x00060004.
void CEdit::SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, 3, static_cast<LPARAM>(MAKELONG(left, right))); }
void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::Copy() { SendMessage(WM_COPY); }
void CEdit::Cut() { SendMessage(WM_CUT); }
void CEdit::Paste() { SendMessage(WM_PASTE); }

// ---- CComboBox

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
  return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}
// Asks for the length first and sizes the buffer from it. A bad index gives an empty string, which
// looks the same as an item with empty text; the overload with an output argument tells the two
// apart.
std::string CComboBox::GetLBText(int index) const {
  const int n = GetLBTextLen(index);
  if (n < 0) return {};
  // One extra character holds the terminating null that the message writes, and the resize below
  // drops it again. For "abc" the length is 3, the buffer 4 and the result 3 characters.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}
// Returns the length of the text, or CB_ERR for a bad index, in which case `out` keeps its old
// value.
int CComboBox::GetLBText(int index, CString& out) const {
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
  // The result is passed on as it comes, so an error code arrives as a UINT_PTR too. Check the
  // index first if the stored data could have the same value.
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
  // Start goes in the low word and end in the high word, so -1 is sent as 0xFFFF. The comparison
  // is with 1 because CB_ERR is not zero either, and a test against 0 would report a failure as
  // success.
  return SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(static_cast<unsigned>(start), static_cast<unsigned>(end))) == 1;
}
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(const_cast<CComboBox*>(this)->SendMessage(CB_GETEDITSEL)); }
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
bool CComboBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // Combo boxes and list boxes pass a second function, so WM_MEASUREITEM reaches MeasureItem as
  // well. Both lambdas rely on w being this object.
  if (ReflectDrawMeasure(this, msg, lp, result,
                         [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CComboBox*>(w)->DrawItem(d); },
                         [](CWnd* w, LPMEASUREITEMSTRUCT m) { static_cast<CComboBox*>(w)->MeasureItem(m); }))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

// ---- CListBox

bool CListBox::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kListBox, 0, "", style, rect, parent, id);
}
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
// Works like CComboBox::GetLBText: length first, one spare character for the null, and an empty
// string when the index is bad.
std::string CListBox::GetText(int index) const {
  const int n = GetTextLen(index);
  if (n < 0) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  const_cast<CListBox*>(this)->SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(n));
  return s;
}
int CListBox::GetText(int index, CString& out) const {
  // The length query serves as the index check, so a failed call returns LB_ERR and leaves `out`
  // alone.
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
UINT_PTR CListBox::GetItemData(int index) const {
  return static_cast<UINT_PTR>(const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}
// The arguments are the other way round from the neighbouring messages: LB_SETSEL takes the flag
// in WPARAM and the index in LPARAM. LPARAM is signed, so an index of -1, which addresses every
// item, passes unchanged.
int CListBox::SetSel(int index, bool select) { return static_cast<int>(SendMessage(LB_SETSEL, select ? 1 : 0, index)); }
int CListBox::GetSel(int index) const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
int CListBox::GetSelCount() const { return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSELCOUNT)); }
// The caller provides room for max_items integers at `out`. GetSelCount tells how many are needed,
// and the return value tells how many were written.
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
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
bool CListBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (ReflectDrawMeasure(this, msg, lp, result,
                         [](CWnd* w, LPDRAWITEMSTRUCT d) { static_cast<CListBox*>(w)->DrawItem(d); },
                         [](CWnd* w, LPMEASUREITEMSTRUCT m) { static_cast<CListBox*>(w)->MeasureItem(m); }))
    return true;
  return CWnd::OnChildNotify(msg, wp, lp, result);
}

// ---- CSpinButtonCtrl

bool CSpinButtonCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kSpin, 0, "", style, rect, parent, id);
}
void CSpinButtonCtrl::SetRange(short lower, short upper) {
  // UDM_SETRANGE wants the upper limit in the low word and the lower limit in the high word, the
  // reverse of PBM_SETRANGE in CProgressCtrl. For a range of 0 to 100 the packed value is
  // 0x00000064.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<unsigned>(upper), static_cast<unsigned>(lower)));
}
// Takes limits outside the 16-bit range of SetRange. The lower limit is widened through intptr_t
// so that a negative value keeps its sign in WPARAM.
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(static_cast<std::intptr_t>(lower)), upper);
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  // The caller's variables are filled by pointer, so they keep their old values if the message is
  // not answered.
  const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
int CSpinButtonCtrl::SetPos(int pos) {
  // Only the low 16 bits of the position fit in this message: -5 is sent as 0xFFFB. Use SetPos32
  // for positions beyond that range.
  return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<unsigned>(pos), 0)));
}
int CSpinButtonCtrl::SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS)); }
int CSpinButtonCtrl::GetPos32(bool* error) const {
  // The control reports failure through this integer, while the position is the return value. A
  // caller that does not care may pass null for `error`.
  int e = 0;
  const int p = static_cast<int>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&e)));
  if (error) *error = e != 0;
  return p;
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // A null buddy is sent as handle 0. The returned handle, by convention that of the previous
  // buddy, is turned into a wrapper object by FromHandle.
  return FromHandle(static_cast<HWND>(SendMessage(UDM_SETBUDDY, buddy ? buddy->m_hWnd : 0)));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return FromHandle(static_cast<HWND>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBUDDY)));
}
int CSpinButtonCtrl::SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
UINT CSpinButtonCtrl::GetBase() const { return static_cast<UINT>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETBASE)); }
bool CSpinButtonCtrl::SetAccel(int count, const UDACCEL* accel) {
  return SendMessage(UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)) != 0;
}
UINT CSpinButtonCtrl::GetAccel(int count, UDACCEL* accel) const {
  return static_cast<UINT>(const_cast<CSpinButtonCtrl*>(this)->SendMessage(UDM_GETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
}

// ---- CSliderCtrl

bool CSliderCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kSlider, 0, "", style, rect, parent, id);
}
void CSliderCtrl::SetRange(int min_pos, int max_pos, bool redraw) {
  // The minimum is sent without a redraw request, so at most one redraw is asked for, by the
  // second message, once both limits are in place.
  SendMessage(TBM_SETRANGEMIN, 0, min_pos);
  SendMessage(TBM_SETRANGEMAX, redraw ? 1 : 0, max_pos);
}
void CSliderCtrl::SetRangeMin(int min_pos, bool redraw) { SendMessage(TBM_SETRANGEMIN, redraw ? 1 : 0, min_pos); }
void CSliderCtrl::SetRangeMax(int max_pos, bool redraw) { SendMessage(TBM_SETRANGEMAX, redraw ? 1 : 0, max_pos); }
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX)); }
void CSliderCtrl::GetRange(int& min_pos, int& max_pos) const {
  min_pos = GetRangeMin();
  max_pos = GetRangeMax();
}
// The 1 in WPARAM asks for a redraw, so the thumb follows the new position at once.
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, 1, pos); }
int CSliderCtrl::GetPos() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS)); }
void CSliderCtrl::SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(freq)); }
int CSliderCtrl::SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPAGESIZE)); }
int CSliderCtrl::SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETLINESIZE)); }

// ---- CProgressCtrl

bool CProgressCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kProgress, 0, "", style, rect, parent, id);
}
void CProgressCtrl::SetRange(short lower, short upper) {
  // Here the lower limit is in the low word and the upper in the high word: 0 to 100 is sent as
  // 0x00640000. Each limit has 16 bits; SetRange32 takes wider ones.
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<unsigned>(lower), static_cast<unsigned>(upper)));
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<std::intptr_t>(lower)), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  // Two adjacent integers match the layout that PBM_GETRANGE fills, low limit first. They start at
  // 0, so an unanswered message gives the range 0 to 0.
  int r[2] = {0, 0};
  const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, 1, reinterpret_cast<LPARAM>(r));
  lower = r[0];
  upper = r[1];
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(static_cast<std::intptr_t>(pos)))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(static_cast<std::intptr_t>(delta)))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(static_cast<std::intptr_t>(step)))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

// ---- CScrollBar

bool CScrollBar::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kScrollBar, 0, "", style, rect, parent, id);
}
bool CScrollBar::IsScrollBarEnabled() const { return OnUi([&] { return State() && State()->ctl.bar_enabled; }); }

// ---- CTabCtrl

bool CTabCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kTabControl, 0, "", style, rect, parent, id);
}
// Adds a tab and returns the index it really got, or -1 without window state. A negative index or
// one past the end appends: with 3 tabs, both -1 and 9 give index 3.
int CTabCtrl::InsertItem(int index, const char* text, int image, LPARAM param) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return -1;
    auto& tabs = ws->ctl.tabs;
    const int at = (index < 0 || index > static_cast<int>(tabs.size())) ? static_cast<int>(tabs.size()) : index;
    tabs.insert(tabs.begin() + at, detail::TabItem{text ? text : "", image, param});
    // The selection is an index, so a tab inserted at or before it pushes the selected tab one
    // place on. With tab 1 selected, an insertion at 0 makes the selection 2, which is still the
    // same tab.
    if (ws->ctl.tab_sel >= at) ++ws->ctl.tab_sel;
    // With no selection yet, the first tab becomes the selected one. This changes only the index;
    // the method itself sends the parent no selection notice.
    if (ws->ctl.tab_sel < 0) ws->ctl.tab_sel = 0;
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
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.tabs.size())) return std::string();
    return ws->ctl.tabs[static_cast<std::size_t>(index)].text;
  });
}
// Null text clears the label. The call fails without any change when the index is out of range.
bool CTabCtrl::SetItemText(int index, const char* text) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.tabs.size())) return false;
    ws->ctl.tabs[static_cast<std::size_t>(index)].text = text ? text : "";
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
// Returns the value given to InsertItem. A bad index gives 0, so a stored 0 cannot be told from a
// missing tab.
LPARAM CTabCtrl::GetItemData(int index) const {
  return OnUi([&]() -> LPARAM {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.tabs.size())) return 0;
    return ws->ctl.tabs[static_cast<std::size_t>(index)].param;
  });
}
void CTabCtrl::AdjustRect(bool larger, CRect* rect) const {
  const_cast<CTabCtrl*>(this)->SendMessage(TCM_ADJUSTRECT, larger ? 1 : 0, reinterpret_cast<LPARAM>(rect));
}
// Computes the rectangle from the index alone, without regard to text or image. Tab 0 spans 2 to
// 82 horizontally and tab 1 spans 82 to 162. `rect` is written only when the call returns true.
bool CTabCtrl::GetItemRect(int index, CRect* rect) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.tabs.size())) return false;
    // Tabs of equal width along the top.
    const int w = 80;
    *rect = CRect(2 + index * w, 2, 2 + (index + 1) * w, kTabHeight);
    return true;
  });
}
// Stores the pointer and hands back the previous one. Neither list is freed here, so the caller
// must keep the new list alive while the control uses it.
CImageList* CTabCtrl::SetImageList(CImageList* images) {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    if (!ws) return nullptr;
    CImageList* old = ws->ctl.tab_images;
    ws->ctl.tab_images = images;
    detail::Changed(ws, Change::kImage);
    return old;
  });
}
CImageList* CTabCtrl::GetImageList() const { return OnUi([&] { return State() ? State()->ctl.tab_images : nullptr; }); }

// ---- CListCtrl

bool CListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kListView, 0, "", style, rect, parent, id);
}
// Replaces the whole extended style and returns the old one. To add one flag, combine it with
// GetExtendedStyle first.
DWORD CListCtrl::SetExtendedStyle(DWORD ex_style) {
  return OnUi([&]() -> DWORD {
    WindowState* ws = State();
    if (!ws) return 0;
    const DWORD old = ws->ctl.lv_ex_style;
    ws->ctl.lv_ex_style = ex_style;
    detail::Changed(ws, Change::kStyle);
    return old;
  });
}
DWORD CListCtrl::GetExtendedStyle() const { return OnUi([&]() -> DWORD { return State() ? State()->ctl.lv_ex_style : 0; }); }
// Adds a column and returns its real index; an index out of range appends. A negative width
// becomes 100. The last parameter is ignored.
int CListCtrl::InsertColumn(int index, const char* heading, int format, int width, int) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return -1;
    auto& cols = ws->ctl.columns;
    const int at = (index < 0 || index > static_cast<int>(cols.size())) ? static_cast<int>(cols.size()) : index;
    cols.insert(cols.begin() + at, detail::ListViewColumn{heading ? heading : "", width < 0 ? 100 : width, format});
    // Texts are stored by column position, so rows that reach past the new column need an empty
    // slot there: {a, b, c} becomes {a, "", b, c} for a column at 1. Shorter rows need nothing,
    // since GetItemText reads missing slots as empty. A column at 0 leaves the rows alone, so the
    // item label remains in column 0.
    for (auto& it : ws->ctl.lv_items)
      if (static_cast<int>(it.texts.size()) > at && at > 0) it.texts.insert(it.texts.begin() + at, std::string());
    detail::Changed(ws, Change::kItems);
    return at;
  });
}
// Removes the column together with its text in each row, so that later texts stay under their own
// headings. Rows too short to have a text there are left as they are.
bool CListCtrl::DeleteColumn(int index) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.columns.size())) return false;
    ws->ctl.columns.erase(ws->ctl.columns.begin() + index);
    for (auto& it : ws->ctl.lv_items)
      if (index < static_cast<int>(it.texts.size())) it.texts.erase(it.texts.begin() + index);
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
int CListCtrl::GetColumnCount() const { return OnUi([&] { return State() ? static_cast<int>(State()->ctl.columns.size()) : 0; }); }
bool CListCtrl::SetColumnWidth(int index, int width) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.columns.size())) return false;
    ws->ctl.columns[static_cast<std::size_t>(index)].width = width;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
int CListCtrl::GetColumnWidth(int index) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.columns.size())) return 0;
    return ws->ctl.columns[static_cast<std::size_t>(index)].width;
  });
}
std::string CListCtrl::GetColumnText(int index) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.columns.size())) return std::string();
    return ws->ctl.columns[static_cast<std::size_t>(index)].text;
  });
}
int CListCtrl::GetColumnFormat(int index) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.columns.size())) return 0;
    return ws->ctl.columns[static_cast<std::size_t>(index)].format;
  });
}
int CListCtrl::InsertItem(int index, const char* text, int image) {
  // The image flag is set only for an index of 0 or more, so a negative image leaves the item with
  // its default image value.
  return InsertItem(LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0), index, text, 0, 0, image, 0);
}
// Builds the item from the parts that `mask` names and returns the index where it landed. A
// negative index or one past the end appends.
int CListCtrl::InsertItem(UINT mask, int index, const char* text, UINT state, UINT state_mask, int image, LPARAM param) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return -1;
    auto& items = ws->ctl.lv_items;
    const int at = (index < 0 || index > static_cast<int>(items.size())) ? static_cast<int>(items.size()) : index;
    detail::ListViewItem it;
    // The label slot is always created, even when it is empty, so a new item starts with exactly
    // one text.
    it.texts.push_back((mask & LVIF_TEXT) && text ? text : "");
    if (mask & LVIF_IMAGE) it.image = image;
    if (mask & LVIF_PARAM) it.param = param;
    // Bits outside state_mask are dropped: state 3 with mask 2 stores 2.
    if (mask & LVIF_STATE) it.state = state & state_mask;
    items.insert(items.begin() + at, std::move(it));
    detail::Changed(ws, Change::kItems);
    return at;
  });
}
bool CListCtrl::DeleteItem(int index) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size())) return false;
    ws->ctl.lv_items.erase(ws->ctl.lv_items.begin() + index);
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
bool CListCtrl::DeleteAllItems() {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    ws->ctl.lv_items.clear();
    // The scroll position has to go back to the top, since there is no longer an item it could
    // refer to.
    ws->ctl.lv_top = 0;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
int CListCtrl::GetItemCount() const { return OnUi([&] { return State() ? static_cast<int>(State()->ctl.lv_items.size()) : 0; }); }
// Only reserves memory ahead of a run of insertions. It creates no items, and GetItemCount stays
// the same.
void CListCtrl::SetItemCount(int count) {
  OnUi([&] {
    if (State() && count > 0) State()->ctl.lv_items.reserve(static_cast<std::size_t>(count));
  });
}
// Sets the text of an item in any column from 0 up; the column need not exist yet.
bool CListCtrl::SetItemText(int index, int sub_item, const char* text) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size()) || sub_item < 0) return false;
    auto& texts = ws->ctl.lv_items[static_cast<std::size_t>(index)].texts;
    // Rows are only as long as the texts set so far. Writing sub-item 3 of a row with one text
    // grows it to four, with slots 1 and 2 empty.
    if (static_cast<int>(texts.size()) <= sub_item) texts.resize(static_cast<std::size_t>(sub_item) + 1);
    texts[static_cast<std::size_t>(sub_item)] = text ? text : "";
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
std::string CListCtrl::GetItemText(int index, int sub_item) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size()) || sub_item < 0) return std::string();
    const auto& texts = ws->ctl.lv_items[static_cast<std::size_t>(index)].texts;
    return sub_item < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(sub_item)] : std::string();
  });
}
// The data is not visible in the list, so no change is reported.
bool CListCtrl::SetItemData(int index, UINT_PTR data) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size())) return false;
    ws->ctl.lv_items[static_cast<std::size_t>(index)].param = static_cast<LPARAM>(data);
    return true;
  });
}
UINT_PTR CListCtrl::GetItemData(int index) const {
  return OnUi([&]() -> UINT_PTR {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size())) return 0;
    return static_cast<UINT_PTR>(ws->ctl.lv_items[static_cast<std::size_t>(index)].param);
  });
}
// Goes through detail::ListViewSetState and does not write the field itself, so changes of
// selection and focus take one common path. Without window state the result is false.
bool CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  return OnUi([&] { return State() && detail::ListViewSetState(State(), index, state, mask); });
}
UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return OnUi([&]() -> UINT {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size())) return 0;
    return ws->ctl.lv_items[static_cast<std::size_t>(index)].state & mask;
  });
}
int CListCtrl::GetItemImage(int index) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size())) return -1;
    return ws->ctl.lv_items[static_cast<std::size_t>(index)].image;
  });
}
// Searches forward from the item after `start`, so -1 begins with item 0 and each result can be
// passed back in to find the next match. The result is -1 when nothing is left.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return -1;
    const int n = static_cast<int>(ws->ctl.lv_items.size());
    for (int i = start + 1; i < n; ++i) {
      const UINT s = ws->ctl.lv_items[static_cast<std::size_t>(i)].state;
      // LVNI_ALL accepts any item, so the first one in range wins. Otherwise each requested flag
      // must hold: with both selected and focused asked for, an item that is only selected is
      // skipped.
      if (flags == LVNI_ALL) return i;
      if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
      if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
      return i;
    }
    return -1;
  });
}
// Counted anew from the item states on each call, so there is no separate counter to keep up to
// date; the cost grows with the number of items.
UINT CListCtrl::GetSelectedCount() const {
  return OnUi([&]() -> UINT {
    WindowState* ws = State();
    if (!ws) return 0;
    return static_cast<UINT>(std::count_if(ws->ctl.lv_items.begin(), ws->ctl.lv_items.end(),
                                           [](const detail::ListViewItem& i) { return (i.state & LVIS_SELECTED) != 0; }));
  });
}
CImageList* CListCtrl::SetImageList(CImageList* images, int which) {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    // The state has exactly three image list slots, 0 to 2, and any other value of `which` is
    // refused before it can index the array.
    if (!ws || which < 0 || which > 2) return nullptr;
    CImageList* old = ws->ctl.image_lists[which];
    ws->ctl.image_lists[which] = images;
    detail::Changed(ws, Change::kImage);
    return old;
  });
}
CImageList* CListCtrl::GetImageList(int which) const {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    if (!ws || which < 0 || which > 2) return nullptr;
    return ws->ctl.image_lists[which];
  });
}
// Scrolls by the smallest amount that shows the item. The second parameter is ignored. The result
// is false for a bad index.
bool CListCtrl::EnsureVisible(int index, bool) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || index < 0 || index >= static_cast<int>(ws->ctl.lv_items.size())) return false;
    const int per_page = GetCountPerPage();
    // An item above the view becomes the top row. An item below it becomes the last full row: with
    // 10 rows per page and the top at 0, index 12 moves the top to 3, which shows items 3 to 12.
    // When not even one row fits, only the first case applies.
    if (index < ws->ctl.lv_top) ws->ctl.lv_top = index;
    else if (per_page > 0 && index >= ws->ctl.lv_top + per_page) ws->ctl.lv_top = index - per_page + 1;
    detail::Changed(ws, Change::kScroll);
    return true;
  });
}
int CListCtrl::GetTopIndex() const { return OnUi([&] { return State() ? State()->ctl.lv_top : 0; }); }
// Counts whole rows below the header, so room for two and a half rows gives 2. A client area
// shorter than the header would give a negative height, hence the lower limit of 0.
int CListCtrl::GetCountPerPage() const {
  const CRect c = GetClientRect();
  return std::max(0, (c.Height() - kHeaderHeight) / kRowHeight);
}
// The last parameter is ignored and the rectangle covers the full width of the row. Items outside
// the visible page also get a rectangle, above the header's lower edge or below the client area,
// so success does not mean the item can be seen.
bool CListCtrl::GetItemRect(int index, CRect* rect, UINT) const {
  if (index < 0 || index >= GetItemCount()) return false;
  const CRect c = GetClientRect();
  const int top = kHeaderHeight + (index - GetTopIndex()) * kRowHeight;
  *rect = CRect(0, top, c.Width(), top + kRowHeight);
  return true;
}

// ---- CAnimateCtrl

bool CAnimateCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kAnimation, 0, "", style, rect, parent, id);
}
// Opens a clip from a resource number or a file name. The old clip is replaced even when the new
// one is not found: the source is then empty and the control is closed. Null or empty input closes
// it in the same way.
bool CAnimateCtrl::Open(const char* file_or_resource) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    const std::string name = file_or_resource ? file_or_resource : "";
    bool ok = false;
    if (!name.empty()) {
      // Both "#120" and "120" count as resource number 120.
      const std::string digits = name[0] == '#' ? name.substr(1) : name;
      const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (number) ok = FindBinaryResource(std::stoi(digits), "AVI") != nullptr;
      // A number without a matching resource may still be a file name, so the full name is tried,
      // including any leading '#'.
      if (!ok) ok = win::FileExists(name);
    }
    ws->ctl.anim_source = ok ? name : std::string();
    ws->ctl.anim_open = ok;
    ws->ctl.anim_playing = false;
    ws->ctl.anim_frame = 0;
    detail::Changed(ws, Change::kAnimation);
    // Starts only after the new state is stored, because Play refuses to run while anim_open is
    // false. It plays from frame 0, with -1 for the end and the repeat count.
    if (ok && (ws->style & ACS_AUTOPLAY)) Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
    return ok;
  });
}
// Uses the '#' form so that the number takes the resource path of the other overload: 120 becomes
// "#120".
bool CAnimateCtrl::Open(UINT resource_id) { return Open(("#" + std::to_string(resource_id)).c_str()); }
// Records the range and the repeat count, moves to the first frame and marks the clip as playing.
// The value 0xFFFFFFFF, which Open passes, is kept as -1.
bool CAnimateCtrl::Play(UINT from, UINT to, UINT repeat) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || !ws->ctl.anim_open) return false;
    ws->ctl.anim_from = static_cast<int>(from);
    ws->ctl.anim_to = static_cast<int>(to);
    ws->ctl.anim_repeat = static_cast<int>(repeat);
    ws->ctl.anim_frame = static_cast<int>(from);
    ws->ctl.anim_playing = true;
    detail::Changed(ws, Change::kAnimation);
    // The notice goes out last, when the state is complete, and ws is not used afterwards: a
    // parent handler may query the control, or even destroy it.
    detail::NotifyParent(ws, ACN_START);
    return true;
  });
}
bool CAnimateCtrl::Stop() {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    // The old flag is kept so that the parent hears ACN_STOP only when a clip was really playing.
    // A second Stop still returns true but sends no notice.
    const bool was = ws->ctl.anim_playing;
    ws->ctl.anim_playing = false;
    detail::Changed(ws, Change::kAnimation);
    if (was) detail::NotifyParent(ws, ACN_STOP);
    return true;
  });
}
bool CAnimateCtrl::Close() {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    ws->ctl.anim_open = false;
    ws->ctl.anim_playing = false;
    ws->ctl.anim_source.clear();
    detail::Changed(ws, Change::kAnimation);
    return true;
  });
}
// Shows one frame and holds it, which is why the playing flag is cleared. Nothing happens unless a
// clip is open.
bool CAnimateCtrl::Seek(UINT frame) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws || !ws->ctl.anim_open) return false;
    ws->ctl.anim_playing = false;
    ws->ctl.anim_frame = static_cast<int>(frame);
    detail::Changed(ws, Change::kAnimation);
    return true;
  });
}
bool CAnimateCtrl::IsOpen() const { return OnUi([&] { return State() && State()->ctl.anim_open; }); }
bool CAnimateCtrl::IsPlaying() const { return OnUi([&] { return State() && State()->ctl.anim_playing; }); }
std::string CAnimateCtrl::GetSource() const { return OnUi([&] { return State() ? State()->ctl.anim_source : std::string(); }); }
int CAnimateCtrl::GetFrame() const { return OnUi([&] { return State() ? State()->ctl.anim_frame : 0; }); }
int CAnimateCtrl::GetRepeat() const { return OnUi([&] { return State() ? State()->ctl.anim_repeat : 0; }); }

// ---- CTreeCtrl

namespace {
// Linear search by handle, also usable with a null state. The pointer refers into the tree vector,
// so it must not be used after an insertion or deletion.
detail::TreeItem* TreeFind(WindowState* ws, HTREEITEM h) {
  if (!ws) return nullptr;
  for (auto& t : ws->ctl.tree)
    if (t.handle == h) return &t;
  return nullptr;
}
// Collects the direct children of `parent` in vector order, which is the order of siblings. Parent
// 0 gives the top-level items. Callers must check ws themselves, since it is used without a test.
std::vector<HTREEITEM> TreeChildren(WindowState* ws, HTREEITEM parent) {
  std::vector<HTREEITEM> out;
  for (auto& t : ws->ctl.tree)
    if (t.parent == parent) out.push_back(t.handle);
  return out;
}
}  // namespace

bool CTreeCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kTreeView, 0, "", style, rect, parent, id);
}
// Adds an item and returns its handle, or 0 when there is no window state or the parent does not
// exist. The whole tree is one flat vector: parent handles give the structure, and only the
// relative order of siblings matters.
HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selected_image, HTREEITEM parent, HTREEITEM after) {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    if (!ws) return 0;
    // TVI_ROOT is stored as parent 0, so that top-level items have a single form for the searches
    // to compare with.
    const HTREEITEM p = parent == TVI_ROOT ? 0 : parent;
    if (p && !TreeFind(ws, p)) return 0;
    detail::TreeItem item;
    // Handles come from a counter that the delete methods do not turn back, so a handle kept after
    // its item was deleted does not suddenly name a newer item.
    item.handle = ws->ctl.tree_next++;
    item.parent = p;
    item.text = text ? text : "";
    item.image = image;
    item.selected_image = selected_image;
    auto& tree = ws->ctl.tree;
    // Siblings keep their order in the vector.
    auto pos = tree.end();
    // Placing the item before its first sibling makes it the first child. If the parent has no
    // children yet, the position stays at the end.
    if (after == TVI_FIRST) {
      pos = std::find_if(tree.begin(), tree.end(), [&](const detail::TreeItem& t) { return t.parent == p; });
    } else if (after == TVI_SORT) {
      // Finds the first sibling with a greater text and inserts before it: "bee" goes between
      // "ant" and "cat". Equal texts keep their order of insertion. This relies on the siblings
      // being sorted already, and the comparison is by byte, so upper and lower case differ.
      pos = std::find_if(tree.begin(), tree.end(), [&](const detail::TreeItem& t) { return t.parent == p && t.text > item.text; });
    } else if (after != TVI_LAST) {
      // Goes directly behind the given item. An unknown handle leaves the position at the end, so
      // the item is still added, as the last child.
      auto a = std::find_if(tree.begin(), tree.end(), [&](const detail::TreeItem& t) { return t.handle == after; });
      if (a != tree.end()) pos = a + 1;
    }
    const HTREEITEM h = item.handle;
    tree.insert(pos, std::move(item));
    detail::Changed(ws, Change::kItems);
    return h;
  });
}
// Removes an item with all its descendants, since children left behind would point to a parent
// that no longer exists. TVI_ROOT empties the tree.
bool CTreeCtrl::DeleteItem(HTREEITEM item) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    if (item == TVI_ROOT) return DeleteAllItems();
    if (!TreeFind(ws, item)) return false;
    std::vector<HTREEITEM> doomed{item};
    // The list grows while it is walked, which gathers the subtree level by level: if 1 has
    // children 2 and 3, and 2 has child 4, it becomes 1, 2, 3, 4. The loop uses an index because
    // push_back may move the elements and would invalidate iterators.
    for (std::size_t i = 0; i < doomed.size(); ++i)
      for (HTREEITEM c : TreeChildren(ws, doomed[i])) doomed.push_back(c);
    auto& tree = ws->ctl.tree;
    // remove_if keeps the remaining items in their order, which the order of siblings depends on.
    tree.erase(std::remove_if(tree.begin(), tree.end(),
                              [&](const detail::TreeItem& t) { return std::find(doomed.begin(), doomed.end(), t.handle) != doomed.end(); }),
               tree.end());
    // The selection may have been anywhere in the deleted subtree. It is set to 0, meaning none,
    // and no neighbour is selected in its place.
    if (std::find(doomed.begin(), doomed.end(), ws->ctl.tree_sel) != doomed.end()) ws->ctl.tree_sel = 0;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
bool CTreeCtrl::DeleteAllItems() {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    ws->ctl.tree.clear();
    ws->ctl.tree_sel = 0;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  return OnUi([&] {
    detail::TreeItem* t = TreeFind(State(), item);
    return t ? t->text : std::string();
  });
}
bool CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
  return OnUi([&] {
    detail::TreeItem* t = TreeFind(State(), item);
    if (!t) return false;
    t->text = text ? text : "";
    detail::Changed(State(), Change::kItems);
    return true;
  });
}
// Returns 0 for an unknown handle as well as for an item whose data is 0.
UINT_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  return OnUi([&]() -> UINT_PTR {
    detail::TreeItem* t = TreeFind(State(), item);
    return t ? static_cast<UINT_PTR>(t->param) : 0;
  });
}
bool CTreeCtrl::SetItemData(HTREEITEM item, UINT_PTR data) {
  return OnUi([&] {
    detail::TreeItem* t = TreeFind(State(), item);
    if (!t) return false;
    t->param = static_cast<LPARAM>(data);
    return true;
  });
}
HTREEITEM CTreeCtrl::GetRootItem() const { return GetChildItem(TVI_ROOT); }
// The result is 0 both for a top-level item and for an unknown handle.
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    detail::TreeItem* t = TreeFind(State(), item);
    return t ? t->parent : 0;
  });
}
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    if (!ws) return 0;
    // Top-level items carry parent 0, so TVI_ROOT has to be translated before the search. This is
    // also how GetRootItem finds the first top-level item.
    auto c = TreeChildren(ws, item == TVI_ROOT ? 0 : item);
    return c.empty() ? 0 : c.front();
  });
}
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    detail::TreeItem* t = TreeFind(ws, item);
    // A null window state ends here too, because TreeFind then finds nothing; the lines below can
    // use ws without another check.
    if (!t) return 0;
    // Siblings are found by listing the parent's children again and looking for the item among
    // them, so the cost grows with the size of the tree. The last sibling gives 0.
    auto c = TreeChildren(ws, t->parent);
    auto it = std::find(c.begin(), c.end(), item);
    return (it == c.end() || it + 1 == c.end()) ? 0 : *(it + 1);
  });
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    detail::TreeItem* t = TreeFind(ws, item);
    if (!t) return 0;
    auto c = TreeChildren(ws, t->parent);
    auto it = std::find(c.begin(), c.end(), item);
    // The first sibling has no predecessor and gives 0; the test also keeps the iterator from
    // stepping before the beginning.
    return (it == c.end() || it == c.begin()) ? 0 : *(it - 1);
  });
}
HTREEITEM CTreeCtrl::GetSelectedItem() const { return OnUi([&]() -> HTREEITEM { return State() ? State()->ctl.tree_sel : 0; }); }
bool CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  return OnUi([&] { return State() && !TreeChildren(State(), item).empty(); });
}
UINT CTreeCtrl::GetCount() const { return OnUi([&]() -> UINT { return State() ? static_cast<UINT>(State()->ctl.tree.size()) : 0; }); }
// Hands the work to detail::TreeSelect by window handle; without a window the result is false and
// nothing is called.
bool CTreeCtrl::SelectItemBy(HTREEITEM item, UINT action) {
  return OnUi([&] { return m_hWnd && detail::TreeSelect(m_hWnd, item, action); });
}
// Expands, collapses or toggles an item and asks the parent first. True means that the item is in
// the wanted state; false means an unknown handle, a refusal by the parent, or an item or window
// that vanished during the question.
bool CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return OnUi([&] {
    WindowState* ws = State();
    detail::TreeItem* t = TreeFind(ws, item);
    if (!t) return false;
    // TVE_TOGGLE inverts the current state, TVE_EXPAND expands, and any other code collapses.
    const bool now = code == TVE_TOGGLE ? !t->expanded : code == TVE_EXPAND;
    // Nothing to change counts as success, and the parent gets no notice.
    if (now == t->expanded) return true;
    NMTREEVIEW nm;
    nm.action = code;
    nm.itemNew.hItem = item;
    nm.itemNew.lParam = t->param;
    nm.hdr.code = TVN_ITEMEXPANDING;
    // The handle is saved before the parent is called, because it is a plain value that can still
    // be looked up after the window is gone.
    const HWND h = m_hWnd;
    // Any nonzero answer to TVN_ITEMEXPANDING is a veto, and the item keeps its state.
    if (detail::NotifyParent(ws, &nm.hdr) != 0) return false;
    // The parent's handler may have added or deleted items, as when children are filled in on
    // demand, or destroyed the window. Both pointers may be stale by now, so the window and the
    // item are looked up again.
    if (!(ws = Lookup(h)) || !(t = TreeFind(ws, item))) return false;
    t->expanded = now;
    detail::Changed(ws, Change::kItems);
    // The same structure is reused with a new code; its action and item are still right. This
    // second notice comes after the state has changed, and its answer is ignored.
    nm.hdr.code = TVN_ITEMEXPANDED;
    detail::NotifyParent(ws, &nm.hdr);
    return true;
  });
}
bool CTreeCtrl::IsExpanded(HTREEITEM item) const {
  return OnUi([&] {
    detail::TreeItem* t = TreeFind(State(), item);
    return t && t->expanded;
  });
}
// Sorts the direct children of one item by text; deeper levels keep their order. The descendants
// of a moved item stay with it, because they refer to its handle and not to its position.
bool CTreeCtrl::SortChildren(HTREEITEM item) {
  return OnUi([&] {
    WindowState* ws = State();
    if (!ws) return false;
    const HTREEITEM p = item == TVI_ROOT ? 0 : item;
    auto& tree = ws->ctl.tree;
    std::vector<detail::TreeItem> kids;
    // Remembers which places in the vector the children occupy, so that the sorted ones can be put
    // back into just those places. If they sit at 0, 2 and 5, items 1, 3 and 4 do not move.
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < tree.size(); ++i)
      if (tree[i].parent == p) {
        kids.push_back(tree[i]);
        slots.push_back(i);
      }
    // A stable sort keeps children with equal text in their present order. The comparison is by
    // byte and so depends on case.
    std::stable_sort(kids.begin(), kids.end(), [](const detail::TreeItem& a, const detail::TreeItem& b) { return a.text < b.text; });
    for (std::size_t k = 0; k < slots.size(); ++k) tree[slots[k]] = kids[k];
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
// The tree has a single image list, kept in slot 0; the second parameter is ignored here and in
// GetImageList. The previous list is returned and not freed.
CImageList* CTreeCtrl::SetImageList(CImageList* images, int) {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    if (!ws) return nullptr;
    CImageList* old = ws->ctl.image_lists[0];
    ws->ctl.image_lists[0] = images;
    detail::Changed(ws, Change::kImage);
    return old;
  });
}
CImageList* CTreeCtrl::GetImageList(int) const { return OnUi([&]() -> CImageList* { return State() ? State()->ctl.image_lists[0] : nullptr; }); }

}  // namespace fw
