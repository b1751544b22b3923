/*
 * Looks resources up by number in an ordered list of tables. Each search takes a fresh list from
 * Sources and scans it in order; the first match wins, so a newer table can override single
 * entries of an older one. The mutex is held while the list is copied, not during the scan, so a
 * table must stay alive until searches already running are done. Templates, menus, bitmaps and
 * binaries come back as pointers into their table, while texts are copied.
 */
#include "platform/fw/resources.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace fw {

namespace {

std::atomic<win::ModuleHandle> g_resource_handle{0};

std::mutex& TablesMutex() {
  static std::mutex mu;
  return mu;
}
std::vector<const win::ResModule*>& Tables() {
  // Allocated once and never freed, so a table removed late, during process exit, still finds a
  // live list.
  static auto* t = new std::vector<const win::ResModule*>;
  return *t;
}

// The order of search: the module in force, then the tables, newest first.
std::vector<const win::ResModule*> Sources() {
  std::vector<const win::ResModule*> out;
  // A module without resources is passed over, and the search goes on with the registered tables.
  if (const win::ModuleHandle m = g_resource_handle.load())
    if (const win::ResModule* r = win::ModuleResources(m)) out.push_back(r);
  std::lock_guard lock(TablesMutex());
  for (auto it = Tables().rbegin(); it != Tables().rend(); ++it) out.push_back(*it);
  return out;
}

struct BuiltIn {
  int id;
  const char* text;
};
// The framework's own texts, used when no resource carries them.
constexpr BuiltIn kBuiltIn[] = {
    {AFX_IDP_ASK_TO_SAVE, "%1 への変更を保存しますか?"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "ドキュメントを開けませんでした。"},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "ドキュメントを保存できませんでした。"},
    {AFX_IDP_FAILED_INVALID_PATH, "ファイル名が正しくありません。"},
    {AFX_IDP_NO_DIALOG_TEMPLATE, "ダイアログ %1 のテンプレートがリソースにないため、この画面を開けません。"},
    {AFX_IDP_PARSE_INT, "整数を入力してください。"},
    {AFX_IDP_PARSE_REAL, "数値を入力してください。"},
    {AFX_IDP_PARSE_INT_RANGE, "%1 から %2 までの整数を入力してください。"},
    {AFX_IDP_PARSE_REAL_RANGE, "%1 から %2 までの数値を入力してください。"},
    {AFX_IDP_PARSE_STRING_SIZE, "%1 文字以下で入力してください。"},
    {AFX_IDP_PARSE_RADIO_BUTTON, "項目を選択してください。"},
    {AFX_IDP_PARSE_BYTE, "0 から 255 までの整数を入力してください。"},
    {AFX_IDP_PARSE_UINT, "正の整数を入力してください。"},
    {AFX_IDS_UNTITLED, "無題"},
};

}  // namespace

void AfxSetResourceHandle(win::ModuleHandle module) { g_resource_handle.store(module); }
win::ModuleHandle AfxGetResourceHandle() { return g_resource_handle.load(); }

void AddResourceTable(const win::ResModule* table) {
  if (!table) return;
  std::lock_guard lock(TablesMutex());
  Tables().push_back(table);
}

// Removes every entry for the table: one added twice is gone after a single call. An unknown table
// changes nothing.
void RemoveResourceTable(const win::ResModule* table) {
  std::lock_guard lock(TablesMutex());
  auto& t = Tables();
  t.erase(std::remove(t.begin(), t.end(), table), t.end());
}

// An entry whose text is null doesn't count as found; the search goes on to later tables and then
// to the built-in texts.
std::optional<std::string> FindString(int id) {
  for (const win::ResModule* r : Sources())
    for (std::int32_t i = 0; i < r->string_count; ++i)
      if (r->strings[i].id == id && r->strings[i].text) return std::string(r->strings[i].text);
  for (const BuiltIn& b : kBuiltIn)
    if (b.id == id) return std::string(b.text);
  return std::nullopt;
}

std::string LoadString(int id) { return FindString(id).value_or(std::string()); }

// When the text is missing, `out` keeps its old value. Use this form where a missing text must be
// told from an empty one.
bool LoadString(std::string& out, int id) {
  auto s = FindString(id);
  if (!s) return false;
  out = std::move(*s);
  return true;
}

const win::ResDialog* FindDialogTemplate(int id) {
  for (const win::ResModule* r : Sources())
    for (std::int32_t i = 0; i < r->dialog_count; ++i)
      if (r->dialogs[i].id == id) return &r->dialogs[i];
  return nullptr;
}

const win::ResMenu* FindMenuResource(int id) {
  for (const win::ResModule* r : Sources())
    for (std::int32_t i = 0; i < r->menu_count; ++i)
      if (r->menus[i].id == id) return &r->menus[i];
  return nullptr;
}

const win::ResBitmap* FindBitmapResource(int id) {
  for (const win::ResModule* r : Sources())
    for (std::int32_t i = 0; i < r->bitmap_count; ++i)
      if (r->bitmaps[i].id == id) return &r->bitmaps[i];
  return nullptr;
}

// Number and kind must both match, the kind exactly and with case, so entries of different kinds
// may share a number.
const win::ResBinary* FindBinaryResource(int id, std::string_view kind) {
  for (const win::ResModule* r : Sources())
    for (std::int32_t i = 0; i < r->binary_count; ++i)
      if (r->binaries[i].id == id && r->binaries[i].kind && kind == r->binaries[i].kind) return &r->binaries[i];
  return nullptr;
}

// One pass from left to right; inserted text isn't scanned again, so a "%2" inside a1 stays as it
// is. Any other percent sign is copied: "%12" gives a1 followed by "2".
std::string FormatMessageArgs(std::string_view text, const std::string& a1, const std::string& a2) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? a1 : a2;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace fw
