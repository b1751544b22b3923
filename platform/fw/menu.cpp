/*
 * Holds a menu as a tree of shared nodes, with CMenu a light handle on one of them. Editing calls
 * locate an item by position in this menu or by command id through its popups, change it in place
 * and then tell the backend. Because nodes are shared, an edit made through one handle shows in
 * each menu that holds the same popup. A handle without a node finds no items and refuses
 * insertions.
 */
#include "platform/fw/menu.h"

#include "platform/fw/backend.h"
#include "platform/fw/detail/state.h"
#include "platform/fw/resources.h"
#include "platform/fw/wnd.h"

namespace fw {

// Gives one CMenu per popup node, so asking twice yields the same pointer, which this node owns.
// Being held by unique_ptr, a wrapper stays at its address when the list grows.
CMenu* MenuNode::WrapperOf(const std::shared_ptr<MenuNode>& sub) const {
  for (auto& [n, w] : wrappers)
    if (n == sub.get()) return w.get();
  wrappers.emplace_back(sub.get(), std::unique_ptr<CMenu>(new CMenu(sub)));
  return wrappers.back().second.get();
}

CMenu::CMenu() = default;
CMenu::CMenu(std::shared_ptr<MenuNode> node) : node_(std::move(node)) {}
CMenu::~CMenu() = default;

bool CMenu::CreateMenu() {
  node_ = std::make_shared<MenuNode>();
  return true;
}

bool CMenu::CreatePopupMenu() {
  node_ = std::make_shared<MenuNode>();
  node_->popup = true;
  return true;
}

bool CMenu::LoadMenu(UINT id) {
  const win::ResMenu* r = FindMenuResource(static_cast<int>(id));
  // Returning before `node_` is replaced leaves the menu as it was when the resource does not
  // exist.
  if (!r) return false;
  node_ = std::make_shared<MenuNode>();
  // The resource is flat: each popup opens the items of the next depth.
  std::vector<MenuNode*> stack{node_.get()};
  for (std::int32_t i = 0; i < r->item_count; ++i) {
    const win::ResMenuItem& it = r->items[i];
    const std::size_t depth = static_cast<std::size_t>(std::max(it.depth, 0));
    if (depth + 1 > stack.size()) continue;  // malformed: deeper than any open popup
    // Closes the popups deeper than this item. With the root and two nested popups open (size 3),
    // an item of depth 1 cuts the stack to 2 and lands in the first popup.
    stack.resize(depth + 1);
    Item item;
    item.text = it.text ? it.text : "";
    if (it.flags & win::kMenuSeparator) {
      item.flags = MF_SEPARATOR;
    } else if (it.flags & win::kMenuPopup) {
      item.flags = MF_POPUP;
      item.sub = std::make_shared<MenuNode>();
      item.sub->popup = true;
    } else {
      item.id = static_cast<UINT>(it.id);
    }
    if (it.flags & win::kMenuChecked) item.flags |= MF_CHECKED;
    if (it.flags & win::kMenuGrayed) item.flags |= MF_GRAYED;
    // Taken before the move empties `item`. The raw pointer stays good because the tree owns the
    // node on the heap, wherever the item itself is moved.
    MenuNode* sub = item.sub.get();
    stack.back()->items.push_back(std::move(item));
    if (sub) stack.push_back(sub);
  }
  return true;
}

bool CMenu::DestroyMenu() {
  // Only this handle lets go; a node still shared by a parent's item or another CMenu lives on.
  node_.reset();
  return true;
}

const std::vector<CMenu::Item>& CMenu::Items() const {
  static const std::vector<Item> empty;
  return node_ ? node_->items : empty;
}

int CMenu::GetMenuItemCount() const { return node_ ? static_cast<int>(node_->items.size()) : -1; }

UINT CMenu::GetMenuItemID(int pos) const {
  if (!node_ || pos < 0 || pos >= static_cast<int>(node_->items.size())) return static_cast<UINT>(-1);
  const Item& it = node_->items[static_cast<std::size_t>(pos)];
  // A popup has no command, so it answers with the same -1 as a position out of range.
  if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
  return it.id;
}

CMenu* CMenu::GetSubMenu(int pos) const {
  if (!node_ || pos < 0 || pos >= static_cast<int>(node_->items.size())) return nullptr;
  const Item& it = node_->items[static_cast<std::size_t>(pos)];
  if (!(it.flags & MF_POPUP) || !it.sub) return nullptr;
  return node_->WrapperOf(it.sub);
}

// By position only this menu is searched; by command its popups are too, and `owner` then names
// the menu that holds the item. The pointer leads into that menu's item list, so it must not be
// kept across an insertion or removal.
CMenu::Item* CMenu::Find(UINT id_or_pos, UINT flags, CMenu** owner, int* index) {
  if (!node_) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (id_or_pos >= node_->items.size()) return nullptr;
    if (owner) *owner = this;
    if (index) *index = static_cast<int>(id_or_pos);
    return &node_->items[id_or_pos];
  }
  int pos = -1;
  CMenu* m = FindCommand(id_or_pos, &pos);
  if (!m) return nullptr;
  if (owner) *owner = m;
  if (index) *index = pos;
  return &m->node_->items[static_cast<std::size_t>(pos)];
}

