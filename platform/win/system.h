#pragma once
// Facts about the system the program runs on.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace win {

// The system default language identifier (a Windows LANGID such as 0x0411 for
// Japanese or 0x0409 for English), taken from the locale environment (LC_ALL,
// LC_MESSAGES, LANG); 0x0409 when it names no language known here.
std::uint16_t SystemDefaultLangId();

// The platform's debug output: one line for whoever watches the program,
// written to standard error (as CP932 text of the system, shown as it is).
void OutputDebugString(std::string_view text);
// Tests take the lines instead; an empty function gives standard error back.
void SetDebugOutput(std::function<void(const std::string&)> sink);

}  // namespace win
