// The parameter window's compare dialog and result window over the real link
// to the emulated amplifier: comparing with the amplifier and with files, the
// folder tree and file list, the typed names, groups, copy, compare again,
// a failed or cancelled read, and a document that closes under its result
// window.
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "editors/prm_compare.h"
#include "editors/prm_edit_view.h"
#include "editors/prm_new_info_dlg.h"
#include "emulator/handlers.h"
#include "link/amplifier/amplifier_names.h"
#include "link/core/connection.h"
#include "link/parameters/parameter_edit.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "onc/station_state.h"
#include "platform/win/drives.h"
#include "tests/editors/editor_window_fixture.h"
#include "tests/support/test_paths.h"
#include "uikit/uie_settings.h"

namespace {

namespace fs = std::filesystem;

// The tree's form of a folder: from the drive's empty prefix down, backslashes.
std::string TreePath(const std::string& folder) {
  std::string p = folder;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

class PrmCompareTest : public PrmWindowTest {
 protected:
  // The folder tree lists every ancestor's folders: keep clear of a crowded /tmp.
  PrmCompareTest() { temp_parent_ = fs::path(v9test::TestDir()) / "test-folders"; }
  void SetUp() override {
    PrmWindowTest::SetUp();
    UseTemplate(FW_RUNTIME_CLASS(CPrmNewEditView), FW_RUNTIME_CLASS(CPrmChildFrame));
    Settings("NewFileNeedSave=0\n");
    gszCmpTargetText.clear();
    gszCmpFileStation.clear();
  }
  void TearDown() override {
    for (int i = 1; i <= kAmpStations; ++i) gszAmpName[i][0] = 0;
    srvPrd_CurAmpKyoku_Wt(1);
    PrmWindowTest::TearDown();
  }

  static CPrmNewEditView* View(CPrmNewEditDoc* doc) {
    for (fw::CView* v : doc->GetViews())
      if (auto* view = dynamic_cast<CPrmNewEditView*>(v)) return view;
    return nullptr;
  }

  // Runs the compare dialog of `doc`'s view: `act` sees it shown and ends it.
  // The result window it made, if any.
  CUieNewCmpExecDlg* RunCompare(CPrmNewEditDoc* doc, const std::function<void(CUieCmpDlg&)>& act) {
    Backend().OnModal(mqd9::IDD_UIE_CMP, [&](fw::CWnd& d) { act(static_cast<CUieCmpDlg&>(d)); });
    CUieCmpDlg dlg(View(doc), doc, doc->GetDataSet(0));
    EXPECT_EQ(dlg.DoModal(), fw::IDOK);
    return dlg.ExecWindow();
  }
  // Chooses the amplifier and presses Execute, the read behind its progress dialog.
  CUieNewCmpExecDlg* CompareWithAmp(CPrmNewEditDoc* doc) {
    RunDialogs();
    return RunCompare(doc, [](CUieCmpDlg& d) { fw::input::Click(&d, fw::IDOK); });
  }
  // Chooses a file by the name typed into the name box.
  CUieNewCmpExecDlg* CompareWithFile(CPrmNewEditDoc* doc, const std::string& name) {
    return RunCompare(doc, [&](CUieCmpDlg& d) {
      fw::input::Click(&d, mqd9::IDC_CMP_WITH_FILE);
      d.SetDlgItemText(mqd9::IDC_CMP_NAME, name.c_str());
      fw::input::Click(&d, fw::IDOK);
    });
  }

  static std::vector<int> Results(CUieNewCmpExecDlg* exec) {
    std::vector<int> r;
    for (int i = 0; i < exec->RowCount(); ++i) r.push_back(exec->Row(i).result);
    return r;
  }
  static fw::CListCtrl* List(fw::CWnd* w, int id) { return static_cast<fw::CListCtrl*>(w->GetDlgItem(id)); }
  static bool Visible(fw::CWnd* w, int id) { return (w->GetDlgItem(id)->GetStyle() & fw::WS_VISIBLE) != 0; }
  // The rows whose result differs.
  static std::vector<int> Different(CUieNewCmpExecDlg* exec) {
    std::vector<int> rows;
    for (int i = 0; i < exec->RowCount(); ++i)
      if (exec->Row(i).result == 2) rows.push_back(i + 1);
    return rows;
  }
  // Holds the amplifier's read of group 3 until the progress dialog's Cancel was pressed.
  void CancelNextRead() {
    Amp().SetHandler(emu::kCmdRead, 0x23, 0x00, [this](emu::AmpState& s, const emu::Request& r, emu::AnswerBody& b) {
      std::unique_lock l(mu_);
      reached_ = true;
      cv_.wait(l, [&] { return go_; });
      emu::ParamValueRead(s, r, b);
    });
    Backend().OnModal(mqd9::IDD_PROGRESS, [this](fw::CWnd& d) {
      auto& dlg = static_cast<fw::CDialog&>(d);
      ASSERT_TRUE(Session().PumpUntil([&] {
        std::lock_guard l(mu_);
        return reached_;
      }));
      fw::input::Key(fw::VK_ESCAPE);
      {
        std::lock_guard l(mu_);
        go_ = true;
      }
      cv_.notify_all();
      EXPECT_TRUE(Session().PumpUntil([&] {
        Session().RunFor(400);
        return !dlg.ContinueModal();
      }));
    });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool reached_ = false, go_ = false;
};

TEST_F(PrmCompareTest, AnEditedValueIsTheOneDifferentRowAndCopiesWithTheHeaderLine) {
  SetAmpNameEntry(gszAmpName[1], "one");
  CPrmNewEditDoc* doc = NewDoc(1);
  ASSERT_NE(doc, nullptr);
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  const int n = Editable(doc);
  ASSERT_GT(n, 0);
  ASSERT_LE(n, 99);
  const std::string amp_value = set.GetParam(n).GetValueText(0);
  ASSERT_EQ(doc->ChangeValue(n, set.GetParam(n).Value + 1, 0, kPrmHintBaseGroupPage), 0);

  // The dialog opens on the amplifier, the file controls disabled.
  RunDialogs();
  CUieNewCmpExecDlg* exec = RunCompare(doc, [](CUieCmpDlg& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(mqd9::IDC_CMP_WITH_AMP));
    for (int id : {mqd9::IDC_CMP_FOLDERS, mqd9::IDC_CMP_FILES, mqd9::IDC_CMP_NAME})
      EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
    fw::input::Click(&d, fw::IDOK);
  });
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->RowCount(), kPrdParaCount);
  EXPECT_EQ(Different(exec), std::vector<int>{n});
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_STATE), "比較が完了しました");
  EXPECT_EQ(exec->GetWindowText(), "比較");
  for (int id : {mqd9::IDC_CMP_COPY, mqd9::IDC_CMP_AGAIN}) EXPECT_TRUE(Visible(exec, id)) << id;
  EXPECT_TRUE(exec->IsDlgButtonChecked(mqd9::IDC_CMP_SHOW_EQUAL));
  EXPECT_FALSE(exec->GetDlgItem(mqd9::IDC_CMP_SHOW_EQUAL)->IsWindowEnabled());
  // The edited side read from station 1, the amplifier side on a serial line.
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_SIDES),
            "編集中データ    : 未保存データ\r\n" + std::string(23, ' ') +
                "(局番：01  名称：" + srvPrd_AmpName_Rd() + ")\r\n比較対象データ : サーボアンプ (局番：01  名称：one)");

  // PA1's 99 rows; the copy is the header line and one line per row.
  fw::CListCtrl* list = List(exec, mqd9::IDC_CMP_RESULTS);
  ASSERT_EQ(list->GetItemCount(), kPrdParaGroupSize);
  EXPECT_EQ(list->GetItemImage(n - 1), 2);
  EXPECT_EQ(list->GetItemData(n - 1), static_cast<fw::UINT_PTR>(n));
  fw::input::Click(exec, mqd9::IDC_CMP_COPY);
  const std::string copied = srvUieClipboardGet();
  const std::string header = "項目名\t編集中データ\t比較対象データ\t結果\r\n";
  ASSERT_EQ(copied.substr(0, header.size()), header);
  char label[64];
  std::snprintf(label, sizeof label, "PA1 %2d : ", n);
  // The last cell as the line has it, padded.
  char other[32];
  std::snprintf(other, sizeof other, "%-20s", amp_value.c_str());
  const std::string line = label + PrdGetText(set.GetParam(n).Name) + "\t" + set.GetParam(n).GetValueText(0) + "\t" +
                           other + "\t不一致\r\n";
  EXPECT_NE(copied.find("\r\n" + line), std::string::npos) << copied;
  int lines = 0;
  for (std::size_t at = 0; (at = copied.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 1 + kPrdParaGroupSize);
  EXPECT_EQ(copied.find("不一致"), copied.find(line) + line.size() - std::string("不一致\r\n").size());

  // Compare again compares the values as they are now.
  ASSERT_EQ(doc->ChangeValue(n, set.GetParam(n).Value - 1, 0, kPrmHintBaseGroupPage), 0);
  RunDialogs();
  fw::input::Click(exec, mqd9::IDC_CMP_AGAIN);
  EXPECT_TRUE(Different(exec).empty());
  exec->DestroyWindow();
}

