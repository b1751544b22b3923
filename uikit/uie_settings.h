#pragma once
// Settings and message helpers of the plug-in: the program folder, integer
// and text settings of "Motiq.INI", message boxes by text or by text number
// with the application's caption, the box for an error code, clipboard text
// and number texts. They keep no state; every settings call opens the file by
// name. Texts are CP932; texts by number come from the language module.
#include <cstdint>
#include <string>

#include "platform/fw/types.h"

namespace fw {
class CWnd;
}

constexpr const char* kMotiqIni = "Motiq.INI";

// 0 and the program folder with a trailing separator, cut to `size` bytes
// (terminator included); -5 when there is no application object.
int srvUieModuleFolderGet(char* buffer, int size);
// The program folder with a trailing separator ("" without an application).
std::string srvUieModuleFolder();
// Full path of "Motiq.INI".
std::string srvUieIniPath();

// The text of the key in "Motiq.INI", at most 199 bytes; "" when absent.
std::string srvUieIniStringGet(const char* section, const char* key);
// The key's leading decimal number; `def` when the key is absent or empty.
int srvUieIniIntGet(const char* section, const char* key, int def);
// Writes the value as "%d"; whether the write succeeded.
bool srvUieIniIntSet(const char* section, const char* key, int value);
bool srvUieIniStringSet(const char* section, const char* key, const char* text);
// The same on another profile file.
std::string srvUieProfileStringGet(const char* path, const char* section, const char* key);
int srvUieProfileIntGet(const char* path, const char* section, const char* key, int def);

// The host's background colour of dialogs and their grids (dwDlgBackColor),
// for the windows whose layer does not reach the host's interface.
std::uint32_t srvUieDlgBackColor();

// Beeps and shows the text with the warning icon and OK, captioned with the
// application's title (fw::AFX_IDS_APP_TITLE), owned by the focus window (else the main
// window); the button.
int srvUieWarnBox(const char* text, fw::UINT unused = 0);
int srvUieWarnBoxId(fw::UINT text_id, fw::UINT unused = 0);
int srvUieWarnBoxWnd(const char* text, fw::CWnd* unused);
// The framework's message box; the button.
int srvUieMsgBox(const char* text, fw::UINT type, fw::UINT help_id = 0);
// The same with the text of `text_id`; a missing text shows
// mqd9::IDS_UIE_TEXT_MISSING with the id.
int srvUieMsgBoxId(fw::UINT text_id, fw::UINT type, fw::UINT help_id = 0);
// OK/Cancel (Cancel default, information icon) with the text of confirmation
// entry `index` (0 to 7); the button. Another index shows nothing and gives IDCANCEL.
int srvUieConfirmBox(int index);
// Refreshes the shell's status bar; 0 and -31 show nothing and give 0, any
// other code shows its text with the warning icon; the button.
int srvUieErrorBox(int code, fw::UINT unused = 0, fw::UINT help_id = 0);

// The clipboard's text; "" when it holds none.
std::string srvUieClipboardGet();
// Replaces the clipboard's content with the text; false when that fails.
bool srvUieClipboardSet(const char* text);

// Cuts the first line off `text`: -1 and an empty line when there is no "\n";
// else the position of the "\n", the line before it (less a "\r" right before
// it when that is the text's first "\r") and the rest after it in `text`.
int srvUieLineCut(std::string& line, std::string& text);

int srvUieErrNoMemory();          // -4
int srvUieErrMemoryException();   // -6

// The value with `decimals` decimals ("%.<n>f"); 1.
int srvUieDoubleToText(double value, int decimals, std::string& text);
// "numerator/denominator:decimals" -> value and decimals; a text starting with
// "0" gives 0 and 0; without "/" the decimals stay 0. Returns 1.
int srvUieScaleParse(const char* text, int unused1, int unused2, float& value, std::int16_t& decimals);
int srvUieScaleParse2(const char* text, float& value);
// The factor of srvUieScaleParse in double precision (the decimals when asked
// for); a zero denominator gives 0.
double srvUieScaleFactor(const char* text, std::int16_t* decimals = nullptr);
