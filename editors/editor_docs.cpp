#include "editors/editor_docs.h"

FW_IMPLEMENT_DYNCREATE(CPrmParamInfo, fw::CScrollView)
FW_IMPLEMENT_DYNCREATE(CPldEditDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CPldEditView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CPldTqEditDoc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CPldTqEditView, fw::CView)