TEST_F(PrmCompareTest, GroupsShowTheStoredRowsWithoutReadingAgainAndScpOpensTheLastThree) {
  for (const bool scp : {false, true}) {
    SCOPED_TRACE(scp);
    Settings(scp ? "Scp=1\nNewFileNeedSave=0\n" : "NewFileNeedSave=0\n");
    CPrmNewEditDoc* doc = NewDoc(1);
    CUieNewCmpExecDlg* exec = CompareWithAmp(doc);
    ASSERT_NE(exec, nullptr);
    for (int id = mqd9::IDC_CMP_GROUP_PA5; id <= mqd9::IDC_CMP_GROUP_PA7; ++id) {
      EXPECT_EQ(Visible(exec, id), scp) << id;
      EXPECT_EQ(exec->GetDlgItem(id)->IsWindowEnabled(), scp) << id;
    }
    Amp().ClearRequests();
    fw::input::Click(exec, mqd9::IDC_CMP_GROUP_PA1 + 2);
    EXPECT_TRUE(Amp().Requests().empty());
    EXPECT_EQ(exec->Group(), 2);
    fw::CListCtrl* list = List(exec, mqd9::IDC_CMP_RESULTS);
    ASSERT_EQ(list->GetItemCount(), kPrdParaGroupSize);
    EXPECT_EQ(list->GetItemData(0), 199u);
    EXPECT_EQ(list->GetItemText(0, 0).substr(0, 7), "PA3  1 ");
    // Unused parameters are listed and copied as not compared.
    const std::string text = exec->ResultText();
    for (int i = 0; i < kPrdParaGroupSize; ++i)
      if (exec->Row(2 * kPrdParaGroupSize + i).result == 0) {
        EXPECT_EQ(list->GetItemImage(i), 0);
        EXPECT_NE(text.find(list->GetItemText(i, 0) + "\t"), std::string::npos);
      }
    EXPECT_NE(text.find("\t未使用\r\n"), std::string::npos);
    EXPECT_EQ(text.find("PA1 "), std::string::npos);  // the shown group only
    exec->DestroyWindow();
    doc->OnCloseDocument();
  }
}

