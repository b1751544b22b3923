// Documents through the byte archive: save and open, a short file failing to
// open with the framework's message, save-as through the file dialog, and the
// extension a name typed without one takes from the chosen type.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fw/fw.h"
#include "platform/fw/headless.h"
#include "platform/win/paths.h"
#include "tests/platform/fw/resources_fixture.h"
#include "tests/support/test_paths.h"

namespace {

using namespace fw;

class Rec : public CDocument {
  FW_DECLARE_DYNCREATE(Rec)
 public:
  std::int32_t number = 0;
  double gain = 0;
  std::string name;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) ar << number << gain << name;
    else ar >> number >> gain >> name;
  }
  void DeleteContents() override {
    number = 0;
    name.clear();
  }
};
FW_IMPLEMENT_DYNCREATE(Rec, CDocument)

class RecView : public CView {
  FW_DECLARE_DYNCREATE(RecView)
};
FW_IMPLEMENT_DYNCREATE(RecView, CView)

struct DocTest : ::testing::Test {
  TestSession s;
  fwtest::Resources res;
  CWinApp app{"Test"};
  CSingleDocTemplate* tmpl = nullptr;
  std::string folder;
  DocTest() {
    folder = (std::filesystem::path(v9test::TestDir()) / ("doc_test_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    res.String(128, "\nRec\nRec\nレコード (*.REC)\n.REC\n\n");
    tmpl = new CSingleDocTemplate(128, FW_RUNTIME_CLASS(Rec), FW_RUNTIME_CLASS(CFrameWnd), FW_RUNTIME_CLASS(RecView));
    app.AddDocTemplate(tmpl);
  }
  ~DocTest() override { std::filesystem::remove_all(folder); }
};

TEST_F(DocTest, SavedDocumentOpensAgainAndAShortFileFailsToOpen) {
  auto* doc = static_cast<Rec*>(tmpl->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "無題");
  EXPECT_EQ(app.m_pMainWnd, doc->GetFirstView()->GetParentFrame());
  doc->number = -7;
  doc->gain = 2.5;
  doc->name = "ＡＸＩＳ１";
  doc->SetModifiedFlag();
  const std::string path = folder + "/a.REC";
  // Save: no path yet, so the file dialog asks; the kind's extension is proposed.
  s.backend().OnFileDialog([&](CFileDialog& dlg) {
    EXPECT_FALSE(dlg.IsOpenDialog());
    EXPECT_EQ(dlg.GetFileNameBox(), "無題.REC");
    EXPECT_EQ(dlg.Filters().at(0).second, "*.REC");
    return dlg.Accept(path) ? IDOK : IDCANCEL;
  });
  EXPECT_TRUE(doc->DoFileSave());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(doc->GetTitle(), "a.REC");
  EXPECT_EQ(app.RecentFiles().at(0), path);
  // Reopen into the single document.
  doc->number = 0;
  ASSERT_EQ(tmpl->OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(doc->number, -7);
  EXPECT_EQ(doc->gain, 2.5);
  EXPECT_EQ(doc->name, "ＡＸＩＳ１");
  // Cut the file short: the open fails, the user is told, nothing half-read stays.
  std::filesystem::resize_file(win::ToFsPath(path), 10);
  s.backend().ClearBoxes();
  EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
  ASSERT_EQ(s.backend().Boxes().size(), 1u);
  EXPECT_EQ(s.backend().Boxes()[0].text, "ドキュメントを開けませんでした。");
  EXPECT_EQ(doc->number, 0);
}

// The single document's main frame, closed by its close box: its document
// closes and takes the frame with it, and the closing touched the frame no
// more once it was gone (it read the deleted frame's handle; the sanitizer
// build catches that).
TEST_F(DocTest, ClosingTheSingleDocumentsMainFrameTouchesNoDeletedFrame) {
  ASSERT_NE(tmpl->OpenDocumentFile(nullptr), nullptr);
  CWnd* main = app.m_pMainWnd;
  ASSERT_NE(main, nullptr);
  const auto alive = main->LifeToken();
  main->SendMessage(WM_CLOSE);
  EXPECT_FALSE(*alive);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_TRUE(tmpl->GetDocuments().empty());
}

// A save with another type chosen and a name typed without an extension
// ("fftz" with the CSV type wrote the binary kind under "fftz.REC"): the chosen
// type's extension, the default for a type that names none, a typed one kept.
TEST_F(DocTest, ANameWithoutExtensionTakesTheChosenTypesExtension) {
  struct Case {
    DWORD filter;
    const char* typed;
    const char* saved;
  } const cases[] = {{1, "fftz", "fftz.REC"}, {2, "fftz", "fftz.CSV"}, {3, "fftz", "fftz.REC"},
                     {4, "fftz", "fftz.V9V"}, {2, "fftz.txt", "fftz.txt"}};
  for (const Case& c : cases) {
    CFileDialog dlg(false, "REC", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "レコード (*.REC)|*.REC|CSV (*.CSV)|*.CSV|すべてのファイル (*.*)|*.*|位置決め|*.V9V;*.V9L||");
    s.backend().OnFileDialog([&](CFileDialog& d) {
      d.SelectFilter(c.filter);
      return d.Accept(folder + "/" + c.typed) ? IDOK : IDCANCEL;
    });
    ASSERT_EQ(dlg.DoModal(), IDOK) << c.filter << c.typed;
    EXPECT_EQ(dlg.GetPathName(), folder + "/" + c.saved) << c.filter << c.typed;
  }
}

// The fault: "ポ" is 83 7C and "ソ" 83 5C; a filter split at the byte "|" cut
// "エクスポート" in two, and the proposed name of an untitled document had its
// "ソ" and "ポ" turned into other characters by the "\\" and "|" that a
// file name cannot hold.
TEST_F(DocTest, TheBarAndBackslashBytesOfDoubleByteCharactersStayInFiltersAndNames) {
  CFileDialog dlg(false, "EXP", nullptr, OFN_HIDEREADONLY, "エクスポート (*.EXP)|*.EXP|ポ|*.P;*.Q||");
  ASSERT_EQ(dlg.Filters().size(), 2u);
  EXPECT_EQ(dlg.Filters()[0], (std::pair<std::string, std::string>("エクスポート (*.EXP)", "*.EXP")));
  EXPECT_EQ(dlg.Filters()[1], (std::pair<std::string, std::string>("ポ", "*.P;*.Q")));

  auto* doc = static_cast<Rec*>(tmpl->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  doc->SetTitle("ソポ|表:軸");
  std::string proposed;
  s.backend().OnFileDialog([&](CFileDialog& d) {
    proposed = d.GetFileNameBox();
    return IDCANCEL;
  });
  EXPECT_FALSE(doc->DoFileSave());
  EXPECT_EQ(proposed, "ソポ_表_軸.REC");
}

// The fault: a dialog that named no folder opened in the process's working
// folder. It opens where its caller says, else at the name it proposes, else
// where the last file of its kind was chosen, else in the user's data folder.
TEST_F(DocTest, AFileDialogOpensWhereItsCallerOrItsKindLastWentElseInTheUsersDataFolder) {
  CFileDialog::ForgetFolders();
  const char* kFilter = "レコード (*.REC)|*.REC|CSV (*.CSV)|*.CSV||";
  std::filesystem::create_directories(folder + "/chosen");
  {
    CFileDialog plain(true, "REC", nullptr, OFN_HIDEREADONLY, kFilter);
    EXPECT_EQ(plain.InitialFolder(), win::UserDataFolder());
    CFileDialog named(false, "REC", (folder + "/a.REC").c_str(), OFN_HIDEREADONLY, kFilter);
    EXPECT_EQ(named.InitialFolder(), folder);
    named.m_ofn.lpstrInitialDir = "/given";
    EXPECT_EQ(named.InitialFolder(), "/given");
  }
  {
    CFileDialog pick(true, "REC", nullptr, OFN_HIDEREADONLY, kFilter);
    s.backend().OnFileDialog([&](CFileDialog& d) { return d.Accept(folder + "/chosen/b.REC") ? IDOK : IDCANCEL; });
    ASSERT_EQ(pick.DoModal(), IDOK);
  }
  CFileDialog same(false, "rec", nullptr, OFN_HIDEREADONLY, kFilter);
  EXPECT_EQ(same.InitialFolder(), folder + "/chosen");
  CFileDialog other(true, "CSV", nullptr, OFN_HIDEREADONLY, "CSV (*.CSV)|*.CSV||");
  EXPECT_EQ(other.InitialFolder(), win::UserDataFolder());
  CFileDialog::ForgetFolders();
}

TEST(Archive, LengthPrefixBeyondTheFileRaisesEndOfFile) {
  CMemFile f;
  {
    CArchive ar(&f, CArchive::store);
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<std::uint32_t>(0x7FFFFFFF) << 'x';
  }
  f.SeekToBegin();
  CArchive in(&f, CArchive::load);
  std::string s;
  try {
    in >> s;
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
  }
  // Values are little-endian and byte-packed.
  CMemFile g;
  {
    CArchive ar(&g, CArchive::store);
    ar << static_cast<std::int32_t>(0x01020304) << static_cast<WORD>(0x0506);
  }
  EXPECT_EQ(g.Data(), (std::vector<BYTE>{4, 3, 2, 1, 6, 5}));
}

}  // namespace
