#pragma once
// The servo-analysis and fine-tuning windows' documents and views: the servo
// analysis's own (analysis/sana_doc.h, analysis/sana_view.h) and the
// fine-tuning document (analysis/fine_tune_doc.h); the fine-tuning view is a
// placeholder (uikit/placeholder_docs.h) until its window comes.
//
// Threads: user-interface thread only.
#include "analysis/fine_tune_doc.h"
#include "analysis/sana_doc.h"
#include "analysis/sana_view.h"
#include "resources/mqd9/ids.h"
#include "uikit/placeholder_docs.h"

inline constexpr char kCFineTuneViewName[] = "CFineTuneView";
using CFineTuneView = CUiePlaceholderView<kCFineTuneViewName>;
