/*
 * Wraps the platform layer's profile, message box and clipboard calls for the plug-in's windows,
 * and converts a few number texts. The "Motiq.INI" getters go through the general profile
 * functions with the path built anew on each call, and the boxes that take a text number load the
 * text and pass it to their text versions. Null texts are replaced by empty ones before they reach
 * the platform layer.
 */
#include "uikit/uie_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/texts/status_texts.h"
#include "platform/fw/app.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/fw/wnd.h"
#include "platform/loader/motiqif.h"
#include "platform/win/clipboard.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"
#include "resources/mqd9/ids.h"

namespace {

// A plain cut at the limit could split a two-byte CP932 character, so the length comes from
// win::Cp932SafePrefix.
std::string CutText(std::string s, std::size_t max_bytes) {
  s.resize(win::Cp932SafePrefix(s, max_bytes));
  return s;
}

const char* Safe(const char* s) { return s ? s : ""; }

}  // namespace

std::string srvUieModuleFolder() {
  if (!fw::AfxGetApp()) return {};
  std::string folder = win::ProgramFolder();
  // The test has to know CP932, because the byte of a backslash can also be the second half of a
  // two-byte character.
  if (!win::Cp932EndsWith(folder, '/') && !win::Cp932EndsWith(folder, '\\')) folder += '/';
  return folder;
}

int srvUieModuleFolderGet(char* buffer, int size) {
  if (!fw::AfxGetApp()) return -5;
  // A null buffer or a size below 1 gives 0 with nothing written, so 0 alone does not prove that
  // the buffer was filled.
  if (!buffer || size <= 0) return 0;
  // One byte is held back for the terminator, which the copy below includes: size 10 takes at most
  // 9 bytes of path.
  const std::string folder = CutText(srvUieModuleFolder(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return 0;
}

// Built from win::ProgramFolder directly, so unlike srvUieModuleFolder it gives a path without an
// application object too.
std::string srvUieIniPath() { return win::PathJoin(win::ProgramFolder(), kMotiqIni); }

std::string srvUieIniStringGet(const char* section, const char* key) {
  return srvUieProfileStringGet(srvUieIniPath().c_str(), section, key);
}

int srvUieIniIntGet(const char* section, const char* key, int def) {
  return srvUieProfileIntGet(srvUieIniPath().c_str(), section, key, def);
}

bool srvUieIniIntSet(const char* section, const char* key, int value) {
  // The longest value, "-2147483648", needs 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return win::WriteProfileString(srvUieIniPath(), Safe(section), Safe(key), std::string_view(text));
}

bool srvUieIniStringSet(const char* section, const char* key, const char* text) {
  return win::WriteProfileString(srvUieIniPath(), Safe(section), Safe(key), std::string_view(Safe(text)));
}

std::string srvUieProfileStringGet(const char* path, const char* section, const char* key) {
  return CutText(win::GetProfileString(Safe(path), Safe(section), Safe(key)), 199);
}

int srvUieProfileIntGet(const char* path, const char* section, const char* key, int def) {
  return win::GetProfileInt(Safe(path), Safe(section), Safe(key), def);
}

int srvUieWarnBox(const char* text, fw::UINT) {
  fw::MessageBeep(0);
  fw::HWND owner = 0;
  // With neither a focus window nor a main window the owner stays 0.
  if (fw::CWnd* focus = fw::CWnd::GetFocus()) owner = focus->m_hWnd;
  else if (fw::CWnd* main = fw::AfxGetMainWnd()) owner = main->m_hWnd;
  const std::string caption = fw::LoadString(fw::AFX_IDS_APP_TITLE);
  return fw::ShowMessageBox(owner, Safe(text), caption.c_str(), fw::MB_OK | fw::MB_ICONWARNING, 0);
}

int srvUieWarnBoxId(fw::UINT text_id, fw::UINT unused) {
  return srvUieWarnBox(fw::LoadString(static_cast<int>(text_id)).c_str(), unused);
}

int srvUieWarnBoxWnd(const char* text, fw::CWnd*) { return srvUieWarnBox(text); }

int srvUieMsgBox(const char* text, fw::UINT type, fw::UINT help_id) {
  return fw::AfxMessageBox(Safe(text), type, help_id);
}

int srvUieMsgBoxId(fw::UINT text_id, fw::UINT type, fw::UINT help_id) {
  std::string text;
  if (!fw::LoadString(text, static_cast<int>(text_id))) {
    // The fallback names the missing number where it says %d.
    text = fw::LoadString(mqd9::IDS_UIE_TEXT_MISSING);
    // Only the first %d is replaced, and by hand instead of through a format call, so other
    // percent signs in the text stay plain characters.
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(text_id));
  }
  return srvUieMsgBox(text.c_str(), type, help_id);
}

int srvUieConfirmBox(int index) {
  // The order is the meaning of `index`: even entries are the AMP texts, odd ones their EDIT
  // partners. Reordering would make callers ask the wrong question.
  static constexpr int kTexts[] = {mqd9::IDS_UIE_INIT_AMP_PARAMS,        mqd9::IDS_UIE_INIT_EDIT_PARAMS,
                                   mqd9::IDS_UIE_INIT_AMP_SYSTEM_PARAMS, mqd9::IDS_UIE_INIT_EDIT_SYSTEM_PARAMS,
                                   mqd9::IDS_UIE_INIT_AMP_HIDDEN_PARAMS, mqd9::IDS_UIE_INIT_EDIT_HIDDEN_PARAMS,
                                   mqd9::IDS_UIE_INIT_AMP_POSITIONING,   mqd9::IDS_UIE_INIT_EDIT_POSITIONING};
  if (index < 0 || index >= static_cast<int>(std::size(kTexts))) return fw::IDCANCEL;
  fw::CWnd* main = fw::AfxGetMainWnd();
  return fw::ShowMessageBox(main ? main->m_hWnd : 0, fw::LoadString(kTexts[index]), fw::AfxGetAppName().c_str(),
                            fw::MB_OKCANCEL | fw::MB_ICONINFORMATION | fw::MB_DEFBUTTON2, 0);
}

int srvUieErrorBox(int code, fw::UINT, fw::UINT help_id) {
  // Runs before the code is looked at, so the status bar is refreshed for 0 and -31 too.
  IF::updateStatusBar();
  if (code == 0 || code == -31) return 0;
  char text[600];
  srvPrd_ErrMsg_Rd(static_cast<OncStatus>(code), static_cast<int>(sizeof text), text);
  return fw::AfxMessageBox(text, fw::MB_OK | fw::MB_ICONWARNING, help_id);
}

std::string srvUieClipboardGet() {
  bool opened = false;
  std::optional<std::string> text = win::ClipboardGetText(opened);
  // `opened` tells a clipboard that could not be opened from one without text. Only the first is
  // reported on the status bar; both return "".
  if (!opened) IF::srvUieStatusBarSetText(fw::LoadString(mqd9::IDS_UIE_CLIPBOARD_OPEN_ERROR).c_str(), IF::kPaneMessage, IF::kStatusBarFlags);
  return text.value_or(std::string());
}

bool srvUieClipboardSet(const char* text) { return win::ClipboardSetText(Safe(text)); }

int srvUieLineCut(std::string& line, std::string& text) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string::npos) {
    // `text` is left whole here, so a last line without "\n" is still there for the caller to
    // take.
    line.clear();
    return -1;
  }
  line = text.substr(0, lf);
  // Only the text's first carriage return counts as the line's end.
  const std::size_t cr = text.find('\r');
  // "ab\r\ncd" has its "\r" at 2 and "\n" at 3: the line is "ab", the result 3 and the rest "cd".
  // In "a\rb\r\n" the first "\r" is at 1, so the line keeps both.
  if (cr != std::string::npos && cr + 1 == lf) line.pop_back();
  text.erase(0, lf + 1);
  return static_cast<int>(lf);
}

