#include "monitor/monitor_docs.h"

#include "platform/fw/resources.h"

FW_IMPLEMENT_DYNCREATE(CMnt2Doc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CMonitor2View, fw::CView)
FW_IMPLEMENT_DYNCREATE(CDgnNmvDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CDgnNmvView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CObjectMonitorDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CObjectMonitorView, fw::CView)

std::string CMnt2Doc::GetTitle() const { return fw::LoadString(13111); }
std::string CDgnNmvDoc::GetTitle() const { return fw::LoadString(10003); }
std::string CObjectMonitorDoc::GetTitle() const { return fw::LoadString(10077); }
