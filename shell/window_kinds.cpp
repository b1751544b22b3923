/*
 * Maps extensions and menu commands to window kinds and keeps the kinds' switches in one table.
 * The lookups yield a kind or nothing, and WindowBuilt reads that kind's flag. ScopedWindowBuilt
 * writes to the same table, so its change is seen by all callers until it is destroyed.
 */
#include "shell/window_kinds.h"

#include "platform/loader/commands.h"
#include "platform/win/codepage.h"

namespace V9 {

namespace {

struct Switch {
  WindowKind kind;
  const char* ext;
  bool built;
};

// The switches, all on.
Switch g_switches[] = {
    {WindowKind::kRealtimeTrace, ".V9R", true},
    {WindowKind::kMonitor2, ".MN2", true},
    {WindowKind::kObjectMonitor, ".V9O", true},
    {WindowKind::kNoMoveDiagnosis, ".NMV", true},
    {WindowKind::kFineTuning, ".V9FT", true},
    {WindowKind::kServoAnalysis, ".V9B", true},
};

// Returns a reference into the table, through which ScopedWindowBuilt sets the flag.
Switch& Of(WindowKind kind) {
  for (Switch& s : g_switches)
    if (s.kind == kind) return s;
  return g_switches[0];  // every kind has its row
}

}  // namespace

bool WindowBuilt(WindowKind kind) { return Of(kind).built; }

std::optional<WindowKind> WindowKindOfExt(const char* ext) {
  if (!ext) return std::nullopt;
  for (const Switch& s : g_switches)
    if (win::Cp932EqualsNoCase(ext, s.ext)) return s.kind;
  return std::nullopt;
}

bool WindowBuiltForExt(const char* ext) {
  const std::optional<WindowKind> kind = WindowKindOfExt(ext);
  // A null or unlisted extension counts as built: ".txt" gives true, ".mn2" its switch.
  return !kind || WindowBuilt(*kind);
}

std::optional<WindowKind> WindowKindOfCommand(unsigned command) {
  switch (command) {
    case motiq::ID_MON1_REALTIME:
    case motiq::ID_MON1_DETAIL: return WindowKind::kRealtimeTrace;
    case motiq::ID_MENU_MON2: return WindowKind::kMonitor2;
    case motiq::ID_OBJECT_MONITOR: return WindowKind::kObjectMonitor;
    case motiq::ID_CREATE_DGN_NOMOVE: return WindowKind::kNoMoveDiagnosis;
    case motiq::ID_TRIAL_FINETUNE: return WindowKind::kFineTuning;
    case motiq::ID_TOOL_CAPACITY: return WindowKind::kServoAnalysis;
    default: return std::nullopt;
  }
}

// The old value is kept before the body overwrites it, so nested scopes restore correctly when
// destroyed in reverse order.
ScopedWindowBuilt::ScopedWindowBuilt(WindowKind kind, bool built) : kind_(kind), kept_(Of(kind).built) {
  Of(kind).built = built;
}

ScopedWindowBuilt::~ScopedWindowBuilt() { Of(kind_).built = kept_; }

}  // namespace V9