TEST_F(PrmCompareTest, AFailedOrCancelledReadKeepsTheListAndTheRunningState) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CUieNewCmpExecDlg* exec = CompareWithAmp(doc);
  ASSERT_NE(exec, nullptr);
  const int shown = List(exec, mqd9::IDC_CMP_RESULTS)->GetItemCount();

  // Cancelled in the progress dialog: the cancel's text in a warning box.
  CancelNextRead();
  Backend().ClearBoxes();
  EXPECT_FALSE(exec->RunCompare());
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, srvPrd_ErrMsg_Text(OncNeg(-31)));
  EXPECT_EQ(List(exec, mqd9::IDC_CMP_RESULTS)->GetItemCount(), shown);
  EXPECT_EQ(exec->RowCount(), kPrdParaCount);
  // The fault: the state text still said "比較中です" after the failure.
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_STATE), "比較が完了しました");  // the list's comparison
  EXPECT_EQ(exec->GetWindowText(), "比較");
  EXPECT_TRUE(Visible(exec, mqd9::IDC_CMP_AGAIN));

  // The line lost: its status's text.
  Amp().SetHandler(emu::kCmdRead, 0x23, 0x00, nullptr);
  Fault("drop@20");
  RunDialogs();
  Backend().ClearBoxes();
  EXPECT_FALSE(exec->RunCompare());
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_NE(Backend().Boxes()[0].text, srvPrd_ErrMsg_Text(OncNeg(-31)));
  EXPECT_EQ(List(exec, mqd9::IDC_CMP_RESULTS)->GetItemCount(), shown);
  exec->DestroyWindow();
}

