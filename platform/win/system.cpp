/*
 * Derives a Windows language id from the POSIX locale variables, and routes debug lines to a sink
 * or to standard error. The first non-empty variable decides alone: LC_ALL=C gives 0x0409 even
 * when LANG is ja_JP. The two debug functions share one sink behind a mutex, so replacing it waits
 * for a line in progress.
 */
#include "platform/win/system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace win {

std::uint16_t SystemDefaultLangId() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    if (value && *value) break;
  }
  if (!value || !*value) return 0x0409;
  // "ja_JP.UTF-8" -> language "ja", territory "JP".
  std::string locale(value);
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string lang = locale.substr(0, locale.find('_'));
  std::string territory = locale.find('_') == std::string::npos ? "" : locale.substr(locale.find('_') + 1);
  struct Entry {
    const char* lang;
    const char* territory;  // nullptr: any
    std::uint16_t id;
  };
  // The first match wins, so a row with a territory must precede its language's nullptr row: en_GB
  // finds 0x0809, while en_US falls through to 0x0409.
  static const Entry table[] = {
      {"ja", nullptr, 0x0411}, {"en", "GB", 0x0809}, {"en", nullptr, 0x0409}, {"zh", "TW", 0x0404},
      {"zh", "HK", 0x0C04},    {"zh", nullptr, 0x0804}, {"ko", nullptr, 0x0412}, {"de", nullptr, 0x0407},
      {"fr", nullptr, 0x040C}, {"it", nullptr, 0x0410}, {"es", nullptr, 0x0C0A}, {"pt", "BR", 0x0416},
      {"pt", nullptr, 0x0816}, {"ru", nullptr, 0x0419},
  };
  for (const Entry& e : table)
    if (lang == e.lang && (!e.territory || territory == e.territory)) return e.id;
  return 0x0409;
}

namespace {
std::mutex g_debug_mutex;
std::function<void(const std::string&)> g_debug_sink;
}  // namespace

void OutputDebugString(std::string_view text) {
  std::string line(text);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  std::lock_guard lock(g_debug_mutex);
  // The sink runs with the mutex held, so it must not call OutputDebugString or SetDebugOutput,
  // which lock the same non-recursive mutex.
  if (g_debug_sink) {
    g_debug_sink(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void SetDebugOutput(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(g_debug_mutex);
  g_debug_sink = std::move(sink);
}

}  // namespace win
