/*
 * Models a tree view as one flat list of items joined by parent handles, together with the control
 * class that edits, walks and selects in it. The item list, the handle counter, the selection and
 * the image list pointer sit together in TreePart. Handles are plain integers rather than
 * pointers, so zero can stand for no item, both as a parent and as the selection. Selecting
 * through SelectItem goes to SelectItemBy with TVC_UNKNOWN as its action.
 */
#pragma once
// The tree view.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fw/wnd.h"

namespace fw {

class CImageList;

using HTREEITEM = std::uintptr_t;
// The special positions are small negative numbers cast to an unsigned type, so they lie at the
// very top of the range, far from handles that count up from 1.
constexpr HTREEITEM TVI_ROOT = static_cast<HTREEITEM>(-0x10000);
constexpr HTREEITEM TVI_FIRST = static_cast<HTREEITEM>(-0x0FFFF);
constexpr HTREEITEM TVI_LAST = static_cast<HTREEITEM>(-0x0FFFE);
constexpr HTREEITEM TVI_SORT = static_cast<HTREEITEM>(-0x0FFFD);
struct TVITEMREF {
  HTREEITEM hItem = 0;
  LPARAM lParam = 0;
};
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEMREF itemOld;
  TVITEMREF itemNew;
};
constexpr UINT TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2;
constexpr UINT TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4, TVGN_CARET = 9;

// Items in display order: siblings keep their order, a parent comes before its children.
struct TreeItem {
  HTREEITEM handle = 0;
  HTREEITEM parent = 0;  // 0: a root item
  std::string text;
  int image = -1, selected_image = -1;
  LPARAM param = 0;
  bool expanded = false;
};

struct TreePart : ControlPart {
  std::vector<TreeItem> items;
  // Starts at 1 because 0 means no item in parent and sel.
  HTREEITEM next = 1;  // the next item's handle
  HTREEITEM sel = 0;
  CImageList* images = nullptr;
};

class CTreeCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CTreeCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(const char* text, int image = -1, int selected_image = -1, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  // An HTREEITEM second argument picks this overload, while plain ints pick the one with images.
  // Both images become -1, the value a TreeItem starts with.
  HTREEITEM InsertItem(const char* text, HTREEITEM parent, HTREEITEM after = TVI_LAST) {
    return InsertItem(text, -1, -1, parent, after);
  }
  bool DeleteItem(HTREEITEM item);
  bool DeleteAllItems();
  std::string GetItemText(HTREEITEM item) const;
  bool SetItemText(HTREEITEM item, const char* text);
  UINT_PTR GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, UINT_PTR data);
  HTREEITEM GetRootItem() const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetSelectedItem() const;
  bool ItemHasChildren(HTREEITEM item) const;
  UINT GetCount() const;
  // Selects with the platform's notifications (a TVN_SELCHANGING answer of nonzero refuses).
  bool SelectItem(HTREEITEM item) { return SelectItemBy(item, TVC_UNKNOWN); }
  bool SelectItemBy(HTREEITEM item, UINT action);
  bool Expand(HTREEITEM item, UINT code);
  bool IsExpanded(HTREEITEM item) const;
  bool SortChildren(HTREEITEM item);
  CImageList* SetImageList(CImageList* images, int which);
  CImageList* GetImageList(int which) const;
};

}  // namespace fw
