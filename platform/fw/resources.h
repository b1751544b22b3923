#pragma once
// Resources by number as the windows ask for them: texts, dialog templates,
// menus, bitmaps and binary data (animations). The resource module in force
// (the language module) is asked first, then the in-process tables that a
// program carries itself (and tests register), then the framework's own texts.
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/module.h"
#include "platform/win/resource.h"

namespace fw {

// The module whose resources come first (0: none).
void AfxSetResourceHandle(win::ModuleHandle module);
win::ModuleHandle AfxGetResourceHandle();

// Resource tables linked into the program (or built by a test). Later tables
// are asked before earlier ones; the table must outlive its registration.
void AddResourceTable(const win::ResModule* table);
void RemoveResourceTable(const win::ResModule* table);

std::optional<std::string> FindString(int id);
// The text of `id`, empty when there is none.
std::string LoadString(int id);
// Same, as the framework's string class loads it: false when missing.
bool LoadString(std::string& out, int id);
const win::ResDialog* FindDialogTemplate(int id);
const win::ResMenu* FindMenuResource(int id);
const win::ResBitmap* FindBitmapResource(int id);
const win::ResBinary* FindBinaryResource(int id, std::string_view kind);

// Texts of the framework itself (prompts of data exchange, document questions).
constexpr int AFX_IDP_ASK_TO_SAVE = 0xF002;          // "%1 への変更を保存しますか?"
constexpr int AFX_IDP_FAILED_TO_OPEN_DOC = 0xF004;
constexpr int AFX_IDP_FAILED_TO_SAVE_DOC = 0xF005;
constexpr int AFX_IDP_PARSE_INT = 0xF110;            // 61712
constexpr int AFX_IDP_PARSE_REAL = 0xF111;           // 61713
constexpr int AFX_IDP_PARSE_INT_RANGE = 0xF112;      // 61714, %1 and %2
constexpr int AFX_IDP_PARSE_REAL_RANGE = 0xF113;     // 61715, %1 and %2
constexpr int AFX_IDP_PARSE_STRING_SIZE = 0xF114;    // 61716, %1
constexpr int AFX_IDP_PARSE_RADIO_BUTTON = 0xF115;
constexpr int AFX_IDP_PARSE_BYTE = 0xF116;
constexpr int AFX_IDP_PARSE_UINT = 0xF117;
constexpr int AFX_IDP_FAILED_INVALID_PATH = 0xF007;
constexpr int AFX_IDP_NO_DIALOG_TEMPLATE = 0xF008;   // %1: the template's number
constexpr int AFX_IDS_UNTITLED = 0xEF03;             // "無題"
constexpr int AFX_IDS_APP_TITLE = 0xE000;            // the application's title (57344)
constexpr int AFX_IDS_IDLEMESSAGE = 0xE001;          // the status bar's idle prompt (57345)

// Replaces %1, %2... in a text (the framework's message formatting).
std::string FormatMessageArgs(std::string_view text, const std::string& a1, const std::string& a2 = {});

}  // namespace fw
