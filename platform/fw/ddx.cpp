/*
 * Moves values between a dialog's controls and its variables, validating them on the way in.
 * CWnd::UpdateData builds a CDataExchange and runs DoDataExchange, whose overrides call the DDX_
 * functions to transfer and the DDV_ functions to check; m_bSaveAndValidate picks the direction,
 * true meaning control to variable. A transfer prepares its control first, which records it in the
 * exchange, so a DDV_ check belongs straight after the DDX_ call for the same control. A rejected
 * value shows a message and calls Fail, whose CUserException unwinds to UpdateData and becomes a
 * false result.
 */
#include "platform/fw/ddx.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/fw/controls.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"

namespace fw {

namespace {
// Window whose UpdateData is running, 0 when there is none.
HWND g_lockout = 0;

void Prompt(int id, const std::string& a1 = {}, const std::string& a2 = {}) {
  AfxMessageBox(FormatMessageArgs(LoadString(id), a1, a2).c_str(), MB_ICONEXCLAMATION, static_cast<UINT>(id));
}

bool OnlyBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

// The control's text as a signed or unsigned whole number in [lo, hi].
bool ParseWhole(const std::string& text, bool is_signed, long long lo, long long hi, long long* out) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // A range starting at 0 would still let "-0" through, so any minus sign is refused here.
  if (!is_signed && *p == '-') return false;
  if (!*p) return false;
  // strtoll sets errno on overflow but never clears it, so a stale ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  // Trailing blanks are accepted, other leftovers are not: "12 " gives 12, "12a" fails.
  if (end == p || errno == ERANGE || !OnlyBlanks(end)) return false;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ParseReal(const std::string& text, double* out) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (!*p) return false;
  char* end = nullptr;
  const double v = std::strtod(p, &end);
  if (end == p || !OnlyBlanks(end)) return false;
  *out = v;
  return true;
}

std::string Real(double v, int digits) {
  char buf[64];
  // %g drops trailing zeros and rounds to `digits` significant digits, so 0.1 at 15 digits prints
  // as "0.1".
  std::snprintf(buf, sizeof buf, "%.*g", digits, v);
  return buf;
}

template <class T>
void TextWhole(CDataExchange* dx, int id, T& value, bool is_signed, long long lo, long long hi, int prompt) {
  const HWND h = dx->PrepareEditCtrl(id);
  CWnd* ctl = CWnd::FromHandle(h);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) {
    long long v = 0;
    if (!ParseWhole(ctl->GetWindowText(), is_signed, lo, hi, &v)) {
      Prompt(prompt);
      // Fail always throws, so the assignment below is not reached and the variable keeps its old
      // value.
      dx->Fail();
    }
    value = static_cast<T>(v);
  } else {
    ctl->SetWindowText(is_signed ? std::to_string(static_cast<long long>(value)) : std::to_string(static_cast<unsigned long long>(value)));
  }
}

}  // namespace

HWND NotificationLockout() { return g_lockout; }

HWND CDataExchange::PrepareCtrl(int id) {
  CWnd* c = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
  m_idLastControl = c ? c->m_hWnd : 0;
  m_bEditLastControl = false;
  return m_idLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  const HWND h = PrepareCtrl(id);
  // Must follow PrepareCtrl, which resets the flag to false.
  m_bEditLastControl = true;
  return h;
}

void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) throw CUserException();
  if (CWnd* c = CWnd::FromHandle(m_idLastControl)) {
    c->SetFocus();
    // Selects the whole text so that typing replaces the rejected entry.
    if (m_bEditLastControl) c->SendMessage(EM_SETSEL, 0, -1);
  }
  throw CUserException();
}

bool CWnd::UpdateData(bool save_and_validate) {
  return detail::OnUi([&] {
    CDataExchange dx(this, save_and_validate);
    // Kept so that a nested UpdateData hands the lockout back to the outer one.
    const HWND old = g_lockout;
    g_lockout = m_hWnd;
    bool ok = true;
    try {
      DoDataExchange(&dx);
    } catch (const CUserException&) {
      // Nothing is rolled back: variables transferred before the failing control keep their new
      // values.
      ok = false;
    }
    g_lockout = old;
    return ok;
  });
}

void CWnd::DoDataExchange(CDataExchange*) {}

