#pragma once
// The monitor, diagnosis and object-monitor windows' documents and views:
// placeholders (uikit/placeholder_docs.h) until their pages, polling, drawing
// and files come with those windows.
//
// Threads: user-interface thread only.
#include "resources/mqd9/ids.h"
#include "uikit/placeholder_docs.h"

UIE_PLACEHOLDER_WINDOW(CMnt2Doc, CMonitor2View, mqd9::IDS_MNT2_TITLE)
UIE_PLACEHOLDER_WINDOW(CDgnNmvDoc, CDgnNmvView, mqd9::IDS_DGN_TITLE)
UIE_PLACEHOLDER_WINDOW(CObjectMonitorDoc, CObjectMonitorView, mqd9::IDS_OBJMON_TITLE)
