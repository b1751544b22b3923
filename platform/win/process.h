#pragma once
// Processes and modules.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win {

// The program file for a name the system uses: "Wardlok.exe" is the program
// "Wardlok" of that folder (a name without ".exe" is taken as it is).
std::string ProgramFileFor(std::string_view folder, std::string_view exe_name);

// Starts `exe_name` of `folder` with no arguments and `folder` as working folder,
// detached, with this process's environment and the "NAME=VALUE" entries of
// `environment` in place of the ones of those names; false when it cannot be
// started.
bool StartProgram(std::string_view folder, std::string_view exe_name, const std::vector<std::string>& environment = {});

// Whether a process of that program name (".exe" ignored, case-insensitive) runs for this user.
bool IsProcessRunning(std::string_view exe_name);

// Whether a shared object whose file name starts with `module_stem` (case-insensitive)
// is loaded into this process, and its full path.
std::optional<std::string> LoadedModulePath(std::string_view module_stem);

// ---- Process and module queries ------------------------------------------------
// As the Windows process-status and version functions. Besides the real
// processes the list holds stand-in processes: a library of this platform that
// stands in for a program the original platform runs beside it (a driver host)
// presents that program here, in this process only.

// Up to `max_count` process ids. A result of exactly `max_count` ids tells the
// caller that there may be more, as a full buffer does on Windows.
std::vector<int> EnumProcesses(std::size_t max_count);
// The module files of a process: its program file first, then the shared
// objects and other files mapped into it, each once; at most `max_count`.
// Empty when the process is gone or cannot be queried (another user's).
std::vector<std::string> EnumProcessModules(int pid, std::size_t max_count);
// Whether the file name of a module path is `name`, case-insensitively; ".exe"
// at the end of either is ignored, as programs carry no suffix here.
bool ModuleNameIs(std::string_view module_path, std::string_view name);
// One value of a module file's version resource by its query path, such as
// "\StringFileInfo\041104b0\ProductVersion". The files of this platform
// carry no version resource: only stand-in modules have values.
std::optional<std::string> GetFileVersionValue(std::string_view module_path, std::string_view query);

struct StandInModule {
  std::string path;  // as the original platform names it, e.g. "KTUSB.DLL"
  std::vector<std::pair<std::string, std::string>> version_values;  // query path, value
};
// Presents a stand-in process whose modules are `modules` (program file
// first). Returns its process id, which no real process has.
int RegisterStandInProcess(std::vector<StandInModule> modules);
void UnregisterStandInProcess(int pid);

std::string CurrentUserName();
int CurrentProcessId();
[[noreturn]] void ExitProcess(int code);

}  // namespace win
