#pragma once
// A switch for each of the document windows below. While a window's switch
// is off, its commands are disabled through the main frame's command check
// (CMainFrame::CommandReady), File > New does not offer its kind, its files
// are not opened, and the alarm watch does not offer to open it. Every switch
// is on; the tests of that plumbing turn one off for a while
// (ScopedWindowBuilt).
//
// User-interface thread only.
#include <optional>

namespace V9 {

enum class WindowKind {
  kRealtimeTrace,     // ".V9R", the trace window's real-time view
  kMonitor2,          // ".MN2"
  kObjectMonitor,     // ".V9O"
  kNoMoveDiagnosis,   // ".NMV"
  kFineTuning,        // ".V9FT"
  kServoAnalysis,     // ".V9B"
};

// Whether the window of `kind` is switched on.
bool WindowBuilt(WindowKind kind);
// The kind of a document extension (any case), when it is one of the above.
std::optional<WindowKind> WindowKindOfExt(const char* ext);
// Whether a document of extension `ext` has its window: false only for a
// kind above whose switch is off.
bool WindowBuiltForExt(const char* ext);
// The window kind a menu command opens, when it opens one of the above.
std::optional<WindowKind> WindowKindOfCommand(unsigned command);

// Turns a switch for a while (tests of the commands' plumbing), and back.
class ScopedWindowBuilt {
 public:
  ScopedWindowBuilt(WindowKind kind, bool built);
  ~ScopedWindowBuilt();
  ScopedWindowBuilt(const ScopedWindowBuilt&) = delete;
  ScopedWindowBuilt& operator=(const ScopedWindowBuilt&) = delete;

 private:
  WindowKind kind_;
  bool kept_;
};

}  // namespace V9
