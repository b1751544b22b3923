// The tree view: items with parents, expanding, the selection (the owner may
// refuse), and its class.
#include <algorithm>

#include "platform/fw/ctrl_treeview.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/input.h"

namespace fw::detail {

// Moves the selection after asking the parent with TVN_SELCHANGING, then reports TVN_SELCHANGED.
// Item 0 clears the selection. The action is passed on to the parent unchanged.
bool TreeSelect(HWND hwnd, HTREEITEM item, UINT action) {
  WindowState* ws = Lookup(hwnd);
  TreePart* c = PartIf<TreePart>(ws);
  if (!c) return false;
  // The pointer leads into the items vector and is good only until items change, so it is used
  // here only before the parent is called.
  auto find = [&](HTREEITEM hitem) -> TreeItem* {
    for (auto& t : c->items)
      if (t.handle == hitem) return &t;
    return nullptr;
  };
  if (item && !find(item)) return false;
  // Selecting the current item again counts as success but sends no notification.
  if (item == c->sel) return true;
  NMTREEVIEW nm;
  nm.action = action;
  nm.itemOld.hItem = c->sel;
  if (TreeItem* o = find(c->sel)) nm.itemOld.lParam = o->param;
  nm.itemNew.hItem = item;
  if (TreeItem* t = find(item)) nm.itemNew.lParam = t->param;
  nm.hdr.code = TVN_SELCHANGING;
  if (NotifyParent(ws, &nm.hdr) != 0) return false;
  // The parent may have destroyed the tree while being asked.
  if (!(ws = Lookup(hwnd))) return false;
  c->sel = item;
  Changed(ws, Change::kSelection);
  // Only the code changes; the old and new items filled in above are sent a second time.
  nm.hdr.code = TVN_SELCHANGED;
  NotifyParent(ws, &nm.hdr);
  return true;
}

// The tree has no message procedure of its own: CTreeCtrl's methods work on the TreePart directly,
// so its rules are kept there and not in a message switch.
constinit const KindDescriptor kTreeViewKind{.kind = WndKind::kTreeView, .name = "TreeView",
                                             .class_name = "SysTreeView32", .proc = &GenericProc,
                                             .make_part = &NewPart<TreePart>, .make_object = &NewObject<CTreeCtrl>};

}  // namespace fw::detail

