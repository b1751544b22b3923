#pragma once
// Processes and modules.
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The program file for a name the system uses: "Wardlok.exe" is the program
// "Wardlok" of that folder (a name without ".exe" is taken as it is).
std::string ProgramFileFor(std::string_view folder, std::string_view exe_name);

// Starts `exe_name` of `folder` with no arguments and `folder` as working folder,
// detached; false when it cannot be started.
bool StartProgram(std::string_view folder, std::string_view exe_name);

// Whether a process of that program name (".exe" ignored, case-insensitive) runs for this user.
bool IsProcessRunning(std::string_view exe_name);

// Whether a shared object whose file name starts with `module_stem` (case-insensitive)
// is loaded into this process, and its full path.
std::optional<std::string> LoadedModulePath(std::string_view module_stem);

std::string CurrentUserName();
int CurrentProcessId();
[[noreturn]] void ExitProcess(int code);

}  // namespace win
