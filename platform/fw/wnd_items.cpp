// CWnd's text, id and style, its dialog items, and the tab order and radio
// groups of the controls of a dialog (wnd.cpp has the rest of CWnd).
#include "platform/fw/wnd.h"

#include <algorithm>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/state.h"

namespace fw {

using detail::Lookup;
using detail::OnUi;
using detail::WindowState;

// ---- Text, id, style

void CWnd::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

// Asks for the length first, then for the text, both by message, so a window that handles these
// messages itself decides what is returned.
std::string CWnd::GetWindowText() const {
  if (!m_hWnd) return {};
  auto* self = const_cast<CWnd*>(this);
  const auto len = static_cast<std::size_t>(self->SendMessage(WM_GETTEXTLENGTH));
  // The extra byte is for the terminating null that WM_GETTEXT writes. The resize below drops it
  // again and keeps the result within the length first reported.
  std::string buf(len + 1, '\0');
  const auto got = static_cast<std::size_t>(self->SendMessage(WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data())));
  buf.resize(std::min(got, len));
  return buf;
}

int CWnd::GetWindowTextLength() const {
  return m_hWnd ? static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH)) : 0;
}

int CWnd::GetDlgCtrlID() const { return OnUi([&] { return ws_ ? static_cast<int>(ws_->id) : 0; }); }
int CWnd::SetDlgCtrlID(int id) {
  return OnUi([&] {
    if (!ws_) return 0;
    const int old = static_cast<int>(ws_->id);
    ws_->id = static_cast<UINT>(id);
    return old;
  });
}
DWORD CWnd::GetStyle() const { return OnUi([&] { return ws_ ? ws_->style : 0; }); }
DWORD CWnd::GetExStyle() const { return OnUi([&] { return ws_ ? ws_->ex_style : 0; }); }

// Bits are removed before others are added, so a bit in both masks ends up set: 0x5 with 0x3
// removed and 0x2 added gives 0x6. Returns false when the style comes out the same, and then
// nothing is reported.
bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swp_flags) {
  return OnUi([&] {
    if (!ws_) return false;
    const DWORD old = ws_->style;
    ws_->style = (old & ~remove) | add;
    if (ws_->style == old) return false;
    detail::Changed(ws_, Change::kStyle);
    // Callers pass SWP_FRAMECHANGED or similar here. The added flags make the zero position, size
    // and order meaningless, so the window stays in place.
    if (swp_flags) SetWindowPos(static_cast<HWND>(0), 0, 0, 0, 0, swp_flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return true;
  });
}

bool CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags) {
  return OnUi([&] {
    if (!ws_) return false;
    const DWORD old = ws_->ex_style;
    ws_->ex_style = (old & ~remove) | add;
    if (ws_->ex_style == old) return false;
    detail::Changed(ws_, Change::kStyle);
    if (swp_flags) SetWindowPos(static_cast<HWND>(0), 0, 0, 0, 0, swp_flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return true;
  });
}

void CWnd::SetFont(CFont* font, bool redraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
CFont* CWnd::GetFont() const { return reinterpret_cast<CFont*>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT)); }

// ---- Dialog items

CWnd* CWnd::GetDlgItem(int id) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    for (HWND c : ws_->children) {
      WindowState* cs = Lookup(c);
      if (cs && static_cast<int>(cs->id) == id) return FromHandle(c);
    }
    return nullptr;
  });
}

std::string CWnd::GetDlgItemText(int id) const {
  CWnd* item = GetDlgItem(id);
  return item ? item->GetWindowText() : std::string();
}

int CWnd::GetDlgItemText(int id, CString& out) const {
  out = GetDlgItemText(id);
  return static_cast<int>(out.size());
}

