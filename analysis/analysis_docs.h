#pragma once
// The servo-analysis and fine-tuning windows' documents and views: the servo
// analysis's own (analysis/sana_doc.h, analysis/sana_view.h) and the
// fine-tuning document and view (analysis/fine_tune_doc.h,
// analysis/fine_tune_view.h).
//
// Threads: user-interface thread only.
#include "analysis/fine_tune_doc.h"
#include "analysis/fine_tune_view.h"
#include "analysis/sana_doc.h"
#include "analysis/sana_view.h"
#include "resources/mqd9/ids.h"
