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

// `key` as "HKEY_LOCAL_MACHINE\SOFTWARE\..." or "SOFTWARE\..." (root names are
// ignored); an empty value name reads the default value.
std::optional<std::string> RegistryReadString(std::string_view key, std::string_view value_name);
bool RegistryWriteString(std::string_view key, std::string_view value_name, std::string_view value);

}  // namespace win
