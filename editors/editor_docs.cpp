#include "editors/editor_docs.h"

FW_IMPLEMENT_DYNCREATE(CPrmParamInfo, fw::CScrollView)
FW_IMPLEMENT_DYNCREATE(CPldEditView, fw::CView)
FW_IMPLEMENT_DYNCREATE(CPldTqEditView, fw::CView)
