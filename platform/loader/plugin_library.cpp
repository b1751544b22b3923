/*
 * Opens a plug-in library, finds its entry function, and accepts the table that function returns
 * once version, size and required members agree. Load passes through these checks in order and
 * turns the first failure into a message for the caller. The table becomes visible through
 * Exports() after the last check, so Exports() needs a Load that returned true and no Unload
 * since.
 */
#include "platform/loader/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>

#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace motiq {

PluginLibrary::~PluginLibrary() { Unload(); }

void PluginLibrary::Unload() {
  // The table lives in the library's memory, so the pointer goes before the library does. With
  // both members null, a second call, such as the destructor's, does nothing.
  exports_ = nullptr;
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

bool PluginLibrary::Load(const std::string& path, std::string& error) {
  if (!win::FileExists(path)) {
    error = "the plug-in " + path + " does not exist";
    return false;
  }
  const std::optional<std::filesystem::path> fs_path = win::TryToFsPath(path);
  if (!fs_path) {
    error = "the plug-in path " + path + " cannot be spelled on this system";
    return false;
  }
  // RTLD_LOCAL: the plug-in's own symbols stay its own; what it shares with
  // the shell (framework, platform, interface library) are shared libraries.
  handle_ = ::dlopen(fs_path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror() clears its text when read, so it is called once and kept.
    const char* e = ::dlerror();
    error = "the plug-in " + path + " cannot be loaded: " + (e ? e : "unknown reason");
    return false;
  }
  auto entry = reinterpret_cast<IF::PluginEntryFn>(::dlsym(handle_, IF::kPluginEntrySymbol));
  if (!entry) {
    error = "the plug-in " + path + " is no series plug-in (it has no " + IF::kPluginEntrySymbol + ")";
    Unload();
    return false;
  }
  const IF::PluginExports* ex = entry();
  // The version is read before the size; a null table is reported as version 0.
  if (!ex || ex->version != IF::kPluginInterfaceVersion || ex->size != sizeof(IF::PluginExports)) {
    error = "the plug-in " + path + " was built for other shell interfaces (version " +
            std::to_string(ex ? ex->version : 0) + ", this shell has " +
            std::to_string(IF::kPluginInterfaceVersion) + ")";
    Unload();
    return false;
  }
  if (!ex->app || !ex->SetHost || !ex->CreateMainFrame) {
    error = "the plug-in " + path + " lacks its application or its frame";
    Unload();
    return false;
  }
  exports_ = ex;
  return true;
}

}  // namespace motiq
