#pragma once
// A grid whose cells are edited in place. Each cell has a kind (bits below,
// negative: not editable) that says how: a check box toggled in place (text
// " " ticked, anything else unticked, drawn with bitmaps 127 and 126), a
// fixed list, an editable list, or an edit box with an optional spin. An
// edit lays one of four hidden editors (children of the grid's parent) over
// the cell, lets the owner fill or refuse it, shows it and gives it the
// focus; Enter, Tab, a focus change, a cell change or a scroll write its text
// back, Escape drops it. Choosing in a list alone never ends the edit.
//
// Every step is a virtual; all but PlaceEditor, ShowEditor and CloseEditor
// can also be replaced per grid by an owner hook, which gets the grid, the
// owner data and a default that runs the grid's own step. Owners size the
// grid only through SetRows and SetCols so the kind table covers it.
//
// Threads: the user-interface thread only. The current grid and the stored
// key and shift are process-wide and hold only during the hook call that
// follows them.
#include <cstdint>
#include <vector>

#include "platform/fw/controls.h"
#include "platform/fw/picture.h"
#include "uikit/ocx_grid.h"
#include "uikit/small_controls.h"

// The edit box over a cell.
class CEditableGridEdit : public fw::CEdit {
  FW_DECLARE_DYNCREATE(CEditableGridEdit)
 public:
  // The numeric range of the value being edited, kept for the owner's commit:
  // kSetRangeMessage takes the minimum in wparam and the maximum in lparam
  // (signed 32-bit); kGetRangeMessage writes them through the two int
  // pointers in wparam and lparam and answers 1.
  static constexpr fw::UINT kSetRangeMessage = 0x46F, kGetRangeMessage = 0x470;
  CEditableGridEdit();
  fw::HWND m_hGrid = 0;  // the owning grid; 0: the parent is taken as the grid
  int m_nRangeMin = 0, m_nRangeMax = 0;
  bool PreTranslateMessage(fw::MSG* msg) override;
  void OnKillFocus(fw::CWnd* new_wnd) override;
};

// The two list editors over a cell (drop-down list and drop-down).
class CEditableGridComboBox : public fw::CComboBox {
  FW_DECLARE_DYNCREATE(CEditableGridComboBox)
 public:
  CEditableGridComboBox();
  fw::HWND m_hGrid = 0;
  bool PreTranslateMessage(fw::MSG* msg) override;
  void OnKillFocus(fw::CWnd* new_wnd) override;
};

class CEditableGrid : public COcxGrid {
  FW_DECLARE_DYNCREATE(CEditableGrid)
 public:
  // Cell kinds (bits); where several editor bits are set the first of check
  // box, edit box, editable combo, list combo wins.
  static constexpr std::int32_t kCheckBox = 0x01, kListCombo = 0x02, kEditCombo = 0x04, kEditBox = 0x08,
                                kSpin = 0x10;
  // The editors' control ids.
  static constexpr fw::UINT kListComboId = 5000, kEditComboId = 5001, kEditId = 5002, kSpinId = 5003;
  static constexpr fw::UINT kUntickedBitmap = 126, kTickedBitmap = 127;

