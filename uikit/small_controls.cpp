/*
 * Draws and drives small dialog controls: buttons, a static and combo boxes that paint themselves,
 * an edit that accepts only unsigned decimal text, a spin button for unsigned 32-bit values, and
 * an edit, a push button and a radio button that report to their parent. Reports travel as WM_USER
 * with a code in wParam and the control's id or address in lParam. The push button has the longest
 * path: BM_SETSTATE starts a hold and its timer, each tick checks that the press still stands, and
 * the ways a hold ends meet in StopRepeat, which sends the release.
 */
#include "uikit/small_controls.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/fw/input.h"
#include "platform/win/codepage.h"

using namespace fw;

FW_IMPLEMENT_DYNCREATE(CButtonST, fw::CButton)
FW_IMPLEMENT_DYNCREATE(CColorButton, fw::CButton)
FW_IMPLEMENT_DYNCREATE(CColorStatic, fw::CStatic)
FW_IMPLEMENT_DYNCREATE(CComboBoxEn, fw::CComboBox)
FW_IMPLEMENT_DYNCREATE(CImageComboBox, fw::CComboBox)
FW_IMPLEMENT_DYNCREATE(CNumericEdit, fw::CEdit)
FW_IMPLEMENT_DYNCREATE(CUnsignedSpinButtonCtrl, fw::CSpinButtonCtrl)
FW_IMPLEMENT_DYNCREATE(CUieEditBox, fw::CEdit)
FW_IMPLEMENT_DYNCREATE(CUiePushButton, fw::CButton)
FW_IMPLEMENT_DYNCREATE(CUieRadio, fw::CButton)

namespace {

// A COLORREF keeps red in its low byte, so 0x40FF00 is red 0, green 255, blue 64.
constexpr COLORREF kGreen = 0x40FF00;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kDark = 0x323232;

// Posts (or sends) a report to the control's parent.
void Report(CWnd* ctl, WPARAM code, LPARAM lp, bool send = false) {
  // A control without a parent has nobody to tell, so its report is dropped. A sent report returns
  // after the parent has handled it; a posted one returns at once.
  CWnd* parent = ctl->GetParent();
  if (!parent) return;
  if (send) parent->SendMessage(WM_USER, code, lp);
  else parent->PostMessage(WM_USER, code, lp);
}

// Keeps the low 16 bits, so an id of -1 is reported as 65535.
LPARAM IdOf(CWnd* ctl) { return static_cast<LPARAM>(ctl->GetDlgCtrlID() & 0xFFFF); }

}  // namespace

// ---- CButtonST

CButtonST::CButtonST(std::int32_t pressed) : m_bPressed(pressed) {}

// Only the type bits of the style are replaced; the others stay. As an owner-drawn button it is
// painted through DrawItem.
void CButtonST::PreSubclassWindow() {
  // It draws its own face.
  SetButtonStyle((GetButtonStyle() & ~BS_TYPEMASK) | BS_OWNERDRAW, false);
  CButton::PreSubclassWindow();
}

void CButtonST::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = dis->hDC;
  if (!dc) return;
  // Three nested frames: the outer edge, the inner edge 3 pixels in and the focus rectangle 6
  // pixels in. For a button of 80 by 30, r3 runs from (3, 3) to (77, 27) and r6 from (6, 6) to
  // (74, 24).
  const CRect r = dis->rcItem;
  CRect r3 = r, r6 = r;
  r3.DeflateRect(3, 3);
  r6.DeflateRect(6, 6);
  std::string text = GetWindowText();
  // A character of code page 932 may take two bytes, so the length comes from Cp932SafePrefix
  // instead of a blind cut at byte 511.
  text.resize(win::Cp932SafePrefix(text, 511));
  const int old_mode = dc->SetBkMode(TRANSPARENT);
  if (m_bPressed) {
    // A mouse press sets both flags and shows the green face; the pattern is for a button that is
    // pressed but not lit.
    if (m_bLit) {
      dc->FillSolidRect(&r, kGreen);
    } else {
      CBitmap pattern;
      CBrush brush;
      // If the bitmap or the brush cannot be made, the background is left as it is, and the text
      // and edges are still drawn over it.
      if (pattern.LoadBitmap(mqd9::IDB_BUTTON_PRESSED) && brush.CreatePatternBrush(&pattern)) dc->FillRect(&r, &brush);
    }
    CRect t = r;
    dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->Draw3dRect(&r, kWhite, kDark);
    // The inner edge has its light and dark sides swapped against the outer one, which makes the
    // middle look sunken; the raised face below uses the same order for both.
    dc->Draw3dRect(&r3, kDark, kWhite);
  } else {
    dc->FillSolidRect(&r, kGreen);
    CRect t = r;
    dc->DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->Draw3dRect(&r, kWhite, kDark);
    dc->Draw3dRect(&r3, kWhite, kDark);
  }
  if (m_bFocused) dc->DrawFocusRect(&r6);
  dc->SetBkMode(old_mode);
}

