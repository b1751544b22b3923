#pragma once
// The trace windows' documents and views: the real-time trace, the
// historical trace and the container document that shows one of them. Empty
// for now (their data, settings, drawing and files come with the trace
// windows); what the plug-in's shell needs of them is here.
#include <string>

#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

enum TRACE_TYPE {
  TRACE_TYPE_REALTIME = 0,
  TRACE_TYPE_HISTORICAL = 1,
};

// Set by the application when it opens a ".V9R" or ".V9H" file: the next
// frame title of a real-time or historical document is the document's own.
extern int gnTraceTitleFromFile;

class CRtmDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CRtmDoc)
 public:
  std::string GetFrameTitle() override;
};

class CHtmDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CHtmDoc)
 public:
  std::string GetFrameTitle() override;
};

class CTraceDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CTraceDoc)
 public:
  // True with the type when the path's extension is ".V9R" or ".V9H" (any case).
  static bool GetTraceTypeFromPath(const char* path, TRACE_TYPE& type);
  void SetTraceType(TRACE_TYPE type) { type_ = type; }
  TRACE_TYPE GetTraceType() const { return type_; }
  std::string GetFrameTitle() override;

 private:
  TRACE_TYPE type_ = TRACE_TYPE_REALTIME;
};

class CRtmView : public fw::CView {
  FW_DECLARE_DYNCREATE(CRtmView)
 public:
  void OnDraw(fw::CDC*) override {}
};

class CHtmView : public fw::CView {
  FW_DECLARE_DYNCREATE(CHtmView)
 public:
  void OnDraw(fw::CDC*) override {}
};
