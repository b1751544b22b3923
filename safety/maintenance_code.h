#pragma once
// The maintenance access code of the installation: four decimal digits that
// the basic settings send in place of the user's password before they
// initialise the safety parameters. It is a setting of the installation, not
// of the program: the file "WDLAccess.key" in the program folder, which only
// its owner (the user running the program) may read or write. A file that
// others may read, that is a link, is another user's or does not hold four
// digits is no code. The code is never logged or shown.
//
// Threads: any.
#include <optional>
#include <string>

constexpr const char* kMaintenanceCodeFile = "WDLAccess.key";

// The code of the file at `path` (four digits and an optional line end).
std::optional<int> ReadMaintenanceCodeFile(const std::string& path);
// The code of the program folder's file.
std::optional<int> ReadMaintenanceCode();
