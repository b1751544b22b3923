#include "trace/fft_doc.h"

#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"

FW_IMPLEMENT_DYNCREATE(CFftDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CFftView, fw::CView)

std::string CFftDoc::GetTitle() const { return fw::LoadString(mqd9::IDS_FFT_TITLE); }
