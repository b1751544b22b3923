#include "platform/win/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>  // also std::chrono: <chrono> itself cannot be compiled with CP932 literals
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/detail/internal.h"
#include "platform/win/system.h"

extern char** environ;

namespace fs = std::filesystem;

namespace win {

namespace internal {

bool TryFsPath(std::string_view cp932_path, fs::path& out) {
  std::string s(cp932_path);
  // Separators first, on the CP932 bytes: a '\\' inside a double-byte character stays.
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsDbcsLeadByte(c) && i + 1 < s.size()) {
      ++i;
      continue;
    }
    if (s[i] == '\\') s[i] = '/';
  }
  std::string utf8;
  if (!TryCp932ToUtf8(s, utf8)) return false;
  out = fs::path(std::move(utf8));
  return true;
}

}  // namespace internal

namespace {

using internal::LastSeparator;
using internal::TryFsPath;

std::mutex g_folder_mutex;
std::string g_program_folder;  // empty: the executable's folder

std::string StripTrailingSeparators(std::string s) {
  while (s.size() > 1 && internal::IsSeparator(s.back())) {
    // A trailing '\\' may be the second byte of a double-byte character.
    std::size_t last = LastSeparator(s);
    if (last != s.size() - 1) break;
    s.pop_back();
  }
  return s;
}

// Environment text (UTF-8 on this platform) as CP932; the bytes as they are when
// they are not UTF-8 that CP932 can hold.
std::string EnvToCp932(const char* value) {
  std::string out;
  if (!TryUtf8ToCp932(value, out)) out = value;
  return out;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// Windows wildcard matching on CP932 characters: '?' is one character (one or
// two bytes), '*' any run; ASCII letters compare without case.
bool MatchAt(std::string_view name, std::size_t n, std::string_view pat, std::size_t p) {
  std::size_t star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star_p = ++p;
      star_n = n;
      continue;
    }
    if (p < pat.size()) {
      std::size_t pl = Cp932CharLength(pat, p), nl = Cp932CharLength(name, n);
      bool same = false;
      if (pl == 1 && pat[p] == '?') {
        same = true;
      } else if (pl == nl) {
        same = pl == 1 ? internal::AsciiLower(pat[p]) == internal::AsciiLower(name[n])
                       : pat.compare(p, 2, name.substr(n, 2)) == 0;
      }
      if (same) {
        p += pl;
        n += nl;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    // Let the last '*' take one more character and try again.
    star_n += Cp932CharLength(name, star_n);
    n = star_n;
    p = star_p;
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool FsOf(std::string_view path, fs::path& out) { return TryFsPath(path, out); }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SyncFolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// Whether `name` is a temporary that OpenTempBeside made for a target named
// `target_name`: ".<target name>." and the six letters or digits of mkostemp.
bool IsTempOf(std::string_view name, std::string_view target_name) {
  if (name.size() != target_name.size() + 8 || name[0] != '.' || name[target_name.size() + 1] != '.') return false;
  if (name.substr(1, target_name.size()) != target_name) return false;
  for (char c : name.substr(target_name.size() + 2))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Removes what writes to `target` left behind when they ended before their
// rename (a process killed midway). A write holds a lock on its temporary
// until the rename, so a temporary that can be locked has no writer left.
void RemoveLeftoverTemps(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string target_name = target.filename().string();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = ::readdir(dir)) {
    if (!IsTempOf(e->d_name, target_name)) continue;
    const fs::path temp = folder / e->d_name;
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened {}, named {};
    // Only our own regular file, and only while the name still is the file locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        opened.st_uid == ::geteuid() && ::lstat(temp.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
      ::unlink(temp.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// A new temporary file beside `target`, for a write that ends in a rename,
// locked until its descriptor is closed: close it only after the rename.
int OpenTempBeside(const fs::path& target, std::string& temp_name) {
  RemoveLeftoverTemps(target);
  // Hidden and beside the target, so that the rename stays within one file system.
  const std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::string name;
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    name = pattern;
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Another writer's clean-up may have taken the new file before it was
    // locked; then take another.
    struct stat st {};
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return -1;
  // The new file takes the mode of the one it replaces, or the usual mode of a new file.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  temp_name = std::move(name);
  return fd;
}

}  // namespace

fs::path ToFsPath(std::string_view cp932_path) {
  fs::path out;
  if (!TryFsPath(cp932_path, out)) throw CodePageError("path is not CP932 text");
  return out;
}

std::string FromFsPath(const fs::path& p) { return Utf8ToCp932(p.string()); }

std::optional<fs::path> TryToFsPath(std::string_view cp932_path) {
  fs::path out;
  if (!TryFsPath(cp932_path, out)) return std::nullopt;
  return out;
}

std::optional<std::string> TryFromFsPath(const fs::path& p) {
  std::string out;
  if (!TryUtf8ToCp932(p.string(), out)) return std::nullopt;
  return out;
}

std::string ExecutablePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return EnvToCp932(exe.c_str());
}

std::string ProgramFolder() {
  {
    std::lock_guard lock(g_folder_mutex);
    if (!g_program_folder.empty()) return g_program_folder;
  }
  static const std::string exe_folder = [] {
    std::string exe = ExecutablePath();
    std::string folder = PathFolder(exe);
    return folder.empty() ? std::string(".") : folder;
  }();
  return exe_folder;
}

void SetProgramFolder(std::string_view cp932_folder) {
  std::lock_guard lock(g_folder_mutex);
  g_program_folder = StripTrailingSeparators(std::string(cp932_folder));
}

std::string PathJoin(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (name.empty()) return std::string(folder);
  std::string out(folder);
  while (!name.empty() && internal::IsSeparator(name.front())) name.remove_prefix(1);
  if (LastSeparator(out) != out.size() - 1) out += '/';
  out += name;
  return out;
}

std::string_view PathFileName(std::string_view path) {
  std::size_t last = LastSeparator(path);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view PathExtension(std::string_view path) {
  std::string_view name = PathFileName(path);
  // '.' is never a trail byte, so a plain search is safe.
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string PathFolder(std::string_view path) {
  std::size_t last = LastSeparator(path);
  if (last == std::string_view::npos) return {};
  if (last == 0) return std::string(path.substr(0, 1));  // the root
  return std::string(path.substr(0, last));
}

bool PathHasExtension(std::string_view path, std::string_view ext) {
  return Cp932EqualsNoCase(PathExtension(path), ext);
}

PathPieces PathSplit(std::string_view path) {
  PathPieces out;
  const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (letter && path.size() >= 2 && path[1] == ':') {
    out.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  std::size_t separator = std::string_view::npos, cut = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsDbcsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (internal::IsSeparator(path[i])) separator = cut = i;
    if (path[i] == ':') cut = i;
  }
  if (separator != std::string_view::npos) out.folder = std::string(path.substr(0, separator + 1));
  out.name = std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
  return out;
}

bool PathMatchesPattern(std::string_view name, std::string_view pattern) {
  // "*.*" matches every name, with or without a dot, as on Windows.
  if (pattern == "*.*") pattern = "*";
  return MatchAt(name, 0, pattern, 0);
}

bool FileExists(std::string_view path) {
  fs::path p;
  std::error_code ec;
  return FsOf(path, p) && fs::is_regular_file(p, ec);
}

bool DirectoryExists(std::string_view path) {
  fs::path p;
  std::error_code ec;
  return FsOf(path, p) && fs::is_directory(p, ec);
}

bool CreateDirectories(std::string_view path) {
  fs::path p;
  if (!FsOf(path, p) || p.empty()) return false;
  std::error_code ec;
  fs::create_directories(p, ec);
  return fs::is_directory(p, ec);
}

bool DeleteFile(std::string_view path) {
  fs::path p;
  if (!FsOf(path, p)) return false;
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(p.c_str()) == 0;
}

bool DeleteFolderTree(std::string_view path) {
  fs::path p;
  if (!FsOf(path, p) || p.empty()) return false;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(p, ec))) return false;
  fs::remove_all(p, ec);
  return !ec && !fs::exists(fs::symlink_status(p, ec));
}

bool CopyFile(std::string_view from, std::string_view to, bool fail_if_exists) {
  fs::path src, dst;
  if (!FsOf(from, src) || !FsOf(to, dst)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(src, ec)) return false;
  if (fail_if_exists && fs::exists(dst, ec)) return false;
  // Through a temporary file and a rename, so a failed copy never leaves half a target.
  std::string temp;
  int fd = OpenTempBeside(dst, temp);
  if (fd < 0) return false;
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = in >= 0;
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = WriteAll(fd, buf, static_cast<std::size_t>(n));
  }
  if (in >= 0) ::close(in);
  if (ok) ok = ::fsync(fd) == 0;
  if (ok && fail_if_exists) {
    // link() refuses an existing target, so a racing creator is not overwritten.
    ok = ::link(temp.c_str(), dst.c_str()) == 0;
    ::unlink(temp.c_str());
  } else if (ok) {
    ok = ::rename(temp.c_str(), dst.c_str()) == 0;
  }
  if (!ok) ::unlink(temp.c_str());
  // Closed, and so unlocked, only now (fsync has reported any write error).
  ::close(fd);
  if (ok) SyncFolderOf(dst);
  return ok;
}

bool MoveFileReplace(std::string_view from, std::string_view to) {
  fs::path src, dst;
  if (!FsOf(from, src) || !FsOf(to, dst)) return false;
  if (::rename(src.c_str(), dst.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another file system: copy, then remove the source.
  if (!CopyFile(from, to, false)) return false;
  return ::unlink(src.c_str()) == 0;
}

std::optional<fs::file_time_type> LastWriteTime(std::string_view path) {
  fs::path p;
  if (!FsOf(path, p)) return std::nullopt;
  std::error_code ec;
  auto t = fs::last_write_time(p, ec);
  if (ec) return std::nullopt;
  return t;
}

std::optional<fs::file_time_type> LastWriteTime(std::FILE* file) {
  struct stat st {};
  if (file == nullptr || ::fstat(::fileno(file), &st) != 0) return std::nullopt;
  // As the standard library makes the time of a path's status: a second
  // count past the system clock's range is an error.
  using namespace std::chrono;
  const seconds s{st.st_mtim.tv_sec};
  if (s >= floor<seconds>(system_clock::duration::max())) return std::nullopt;
  return fs::file_time_type::clock::from_sys(system_clock::time_point{s + nanoseconds{st.st_mtim.tv_nsec}});
}

std::vector<std::string> ListFolder(std::string_view folder, std::string_view pattern) {
  std::vector<std::string> names;
  fs::path p;
  if (!FsOf(folder.empty() ? std::string_view(".") : folder, p)) return names;
  DIR* dir = ::opendir(p.c_str());
  if (!dir) return names;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string name;
    if (!TryUtf8ToCp932(e->d_name, name)) continue;  // a name the system could not spell
    if (PathMatchesPattern(name, pattern)) names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::FILE* OpenFile(std::string_view path, const char* mode) {
  fs::path p;
  if (!FsOf(path, p)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string m;
  for (const char* c = mode; *c; ++c)
    if (*c != 't') m += *c;
  m += 'e';  // close on exec: started programs inherit no open files
  return std::fopen(p.c_str(), m.c_str());
}

bool WriteFileAtomic(std::string_view path, std::string_view bytes) {
  fs::path p;
  if (!FsOf(path, p)) return false;
  std::string temp;
  int fd = OpenTempBeside(p, temp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  if (ok) ok = ::rename(temp.c_str(), p.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  // Closed, and so unlocked, only now (fsync has reported any write error).
  ::close(fd);
  if (!ok) return false;
  SyncFolderOf(p);
  return true;
}

bool ReadFile(std::string_view path, std::string& out) {
  fs::path p;
  if (!FsOf(path, p)) return false;
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out = std::move(data);
  return true;
}

std::string TempFileName(std::string_view folder, std::string_view prefix) {
  static std::atomic<unsigned> counter{static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 8))};
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    unsigned unique = (counter.fetch_add(1) & 0xFFFF);
    if (unique == 0) continue;  // as on Windows, never 0000
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unique);
    std::string name = PathJoin(folder, std::string(prefix) + hex + ".TMP");
    fs::path p;
    if (!FsOf(name, p)) return {};
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return StripTrailingSeparators(EnvToCp932(tmp && *tmp ? tmp : "/tmp"));
}

std::string AppDataFolder() {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  if (cfg && *cfg == '/') return StripTrailingSeparators(EnvToCp932(cfg));
  return StripTrailingSeparators(EnvToCp932((HomeFolder() + "/.config").c_str()));
}

std::string UserDataFolder() {
  const std::string home = HomeFolder();
  std::string documents;
  std::string dirs;
  // The file is the desktop's, in UTF-8 like the file system.
  if (ReadFile(AppDataFolder() + "/user-dirs.dirs", dirs)) {
    std::size_t at = 0;
    while (at < dirs.size()) {
      std::size_t end = dirs.find('\n', at);
      if (end == std::string::npos) end = dirs.size();
      std::string_view line(dirs.data() + at, end - at);
      at = end + 1;
      constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
      if (line.substr(0, kKey.size()) != kKey || line.size() < kKey.size() + 1 || line.back() != '"') continue;
      std::string value(line.substr(kKey.size(), line.size() - kKey.size() - 1));
      if (value.rfind("$HOME/", 0) == 0) value = home + value.substr(5);
      if (!value.empty() && value[0] == '/') documents = value;
    }
  }
  std::error_code ec;
  if (!documents.empty() && std::filesystem::is_directory(documents, ec)) {
    std::string cp932;
    if (TryUtf8ToCp932(documents, cp932)) return StripTrailingSeparators(cp932);
  }
  return StripTrailingSeparators(EnvToCp932(home.c_str()));
}

std::string ExpandEnvironmentStrings(std::string_view text) {
  // Windows names are not case-sensitive: an exact match first, then any case.
  auto lookup = [](const std::string& name) -> std::optional<std::string> {
    if (const char* v = std::getenv(name.c_str())) return EnvToCp932(v);
    for (char** e = environ; e && *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq && Cp932EqualsNoCase(std::string_view(*e, eq - *e), name)) return EnvToCp932(eq + 1);
    }
    if (Cp932EqualsNoCase(name, "TEMP") || Cp932EqualsNoCase(name, "TMP")) return TempFolder();
    // No folder shared by all users is writable here; the user's own stands in.
    if (Cp932EqualsNoCase(name, "APPDATA") || Cp932EqualsNoCase(name, "ALLUSERSPROFILE") ||
        Cp932EqualsNoCase(name, "PROGRAMDATA"))
      return AppDataFolder();
    return std::nullopt;
  };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsDbcsLeadByte(c) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '%') {
      std::size_t end = text.find('%', i + 1);  // '%' is never a trail byte
      if (end != std::string_view::npos && end > i + 1) {
        std::string name(text.substr(i + 1, end - i - 1));
        if (auto v = lookup(name)) {
          out += *v;
          i = end + 1;
          continue;
        }
      }
    }
    out += static_cast<char>(c);
    ++i;
  }
  return out;
}

std::string LongPathName(std::string_view path) {
  fs::path p;
  if (!FsOf(path, p)) return std::string(path);
  std::error_code ec;
  fs::path canon = fs::canonical(p, ec);
  if (ec) return std::string(path);
  std::string out;
  if (!TryUtf8ToCp932(canon.string(), out)) return std::string(path);
  return out;
}

namespace {

// Why a runtime folder cannot be taken; "" when it can. Only a folder of our
// own that only we may enter will do: another user could otherwise hold our
// mutexes or stand in for our pipes.
std::string RuntimeFolderFault(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return "it cannot be made";
  if (!S_ISDIR(st.st_mode)) return "it is no folder";
  if (st.st_uid != ::getuid()) return "it belongs to user " + std::to_string(st.st_uid);
  if ((st.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("its mode is ") + mode + ", not 0700";
  }
  return {};
}

// Makes the folder (mode 0700, with missing parents when `parents`) when it is
// not there; why it cannot be taken, or "".
std::string MakeRuntimeFolder(const std::string& folder, bool parents) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT && parents) {
    std::error_code ec;
    fs::create_directories(fs::path(folder).parent_path(), ec);
    ::mkdir(folder.c_str(), 0700);
  }
  return RuntimeFolderFault(folder);
}

// Says once per folder why it was refused, on the debug output.
void SayRefused(const std::string& folder, const std::string& fault, const std::string& instead) {
  static std::mutex mu;
  static std::vector<std::string> said;
  std::lock_guard lock(mu);
  if (std::find(said.begin(), said.end(), folder) != said.end()) return;
  said.push_back(folder);
  OutputDebugString("The runtime folder " + EnvToCp932(folder.c_str()) + " is not used: " + fault +
                    (instead.empty() ? std::string(". No folder is left for named objects and pipes.")
                                     : ". " + EnvToCp932(instead.c_str()) + " is used instead."));
}

}  // namespace

std::string RuntimeFolder() {
  auto trimmed = [](std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  };
  // An explicit folder is that folder or none.
  if (const char* over = std::getenv("V9_RUNTIME_DIR"); over && *over) {
    const std::string folder = trimmed(over);
    const std::string fault = MakeRuntimeFolder(folder, true);
    if (fault.empty()) return EnvToCp932(folder.c_str());
    SayRefused(folder, fault, "");
    return {};
  }
  std::string folder;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/')
    folder = trimmed(std::string(xdg) + "/v9");
  else
    folder = "/tmp/v9-" + std::to_string(::getuid());
  const std::string fault = MakeRuntimeFolder(folder, false);
  if (fault.empty()) return EnvToCp932(folder.c_str());
  // Someone else's folder, or one others may enter: a private one in the home folder.
  const std::string home = trimmed(HomeFolder() + "/.v9-runtime");
  const std::string home_fault = MakeRuntimeFolder(home, false);
  SayRefused(folder, fault, home_fault.empty() ? home : "");
  if (!home_fault.empty()) {
    SayRefused(home, home_fault, "");
    return {};
  }
  return EnvToCp932(home.c_str());
}

}  // namespace win
