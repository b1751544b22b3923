#pragma once
// The document and the view of a window that is registered but not built
// yet: the document shows the window's fixed title, the view draws nothing.
// One pair per window, each a run-time class of its own name (the templates
// register it under that name), until the window's own classes replace it:
//
//   UIE_PLACEHOLDER_WINDOW(CSanaDoc, CSanaView, mqd9::IDS_GRP_SERVO_ANALYSIS)
//
// Threads: user-interface thread only.
#include <string>

#include "platform/fw/doc.h"
#include "platform/fw/resources.h"
#include "platform/fw/view.h"
#include "uikit/frames.h"

// The run-time class `Name` of a placeholder, derived from Base's, made by new Self.
template <class Self, class Base, const char* Name>
class CUiePlaceholderClass : public Base {
 public:
  static const fw::CRuntimeClass* GetThisClass() {
    static const fw::CRuntimeClass rc{Name, Base::GetThisClass(), &CreateObject};
    return &rc;
  }
  const fw::CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }
  static fw::CObject* CreateObject() { return new Self; }
};

template <const char* Name, int TitleId>
class CUiePlaceholderDoc : public CUiePlaceholderClass<CUiePlaceholderDoc<Name, TitleId>, fw::CDocument, Name>,
                           public IFrameTitleSource {
 public:
  // The window's fixed title.
  std::string GetTitle() const { return fw::LoadString(TitleId); }
  std::string GetFrameTitle() override { return GetTitle(); }
};

template <const char* Name>
class CUiePlaceholderView : public CUiePlaceholderClass<CUiePlaceholderView<Name>, fw::CView, Name> {
 public:
  void OnDraw(fw::CDC*) override {}
};

// The pair `doc`, `view` of a window whose title is text `title_id`.
#define UIE_PLACEHOLDER_WINDOW(doc, view, title_id)        \
  inline constexpr char k##doc##Name[] = #doc;             \
  inline constexpr char k##view##Name[] = #view;           \
  using doc = CUiePlaceholderDoc<k##doc##Name, title_id>; \
  using view = CUiePlaceholderView<k##view##Name>;
