#pragma once
// Paths as the system sees them: CP932 strings in which either '\\' or '/'
// separates folders. They become file-system paths only here.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

constexpr std::size_t kMaxPath = 260;  // MAX_PATH of the original, counted in bytes

// CP932 path (either separator) to a file-system path (UTF-8, '/').
// Throws CodePageError when the path is not valid CP932.
std::filesystem::path ToFsPath(std::string_view cp932_path);
// File-system path back to a CP932 path with '/' separators. Throws
// CodePageError when a name cannot be spelled in CP932.
std::string FromFsPath(const std::filesystem::path& p);
// The same conversions for a caller that handles the failure itself: nothing
// where the throwing forms throw CodePageError (and only there).
std::optional<std::filesystem::path> TryToFsPath(std::string_view cp932_path);
std::optional<std::string> TryFromFsPath(const std::filesystem::path& p);

// The program folder: the folder of the running executable, without a
// trailing separator. Tests and the loader may point it elsewhere.
std::string ProgramFolder();
void SetProgramFolder(std::string_view cp932_folder);  // empty: back to the executable's folder
std::string ExecutablePath();

// Path pieces, accepting both separators.
std::string PathJoin(std::string_view folder, std::string_view name);
std::string_view PathFileName(std::string_view path);       // after the last separator
std::string_view PathExtension(std::string_view path);      // ".ext" of the file name, or ""
std::string PathFolder(std::string_view path);              // before the last separator
bool PathHasExtension(std::string_view path, std::string_view ext);  // case-insensitive, ext with dot

// A path in the pieces that titles and identity texts show, cut on character
// boundaries (a '\\' that is the second byte of a double-byte character is
// no separator): the drive (a letter and a colon, else empty), the folder
// after it up to and with its last separator, and the name after the last
// separator or colon.
struct PathPieces {
  std::string drive;
  std::string folder;
  std::string name;
};
PathPieces PathSplit(std::string_view path);

bool FileExists(std::string_view path);       // a regular file
bool DirectoryExists(std::string_view path);  // a folder
bool CreateDirectories(std::string_view path);  // with missing parents; true when it exists afterwards
bool DeleteFile(std::string_view path);  // a file, never a folder
// Deletes a folder with everything in it (symbolic links are removed, never
// followed); true when nothing of it is left.
bool DeleteFolderTree(std::string_view path);
bool CopyFile(std::string_view from, std::string_view to, bool fail_if_exists);
bool MoveFileReplace(std::string_view from, std::string_view to);  // atomic within one file system
std::optional<std::filesystem::file_time_type> LastWriteTime(std::string_view path);
// The same of an open file, without looking its path up again.
std::optional<std::filesystem::file_time_type> LastWriteTime(std::FILE* file);

// Names in `folder` that match a pattern with '*' and '?', compared without
// regard to case, as a Windows directory listing would; sorted.
std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern);
// The match ListFolder uses: '?' is one character (one or two bytes), '*' any
// run, ASCII letters without regard to case; "*.*" matches every name.
bool PathMatchesPattern(std::string_view name, std::string_view pattern);

// fopen with a CP932 path; mode as for fopen ("t" is accepted and ignored).
std::FILE* OpenFile(std::string_view path, const char* mode);

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename, so a failure leaves the previous file as it was.
bool WriteFileAtomic(std::string_view path, std::string_view bytes);
// Whole file into `out`; false when it cannot be read.
bool ReadFile(std::string_view path, std::string& out);

// A new unique file name "<prefix>XXXX.TMP" in `folder`, created empty; "" on failure.
std::string TempFileName(std::string_view folder, std::string_view prefix);
// The user's temporary folder ($TMPDIR or /tmp).
std::string TempFolder();
// The per-user roaming application-data folder ($XDG_CONFIG_HOME or ~/.config).
std::string AppDataFolder();
// The user's own data folder, where a file dialog opens when nothing else
// names a folder: the desktop's documents folder (XDG_DOCUMENTS_DIR of
// "user-dirs.dirs" in AppDataFolder(), "$HOME/..." or absolute) when it
// exists, else the home folder.
std::string UserDataFolder();
// Expands "%NAME%" from the environment (names without regard to case); "%TEMP%"
// and "%TMP%" map to TempFolder(), "%APPDATA%", "%ALLUSERSPROFILE%" and
// "%PROGRAMDATA%" to AppDataFolder() when unset. Unknown names stay as written.
std::string ExpandEnvironmentStrings(std::string_view text);
// The canonical form of an existing path; the path itself when it does not exist.
std::string LongPathName(std::string_view path);

// Per-user folder for the stand-ins of named kernel objects (mutexes, pipes),
// created with mode 0700: "$XDG_RUNTIME_DIR/v9", or "/tmp/v9-<uid>" without
// XDG_RUNTIME_DIR. Only a folder the user owns with mode 0700 is taken; another
// is refused, said on the debug output (once per folder), and the private
// folder "~/.v9-runtime" is taken instead. V9_RUNTIME_DIR names the folder
// outright: that one or none. "" when no folder can be taken.
std::string RuntimeFolder();

}  // namespace win
