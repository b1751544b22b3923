#pragma once
// The headless shell's script: one command per line, for tests and for
// looking at the plug-in without a display. Blank lines and lines starting
// with '#' are skipped. Commands:
//   command <id>            run a menu command as the menu would (only when enabled)
//   update <id>             the command's state: enabled/disabled, checked
//   menu                    the menu bar with every item's state
//   templates | documents   the registered document templates / the open documents
//   status                  the status bar panes
//   window                  the main window's rectangle and state
//   children                the document area's size, then each child window's
//                           rectangle in it and its state
//   advance <ms>            move the clock on, firing the frame's timers on their way
//   idle                    one idle period
//   tool-message            the programming tool's request to the frame
//   answer <IDYES|...>      the answer to the next message box
//   dialog <IDOK|IDCANCEL|RUN>  the end of the next modal dialog (default: cancelled;
//                           RUN: it ends by itself, as a progress dialog when its work is done)
//   file <path> | file cancel   the answer to the next file dialog
//   open <path>             the shell opens a file (the plug-in first)
//   call <operation> [arg]  an operation of the plug-in's interfaces (see script.cpp)
//   close                   closes the main window (the plug-in may refuse)
//   echo <text>
// A person's acts on the active window (a dialog, or the main window and the
// controls of its document windows):
//   press <id> | release <id>   the left button down / up on its control id
//   click <id>              a click on it
//   key <Esc|Enter|Tab|Space>   a key to the focus window
//   closebox                the active window's close box
//   wait <ms>               real time passes, the clock with it, firing the timers
//                           on their way (an emulator process's motor moves
//                           meanwhile); SIGTERM or SIGINT ends the wait and the
//                           script, and the main window closes as the user
//                           would close it
#include <atomic>
#include <istream>

#include "platform/fw/clock.h"

namespace motiq {

class CShellApp;
class HeadlessShellBackend;

struct ScriptContext {
  CShellApp* app = nullptr;
  HeadlessShellBackend* backend = nullptr;
  fw::ManualClock* clock = nullptr;
  const std::atomic<bool>* stop = nullptr;  // a stop signal came: the script ends
};

// Handles queued work and idle time until nothing is left.
void Settle(CShellApp* app);

// Runs the script; kExitOk, or kExitScript at the first line it does not understand.
int RunScript(std::istream& in, ScriptContext& context);

}  // namespace motiq
