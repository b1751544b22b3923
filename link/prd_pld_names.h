#pragma once
// The process-wide amplifier names as the positioning files use them: the
// name of the active data window, which a writer stores as the "ampname="
// line, and the name of the last file read, which waits for a window title.
#include <string>

// The name of the active data window ("" when none).
std::string PrdPld_ActiveAmpName();
// Stores the "ampname=" name of a file just read ("" when it had none); with
// `forWindow` also raises the flag that a window should take it.
void PrdPld_FileAmpName_Store(const std::string& name, bool forWindow);
