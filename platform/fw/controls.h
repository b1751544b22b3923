#pragma once
// The standard controls of the model. Each is a window kind whose default
// behaviour (its "window procedure") lives in the model; these classes are the
// typed fronts the system's windows use and derive from. Operations are
// messages to the control, so that a derived class sees them in WindowProc and
// a worker thread may call them (they then run on the user-interface thread).
//
// One header per kind (ctrl_*.h) holds its class and its part: the state the
// kind keeps beyond the window's own, which presentations read.
#include "platform/fw/ctrl_animation.h"
#include "platform/fw/ctrl_button.h"
#include "platform/fw/ctrl_combobox.h"
#include "platform/fw/ctrl_edit.h"
#include "platform/fw/ctrl_listbox.h"
#include "platform/fw/ctrl_listview.h"
#include "platform/fw/ctrl_progress.h"
#include "platform/fw/ctrl_scrollbar.h"
#include "platform/fw/ctrl_slider.h"
#include "platform/fw/ctrl_spin.h"
#include "platform/fw/ctrl_static.h"
#include "platform/fw/ctrl_tab.h"
#include "platform/fw/ctrl_treeview.h"

namespace fw {

class CDC;

// Draws item `index` of an owner-drawn list or combo box through its owner
// (WM_DRAWITEM); backends call it for every item they show.
void DrawControlItem(CWnd* control, int index, UINT item_state, const CRect& rect, CDC& dc);

}  // namespace fw
