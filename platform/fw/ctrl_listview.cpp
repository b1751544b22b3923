// The list view: columns, items and their states with the change
// notifications, a person's clicks and keys, and its class.
#include <algorithm>

#include "platform/fw/ctrl_listview.h"
#include "platform/fw/dc.h"
#include "platform/fw/detail/controls.h"
#include "platform/fw/detail/input.h"

namespace fw::detail {

namespace {

// Handles only the keys, the focus and the dialog code; other messages go to GenericProc. A key
// moves the selection through ListViewUserSelect, the same path a click takes, so the parent gets
// the state notifications and NM_CLICK for both.
LRESULT ListViewProc(WindowState* ws, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN: {
      const HWND h = ws->hwnd;
      NMHDR nm;
      nm.code = LVN_KEYDOWN;
      NotifyParent(ws, &nm);
      // The parent's handler may destroy the window, so ws is fetched again by handle before the
      // rows are read.
      if (!(ws = Lookup(h))) return 0;
      const auto& items = PartOf<ListViewPart>(ws).items;
      const int n = static_cast<int>(items.size());
      // With no focused row cur stays -1, and VK_DOWN then gives min(n - 1, 0), the first row of a
      // filled list. Should several rows carry LVIS_FOCUSED, the last one counts.
      int cur = -1;
      for (int i = 0; i < n; ++i)
        if (items[static_cast<std::size_t>(i)].state & LVIS_FOCUSED) cur = i;
      int next = cur;
      if (wp == VK_DOWN) next = std::min(n - 1, cur + 1);
      else if (wp == VK_UP) next = std::max(0, cur - 1);
      else if (wp == VK_HOME) next = 0;
      else if (wp == VK_END) next = n - 1;
      // A key that leads nowhere, such as VK_DOWN on the last row, changes nothing and sends no
      // click.
      if (next != cur && next >= 0) ListViewUserSelect(h, next, false);
      return 0;
    }
    // Only the focus moves here; the row under the mouse is chosen by ListViewUserSelect, not by
    // this message.
    case WM_LBUTTONDOWN:
      if (!(ws->style & WS_DISABLED) && FocusWindow() != ws->hwnd) SetFocusWindow(ws->hwnd);
      return 0;
    // Keeps a dialog from taking the arrow keys for moving between its controls; without it
    // WM_KEYDOWN would not see them there.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return GenericProc(ws, msg, wp, lp);
  }
}

}  // namespace

// Sets the state bits named in mask on one row, or on all rows when index is negative. The window
// must be a list view, since PartOf is used unchecked; SetItemState tests that first. For one row
// the result is false when the row does not exist or the parent refuses; for all rows it is true
// whatever the single rows answered.
bool ListViewSetState(WindowState* ws, int index, UINT state, UINT mask) {
  auto& items = PartOf<ListViewPart>(ws).items;
  const HWND h = ws->hwnd;
  // Looks the window up afresh for each row, because the notifications of the row before may have
  // destroyed it or removed items.
  auto one = [&](int i) -> bool {
    WindowState* w = Lookup(h);
    ListViewPart* c = PartIf<ListViewPart>(w);
    if (!c || i < 0 || i >= static_cast<int>(c->items.size())) return false;
    ListViewItem& it = c->items[static_cast<std::size_t>(i)];
    const UINT old = it.state;
    // Bits outside mask survive. A row with LVIS_FOCUSED, given state and mask LVIS_SELECTED, ends
    // with both; with both bits in mask it would lose the focus bit.
    const UINT now = (old & ~mask) | (state & mask);
    // A row already in the wanted state counts as success and sends no notification, which also
    // stops a handler that sets the same state again from looping.
    if (now == old) return true;
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGING;
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = it.param;
    // A nonzero answer to LVN_ITEMCHANGING refuses the change, and the row keeps its old state.
    if (NotifyParent(w, &nm.hdr) != 0) return false;
    // The handler may have closed the window or deleted rows, so both are checked again before the
    // write.
    if (!(w = Lookup(h)) || i >= static_cast<int>(c->items.size())) return false;
    c->items[static_cast<std::size_t>(i)].state = now;
    Changed(w, Change::kSelection);
    // Sent after the state is stored, so a handler that calls GetItemState sees the new value. The
    // other fields of nm are still those of the first notification.
    nm.hdr.code = LVN_ITEMCHANGED;
    NotifyParent(w, &nm.hdr);
    return true;
  };
  if (index >= 0) return one(index);
  // The count is taken once. Rows a handler removes are caught by the range test in the lambda,
  // and rows it adds past this count are not visited.
  const int n = static_cast<int>(items.size());
  for (int i = 0; i < n; ++i) one(i);
  return true;
}

