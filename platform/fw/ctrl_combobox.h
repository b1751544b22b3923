/*
 * Holds the state of a combo box and declares the window class that drives it. ComboPart joins the
 * item list shared with list boxes and the edit field shared with edit controls, so the helpers
 * written for either half also work on a combo box. CComboBox offers list, selection and edit
 * calls, plus virtual hooks for owner drawing.
 */
#pragma once
// The combo box: an edit field (or a fixed selection field) over a list that drops down.
#include "platform/fw/ctrl_edit.h"
#include "platform/fw/ctrl_listbox.h"

namespace fw {

// EditOf and DrawControlItem reach the EditField and ItemList bases through PartIf, so both must
// stay bases and not become members.
struct ComboPart : ControlPart, ItemList, EditField {
  int selection_height = 18;  // the selection field
  bool dropped = false;
  int dropped_height = 100;  // the list when dropped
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

}  // namespace fw
