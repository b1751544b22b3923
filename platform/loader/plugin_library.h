#pragma once
// The series plug-in as a loaded library: found in the program folder, its
// entry checked against the interfaces this shell was built with.
#include <string>

#include "platform/loader/motiqif.h"

namespace motiq {

constexpr const char* kPluginFile = "libV9_Bench.so";

class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();  // unloads
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // Loads the library (its static objects are built now) and checks its
  // exports; false with a reason a person can act on.
  bool Load(const std::string& path, std::string& error);
  const IF::PluginExports& Exports() const { return *exports_; }
  void Unload();

 private:
  void* handle_ = nullptr;
  const IF::PluginExports* exports_ = nullptr;
};

}  // namespace motiq
