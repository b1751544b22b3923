#pragma once
// The monitor, diagnosis and object-monitor windows' documents and views.
// Empty for now: their pages, polling, drawing and files come with those windows.
#include <string>

#include "platform/fw/doc.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

class CMnt2Doc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CMnt2Doc)
 public:
  // The window's fixed title (mqd9::IDS_MNT2_TITLE).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CMonitor2View : public fw::CView {
  FW_DECLARE_DYNCREATE(CMonitor2View)
 public:
  void OnDraw(fw::CDC*) override {}
};

class CDgnNmvDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CDgnNmvDoc)
 public:
  // The window's fixed title (mqd9::IDS_DGN_TITLE).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CDgnNmvView : public fw::CView {
  FW_DECLARE_DYNCREATE(CDgnNmvView)
 public:
  void OnDraw(fw::CDC*) override {}
};

class CObjectMonitorDoc : public fw::CDocument, public IFrameTitleSource {
  FW_DECLARE_DYNCREATE(CObjectMonitorDoc)
 public:
  // The window's fixed title (mqd9::IDS_OBJMON_TITLE).
  std::string GetTitle() const;
  std::string GetFrameTitle() override { return GetTitle(); }
};

class CObjectMonitorView : public fw::CView {
  FW_DECLARE_DYNCREATE(CObjectMonitorView)
 public:
  void OnDraw(fw::CDC*) override {}
};
