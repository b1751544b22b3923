#pragma once
// Dialog templates as the framework's windows build on them (framework use
// only: dialogs, property pages and form views).
#include "platform/fw/dialog.h"

namespace fw::detail {

// Creates the controls of a dialog template inside an existing window (dialogs,
// pages, forms) and gives them the window's font; the template's default button id.
int CreateTemplateControls(CWnd* into, const win::ResDialog* tmpl);
// A template's font for a window (kept with the window).
void ApplyTemplateFont(CWnd* wnd, const win::ResDialog* tmpl);
// The dialog keys for `self` when it is the innermost dialog around the message's window.
bool DialogKeys(CWnd* self, MSG* msg);

}  // namespace fw::detail
