#include "analysis/analysis_docs.h"

#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"

FW_IMPLEMENT_DYNCREATE(CSanaDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CSanaView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CFineTuneDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CFineTuneView, fw::CView)

std::string CSanaDoc::GetTitle() const { return fw::LoadString(mqd9::IDS_GRP_SERVO_ANALYSIS); }
std::string CFineTuneDoc::GetTitle() const { return fw::LoadString(mqd9::IDS_FINETUNE_TITLE); }
