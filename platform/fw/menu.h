#pragma once
// Menus: bars and popups with items, separators, check marks and grayed
// items, found by position or by command id; context menus tracked by the
// backend. A popup appended to a menu is shared, not copied.
#include <memory>
#include <string>
#include <vector>

#include "platform/fw/types.h"

namespace fw {

class CWnd;
struct MenuNode;

constexpr UINT MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_STRING = 0x0000, MF_ENABLED = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008,
               MF_POPUP = 0x0010, MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_SEPARATOR = 0x0800,
               MFT_RADIOCHECK = 0x0200;
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000, TPM_CENTERALIGN = 0x0004,
               TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;

class CMenu {
 public:
  struct Item {
    UINT id = 0;       // command id; 0 for separators and popups
    std::string text;  // CP932
    UINT flags = 0;    // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED, MFT_RADIOCHECK
    std::shared_ptr<MenuNode> sub;
  };

  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  bool CreateMenu();
  bool CreatePopupMenu();
  // A menu resource of the resources in force.
  bool LoadMenu(UINT id);
  bool DestroyMenu();
  bool IsMenu() const { return node_ != nullptr; }
  // A handle that identifies the menu's content (equal for wrappers of one popup).
  UINT_PTR GetSafeHmenu() const { return reinterpret_cast<UINT_PTR>(node_.get()); }

  int GetMenuItemCount() const;
  // Command id of an item; -1 (as UINT) for a popup, 0 for a separator.
  UINT GetMenuItemID(int pos) const;
  // The popup at a position (a wrapper owned by the menu), or null.
  CMenu* GetSubMenu(int pos) const;
  int GetMenuString(UINT id_or_pos, std::string& out, UINT flags) const;
  std::string GetMenuString(UINT id_or_pos, UINT flags) const;
  // The item's flags; for a popup, the item count in the high byte. (UINT)-1 when missing.
  UINT GetMenuState(UINT id_or_pos, UINT flags) const;

  bool AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);
  bool AppendMenu(UINT flags, CMenu* popup, const char* text);
  bool InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, const char* text = nullptr);
  bool InsertMenu(UINT pos, UINT flags, CMenu* popup, const char* text);
  bool ModifyMenu(UINT pos, UINT flags, UINT_PTR id = 0, const char* text = nullptr);
  bool ModifyMenuText(UINT id_or_pos, UINT flags, const char* text);
  // Removes an item; a popup removed stays alive where it is still shared.
  bool RemoveMenu(UINT id_or_pos, UINT flags);
  bool DeleteMenu(UINT id_or_pos, UINT flags) { return RemoveMenu(id_or_pos, flags); }
  // Previous state (MF_CHECKED / MF_UNCHECKED, MF_GRAYED...), (UINT)-1 when missing.
  UINT CheckMenuItem(UINT id_or_pos, UINT check);
  UINT EnableMenuItem(UINT id_or_pos, UINT enable);
  bool CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);

  // Shows the menu as a context menu and lets the backend answer. Without
  // TPM_RETURNCMD the chosen command is posted to `owner` as WM_COMMAND and the
  // result is nonzero when something was chosen; with it the command is returned.
  UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const CRect* rect = nullptr);

  // The item list (backends).
  const std::vector<Item>& Items() const;
  // The menu holding command `id` (searched through popups) and its position; null when none.
  CMenu* FindCommand(UINT id, int* pos);

 private:
  friend struct MenuNode;
  explicit CMenu(std::shared_ptr<MenuNode> node);
  Item* Find(UINT id_or_pos, UINT flags, CMenu** owner, int* index);
  bool InsertItem(UINT pos, UINT flags, Item item);
  void Changed();
  std::shared_ptr<MenuNode> node_;
};

struct MenuNode {
  std::vector<CMenu::Item> items;
  bool popup = false;
  // Wrappers handed out by GetSubMenu, one per shared popup.
  mutable std::vector<std::pair<MenuNode*, std::unique_ptr<CMenu>>> wrappers;
  CMenu* WrapperOf(const std::shared_ptr<MenuNode>& sub) const;
};

}  // namespace fw