TEST_F(PrmCompareTest, AFileIsComparedAndAnEmptyOrForeignFileIsRefused) {
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewDataSet& set = *doc->GetDataSet(0);
  const int n = Editable(doc);
  {
    auto other = std::make_unique<CPrmNewDataSet>();
    ASSERT_EQ(other->LoadInitialValues(), 0);
    ASSERT_EQ(other->SetValue(n, other->GetParam(n).Value + 1), 0);
    ASSERT_EQ(other->WriteFile(Path("other.V9P").c_str()), 0);
  }
  Write("empty.V9P", "");
  Write("junk.V9P", "not a parameter file\r\n");

  CUieNewCmpExecDlg* exec = CompareWithFile(doc, "other.V9P");
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(Different(exec), std::vector<int>{n});
  EXPECT_EQ(exec->GetDlgItemText(mqd9::IDC_CMP_SIDES),
            "編集中データ    : 未保存データ\r\n比較対象データ : " + TreePath(Path("other.V9P")));
  (void)set;

  // An empty file, or no parameter file: 11143, and the list keeps what it showed.
  const int shown = List(exec, mqd9::IDC_CMP_RESULTS)->GetItemCount();
  for (const char* name : {"empty.V9P", "junk.V9P"}) {
    SCOPED_TRACE(name);
    Backend().ClearBoxes();
    CUieNewCmpExecDlg* again = CompareWithFile(doc, name);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(Backend().Boxes()[0].text, fw::LoadString(mqd9::IDS_CMP_FILE_UNREADABLE));
    EXPECT_EQ(again->RowCount(), 0);
    EXPECT_EQ(again->GetDlgItemText(mqd9::IDC_CMP_STATE), "");  // nothing compared, nothing comparing
    EXPECT_FALSE(Visible(again, mqd9::IDC_CMP_COPY));
    EXPECT_EQ(gszCmpFileStation, "");
    again->DestroyWindow();
  }
  EXPECT_EQ(List(exec, mqd9::IDC_CMP_RESULTS)->GetItemCount(), shown);
  exec->DestroyWindow();
}

TEST_F(PrmCompareTest, ATypedNameIsAFileAFolderARootOrNothing) {
  fs::create_directories(Path("sub"));
  Write("a.V9P", "x");
  Write("sub/b.V9P", "x");
  const std::string here = win::FromFsPath(fs::path(root_));
  struct Case {
    std::string typed;
    CUieCmpDlg::Target target;
    std::string path;  // of a file
    int beeps;
  };
  const std::vector<Case> cases = {
      {"a.V9P", CUieCmpDlg::Target::kFile, here + "/a.V9P", 0},
      {"sub\\b.V9P", CUieCmpDlg::Target::kFile, here + "/sub/b.V9P", 0},
      {here + "/sub/b.V9P", CUieCmpDlg::Target::kFile, here + "/sub/b.V9P", 0},  // from the drive's root
      {"sub", CUieCmpDlg::Target::kFolder, "", 0},
      {"", CUieCmpDlg::Target::kFolder, "", 0},    // the folder itself
      {"\\", CUieCmpDlg::Target::kFolder, "", 0},  // the drive's root
      {"missing.V9P", CUieCmpDlg::Target::kNothing, "", 1},
      {"X:a.V9P", CUieCmpDlg::Target::kNothing, "", 1},  // no drive letters here
      {"C:\\", CUieCmpDlg::Target::kFolder, "", 0},    // a drive's root, even of none
  };
  CPrmNewEditDoc* doc = NewDoc();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const int beeps = Backend().Beeps();
    CUieNewCmpExecDlg* exec = RunCompare(doc, [&](CUieCmpDlg& d) {
      EXPECT_EQ(d.DrivePart(), "");
      EXPECT_EQ(d.FolderPart(), TreePath(here) + "\\");
      fw::input::Click(&d, mqd9::IDC_CMP_WITH_FILE);
      d.SetDlgItemText(mqd9::IDC_CMP_NAME, c.typed.c_str());
      std::string path;
      EXPECT_EQ(d.GetTargetPath(path), c.target);
      if (c.target == CUieCmpDlg::Target::kFile) {
        EXPECT_EQ(win::FromFsPath(win::ToFsPath(path)), c.path);
      }
      d.EndDialog(fw::IDOK);
    });
    EXPECT_EQ(exec, nullptr);
    EXPECT_EQ(Backend().Beeps() - beeps, c.beeps);
  }
  // Execute on a folder or a missing name starts nothing and closes.
  for (const char* typed : {"sub", "missing.V9P"}) {
    EXPECT_EQ(CompareWithFile(doc, typed), nullptr) << typed;
  }
}

