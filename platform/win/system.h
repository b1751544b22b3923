#pragma once
// Facts about the system the program runs on.
#include <cstdint>

namespace win {

// The system default language identifier (a Windows LANGID such as 0x0411 for
// Japanese or 0x0409 for English), taken from the locale environment (LC_ALL,
// LC_MESSAGES, LANG); 0x0409 when it names no language known here.
std::uint16_t SystemDefaultLangId();

}  // namespace win