  // ---- The owner's hooks; each default runs the grid's own step on the current grid.
  using EditKeyDefault = bool (*)();  // reads the stored key and shift
  using EditorDefault = bool (*)(fw::CWnd** editor);
  using StartDefault = bool (*)();
  using CommitDefault = void (*)();
  using CancelDefault = void (*)();
  using EditorTextDefault = bool (*)(fw::CString* text);  // fills the text it is given
  using EditKeyHook = bool (*)(CEditableGrid* grid, fw::UINT_PTR data, EditKeyDefault def, short key, short shift);
  using EditorHook = bool (*)(CEditableGrid* grid, fw::UINT_PTR data, EditorDefault def, fw::CWnd** editor);
  using StartHook = bool (*)(CEditableGrid* grid, fw::UINT_PTR data, StartDefault def);
  using PrepareHook = bool (*)(CEditableGrid* grid, fw::UINT_PTR data, fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  using CommitHook = void (*)(CEditableGrid* grid, fw::UINT_PTR data, CommitDefault def);
  using CancelHook = void (*)(CEditableGrid* grid, fw::UINT_PTR data, CancelDefault def);
  using EditorTextHook = bool (*)(CEditableGrid* grid, fw::UINT_PTR data, EditorTextDefault def, fw::CString* text);

  CEditableGrid();
  ~CEditableGrid() override;

  // ---- State (read by owners and tests; written by the grid)
  std::int32_t m_nPressedCol = -1, m_nPressedRow = -1;  // the cell under the last left press; -1 none
  bool m_bEditing = false;
  fw::CPictureHolder m_picUnticked, m_picTicked;
  std::int32_t m_nPixelsPerInch = 96;
  std::int32_t m_nDropDownHeight = 300;
  CEditableGridEdit m_wndEdit;
  CEditableGridComboBox m_wndListCombo;
  CEditableGridComboBox m_wndEditCombo;
  CUnsignedSpinButtonCtrl m_wndSpin;
  std::vector<std::vector<std::int32_t>> m_Kinds;  // [row][col], only ever grown

  // ---- Set by the owner (all null after construction); the data goes to every hook unchanged
  fw::UINT_PTR m_dwOwnerData = 0;
  EditKeyHook m_pfnEditKey = nullptr;
  EditorHook m_pfnEditor = nullptr;
  StartHook m_pfnStart = nullptr;
  PrepareHook m_pfnPrepare = nullptr;
  CommitHook m_pfnCommit = nullptr;
  CancelHook m_pfnCancel = nullptr;
  EditorTextHook m_pfnEditorText = nullptr;
  fw::HWND m_hFocusTaker = 0;  // the window that took the focus from an open editor; 0 none

  // The safety loader's grids commit as soon as a list item is chosen.
  bool m_bCommitOnListChoice = false;

  // ---- The steps of an edit, in slot order
  virtual bool IsEditKey(short key, short shift);
  virtual bool GetEditor(fw::CWnd** editor);
  virtual bool StartEdit();
  virtual void PlaceEditor(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  virtual bool PrepareEditor(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  virtual void ShowEditor(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  virtual void OnCommit();
  virtual void OnCancel();
  virtual void CloseEditor(bool cancel);
  virtual bool GetEditorText(fw::CString* text);

  void BeginEdit();
  bool OpenEditor(fw::CWnd* editor, CUnsignedSpinButtonCtrl* spin);
  // The current cell in the parent's client coordinates, as the editors cover it.
  void GetCellRect(fw::CRect* rect);

  // ---- For owners (the current cell: Row and Col)
  std::int32_t GetCellKind();
  void ModifyCellKind(std::int32_t add, std::int32_t remove);
  void SetRows(std::int32_t count);
  void SetCols(std::int32_t count);
  void SetCellText(const fw::CString& text);
  void SetCellPicture(const std::shared_ptr<fw::DispObject>& picture);
  void EndEdit();
  void CancelEdit();

  // An editor lost the focus to `new_wnd`.
  void OnEditorKillFocus(fw::CWnd* new_wnd);
  // Enter or Tab commits, Escape cancels; true when the key was taken.
  bool OnEditorKey(const fw::MSG* msg);
  // A list editor's choice was accepted.
  void OnListChoice();

  void PreSubclassWindow() override;
  bool OnEventReflect(fw::DISPID dispid, fw::DispArgs& args) override;
  bool OnMouseWheel(fw::UINT flags, short delta, fw::CPoint pt) override;
  fw::UINT OnGetDlgCode() override;

 private:
  int Px(std::int32_t twips) const;
  void GrowKinds(std::int32_t rows, std::int32_t cols);
  void MakeCurrent();
  bool RunGetEditor(fw::CWnd** editor);
  void RunCommit();
  void RunCancel();
};
