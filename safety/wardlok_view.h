#pragma once
// The safety loader's form: the view above the picture pane.
#include "platform/fw/view.h"

class CWardlokDoc;

class CWardlokView : public fw::CView {
  FW_DECLARE_DYNCREATE(CWardlokView)
 public:
  CWardlokView();
  CWardlokDoc* GetDocument() const;
  void OnInitialUpdate() override;
  // Fills the document's entries from the installed definition table; the
  // caller ignores the result.
  bool LoadParameterTable();
};
