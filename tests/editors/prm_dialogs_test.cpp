// The parameter window's initialise and file-information dialogs on a
// document's edited set, with the emulated amplifier behind the link.
#include <optional>

#include "editors/prm_data_set.h"
#include "editors/prm_dialogs.h"
#include "editors/prm_pages.h"
#include "emulator/handlers_params.h"
#include "emulator/quirks.h"
#include "link/core/status.h"
#include "link/parameters/parameter_edit.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/status_texts.h"
#include "platform/fw/fw.h"
#include "tests/editors/editor_fixture.h"

namespace {

// A document with one edited set filled from the definition table.
class OneSetDoc : public fw::CDocument, public IPrmPageDocument {
 public:
  CPrmNewDataSet set;
  // Fatal assertions cannot be used in a constructor, hence EXPECT_EQ; a failed load is reported
  // but the fixture goes on.
  OneSetDoc() { EXPECT_EQ(set.LoadInitialValues(), 0); }
  int GetDataSetCount() override { return 1; }
  CPrmNewDataSet* GetDataSet(int) override { return &set; }
  // Refuses every change with -1; the tests that use this document change values through the set
  // instead.
  int ChangeValue(int, double, int, int) override { return -1; }
};

class PrmDialogsTest : public EditorTest {
 protected:
  static void Quirks(const char* text) {
    const auto q = emu::ParseQuirks(text);
    ASSERT_TRUE(q) << text;
    Amp().UpdateState([&](emu::AmpState& s) { emu::ApplyQuirks(s, *q); });
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : const_cast<PrmDialogsTest*>(this)->Backend().Boxes()) texts.push_back(b.text);
    return texts;
  }
  // Runs the initialise dialog with one choice, pressing Execute.
  int RunInit(CPrmNewDataSet* set, int radio) {
    // The handler is registered first because DoModal runs it and returns only when the dialog has
    // ended. It also checks that the amplifier choice is the preset before replacing it by
    // `radio`.
    Backend().OnModal(mqd9::IDD_UIE_INIT2, [&](fw::CWnd& d) {
      EXPECT_TRUE(d.IsDlgButtonChecked(mqd9::IDC_UIE_INIT_AMP));
      d.CheckRadioButton(mqd9::IDC_UIE_INIT_AMP, mqd9::IDC_UIE_INIT_EDITED, radio);
      static_cast<fw::CDialog&>(d).OnOK();
    });
    CUieInit2Dlg dlg(nullptr, nullptr, set);
    return dlg.DoModal();
  }
  // The document is made after the base fixture is up and dropped before it goes down, so its
  // whole life lies inside the base fixture's environment.
  void SetUp() override {
    EditorTest::SetUp();
    doc_ = std::make_unique<OneSetDoc>();
  }
  void TearDown() override {
    doc_.reset();
    EditorTest::TearDown();
  }
  OneSetDoc& Doc() { return *doc_; }

 private:
  std::unique_ptr<OneSetDoc> doc_;
};

TEST_F(PrmDialogsTest, InitialisingTheAmplifierPutsItsParametersBackToTheirInitialValues) {
  auto owned = std::make_unique<CPrmNewDataSet>();  // too big for the stack
  CPrmNewDataSet& read = *owned;
  RunDialogs();
  ASSERT_EQ(read.ReadAmp(1), 0);
  const int n = Editable(read);
  ASSERT_GT(n, 0);
  const double initial = read.GetParam(n).Value;
  // One above the initial value, so that a reset is visible: with an initial 5 the amplifier holds
  // 6 until it is initialised.
  ASSERT_EQ(read.SetValue(n, initial + 1), 0);
  RunDialogs();
  ASSERT_EQ(read.WriteAmp(1, false), 0);
  ASSERT_EQ(AmpValue(n), initial + 1);

  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDOK);  // the manager's question
  RunDialogs();                       // its wait for the amplifier
  EXPECT_EQ(RunInit(&Doc().set, mqd9::IDC_UIE_INIT_AMP), fw::IDOK);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{fw::LoadString(mqd9::IDS_ONC_INIT_AMP_PARAMS_ASK),
                                                  fw::LoadString(mqd9::IDS_ONC_INIT_DONE_POWER_CYCLE)}));
  EXPECT_EQ(AmpValue(n), initial);
  EXPECT_EQ(Amp().State().std_para_inits, 1u);

  // The local set still holds initial + 1 here, as the dialog was given the document's set. Only a
  // new read can bring the initial value into it.
  RunDialogs();
  ASSERT_EQ(read.ReadAmp(1), 0);
  EXPECT_EQ(read.GetParam(n).Value, initial);
}

