/*
 * Finds and starts a presentation library, then its optional painters. ChoosePresentation settles
 * a name, PresentationLibrary turns it into a path, and LoadedBackend opens that file and owns the
 * backend made from it. Failures come back as false with a text in `error`; a missing painters
 * library is no failure.
 */
#include "platform/loader/backend_choice.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/win/paths.h"

namespace motiq {

std::string PresentationLibrary(const std::string& folder, const std::string& name) {
  return win::PathJoin(folder, "libv9fw_" + name + ".so");
}

LoadedBackend::~LoadedBackend() {
  // A failed Load leaves backend_ or destroy_ null, so nothing is destroyed then.
  if (backend_ && destroy_) destroy_(backend_);
  // The library stays loaded: a toolkit rarely survives being unloaded.
}

bool LoadedBackend::Load(const std::string& library, int* argc, char** argv, std::string& error) {
  if (!win::FileExists(library)) {
    error = "no presentation library " + library;
    return false;
  }
  // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded after it.
  handle_ = ::dlopen(win::ToFsPath(library).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = ::dlerror();
    error = e ? e : "cannot load " + library;
    return false;
  }
  using CreateFn = fw::Backend* (*)(int*, char**);
  using DestroyFn = void (*)(fw::Backend*);
  auto create = reinterpret_cast<CreateFn>(::dlsym(handle_, "V9BackendCreate"));
  destroy_ = reinterpret_cast<DestroyFn>(::dlsym(handle_, "V9BackendDestroy"));
  if (!create || !destroy_) {
    error = library + " is no presentation library (V9BackendCreate or V9BackendDestroy missing)";
    destroy_ = nullptr;
    return false;
  }
  backend_ = create(argc, argv);
  if (!backend_) {
    error = "the presentation of " + library + " cannot start";
    return false;
  }
  return true;
}

bool LoadOutsidePainters(const std::string& folder, const std::string& presentation, std::string& error) {
  const std::string library = win::PathJoin(folder, "libv9ocx_" + presentation + ".so");
  // Having no painters library is a normal case, so `error` stays untouched.
  if (!win::FileExists(library)) return true;
  // Stays loaded for the process: the presentation keeps its painters.
  void* handle = ::dlopen(win::ToFsPath(library).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = ::dlerror();
    error = e ? e : "cannot load " + library;
    return false;
  }
  using RegisterFn = void (*)();
  auto reg = reinterpret_cast<RegisterFn>(::dlsym(handle, "V9RegisterOutsidePainters"));
  if (!reg) {
    error = library + " has no V9RegisterOutsidePainters";
    return false;
  }
  reg();
  return true;
}

std::string ChoosePresentation(const std::string& asked, const std::string& folder) {
  // An asked name is not checked here; Load reports a missing file.
  if (!asked.empty()) return asked;
  // Windows need a display (or a Qt platform named for them); without one the shell runs headless.
  bool display = false;
  // A variable set to an empty string counts as unset, so DISPLAY="" alone still gives headless.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) display = true;
  if (display && win::FileExists(PresentationLibrary(folder, kDefaultPresentation))) return kDefaultPresentation;
  return kHeadless;
}

}  // namespace motiq
