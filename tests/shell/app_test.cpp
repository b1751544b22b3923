// The plug-in's application: kinds, templates, the file commands, the end of
// the instance and the factory initial positioning values.
#include <cstring>
#include <utility>

#include "link/files/setup_files.h"
#include "link/positioning/positioning_file.h"
#include "platform/fw/doc.h"
#include "platform/fw/doctemplate.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/input.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "shell/main_frame.h"
#include "tests/shell/shell_fixture.h"
#include "traces/trace_docs.h"

namespace {

using AppTest = ShellTest;

TEST_F(AppTest, OwnKinds) {
  struct Case {
    const char* ext;
    int mine;
  } const cases[] = {{".V9P", 1}, {".v9p", 1}, {".V9l", 1}, {".V9R", 1}, {".V9H", 1}, {".V9F", 1}, {".V9B", 1},
                     {".V9V", 1}, {".MN2", 0}, {".V9FT", 0}, {".V9O", 0}, {".NMV", 0}, {"", 0},     {"V9P", 0}};
  for (const Case& c : cases) EXPECT_EQ(V9::theApp.IsMyExt(c.ext), c.mine) << c.ext;
}

TEST_F(AppTest, TemplatesByExtensionOnlyAmongTheOwn) {
  Start();
  ASSERT_EQ(host_.GetDocTemplates().size(), 12u);
  struct Case {
    const char* ext;
    fw::UINT id;
  } const cases[] = {{".v9l", 133}, {".V9V", 138}, {"", 155}, {".MN2", 136}, {".v9ft", 162}, {".SET", 0}, {".SYP", 0}};
  for (const Case& c : cases) {
    fw::CDocTemplate* t = V9::theApp.getDocTemplate(c.ext);
    EXPECT_EQ(t ? t->GetResourceId() : 0u, c.id) << c.ext;
  }
  // A template of the shell that the plug-in did not register is not the plug-in's.
  auto* other = new fw::CMultiDocTemplate(129, nullptr, nullptr, nullptr);
  host_.AddDocTemplate(other);
  EXPECT_EQ(V9::theApp.getDocTemplate(".SET"), nullptr);
  EXPECT_EQ(V9::theApp.IsRegistedDocTemplate(other), 0);
  EXPECT_EQ(V9::theApp.IsRegistedDocTemplate(V9::theApp.getDocTemplate(".V9P")), 1);
}

TEST_F(AppTest, OpenDocumentFileHandlesOnlyItsSingleWindowKinds) {
  Start();
  MakeMainWindow();
  int handled = 7;
  EXPECT_EQ(V9::theApp.OpenDocumentFile(Path("a.V9P").c_str(), &handled), nullptr);
  EXPECT_EQ(handled, 0);
  handled = 7;
  EXPECT_EQ(V9::theApp.OpenDocumentFile(Path("a.MN2").c_str(), &handled), nullptr);
  EXPECT_EQ(handled, 0);  // no monitor window is open
  // With the monitor window open, it reads the file and is the answer.
  fw::CDocument* mon = V9::theApp.getDocTemplate(".MN2")->OpenDocumentFile(nullptr);
  ASSERT_NE(mon, nullptr);
  Write("b.mn2", "monitor");
  handled = 7;
  EXPECT_EQ(V9::theApp.OpenDocumentFile(Path("b.mn2").c_str(), &handled), mon);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(mon->GetPathName(), Path("b.mn2"));
}

TEST_F(AppTest, TraceFilesOpenInTheOneTraceWindow) {
  Start();
  MakeMainWindow();
  // An empty trace: the header and an empty comment.
  TRACE_FILE_HEADER header{};
  header.format = 1;
  const std::string empty_trace = std::string(reinterpret_cast<const char*>(&header), sizeof header) + std::string(4, '\0');
  int handled = 0;
  // A file that cannot be read leaves no window behind.
  EXPECT_EQ(V9::theApp.OpenDocumentFile(Path("missing.V9H").c_str(), &handled), nullptr);
  EXPECT_EQ(handled, 1);
  fw::CDocTemplate* trace = V9::theApp.getDocTemplate("");
  EXPECT_TRUE(trace->GetDocuments().empty());

  Write("t.v9h", empty_trace);
  auto* doc = dynamic_cast<CTraceDoc*>(V9::theApp.OpenDocumentFile(Path("t.v9h").c_str(), &handled));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTraceType(), TRACE_TYPE_HISTORICAL);
  EXPECT_EQ(doc->GetPathName(), Path("t.v9h"));
  // The same window takes the next trace file.
  Write("t.V9R", empty_trace);
  EXPECT_EQ(V9::theApp.OpenDocumentFile(Path("t.V9R").c_str(), &handled), doc);
  EXPECT_EQ(doc->GetTraceType(), TRACE_TYPE_REALTIME);
  EXPECT_EQ(trace->GetDocuments().size(), 1u);
}