int srvUieErrNoMemory() { return -4; }
int srvUieErrMemoryException() { return -6; }

int srvUieDoubleToText(double value, int decimals, std::string& text) {
  // printf treats a negative precision as none given and would print six decimals.
  if (decimals < 0) decimals = 0;
  char buffer[512];
  // The largest double has 309 digits before the point, so up to 200 decimals fit with sign and
  // terminator; anything longer is cut at 511 characters.
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  text = buffer;
  return 1;
}

double srvUieScaleFactor(const char* text, std::int16_t* decimals) {
  const std::string s = Safe(text);
  if (decimals) *decimals = 0;
  // Looks at the first character only, so "0.5/2:1" also gives 0, with decimals 0.
  if (!s.empty() && s[0] == '0') return 0.0;
  const std::size_t slash = s.find('/');
  // Without a denominator the whole text is the value; the decimals stay 0.
  if (slash == std::string::npos) return std::atof(s.c_str());
  const std::string numerator = s.substr(0, std::min<std::size_t>(slash, 39));
  const std::size_t colon = s.find(':', slash + 1);
  // For "10/4:1" the slash is at 2 and the colon at 4, so one character, "4", is taken; the factor
  // is 2.5 and the decimals 1. A colon before the slash is not seen as the separator.
  const std::string denominator = s.substr(slash + 1, colon == std::string::npos ? std::string::npos : colon - slash - 1);
  const double num = std::atof(numerator.c_str());
  const double den = std::atof(denominator.c_str());
  if (decimals && colon != std::string::npos) *decimals = static_cast<std::int16_t>(std::atoi(s.c_str() + colon + 1));
  // atof gives 0 for an empty or unreadable denominator, so such a text ends in 0.0 as well; the
  // decimals after the colon are set all the same.
  return den != 0.0 ? num / den : 0.0;
}

int srvUieScaleParse(const char* text, int, int, float& value, std::int16_t& decimals) {
  value = static_cast<float>(srvUieScaleFactor(text, &decimals));
  return 1;
}

int srvUieScaleParse2(const char* text, float& value) {
  // Takes the decimals that this variant's callers do not ask for.
  std::int16_t decimals = 0;
  return srvUieScaleParse(text, 0, 0, value, decimals);
}

std::uint32_t srvUieDlgBackColor() { return static_cast<std::uint32_t>(dwDlgBackColor); }
