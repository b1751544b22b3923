#pragma once
// The servo-analysis and fine-tuning windows' documents and views: placeholders
// (uikit/placeholder_docs.h) until measurement, calculation, drawing and files
// come with those windows.
//
// Threads: user-interface thread only.
#include "resources/mqd9/ids.h"
#include "uikit/placeholder_docs.h"

UIE_PLACEHOLDER_WINDOW(CSanaDoc, CSanaView, mqd9::IDS_GRP_SERVO_ANALYSIS)
UIE_PLACEHOLDER_WINDOW(CFineTuneDoc, CFineTuneView, mqd9::IDS_FINETUNE_TITLE)