namespace fw {

using detail::Lookup;
using detail::OnUi;
using detail::WindowState;

FW_IMPLEMENT_DYNCREATE(CTreeCtrl, CWnd)

namespace {
// Searches the whole vector for a handle. The result points into it, so inserting, deleting or
// sorting items makes it stale; keep the handle across such calls.
TreeItem* TreeFind(WindowState* ws, HTREEITEM h) {
  TreePart* c = detail::PartIf<TreePart>(ws);
  if (!c) return nullptr;
  for (auto& t : c->items)
    if (t.handle == h) return &t;
  return nullptr;
}
// Gives the direct children in vector order, which is the order of siblings. Top-level items have
// 0 as their parent, so parent 0 lists those.
std::vector<HTREEITEM> TreeChildren(WindowState* ws, HTREEITEM parent) {
  std::vector<HTREEITEM> out;
  if (TreePart* c = detail::PartIf<TreePart>(ws))
    for (auto& t : c->items)
      if (t.parent == parent) out.push_back(t.handle);
  return out;
}
}  // namespace

bool CTreeCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kTreeView, 0, "", style, rect, parent, id);
}
// Adds an item to one flat vector that holds the whole tree. The parent is a handle in the item,
// so only the relative order of items with the same parent has a meaning. Returns 0 when the
// parent is given but not found.
HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selected_image, HTREEITEM parent, HTREEITEM after) {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    TreePart* c = detail::PartIf<TreePart>(ws);
    if (!c) return 0;
    const HTREEITEM p = parent == TVI_ROOT ? 0 : parent;
    if (p && !TreeFind(ws, p)) return 0;
    TreeItem item;
    // Handles come from a counter that deleting does not turn back, so an old handle does not come
    // to mean a newer item.
    item.handle = c->next++;
    item.parent = p;
    item.text = text ? text : "";
    item.image = image;
    item.selected_image = selected_image;
    auto& tree = c->items;
    // Siblings keep their order in the vector.
    auto pos = tree.end();
    // Goes before the first item with the same parent; with no sibling yet, find_if returns the
    // end and the item is appended.
    if (after == TVI_FIRST) {
      pos = std::find_if(tree.begin(), tree.end(), [&](const TreeItem& t) { return t.parent == p; });
    } else if (after == TVI_SORT) {
      // Goes before the first sibling with a greater text, so "b" lands between "a" and "c". This
      // gives a sorted list only if the siblings were in order already. The comparison is by
      // character value, so "Z" comes before "a".
      pos = std::find_if(tree.begin(), tree.end(), [&](const TreeItem& t) { return t.parent == p && t.text > item.text; });
    } else if (after != TVI_LAST) {
      // Goes right behind the named item. A handle that is not found leaves pos at the end, so the
      // item becomes the last sibling.
      auto a = std::find_if(tree.begin(), tree.end(), [&](const TreeItem& t) { return t.handle == after; });
      if (a != tree.end()) pos = a + 1;
    }
    const HTREEITEM h = item.handle;
    tree.insert(pos, std::move(item));
    detail::Changed(ws, Change::kItems);
    return h;
  });
}
// Removes the item with everything beneath it. TVI_ROOT stands for the whole tree and is tested
// first, since it is stored as parent 0 and not as an item of its own.
bool CTreeCtrl::DeleteItem(HTREEITEM item) {
  return OnUi([&] {
    WindowState* ws = State();
    TreePart* c = detail::PartIf<TreePart>(ws);
    if (!c) return false;
    if (item == TVI_ROOT) return DeleteAllItems();
    if (!TreeFind(ws, item)) return false;
    // The list grows while it is walked: if A has B and C, and B has D, it becomes A, B, C, D. It
    // is walked by index because push_back may move the elements and break an iterator.
    std::vector<HTREEITEM> doomed{item};
    for (std::size_t i = 0; i < doomed.size(); ++i)
      for (HTREEITEM k : TreeChildren(ws, doomed[i])) doomed.push_back(k);
    auto& tree = c->items;
    // remove_if keeps the remaining items in order, so the other siblings do not change places.
    tree.erase(std::remove_if(tree.begin(), tree.end(),
                              [&](const TreeItem& t) { return std::find(doomed.begin(), doomed.end(), t.handle) != doomed.end(); }),
               tree.end());
    // The selection must not name a deleted item. It becomes 0 with no message to the parent.
    if (std::find(doomed.begin(), doomed.end(), c->sel) != doomed.end()) c->sel = 0;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
// Clears the items and the selection but leaves the handle counter running, so handles from before
// stay unknown.
bool CTreeCtrl::DeleteAllItems() {
  return OnUi([&] {
    WindowState* ws = State();
    TreePart* c = detail::PartIf<TreePart>(ws);
    if (!c) return false;
    c->items.clear();
    c->sel = 0;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
// Returns a copy of the text, so it stays good after the item is changed or deleted; an unknown
// item gives an empty string.
std::string CTreeCtrl::GetItemText(HTREEITEM item) const {
  return OnUi([&] {
    TreeItem* t = TreeFind(State(), item);
    return t ? t->text : std::string();
  });
}
bool CTreeCtrl::SetItemText(HTREEITEM item, const char* text) {
  return OnUi([&] {
    TreeItem* t = TreeFind(State(), item);
    if (!t) return false;
    t->text = text ? text : "";
    detail::Changed(State(), Change::kItems);
    return true;
  });
}
UINT_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  return OnUi([&]() -> UINT_PTR {
    TreeItem* t = TreeFind(State(), item);
    return t ? static_cast<UINT_PTR>(t->param) : 0;
  });
}
// Calls no Changed, unlike SetItemText, as only the caller's own value is stored.
bool CTreeCtrl::SetItemData(HTREEITEM item, UINT_PTR data) {
  return OnUi([&] {
    TreeItem* t = TreeFind(State(), item);
    if (!t) return false;
    t->param = static_cast<LPARAM>(data);
    return true;
  });
}
HTREEITEM CTreeCtrl::GetRootItem() const { return GetChildItem(TVI_ROOT); }
// Returns 0 both for a top-level item and for an unknown handle.
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    TreeItem* t = TreeFind(State(), item);
    return t ? t->parent : 0;
  });
}
// TVI_ROOT is turned into 0, the parent value that top-level items carry. GetRootItem depends on
// this to find the first of them.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    if (!ws) return 0;
    auto c = TreeChildren(ws, item == TVI_ROOT ? 0 : item);
    return c.empty() ? 0 : c.front();
  });
}
// Builds the list of siblings anew on each call and takes the one after the item. The last sibling
// and an unknown handle both give 0. Each step searches all items, so walking a long list this way
// is slow.
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    TreeItem* t = TreeFind(ws, item);
    if (!t) return 0;
    auto c = TreeChildren(ws, t->parent);
    auto it = std::find(c.begin(), c.end(), item);
    return (it == c.end() || it + 1 == c.end()) ? 0 : *(it + 1);
  });
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
  return OnUi([&]() -> HTREEITEM {
    WindowState* ws = State();
    TreeItem* t = TreeFind(ws, item);
    if (!t) return 0;
    auto c = TreeChildren(ws, t->parent);
    auto it = std::find(c.begin(), c.end(), item);
    return (it == c.end() || it == c.begin()) ? 0 : *(it - 1);
  });
}
HTREEITEM CTreeCtrl::GetSelectedItem() const {
  return OnUi([&]() -> HTREEITEM {
    const TreePart* c = detail::PartIf<TreePart>(State());
    return c ? c->sel : 0;
  });
}
bool CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  return OnUi([&] { return State() && !TreeChildren(State(), item).empty(); });
}
UINT CTreeCtrl::GetCount() const {
  return OnUi([&]() -> UINT {
    const TreePart* c = detail::PartIf<TreePart>(State());
    return c ? static_cast<UINT>(c->items.size()) : 0;
  });
}
// The action reaches the parent in its notifications, so it can tell how the selection came about.
bool CTreeCtrl::SelectItemBy(HTREEITEM item, UINT action) {
  return OnUi([&] { return m_hWnd && detail::TreeSelect(m_hWnd, item, action); });
}
// Opens or closes an item after asking the parent with TVN_ITEMEXPANDING, then reports
// TVN_ITEMEXPANDED. False means the item is unknown, the parent refused, or the window or item was
// gone after asking.
bool CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  return OnUi([&] {
    WindowState* ws = State();
    TreeItem* t = TreeFind(ws, item);
    if (!t) return false;
    // TVE_TOGGLE turns the state round, TVE_EXPAND opens, and any other code closes.
    const bool now = code == TVE_TOGGLE ? !t->expanded : code == TVE_EXPAND;
    // An item already in the wanted state counts as success, and the parent is not asked.
    if (now == t->expanded) return true;
    NMTREEVIEW nm;
    nm.action = code;
    nm.itemNew.hItem = item;
    nm.itemNew.lParam = t->param;
    nm.hdr.code = TVN_ITEMEXPANDING;
    const HWND h = m_hWnd;
    if (detail::NotifyParent(ws, &nm.hdr) != 0) return false;
    // A parent often fills in children while handling TVN_ITEMEXPANDING, which can move the
    // vector's elements and leave t dangling. Both the window and the item must therefore be found
    // again before t is written.
    if (!(ws = Lookup(h)) || !(t = TreeFind(ws, item))) return false;
    t->expanded = now;
    detail::Changed(ws, Change::kItems);
    nm.hdr.code = TVN_ITEMEXPANDED;
    detail::NotifyParent(ws, &nm.hdr);
    return true;
  });
}
bool CTreeCtrl::IsExpanded(HTREEITEM item) const {
  return OnUi([&] {
    TreeItem* t = TreeFind(State(), item);
    return t && t->expanded;
  });
}
// Sorts the direct children by text and leaves deeper levels as they are. Grandchildren name their
// parent by handle, so they stay with it wherever it moves.
bool CTreeCtrl::SortChildren(HTREEITEM item) {
  return OnUi([&] {
    WindowState* ws = State();
    TreePart* c = detail::PartIf<TreePart>(ws);
    if (!c) return false;
    const HTREEITEM p = item == TVI_ROOT ? 0 : item;
    auto& tree = c->items;
    std::vector<TreeItem> kids;
    // Remembers where the children sit so the sorted ones go back into those same places. Children
    // "c", "a", "b" at 1, 3 and 4 become "a", "b", "c" at 1, 3 and 4, and the items between them
    // do not move.
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < tree.size(); ++i)
      if (tree[i].parent == p) {
        kids.push_back(tree[i]);
        slots.push_back(i);
      }
    // The stable sort keeps children with equal texts in their present order.
    std::stable_sort(kids.begin(), kids.end(), [](const TreeItem& a, const TreeItem& b) { return a.text < b.text; });
    for (std::size_t k = 0; k < slots.size(); ++k) tree[slots[k]] = kids[k];
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
// One list is kept whatever the second argument says. Only the pointer is stored, and the previous
// one is returned to the caller.
CImageList* CTreeCtrl::SetImageList(CImageList* images, int) {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    TreePart* c = detail::PartIf<TreePart>(ws);
    if (!c) return nullptr;
    CImageList* old = c->images;
    c->images = images;
    detail::Changed(ws, Change::kImage);
    return old;
  });
}
CImageList* CTreeCtrl::GetImageList(int) const {
  return OnUi([&]() -> CImageList* {
    const TreePart* c = detail::PartIf<TreePart>(State());
    return c ? c->images : nullptr;
  });
}

}  // namespace fw