void CWnd::SetDlgItemText(int id, const char* text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

// Accepts blanks, an optional minus if is_signed, digits and blanks again, and nothing else.
// Failure returns 0, the same as a real zero, so only *translated tells them apart.
UINT CWnd::GetDlgItemInt(int id, bool* translated, bool is_signed) const {
  if (translated) *translated = false;
  const std::string t = GetDlgItemText(id);
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool neg = false;
  if (is_signed && i < t.size() && t[i] == '-') {
    neg = true;
    ++i;
  }
  if (i >= t.size() || t[i] < '0' || t[i] > '9') return 0;
  unsigned long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + static_cast<unsigned>(t[i] - '0');
    // Stopping at the first value above 32 bits keeps v from ever wrapping, however many digits
    // follow.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  if (i != t.size()) return 0;
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  if (is_signed && (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = true;
  // The negation is done in 64 bits because 2147483648 doesn't fit a 32-bit int. The text -12
  // comes back as 0xFFFFFFF4, which the caller casts to int.
  return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

void CWnd::SetDlgItemInt(int id, UINT value, bool is_signed) {
  // The sign flag only changes the reading of the same bits: 0xFFFFFFFF is written as -1 or as
  // 4294967295.
  const std::string t = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  SetDlgItemText(id, t.c_str());
}

void CWnd::CheckDlgButton(int id, UINT check) { SendDlgItemMessage(id, BM_SETCHECK, check); }
UINT CWnd::IsDlgButtonChecked(int id) const {
  return static_cast<UINT>(const_cast<CWnd*>(this)->SendDlgItemMessage(id, BM_GETCHECK));
}

void CWnd::CheckRadioButton(int first, int last, int check_id) {
  OnUi([&] {
    if (!ws_) return;
    // Works on a copy, since a handler of BM_SETCHECK may create or destroy children. Each handle
    // is looked up again for the same reason. A check_id outside first to last clears the whole
    // range.
    const std::vector<HWND> children = ws_->children;
    for (HWND c : children) {
      WindowState* cs = Lookup(c);
      if (!cs) continue;
      const int id = static_cast<int>(cs->id);
      if (id >= first && id <= last)
        detail::Dispatch(c, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  });
}

// Returns the id of the first checked button in z-order, or 0 if none in the range is checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  return OnUi([&] {
    if (!ws_) return 0;
    for (HWND c : ws_->children) {
      WindowState* cs = Lookup(c);
      if (!cs) continue;
      const int id = static_cast<int>(cs->id);
      if (id >= first && id <= last && detail::Dispatch(c, BM_GETCHECK, 0, 0) == BST_CHECKED) return id;
    }
    return 0;
  });
}

namespace {

// The controls of a dialog in tab order, descending into nested control parents.
void TabOrder(const WindowState* ws, std::vector<WindowState*>& out) {
  // Tab order is the order of the children lists. A container is replaced by its contents and
  // never listed itself, and a disabled one drops out with everything in it. Hidden containers are
  // still entered; Usable rules their controls out later.
  for (HWND c : ws->children) {
    WindowState* cs = Lookup(c);
    if (!cs) continue;
    const bool container = (cs->ex_style & WS_EX_CONTROLPARENT) || (cs->kind == WndKind::kDialog && cs->IsChild());
    if (container) {
      if (!(cs->style & WS_DISABLED)) TabOrder(cs, out);
    } else {
      out.push_back(cs);
    }
  }
}

// Visible and enabled up to (not counting) the dialog that asks: a dialog not
// shown yet still has its tab order.
bool Usable(const WindowState* ws, HWND root) {
  // The climb stops at root before testing it. A control inside a hidden panel fails, even if its
  // own style is visible.
  for (const WindowState* p = ws; p && p->hwnd != root; p = p->IsChild() ? Lookup(p->parent) : nullptr)
    if (!(p->style & WS_VISIBLE) || (p->style & WS_DISABLED)) return false;
  return true;
}

}  // namespace

CWnd* CWnd::GetNextDlgTabItem(CWnd* ctl, bool previous) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_) return nullptr;
    std::vector<WindowState*> order;
    TabOrder(ws_, order);
    if (order.empty()) return nullptr;
    const int n = static_cast<int>(order.size());
    // Stays -1 if ctl is null or not in the order; the search then begins at the first control, or
    // at the last when going back.
    int start = -1;
    for (int i = 0; i < n; ++i)
      if (ctl && order[i]->hwnd == ctl->m_hWnd) start = i;
    for (int k = 1; k <= n; ++k) {
      // The added n keeps the index positive when going back: with n = 5 and start = 0, the first
      // step gives (-1 + 5) % 5 = 4. At k = n the search is back at start, so a lone tab stop
      // finds itself.
      const int i = start < 0 ? (previous ? n - k : k - 1) : ((start + (previous ? -k : k)) % n + n) % n;
      WindowState* c = order[i];
      if ((c->style & WS_TABSTOP) && Usable(c, m_hWnd)) return FromHandle(c->hwnd);
    }
    return nullptr;
  });
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* ctl, bool previous) const {
  return OnUi([&]() -> CWnd* {
    if (!ws_ || !ctl || !ctl->ws_) return nullptr;
    // The group is looked for among the control's own siblings, so it also works for a control in
    // a nested panel.
    WindowState* parent = Lookup(ctl->ws_->parent);
    if (!parent) return nullptr;
    const auto& sib = parent->children;
    auto it = std::find(sib.begin(), sib.end(), ctl->m_hWnd);
    if (it == sib.end()) return nullptr;
    int idx = static_cast<int>(it - sib.begin());
    // The group: from the last WS_GROUP at or before idx up to the next WS_GROUP.
    int first = idx;
    while (first > 0) {
      WindowState* w = Lookup(sib[first]);
      if (w && (w->style & WS_GROUP)) break;
      --first;
    }
    int last = idx;
    while (last + 1 < static_cast<int>(sib.size())) {
      WindowState* w = Lookup(sib[last + 1]);
      if (w && (w->style & WS_GROUP)) break;
      ++last;
    }
    const int n = last - first + 1;
    for (int k = 1; k < n; ++k) {
      // Wraps inside the group, counting from first. For a group at 3 to 6 and idx 6, one step
      // forward gives 3 + (3 + 1) % 4 = 3. WS_TABSTOP isn't needed here, as arrow keys reach every
      // usable member.
      const int i = first + (((idx - first) + (previous ? -k : k)) % n + n) % n;
      WindowState* w = Lookup(sib[i]);
      if (w && Usable(w, parent->hwnd)) return FromHandle(w->hwnd);
    }
    // No other member is usable, so the control itself is the answer.
    return ctl;
  });
}

void CWnd::UpdateDialogControls(CCmdTarget* target, bool disable_if_no_handler) {
  OnUi([&] {
    if (!ws_) return;
    const std::vector<HWND> children = ws_->children;
    for (HWND c : children) {
      WindowState* cs = Lookup(c);
      // Labels and controls without an id of their own have no command to ask about.
      if (!cs || cs->id == 0 || cs->id == static_cast<UINT>(IDC_STATIC) || cs->kind == WndKind::kStatic) continue;
      CCmdUI ui;
      ui.m_nID = cs->id;
      CWnd* ctl = FromHandle(c);
      ui.m_pOther = ctl;
      // Only buttons are disabled for want of a handler; an edit box or list without one stays
      // usable.
      ui.DoUpdate(target, disable_if_no_handler && cs->kind == WndKind::kButton);
      // The three results are optional: what the handler didn't set is left alone on the control.
      if (ui.enabled) ctl->EnableWindow(*ui.enabled);
      if (ui.check) ctl->SendMessage(BM_SETCHECK, static_cast<WPARAM>(*ui.check));
      if (ui.text) ctl->SetWindowText(ui.text->c_str());
    }
  });
}

}  // namespace fw
