/*
 * Moves a real number between an edit control and a float or double. Saving cuts the text, scans
 * its leading number and writes it through an untyped pointer; loading prints `number` and leaves
 * `value` untouched.
 */
#include "uikit/ddx_format.h"

#include <cstdio>
#include <string>

#include "platform/fw/dialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/wnd.h"

void TextFloatFormat(fw::CDataExchange* dx, int id, void* value, double number, int digits, const char* format) {
  const fw::HWND h = dx->PrepareEditCtrl(id);
  fw::CWnd* ctl = fw::CWnd::FromHandle(h);
  if (!ctl) return;
  if (dx->m_bSaveAndValidate) {
    std::string text = ctl->GetWindowText();
    if (text.size() > static_cast<std::size_t>(kUieTextFormatChars)) text.resize(kUieTextFormatChars);
    double v = 0;
    // The scan stops at the first character that does not fit: "12.5abc" gives 12.5, while "abc"
    // or an empty text gives no number.
    if (std::sscanf(text.c_str(), "%lf", &v) != 1) {
      fw::AfxMessageBox(fw::LoadString(fw::AFX_IDP_PARSE_REAL).c_str(), fw::MB_ICONEXCLAMATION,
                        static_cast<fw::UINT>(fw::AFX_IDP_PARSE_REAL));
      dx->Fail();
    }
    // Any `digits` other than 6 writes a double, so `value` must then point to one.
    if (digits == 6) *static_cast<float*>(value) = static_cast<float>(v);
    else *static_cast<double*>(value) = v;
  } else {
    char text[kUieTextFormatChars];
    // The output is cut to 399 characters plus the terminator.
    std::snprintf(text, sizeof text, format && *format ? format : "%g", number);
    ctl->SetWindowText(text);
  }
}

void DDX_TextFormat(fw::CDataExchange* dx, int id, double& value, const char* format) {
  TextFloatFormat(dx, id, &value, value, 15, format);
}
