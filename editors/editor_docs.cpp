/*
 * Implements the framework's dynamic creation for CPrmParamInfo, a scroll view.
 */
#include "editors/editor_docs.h"

FW_IMPLEMENT_DYNCREATE(CPrmParamInfo, fw::CScrollView)
