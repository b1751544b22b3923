#include "platform/win/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "platform/win/codepage.h"
#include "platform/win/detail/internal.h"
#include "platform/win/paths.h"

extern char** environ;

namespace win {
namespace {

std::string_view WithoutExe(std::string_view name) {
  if (name.size() >= 4 && Cp932EqualsNoCase(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  return name;
}

// The bytes of a file-system name compared with a CP932 name: as CP932 when the
// name can be spelled so, else not at all.
bool FsNameToCp932(const std::string& fs_name, std::string& out) { return TryUtf8ToCp932(fs_name, out); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Cp932EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string ProgramFileFor(std::string_view folder, std::string_view exe_name) {
  return PathJoin(folder, WithoutExe(exe_name));
}

bool StartProgram(std::string_view folder, std::string_view exe_name, const std::vector<std::string>& environment) {
  std::filesystem::path dir, program;
  if (!internal::TryFsPath(folder.empty() ? std::string_view(".") : folder, dir) ||
      !internal::TryFsPath(ProgramFileFor(folder, exe_name), program))
    return false;
  if (::access(program.c_str(), X_OK) != 0) return false;
  // Everything the children need is ready before fork: between fork and exec
  // only async-signal-safe calls are allowed in a threaded program.
  const std::string dir_s = dir.string(), program_s = program.string();
  char* argv[] = {const_cast<char*>(program_s.c_str()), nullptr};
  std::vector<char*> envp;
  auto replaced = [&](const char* entry) {
    for (const std::string& e : environment) {
      const std::size_t eq = e.find('=');
      if (eq != std::string::npos && std::strncmp(entry, e.c_str(), eq + 1) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; e && *e; ++e)
    if (!replaced(*e)) envp.push_back(*e);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const long max_fd = ::sysconf(_SC_OPEN_MAX);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process makes the program an orphan of its own session, so
    // nobody has to wait for it and it outlives us.
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    // As a program started without inherited handles: no descriptor beyond the
    // standard three survives the exec (a lock file of ours held open by the
    // program would keep our named mutexes locked), and signals start as usual.
    if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
      for (long fd = 3; fd < max_fd; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    int err = 0;
    if (::chdir(dir_s.c_str()) != 0) {
      err = errno;
    } else {
      ::execve(program_s.c_str(), argv, envp.data());
      err = errno;
    }
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The report pipe closes on exec (success) or carries the error of a failed start.
  int err = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

bool IsProcessRunning(std::string_view exe_name) {
  const std::string_view want = WithoutExe(PathFileName(exe_name));
  if (want.empty()) return false;
  const uid_t uid = ::getuid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    dirent* e = ::readdir(proc);
    if (!e) break;
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != uid) continue;
    std::string name;
    char link[4096];
    ssize_t n = ::readlink((base + "/exe").c_str(), link, sizeof link - 1);
    if (n > 0) {
      std::string path(link, static_cast<std::size_t>(n));
      const std::string deleted = " (deleted)";  // a program replaced while running
      if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
      name = std::filesystem::path(path).filename().string();
    } else if (std::FILE* f = std::fopen((base + "/comm").c_str(), "re")) {
      char comm[64] = {};
      if (std::fgets(comm, sizeof comm, f)) name = comm;
      std::fclose(f);
      if (!name.empty() && name.back() == '\n') name.pop_back();
    }
    std::string cp932;
    if (!name.empty() && FsNameToCp932(name, cp932)) found = Cp932EqualsNoCase(WithoutExe(cp932), want);
  }
  ::closedir(proc);
  return found;
}

std::optional<std::string> LoadedModulePath(std::string_view module_stem) {
  struct Search {
    std::string stem;
    std::optional<std::string> path;
  } search{std::string(WithoutExe(module_stem)), std::nullopt};
  if (search.stem.empty()) return std::nullopt;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.empty()) {  // the program itself
          char exe[4096];
          ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
          if (n <= 0) return 0;
          path.assign(exe, static_cast<std::size_t>(n));
        }
        // A module opened by a relative name is reported with its full path.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
          path = real;
          std::free(real);
        }
        std::string cp932;
        if (!FsNameToCp932(path, cp932)) return 0;
        std::string_view file = PathFileName(cp932);
        // "V9_Bench" is also the shared object "libV9_Bench.so".
        if (StartsWithNoCase(file, s->stem) ||
            (StartsWithNoCase(file, "lib") && StartsWithNoCase(file.substr(3), s->stem))) {
          s->path = cp932;
          return 1;
        }
        return 0;
      },
      &search);
  return search.path;
}

namespace {

// Above the highest process id the kernel hands out (2^22).
constexpr int kFirstStandInPid = 0x40000000;

struct StandIns {
  std::mutex mu;
  std::map<int, std::vector<StandInModule>> processes;
  int next = kFirstStandInPid;
};
StandIns& TheStandIns() {
  static StandIns s;
  return s;
}

// A /proc link or mapping path without the mark of a replaced file.
std::string WithoutDeleted(std::string path) {
  const std::string deleted = " (deleted)";
  if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
    path.resize(path.size() - deleted.size());
  return path;
}

}  // namespace

std::vector<int> EnumProcesses(std::size_t max_count) {
  std::vector<int> ids;
  if (DIR* proc = ::opendir("/proc")) {
    while (ids.size() < max_count) {
      dirent* e = ::readdir(proc);
      if (!e) break;
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (end == e->d_name || *end != '\0' || pid <= 0) continue;
      ids.push_back(static_cast<int>(pid));
    }
    ::closedir(proc);
  }
  StandIns& s = TheStandIns();
  std::lock_guard lock(s.mu);
  for (const auto& [pid, modules] : s.processes) {
    if (ids.size() >= max_count) break;
    ids.push_back(pid);
  }
  return ids;
}

std::vector<std::string> EnumProcessModules(int pid, std::size_t max_count) {
  std::vector<std::string> modules;
  if (max_count == 0) return modules;
  if (pid >= kFirstStandInPid) {
    StandIns& s = TheStandIns();
    std::lock_guard lock(s.mu);
    const auto it = s.processes.find(pid);
    if (it == s.processes.end()) return modules;
    for (const StandInModule& m : it->second) {
      if (modules.size() >= max_count) break;
      modules.push_back(m.path);
    }
    return modules;
  }
  const std::string base = "/proc/" + std::to_string(pid);
  char link[4096];
  const ssize_t n = ::readlink((base + "/exe").c_str(), link, sizeof link - 1);
  if (n <= 0) return modules;  // gone, a kernel thread, or not ours to query
  std::string cp932;
  std::set<std::string> seen;
  const std::string exe = WithoutDeleted(std::string(link, static_cast<std::size_t>(n)));
  if (!FsNameToCp932(exe, cp932)) cp932 = exe;
  modules.push_back(cp932);
  seen.insert(exe);
  std::ifstream maps(base + "/maps");
  std::string line;
  while (modules.size() < max_count && std::getline(maps, line)) {
    // address perms offset dev inode path
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = WithoutDeleted(line.substr(slash));
    if (!seen.insert(path).second) continue;
    modules.push_back(FsNameToCp932(path, cp932) ? cp932 : path);
  }
  return modules;
}

bool ModuleNameIs(std::string_view module_path, std::string_view name) {
  const std::string_view file = WithoutExe(PathFileName(module_path));
  const std::string_view want = WithoutExe(name);
  return !want.empty() && Cp932EqualsNoCase(file, want);
}

std::optional<std::string> GetFileVersionValue(std::string_view module_path, std::string_view query) {
  StandIns& s = TheStandIns();
  std::lock_guard lock(s.mu);
  for (const auto& [pid, modules] : s.processes)
    for (const StandInModule& m : modules) {
      if (m.path != module_path) continue;
      for (const auto& [key, value] : m.version_values)
        if (Cp932EqualsNoCase(key, query)) return value;
      return std::nullopt;
    }
  return std::nullopt;
}

int RegisterStandInProcess(std::vector<StandInModule> modules) {
  StandIns& s = TheStandIns();
  std::lock_guard lock(s.mu);
  const int pid = s.next++;
  s.processes[pid] = std::move(modules);
  return pid;
}

void UnregisterStandInProcess(int pid) {
  StandIns& s = TheStandIns();
  std::lock_guard lock(s.mu);
  s.processes.erase(pid);
}

std::string CurrentUserName() {
  std::string name;
  char buf[4096];
  passwd pw{}, *result = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
    name = result->pw_name;
  else if (const char* user = std::getenv("USER"))
    name = user;
  std::string cp932;
  return TryUtf8ToCp932(name, cp932) ? cp932 : name;
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

void ExitProcess(int code) {
  // As the original: the process ends at once, without running the destructors of
  // statics while other threads still use them; buffered output is written first.
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace win
