#pragma once
// The tab control: tabs along the top over a display area (the pages are windows of their own).
#include <string>
#include <vector>

#include "platform/fw/wnd.h"

namespace fw {

class CImageList;

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
};

struct TabPart : ControlPart {
  std::vector<TabItem> tabs;
  int sel = -1;
  CImageList* images = nullptr;
};

class CTabCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CTabCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int InsertItem(int index, const char* text, int image = -1, LPARAM param = 0);
  bool DeleteItem(int index);
  bool DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // no notification; the previous selection
  int GetCurFocus() const;
  std::string GetItemText(int index) const;
  bool SetItemText(int index, const char* text);
  LPARAM GetItemData(int index) const;
  // The display area for a window rectangle (larger false), or the window rectangle for a display area.
  void AdjustRect(bool larger, CRect* rect) const;
  bool GetItemRect(int index, CRect* rect) const;
  CImageList* SetImageList(CImageList* images);
  CImageList* GetImageList() const;
  static constexpr int kTabHeight = 24;
};

}  // namespace fw
