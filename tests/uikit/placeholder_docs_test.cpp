// The placeholder windows' documents and views: each pair a run-time class of
// its own name, made by the framework from its class, the document's frame
// title the window's text.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "tests/support/test_paths.h"
#include "uikit/placeholder_docs.h"

namespace {

// Uses the placeholder macro twice and checks what it generates: a document and a view class per
// use, with a title taken from the given string id. The first test works on the run-time classes
// alone and needs no session. The second loads the language module and makes it the resource
// source before it builds the documents and reads their titles.
UIE_PLACEHOLDER_WINDOW(CPlaceholderOneDoc, CPlaceholderOneView, mqd9::IDS_MNT2_TITLE)
UIE_PLACEHOLDER_WINDOW(CPlaceholderTwoDoc, CPlaceholderTwoView, mqd9::IDS_OBJMON_TITLE)

TEST(PlaceholderDocs, EachPairIsARunTimeClassOfItsNameMadeFromItsClass) {
  struct Case {
    const fw::CRuntimeClass* cls;
    const fw::CRuntimeClass* base;
    const char* name;
  } cases[] = {
      {FW_RUNTIME_CLASS(CPlaceholderOneDoc), FW_RUNTIME_CLASS(fw::CDocument), "CPlaceholderOneDoc"},
      {FW_RUNTIME_CLASS(CPlaceholderOneView), FW_RUNTIME_CLASS(fw::CView), "CPlaceholderOneView"},
      {FW_RUNTIME_CLASS(CPlaceholderTwoDoc), FW_RUNTIME_CLASS(fw::CDocument), "CPlaceholderTwoDoc"},
      {FW_RUNTIME_CLASS(CPlaceholderTwoView), FW_RUNTIME_CLASS(fw::CView), "CPlaceholderTwoView"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.cls->m_lpszClassName), c.name);
    // Compared by address, since each class has a single run-time class object.
    EXPECT_EQ(c.cls->m_pBaseClass, c.base) << c.name;
    std::unique_ptr<fw::CObject> made(c.cls->CreateObject());
    ASSERT_TRUE(made) << c.name;
    // The object must be of exactly this class; a factory inherited from the base would fail here.
    EXPECT_EQ(made->GetRuntimeClass(), c.cls) << c.name;
    EXPECT_TRUE(made->IsKindOf(c.base)) << c.name;
  }
  // The two documents are siblings, so neither use of the macro leans on the other.
  EXPECT_FALSE(FW_RUNTIME_CLASS(CPlaceholderOneDoc)->IsDerivedFrom(FW_RUNTIME_CLASS(CPlaceholderTwoDoc)));
}

TEST(PlaceholderDocs, TheDocumentsFrameTitleIsTheWindowsText) {
  fw::TestSession session;
  const win::ModuleHandle module = win::LoadModule(std::string(v9test::BinDir()) + "/RSC/mqd90411.DLL");
  ASSERT_NE(module, 0);
  fw::AfxSetResourceHandle(module);
  CPlaceholderOneDoc one;
  CPlaceholderTwoDoc two;
  // Asked through the interface by which a frame gets its title.
  EXPECT_EQ(static_cast<IFrameTitleSource&>(one).GetFrameTitle(), fw::LoadString(mqd9::IDS_MNT2_TITLE));
  EXPECT_EQ(two.GetTitle(), fw::LoadString(mqd9::IDS_OBJMON_TITLE));
  // Guards the line above, which would also hold if both sides were empty.
  EXPECT_FALSE(two.GetTitle().empty());
  // Reset before the module is freed, so no lookup can go to an unloaded module.
  fw::AfxSetResourceHandle(0);
  win::FreeModule(module);
}

}  // namespace