// The flags are set and the face is painted at once, before the base class acts on the press.
void CButtonST::OnLButtonDown(UINT flags, CPoint pt) {
  m_bPressed = 1;
  m_bLit = 1;
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  CButton::OnLButtonDown(flags, pt);
}

// The face is up again before the base class runs, because its handling of the release can raise
// the click, and the parent's handler may take long.
void CButtonST::OnLButtonUp(UINT flags, CPoint pt) {
  m_bPressed = 0;
  m_bLit = 0;
  RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  CButton::OnLButtonUp(flags, pt);
}

void CButtonST::OnSetFocus(CWnd* old) {
  m_bFocused = 1;
  CButton::OnSetFocus(old);
}

void CButtonST::OnKillFocus(CWnd* next) {
  m_bFocused = 0;
  CButton::OnKillFocus(next);
}

// ---- CColorButton

void CColorButton::OnPaint() {
  // The base class is not called, so the button shows its colour and a sunken edge but no caption.
  CPaintDC dc(this);
  CRect r = GetClientRect();
  dc.FillSolidRect(&r, m_Color);
  dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT);
}

// ---- CColorStatic

CColorStatic::CColorStatic() : m_clrBk(GetSysColor(COLOR_BTNFACE)) {}

void CColorStatic::SetLineColor(COLORREF color) {
  m_clrLine = color;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
void CColorStatic::SetLineStyle(int pen_style) {
  m_nLineStyle = pen_style;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
void CColorStatic::SetLineWidth(int width) {
  m_nLineWidth = width;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The brush is a member, made on first use, because the caller paints with it after this returns;
// a local one would be gone by then.
CBrush* CColorStatic::CtlColor(CDC* dc, UINT) {
  if (!m_brBk.IsValid()) m_brBk.CreateSolidBrush(m_clrBk);
  if (dc) {
    dc->SetBkColor(m_clrBk);
    dc->SetTextColor(m_clrText);
  }
  return &m_brBk;
}

void CColorStatic::OnPaint() {
  // Needed even when nothing is drawn: the paint DC validates the window, and without it WM_PAINT
  // would keep coming.
  CPaintDC dc(this);
  // Without the sample the control paints nothing at all (not even its text).
  if (!m_bSample) return;
  const CRect r = GetClientRect();
  dc.FillSolidRect(&r, GetSysColor(COLOR_MENU));
  CPen pen(m_nLineStyle, m_nLineWidth, m_clrLine);
  CPen* old = dc.SelectObject(&pen);
  // In a client area of 100 by 20 the line runs at y = 10 from x = 4 towards x = 96.
  dc.MoveTo(r.left + 4, r.bottom / 2);
  dc.LineTo(r.right - 4, r.bottom / 2);
  // The pen must be out of the DC before it is destroyed at the end of this method.
  dc.SelectObject(old);
}

void CColorStatic::OnDestroy() {
  m_brBk.DeleteObject();
  CStatic::OnDestroy();
}

// ---- CComboBoxEn

int CComboBoxEn::SetCurSel(int index) {
  m_nCurIndex = index;
  return CComboBox::SetCurSel(index);
}

void CComboBoxEn::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = dis->hDC;
  if (!dc) return;
  // An empty combo box gives an itemID of all one bits, which the cast turns into -1, so the range
  // check below rejects it.
  const int item = static_cast<int>(dis->itemID);
  const bool valid = item >= 0 && item < GetCount();
  // A change of focus alone skips the row's redraw and goes straight to the focus rectangle at the
  // end.
  if (valid && (dis->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    m_nCurIndex = item;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const COLORREF old_text = dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    const COLORREF old_bk = dc->SetBkColor(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF pen_color = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
    CPen pen;
    if (m_nMode == 1) {
      // The width grows with the index: item 0 draws 1 pixel wide, item 4 draws 5.
      pen.CreatePen(m_nPenStyle, item + 1, pen_color);
    } else if (m_nMode == 2) {
      // An index past the table draws solid.
      static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
      // The width stays at 1 because Windows draws the dashed styles of such a pen solid when it
      // is wider.
      pen.CreatePen(item < 5 ? kStyles[item] : PS_SOLID, 1, pen_color);
    }
    const std::string text = GetLBText(item);
    const CRect& rc = dis->rcItem;
    // ETO_OPAQUE fills the whole row with the background colour, so no separate erase is needed
    // before the text.
    dc->ExtTextOut(rc.left, rc.top + 4, ETO_OPAQUE | ETO_CLIPPED, &rc, text);
    if (m_nMode == 1 || m_nMode == 2) {
      CPen* old = dc->SelectObject(&pen);
      const int y = rc.top + GetItemHeight(item) / 2;
      dc->MoveTo(rc.left + 8, y);
      dc->LineTo(rc.right - 8, y);
      dc->SelectObject(old);
    }
    dc->SetTextColor(old_text);
    dc->SetBkColor(old_bk);
  }
  // DrawFocusRect inverts pixels, so a second call removes the rectangle. That is why ODA_FOCUS
  // leads here both when the focus arrives and when it leaves.
  if ((dis->itemAction & ODA_FOCUS) || (dis->itemState & ODS_FOCUS)) dc->DrawFocusRect(&dis->rcItem);
}

void CComboBoxEn::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = static_cast<UINT>(m_nItemHeight); }

// ---- CImageComboBox

int CImageComboBox::AddBitmapItem(UINT bitmap_id) {
  // The bitmap's id is kept as the item's decimal text, which DrawItem turns back into a number;
  // the combo box must therefore store strings.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(bitmap_id));
  return AddString(buf);
}

void CImageComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = dis->hDC;
  if (!dc) return;
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  CBrush brush(back);
  // The pen has the brush's colour, so clearing the row leaves no visible border.
  CPen pen(PS_SOLID, 1, back);
  CBrush* old_brush = dc->SelectObject(&brush);
  CPen* old_pen = dc->SelectObject(&pen);
  dc->Rectangle(&dis->rcItem);
  dc->SelectObject(old_brush);
  dc->SelectObject(old_pen);
  const int item = static_cast<int>(dis->itemID);
  if (item >= 0 && item < GetCount()) {
    const std::string text = GetLBText(item);
    errno = 0;
    char* end = nullptr;
    const long id = std::strtol(text.c_str(), &end, 10);
    CBitmap bitmap;
    // Text that does not start with a number, an id of 0 or less, or a bitmap that fails to load
    // leaves just the cleared row.
    if (end != text.c_str() && id > 0 && bitmap.LoadBitmap(static_cast<UINT>(id))) {
      const CSize size = bitmap.GetBitmapDimension();
      const CRect combo = GetClientRect();
      const int x = (combo.Width() - size.cx) / 2;
      // The closed field centres the picture in its height; a list row starts it at the row's top.
      // Across, both use the combo's width: 100 wide with a 40-pixel bitmap gives x = 30.
      const int y = (dis->itemState & ODS_COMBOBOXEDIT) ? (combo.Height() - size.cy) / 2 : dis->rcItem.top;
      CDC mem;
      mem.CreateCompatibleDC(dc);
      CBitmap* old = mem.SelectObject(&bitmap);
      dc->BitBlt(x, y, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
      mem.SelectObject(old);
    }
    if (selected) dc->DrawFocusRect(&dis->rcItem);
  }
}

// ---- CNumericEdit

CNumericEdit::CNumericEdit() {
  // The control's own change of text (reflected): a character that makes the text invalid is undone.
  MapReflectCommand(EN_UPDATE, [this] {
    OnUpdate();
    return true;
  });
}

// Accepts digits and at most one point, with no sign; empty text and a lone point pass, so a
// number can be typed step by step. With max_decimals 2, "12.34" passes and "12.345" fails; with 0
// the point itself is refused.
bool CNumericEdit::IsValidText(const std::string& text, std::uint32_t max_decimals) {
  bool point = false;
  std::uint32_t decimals = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (point) ++decimals;
    } else if (c == '.' && !point && max_decimals >= 1) {
      point = true;
    } else {
      return false;
    }
  }
  return decimals <= max_decimals;
}

void CNumericEdit::OnUpdate() {
  // Putting the old text back raises EN_UPDATE again; the flag keeps that change from being
  // checked as if it were typed.
  if (m_bBusy) return;
  m_bBusy = 1;
  const std::string text = GetWindowText();
  if (IsValidText(text, m_nMaxDecimals)) {
    m_strLastValid = text;
  } else {
    // The selection is read before the text is replaced, which moves the caret. Typing x into "12"
    // after the 1 gives "1x2" with the caret at 2; "12" comes back with the caret at 1.
    int start = 0, end = 0;
    GetSel(start, end);
    SetWindowText(m_strLastValid.c_str());
    // The caret stays where the refused character was typed.
    SetSel(std::max(start - 1, 0), std::max(end - 1, 0));
  }
  m_bBusy = 0;
}

LRESULT CNumericEdit::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_SETTEXT) {
    // Through the selection, so the change can be undone; not validated.
    m_bBusy = 1;
    const char* text = reinterpret_cast<const char*>(lparam);
    SetSel(0, -1, true);
    SendMessage(EM_SCROLLCARET);
    ReplaceSel(text ? text : "", true);
    // The new text becomes the one a refused character falls back to; a null pointer counts as
    // empty text.
    m_strLastValid = text ? text : "";
    m_bBusy = 0;
    return 1;
  }
  return CEdit::WindowProc(msg, wparam, lparam);
}

