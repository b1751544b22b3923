#pragma once
// Clocks, waits and local time.
#include <cstdint>
#include <string>

namespace win {

std::uint32_t GetTickCount();  // milliseconds since an arbitrary start, wraps at 2^32
std::uint64_t GetTickCount64();
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();  // counts per second
void Sleep(std::uint32_t ms);

struct SystemTime {
  int year = 0, month = 0, day = 0, day_of_week = 0;  // day_of_week 0 = Sunday
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};
SystemTime GetLocalTime();

// The user's short date form ("2026/12/15") and the time in 24-hour form ("19:05:09").
std::string FormatShortDate(const SystemTime& t);
std::string FormatTime24(const SystemTime& t);
// strftime of the local time, with a CP932 format and result (for formats such as
// "%Y年%m月%d日%H時%M分").
std::string FormatLocalTime(const SystemTime& t, const char* cp932_format);

}  // namespace win