TEST_F(AppTest, TheOpenDialogListsThePluginsOwnKinds) {
  Start();
  MakeMainWindow();
  std::vector<std::pair<std::string, std::string>> filters;
  std::string name;
  Backend().OnFileDialog([&](fw::CFileDialog& d) {
    filters = d.Filters();
    name = d.GetFileNameBox();
    return fw::IDCANCEL;
  });
  auto has = [&](const std::string& pattern) {
    for (const auto& f : filters)
      if (f.second == pattern) return true;
    return false;
  };
  V9::theApp.openFileSel("");
  ASSERT_FALSE(filters.empty());
  EXPECT_EQ(filters.front().first, "全てのServobenchﾌｧｲﾙ");
  EXPECT_EQ(filters.back().second, "*.*");
  EXPECT_TRUE(has("*.V9V;*.V9L"));  // one entry for both positioning layouts
  EXPECT_TRUE(has("*.V9P"));
  EXPECT_TRUE(has("*.V9R"));
  EXPECT_FALSE(has("*.V9V"));
  EXPECT_FALSE(has("*.MN2"));
  EXPECT_FALSE(has("*.NMV"));
  EXPECT_FALSE(has("*.V9FT"));
  EXPECT_FALSE(has("*.V9O"));
  EXPECT_EQ(name, root_.string() + "/*.wpa");

  Write("Motiq.INI", "[Amp]\nVelOnly=1\n");
  V9::theApp.openFileSel("");
  for (const auto& f : filters) EXPECT_EQ(f.second.find("V9L"), std::string::npos) << f.second;

  V9::theApp.openFileSel(".V9P");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].second, "*.V9P");
  EXPECT_EQ(name, root_.string() + "/*.V9P");
}

TEST_F(AppTest, AFileOfNoKnownKindIsTold) {
  Start();
  MakeMainWindow();
  // A file of an extension no document claims.
  Backend().OnFileDialog([&](fw::CFileDialog& d) { return d.Accept(Path("gone.abc")) ? fw::IDOK : fw::IDCANCEL; });
  V9::theApp.openFileSel("");
  bool told = false;
  for (const auto& b : Backend().Boxes())
    if (b.text == "ファイルの拡張子からファイルの種類を特定できません。" && b.caption == "ファイルオープンエラー") told = true;
  EXPECT_TRUE(told);
}

// The fault: a damaged parameter file gave its own box and then the one of an
// unknown kind, and left the maximised window restored under a maximised
// state that no window had.
TEST_F(AppTest, ADamagedFileOfAKnownKindIsToldOnceAndTheWindowsStayAsTheyWere) {
  Start();
  MakeMainWindow();
  frame_->ShowWindow(fw::SW_SHOW);
  fw::CDocument* para = V9::theApp.getDocTemplate(".V9P")->OpenDocumentFile(nullptr);
  ASSERT_NE(para, nullptr);
  fw::CFrameWnd* frame = para->GetFirstView()->GetParentFrame();
  frame->ShowWindow(fw::SW_SHOWMAXIMIZED);
  ASSERT_TRUE(frame->IsZoomed());
  const fw::CRect zoomed = frame->GetWindowRect();
  Write("bad.V9P", std::string(40, 'x'));
  Backend().OnFileDialog([&](fw::CFileDialog& d) { return d.Accept(Path("bad.V9P")) ? fw::IDOK : fw::IDCANCEL; });
  Backend().ClearBoxes();
  V9::theApp.openFileSel("");
  session_->Pump();
  std::vector<std::string> texts;
  for (const auto& b : Backend().Boxes()) texts.push_back(b.text);
  EXPECT_EQ(texts, std::vector<std::string>{"ファイルの種類または内容が正しくありません。"});
  EXPECT_EQ(V9::theApp.getDocTemplate(".V9P")->GetDocuments().size(), 1u);
  auto* mdi = static_cast<fw::CMDIFrameWnd*>(frame_);
  ASSERT_EQ(mdi->GetChildFrames().size(), 1u);
  bool maximised = false;
  EXPECT_EQ(mdi->MDIGetActive(&maximised), frame);
  EXPECT_TRUE(maximised);
  EXPECT_TRUE(frame->IsZoomed());
  EXPECT_EQ(frame->GetWindowRect(), zoomed);
}

// A changed parameter window asks through the shell's close dialog, whose Cancel keeps it.
TEST_F(AppTest, AChangedParameterWindowAsksThroughTheCloseDialog) {
  Start();
  MakeMainWindow();
  fw::CDocument* para = V9::theApp.getDocTemplate(".V9P")->OpenDocumentFile(nullptr);
  ASSERT_NE(para, nullptr);
  ASSERT_TRUE(para->IsModified());  // a new window needs a save unless the settings say otherwise
  bool asked = false;
  Backend().OnModal(mqd9::IDD_UIE_FILE_CLOSE, [&](fw::CWnd& d) {
    asked = true;
    EXPECT_EQ(d.IsDlgButtonChecked(mqd9::IDC_FILECLOSE_SAVE), 1u);
    fw::input::Click(&d, fw::IDCANCEL);
  });
  EXPECT_FALSE(para->SaveModified());
  EXPECT_TRUE(asked);
}