// ---- CUnsignedSpinButtonCtrl

CUnsignedSpinButtonCtrl::CUnsignedSpinButtonCtrl() {
  MapReflectNotify(UDN_DELTAPOS, [this](NMHDR* hdr, LRESULT* result) {
    *result = 0;
    if (m_nMin == m_nMax) return true;  // the control steps its buddy in its own way
    CWnd* buddy = GetBuddy();
    if (!buddy) return true;
    const auto* nm = reinterpret_cast<const NMUPDOWN*>(hdr);
    const std::string text = buddy->GetWindowText();
    // Base 0 also reads prefixed numbers: "0x1F" is 31 and "010" is 8. Text without a number
    // counts as 0.
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
    // A signed 64-bit sum cannot wrap: 0 with a step of -1 gives -1 and ends at m_nMin, and
    // 4294967295 with a step of 1 ends at m_nMax.
    const long long sum = static_cast<long long>(value & 0xFFFFFFFFull) + nm->iDelta;
    std::uint32_t v;
    if (sum < 0) v = m_nMin;
    else if (sum > 0xFFFFFFFFll) v = m_nMax;
    else v = static_cast<std::uint32_t>(std::max<long long>(m_nMin, std::min<long long>(m_nMax, sum)));
    char buf[16];
    // The result is written in decimal whatever the old notation: "0x1F" stepped by 1 becomes
    // "32", if the range allows it.
    std::snprintf(buf, sizeof buf, "%u", v);
    buddy->SetWindowText(buf);
    *result = 1;  // the control's own change is not made
    return true;
  });
}

