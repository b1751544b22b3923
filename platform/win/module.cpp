#include "platform/win/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/win/paths.h"

namespace win {
namespace {

// Id indexes of a resource table, built on first use of a module.
struct ResIndex {
  std::unordered_map<std::int32_t, const char*> strings;
  std::unordered_map<std::int32_t, const ResDialog*> dialogs;
  std::unordered_map<std::int32_t, const ResMenu*> menus;
  std::unordered_map<std::int32_t, const ResBitmap*> bitmaps;
};

struct Loaded {
  void* dl = nullptr;
  int refs = 0;
  bool resources_checked = false;
  const ResModule* resources = nullptr;
  std::unique_ptr<ResIndex> index;
};

// Handles are small numbers that are never reused, so a stale handle finds
// nothing instead of another module. The same shared object loaded twice
// gives the same handle and counts references, as the original platform does.
struct Table {
  std::mutex mutex;
  std::map<ModuleHandle, Loaded> by_handle;
  std::unordered_map<void*, ModuleHandle> by_dl;
  ModuleHandle next = 1;
};

Table& table() {
  static Table* t = new Table;  // outlives every static destructor that may still free a module
  return *t;
}

thread_local std::string t_last_error;

// A table is only trusted when its counts and pointers agree.
bool PlausibleTable(const ResModule* m) {
  if (m == nullptr) return false;
  if (m->magic != kResModuleMagic || (m->version != kResModuleVersion && m->version != kResModuleVersionNoNames))
    return false;
  auto ok = [](const void* p, std::int32_t n) { return n >= 0 && (n == 0 || p != nullptr); };
  return ok(m->strings, m->string_count) && ok(m->dialogs, m->dialog_count) && ok(m->menus, m->menu_count) &&
         ok(m->bitmaps, m->bitmap_count) && ok(m->binaries, m->binary_count);
}

std::unique_ptr<ResIndex> BuildIndex(const ResModule* m) {
  auto index = std::make_unique<ResIndex>();
  // The first entry of an id wins, as a resource compiler would keep only one.
  for (std::int32_t i = 0; i < m->string_count; ++i)
    if (m->strings[i].text != nullptr) index->strings.emplace(m->strings[i].id, m->strings[i].text);
  for (std::int32_t i = 0; i < m->dialog_count; ++i) {
    const ResDialog& d = m->dialogs[i];
    if (d.item_count >= 0 && (d.item_count == 0 || d.items != nullptr)) index->dialogs.emplace(d.id, &d);
  }
  for (std::int32_t i = 0; i < m->menu_count; ++i) {
    const ResMenu& menu = m->menus[i];
    if (menu.item_count >= 0 && (menu.item_count == 0 || menu.items != nullptr)) index->menus.emplace(menu.id, &menu);
  }
  for (std::int32_t i = 0; i < m->bitmap_count; ++i) {
    const ResBitmap& b = m->bitmaps[i];
    if (b.width >= 0 && b.height >= 0 && (b.width * b.height == 0 || b.argb != nullptr)) index->bitmaps.emplace(b.id, &b);
  }
  return index;
}

// The resource table of a loaded entry, checked once. Caller holds the mutex.
const ResModule* ResourcesLocked(Loaded& l) {
  if (!l.resources_checked) {
    l.resources_checked = true;
    dlerror();
    auto entry = reinterpret_cast<ResModuleEntry>(dlsym(l.dl, kResModuleEntryName));
    const ResModule* m = entry != nullptr ? entry() : nullptr;
    if (PlausibleTable(m)) {
      l.resources = m;
      l.index = BuildIndex(m);
    }
  }
  return l.resources;
}

Loaded* FindLocked(ModuleHandle module) {
  auto it = table().by_handle.find(module);
  return it == table().by_handle.end() ? nullptr : &it->second;
}

}  // namespace

ModuleHandle LoadModule(std::string_view path) {
  const std::optional<std::filesystem::path> fs_path = TryToFsPath(path);
  if (!fs_path) {
    t_last_error = "invalid module path: path is not CP932 text";
    return 0;
  }
  std::string fs = fs_path->string();
  if (fs.empty()) {
    t_last_error = "empty module path";
    return 0;
  }
  // A bare name would be searched along the library path; the system always
  // names its modules by full path, so keep it that way.
  if (fs.find('/') == std::string::npos) fs = "./" + fs;
  // RTLD_NODELETE: a module is data that callers point into (dialog templates,
  // bitmaps); keeping the mapping after the last free makes a late pointer harmless.
  void* dl = dlopen(fs.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (dl == nullptr) {
    const char* err = dlerror();
    t_last_error = err != nullptr ? err : "cannot load module";
    return 0;
  }
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto known = t.by_dl.find(dl);
  if (known != t.by_dl.end()) {
    Loaded& l = t.by_handle[known->second];
    ++l.refs;
    dlclose(dl);  // the entry holds its own reference
    return known->second;
  }
  ModuleHandle h = t.next++;
  Loaded& l = t.by_handle[h];
  l.dl = dl;
  l.refs = 1;
  t.by_dl.emplace(dl, h);
  return h;
}

void FreeModule(ModuleHandle module) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.by_handle.find(module);
  if (it == t.by_handle.end()) return;
  if (--it->second.refs > 0) return;
  void* dl = it->second.dl;
  t.by_dl.erase(dl);
  t.by_handle.erase(it);
  dlclose(dl);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
  if (name == nullptr) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Loaded* l = FindLocked(module);
  if (l == nullptr) return nullptr;
  dlerror();
  return dlsym(l->dl, name);
}

std::string LastModuleError() { return t_last_error; }

const ResModule* ModuleResources(ModuleHandle module) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Loaded* l = FindLocked(module);
  return l == nullptr ? nullptr : ResourcesLocked(*l);
}

