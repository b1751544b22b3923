// The FFT document: the ".V9F" file's bytes, reading it back, damaged files,
// saving by extension and its messages, the CSV export, and documents that
// each keep their own result.
#include <cstring>
#include <filesystem>

#include "tests/trace/fft_fixture.h"
#include "trace/fft_comment.h"

namespace {

using namespace fw;

class FftDocTest : public FftTest {
 protected:
  // A run over 1,000 samples of both channels (or one) at 1 ms with N = 1,024.
  CFftDoc* Run1024(bool ch1 = true, bool ch2 = true) {
    a_ = Tone(1000, 0.05, 2000);
    b_ = Tone(1000, 0.2, 500);
    CFftJob job;
    FillJob(job, 1024, 1000, ch1 ? a_.data() : nullptr, ch2 ? b_.data() : nullptr);
    job.SetOffset1(1.5f);
    RunJob(job);
    return Docs().empty() ? nullptr : Docs().back();
  }
  bool Save(CFftDoc* doc, const std::string& name) { return doc->OnSaveDocument(Path(name).c_str()); }
  CFftDoc* Open(const std::string& name) {
    return static_cast<CFftDoc*>(tmpl_->OpenDocumentFile(Path(name).c_str()));
  }
  template <typename T>
  static T At(const std::string& bytes, std::size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  std::vector<std::uint16_t> a_, b_;
};

TEST_F(FftDocTest, TheFileHoldsHeaderInterleavedPointsAndComment) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(Save(doc, "both.V9F"));
  std::string f = Read("both.V9F");
  ASSERT_EQ(f.size(), 242u + 513 * 16 + 4);
  EXPECT_EQ(At<std::uint16_t>(f, 0), 1);
  EXPECT_EQ(At<std::uint16_t>(f, 2), kFftSourceRealTime);
  EXPECT_EQ(At<std::uint32_t>(f, 4), 513u);
  EXPECT_EQ(At<float>(f, 12), 0.9765625f);
  EXPECT_EQ(At<float>(f, 38), 1.5f);
  EXPECT_EQ(At<std::int16_t>(f, 50 + 10), 1);
  EXPECT_EQ(std::string(f.data() + 50 + 182), "Vs-V1.20");
  EXPECT_EQ(std::string(f.data() + 50 + 14), "速度指令");
  // Point 7: channel 1, then channel 2.
  const FftResult& r = doc->Result();
  EXPECT_EQ(At<double>(f, 242 + 7 * 16), r.area.data1[7]);
  EXPECT_EQ(At<double>(f, 242 + 7 * 16 + 8), r.area.data2[7]);
  // An empty comment is its length 0 alone.
  EXPECT_EQ(At<std::int32_t>(f, f.size() - 4), 0);

  // Only channel 2: one value per point, channel 2's.
  doc = Run1024(false, true);
  ASSERT_NE(doc, nullptr);
  doc->SetComment("共振 1.2kHz");
  ASSERT_TRUE(Save(doc, "two.V9F"));
  f = Read("two.V9F");
  ASSERT_EQ(f.size(), 242u + 513 * 8 + 4 + 11);
  EXPECT_EQ(At<double>(f, 242 + 100 * 8), doc->Result().area.data2[100]);
  EXPECT_EQ(At<std::int32_t>(f, 242 + 513 * 8), 11);
  EXPECT_EQ(f.substr(f.size() - 11), "共振 1.2kHz");
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(FftDocTest, AFileReadsBackAsWrittenAndKeepsItsDisplaySettings) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  doc->Result().info.mode = 3;
  doc->Result().info.db_per_div2 = 20;
  doc->Result().info.position1 = -4;
  doc->Result().header.reserved[5] = 0x5A;
  doc->SetComment("first line\r\nsecond");
  ASSERT_TRUE(Save(doc, "r.V9F"));
  const std::vector<double> ch1(doc->Result().area.data1, doc->Result().area.data1 + 513);

