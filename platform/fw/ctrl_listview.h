/*
 * Splits a list view into data and interface: ListViewPart holds the columns, rows and scroll
 * position that belong to the window, and CListCtrl finds that part through its window and works
 * on it. Columns and texts are linked by position alone, so text n of a row belongs to column n
 * and both must be shifted together.
 */
#pragma once
// The list view: report rows with columns, or icons.
#include <string>
#include <vector>

#include "platform/fw/wnd.h"

namespace fw {

// A forward declaration is enough, as only pointers are used here.
class CImageList;

// One row. InsertItem gives it a single text, and SetItemText lengthens texts on demand, so the
// size may differ from the column count.
struct ListViewItem {
  std::vector<std::string> texts;  // item text, then sub-items
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;  // LVIS_*
};

struct ListViewColumn {
  std::string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

struct ListViewPart : ControlPart {
  std::vector<ListViewColumn> columns;
  std::vector<ListViewItem> items;
  DWORD ex_style = 0;  // LVS_EX_*
  // Indexed by the which argument of SetImageList; the part does not delete them.
  CImageList* image_lists[3] = {nullptr, nullptr, nullptr};  // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
  int top = 0;  // the first row shown
};

class CListCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CListCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  DWORD SetExtendedStyle(DWORD ex_style);
  DWORD GetExtendedStyle() const;
  int InsertColumn(int index, const char* heading, int format = LVCFMT_LEFT, int width = -1, int sub_item = -1);
  bool DeleteColumn(int index);
  int GetColumnCount() const;
  bool SetColumnWidth(int index, int width);
  int GetColumnWidth(int index) const;
  // The width of a text in the list's font, in pixels (no cell margins).
  int GetStringWidth(const char* text) const;
  std::string GetColumnText(int index) const;
  int GetColumnFormat(int index) const;
  int InsertItem(int index, const char* text, int image = -1);
  int InsertItem(UINT mask, int index, const char* text, UINT state, UINT state_mask, int image, LPARAM param);
  bool DeleteItem(int index);
  bool DeleteAllItems();
  int GetItemCount() const;
  void SetItemCount(int count);  // reserves room only
  bool SetItemText(int index, int sub_item, const char* text);
  std::string GetItemText(int index, int sub_item) const;
  bool SetItemData(int index, UINT_PTR data);
  UINT_PTR GetItemData(int index) const;
  bool SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const;
  int GetItemImage(int index) const;
  int GetNextItem(int start, UINT flags) const;
  UINT GetSelectedCount() const;
  CImageList* SetImageList(CImageList* images, int which);
  CImageList* GetImageList(int which) const;
  bool EnsureVisible(int index, bool partial_ok);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  bool GetItemRect(int index, CRect* rect, UINT code) const;
  // GetCountPerPage and GetItemRect both compute from these pixel heights, so code that draws or
  // hit-tests rows must use the same ones.
  static constexpr int kRowHeight = 18;
  static constexpr int kHeaderHeight = 20;
};

}  // namespace fw
