#include "analysis/analysis_docs.h"

#include "platform/fw/resources.h"

FW_IMPLEMENT_DYNCREATE(CSanaDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CSanaView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CFineTuneDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CFineTuneView, fw::CView)

std::string CSanaDoc::GetTitle() const { return fw::LoadString(12003); }
std::string CFineTuneDoc::GetTitle() const { return fw::LoadString(10075); }
