// The positioning windows' compare dialog and result window, both layouts,
// over the real link to the emulated amplifier: every item of every point
// compared with the amplifier and with files, a file of the other layout, a
// lost line, a chosen row, and a document that closes under its result
// window.
#include "editors/pld_compare.h"
#include "editors/prm_new_info_dlg.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "platform/fw/fw.h"
#include "tests/editors/pld_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/uie_settings.h"

namespace {

class PldCompareTest : public PldLayoutTest {
 protected:
  // The folder tree lists every ancestor's folders: keep clear of a crowded /tmp.
  PldCompareTest() { temp_parent_ = std::filesystem::path(v9test::TestDir()) / "test-folders"; }
  int Rows() const { return Layout() == 1 ? 792 : 310; }
  int Items() const { return Layout() == 1 ? 8 : 10; }
  std::string Ext() const { return Layout() == 1 ? ".V9L" : ".V9V"; }
  std::string OtherExt() const { return Layout() == 1 ? ".V9V" : ".V9L"; }
  CPldDataSetBase& Set() { return *doc_->GetDataSetBase(); }
  CPldEditViewBase* Open(int station = -1) {
    doc_ = NewPld(Layout(), station);
    return view_ = ViewOf(doc_);
  }
  // Point n's speed one up in `set`.
  static void RaiseSpeed(CPldDataSetBase& set, int n) {
    PldPointValues v = set.GetValues(n);
    v.Speed += 1;
    ASSERT_EQ(set.ChangePoint(n, v), 0);
  }
  // The row of point n's item i, counted from 1.
  int RowOf(int n, PldField f) { return (n - 1) * Items() + Set().Layout().ItemOf(f) + 1; }

  // Runs the view's compare command: `act` sees the dialog shown and ends
  // it. The result window it made, if any.
  CUieLRTCmpExecDlg* RunCompare(const std::function<void(CUieCmpLRTDlg&)>& act) {
    CUieLRTCmpExecDlg* exec = nullptr;
    Backend().OnModal(mqd9::IDD_UIE_CMP, [&](fw::CWnd& d) {
      auto& dlg = dynamic_cast<CUieCmpLRTDlg&>(d);
      busy_ = gwCommActivity;
      act(dlg);
      exec = dynamic_cast<CUieLRTCmpExecDlg*>(dlg.ExecWindow());
    });
    view_->SendMessage(fw::WM_COMMAND, mqd9::ID_PRM_VIEW_COMPARE);
    Session().Pump();
    return exec;
  }
  CUieLRTCmpExecDlg* CompareWithAmp() {
    RunDialogs();
    return RunCompare([](CUieCmpLRTDlg& d) { fw::input::Click(&d, fw::IDOK); });
  }
  CUieLRTCmpExecDlg* CompareWithFile(const std::string& name) {
    return RunCompare([&](CUieCmpLRTDlg& d) {
      fw::input::Click(&d, mqd9::IDC_CMP_WITH_FILE);
      d.SetDlgItemText(mqd9::IDC_CMP_NAME, name.c_str());
      fw::input::Click(&d, fw::IDOK);
    });
  }

  static fw::CListCtrl* List(fw::CWnd* w) { return static_cast<fw::CListCtrl*>(w->GetDlgItem(mqd9::IDC_CMP_RESULTS)); }
  static bool Visible(fw::CWnd* w, int id) { return (w->GetDlgItem(id)->GetStyle() & fw::WS_VISIBLE) != 0; }
  static std::vector<int> Different(CUieNewCmpExecDlg* exec) {
    std::vector<int> rows;
    for (int i = 0; i < exec->RowCount(); ++i)
      if (exec->Row(i).result == 2) rows.push_back(i + 1);
    return rows;
  }

  std::uint16_t busy_ = 0;
};

INSTANTIATE_TEST_SUITE_P(BothLayouts, PldCompareTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "First" : "Second"; });

