#pragma once
// The parameter and positioning-data editors' documents and views, as the
// application registers their templates.
#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"
#include "editors/prm_edit_doc.h"
#include "editors/pld_edit_doc.h"
#include "editors/pld_edit_view.h"
#include "editors/prm_edit_view.h"

// The parameter window's picture pane below the editor (the pictures come with the editor).
class CPrmParamInfo : public fw::CScrollView, public IParamInfoPane {
  FW_DECLARE_DYNCREATE(CPrmParamInfo)
 public:
  void OnDraw(fw::CDC*) override {}
  void ClearPicture(int) override {}
  void SetPictureFile(const char*) override {}
};
