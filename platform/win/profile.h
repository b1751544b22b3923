#pragma once
// Private-profile (INI) files with the semantics the system relies on:
// sections and keys compared without regard to case, defaults for a missing
// file, section or key, whole-section reads, values kept as CP932 bytes.
//
// A write keeps every other line and comment of the file as it was, goes
// through a temporary file and a rename (a crash never leaves half a file), and
// is serialised with other writers of the same file, also in other processes.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// Value of `key` in `section`, trimmed of blanks and of one pair of enclosing
// quotes ('...' or "..."); `def` (trimmed) when missing.
std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view def = {});
// Integer value: leading decimal digits (with sign) as GetPrivateProfileInt reads them;
// `def` when the key is missing or empty; 0 when it does not start with a number.
int GetProfileInt(std::string_view file, std::string_view section, std::string_view key, int def);

// Sets `key` in `section` (created when missing). A missing `value` deletes the key.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value);
bool WriteProfileInt(std::string_view file, std::string_view section, std::string_view key, int value);
// Deletes the whole section.
bool DeleteProfileSection(std::string_view file, std::string_view section);

// Every "key=value" of a section in file order (empty when missing), trimmed,
// quotes kept; comment lines (';') and lines without '=' are not entries.
std::vector<std::pair<std::string, std::string>> GetProfileSection(std::string_view file,
                                                                   std::string_view section);
// Replaces the whole content of a section.
bool WriteProfileSection(std::string_view file, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries);
std::vector<std::string> GetProfileSectionNames(std::string_view file);

}  // namespace win
