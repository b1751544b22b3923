#pragma once
// Small controls the plug-in's windows share: owner-drawn faces and line
// samples for the trace windows' settings, a numeric edit, an up-down control
// that counts in unsigned 32-bit numbers, and three controls that report keys
// and presses to their parent as WM_USER messages (word parameter below).
#include <cstdint>
#include <string>

#include "platform/fw/controls.h"
#include "platform/fw/dc.h"
#include "resources/mqd9/ids.h"

// Word parameters of the WM_USER messages, in one set so that no two windows
// give one code two meanings. The controls below send theirs to their parent
// with their control id as the long parameter; a parameter chart page posts
// kPrmReselectCell to itself with 0.
constexpr fw::WPARAM kUieBtnPressed = 201, kUieBtnReleased = 202, kUieBtnRepeat = 203;
constexpr fw::WPARAM kUieEditEnter = 210, kUieEditUp = 211, kUieEditDown = 212, kUieEditEscape = 218;
constexpr fw::WPARAM kUieRadioFocus = 213, kUieRadioEnter = 214;
constexpr fw::WPARAM kPrmReselectCell = 217;  // select the page's current cell again
constexpr fw::UINT_PTR kUieRepeatTimer = 1111;

// An owner-drawn button with a green face, pressed in while the left button is down.
class CButtonST : public fw::CButton {
  FW_DECLARE_DYNCREATE(CButtonST)
 public:
  explicit CButtonST(std::int32_t pressed = 0);
  std::int32_t m_bPressed;
  std::int32_t m_bLit = 0;
  std::int32_t m_bFocused = 0;
  void DrawItem(fw::LPDRAWITEMSTRUCT dis) override;
  void PreSubclassWindow() override;
  void OnLButtonDown(fw::UINT flags, fw::CPoint pt) override;
  void OnLButtonUp(fw::UINT flags, fw::CPoint pt) override;
  void OnSetFocus(fw::CWnd* old) override;
  void OnKillFocus(fw::CWnd* next) override;
};

// A colour swatch: the owner writes the colour and repaints.
class CColorButton : public fw::CButton {
  FW_DECLARE_DYNCREATE(CColorButton)
 public:
  fw::COLORREF m_Color = 0xFF0000;
  void OnPaint() override;
};

// A static with its own colours and, switched on, a line sample.
class CColorStatic : public fw::CStatic {
  FW_DECLARE_DYNCREATE(CColorStatic)
 public:
  CColorStatic();
  std::int32_t m_bSample = 0;
  fw::CBrush m_brBk;
  fw::COLORREF m_clrBk;
  fw::COLORREF m_clrText = 0;
  fw::COLORREF m_clrLine = 0;
  std::int32_t m_nLineStyle = 0;
  std::int32_t m_nLineWidth = 1;

  void EnableSample(bool on) { m_bSample = on ? 1 : 0; }
  void SetLineColor(fw::COLORREF color);
  void SetLineStyle(int pen_style);
  void SetLineWidth(int width);
  fw::CBrush* CtlColor(fw::CDC* dc, fw::UINT ctl_color) override;
  void OnPaint() override;
  void OnDestroy() override;
};

// An owner-drawn list of line widths (mode 1) or line styles (mode 2), or texts (mode 0).
class CComboBoxEn : public fw::CComboBox {
  FW_DECLARE_DYNCREATE(CComboBoxEn)
 public:
  std::int32_t m_nItemHeight = 0;
  std::int32_t m_nCurIndex = -1;
  std::int32_t m_nPenStyle = 0;
  std::int32_t m_nMode = 0;  // 0 text only, 1 line widths, 2 line styles

  void SetMode(int mode) { m_nMode = mode; }
  void SetLineStyle(int pen_style) { m_nPenStyle = pen_style; }
  int SetCurSel(int index);
  void DrawItem(fw::LPDRAWITEMSTRUCT dis) override;
  void MeasureItem(fw::LPMEASUREITEMSTRUCT mis) override;
};

// A combo box of pictures: each item's text is a bitmap number.
class CImageComboBox : public fw::CComboBox {
  FW_DECLARE_DYNCREATE(CImageComboBox)
 public:
  int AddBitmapItem(fw::UINT bitmap_id);
  void DrawItem(fw::LPDRAWITEMSTRUCT dis) override;
};

// An edit for unsigned decimal numbers with at most a set number of decimals.
class CNumericEdit : public fw::CEdit {
  FW_DECLARE_DYNCREATE(CNumericEdit)
 public:
  CNumericEdit();
  std::int32_t m_bBusy = 0;
  std::string m_strLastValid;
  std::uint32_t m_nMaxDecimals = 0;
  void SetMaxDecimals(std::uint32_t n) { m_nMaxDecimals = n; }
  // Digits with at most one point (only when decimals are allowed) and at most
  // the maximum number of decimals; the empty text is valid.
  static bool IsValidText(const std::string& text, std::uint32_t max_decimals);
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;

 private:
  void OnUpdate();
};

// An up-down control stepping its buddy in unsigned 32-bit numbers between its own limits.
class CUnsignedSpinButtonCtrl : public fw::CSpinButtonCtrl {
  FW_DECLARE_DYNCREATE(CUnsignedSpinButtonCtrl)
 public:
  CUnsignedSpinButtonCtrl();
  std::uint32_t m_nMin = 0;
  std::uint32_t m_nMax = 0;
  void SetUnsignedRange(std::uint32_t min_value, std::uint32_t max_value) {
    m_nMin = min_value;
    m_nMax = max_value;
  }
};

// An edit that reports Enter, Up, Down and Escape to its parent.
class CUieEditBox : public fw::CEdit {
  FW_DECLARE_DYNCREATE(CUieEditBox)
 public:
  std::int32_t m_bPassTabEsc = 0;
  void OnKeyUp(fw::UINT ch, fw::UINT rep, fw::UINT flags) override;
  fw::UINT OnGetDlgCode() override;
};

// A button that repeats while it is held down: pressed (posted), a repeat
// every interval while its parent is the active window (posted by timer
// 1111), released (sent, once a press). The press ends, and the release is
// reported at once, however it ends: the button comes up, it loses the mouse
// or the focus, its modes are cancelled (a box comes up), it is disabled or
// hidden, or its parent is no longer the active window.
class CUiePushButton : public fw::CButton {
  FW_DECLARE_DYNCREATE(CUiePushButton)
 public:
  std::int32_t m_nRepeat = 500;  // milliseconds
  std::uint8_t m_bHolding = 0;
  void SetRepeatInterval(int ms) { m_nRepeat = ms; }
  // Ends a hold as if the button had come up; nothing when it is not held.
  void CancelHold();
  fw::LRESULT WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) override;
  void OnTimer(fw::UINT_PTR id) override;

 private:
  void StopRepeat();
  // Whatever holds the button is still down, by the window system's own
  // state: the mouse's button over it, or the space bar while it has the
  // focus, in the model and in the window system.
  // A state set by the program alone holds nothing.
  bool StillHeld() const;
  bool by_mouse_ = false;  // the hold began with the mouse's button
};

// A radio button that reports getting the focus and Enter to its parent.
class CUieRadio : public fw::CButton {
  FW_DECLARE_DYNCREATE(CUieRadio)
 public:
  void OnSetFocus(fw::CWnd* old) override;
  void OnKeyUp(fw::UINT ch, fw::UINT rep, fw::UINT flags) override;
};
