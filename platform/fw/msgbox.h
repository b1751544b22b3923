#pragma once
// Message boxes: buttons, icon, default button, text by resource number or by
// text. The backend shows them; a box asked for by a worker thread is shown by
// the user-interface thread while the worker waits for the answer.
#include <string>
#include <string_view>

#include "platform/fw/types.h"

namespace fw {

// Shows a box; `caption` null means the application's title. Returns IDOK, IDCANCEL, IDYES...
int ShowMessageBox(HWND owner, std::string_view text, const char* caption, UINT type, UINT help_id);
// Owned by the main window (or the active one), captioned with the application's title.
// Shows a help file in the desktop's viewer (the presentation's); false when it could not.
bool ShowHelpFile(HWND owner, const std::string& path, UINT command);

int AfxMessageBox(const char* text, UINT type = 0, UINT help_id = 0);
int AfxMessageBox(UINT text_id, UINT type = 0, UINT help_id = static_cast<UINT>(-1));

}  // namespace fw