// This menu's own items are tried before any popup, so with a duplicate id the outer one wins.
// Popups and separators are passed over, which keeps id 0 from matching a separator.
CMenu* CMenu::FindCommand(UINT id, int* pos) {
  if (!node_) return nullptr;
  for (std::size_t i = 0; i < node_->items.size(); ++i) {
    Item& it = node_->items[i];
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) {
      if (pos) *pos = static_cast<int>(i);
      return this;
    }
  }
  for (std::size_t i = 0; i < node_->items.size(); ++i) {
    Item& it = node_->items[i];
    if ((it.flags & MF_POPUP) && it.sub)
      if (CMenu* m = node_->WrapperOf(it.sub)->FindCommand(id, pos)) return m;
  }
  return nullptr;
}

int CMenu::GetMenuString(UINT id_or_pos, std::string& out, UINT flags) const {
  Item* it = const_cast<CMenu*>(this)->Find(id_or_pos, flags, nullptr, nullptr);
  out = it ? it->text : std::string();
  return static_cast<int>(out.size());
}

std::string CMenu::GetMenuString(UINT id_or_pos, UINT flags) const {
  std::string s;
  GetMenuString(id_or_pos, s, flags);
  return s;
}

UINT CMenu::GetMenuState(UINT id_or_pos, UINT flags) const {
  Item* it = const_cast<CMenu*>(this)->Find(id_or_pos, flags, nullptr, nullptr);
  if (!it) return static_cast<UINT>(-1);
  UINT s = it->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP | MFT_RADIOCHECK);
  // A popup's item count sits above the low byte: three items add 0x300.
  if ((it->flags & MF_POPUP) && it->sub) s |= static_cast<UINT>(it->sub->items.size()) << 8;
  return s;
}

void CMenu::Changed() { GetBackend().MenuChanged(this); }

bool CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
  if (flags & MF_POPUP) return AppendMenu(flags, reinterpret_cast<CMenu*>(id), text);
  // The largest UINT is past any real position, so InsertItem leaves its index at the end.
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

bool CMenu::AppendMenu(UINT flags, CMenu* popup, const char* text) {
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION | MF_POPUP, popup, text);
}

