/*
 * Stores registry strings in an INI file: a key path becomes a section name and a value name
 * becomes a key in it. Reading and writing both go through Section and ValueName, so a change to
 * either mapping hides values already stored.
 */
#include "platform/win/registry.h"

#include "platform/win/codepage.h"
#include "platform/win/detail/internal.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace win {
namespace {

// "HKEY_LOCAL_MACHINE\SOFTWARE\A\\B\" -> "SOFTWARE\A\B": the root is dropped (the
// store has one tree), separators become single '\\'.
std::string Section(std::string_view key) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < key.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    // The second byte of a CP932 character may be 0x5C, the backslash, so both bytes are copied
    // unexamined.
    if (IsDbcsLeadByte(c) && i + 1 < key.size()) {
      part.append(key.substr(i, 2));
      ++i;
      continue;
    }
    if (internal::IsSeparator(key[i])) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
      continue;
    }
    part += key[i];
  }
  if (!part.empty()) parts.push_back(std::move(part));
  if (!parts.empty()) {
    const std::string root = Cp932ToUpper(parts.front());
    // Only the first part can be a root. A key that is a root alone yields "", which both callers
    // refuse.
    if (root.rfind("HKEY_", 0) == 0 || root == "HKLM" || root == "HKCU" || root == "HKCR" || root == "HKU")
      parts.erase(parts.begin());
  }
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

std::string ValueName(std::string_view name) { return name.empty() ? std::string("@") : std::string(name); }

std::string StoreFile() { return PathJoin(ProgramFolder(), kRegistryFile); }

}  // namespace

std::optional<std::string> RegistryReadString(std::string_view key, std::string_view value_name) {
  const std::string section = Section(key);
  if (section.empty()) return std::nullopt;
  // Walking the section tells a missing value from an empty one and keeps enclosing quotes, which
  // GetProfileString would strip.
  for (const auto& [name, value] : GetProfileSection(StoreFile(), section))
    if (Cp932EqualsNoCase(name, ValueName(value_name))) return value;
  return std::nullopt;
}

bool RegistryWriteString(std::string_view key, std::string_view value_name, std::string_view value) {
  const std::string section = Section(key);
  if (section.empty()) return false;
  return WriteProfileString(StoreFile(), section, ValueName(value_name), value);
}

}  // namespace win