TEST_F(PrmCompareTest, TheTreeOpensAtTheProgramFolderAndListsOnlyTheDocumentsFiles) {
  fs::create_directories(Path("tree/a/x"));
  fs::create_directories(Path("tree/b"));
  fs::create_directories(Path("tree/.hidden/y"));
  for (const char* f : {"tree/one.V9P", "tree/two.v9p", "tree/three.V9L", "tree/noext", "tree/a/four.V9P"})
    Write(f, "x");
  CPrmNewEditDoc* doc = NewDoc();
  const std::string here = win::FromFsPath(fs::path(root_));
  RunCompare(doc, [&](CUieCmpDlg& d) {
    fw::CTreeCtrl& tree = d.Tree();
    const fw::HTREEITEM root = tree.GetRootItem();
    EXPECT_EQ(tree.GetItemText(root), "ﾏｲ ｺﾝﾋﾟｭｰﾀ");
    EXPECT_EQ(tree.GetItemData(root), 2u);
    EXPECT_TRUE(tree.IsExpanded(root));
    const fw::HTREEITEM drive = tree.GetChildItem(root);
    EXPECT_EQ(tree.GetItemText(drive), "/");
    EXPECT_EQ(tree.GetNextSiblingItem(drive), 0u);  // the one drive
    EXPECT_EQ(d.GetItemPath(tree.GetSelectedItem()), TreePath(here));
    EXPECT_EQ(d.Extension(), ".V9P");

    d.SelectFolder(here + "/tree");
    const fw::HTREEITEM folder = tree.GetSelectedItem();
    EXPECT_EQ(tree.GetItemText(folder), "tree");
    // Its files of the document's kind, whatever their case.
    fw::CListCtrl* files = List(&d, mqd9::IDC_CMP_FILES);
    std::vector<std::string> names;
    for (int i = 0; i < files->GetItemCount(); ++i) names.push_back(files->GetItemText(i, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"one.V9P", "two.v9p"}));
    EXPECT_EQ(files->GetItemImage(0), mqd9::kCmpImageFile);

    // Opened: its subfolders sorted, no hidden ones; a subfolder with
    // folders of its own shows as expandable.
    tree.Expand(folder, fw::TVE_EXPAND);
    std::vector<std::string> children;
    for (fw::HTREEITEM c = tree.GetChildItem(folder); c; c = tree.GetNextSiblingItem(c))
      children.push_back(tree.GetItemText(c));
    EXPECT_EQ(children, (std::vector<std::string>{"a", "b"}));
    const fw::HTREEITEM a = tree.GetChildItem(folder);
    EXPECT_TRUE(tree.ItemHasChildren(a));
    EXPECT_FALSE(tree.ItemHasChildren(tree.GetNextSiblingItem(a)));

    // A folder gone from the disk leaves the tree at the next opening.
    fs::remove(Path("tree/b"));
    tree.Expand(folder, fw::TVE_COLLAPSE);
    tree.Expand(folder, fw::TVE_EXPAND);
    children.clear();
    for (fw::HTREEITEM c = tree.GetChildItem(folder); c; c = tree.GetNextSiblingItem(c))
      children.push_back(tree.GetItemText(c));
    EXPECT_EQ(children, (std::vector<std::string>{"a"}));

    // ".." walks up; choosing a file puts its name in the box.
    d.SelectFolder(here + "/tree/a/../a");
    EXPECT_EQ(d.GetItemPath(tree.GetSelectedItem()), TreePath(here + "/tree/a"));
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_CMP_NAME), "");
    fw::input::Click(&d, mqd9::IDC_CMP_WITH_FILE);
    fw::input::ClickListItem(files, 0);
    EXPECT_EQ(d.GetDlgItemText(mqd9::IDC_CMP_NAME), "four.V9P");
    d.EndDialog(fw::IDOK);
  });
}

