#pragma once
// Where the shell chooses its presentation.
//
// A presentation other than the built-in headless one is a shared library in
// the program folder named libv9fw_<name>.so (the Qt presentation:
// libv9fw_qt.so) that exports, with C linkage,
//   fw::Backend* V9BackendCreate(int* argc, char** argv);  // null: cannot start (no display...)
//   void V9BackendDestroy(fw::Backend* backend);
// The shell installs the backend with fw::SetBackend before it loads the
// plug-in and removes it after everything else has gone. The backend's
// WaitForWork is where the shell's loop waits, so it runs the toolkit's events.
#include <memory>
#include <string>

#include "platform/fw/backend.h"

namespace motiq {

constexpr const char* kDefaultPresentation = "qt";
constexpr const char* kHeadless = "headless";

// The library file of a presentation: <folder>/libv9fw_<name>.so.
std::string PresentationLibrary(const std::string& folder, const std::string& name);

// A presentation from its library; `error` tells why there is none.
class LoadedBackend {
 public:
  LoadedBackend() = default;
  ~LoadedBackend();
  LoadedBackend(const LoadedBackend&) = delete;
  LoadedBackend& operator=(const LoadedBackend&) = delete;

  bool Load(const std::string& library, int* argc, char** argv, std::string& error);
  fw::Backend* Get() const { return backend_; }

 private:
  void* handle_ = nullptr;
  fw::Backend* backend_ = nullptr;
  void (*destroy_)(fw::Backend*) = nullptr;
};

// The presentation to use: `asked` when given ("headless" or a library name),
// else the default presentation when its library exists, else headless.
std::string ChoosePresentation(const std::string& asked, const std::string& folder);

// The outside controls' painters for a presentation: <folder>/libv9ocx_<name>.so,
// which exports, with C linkage, void V9RegisterOutsidePainters(). Loaded once
// the presentation is installed; without the library the controls draw
// through the model. False with `error` when the library is there but unusable.
bool LoadOutsidePainters(const std::string& folder, const std::string& presentation, std::string& error);

}  // namespace motiq