// ---- CUieEditBox

void CUieEditBox::OnKeyUp(UINT ch, UINT rep, UINT flags) {
  // Acting on key-up gives one report per press however long the key repeats. Escape is reported
  // and still reaches the base class; Enter and the arrows stop here.
  switch (ch) {
    case VK_RETURN: Report(this, kUieEditEnter, IdOf(this)); return;
    case VK_UP: Report(this, kUieEditUp, IdOf(this)); return;
    case VK_DOWN: Report(this, kUieEditDown, IdOf(this)); return;
    case VK_ESCAPE: Report(this, kUieEditEscape, IdOf(this)); break;
    default: break;
  }
  CEdit::OnKeyUp(ch, rep, flags);
}

UINT CUieEditBox::OnGetDlgCode() {
  UINT code = CEdit::OnGetDlgCode();
  // A negative key state means the key is down. Without DLGC_WANTALLKEYS the dialog handles Tab
  // and Escape itself instead of leaving them to the edit.
  if (m_bPassTabEsc && (GetKeyState(VK_TAB) < 0 || GetKeyState(VK_ESCAPE) < 0)) code &= ~static_cast<UINT>(DLGC_WANTALLKEYS);
  return code;
}

// ---- CUiePushButton

LRESULT CUiePushButton::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case BM_SETSTATE: {
      const LRESULT r = CButton::WindowProc(msg, wparam, lparam);
      if (!m_hWnd) return r;
      // A second "pressed" state during a hold changes nothing, so one hold posts one press
      // report.
      if (wparam && !m_bHolding) {
        m_bHolding = 1;
        // The mouse's press takes the mouse first; a key's does not.
        by_mouse_ = CWnd::GetCapture() == this;
        SetTimer(kUieRepeatTimer, static_cast<UINT>(m_nRepeat));
        Report(this, kUieBtnPressed, reinterpret_cast<LPARAM>(this));
      } else if (!wparam) {
        StopRepeat();
      }
      return r;
    }
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: {
      // The button's own handling lets the press go; a hold it does not see
      // end (one set without the mouse) ends here.
      const LRESULT r = CButton::WindowProc(msg, wparam, lparam);
      if (m_hWnd && m_bHolding) CancelHold();
      return r;
    }
    case WM_ENABLE:
    case WM_SHOWWINDOW: {
      const LRESULT r = CButton::WindowProc(msg, wparam, lparam);
      // A zero wparam means disabled or hidden; enabling or showing the button leaves a hold
      // alone.
      if (m_hWnd && !wparam && m_bHolding) CancelHold();
      return r;
    }
    default: return CButton::WindowProc(msg, wparam, lparam);
  }
}

