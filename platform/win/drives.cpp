/*
 * Presents the file system as one fixed drive rooted at "/" and lists the folders on it. Both
 * listings run through one walker, which converts the path, reads the entries and turns each name
 * into CP932. A callback decides whether the walk goes on, so one caller collects and sorts
 * everything while the other stops at its first match.
 */
#include "platform/win/drives.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/win/codepage.h"
#include "platform/win/detail/internal.h"
#include "platform/win/paths.h"

namespace win {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool NamesLetterDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Walks the entries of a folder as the file system reports them, each with
// whether it is a folder (a link counts as what it points to), until `fn`
// answers false.
template <class Fn>
void WalkFolder(std::string_view folder, Fn fn) {
  // Without this, "C:\x" would become the relative path "C:/x" and be looked up under the current
  // folder.
  if (!PathOnDrive(folder)) return;
  std::filesystem::path p;
  // The root drive's prefix is "", so an empty folder means the root, not the current folder.
  if (!internal::TryFsPath(folder.empty() ? std::string_view("/") : folder, p)) return;
  DIR* dir = ::opendir(p.c_str());
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    bool is_folder = e->d_type == DT_DIR;
    // Some file systems report no type, and a link reports only itself; fstatat with flags 0
    // follows it. A dangling link fails there and counts as a file.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      is_folder = ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    std::string name;
    if (!TryUtf8ToCp932(e->d_name, name)) continue;  // a name the system could not spell
    if (!fn(std::move(name), is_folder)) break;
  }
  ::closedir(dir);
}

}  // namespace

std::vector<LogicalDrive> GetLogicalDrives() { return {{"/", ""}}; }

unsigned GetDriveType(std::string_view root) {
  // "X:" already fails on its length; a lone "X" fails the separator test below.
  if (root.size() > 1) return DRIVE_NO_ROOT_DIR;
  if (!root.empty() && !IsSeparator(root[0])) return DRIVE_NO_ROOT_DIR;
  return DirectoryExists("/") ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

bool PathOnDrive(std::string_view path) { return !NamesLetterDrive(path); }

std::vector<FolderEntry> ListFolderEntries(std::string_view folder) {
  std::vector<FolderEntry> entries;
  WalkFolder(folder, [&](std::string name, bool is_folder) {
    entries.push_back({std::move(name), is_folder});
    return true;
  });
  // Compares bytes, so "B" (42) comes before "a" (61).
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::string FirstSubfolder(std::string_view folder) {
  std::string found;
  WalkFolder(folder, [&](std::string name, bool is_folder) {
    if (!is_folder || name[0] == '.') return true;
    found = std::move(name);
    return false;
  });
  return found;
}

}  // namespace win
