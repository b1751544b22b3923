#pragma once
// The safety loader's form above the picture pane, on template 101: for now
// it loads the installed definition table into the document at its start;
// its grids, buttons and operations follow.
#include "platform/fw/view.h"

class CWardlokDoc;

class CWardlokView : public fw::CFormView {
  FW_DECLARE_DYNCREATE(CWardlokView)
 public:
  CWardlokView();
  CWardlokDoc* GetDocument() const;
  void OnInitialUpdate() override;
  // Fills the document's entries from the installed definition table; the
  // caller ignores the result.
  bool LoadParameterTable();
};
