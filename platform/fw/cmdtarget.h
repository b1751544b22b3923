#pragma once
// Command targets: objects that handle commands (menu items, buttons, posted
// WM_COMMAND) and their update handlers, in the framework's routing order.
//
// Handlers are registered at run time, usually in the constructor:
//   MapCommand(1000, &CMyPage::OnRefresh);
//   MapUpdate(ID_FILE_SAVE, &CMyDoc::OnUpdateFileSave);
//   MapControl(EN_CHANGE, 1010, &CMyDlg::OnChangeEdit);
// and found by OnCmdMsg, which derived classes override to route further
// (view -> document; frame -> active view -> frame -> application; child dialog
// -> its parent).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fw/messages.h"
#include "platform/fw/object.h"

namespace fw {

class CMenu;
class CWnd;
class CCmdTarget;

// The state an update handler gives a command: enabled, check mark, text.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;          // position in m_pMenu when the item is a menu item
  CMenu* m_pMenu = nullptr;   // the menu being updated, or null
  CWnd* m_pOther = nullptr;   // the control being updated, or null

  virtual ~CCmdUI() = default;
  virtual void Enable(bool on = true);
  virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
  virtual void SetRadio(bool on = true);
  virtual void SetText(const char* text);
  void ContinueRouting() { m_bContinueRouting = true; }

  // Runs the update handlers of the target for m_nID; when none answers,
  // enables the item when some handler of the command exists (and disables it
  // otherwise when `disable_if_no_handler`). True when an update handler
  // answered. The state is left in the fields below for the one who asked to
  // apply (the frame to its menu item, the window to its control).
  bool DoUpdate(CCmdTarget* target, bool disable_if_no_handler);

  // What the handlers said (empty when nobody said it).
  std::optional<bool> enabled;
  std::optional<int> check;
  bool radio = false;
  std::optional<std::string> text;
  bool m_bEnableChanged = false;
  bool m_bContinueRouting = false;
};

// The state of one command as a menu or a backend shows it.
struct CommandState {
  bool enabled = false;
  int check = 0;
  bool radio = false;
  std::optional<std::string> text;
};
// Asks the handlers reachable from `target` (routing included).
CommandState QueryCommandState(CCmdTarget* target, UINT id, bool disable_if_no_handler = true);

// Asks only whether a handler exists (no handler runs).
struct CmdProbe {
  bool found = false;
};

class CCmdTarget : public CObject {
  FW_DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Looks for a handler of (id, code): code CN_COMMAND (or a control notification
  // code such as EN_CHANGE) runs a command handler; CN_UPDATE_COMMAND_UI runs an
  // update handler with `extra` as the CCmdUI. With a probe nothing runs: the
  // probe tells whether a handler exists. True when handled.
  virtual bool OnCmdMsg(UINT id, int code, void* extra, CmdProbe* probe = nullptr);

  // Registration.
  void MapCommand(UINT id, std::function<void()> fn);
  void MapCommandRange(UINT first, UINT last, std::function<void(UINT)> fn);
  // A handler that may pass the command on by returning false.
  void MapCommandEx(UINT id, std::function<bool(UINT)> fn);
  void MapUpdate(UINT id, std::function<void(CCmdUI*)> fn);
  void MapUpdateRange(UINT first, UINT last, std::function<void(CCmdUI*)> fn);
  // A notification code of a control, delivered as WM_COMMAND (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE...).
  void MapControl(UINT code, UINT id, std::function<void()> fn);
  void MapControlRange(UINT code, UINT first, UINT last, std::function<void(UINT)> fn);

  template <class T>
  void MapCommand(UINT id, void (T::*fn)()) {
    T* self = static_cast<T*>(this);
    MapCommand(id, std::function<void()>([self, fn] { (self->*fn)(); }));
  }
  template <class T>
  void MapCommandRange(UINT first, UINT last, void (T::*fn)(UINT)) {
    T* self = static_cast<T*>(this);
    MapCommandRange(first, last, std::function<void(UINT)>([self, fn](UINT id) { (self->*fn)(id); }));
  }
  template <class T>
  void MapUpdate(UINT id, void (T::*fn)(CCmdUI*)) {
    T* self = static_cast<T*>(this);
    MapUpdate(id, std::function<void(CCmdUI*)>([self, fn](CCmdUI* ui) { (self->*fn)(ui); }));
  }
  template <class T>
  void MapControl(UINT code, UINT id, void (T::*fn)()) {
    T* self = static_cast<T*>(this);
    MapControl(code, id, std::function<void()>([self, fn] { (self->*fn)(); }));
  }

  // Runs the command through this target's routing as a menu would: only when
  // its update state allows it. True when some handler took it.
  bool ExecuteCommand(UINT id);

 protected:
  // The own table only (no routing); used by OnCmdMsg overrides.
  bool DispatchOwn(UINT id, int code, void* extra, CmdProbe* probe);

 private:
  enum class EntryKind { kCommand, kCommandEx, kUpdate };
  struct Entry {
    EntryKind kind;
    UINT first, last;
    int code;
    std::function<void(UINT)> command;
    std::function<bool(UINT)> command_ex;
    std::function<void(CCmdUI*)> update;
  };
  std::vector<Entry> entries_;
};

}  // namespace fw
