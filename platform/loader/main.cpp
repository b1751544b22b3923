// motiq: the loader shell of the series plug-in.
//
//   motiq [--headless] [--script FILE | --exit-after-startup] [--program-folder DIR]
//         [--plugin FILE] [--presentation NAME] [--tool]
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/loader/shell.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: motiq [options]\n"
               "  --headless             no display: every box and dialog is written to standard output\n"
               "  --script FILE          headless: run the commands of FILE (\"-\": standard input), then stop\n"
               "  --exit-after-startup   headless: stop as soon as the plug-in has started\n"
               "  --presentation NAME    the presentation library libv9fw_NAME.so of the program folder\n"
               "  --program-folder DIR   the program folder (default: the folder of this program)\n"
               "  --plugin FILE          the plug-in (default: libV9_Bench.so of the program folder)\n"
               "  --tool                 the shell was started by the programming tool\n");
}

}  // namespace

// Turns the arguments into ShellOptions and hands them to RunShell, whose result is the exit code.
// Parsing stops at the first unknown option or missing value with kExitUsage, so a toolkit's own
// switches are refused too.
int main(int argc, char** argv) {
  motiq::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and moves i past it: for `--script run.txt` at i = 1 it stores
    // argv[2], leaves i at 2, and the loop goes on at 3. An option that comes last has no value
    // and fails.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    bool ok = true;
    // Same field as --presentation, so the later of the two wins.
    if (a == "--headless") options.presentation = "headless";
    else if (a == "--script") ok = value(options.script);
    else if (a == "--exit-after-startup") options.exit_after_startup = true;
    else if (a == "--presentation") ok = value(options.presentation);
    else if (a == "--program-folder") ok = value(options.program_folder);
    else if (a == "--plugin") ok = value(options.plugin_path);
    else if (a == "--tool") options.started_by_tool = true;
    else if (a == "--help" || a == "-h") {
      Usage();
      return motiq::kExitOk;
    } else ok = false;
    if (!ok) {
      Usage();
      return motiq::kExitUsage;
    }
  }
  // Both options imply headless only when no presentation was named: `--script FILE --presentation
  // qt` keeps qt.
  if ((!options.script.empty() || options.exit_after_startup) && options.presentation.empty())
    options.presentation = "headless";
  return motiq::RunShell(options, &argc, argv);
}
