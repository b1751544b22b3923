// The positioning windows' initialise and file-information dialogs, through
// the view's commands, with the emulated amplifier behind the link.
#include "editors/pld_dialogs.h"
#include "editors/pld_edit_page.h"
#include "editors/pld_edit_view.h"
#include "emulator/points.h"
#include "platform/fw/fw.h"
#include "tests/editors/pld_fixture.h"

namespace {

// Sends the view's initialise and file-information commands and checks what the dialogs leave in
// the data set, the document and the emulated amplifier. Open has to run first in a test: it fills
// doc_ and view_, which Set and RunInit then use. A dialog's answers are registered with the
// backend before the dialog is started, because the handler runs while it is modal. The last test
// makes the dialog directly, without a view.
class PldDialogsTest : public PldLayoutTest {
 protected:
  CPldEditViewBase* Open(int station = -1) {
    doc_ = NewPld(Layout(), station);
    return view_ = ViewOf(doc_);
  }
  CPldDataSetBase& Set() { return *doc_->GetDataSetBase(); }
  // Runs the initialise command with one choice; `confirm` answers the question about the edited data.
  bool dialog_open_after_cancel_ = false;
  void RunInit(int radio, int confirm = fw::IDOK) {
    Backend().OnModal(mqd9::IDD_UIE_INIT2, [this, radio, confirm](fw::CWnd& d) {
      EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_UIE_INIT_WHAT), fw::LoadString(mqd9::IDS_PLD_INIT_PROMPT));
      EXPECT_TRUE(d.IsDlgButtonChecked(mqd9::IDC_UIE_INIT_AMP));
      d.CheckRadioButton(mqd9::IDC_UIE_INIT_AMP, mqd9::IDC_UIE_INIT_EDITED, radio);
      // The amplifier choice queues no answer here: its question is answered by the test before it
      // calls RunInit.
      if (radio == mqd9::IDC_UIE_INIT_EDITED) Backend().AnswerNextBox(confirm);
      static_cast<fw::CDialog&>(d).OnOK();
      // ContinueModal still true after OnOK means the dialog refused to close. That is recorded,
      // and Cancel then ends the modal loop so that SendMessage can return.
      if (static_cast<fw::CDialog&>(d).ContinueModal()) {
        dialog_open_after_cancel_ = true;
        fw::input::Click(&d, fw::IDCANCEL);
      }
    });
    view_->SendMessage(fw::WM_COMMAND, mqd9::ID_PRM_VIEW_INITIALISE);
    Session().Pump();
  }

};

INSTANTIATE_TEST_SUITE_P(BothLayouts, PldDialogsTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "First" : "Second"; });

TEST_P(PldDialogsTest, InitialisingTheEditedDataAsksAndACancelKeepsTheDialog) {
  ASSERT_NE(Open(), nullptr);
  auto table = Set().MakeEmpty();
  ASSERT_EQ(table->ReadFromFile(nullptr), 0);
  // The value 77 marks point 3, so the cancelled run can be told from one that reset the data.
  PldPointValues v = Set().GetValues(3);
  v.StopPos = 77;
  ASSERT_EQ(Set().ChangePoint(3, v), 0);

  RunInit(mqd9::IDC_UIE_INIT_EDITED, fw::IDCANCEL);
  EXPECT_TRUE(dialog_open_after_cancel_);
  EXPECT_EQ(Set().GetValues(3).StopPos, 77);

  dialog_open_after_cancel_ = false;
  Backend().ClearBoxes();
  RunInit(mqd9::IDC_UIE_INIT_EDITED, fw::IDOK);
  EXPECT_FALSE(dialog_open_after_cancel_);
  EXPECT_EQ(Set().FormatValue(3, 2), table->FormatValue(3, 2));
  // The question comes first and the completion message second, hence index 1. The boxes of the
  // cancelled run were cleared before.
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, fw::LoadString(mqd9::IDS_PLD_INIT_DONE));
  // Grid columns run one ahead of the set's items: item 2 of point 3 stands in row 3, column 3.
  EXPECT_EQ(view_->GetPage()->Grid().GetTextMatrix(3, 3), table->FormatValue(3, 2)) << "the page redrawn";
}

