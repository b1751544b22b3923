/*
 * Registers three pairs of document and view classes for creation at run time and gives each
 * document its window title, loaded from the string resources anew at every call.
 */
#include "monitor/monitor_docs.h"

#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"

FW_IMPLEMENT_DYNCREATE(CMnt2Doc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CMonitor2View, fw::CView)
FW_IMPLEMENT_DYNCREATE(CDgnNmvDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CDgnNmvView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CObjectMonitorDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CObjectMonitorView, fw::CView)

std::string CMnt2Doc::GetTitle() const { return fw::LoadString(mqd9::IDS_MNT2_TITLE); }
std::string CDgnNmvDoc::GetTitle() const { return fw::LoadString(mqd9::IDS_DGN_TITLE); }
std::string CObjectMonitorDoc::GetTitle() const { return fw::LoadString(mqd9::IDS_OBJMON_TITLE); }