void DDX_Text(CDataExchange* dx, int id, int& value) { TextWhole(dx, id, value, true, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* dx, int id, unsigned int& value) { TextWhole(dx, id, value, false, 0, UINT_MAX, AFX_IDP_PARSE_UINT); }
// Limited to the int range even where long is 64 bits wide.
void DDX_Text(CDataExchange* dx, int id, long& value) {
  TextWhole(dx, id, value, true, INT_MIN, INT_MAX, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* dx, int id, unsigned long& value) {
  TextWhole(dx, id, value, false, 0, UINT_MAX, AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* dx, int id, short& value) { TextWhole(dx, id, value, true, SHRT_MIN, SHRT_MAX, AFX_IDP_PARSE_INT); }
// Transferred as a number, not a character: 65 appears as "65".
void DDX_Text(CDataExchange* dx, int id, BYTE& value) { TextWhole(dx, id, value, false, 0, 255, AFX_IDP_PARSE_BYTE); }

void DDX_Text(CDataExchange* dx, int id, double& value) {
  const HWND h = dx->PrepareEditCtrl(id);
  CWnd* ctl = CWnd::FromHandle(h);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    if (!ParseReal(ctl->GetWindowText(), &v)) {
      Prompt(AFX_IDP_PARSE_REAL);
      dx->Fail();
    }
    value = v;
  } else {
    ctl->SetWindowText(Real(value, DBL_DIG));
  }
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  const HWND h = dx->PrepareEditCtrl(id);
  CWnd* ctl = CWnd::FromHandle(h);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) {
    double v = 0;
    // "1e39" parses as a double but exceeds FLT_MAX, so it is refused before the narrowing cast.
    if (!ParseReal(ctl->GetWindowText(), &v) || v > FLT_MAX || v < -FLT_MAX) {
      Prompt(AFX_IDP_PARSE_REAL);
      dx->Fail();
    }
    value = static_cast<float>(v);
  } else {
    // FLT_DIG hides the noise of widening to double: 0.1f shows as "0.1", not 0.100000001490116.
    ctl->SetWindowText(Real(value, FLT_DIG));
  }
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  const HWND h = dx->PrepareEditCtrl(id);
  CWnd* ctl = CWnd::FromHandle(h);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) value = ctl->GetWindowText();
  else ctl->SetWindowText(value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  CWnd* ctl = CWnd::FromHandle(dx->PrepareCtrl(id));
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) value = static_cast<int>(ctl->SendMessage(BM_GETCHECK));
  else ctl->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// The value is the zero-based position of the checked button among the group's radio buttons, or
// -1 when none is checked. Loading -1 therefore clears them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  CWnd* first = CWnd::FromHandle(dx->PrepareCtrl(id));
  if (!first) return;
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (CWnd* w = first; w; w = w->GetWindow(GW_HWNDNEXT)) {
    // WS_GROUP on a later sibling starts the next group; the first button is exempt because it
    // normally carries the style itself.
    if (w != first && (w->GetStyle() & WS_GROUP)) break;
    // Other controls are skipped without using up an index: radio, label, radio count as 0 and 1.
    if (!(w->SendMessage(WM_GETDLGCODE) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (w->SendMessage(BM_GETCHECK) == BST_CHECKED) value = index;
    } else {
      w->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++index;
  }
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // Already attached by an earlier exchange, so repeated UpdateData calls don't subclass again.
  if (control.m_hWnd) return;
  const HWND h = dx->PrepareCtrl(id);
  if (h) control.SubclassWindow(h);
}

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int max_chars) {
  if (dx->m_bSaveAndValidate) {
    // size() counts bytes, so a double-byte character uses two of max_chars.
    if (static_cast<int>(value.size()) > max_chars) {
      Prompt(AFX_IDP_PARSE_STRING_SIZE, std::to_string(max_chars));
      dx->Fail();
    }
  } else if (CWnd* c = CWnd::FromHandle(dx->m_idLastControl); c && c->GetKind() == WndKind::kEdit) {
    // When loading, the limit goes to the control prepared last, which is why the matching DDX_
    // call must come first.
    c->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max_chars));
  } else if (c && c->GetKind() == WndKind::kComboBox) {
    c->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max_chars));
  }
}

namespace {
template <class T>
void RangeWhole(CDataExchange* dx, T value, T lo, T hi, bool is_signed) {
  // Both bounds are inclusive, and a value out of range is not reported while loading.
  if (!dx->m_bSaveAndValidate || (value >= lo && value <= hi)) return;
  const std::string a = is_signed ? std::to_string(static_cast<long long>(lo)) : std::to_string(static_cast<unsigned long long>(lo));
  const std::string b = is_signed ? std::to_string(static_cast<long long>(hi)) : std::to_string(static_cast<unsigned long long>(hi));
  Prompt(AFX_IDP_PARSE_INT_RANGE, a, b);
  dx->Fail();
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int v, int lo, int hi) { RangeWhole(dx, v, lo, hi, true); }
void DDV_MinMaxUInt(CDataExchange* dx, unsigned int v, unsigned int lo, unsigned int hi) { RangeWhole(dx, v, lo, hi, false); }

}  // namespace fw