TEST_F(AppTest, SavingAsCsvAsksFirst) {
  Start();
  MakeMainWindow();
  fw::CDocument* para = V9::theApp.getDocTemplate(".V9P")->OpenDocumentFile(nullptr);
  ASSERT_NE(para, nullptr);
  para->SetTitle("Para1 - 編集");
  std::string proposed;
  std::vector<std::pair<std::string, std::string>> filters;
  std::string answer_path = Path("p.csv");
  Backend().OnFileDialog([&](fw::CFileDialog& d) {
    proposed = d.GetFileNameBox();
    filters = d.Filters();
    d.SelectFilter(2);
    return d.Accept(answer_path) ? fw::IDOK : fw::IDCANCEL;
  });
  Backend().AnswerNextBox(fw::IDCANCEL);
  EXPECT_EQ(V9::theApp.saveFileSel(para), "");
  EXPECT_EQ(proposed, "Para1");  // the title up to its first blank
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].second, "*.V9P");
  EXPECT_EQ(filters[1].second, "*.CSV");
  ASSERT_FALSE(Backend().Boxes().empty());
  EXPECT_EQ(Backend().Boxes().back().caption, "名前を付けて保存");
  Backend().AnswerNextBox(fw::IDOK);
  EXPECT_EQ(V9::theApp.saveFileSel(para), Path("p.csv"));
  // Its own kind goes without a question.
  Backend().ClearBoxes();
  answer_path = Path("p.V9P");
  EXPECT_EQ(V9::theApp.saveFileSel(para), Path("p.V9P"));
  EXPECT_TRUE(Backend().Boxes().empty());

  // The monitor-2 kind is saved only as CSV, without a question.
  fw::CDocument* mon = V9::theApp.getDocTemplate(".MN2")->OpenDocumentFile(nullptr);
  answer_path = Path("m.CSV");
  EXPECT_EQ(V9::theApp.saveFileSel(mon), Path("m.CSV"));
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].second, "*.CSV");
  EXPECT_TRUE(Backend().Boxes().empty());
}

// The FFT window saved with the CSV type chosen and a name typed without an
// extension wrote the binary ".V9F" under that name: the chosen type decides.
TEST_F(AppTest, AnFftSaveWithTheCsvTypeAndNoExtensionNamesACsv) {
  Start();
  MakeMainWindow();
  fw::CDocTemplate* fft = V9::theApp.getDocTemplate(".V9F");
  ASSERT_NE(fft, nullptr);
  fw::CDocument* doc = fft->CreateNewDocument();
  ASSERT_NE(doc, nullptr);
  fw::DWORD type = 2;
  Backend().OnFileDialog([&](fw::CFileDialog& d) {
    d.SelectFilter(type);
    return d.Accept(Path("fftz")) ? fw::IDOK : fw::IDCANCEL;
  });
  Backend().AnswerNextBox(fw::IDOK);  // the CSV question
  EXPECT_EQ(V9::theApp.saveFileSel(doc), Path("fftz.CSV"));
  EXPECT_EQ(Backend().Boxes().size(), 1u);
  type = 1;
  EXPECT_EQ(V9::theApp.saveFileSel(doc), Path("fftz.V9F"));
  fft->RemoveDocument(doc);
  delete doc;
}

TEST_F(AppTest, TheEndOfTheInstanceRunsOnce) {
  // Two languages, through a copy of the Japanese modules.
  fs::copy_file(root_ / "RSC/mqd90411.DLL", root_ / "RSC/mqd90409.DLL");
  fs::copy_file(root_ / "RSC/Oth90411.DLL", root_ / "RSC/Oth90409.DLL");
  Start();
  const win::ModuleHandle lang = V9::theApp.LanguageModule();
  ASSERT_NE(lang, 0u);
  EXPECT_EQ(fw::AfxGetResourceHandle(), lang);
  V9::theApp.LangSelect(32962);
  V9::theApp.LangSelect(32961);  // the second choice replaces the first (it is in force: no restart asked)
  V9::theApp.LangSelect(32962);
  EXPECT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(V9::theApp.ExitInstance(), 0);
  started_ = false;
  EXPECT_EQ(V9::theApp.LanguageModule(), 0u);
  EXPECT_EQ(fw::AfxGetResourceHandle(), 0u);
  EXPECT_EQ(win::ModuleResources(lang), nullptr);  // released
  std::string user = Read("RSC/user.ini");
  EXPECT_NE(user.find("[CurrentLangID]\nLangID=0x0409"), std::string::npos) << user;
  // The library's end calls it again: nothing is stored or released twice.
  Write("RSC/user.ini", "[CurrentLangID]\nLangID=0x0411\n");
  EXPECT_EQ(V9::theApp.ExitInstance(), 0);
  EXPECT_EQ(Read("RSC/user.ini"), "[CurrentLangID]\nLangID=0x0411\n");
}

