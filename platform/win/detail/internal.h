#pragma once
// Helpers shared by the stand-ins of this folder only; not part of the API.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/codepage.h"

namespace win::internal {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Position of the last folder separator of a CP932 path, or npos. A '\\' byte
// that is the second byte of a double-byte character ("ソ" is 83 5C) is not one.
inline std::size_t LastSeparator(std::string_view path) { return Cp932FindLastOf(path, "\\/"); }

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A file name for the stand-in of the named object `name` (a mutex, a pipe)
// that no name can turn into a path: `prefix`, then every byte outside a small
// safe set written as %XX; a name longer than `max_size` ends in a hash instead.
std::string ObjectFileName(std::string_view prefix, std::string_view name, std::size_t max_size);

// CP932 path to a file-system path without throwing; false when not CP932.
bool TryFsPath(std::string_view cp932_path, std::filesystem::path& out);

}  // namespace win::internal