namespace {
template <typename T, typename Map>
const T* FindIn(ModuleHandle module, Map ResIndex::*which, std::int32_t id) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Loaded* l = FindLocked(module);
  if (l == nullptr || ResourcesLocked(*l) == nullptr) return nullptr;
  const auto& map = (*l->index).*which;
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}
}  // namespace

std::optional<std::string> LoadString(ModuleHandle module, std::int32_t id) {
  const char* text = FindIn<char>(module, &ResIndex::strings, id);
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

const ResDialog* FindDialog(ModuleHandle module, std::int32_t id) {
  return FindIn<ResDialog>(module, &ResIndex::dialogs, id);
}

const ResMenu* FindMenu(ModuleHandle module, std::int32_t id) { return FindIn<ResMenu>(module, &ResIndex::menus, id); }

const ResBitmap* FindBitmap(ModuleHandle module, std::int32_t id) {
  return FindIn<ResBitmap>(module, &ResIndex::bitmaps, id);
}

const ResBinary* FindBinary(ModuleHandle module, std::int32_t id, std::string_view kind) {
  const ResModule* m = ModuleResources(module);
  if (m == nullptr) return nullptr;
  for (std::int32_t i = 0; i < m->binary_count; ++i) {
    const ResBinary& b = m->binaries[i];
    if (b.id != id || b.kind == nullptr || b.size < 0 || (b.size > 0 && b.data == nullptr)) continue;
    std::string_view k(b.kind);
    if (k.size() == kind.size() &&
        std::equal(k.begin(), k.end(), kind.begin(), [](char a, char c) {
          return (a >= 'a' && a <= 'z' ? a - 32 : a) == (c >= 'a' && c <= 'z' ? c - 32 : c);
        }))
      return &b;
  }
  return nullptr;
}

const ResNamedBitmap* FindNamedBitmapIn(const ResModule* m, std::string_view name) {
  // A version 1 table ends before the named bitmaps: reading them would read past it.
  if (m == nullptr || m->version < kResModuleVersion || m->named_bitmap_count <= 0 || m->named_bitmaps == nullptr)
    return nullptr;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (std::int32_t i = 0; i < m->named_bitmap_count; ++i) {
    const ResNamedBitmap& b = m->named_bitmaps[i];
    if (b.name == nullptr || b.width <= 0 || b.height <= 0 || b.argb == nullptr) continue;
    // Sizes whose product would not fit are no bitmap.
    if (b.width > kMaxBitmapSide || b.height > kMaxBitmapSide) continue;
    const std::string_view n(b.name);
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(),
                                              [&](char a, char c) { return upper(a) == upper(c); }))
      return &b;
  }
  return nullptr;
}

const ResNamedBitmap* FindNamedBitmap(ModuleHandle module, std::string_view name) {
  return FindNamedBitmapIn(ModuleResources(module), name);
}

}  // namespace win
