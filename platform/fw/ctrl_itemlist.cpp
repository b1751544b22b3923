// The item list that list boxes and combo boxes share: adding, inserting,
// deleting and finding items, their data, and the messages both answer alike.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/fw/ctrl_edit.h"
#include "platform/fw/ctrl_listbox.h"
#include "platform/fw/detail/controls.h"

namespace fw::detail {

namespace {

// Compares byte by byte in lower case. If one string begins the other, the shorter comes first:
// "ab" sorts before "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A sorted insert ignores the index and goes after equal items; "B" into "a", "c" lands at 1.
// Otherwise an index that is negative or past the end appends. Returns the place used.
int InsertItem(std::vector<ListItem>& items, int index, std::string text, bool sorted) {
  std::size_t at = items.size();
  if (sorted) {
    at = 0;
    while (at < items.size() && CompareNoCase(items[at].text, text) <= 0) ++at;
  } else if (index >= 0 && static_cast<std::size_t>(index) < items.size()) {
    at = static_cast<std::size_t>(index);
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), ListItem{std::move(text), 0, false});
  return static_cast<int>(at);
}

}  // namespace

// Starts after start_after and wraps round, so that item is tried last: with 3 items and start 1
// the order is 2, 0, 1. An index outside the list, such as -1, starts at 0. Returns -1 if nothing
// matches.
int FindItem(const std::vector<ListItem>& items, int start_after, const char* text, bool exact) {
  if (!text) return -1;
  const std::size_t n = items.size();
  if (n == 0) return -1;
  const std::size_t tl = std::strlen(text);
  auto eq = [&](const std::string& s) {
    // An exact match needs equal length, otherwise text is a prefix. The length test also keeps
    // s[i] within bounds below.
    if (exact ? s.size() != tl : s.size() < tl) return false;
    for (std::size_t i = 0; i < tl; ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(text[i]))) return false;
    return true;
  };
  // For the last item begin equals n, which the modulo below turns into 0.
  const std::size_t begin = (start_after < 0 || static_cast<std::size_t>(start_after) >= n) ? 0 : static_cast<std::size_t>(start_after) + 1;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (begin + k) % n;
    if (eq(items[i].text)) return static_cast<int>(i);
  }
  return -1;
}

// True means the message was answered and *r holds the result, even if that is an error. False
// lets the caller's own switch go on.
bool ListMessage(WindowState* ws, ItemList& c, UINT msg, WPARAM wp, LPARAM lp, LRESULT* r, bool combo) {
  const int n = static_cast<int>(c.items.size());
  // Compared as int, so an index of -1 passed through WPARAM is negative and fails.
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < n; };
  const LRESULT err = -1;
  const bool sorted = combo ? (ws->style & CBS_SORT) != 0 : (ws->style & LBS_SORT) != 0;
  switch (msg) {
    case CB_ADDSTRING:
    case LB_ADDSTRING:
      // Each pair of cases repeats this test so that a combo box doesn't answer LB_ messages, nor
      // a list box CB_ ones.
      if ((msg == CB_ADDSTRING) != combo) return false;
      *r = InsertItem(c.items, -1, TextOf(lp), sorted);
      // A sorted add at or before the selected item moves it down one, and cur_sel follows: 2
      // becomes 3 after an insert at 1. An unsorted add goes to the end and shifts nothing.
      if (!sorted || *r <= c.cur_sel) {
        if (c.cur_sel >= *r && sorted) ++c.cur_sel;
      }
      Changed(ws, Change::kItems);
      return true;
    case CB_INSERTSTRING:
    case LB_INSERTSTRING: {
      if ((msg == CB_INSERTSTRING) != combo) return false;
      const int at = static_cast<int>(wp);
      // An index equal to the count is allowed and appends, as does -1.
      if (at > n) {
        *r = err;
        return true;
      }
      *r = InsertItem(c.items, at, TextOf(lp), false);
      // InsertItem's result is used, not the requested index, so an append for -1 leaves the
      // selection alone. Insertion ignores the sort style.
      if (c.cur_sel >= *r) ++c.cur_sel;
      Changed(ws, Change::kItems);
      return true;
    }
    case CB_DELETESTRING:
    case LB_DELETESTRING:
      if ((msg == CB_DELETESTRING) != combo) return false;
      if (!valid(wp)) {
        *r = err;
        return true;
      }
      c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(wp));
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // down so it stays on the same item.
      if (c.cur_sel == static_cast<int>(wp)) c.cur_sel = -1;
      else if (c.cur_sel > static_cast<int>(wp)) --c.cur_sel;
      *r = static_cast<LRESULT>(c.items.size());
      Changed(ws, Change::kItems);
      return true;
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      if ((msg == CB_RESETCONTENT) != combo) return false;
      c.items.clear();
      c.cur_sel = -1;
      c.top_index = 0;
      // A combo box also loses its edit text, and the selection must go to 0 with it, since the
      // old offsets would lie past the end.
      if (combo) {
        ws->text.clear();
        EditField& f = EditOf(ws);
        f.sel_start = f.sel_end = 0;
        Changed(ws, Change::kText);
      }
      Changed(ws, Change::kItems);
      *r = 0;
      return true;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
      if ((msg == CB_GETCOUNT) != combo) return false;
      *r = n;
      return true;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
      if ((msg == CB_GETCURSEL) != combo) return false;
      *r = c.cur_sel;
      return true;
    case CB_GETLBTEXT:
    case LB_GETTEXT:
      if ((msg == CB_GETLBTEXT) != combo) return false;
      if (!valid(wp)) {
        *r = err;
        return true;
      }
      {
        const std::string& t = c.items[wp].text;
        char* out = reinterpret_cast<char*>(lp);
        // The message carries no buffer size, so the caller must provide the text length plus one
        // byte. A null buffer just gets the length.
        if (out) {
          std::memcpy(out, t.data(), t.size());
          out[t.size()] = '\0';
        }
        *r = static_cast<LRESULT>(t.size());
      }
      return true;
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
      if ((msg == CB_GETLBTEXTLEN) != combo) return false;
      *r = valid(wp) ? static_cast<LRESULT>(c.items[wp].text.size()) : err;
      return true;
    case CB_FINDSTRING:
    case LB_FINDSTRING:
      if ((msg == CB_FINDSTRING) != combo) return false;
      *r = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), false);
      return true;
    case CB_FINDSTRINGEXACT:
    case LB_FINDSTRINGEXACT:
      if ((msg == CB_FINDSTRINGEXACT) != combo) return false;
      *r = FindItem(c.items, static_cast<int>(wp), reinterpret_cast<const char*>(lp), true);
      return true;
    // Stored data with all bits set looks the same as the error result.
    case CB_GETITEMDATA:
    case LB_GETITEMDATA:
      if ((msg == CB_GETITEMDATA) != combo) return false;
      *r = valid(wp) ? static_cast<LRESULT>(c.items[wp].data) : err;
      return true;
    case CB_SETITEMDATA:
    case LB_SETITEMDATA:
      if ((msg == CB_SETITEMDATA) != combo) return false;
      if (!valid(wp)) {
        *r = err;
        return true;
      }
      // The value is stored as given; deleting or clearing items here frees nothing it may point
      // to.
      c.items[wp].data = static_cast<UINT_PTR>(lp);
      *r = 0;
      return true;
    default: return false;
  }
}

}  // namespace fw::detail
