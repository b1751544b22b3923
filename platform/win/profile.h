#pragma once
// Private-profile (INI) files with the semantics the system relies on:
// sections and keys compared without regard to case, defaults for a missing
// file, section or key, whole-section reads, values kept as CP932 bytes.
//
// A write keeps every other line and comment of the file as it was, goes
// through a temporary file and a rename (a crash never leaves half a file), and
// is serialised with other writers of the same file, also in other processes.
#include <memory>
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

// A file read once for many values: what GetProfileString and GetProfileInt
// give, from the file as it was when the snapshot was taken.
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(std::string_view file);
  ~ProfileSnapshot();
  ProfileSnapshot(const ProfileSnapshot&) = delete;
  ProfileSnapshot& operator=(const ProfileSnapshot&) = delete;
  std::string String(std::string_view section, std::string_view key, std::string_view def = {}) const;
  int Int(std::string_view section, std::string_view key, int def) const;

 private:
  struct Content;
  std::unique_ptr<Content> content_;
};

// Sets `key` in `section` (created when missing). A missing `value` deletes the key.
bool WriteProfileString(std::string_view file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value);
// One key of a write of several.
struct ProfileEntry {
  std::string section, key;
  std::optional<std::string> value;  // missing: the key is deleted
};
// The keys in their order, written at once: the file that a WriteProfileString
// of each in turn would leave. Nothing is written when any entry is refused.
bool WriteProfileStrings(std::string_view file, const std::vector<ProfileEntry>& entries);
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
