#pragma once
// The standard controls of the model. Each is a window kind whose default
// behaviour (its "window procedure") lives in the model; these classes are the
// typed fronts the system's windows use and derive from. Operations are
// messages to the control, so that a derived class sees them in WindowProc and
// a worker thread may call them (they then run on the user-interface thread).
#include <string>
#include <vector>

#include "platform/fw/wnd.h"

namespace fw {

class CBitmap;
class CImageList;
class CDC;

class CStatic : public CWnd {
  FW_DECLARE_DYNCREATE(CStatic)
 public:
  bool Create(const char* text, DWORD style, const CRect& rect, CWnd* parent, UINT id = static_cast<UINT>(IDC_STATIC));
  CBitmap* SetBitmap(CBitmap* bitmap);
  CBitmap* GetBitmap() const;
  // Icons are bitmaps in this model.
  CBitmap* SetIcon(CBitmap* icon);
  CBitmap* GetIcon() const;
  // The resource number of the picture the template named (0 when none).
  int GetPictureId() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

class CButton : public CWnd {
  FW_DECLARE_DYNCREATE(CButton)
 public:
  bool Create(const char* caption, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetState() const;
  void SetState(bool highlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, bool redraw = true);
  CBitmap* SetBitmap(CBitmap* bitmap);
  CBitmap* GetBitmap() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

class CEdit : public CWnd {
  FW_DECLARE_DYNCREATE(CEdit)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void GetSel(int& start, int& end) const;
  DWORD GetSel() const;
  void SetSel(int start, int end, bool no_scroll = false);
  void SetSel(DWORD selection, bool no_scroll = false) { SetSel(LOWORD(selection), HIWORD(selection), no_scroll); }
  void ReplaceSel(const char* text, bool can_undo = false);
  void LimitText(int max_chars = 0);
  void SetLimitText(UINT max) { LimitText(static_cast<int>(max)); }
  UINT GetLimitText() const;
  bool SetReadOnly(bool read_only = true);
  void SetPasswordChar(char ch);
  char GetPasswordChar() const;
  bool GetModify() const;
  void SetModify(bool modified = true);
  bool CanUndo() const;
  bool Undo();
  void EmptyUndoBuffer();
  int GetLineCount() const;
  std::string GetLine(int index) const;
  void SetMargins(UINT left, UINT right);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};

class CComboBox : public CWnd {
  FW_DECLARE_DYNCREATE(CComboBox)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, CString& out) const;
  std::string GetLBText(int index) const;
  int GetLBTextLen(int index) const;
  int FindString(int start_after, const char* text) const;
  int FindStringExact(int start_after, const char* text) const;
  int SelectString(int start_after, const char* text);
  int SetItemData(int index, UINT_PTR data);
  UINT_PTR GetItemData(int index) const;
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  void ShowDropDown(bool show = true);
  bool GetDroppedState() const;
  bool LimitText(int max_chars);
  bool SetEditSel(int start, int end);
  DWORD GetEditSel() const;
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
  bool OnChildNotify(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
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

// Up-down control. The default range is 100 (minimum) to 0 (maximum), so that
// "up" counts down until a range is set, as on the platform.
class CSpinButtonCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CSpinButtonCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  int SetPos(int pos);
  int SetPos32(int pos);
  int GetPos() const;  // low word: position; high word nonzero when the buddy's text is no valid number
  int GetPos32(bool* error = nullptr) const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  int SetBase(int base);
  UINT GetBase() const;
  bool SetAccel(int count, const UDACCEL* accel);
  UINT GetAccel(int count, UDACCEL* accel) const;
};

class CSliderCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CSliderCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(int min_pos, int max_pos, bool redraw = false);
  void SetRangeMin(int min_pos, bool redraw = false);
  void SetRangeMax(int max_pos, bool redraw = false);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void GetRange(int& min_pos, int& max_pos) const;
  void SetPos(int pos);
  int GetPos() const;
  void SetTicFreq(int freq);
  int SetPageSize(int size);
  int GetPageSize() const;
  int SetLineSize(int size);
  int GetLineSize() const;
};

class CProgressCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CProgressCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);
  int StepIt();
};

class CScrollBar : public CWnd {
  FW_DECLARE_DYNCREATE(CScrollBar)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  bool SetScrollInfo(SCROLLINFO* info, bool redraw = true) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
  bool GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) const { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
  int SetScrollPos(int pos, bool redraw = true) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
  int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
  void SetScrollRange(int min_pos, int max_pos, bool redraw = true) { CWnd::SetScrollRange(SB_CTL, min_pos, max_pos, redraw); }
  void GetScrollRange(int* min_pos, int* max_pos) const { CWnd::GetScrollRange(SB_CTL, min_pos, max_pos); }
  int GetScrollLimit() const { return CWnd::GetScrollLimit(SB_CTL); }
  bool EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return CWnd::EnableScrollBar(SB_CTL, arrows); }
  bool IsScrollBarEnabled() const;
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
  static constexpr int kRowHeight = 18;
  static constexpr int kHeaderHeight = 20;
};

class CAnimateCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CAnimateCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  // Opens a clip: a resource of kind "AVI" by number ("#123" or "123") or a file path.
  bool Open(const char* file_or_resource);
  bool Open(UINT resource_id);
  bool Play(UINT from, UINT to, UINT repeat);  // repeat -1: endless; to -1: last frame
  bool Stop();
  bool Close();
  bool Seek(UINT frame);
  bool IsOpen() const;
  bool IsPlaying() const;
  std::string GetSource() const;
  int GetFrame() const;
  int GetRepeat() const;
};

using HTREEITEM = std::uintptr_t;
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

class CTreeCtrl : public CWnd {
  FW_DECLARE_DYNCREATE(CTreeCtrl)
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(const char* text, int image = -1, int selected_image = -1, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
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

// Draws item `index` of an owner-drawn list or combo box through its owner
// (WM_DRAWITEM); backends call it for every item they show.
void DrawControlItem(CWnd* control, int index, UINT item_state, const CRect& rect, CDC& dc);

}  // namespace fw
