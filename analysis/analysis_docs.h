#pragma once
// The servo-analysis and fine-tuning windows' documents and views: the
// fine-tuning document is real (analysis/fine_tune_doc.h); the others are
// placeholders (uikit/placeholder_docs.h) until measurement, drawing and
// files come with those windows.
//
// Threads: user-interface thread only.
#include "analysis/fine_tune_doc.h"
#include "resources/mqd9/ids.h"
#include "uikit/placeholder_docs.h"

UIE_PLACEHOLDER_WINDOW(CSanaDoc, CSanaView, mqd9::IDS_GRP_SERVO_ANALYSIS)

inline constexpr char kCFineTuneViewName[] = "CFineTuneView";
using CFineTuneView = CUiePlaceholderView<kCFineTuneViewName>;
