#pragma once
// The loader shell's run: presentation, plug-in, start-up in the order the
// plug-in relies on, the loop (or a script), and the stop.
#include <string>

namespace motiq {

struct ShellOptions {
  std::string presentation;    // "" chooses (see backend_choice.h); "headless"; or a library name
  std::string program_folder;  // "" the folder of the executable
  std::string plugin_path;     // "" the plug-in of the program folder
  std::string script;          // headless: commands from this file ("-" standard input)
  bool exit_after_startup = false;
  bool started_by_tool = false;  // the programming tool started the shell
};

// Exit statuses of the shell.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNoPlugin = 3;     // missing, not loadable, or built for other interfaces
constexpr int kExitStartFailed = 4;  // the plug-in refused to start, or the frame could not be made
constexpr int kExitNoPresentation = 5;
constexpr int kExitScript = 6;       // a script line the shell does not understand

int RunShell(const ShellOptions& options, int* argc, char** argv);

}  // namespace motiq