TEST_P(PldCompareTest, TheAmplifierComparedItemByItemListsEveryRowWithTheEditedOneDifferent) {
  ASSERT_NE(Open(1), nullptr);
  fw::CButton* button = view_->GetCommandButton(mqd9::ID_PRM_VIEW_COMPARE);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsWindowEnabled());
  EXPECT_TRUE(fw::QueryCommandState(view_, mqd9::ID_PRM_VIEW_COMPARE).enabled);
  RaiseSpeed(Set(), 3);

  RunDialogs();
  CUieLRTCmpExecDlg* exec = RunCompare([](CUieCmpLRTDlg& d) {
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_CMP_WHAT), "現在編集中の位置決めデータと比較します。");
    EXPECT_TRUE(d.IsDlgButtonChecked(mqd9::IDC_CMP_WITH_AMP));
    fw::input::Click(&d, fw::IDOK);
  });
  EXPECT_EQ(busy_ & Set().Layout().busy_bit, Set().Layout().busy_bit);
  EXPECT_EQ(gwCommActivity & Set().Layout().busy_bit, 0u);
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(Layout() == 2, dynamic_cast<CUieLRTTqCmpExecDlg*>(exec) != nullptr);
  EXPECT_EQ(exec->RowCount(), Rows());
  const int row = RowOf(3, PldField::kSpeed);
  EXPECT_EQ(Different(exec), std::vector<int>{row});
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_STATE), "比較が完了しました");
  // No station on either side, whatever the medium.
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_SIDES), "編集中データ    : 未保存データ\r\n比較対象データ : サーボアンプ");
  for (int id = mqd9::IDC_CMP_GROUP_PA1; id <= mqd9::IDC_CMP_GROUP_PA7; ++id) EXPECT_FALSE(Visible(exec, id)) << id;

  // Every row in one list, the different one in its place.
  fw::CListCtrl* list = List(exec);
  ASSERT_EQ(list->GetItemCount(), Rows());
  EXPECT_EQ(list->GetItemImage(row - 1), 2);
  EXPECT_EQ(list->GetItemData(row - 1), static_cast<fw::UINT_PTR>(row));
  char label[64];
  std::snprintf(label, sizeof label, "03 %12s", Set().GetItemLabel(Set().Layout().ItemOf(PldField::kSpeed)).c_str());
  EXPECT_EQ(list->GetItemText(row - 1, 0), label);
  EXPECT_EQ(list->GetItemText(row - 1, 1), Set().FormatValue(3, Set().Layout().ItemOf(PldField::kSpeed)));

  // The copy: the header line and every row.
  fw::input::Click(exec, mqd9::IDC_CMP_COPY);
  const std::string copied = srvUieClipboardGet();
  EXPECT_EQ(copied.rfind("項目名\t編集中データ\t比較対象データ\t結果\r\n", 0), 0u);
  int lines = 0, different = 0;
  for (std::size_t at = 0; (at = copied.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  for (std::size_t at = 0; (at = copied.find("\t不一致\r\n", at)) != std::string::npos; ++at) ++different;
  EXPECT_EQ(lines, 1 + Rows());
  EXPECT_EQ(different, 1);

  // Sent, then compared again: all equal.
  RunDialogs();
  ASSERT_EQ(Set().WriteToAmp(1, false), 0);
  RunDialogs();
  fw::input::Click(exec, mqd9::IDC_CMP_AGAIN);
  EXPECT_TRUE(Different(exec).empty());

  // A line lost mid-read: its status's text, the list and the running state kept.
  RaiseSpeed(Set(), 3);
  Fault("drop@4");
  RunDialogs();
  Backend().ClearBoxes();
  EXPECT_FALSE(exec->RunCompare());
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_FALSE(Backend().Boxes()[0].text.empty());
  EXPECT_EQ(list->GetItemCount(), Rows());
  EXPECT_TRUE(Different(exec).empty());
  // The fault: the state text still said "比較中です" after the failure.
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_STATE), "比較が完了しました");  // the list's comparison
  exec->DestroyWindow();
}

