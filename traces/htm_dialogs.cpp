// The historical view's colour page, its comment dialog and its
// parameter-information dialog.
#include "resources/mqd9/ids.h"
#include "traces/htm_pages.h"
#include "traces/htm_view.h"

// ---- The colour page and the comment

CHtmColor::CHtmColor()
    : CTraceColourPage(mqd9::IDD_HTM_COLOUR,
                       {mqd9::IDC_HTM_COLOUR_CHANNEL, mqd9::IDC_HTM_COLOUR_CHANNEL_LINE, mqd9::IDC_HTM_COLOUR_Y_GRID,
                        mqd9::IDC_HTM_COLOUR_X_GRID, mqd9::IDC_HTM_COLOUR_GRID_LINE, mqd9::IDC_HTM_COLOUR_CURSOR_A,
                        mqd9::IDC_HTM_COLOUR_CURSOR_B, mqd9::IDC_HTM_COLOUR_CURSOR_LINE, mqd9::IDC_HTM_COLOUR_BACK,
                        mqd9::IDC_HTM_COLOUR_DEFAULT}) {}

ITraceColourView* CHtmColor::ColourView() const { return gHtmTrace.view; }

CHtmComment::CHtmComment(fw::CWnd* parent)
    : CTraceComment(mqd9::IDD_HTM_COMMENT, mqd9::IDC_HTM_COMMENT_EDIT, gHtmTrace, parent) {}

// ---- The parameter settings

CHtmParamInfo::CHtmParamInfo(fw::CWnd* parent) : CTraceParamInfo(mqd9::IDD_HTM_PARAM_INFO, gHtmTrace, parent) {}

void CHtmParamInfo::ClearEntries() { CTraceParamInfo::ClearEntries(gHtmTrace); }
