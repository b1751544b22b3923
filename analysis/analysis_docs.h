#pragma once
// The servo-analysis and fine-tuning windows' documents and views. Empty for
// now: measurement, calculation, drawing and files come with those windows.
#include <string>

#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

class CSanaDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CSanaDoc)
 public:
  // The window's fixed title (mqd9::IDS_GRP_SERVO_ANALYSIS).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CSanaView : public fw::CView {
  FW_DECLARE_DYNCREATE(CSanaView)
 public:
  void OnDraw(fw::CDC*) override {}
};

class CFineTuneDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CFineTuneDoc)
 public:
  // The window's fixed title (mqd9::IDS_FINETUNE_TITLE).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CFineTuneView : public fw::CView {
  FW_DECLARE_DYNCREATE(CFineTuneView)
 public:
  void OnDraw(fw::CDC*) override {}
};
