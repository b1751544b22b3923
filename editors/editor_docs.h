#pragma once
// The parameter and positioning-data editors' documents and views. Empty for
// now: data sets, pages, transfers and files come with the editors.
#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

class CPrmNewEditDoc : public fw::CDocument {
  FW_DECLARE_DYNCREATE(CPrmNewEditDoc)
};

class CPrmNewEditView : public fw::CView {
  FW_DECLARE_DYNCREATE(CPrmNewEditView)
 public:
  void OnDraw(fw::CDC*) override {}
};

// The parameter window's picture pane below the editor (the pictures come with the editor).
class CPrmParamInfo : public fw::CScrollView, public IParamInfoPane {
  FW_DECLARE_DYNCREATE(CPrmParamInfo)
 public:
  void OnDraw(fw::CDC*) override {}
  void ClearPicture(int) override {}
  void SetPictureFile(const char*) override {}
};

class CPldEditDoc : public fw::CDocument {
  FW_DECLARE_DYNCREATE(CPldEditDoc)
};

class CPldEditView : public fw::CView {
  FW_DECLARE_DYNCREATE(CPldEditView)
 public:
  void OnDraw(fw::CDC*) override {}
};

class CPldTqEditDoc : public fw::CDocument {
  FW_DECLARE_DYNCREATE(CPldTqEditDoc)
};

class CPldTqEditView : public fw::CView {
  FW_DECLARE_DYNCREATE(CPldTqEditView)
 public:
  void OnDraw(fw::CDC*) override {}
};
