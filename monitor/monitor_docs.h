#pragma once
// The monitor, diagnosis and object-monitor windows' documents and views:
// monitor 2's own (mnt2_window.h), the object monitor's (omn_view.h);
// placeholders (uikit/placeholder_docs.h) for the others until their pages,
// polling, drawing and files come with those windows.
//
// Threads: user-interface thread only.
#include "monitor/mnt2_window.h"
#include "monitor/omn_view.h"
#include "resources/mqd9/ids.h"
#include "uikit/placeholder_docs.h"

UIE_PLACEHOLDER_WINDOW(CDgnNmvDoc, CDgnNmvView, mqd9::IDS_DGN_TITLE)
