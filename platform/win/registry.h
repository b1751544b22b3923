#pragma once
// The registry stand-in: a file-backed store of keys and string values in the
// program folder ("REGISTRY.INI": one section per key path, compared without
// regard to case; the value name "@" is the key's default value). The build
// writes the keys the system reads.
#include <optional>
#include <string>
#include <string_view>

namespace win {

constexpr const char* kRegistryFile = "REGISTRY.INI";

// The installer's product code: the uninstall key
// "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\<code>" holds "DisplayVersion".
// The default of the product-code setting; the build writes that key.
constexpr const char* kDefaultProductCode = "{5E8A2C41-7B93-4D06-A1F5-3C9D8E2B7A60}";

// `key` as "HKEY_LOCAL_MACHINE\SOFTWARE\..." or "SOFTWARE\..." (root names are
// ignored, either separator); an empty value name or "@" is the default value.
// Value names are compared without regard to case; nullopt when key or value is missing.
std::optional<std::string> RegistryReadString(std::string_view key, std::string_view value_name);
// Creates the key when missing. The store lives in ProgramFolder().
bool RegistryWriteString(std::string_view key, std::string_view value_name, std::string_view value);

}  // namespace win