// Module texts grow with the station names: a 99-byte name is kept whole.
TEST_F(PrmCompareTest, StationLabelsTakeNamesOfAnyLength) {
  const std::string blanks(23, ' '), longest(kAmpNameSize - 1, 'n');
  struct Case {
    std::string station, name, label;
  } cases[] = {
      {"001", "", "\r\n" + blanks + "(局番：01)"},
      {"012", "line 3", "\r\n" + blanks + "(局番：12  名称：line 3)"},
      {"7", "", "\r\n" + blanks + "(局番：7)"},
      {"031", longest, "\r\n" + blanks + "(局番：31  名称：" + longest + ")"},
      {"0", "name", ""},
      {"", "", ""},
      {"abc", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CmpStationLabel(c.station, c.name), c.label) << c.station;
  EXPECT_EQ(CmpTargetText(3, ""), " (局番：03)");
  EXPECT_EQ(CmpTargetText(31, longest), " (局番：31  名称：" + longest + ")");
}

// With several stations the selected one is compared and initialised, not
// the first registered.
TEST_F(PrmCompareTest, SeveralStationsCompareAndInitialiseTheSelectedOne) {
  Write("V9_SERVO.CON", "SERVO,1\n3\nheader\n999,0,\n002,0,two\n003,0,three\n");
  Amp().SetStations({2, 3});
  srvPrd_CurAmpKyoku_Wt(3);
  CPrmNewEditDoc* doc = NewDoc(3);
  const int n = Editable(doc);
  const double initial = doc->GetDataSet(0)->GetParam(n).Value;
  Amp().UpdateState(3, [&](emu::AmpState& s) {
    emu::LoadParams(s);
    emu::SetParamValue(s, n, initial + 1);
  });
  CUieNewCmpExecDlg* exec = CompareWithAmp(doc);
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(Different(exec), std::vector<int>{n});
  exec->DestroyWindow();

  Backend().AnswerNextBox(fw::IDOK);  // the manager's question
  RunDialogs();                       // its wait for the amplifier
  EXPECT_EQ(theOncManager.InitAmpData(kInitParameters, 0, 0), 0);
  EXPECT_EQ(Amp().State(3).std_para_inits, 1u);
  EXPECT_EQ(Amp().State(2).std_para_inits, 0u);
}

// A result window outlives its compare dialog, and its document may close
// first: the window lets go of the set and shows nothing more.
TEST_F(PrmCompareTest, ADocumentClosingUnderItsResultWindowLeavesTheWindowEmpty) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CUieNewCmpExecDlg* exec = CompareWithAmp(doc);
  ASSERT_NE(exec, nullptr);
  ASSERT_NE(exec->EditedSet(), nullptr);
  doc->OnCloseDocument();
  ASSERT_TRUE(exec->m_hWnd);
  EXPECT_EQ(exec->EditedSet(), nullptr);
  EXPECT_EQ(List(exec, mqd9::IDC_CMP_RESULTS)->GetItemCount(), 0);
  EXPECT_FALSE(Visible(exec, mqd9::IDC_CMP_AGAIN));
  EXPECT_FALSE(Visible(exec, mqd9::IDC_CMP_COPY));
  Amp().ClearRequests();
  exec->SendMessage(fw::WM_COMMAND, mqd9::IDC_CMP_AGAIN);
  EXPECT_TRUE(Amp().Requests().empty());
  fw::input::Close(exec);  // the title bar's close: the window goes and deletes itself
  fw::PumpUntilIdle();
}

