#include "traces/trace_docs.h"

#include "platform/win/paths.h"

FW_IMPLEMENT_DYNCREATE(CRtmDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CHtmDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CTraceDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CRtmView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CHtmView, fw::CView)

int gnTraceTitleFromFile = 0;

namespace {
std::string TitleOnce(const fw::CDocument& doc) {
  gnTraceTitleFromFile = 0;
  return doc.GetTitle();
}
}  // namespace

std::string CRtmDoc::GetFrameTitle() { return TitleOnce(*this); }
std::string CHtmDoc::GetFrameTitle() { return TitleOnce(*this); }
std::string CTraceDoc::GetFrameTitle() { return GetTitle(); }

bool CTraceDoc::GetTraceTypeFromPath(const char* path, TRACE_TYPE& type) {
  if (!path) return false;
  if (win::PathHasExtension(path, ".V9R")) {
    type = TRACE_TYPE_REALTIME;
    return true;
  }
  if (win::PathHasExtension(path, ".V9H")) {
    type = TRACE_TYPE_HISTORICAL;
    return true;
  }
  return false;
}