void CUiePushButton::OnTimer(UINT_PTR id) {
  if (id != kUieRepeatTimer) {
    CButton::OnTimer(id);
    return;
  }
  // A tick may already be in the queue when the hold ends; it must not report a repeat.
  if (!m_bHolding) {
    KillTimer(kUieRepeatTimer);
    return;
  }
  // Each repeat asks whether the press still stands, so that no way of
  // ending it that the button never heard of keeps a motion going.
  CWnd* parent = GetParent();
  if (parent && parent == CWnd::GetActiveWindow() && IsWindowVisible() && IsWindowEnabled() && StillHeld())
    Report(this, kUieBtnRepeat, reinterpret_cast<LPARAM>(this));
  else
    CancelHold();
}

// The kind of press was noted when the hold began, so a mouse hold is not kept alive by the space
// bar, nor the reverse.
bool CUiePushButton::StillHeld() const {
  if (by_mouse_) return fw::IsLeftButtonDownOver(this);
  return fw::IsKeyDownOn(this, fw::VK_SPACE);
}

void CUiePushButton::CancelHold() {
  if (!m_bHolding) return;
  // The mouse first: losing it brings the button up, which ends the hold.
  if (CWnd::GetCapture() == this) CWnd::ReleaseCapture();
  // This comes back through BM_SETSTATE, which calls StopRepeat. The check after it covers a hold
  // that neither step has ended.
  if (m_hWnd && (GetState() & BST_PUSHED)) SetState(false);
  if (m_bHolding) StopRepeat();
}

void CUiePushButton::StopRepeat() {
  // The flag is read, then cleared before the report, so nested calls find no hold and the release
  // goes out once. The timer is stopped first too, because the parent's handler runs inside the
  // send.
  const bool was_holding = m_bHolding != 0;
  m_bHolding = 0;
  KillTimer(kUieRepeatTimer);
  if (was_holding) Report(this, kUieBtnReleased, reinterpret_cast<LPARAM>(this), true);
}

// ---- CUieRadio

void CUieRadio::OnSetFocus(CWnd* old) {
  CButton::OnSetFocus(old);
  // The base class's handling may have taken the window away, so the handle is checked again
  // before reporting.
  if (m_hWnd && GetParent()) Report(this, kUieRadioFocus, IdOf(this));
}

void CUieRadio::OnKeyUp(UINT ch, UINT rep, UINT flags) {
  if (ch == VK_RETURN) {
    Report(this, kUieRadioEnter, IdOf(this));
    return;
  }
  CButton::OnKeyUp(ch, rep, flags);
}