// Selections reach the information window's seam only once the list is built.
class RecordingExecDlg : public CUieNewCmpExecDlg {
 public:
  using CUieNewCmpExecDlg::CUieNewCmpExecDlg;
  void OnResultSelected(int number) override { chosen.push_back(number); }
  std::vector<int> chosen;
};

TEST_F(PrmCompareTest, AChosenRowNamesItsParameterButTheListsOwnRebuildDoesNot) {
  CPrmNewEditDoc* doc = NewDoc(1);
  auto* exec = new RecordingExecDlg(nullptr);
  ASSERT_TRUE(exec->Create(nullptr));
  RunDialogs();
  ASSERT_TRUE(exec->StartCompare(doc->GetDataSet(0), nullptr, 1));
  fw::CListCtrl* list = List(exec, mqd9::IDC_CMP_RESULTS);
  list->SetItemState(0, fw::LVIS_SELECTED, fw::LVIS_SELECTED);
  fw::input::Click(exec, mqd9::IDC_CMP_GROUP_PA1 + 1);  // the rebuild clears the selection
  EXPECT_EQ(exec->chosen, std::vector<int>{1});
  for (int i : {4, 9}) fw::input::ClickListItem(list, i);
  EXPECT_EQ(exec->chosen, (std::vector<int>{1, 104, 109}));
  exec->DestroyWindow();
}

// A chosen row shows its parameter in the open information window; without
// one, choosing does nothing.
TEST_F(PrmCompareTest, AChosenRowShowsItsParameterInTheInformationWindow) {
  CPrmNewEditDoc* doc = NewDoc(1);
  CUieNewCmpExecDlg* exec = CompareWithAmp(doc);
  ASSERT_NE(exec, nullptr);
  fw::CListCtrl* list = List(exec, mqd9::IDC_CMP_RESULTS);
  ASSERT_EQ(CPrmNewInfoDlg::Current(), nullptr);
  fw::input::ClickListItem(list, 2);
  {
    CPrmNewInfoDlg info;
    ASSERT_TRUE(info.Create(main_));
    EXPECT_EQ(info.ShownSet(), nullptr);
    fw::input::Click(exec, mqd9::IDC_CMP_GROUP_PA1 + 1);
    fw::input::ClickListItem(list, 4);
    EXPECT_EQ(info.ShownNumber(), kPrdParaGroupSize + 5);
    EXPECT_EQ(info.ShownSet(), doc->GetDataSet(0));
  }
  fw::input::ClickListItem(list, 6);
  exec->DestroyWindow();
}

// The view's commands open the dialogs with the editor's busy bit set.
TEST_F(PrmCompareTest, TheViewsCommandsOpenTheCompareInitialiseAndInformationDialogs) {
  CPrmNewEditDoc* doc = NewDoc();
  CPrmNewEditView* view = View(doc);
  struct Case {
    fw::UINT command;
    int dialog;
    bool busy;
  } cases[] = {{mqd9::ID_PRM_VIEW_COMPARE, mqd9::IDD_UIE_CMP, true},
               {mqd9::ID_PRM_VIEW_INITIALISE, mqd9::IDD_UIE_INIT2, true},
               {mqd9::ID_PRM_VIEW_FILE_INFO, mqd9::IDD_UIE_PROPERTY, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    fw::CButton* button = view->GetCommandButton(c.command);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsWindowEnabled());
    int shown = 0;
    std::uint16_t busy = 0;
    Backend().OnModal(c.dialog, [&](fw::CWnd& d) {
      ++shown;
      busy = gwCommActivity;
      fw::input::Click(&d, fw::IDCANCEL);
    });
    fw::input::Click(button);
    fw::PumpUntilIdle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ((busy & kCommParameterTransfer) != 0, c.busy);
    EXPECT_EQ(gwCommActivity & kCommParameterTransfer, 0);
  }
}

}  // namespace