bool CMenu::InsertMenu(UINT pos, UINT flags, UINT_PTR id, const char* text) {
  if (flags & MF_POPUP) return InsertMenu(pos, flags, reinterpret_cast<CMenu*>(id), text);
  if (!node_) return false;
  Item item;
  // With MF_SEPARATOR the caller's id and text are dropped.
  item.id = (flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(id);
  item.text = (flags & MF_SEPARATOR) ? std::string() : std::string(text ? text : "");
  item.flags = flags & (MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED | MFT_RADIOCHECK);
  return InsertItem(pos, flags, std::move(item));
}

bool CMenu::InsertMenu(UINT pos, UINT flags, CMenu* popup, const char* text) {
  if (!node_ || !popup) return false;
  // A CMenu not yet created gets its node now, so that the item and the handle share it and items
  // added through `popup` later appear here.
  if (!popup->node_) popup->CreatePopupMenu();
  Item item;
  item.text = text ? text : "";
  item.flags = MF_POPUP | (flags & (MF_GRAYED | MF_DISABLED));
  item.sub = popup->node_;
  return InsertItem(pos, flags, std::move(item));
}

bool CMenu::InsertItem(UINT pos, UINT flags, Item item) {
  // By command: before that item, in whichever popup holds it. By position:
  // there, or at the end when past it.
  CMenu* owner = this;
  // Read without a check: both InsertMenu forms have refused a null `node_` by then.
  int index = static_cast<int>(node_->items.size());
  if (!(flags & MF_BYPOSITION)) {
    if (!Find(pos, MF_BYCOMMAND, &owner, &index)) return false;
  } else if (pos < node_->items.size()) {
    index = static_cast<int>(pos);
  }
  // `owner` may be a nested popup by now. In a menu of three items, position 1 pushes the old
  // second item to index 2, while position 9 keeps index 3 and appends.
  owner->node_->items.insert(owner->node_->items.begin() + index, std::move(item));
  Changed();
  return true;
}

bool CMenu::ModifyMenu(UINT pos, UINT flags, UINT_PTR id, const char* text) {
  Item* it = Find(pos, flags, nullptr, nullptr);
  if (!it) return false;
  if (flags & MF_POPUP) {
    auto* popup = reinterpret_cast<CMenu*>(id);
    it->sub = popup ? popup->node_ : nullptr;
    it->id = 0;
  } else {
    it->sub.reset();
    it->id = (flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(id);
  }
  // The flags are replaced, not merged: a checked item modified without MF_CHECKED loses its mark.
  it->flags = flags & (MF_POPUP | MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED | MFT_RADIOCHECK);
  it->text = text ? text : "";
  Changed();
  return true;
}

bool CMenu::ModifyMenuText(UINT id_or_pos, UINT flags, const char* text) {
  Item* it = Find(id_or_pos, flags, nullptr, nullptr);
  if (!it) return false;
  const std::string t = text ? text : "";
  // The same text counts as success, but the backend is not told, so repeated updates cost no
  // refresh.
  if (it->text == t) return true;
  it->text = t;
  Changed();
  return true;
}

bool CMenu::RemoveMenu(UINT id_or_pos, UINT flags) {
  CMenu* owner = nullptr;
  int index = -1;
  if (!Find(id_or_pos, flags, &owner, &index)) return false;
  owner->node_->items.erase(owner->node_->items.begin() + index);
  Changed();
  return true;
}

UINT CMenu::CheckMenuItem(UINT id_or_pos, UINT check) {
  // `check` does two jobs: its MF_BYPOSITION bit says how to find the item, its MF_CHECKED bit is
  // the new state. The result is the earlier state, or -1 when nothing was found.
  Item* it = Find(id_or_pos, check, nullptr, nullptr);
  if (!it) return static_cast<UINT>(-1);
  const UINT old = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  if (old != (check & MF_CHECKED)) Changed();
  return old;
}

UINT CMenu::EnableMenuItem(UINT id_or_pos, UINT enable) {
  Item* it = Find(id_or_pos, enable, nullptr, nullptr);
  if (!it) return static_cast<UINT>(-1);
  const UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are cleared first, so passing neither enables the item, and going from grayed to
  // disabled counts as a change.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  if (old != (enable & (MF_GRAYED | MF_DISABLED))) Changed();
  return old;
}

bool CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
  if (!node_) return false;
  bool found = false;
  // Both ends are included and numbers with no item are skipped. For 10 to 12 with `item` 11, item
  // 11 is checked and 10 and 12 are cleared; an `item` outside the range clears them all.
  for (UINT i = first; i <= last; ++i) {
    Item* it = Find(i, flags, nullptr, nullptr);
    if (!it) continue;
    found = true;
    it->flags |= MFT_RADIOCHECK;
    if (i == item) it->flags |= MF_CHECKED;
    else it->flags &= ~MF_CHECKED;
  }
  if (found) Changed();
  return found;
}

UINT CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const CRect*) {
  if (!node_) return 0;
  return detail::OnUi([&]() -> UINT {
    // Sent, not posted, so the owner has handled it and can have updated the items before the
    // backend shows them.
    if (owner && owner->m_hWnd) owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
    MenuTrackRequest req;
    req.menu = this;
    req.flags = flags;
    req.pt = {x, y};
    req.owner = owner ? owner->m_hWnd : 0;
    detail::CancelModesForOutsideWindow();
    const UINT cmd = GetBackend().TrackPopupMenu(req);
    if (flags & TPM_RETURNCMD) return cmd;
    // Posted, so the command runs after this call has returned. The owner's handle is tested again
    // because its window may have gone while the menu was up.
    if (cmd && owner && owner->m_hWnd) owner->PostMessage(WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
    return cmd ? 1 : 0;
  });
}

}  // namespace fw