  CFftDoc* read = Open("r.V9F");
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(Docs().size(), 2u);
  const FftResult& r = read->Result();
  EXPECT_EQ(read->m_nFromFile, 1);
  EXPECT_EQ(r.info.mode, 3);
  EXPECT_EQ(r.info.db_per_div2, 20);
  EXPECT_EQ(r.info.position1, -4);
  EXPECT_EQ(r.header.reserved[5], 0x5A);
  EXPECT_EQ(r.comment, "first line\r\nsecond");
  EXPECT_EQ(r.area.point_count, 513);
  EXPECT_EQ(std::vector<double>(r.area.data1, r.area.data1 + 513), ch1);
  // Written again, the same bytes.
  ASSERT_TRUE(Save(read, "again.V9F"));
  EXPECT_EQ(Read("again.V9F"), Read("r.V9F"));
  // Each document keeps its own arrays: closing the file's leaves the run's.
  read->OnCloseDocument();
  ASSERT_EQ(Docs().size(), 1u);
  EXPECT_EQ(std::vector<double>(doc->Result().area.data1, doc->Result().area.data1 + 513), ch1);
}

TEST_F(FftDocTest, ADamagedFileFailsToOpenAndLeavesNothing) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  doc->SetComment("abc");
  ASSERT_TRUE(Save(doc, "good.V9F"));
  doc->OnCloseDocument();
  const std::string good = Read("good.V9F");
  auto with_points = [&](std::uint32_t p) {
    std::string f = good;
    std::memcpy(f.data() + 4, &p, 4);
    return f;
  };
  auto with_comment_length = [&](std::int32_t l) {
    std::string f = good;
    std::memcpy(f.data() + f.size() - 7, &l, 4);
    return f;
  };
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
      {"shorter than its header", good.substr(0, 100)},
      {"points above 8,193", with_points(8194)},
      {"points beyond the file", with_points(600)},
      {"a huge point count", with_points(0xFFFFFFFF)},
      {"cut inside the points", good.substr(0, 242 + 300 * 16)},
      {"no comment length", good.substr(0, 242 + 513 * 16)},
      {"a comment longer than the rest", with_comment_length(4)},
      {"a huge comment length", with_comment_length(0x7FFFFFFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("bad.V9F", c.bytes);
    Backend().ClearBoxes();
    EXPECT_EQ(Open("bad.V9F"), nullptr);
    EXPECT_TRUE(Docs().empty());
    ASSERT_EQ(Backend().Boxes().size(), 1u);
    EXPECT_EQ(FftStore().header.point_count, 0u);
    EXPECT_EQ(FftStore().area.data1, nullptr);
  }
  // A negative comment length is no comment; the bytes after it are not read.
  Write("neg.V9F", with_comment_length(-5));
  CFftDoc* neg = Open("neg.V9F");
  ASSERT_NE(neg, nullptr);
  EXPECT_EQ(neg->Result().comment, "");
}

TEST_F(FftDocTest, SavingGoesByTheExtension) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  // .TXT: the message, then the .V9F form all the same.
  ASSERT_TRUE(Save(doc, "out.TXT"));
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, "ファイルの拡張子名が違います。");
  EXPECT_EQ(Read("out.TXT").size(), 242u + 513 * 16 + 4);
  // .v9f and .csv need no message.
  Backend().ClearBoxes();
  ASSERT_TRUE(Save(doc, "low.v9f"));
  ASSERT_TRUE(Save(doc, "low.csv"));
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(Read("low.csv").rfind("ナイキスト", 0), 0u);

  // Save without a path asks for one and says nothing; with a path it tells the outcome.
  Backend().OnFileDialog([&](CFileDialog& dlg) { return dlg.Accept(Path("chosen.V9F")) ? IDOK : IDCANCEL; });
  doc->OnFileSave();
  EXPECT_TRUE(Backend().Boxes().empty());
  EXPECT_EQ(doc->GetPathName(), Path("chosen.V9F"));
  EXPECT_TRUE(Exists("chosen.V9F"));
  doc->OnFileSave();
  ASSERT_EQ(Backend().Boxes().size(), 1u);
  EXPECT_EQ(Backend().Boxes()[0].text, "ファイルに保存しました。");
  // A CSV that cannot be created fails the save: 12010, then 12008.
  Backend().ClearBoxes();
  doc->SetPathName(Path("no/such/folder/x.CSV").c_str(), false);
  doc->OnFileSave();
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[0].text, "ファイルの作成に失敗しました。");
  EXPECT_EQ(Backend().Boxes()[1].text, "ファイルの保存に失敗しました。");

  // No result: 12012 and nothing written, for both commands.
  doc->OnCloseDocument();
  FftDataClear();
  CFftDoc* empty = static_cast<CFftDoc*>(tmpl_->OpenDocumentFile(nullptr));
  ASSERT_NE(empty, nullptr);
  Backend().ClearBoxes();
  Backend().OnFileDialog([&](CFileDialog&) {
    ADD_FAILURE() << "no file dialog without a result";
    return IDCANCEL;
  });
  empty->OnFileSave();
  empty->OnFileSaveAs();
  ASSERT_EQ(Backend().Boxes().size(), 2u);
  EXPECT_EQ(Backend().Boxes()[1].text, "ＦＦＴデータがありません。");
}