TEST_F(PrmDialogsTest, AFailedAmplifierInitialisationShowsItsStatusAndKeepsTheValues) {
  auto owned = std::make_unique<CPrmNewDataSet>();  // too big for the stack
  CPrmNewDataSet& read = *owned;
  RunDialogs();
  ASSERT_EQ(read.ReadAmp(1), 0);
  const int n = Editable(read);
  ASSERT_EQ(read.SetValue(n, read.GetParam(n).Value + 1), 0);
  RunDialogs();
  ASSERT_EQ(read.WriteAmp(1, false), 0);
  // Switched on only after the write, so the amplifier already holds a changed value when the
  // initialisation fails.
  Quirks("init-fails");

  Backend().ClearBoxes();
  Backend().AnswerNextBox(fw::IDOK);
  RunDialogs();
  // The dialog ends with IDOK even though the run failed; the failure is seen only in the second
  // box.
  EXPECT_EQ(RunInit(&Doc().set, mqd9::IDC_UIE_INIT_AMP), fw::IDOK);
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  char text[256] = {};
  srvPrd_ErrMsg_Rd(OncNeg(-1), sizeof text, text);  // the manager's status of a failed run
  EXPECT_EQ(Backend().Boxes()[1].text, text);
  EXPECT_EQ(AmpValue(n), read.GetParam(n).Value);
}

TEST_F(PrmDialogsTest, InitialisingTheEditedSetAsksAndEndsWithOkEitherWay) {
  const int n = Editable(Doc().set);
  const double initial = Doc().set.GetParam(n).Value;
  // Cancel comes first and leaves initial + 1 in the set; the next pass sets the same value again,
  // which must also be accepted with 0. Cancel gives one box and initial + 1, OK gives two boxes
  // and initial.
  for (const int answer : {fw::IDCANCEL, fw::IDOK}) {
    SCOPED_TRACE(answer);
    ASSERT_EQ(Doc().set.SetValue(n, initial + 1), 0);
    Backend().ClearBoxes();
    Amp().ClearRequests();
    Backend().AnswerNextBox(answer);
    EXPECT_EQ(RunInit(&Doc().set, mqd9::IDC_UIE_INIT_EDITED), fw::IDOK);
    std::vector<std::string> boxes{fw::LoadString(mqd9::IDS_UIE_INIT_EDIT_PARAMS)};
    if (answer == fw::IDOK) boxes.push_back(fw::LoadString(mqd9::IDS_PRM_INIT_DONE));
    EXPECT_EQ(BoxTexts(), boxes);
    EXPECT_EQ(Doc().set.GetParam(n).Value, answer == fw::IDOK ? initial : initial + 1);
    EXPECT_TRUE(Amp().Requests().empty());  // nothing reaches the amplifier
  }
}

// ---- File information ----------------------------------------------------------------

struct PropertyRun {
  std::vector<std::string> lines;
  std::string comment;
  int result = 0;
};