// A person's choice of a row, by mouse or key: the other rows lose selection and focus, the row
// gets both, then the parent hears NM_CLICK and, for a double click, NM_DBLCLK. An index outside
// the rows, such as -1 for empty space, leaves the selection alone but still reports the click. A
// disabled list ignores it all. Each step may run parent code, hence the repeated Lookup.
void ListViewUserSelect(HWND hwnd, int index, bool double_click) {
  WindowState* ws = Lookup(hwnd);
  if (!PartIf<ListViewPart>(ws) || (ws->style & WS_DISABLED)) return;
  const int n = static_cast<int>(PartOf<ListViewPart>(ws).items.size());
  if (index >= 0 && index < n) {
    for (int i = 0; i < n; ++i) {
      if (!(ws = Lookup(hwnd))) return;
      // The old row is cleared before the new one is set, so the parent sees the deselection
      // first. Rows without either bit are passed over.
      if (i != index && (PartOf<ListViewPart>(ws).items[static_cast<std::size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
        ListViewSetState(ws, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    if (!(ws = Lookup(hwnd))) return;
    // The result is not looked at: NM_CLICK follows even when the parent refused the new state.
    ListViewSetState(ws, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (!(ws = Lookup(hwnd))) return;
  NMITEMACTIVATE nm;
  nm.hdr.code = NM_CLICK;
  nm.iItem = index;
  NotifyParent(ws, &nm.hdr);
  // A double click sends both codes, NM_CLICK first, and the second only if the window outlived
  // the first.
  if (double_click && (ws = Lookup(hwnd))) {
    nm.hdr.code = NM_DBLCLK;
    NotifyParent(ws, &nm.hdr);
  }
}

// Ties the kind and its window class name to the procedure and to the makers of the part and of
// the CListCtrl object. Being constinit, it is ready before any dynamic initializer runs.
constinit const KindDescriptor kListViewKind{.kind = WndKind::kListView, .name = "ListView",
                                             .class_name = "SysListView32", .proc = &ListViewProc,
                                             .make_part = &NewPart<ListViewPart>, .make_object = &NewObject<CListCtrl>};

}  // namespace fw::detail

namespace fw {

using detail::OnUi;
using detail::WindowState;

FW_IMPLEMENT_DYNCREATE(CListCtrl, CWnd)

bool CListCtrl::Create(DWORD style, const CRect& rect, CWnd* parent, UINT id) {
  return CreateKind(WndKind::kListView, 0, "", style, rect, parent, id);
}
// Replaces the whole set of bits and returns the old one; to add a single bit, combine it with
// GetExtendedStyle first. Without a list view part it returns 0, which also is a valid old style.
DWORD CListCtrl::SetExtendedStyle(DWORD ex_style) {
  return OnUi([&]() -> DWORD {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c) return 0;
    const DWORD old = c->ex_style;
    c->ex_style = ex_style;
    detail::Changed(ws, Change::kStyle);
    return old;
  });
}
DWORD CListCtrl::GetExtendedStyle() const {
  return OnUi([&]() -> DWORD {
    const ListViewPart* c = detail::PartIf<ListViewPart>(State());
    return c ? c->ex_style : 0;
  });
}
// Inserts before index; an index below 0 or past the end appends, and the position really used is
// returned, or -1 without a part. A negative width becomes 100. The last parameter is ignored: a
// column shows the text at its own position.
int CListCtrl::InsertColumn(int index, const char* heading, int format, int width, int) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c) return -1;
    auto& cols = c->columns;
    const int at = (index < 0 || index > static_cast<int>(cols.size())) ? static_cast<int>(cols.size()) : index;
    cols.insert(cols.begin() + at, ListViewColumn{heading ? heading : "", width < 0 ? 100 : width, format});
    // Moves the sub-item texts along so they stay under their columns: inserting at 1 turns a, b,
    // c into a, empty, b, c. Rows too short to reach the new column need no change. At 0 the texts
    // stay put, so the item text remains first.
    for (auto& it : c->items)
      if (static_cast<int>(it.texts.size()) > at && at > 0) it.texts.insert(it.texts.begin() + at, std::string());
    detail::Changed(ws, Change::kItems);
    return at;
  });
}
bool CListCtrl::DeleteColumn(int index) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return false;
    c->columns.erase(c->columns.begin() + index);
    // Keeps texts and columns in step: deleting column 1 turns a, b, c into a, c. A row that has
    // no text for that column is left as it is.
    for (auto& it : c->items)
      if (index < static_cast<int>(it.texts.size())) it.texts.erase(it.texts.begin() + index);
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
int CListCtrl::GetColumnCount() const {
  return OnUi([&] {
    const ListViewPart* c = detail::PartIf<ListViewPart>(State());
    return c ? static_cast<int>(c->columns.size()) : 0;
  });
}
bool CListCtrl::SetColumnWidth(int index, int width) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return false;
    c->columns[static_cast<std::size_t>(index)].width = width;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
int CListCtrl::GetStringWidth(const char* text) const {
  // CClientDC takes a non-const window, hence the cast.
  CClientDC dc(const_cast<CListCtrl*>(this));
  // Measures with the list's own font when one is set, otherwise with the one the DC starts with.
  // The previous font is put back before the DC goes away.
  CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
  const int width = static_cast<int>(dc.GetTextExtent(text ? text : "").cx);
  if (old) dc.SelectObject(old);
  return width;
}

int CListCtrl::GetColumnWidth(int index) const {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return 0;
    return c->columns[static_cast<std::size_t>(index)].width;
  });
}
// An empty result means either a bad index or an empty heading; compare index with GetColumnCount
// to tell them apart.
std::string CListCtrl::GetColumnText(int index) const {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return std::string();
    return c->columns[static_cast<std::size_t>(index)].text;
  });
}
int CListCtrl::GetColumnFormat(int index) const {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->columns.size())) return 0;
    return c->columns[static_cast<std::size_t>(index)].format;
  });
}
// LVIF_IMAGE is passed only for an image of 0 or more, so -1 leaves the item at its default of no
// image.
int CListCtrl::InsertItem(int index, const char* text, int image) {
  return InsertItem(LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0), index, text, 0, 0, image, 0);
}
// Only the fields named in mask are taken; the others keep the defaults of ListViewItem. An index
// outside the rows appends, so 99 in a list of three gives row 3. Rows from there on move down by
// one, and indexes held by the caller must follow.
int CListCtrl::InsertItem(UINT mask, int index, const char* text, UINT state, UINT state_mask, int image, LPARAM param) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c) return -1;
    auto& items = c->items;
    const int at = (index < 0 || index > static_cast<int>(items.size())) ? static_cast<int>(items.size()) : index;
    ListViewItem it;
    it.texts.push_back((mask & LVIF_TEXT) && text ? text : "");
    if (mask & LVIF_IMAGE) it.image = image;
    if (mask & LVIF_PARAM) it.param = param;
    // The starting state is stored directly: no LVN_ITEMCHANGING or LVN_ITEMCHANGED is sent, and
    // other selected rows stay selected.
    if (mask & LVIF_STATE) it.state = state & state_mask;
    items.insert(items.begin() + at, std::move(it));
    detail::Changed(ws, Change::kItems);
    return at;
  });
}
// Later rows move up by one, so a loop that deletes several should run from the last to the first.
// The item's param is dropped as a plain number; nothing it may point to is freed here.
bool CListCtrl::DeleteItem(int index) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    c->items.erase(c->items.begin() + index);
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
bool CListCtrl::DeleteAllItems() {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c) return false;
    c->items.clear();
    // The old first row no longer exists, so the scroll position starts over. The columns stay.
    c->top = 0;
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
int CListCtrl::GetItemCount() const {
  return OnUi([&] {
    const ListViewPart* c = detail::PartIf<ListViewPart>(State());
    return c ? static_cast<int>(c->items.size()) : 0;
  });
}
void CListCtrl::SetItemCount(int count) {
  OnUi([&] {
    // Without the test for a positive count, a negative one would turn into a huge size in the
    // cast.
    if (ListViewPart* c = detail::PartIf<ListViewPart>(State()); c && count > 0) c->items.reserve(static_cast<std::size_t>(count));
  });
}
bool CListCtrl::SetItemText(int index, int sub_item, const char* text) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()) || sub_item < 0) return false;
    auto& texts = c->items[static_cast<std::size_t>(index)].texts;
    // Fills the gap with empty texts: sub-item 3 on a row with one text grows it to four. The
    // sub-item is not checked against the number of columns.
    if (static_cast<int>(texts.size()) <= sub_item) texts.resize(static_cast<std::size_t>(sub_item) + 1);
    texts[static_cast<std::size_t>(sub_item)] = text ? text : "";
    detail::Changed(ws, Change::kItems);
    return true;
  });
}
std::string CListCtrl::GetItemText(int index, int sub_item) const {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()) || sub_item < 0) return std::string();
    const auto& texts = c->items[static_cast<std::size_t>(index)].texts;
    // A sub-item never set reads as empty, since rows may hold fewer texts than there are columns.
    return sub_item < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(sub_item)] : std::string();
  });
}
// Stores the value without calling Changed, unlike the setters for text and columns.
bool CListCtrl::SetItemData(int index, UINT_PTR data) {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    c->items[static_cast<std::size_t>(index)].param = static_cast<LPARAM>(data);
    return true;
  });
}
UINT_PTR CListCtrl::GetItemData(int index) const {
  return OnUi([&]() -> UINT_PTR {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return 0;
    return static_cast<UINT_PTR>(c->items[static_cast<std::size_t>(index)].param);
  });
}
// The part is tested first because ListViewSetState relies on it. A negative index sets all rows,
// and the parent may refuse a change.
bool CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  return OnUi([&] { return detail::PartIf<ListViewPart>(State()) && detail::ListViewSetState(State(), index, state, mask); });
}
UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return OnUi([&]() -> UINT {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return 0;
    return c->items[static_cast<std::size_t>(index)].state & mask;
  });
}
int CListCtrl::GetItemImage(int index) const {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return -1;
    return c->items[static_cast<std::size_t>(index)].image;
  });
}
// Searches after start, so -1 begins at the first row and each result can be passed back in. With
// rows 1 and 4 selected, LVNI_SELECTED gives 1, then 4, then -1. Given both flags, a row must be
// selected and focused; other flags do not filter.
int CListCtrl::GetNextItem(int start, UINT flags) const {
  return OnUi([&] {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c) return -1;
    const int n = static_cast<int>(c->items.size());
    for (int i = start + 1; i < n; ++i) {
      const UINT s = c->items[static_cast<std::size_t>(i)].state;
      if (flags == LVNI_ALL) return i;
      if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
      if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
      return i;
    }
    return -1;
  });
}
UINT CListCtrl::GetSelectedCount() const {
  return OnUi([&]() -> UINT {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c) return 0;
    return static_cast<UINT>(std::count_if(c->items.begin(), c->items.end(),
                                           [](const ListViewItem& i) { return (i.state & LVIS_SELECTED) != 0; }));
  });
}
// Keeps only the pointer, so the image list must outlive its use here. The old list is returned to
// the caller and not deleted. A slot outside 0 to 2 gives nullptr, as an empty slot does.
CImageList* CListCtrl::SetImageList(CImageList* images, int which) {
  return OnUi([&]() -> CImageList* {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c || which < 0 || which > 2) return nullptr;
    CImageList* old = c->image_lists[which];
    c->image_lists[which] = images;
    detail::Changed(ws, Change::kImage);
    return old;
  });
}
CImageList* CListCtrl::GetImageList(int which) const {
  return OnUi([&]() -> CImageList* {
    ListViewPart* c = detail::PartIf<ListViewPart>(State());
    if (!c || which < 0 || which > 2) return nullptr;
    return c->image_lists[which];
  });
}
// Scrolls no further than needed: a row above the view becomes the first, one below becomes the
// last. With 5 rows per page and top 0, row 7 sets top to 3, showing 3 to 7. The second parameter
// is ignored.
bool CListCtrl::EnsureVisible(int index, bool) {
  return OnUi([&] {
    WindowState* ws = State();
    ListViewPart* c = detail::PartIf<ListViewPart>(ws);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    const int per_page = GetCountPerPage();
    if (index < c->top) c->top = index;
    else if (per_page > 0 && index >= c->top + per_page) c->top = index - per_page + 1;
    detail::Changed(ws, Change::kScroll);
    return true;
  });
}
int CListCtrl::GetTopIndex() const {
  return OnUi([&] {
    const ListViewPart* c = detail::PartIf<ListViewPart>(State());
    return c ? c->top : 0;
  });
}
// Counts whole rows below the header: a client height of 200 gives (200 - 20) / 18 = 10. A window
// lower than its header gives 0, never a negative count.
int CListCtrl::GetCountPerPage() const {
  const CRect c = GetClientRect();
  return std::max(0, (c.Height() - kHeaderHeight) / kRowHeight);
}
// Gives the full row in client coordinates, whatever code is passed. It succeeds for rows scrolled
// out of view too, so true does not mean visible.
bool CListCtrl::GetItemRect(int index, CRect* rect, UINT) const {
  if (index < 0 || index >= GetItemCount()) return false;
  const CRect c = GetClientRect();
  // With row 3 at the top, row 5 starts at 20 + 2 * 18 = 56, and row 0 at -34, above the client
  // area.
  const int top = kHeaderHeight + (index - GetTopIndex()) * kRowHeight;
  *rect = CRect(0, top, c.Width(), top + kRowHeight);
  return true;
}

}  // namespace fw
