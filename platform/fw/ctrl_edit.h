#pragma once
// The edit control, and the edit field it shares with the combo box.
#include <string>

#include "platform/fw/wnd.h"

namespace fw {

// The edit field of an edit control or of a combo box. Positions are byte
// offsets into the window's text, always on character boundaries.
struct EditField {
  int sel_start = 0, sel_end = 0;  // anchor and caret
  UINT limit = 0;  // 0: the default limit
  bool read_only = false;
  bool modified = false;
  bool can_undo = false;
  std::string undo_text;
};

struct EditPart : ControlPart, EditField {
  char password_char = 0;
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

}  // namespace fw
