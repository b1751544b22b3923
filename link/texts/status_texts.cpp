/*
 * Turns a status into text from the language module and posts transfer progress to a registered
 * window. A status selects a text id by its sign; when that text is missing, a line is built from
 * a label and the number. The notification functions share two atomics, the window and the last
 * count, and do nothing while no window is set.
 */
#include "link/texts/status_texts.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

#include "link/detail/state_reset.h"
#include "link/texts/languages.h"
#include "link/texts/text_helpers.h"
#include "platform/win/module.h"
#include "resources/prd9/ids.h"

namespace {

constexpr const char* kPrdModuleStem = "prd9";
// Keeps the label short enough for label, " = " and number to fit the 160-byte line.
constexpr int kLabelMax = 99;

// Copies as much of the text as fits, ending on a whole character.
void Put(const std::string& text, int size, char* buffer) {
  const int n = srvPrd_DbcsLen_Get(text, size - 1);
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
}

// The post functions load the window once and use that copy, so clearing it meanwhile cannot turn
// the tested handle into 0.
std::atomic<win::Hwnd> g_notify_window{0};
std::atomic<std::int32_t> g_last_progress{0};

}  // namespace

std::int16_t srvPrd_ErrMsg_Rd(OncStatus status, int size, char* buffer) {
  if (buffer == nullptr || size <= 0) return 0;
  const int n = OncSigned(status);
  const bool positive = n > 0;
  // Subtracting a negative n adds its size: -5 gives IDS_STATUS_NEG_BASE + 5. Zero takes this
  // branch as well.
  const int id = positive ? prd9::IDS_STATUS_POS_BASE + n : prd9::IDS_STATUS_NEG_BASE - n;
  if (positive) std::memset(buffer, 0, static_cast<std::size_t>(size));

  CICMCountry country;
  const win::ModuleHandle module = country.LoadLangDll(kPrdModuleStem);
  std::optional<std::string> text;
  if (module != 0) text = win::LoadString(module, id);
  // Without a module the label stays empty, and status -5 reads " = -5".
  if (!text) {
    std::string label;
    if (module != 0) {
      const auto l = win::LoadString(module, positive ? prd9::IDS_STATUS_POS_LABEL : prd9::IDS_STATUS_NEG_LABEL);
      if (l) label = l->substr(0, static_cast<std::size_t>(srvPrd_DbcsLen_Get(*l, kLabelMax)));
    }
    char line[160];
    if (positive)
      std::snprintf(line, sizeof line, "%s = 0x%04X", label.c_str(), static_cast<unsigned>(n));
    else
      std::snprintf(line, sizeof line, "%s = %d", label.c_str(), n);
    text = line;
  }
  if (module != 0) win::FreeModule(module);
  Put(*text, size, buffer);
  return 0;
}

std::string srvPrd_ErrMsg_Text(OncStatus status) {
  char buffer[1024];
  srvPrd_ErrMsg_Rd(status, sizeof buffer, buffer);
  return buffer;
}

void srvPrd_NotifyWnd_Set(win::Hwnd window) { g_notify_window.store(window); }
win::Hwnd srvPrd_NotifyWnd_Get() { return g_notify_window.load(); }

void srvPrd_NotifyProgress_Post(std::int32_t count) {
  const win::Hwnd window = g_notify_window.load();
  if (window == 0) return;
  // The exchange stores the new count while testing the old one. Zero passes even when repeated:
  // 5, 5, 0, 0 posts 5, 0, 0.
  if (g_last_progress.exchange(count) == count && count != 0) return;
  win::PostMessage(window, kPrdNotifyProgressMsg, static_cast<win::WParam>(count), 0);
}

void srvPrd_NotifyEnd_Post() {
  const win::Hwnd window = g_notify_window.load();
  if (window == 0) return;
  win::PostMessage(window, kPrdNotifyEndMsg, 0, 0);
}

// Forgetting the count matters too: otherwise a first count equal to the old one would not be
// posted.
void PrdNotify_Reset() {
  g_notify_window = 0;
  g_last_progress = 0;
}