TEST_F(AppTest, SettingsFlags) {
  Write("Motiq.INI", "[Motiq]\nParaLoadFast=1\n[CellColor]\nDisplayMCodeTxt=3\n");
  Start();
  EXPECT_TRUE(V9::theApp.IsDisplayMCodeColumn());
  EXPECT_TRUE(V9::theApp.isParaLoadFast());
  EXPECT_TRUE(V9::theApp.WriteParaLoadFast(false));
  EXPECT_FALSE(V9::theApp.isParaLoadFast());  // read at every call
  EXPECT_NE(Read("Motiq.INI").find("ParaLoadFast=0"), std::string::npos);
  EXPECT_EQ(V9::theApp.VersionText(), "1.00.0");  // the registry the build writes
}

TEST_F(AppTest, TextTablesComeFromTheLanguageModule) {
  Start();
  EXPECT_STREQ(V9::gszAlarmNameOld[0], "---");
  EXPECT_STREQ(V9::gszAlarmNameOld[1], fw::LoadString(13016).c_str());
  EXPECT_STREQ(V9::gszAlarmNameOld[31], "---");
  EXPECT_STREQ(V9::gszAlarmName[1], fw::LoadString(13055).c_str());
  EXPECT_STREQ(V9::gszUnitName[0], "r/min");
  EXPECT_STREQ(V9::gszUnitName[14], "℃");
}

// ---- Factory initial positioning values

class InitialValueTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Write("V9_SERVO.SET", "SERVO\ncaption\nVEL, COM1, 9600, 3, 2, 8, 0, 0, 0\n\n0,1,0\n0\n0\n1,254,0,0\n\n\n0\n0\n");
    Start();
  }
};

TEST_F(InitialValueTest, APointThatDiffersTakesTheInstalledValueAndIsMarked) {
  SPrdSup_Data setup;
  // The installed table of model kind 2.
  ASSERT_EQ(srvPrd_SetKisyu_Wt(2), 0);
  auto table = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(nullptr, *table), 0);
  ASSERT_EQ(srvPrd_SetKisyu_Wt(0), 0);

  auto rec = std::make_unique<SPrdPld_Data>();
  *rec = *table;
  rec->ModelKind = 2;
  // Identical: nothing changes, the point's flag stays.
  rec->Points[4].Edit = 0;
  EXPECT_EQ(V9::theApp.getPosInitialValueData(5, rec.get()), 0);
  EXPECT_EQ(std::int32_t{rec->Points[4].Edit}, 0);
  // Different: the installed point comes back, marked for sending.
  rec->Points[4].StopPos = 12345.0;
  EXPECT_EQ(V9::theApp.getPosInitialValueData(5, rec.get()), 0);
  EXPECT_EQ(double{rec->Points[4].StopPos}, double{table->Points[4].StopPos});
  EXPECT_EQ(std::int32_t{rec->Points[4].Edit}, 1);
  // The setup file's model kind is as it was.
  ASSERT_EQ(srvPrd_Set_Rd(setup), 0);
  EXPECT_EQ(setup.ModelKind, 0);
}

TEST_F(InitialValueTest, OnlyTheKindsWithInitialDataAreServed) {
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->ModelKind = 3;
  EXPECT_EQ(V9::theApp.getPosInitialValueData(1, rec.get()), -1);
  auto tq = std::make_unique<SPrdPldTq_Data>();
  tq->ModelKind = 2;
  EXPECT_EQ(V9::theApp.getPosInitialValueDataTq(1, tq.get()), -1);
  tq->ModelKind = 0;
  tq->Points[0].Speed = -1;
  EXPECT_EQ(V9::theApp.getPosInitialValueDataTq(1, tq.get()), 0);
  EXPECT_EQ(std::int32_t{tq->Points[0].Edit}, 1);
}

TEST_F(InitialValueTest, WithoutASetupFileTheRecordStaysAsItWas) {
  fs::remove(root_ / "V9_SERVO.SET");
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->ModelKind = 4;
  rec->Points[0].StopPos = 7;
  EXPECT_EQ(V9::theApp.getPosInitialValueData(1, rec.get()), -3);
  EXPECT_EQ(double{rec->Points[0].StopPos}, 7.0);
  EXPECT_EQ(std::int32_t{rec->Points[0].Edit}, 0);
}

}  // namespace
