/*
 * Serves tick counts, waits and calendar time from the system clocks. The tick and performance
 * counters all come from MonotonicNs, so they share one origin and setting the wall clock does not
 * move them; GetLocalTime alone reads CLOCK_REALTIME. Its SystemTime is what the Format functions
 * take, and FormatLocalTime first turns it back into a std::tm through ToTm.
 */
#include "platform/win/time.h"

#include <ctime>
#include <thread>

namespace win {
namespace {

std::int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::tm ToTm(const SystemTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_wday = t.day_of_week;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  // Day of the year for %j and the week numbers.
  static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // A month outside 1 to 12, such as the 0 of a default SystemTime, would index outside the table,
  // so tm_yday then stays 0. March 1 of 2024 gives 59 + 1 - 1 + 1 = 60, counted from 0.
  if (t.month >= 1 && t.month <= 12) {
    bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    tm.tm_yday = before[t.month - 1] + t.day - 1 + (leap && t.month > 2 ? 1 : 0);
  }
  return tm;
}

}  // namespace

// Keeps the low 32 bits, which wrap after about 49.7 days; an unsigned difference of two readings
// stays right across one wrap.
std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(GetTickCount64()); }

std::uint64_t GetTickCount64() { return static_cast<std::uint64_t>(MonotonicNs() / 1000000); }

std::int64_t QueryPerformanceCounter() { return MonotonicNs(); }

std::int64_t QueryPerformanceFrequency() { return 1000000000; }

void Sleep(std::uint32_t ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SystemTime GetLocalTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  SystemTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.day_of_week = tm.tm_wday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

std::string FormatShortDate(const SystemTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.year, t.month, t.day);
  return buf;
}

std::string FormatTime24(const SystemTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string FormatLocalTime(const SystemTime& t, const char* cp932_format) {
  if (!cp932_format) return {};
  // Text between conversions is copied here byte for byte, so a CP932 format
  // never meets the C library's idea of the locale's multibyte text; each
  // conversion alone goes through strftime in the "C" locale.
  static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const std::tm tm = ToTm(t);
  std::string out;
  const char* p = cp932_format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    while (*p == 'E' || *p == 'O' || *p == '#' || *p == '-' || *p == '_' || *p == '0' || *p == '^') ++p;
    // A format that ends inside a conversion keeps its tail as written: "100%" comes out as
    // "100%".
    if (!*p) {
      out.append(start);
      break;
    }
    std::string conversion(start, static_cast<std::size_t>(p - start + 1));
    ++p;
    char buf[128];
    // strftime_l returns 0 for an empty result and also for one that does not fit buf; nothing is
    // appended then.
    std::size_t n = ::strftime_l(buf, sizeof buf, conversion.c_str(), &tm, c_locale);
    out.append(buf, n);
  }
  return out;
}

}  // namespace win