class PrmPropertyTest : public PrmDialogsTest {
 protected:
  // Opens the dialog, types `typed` into the comment (unless none) and ends
  // it with `button`.
  PropertyRun Run(std::optional<std::string> typed, int button) {
    // Filled by the handler through a reference while DoModal runs, so the lines and the comment
    // are those shown before anything is typed.
    PropertyRun run;
    Backend().OnModal(mqd9::IDD_UIE_PROPERTY, [&](fw::CWnd& d) {
      auto* list = static_cast<fw::CListBox*>(d.GetDlgItem(mqd9::IDC_UIE_PROP_LIST));
      for (int i = 0; i < list->GetCount(); ++i) run.lines.push_back(list->GetText(i));
      run.comment = d.GetDlgItemText(mqd9::IDC_UIE_PROP_COMMENT);
      if (typed) d.SetDlgItemText(mqd9::IDC_UIE_PROP_COMMENT, *typed);
      auto& dlg = static_cast<fw::CDialog&>(d);
      if (button == fw::IDOK) dlg.OnOK(); else dlg.OnCancel();
      // A refused OK leaves the modal loop running. Ending it with -5, which differs from IDOK and
      // IDCANCEL, lets DoModal return and tells the test that the dialog stayed.
      if (dlg.ContinueModal()) dlg.EndDialog(-5);  // the dialog stayed
    });
    CUiePropertyDlg dlg(nullptr, &Doc());
    run.result = dlg.DoModal();
    return run;
  }
};

TEST_F(PrmPropertyTest, ListsTheSevenIdentityTextsInItsOrderAndTheComment) {
  ASSERT_EQ(Doc().set.SetComment("line one\r\nline two"), 0);
  const PropertyRun run = Run(std::nullopt, fw::IDCANCEL);
  std::vector<std::string> expected;
  // The texts are fetched by item number here, so the test fixes which items are listed and in
  // what order, not their wording.
  for (int item : {1, 2, 4, 8, 3, 5, 9}) {
    int count = 0;
    std::string text;
    srvPrd_NewPara_Ctl_Inf_Rd(&Doc().set, item, &count, text);
    expected.push_back(text);
  }
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.comment, "line one\r\nline two");
  EXPECT_EQ(run.result, fw::IDCANCEL);
}

TEST_F(PrmPropertyTest, OkStoresAChangedCommentAndMarksTheDocument) {
  struct Case {
    const char* what;
    std::optional<std::string> typed;
    int button;
    int result;
    std::string comment;
    bool modified;
  };
  // The longest comment accepted; adding one "b" makes 501 characters, which OK must refuse while
  // the stored "old" and the flag stay.
  const std::string at_most(500, 'a');
  const std::vector<Case> cases = {
      {"cancel keeps the comment", "new", fw::IDCANCEL, fw::IDCANCEL, "old", false},
      {"OK unchanged leaves the flag", std::nullopt, fw::IDOK, fw::IDOK, "old", false},
      {"OK with a new comment", "first\r\nsecond", fw::IDOK, fw::IDOK, "first\r\nsecond", true},
      {"500 characters are taken", at_most, fw::IDOK, fw::IDOK, at_most, true},
      {"501 are refused and the dialog stays", at_most + "b", fw::IDOK, -5, "old", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same comment and a cleared flag, because an accepted case leaves
    // both changed. The flag is cleared last so that it shows only what the dialog did.
    ASSERT_EQ(Doc().set.SetComment("old"), 0);
    Doc().SetModifiedFlag(false);
    EXPECT_EQ(Run(c.typed, c.button).result, c.result);
    EXPECT_EQ(Doc().set.GetComment(), c.comment);
    EXPECT_EQ(Doc().IsModified(), c.modified);
  }
}

TEST_F(PrmPropertyTest, WithoutAParameterDocumentTheListAndCommentStayEmpty) {
  Backend().OnModal(mqd9::IDD_UIE_PROPERTY, [&](fw::CWnd& d) {
    EXPECT_EQ(static_cast<fw::CListBox*>(d.GetDlgItem(mqd9::IDC_UIE_PROP_LIST))->GetCount(), 0);
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_UIE_PROP_COMMENT), "");
    static_cast<fw::CDialog&>(d).OnOK();
  });
  // A plain document does not implement the parameter page interface, so the dialog has no set to
  // show, and OK must still end it with IDOK.
  fw::CDocument plain;
  CUiePropertyDlg dlg(nullptr, &plain);
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
}

}  // namespace
