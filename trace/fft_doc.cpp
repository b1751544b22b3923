#include "trace/fft_doc.h"

#include "platform/fw/resources.h"

FW_IMPLEMENT_DYNCREATE(CFftDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CFftView, fw::CView)

std::string CFftDoc::GetTitle() const { return fw::LoadString(12002); }