TEST_P(PldCompareTest, AFileOfTheLayoutIsComparedAndOneOfTheOtherLayoutIsRefused) {
  ASSERT_NE(Open(), nullptr);
  {
    auto other = Set().MakeEmpty();
    other->CopyRecordFrom(Set());
    RaiseSpeed(*other, Set().Layout().points);  // the last point
    ASSERT_EQ(other->WriteToFile(Path("other" + Ext()).c_str()), 0);
  }
  {
    // The other layout's initial data, saved under both extensions.
    HoldLayout(Layout() == 1 ? 2 : 1);
    std::unique_ptr<CPldDataSetBase> foreign;
    if (Layout() == 1) foreign = std::make_unique<CPldTqDataSet>();
    else foreign = std::make_unique<CPldDataSet>();
    ASSERT_EQ(foreign->ReadFromFile(nullptr), 0);
    ASSERT_EQ(foreign->WriteToFile(Path("foreign" + OtherExt()).c_str()), 0);
    std::string bytes;
    ASSERT_TRUE(win::ReadFile(Path("foreign" + OtherExt()), bytes));
    Write("foreign" + Ext(), bytes);
    HoldLayout(Layout());
  }

  // Only the layout's files are listed.
  RunCompare([&](CUieCmpLRTDlg& d) {
    fw::CListCtrl* files = static_cast<fw::CListCtrl*>(d.GetDlgItem(mqd9::IDC_CMP_FILES));
    std::vector<std::string> names;
    for (int i = 0; i < files->GetItemCount(); ++i) names.push_back(files->GetItemText(i, 0));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"foreign" + Ext(), "other" + Ext()}));
    d.EndDialog(fw::IDCANCEL);
  });

  CUieLRTCmpExecDlg* exec = CompareWithFile("other" + Ext());
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->RowCount(), Rows());
  EXPECT_EQ(Different(exec), std::vector<int>{RowOf(Set().Layout().points, PldField::kSpeed)});
  const std::string sides = exec->GetDlgItemText(mqd9::IDC_CMP_SIDES);
  EXPECT_EQ(sides.rfind("編集中データ    : 未保存データ\r\n比較対象データ : ", 0), 0u) << sides;
  EXPECT_NE(sides.find("other" + Ext()), std::string::npos) << sides;

  // The other layout's data, whatever its name: 11143, and the list stays.
  for (const std::string& name : {"foreign" + OtherExt(), "foreign" + Ext()}) {
    SCOPED_TRACE(name);
    Backend().ClearBoxes();
    CUieLRTCmpExecDlg* again = CompareWithFile(name);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_CMP_FILE_UNREADABLE));
    EXPECT_EQ(again->RowCount(), 0);
    EXPECT_EQ(again->GetDlgItemText(mqd9::IDC_CMP_STATE), "");  // nothing compared, nothing comparing
    again->DestroyWindow();
  }
  EXPECT_EQ(List(exec)->GetItemCount(), Rows());
  exec->DestroyWindow();
}

// A chosen row shows nothing in the information window.
TEST_P(PldCompareTest, AChosenRowLeavesTheInformationWindowAsItWas) {
  ASSERT_NE(Open(1), nullptr);
  CUieLRTCmpExecDlg* exec = CompareWithAmp();
  ASSERT_NE(exec, nullptr);
  CPrmNewInfoDlg info;
  ASSERT_TRUE(info.Create(main_));
  for (int i : {0, 5}) fw::input::ClickListItem(List(exec), i);
  EXPECT_EQ(info.ShownSet(), nullptr);
  EXPECT_EQ(info.ShownNumber(), 0);
  exec->DestroyWindow();
}

// The result window outlives its dialog, and the document may close first:
// the window lets go of the set and shows nothing more.
TEST_P(PldCompareTest, ADocumentClosingUnderItsResultWindowLeavesTheWindowEmpty) {
  ASSERT_NE(Open(1), nullptr);
  CUieLRTCmpExecDlg* exec = CompareWithAmp();
  ASSERT_NE(exec, nullptr);
  ASSERT_EQ(exec->EditedPldSet(), &Set());
  doc_->OnCloseDocument();
  ASSERT_TRUE(exec->m_hWnd);
  EXPECT_EQ(exec->EditedPldSet(), nullptr);
  EXPECT_EQ(exec->RowCount(), 0);
  EXPECT_EQ(List(exec)->GetItemCount(), 0);
  EXPECT_FALSE(Visible(exec, mqd9::IDC_CMP_AGAIN));
  EXPECT_FALSE(Visible(exec, mqd9::IDC_CMP_COPY));
  Amp().ClearRequests();
  exec->SendMessage(fw::WM_COMMAND, mqd9::IDC_CMP_AGAIN);
  EXPECT_TRUE(Amp().Requests().empty());
  fw::input::Close(exec);
  fw::PumpUntilIdle();
}

}  // namespace
