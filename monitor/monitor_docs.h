#pragma once
// The monitor, diagnosis and object-monitor windows' documents and views:
// monitor 2's own (mnt2_window.h), the object monitor's (omn_view.h) and
// the diagnosis' own (nmv_view.h).
//
// Threads: user-interface thread only.
#include "monitor/mnt2_window.h"
#include "monitor/nmv_view.h"
#include "monitor/omn_view.h"
