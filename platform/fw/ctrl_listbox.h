#pragma once
// The list box, and the item list it shares with the combo box.
#include <string>
#include <vector>

#include "platform/fw/wnd.h"

namespace fw {

struct ListItem {
  std::string text;
  UINT_PTR data = 0;
  bool selected = false;  // multiple-selection list boxes
};

// The items of a list box or of a combo box's list.
struct ItemList {
  std::vector<ListItem> items;
  int cur_sel = -1;
  int top_index = 0;
  int item_height = 16;
};

struct ListBoxPart : ControlPart, ItemList {
  std::vector<int> tab_stops;  // dialog template units
};

class CListBox : public CWnd {
  FW_DECLARE_DYNCREATE(CListBox)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetText(int index, CString& out) const;
  std::string GetText(int index) const;
  int GetTextLen(int index) const;
  int FindString(int start_after, const char* text) const;
  int FindStringExact(int start_after, const char* text) const;
  int SelectString(int start_after, const char* text);
  int SetItemData(int index, UINT_PTR data);
  UINT_PTR GetItemData(int index) const;
  int SetSel(int index, bool select = true);
  int GetSel(int index) const;
  int GetSelCount() const;
  int GetSelItems(int max_items, int* out) const;
  bool SetTabStops(int count, const int* stops);
  int GetTopIndex() const;
  int SetTopIndex(int index);
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
  bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

}  // namespace fw
