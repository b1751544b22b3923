/*
 * Keeps a table of handlers by id range and code, and finds the one that takes a command,
 * notification or state update. The Map calls append entries; OnCmdMsg hands a message to
 * DispatchOwn, which searches them. State is asked through the same path: DoUpdate sends an update
 * with itself as the extra argument, the handler fills it in, and a probe settles enabling if
 * needed. ExecuteCommand asks for that state before it sends the command.
 */
#include "platform/fw/cmdtarget.h"

namespace fw {

const CRuntimeClass* CObject::GetThisClass() {
  static const CRuntimeClass rc{"CObject", nullptr, nullptr};
  return &rc;
}

FW_IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

// ---- CCmdUI

void CCmdUI::Enable(bool on) {
  enabled = on;
  m_bEnableChanged = true;
}
void CCmdUI::SetCheck(int c) { check = c; }
// radio becomes true for an off mark too: it tells the kind of mark, while check tells whether it
// is set.
void CCmdUI::SetRadio(bool on) {
  radio = true;
  check = on ? 1 : 0;
}
void CCmdUI::SetText(const char* t) { text = t ? t : ""; }

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disable_if_no_handler) {
  enabled.reset();
  check.reset();
  text.reset();
  radio = false;
  m_bEnableChanged = false;
  m_bContinueRouting = false;
  const bool answered = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
  if (!answered || !m_bEnableChanged) {
    // Nobody said: enabled exactly when some handler of the command exists.
    CmdProbe probe;
    // With a probe, DispatchOwn stops at the first matching entry and runs nothing, so asking for
    // the state does not execute the command.
    if (target) target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &probe);
    if (probe.found) enabled = true;
    else if (disable_if_no_handler) enabled = false;
  }
  return answered;
}

CommandState QueryCommandState(CCmdTarget* target, UINT id, bool disable_if_no_handler) {
  CCmdUI ui;
  ui.m_nID = id;
  ui.DoUpdate(target, disable_if_no_handler);
  CommandState s;
  // Still unset when no handler was found and disabling was not asked for: such an item reads as
  // enabled.
  s.enabled = ui.enabled.value_or(true);
  s.check = ui.check.value_or(0);
  s.radio = ui.radio;
  s.text = ui.text;
  return s;
}

// ---- CCmdTarget

void CCmdTarget::MapCommand(UINT id, std::function<void()> fn) {
  entries_.push_back({EntryKind::kCommand, id, id, CN_COMMAND, [fn](UINT) { fn(); }, {}, {}});
}
void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> fn) {
  entries_.push_back({EntryKind::kCommand, first, last, CN_COMMAND, std::move(fn), {}, {}});
}
void CCmdTarget::MapCommandEx(UINT id, std::function<bool(UINT)> fn) {
  entries_.push_back({EntryKind::kCommandEx, id, id, CN_COMMAND, {}, std::move(fn), {}});
}
void CCmdTarget::MapUpdate(UINT id, std::function<void(CCmdUI*)> fn) {
  entries_.push_back({EntryKind::kUpdate, id, id, CN_UPDATE_COMMAND_UI, {}, {}, std::move(fn)});
}
void CCmdTarget::MapUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> fn) {
  entries_.push_back({EntryKind::kUpdate, first, last, CN_UPDATE_COMMAND_UI, {}, {}, std::move(fn)});
}
void CCmdTarget::MapControl(UINT code, UINT id, std::function<void()> fn) {
  entries_.push_back({EntryKind::kCommand, id, id, static_cast<int>(code), [fn](UINT) { fn(); }, {}, {}});
}
void CCmdTarget::MapControlRange(UINT code, UINT first, UINT last, std::function<void(UINT)> fn) {
  entries_.push_back({EntryKind::kCommand, first, last, static_cast<int>(code), std::move(fn), {}, {}});
}

// With 100 to 199 mapped first and 150 later, id 150 tries the later entry first; if that is a
// command_ex handler answering false, the range gets its turn.
bool CCmdTarget::DispatchOwn(UINT id, int code, void* extra, CmdProbe* probe) {
  // Later registrations win, as a derived class's map is searched before its base's.
  for (std::size_t i = entries_.size(); i-- > 0;) {
    // Copied: a handler may register more handlers and move the table.
    const Entry& e = entries_[i];
    if (id < e.first || id > e.last) continue;
    if (code == CN_UPDATE_COMMAND_UI) {
      if (e.kind != EntryKind::kUpdate) continue;
      if (probe) {
        probe->found = true;
        return true;
      }
      auto fn = e.update;
      auto* ui = static_cast<CCmdUI*>(extra);
      ui->m_bContinueRouting = false;
      fn(ui);
      // The handler may have moved the table, so e is not read after the call; the next round
      // indexes entries_ afresh.
      if (ui->m_bContinueRouting) continue;
      return true;
    }
    if (e.kind == EntryKind::kUpdate || e.code != code) continue;
    if (probe) {
      probe->found = true;
      return true;
    }
    if (e.kind == EntryKind::kCommandEx) {
      auto fn = e.command_ex;
      if (fn(id)) return true;
      continue;
    }
    auto fn = e.command;
    fn(id);
    return true;
  }
  return false;
}

bool CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe) {
  return DispatchOwn(id, code, extra, probe);
}

bool CCmdTarget::ExecuteCommand(UINT id) {
  CCmdUI ui;
  ui.m_nID = id;
  // Passing true makes an id without any handler come out disabled, so it is refused below as
  // well.
  ui.DoUpdate(this, true);
  if (ui.enabled && !*ui.enabled) return false;
  return OnCmdMsg(id, CN_COMMAND, nullptr);
}

}  // namespace fw
