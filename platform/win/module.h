#pragma once
// Loadable modules (shared objects) and the resources of resource modules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/resource.h"

namespace win {

// A loaded module; 0 is no module. Handles are small numbers, never pointers.
using ModuleHandle = std::uintptr_t;

// dlopen of a CP932 path. 0 on failure; LastModuleError() tells why.
ModuleHandle LoadModule(std::string_view path);
void FreeModule(ModuleHandle module);
void* ModuleSymbol(ModuleHandle module, const char* name);
std::string LastModuleError();

// The resource table of a resource module; nullptr when the module is not one
// (no entry, wrong magic or version).
const ResModule* ModuleResources(ModuleHandle module);

// Resources by number; nullptr / nullopt when absent.
std::optional<std::string> LoadString(ModuleHandle module, std::int32_t id);
const ResDialog* FindDialog(ModuleHandle module, std::int32_t id);
const ResMenu* FindMenu(ModuleHandle module, std::int32_t id);
const ResBitmap* FindBitmap(ModuleHandle module, std::int32_t id);
const ResBinary* FindBinary(ModuleHandle module, std::int32_t id, std::string_view kind);
// A bitmap by name (ASCII case ignored); nullptr when absent, when the entry's
// sizes and pixels do not agree, or in a version 1 module.
const ResNamedBitmap* FindNamedBitmap(ModuleHandle module, std::string_view name);
// The same in a table (the module's, or one a program or test builds).
const ResNamedBitmap* FindNamedBitmapIn(const ResModule* table, std::string_view name);

}  // namespace win