TEST_P(PldDialogsTest, InitialisingTheAmplifierGivesBackItsFactoryPoints) {
  ASSERT_NE(Open(1), nullptr);
  CPldChartEditPageBase* page = view_->GetPage();
  page->Grid().SetRow(2);
  page->LoadRow(2);
  page->SetSpeed(432.1, false);
  RunDialogs();
  ASSERT_EQ(Set().WriteToAmp(1, false), 0);
  // Makes sure the edit took effect. Otherwise the "100.00" read at the end would prove nothing.
  ASSERT_NE(Set().FormatValue(2, 3), "100.00");

  Backend().AnswerNextBox(fw::IDOK);  // the manager's question
  RunDialogs();                       // its wait for the amplifier
  RunInit(mqd9::IDC_UIE_INIT_AMP);
  EXPECT_EQ(Amp().State().place_inits, 1u) << "the positioning kind, whatever the layout";
  // Read into an empty set, so the speed compared comes from the amplifier and not from the edited
  // document.
  auto read = Set().MakeEmpty();
  RunDialogs();
  ASSERT_EQ(read->ReadFromAmp(1), 0);
  EXPECT_EQ(read->FormatValue(2, 3), "100.00");
}

TEST_P(PldDialogsTest, FileInformationListsSevenTextsAndKeepsAChangedComment) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(Set().SetComment("first line"), 0);
  // Cleared after the comment is set, so a modified flag at the end comes from the dialog.
  doc_->SetModifiedFlag(false);
  std::vector<std::string> lines;
  Backend().OnModal(mqd9::IDD_UIE_PROPERTY, [&](fw::CWnd& d) {
    auto* list = static_cast<fw::CListBox*>(d.GetDlgItem(mqd9::IDC_UIE_PROP_LIST));
    for (int i = 0; i < list->GetCount(); ++i) {
      std::string text;
      list->GetText(i, text);
      lines.push_back(text);
    }
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_UIE_PROP_COMMENT), "first line");
    d.SetDlgItemText(mqd9::IDC_UIE_PROP_COMMENT, "first line\r\nsecond line");
    fw::input::Click(&d, fw::IDOK);
  });
  view_->SendMessage(fw::WM_COMMAND, mqd9::ID_PRM_VIEW_FILE_INFO);
  // Stops the test on a wrong count, before lines[i] is indexed up to 6.
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    std::string text;
    Set().CtlInfRd(kUiePropertyItems[i], text);
    EXPECT_EQ(lines[i], text) << i;
  }
  // rfind with position 0 tests for a prefix, so text that follows the comment is accepted.
  EXPECT_EQ(Set().GetComment().rfind("first line\r\nsecond line", 0), 0u) << Set().GetComment();
  EXPECT_TRUE(doc_->IsModified()) << "the comment is saved with the file";
}

// Made without a view, the dialog has no document to mark: OK still stores
// the changed comment in the set.
TEST_P(PldDialogsTest, FileInformationWithoutAViewStoresTheCommentInTheSet) {
  ASSERT_NE(Open(), nullptr);
  doc_->SetModifiedFlag(false);
  Backend().OnModal(mqd9::IDD_UIE_PROPERTY, [&](fw::CWnd& d) {
    d.SetDlgItemText(mqd9::IDC_UIE_PROP_COMMENT, "without a view");
    fw::input::Click(&d, fw::IDOK);
  });
  // The dialog works on the document's own set, so Set() below reads back what OK stored.
  CUieLRTPropertyDlg dlg(nullptr, &Set());
  EXPECT_EQ(dlg.DoModal(), fw::IDOK);
  EXPECT_EQ(Set().GetComment().rfind("without a view", 0), 0u) << Set().GetComment();
  EXPECT_FALSE(doc_->IsModified());
}

}  // namespace
