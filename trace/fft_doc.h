#pragma once
// The FFT window's document and view. Empty for now: the FFT's data, drawing
// and files come with the trace engine's windows.
#include <string>

#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

class CFftDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CFftDoc)
 public:
  // The window's fixed title (mqd9::IDS_FFT_TITLE).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CFftView : public fw::CView {
  FW_DECLARE_DYNCREATE(CFftView)
 public:
  void OnDraw(fw::CDC*) override {}
};