TEST_F(FftDocTest, TheCsvStartsAtTheFirstBinFromOneHertz) {
  Write("Motiq.INI", "[Motiq]\nFFT_Window=1\n");
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  doc->SetComment("メモ");
  ASSERT_EQ(doc->ExportCsv(Path("x.CSV").c_str()), 1);
  const std::string csv = Read("x.CSV");
  const FftResult& r = doc->Result();
  char row[128];
  // Bin 2 (1.953125 Hz) is the first; channel 1 adds 20 log10(2) + 1.5, the logarithm of the header's
  // float scale taken in float, and channel 2's scale of 0 adds nothing.
  std::snprintf(row, sizeof row, "1.953125,%e,%e\r\n", 20 * std::log10(2.0f) + 1.5 + r.area.data1[2], r.area.data2[2]);
  const std::string head =
      "ナイキスト周波数[Hz],500.000000\r\n"
      "窓関数(0:半波sin、1:ﾊﾐﾝｸﾞ、2:方形),1\r\n"
      "サーボベンチVer.,Vs-V1.20\r\n"
      "\r\n"
      "データ部\r\n"
      "データ数,511\r\n"
      "波形種別,Ｃｈ1,Ｃｈ2\r\n"
      "波形名,速度指令,トルク\r\n"
      "[Hz],[dB],[dB]\r\n";
  EXPECT_EQ(csv.substr(0, head.size() + std::strlen(row)), head + row);
  EXPECT_EQ(csv.find("inf"), std::string::npos);
  // 511 rows, the last at 500 Hz, then the comment.
  EXPECT_NE(csv.find("\r\n500.000000,"), std::string::npos);
  const std::string tail = "\r\n\r\nコメント\r\nメモ\r\n";
  EXPECT_EQ(csv.substr(csv.size() - tail.size()), tail);
  std::size_t lines = 0;
  for (char c : csv) lines += c == '\n';
  EXPECT_EQ(lines, 9u + 511 + 3);
}

// A comment of several lines holds CR LF pairs, as its edit gives them; the
// CSV wrote each as CR CR LF, an extra empty row in a spreadsheet.
TEST_F(FftDocTest, TheCsvWritesACommentsLineEndsOnce) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  doc->SetComment("一行目\r\n二行目\r\n\r\n四行目");
  ASSERT_EQ(doc->ExportCsv(Path("lines.CSV").c_str()), 1);
  const std::string csv = Read("lines.CSV");
  const std::string tail = "\r\n\r\nコメント\r\n一行目\r\n二行目\r\n\r\n四行目\r\n";
  ASSERT_GE(csv.size(), tail.size());
  EXPECT_EQ(csv.substr(csv.size() - tail.size()), tail);
  EXPECT_EQ(csv.find("\r\r"), std::string::npos);
  EXPECT_EQ(doc->Result().comment, "一行目\r\n二行目\r\n\r\n四行目") << "the document keeps its comment";
}

TEST_F(FftDocTest, OnlyACommentEditMarksTheDocumentAndClosingItAsks) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  doc->Result().info.db_per_div1 = 5;  // a display setting: no question
  EXPECT_FALSE(doc->IsModified());
  doc->SetComment("");
  EXPECT_FALSE(doc->IsModified());
  doc->SetComment("x");
  EXPECT_TRUE(doc->IsModified());
  Backend().AnswerNextBox(IDCANCEL);
  EXPECT_FALSE(doc->SaveModified());
  ASSERT_EQ(Docs().size(), 1u);
}

TEST_F(FftDocTest, TheCommentDialogEditsTheResultsCommentAndFollowsItsSize) {
  CFftDoc* doc = Run1024();
  ASSERT_NE(doc, nullptr);
  doc->SetComment("前の\r\nコメント");
  doc->SetModifiedFlag(false);
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    Backend().OnModal(mqd9::IDD_FFT_COMMENT, [&](CWnd& dlg) {
      EXPECT_EQ(dlg.GetWindowText(), "コメント入力表示");
      auto* edit = static_cast<CEdit*>(dlg.GetDlgItem(mqd9::IDC_FFT_COMMENT_EDIT));
      EXPECT_EQ(edit->GetWindowText(), "前の\r\nコメント");
      EXPECT_EQ(edit->GetLimitText(), 65535u);
      // Cancel in the bottom-right corner, OK 10 pixels to its left, the edit above them.
      for (const CSize size : {CSize(0, 0), CSize(700, 420)}) {
        if (size.cx) input::Resize(&dlg, size.cx, size.cy);
        CRect client, e, o, c;
        dlg.GetClientRect(&client);
        edit->GetWindowRect(&e);
        dlg.GetDlgItem(IDOK)->GetWindowRect(&o);
        dlg.GetDlgItem(IDCANCEL)->GetWindowRect(&c);
        dlg.ScreenToClient(&e);
        dlg.ScreenToClient(&o);
        dlg.ScreenToClient(&c);
        EXPECT_EQ(c.right, client.right);
        EXPECT_EQ(c.bottom, client.bottom);
        EXPECT_EQ(o.right, c.left - 10);
        EXPECT_EQ(o.top, c.top);
        EXPECT_EQ(e.left, 0);
        EXPECT_EQ(e.top, 0);
        EXPECT_EQ(e.right, client.right);
        EXPECT_EQ(e.bottom, c.top);
      }
      input::Type(edit, "新しいコメント");
      input::Click(&dlg, ok ? IDOK : IDCANCEL);
    });
    CFftComment dialog(doc);
    dialog.DoModal();
    EXPECT_EQ(doc->Result().comment, ok ? "新しいコメント" : "前の\r\nコメント");
    EXPECT_EQ(doc->IsModified(), ok);
  }
}

}  // namespace
