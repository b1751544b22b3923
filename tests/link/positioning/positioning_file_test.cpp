/*
 * Round-trips positioning records through their data files in both layouts, the 99-point one (V9L)
 * and the 31-point one (V9V), and checks that damaged input, refused paths and a cancelled write
 * leave records and files as they were. Tests fill a record with FillRecord, write it, then read
 * it back or alter its text lines first. Line indexes count from 0: header, caption, the points
 * from index 2, then the comment. The window name and the name found in a file live outside the
 * records, so their test sets and resets them in order.
 */
#include "link/positioning/positioning_file.h"

#include <sstream>
#include <string>
#include <vector>

#include "link/amplifier/amplifier_names.h"
#include "link/core/status.h"
#include "link/files/file_ids.h"
#include "tests/link/positioning/positioning_fixture.h"

namespace {

class PldFileTest : public PldFolderTest {
 public:
  using PrdFolderTest::Path;

 protected:
  // A sentinel record: a read that fails must leave it exactly so.
  template <typename R>
  static std::unique_ptr<R> Sentinel() {
    // FillRecord gives the same values on each call, so a test can pass one sentinel to the reader
    // and hold a second as the untouched reference.
    auto rec = std::make_unique<R>();
    FillRecord(*rec);
    return rec;
  }
  template <typename R>
  static bool SameContents(const R& a, const R& b) {
    // The bytes before ProgressTotal and the points are compared, and the other fields from
    // ProgressTotal on are left out: a read may move its progress counters even when it fails, and
    // that is no change of contents.
    constexpr std::size_t kHead = offsetof(R, ProgressTotal);
    return std::memcmp(&a, &b, kHead) == 0 && std::memcmp(a.Points, b.Points, sizeof(a.Points)) == 0;
  }

  // A well-formed first-layout file as the writer makes it.
  std::string GoodV9L() {
    // The file stays in the test folder after the text is returned, so a caller may also open
    // good.V9L by path.
    auto rec = Sentinel<SPrdPld_Data>();
    EXPECT_EQ(srvPrd_ItiDatFil_Wt(Path("good.V9L").c_str(), *rec), 0);
    return Read("good.V9L");
  }
};

template <typename R>
void ExpectSameValues(const R& a, const R& b) {
  // The unary plus hands over a promoted copy, so byte-sized fields print as numbers in a failure.
  // Doubles get a tolerance because they pass through decimal text. Edit is not compared: the
  // writer clears it and stores 0.
  for (int i = 0; i < R::kPoints; ++i) {
    const auto& p = a.Points[i];
    const auto& q = b.Points[i];
    EXPECT_EQ(+p.No, +q.No) << i;
    EXPECT_EQ(+p.CmdMethod, +q.CmdMethod) << i;
    EXPECT_EQ(+p.StepMode, +q.StepMode) << i;
    EXPECT_NEAR(p.StopPos, q.StopPos, 1e-9) << i;
    EXPECT_NEAR(p.Speed, q.Speed, 1e-9) << i;
    EXPECT_NEAR(p.StopTimer, q.StopTimer, 1e-9) << i;
    EXPECT_EQ(+p.MCode, +q.MCode) << i;
    EXPECT_EQ(+p.MEnable, +q.MEnable) << i;
    EXPECT_EQ(+p.MOutTiming, +q.MOutTiming) << i;
    // Resolved at compile time, so the first layout can be instantiated with a point type that has
    // no such times.
    if constexpr (R::kPoints == kPrdPldTqPointCount) {
      EXPECT_NEAR(p.AccelTime, q.AccelTime, 1e-9) << i;
      EXPECT_NEAR(p.DecelTime, q.DecelTime, 1e-9) << i;
    }
  }
}

template <typename R>
void ExpectSameHeader(const R& a, const R& b) {
  // InitCode is missing here because files do not store it, and FilePath because a read replaces
  // it with the path it opened.
  EXPECT_STREQ(a.Station, b.Station);
  EXPECT_STREQ(a.AmpName, b.AmpName);
  EXPECT_EQ(+a.ModelKind, +b.ModelKind);
  EXPECT_EQ(a.AmpCode5, b.AmpCode5);
  EXPECT_EQ(a.AmpCode7, b.AmpCode7);
  EXPECT_EQ(a.AmpCode6, b.AmpCode6);
  EXPECT_EQ(a.Spare337, b.Spare337);
  EXPECT_EQ(a.AmpCode8, b.AmpCode8);
  EXPECT_EQ(a.BusFlag, b.BusFlag);
  EXPECT_EQ(a.AmpFlags14, b.AmpFlags14);
  EXPECT_EQ(a.FixedCode, b.FixedCode);
  EXPECT_EQ(+a.AmpWord11, +b.AmpWord11);
  EXPECT_EQ(a.MotorCode9, b.MotorCode9);
  EXPECT_EQ(a.MotorCode10, b.MotorCode10);
  EXPECT_EQ(a.MotorCode11, b.MotorCode11);
  EXPECT_EQ(a.Spare350, b.Spare350);
  EXPECT_EQ(a.MotorCode12, b.MotorCode12);
  EXPECT_EQ(+a.Spare352, +b.Spare352);
  EXPECT_EQ(+a.Spare356, +b.Spare356);
  EXPECT_EQ(+a.AmpCode13, +b.AmpCode13);
  EXPECT_EQ(a.StopPosDecimals, b.StopPosDecimals);
  EXPECT_EQ(a.StopTimerDecimals, b.StopTimerDecimals);
  EXPECT_STREQ(a.Comment, b.Comment);
}

template <typename R>
void RoundTrip(PldFileTest* t, const std::string& name, std::int16_t (*wt)(const char*, R&),
               std::int16_t (*rd)(const char*, R&)) {
  // The fixture comes in as a pointer because this is a free function, which can reach just its
  // public Path and Bytes. A failed ASSERT here ends this function but not the calling test.
  auto rec = std::make_unique<R>();
  FillRecord(*rec);
  // Full-width header values: the word and the spare words keep every bit.
  rec->AmpWord11 = -2;
  rec->Spare356 = -3;
  // The longest comment the record accepts.
  std::string comment;
  while (comment.size() < 1900) comment += "位置決めの説明、行" + std::to_string(comment.size()) + "\r\n";
  // The loop appends whole numbered lines until the text has at least 1900 bytes. The numbers
  // differ from line to line, so a lost or swapped line would show in the comparison.
  PrdSetText(rec->Comment, comment);
  const std::string path = t->Path(name);
  ASSERT_EQ(wt(path.c_str(), *rec), 0);
  // FillRecord sets Edit to i % 3, so two points in three start with a nonzero flag that the
  // successful write has to clear.
  for (int i = 0; i < R::kPoints; ++i) ASSERT_EQ(+rec->Points[i].Edit, 0) << "a written point counts as saved";

  auto back = std::make_unique<R>();
  ASSERT_EQ(rd(path.c_str(), *back), 0);
  ExpectSameHeader(*back, *rec);
  ExpectSameValues(*back, *rec);
  EXPECT_STREQ(back->FilePath, path.c_str());
  EXPECT_EQ(+back->PointCount, R::kPoints);
  for (int i = 0; i < R::kPoints; ++i) EXPECT_EQ(+back->Points[i].Edit, 0);

  // A second write of what was read gives the same bytes.
  const std::string first = t->Bytes(name);
  // Bytes returns whatever text it has without reporting a failed read, so two empty results would
  // compare equal below. The size check rules that out.
  ASSERT_GT(first.size(), 1000u);
  ASSERT_EQ(wt(path.c_str(), *back), 0);
  EXPECT_EQ(t->Bytes(name), first);
}

TEST_F(PldFileTest, FirstLayoutRoundTrip) {
  // The Japanese file name also takes the path itself through the multibyte handling of the writer
  // and the reader.
  RoundTrip<SPrdPld_Data>(this, "ラインA.V9L", srvPrd_ItiDatFil_Wt, srvPrd_ItiDatFil_Rd);
}

TEST_F(PldFileTest, SecondLayoutRoundTrip) {
  // The lower-case extension shows that the choice of layout by extension ignores case. The file
  // stays in place for the loop below.
  RoundTrip<SPrdPldTq_Data>(this, "ラインB.v9v", srvPrd_ItiTqDatFil_Wt, srvPrd_ItiTqDatFil_Rd);

  // An acceleration or deceleration time beyond its six digits is refused:
  // the writer could not write it back as a value text.
  for (int field : {6, 7}) {
    // Fields 6 and 7 of a second-layout point line, counted from 0, are the acceleration and
    // deceleration times, after number, edit flag, command method, step mode, position and speed.
    std::vector<std::string> lines = TextLines(Bytes("ラインB.v9v"));
    ASSERT_GT(lines.size(), 3u);
    std::vector<std::string> f;
    std::stringstream ss(lines[2]);
    // A plain split at commas is enough because point lines hold no quoted fields. The blank after
    // each comma stays at the front of the next field, hence the blank in the replacement value.
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    f[static_cast<std::size_t>(field)] = " 1e308";
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (i == 2) {
        line.clear();
        for (std::size_t k = 0; k < f.size(); ++k) line += (k ? "," : "") + f[k];
      }
      text += line + "\n";
    }
    Write("big.V9V", text);
    auto rec = Sentinel<SPrdPldTq_Data>();
    auto before = Sentinel<SPrdPldTq_Data>();
    EXPECT_EQ(srvPrd_ItiTqDatFil_Rd(Path("big.V9V").c_str(), *rec), -5) << field;
    // The first point is already bad, yet the whole record is compared: the reader must not hand
    // over the header fields it parsed before the refusal.
    EXPECT_TRUE(SameContents(*rec, *before)) << field;
  }
}

TEST_F(PldFileTest, FileLinesAreAsWritten) {
  auto rec = Sentinel<SPrdPld_Data>();
  PrdSetText(rec->Station, "");
  PrdSetText(rec->Comment, "a\r\nb");
  // FillRecord leaves point 0 with Edit 0, so the flag is raised here to make the 0 in the stored
  // line meaningful.
  rec->Points[0].Edit = 1;
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("x.V9L").c_str(), *rec), 0);
  const std::string bytes = Read("x.V9L");
  EXPECT_NE(bytes.find("\r\n"), std::string::npos) << "CR LF line ends on disk";
  const auto lines = TextLines(bytes);
  // One header, one caption, 99 points and the two comment lines, so the comment starts at index
  // 101.
  ASSERT_EQ(lines.size(), 1u + 1u + 99u + 2u);
  // Signed values are stored as two's complement hex of their width: AmpWord11 -2 as FFFE and
  // Spare356 -3 as FFFFFFFD. MotorCode10 (06) stands just before the version tag, apart from the
  // other motor codes. With an empty station the name field is blank too, although the record
  // holds a name.
  EXPECT_EQ(lines[0],
            "SERVO,LIN,  , ,3,1,01,04,37,01,01,02,04,03,FFFE,03,05,50,08,00000009,FFFFFFFD,01,06,Vs-V1.20");
  EXPECT_EQ(lines[2], "001, 0, 00, 00, 0001234.567, 0100.25, 000.000, 000, 0, 0")
      << "the edit flag is never stored";
  // Point 2 comes from i = 1: position -(1234.567 + 1), speed 100.25 + 1, timer 0.125 * 1, M code
  // 1 and enable 1. The sign goes in front of the zero padding, which makes the line one character
  // longer.
  EXPECT_EQ(lines[3], "002, 0, 01, 01, -0001235.567, 0101.25, 000.125, 001, 1, 0");
  EXPECT_EQ(lines[101], "a");
  EXPECT_EQ(lines[102], "b");

  auto back = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("x.V9L").c_str(), *back), 0) << "an empty station reads back";
  EXPECT_STREQ(back->Station, "");
  EXPECT_STREQ(back->AmpName, "");
  EXPECT_STREQ(back->Comment, "a\r\nb");
  EXPECT_EQ(+back->Points[0].Edit, 0);

  // A name that holds a comma or a quote is written quoted and read back whole.
  PrdSetText(rec->Station, "012");
  PrdSetText(rec->AmpName, "ライン1,\"主\"");
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("x.V9L").c_str(), *rec), 0);
  // A rfind from position 0 that returns 0 is a starts-with test. Inner quotes are doubled and the
  // field is wrapped in quotes, while a station without special characters gets just a leading
  // blank.
  EXPECT_EQ(TextLines(Read("x.V9L"))[0].rfind("SERVO,LIN, 012,\"ライン1,\"\"主\"\"\",3,1,", 0), 0u);
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("x.V9L").c_str(), *back), 0);
  EXPECT_STREQ(back->AmpName, "ライン1,\"主\"");
  EXPECT_STREQ(back->Station, "012");

  // So does a station (a file may carry any text there, and a saved file must open again).
  for (const char* station : {"0,12", "0\"1", " 01"}) {
    // The station " 01" is the subtle one: its own leading blank must survive next to the padding
    // blank the writer puts before a plain station.
    PrdSetText(rec->Station, station);
    ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("x.V9L").c_str(), *rec), 0);
    ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("x.V9L").c_str(), *back), 0) << station;
    EXPECT_STREQ(back->Station, station);
    EXPECT_STREQ(back->AmpName, "ライン1,\"主\"");
  }
}

TEST_F(PldFileTest, AmpNameLineCarriesTheWindowName) {
  auto rec = Sentinel<SPrdPld_Data>();
  // The comment itself begins with the tag, so the test can tell the name line from body text that
  // looks like it.
  PrdSetText(rec->Comment, "ampname=は先頭でなければ本文\r\n");
  srvPrd_AmpName_Wt("第１ライン");
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("n.V9L").c_str(), *rec), 0);
  // The window name is shared state that outlives the call. Left set, it would put a name line
  // into the later writes of this test.
  srvPrd_AmpName_Wt("");
  const auto lines = TextLines(Read("n.V9L"));
  ASSERT_EQ(lines.size(), 2u + 99u + 2u);
  EXPECT_EQ(lines[101], "ampname=第１ライン");

  // A stale name and a cleared flag are planted first, so both checks after the read prove that
  // the read set them.
  srvPrd_FileAmpName_Wt("stale");
  srvPrd_FileAmpNameFlg_Wt(0);
  auto back = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("n.V9L").c_str(), *back), 0);
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "第１ライン");
  EXPECT_EQ(srvPrd_FileAmpNameFlg_Rd(), 1) << "the name waits for the window title";
  EXPECT_STREQ(back->Comment, "ampname=は先頭でなければ本文\r\n");

  // Without a window name the comment still comes back whole.
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("n.V9L").c_str(), *rec), 0);
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("n.V9L").c_str(), *back), 0);
  // This is the hard case: the comment opens with the tag and no window name was set, yet its
  // first line must not be taken for the name, which comes back empty.
  EXPECT_STREQ(back->Comment, rec->Comment);
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "");

  // A file without the line clears the stored name; a damaged one changes nothing.
  srvPrd_FileAmpName_Wt("第１ライン");
  PrdSetText(rec->Comment, "plain");
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("n.V9L").c_str(), *rec), 0);
  EXPECT_EQ(TextLines(Read("n.V9L"))[101], "plain");
  srvPrd_FileAmpNameFlg_Wt(0);
  // A point line takes at least 58 bytes with its line end, so 99 of them need 5742 or more and a
  // cut at 3000 falls among the points.
  Write("bad.V9L", Read("n.V9L").substr(0, 3000));
  EXPECT_EQ(srvPrd_ItiDatFil_Rd(Path("bad.V9L").c_str(), *back), -5);
  // Name and flag are expected untouched, so the reader may publish them only once the whole file
  // has been accepted.
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "第１ライン");
  EXPECT_EQ(srvPrd_FileAmpNameFlg_Rd(), 0);
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("n.V9L").c_str(), *back), 0);
  EXPECT_EQ(srvPrd_FileAmpName_Rd(), "");
}

TEST_F(PldFileTest, WriterRefusals) {
  auto rec = Sentinel<SPrdPld_Data>();
  // FillRecord leaves a path in the record, and the writer falls back to it when it gets none. It
  // is emptied so that null and "" have nothing to fall back to.
  PrdSetText(rec->FilePath, "");
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(nullptr, *rec), -7);
  EXPECT_EQ(srvPrd_ItiDatFil_Wt("", *rec), -7);
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(".V9L", *rec), -5);
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(Path("a.V9P").c_str(), *rec), -5);
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(Path("a.V9V").c_str(), *rec), -5) << "the other layout's extension";
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(Path("no/such/folder/a.V9L").c_str(), *rec), -24);
  // Point 1 has Edit 1 from FillRecord. The flags mark unsaved points, so they may be cleared only
  // after the file has been written.
  EXPECT_EQ(+rec->Points[1].Edit, 1) << "a failed write keeps the edit flags";
  auto tq = Sentinel<SPrdPldTq_Data>();
  EXPECT_EQ(srvPrd_ItiTqDatFil_Wt(Path("a.V9L").c_str(), *tq), -5);

  // Without a path the record's own path is taken.
  PrdSetText(rec->FilePath, Path("own.V9L"));
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(nullptr, *rec), 0);
  EXPECT_TRUE(Exists("own.V9L"));
}

TEST_F(PldFileTest, CancelledWriteLeavesThePreviousFile) {
  auto rec = Sentinel<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("c.V9L").c_str(), *rec), 0);
  const std::string before = Read("c.V9L");
  // The record must differ from the saved file, otherwise an overwrite would go unnoticed when the
  // bytes are compared.
  rec->Points[3].MCode = 77;
  rec->Points[3].Edit = 1;
  rec->CancelRequest = OncSigned(kOncCancelled);
  // The writer honours a request that is already set on entry and returns that value as its
  // status. The old file must survive, so new content cannot replace it before the write is
  // complete.
  EXPECT_EQ(srvPrd_ItiDatFil_Wt(Path("c.V9L").c_str(), *rec), OncSigned(kOncCancelled));
  EXPECT_EQ(Read("c.V9L"), before);
  EXPECT_EQ(+rec->Points[3].Edit, 1);
  EXPECT_EQ(rec->ProgressTotal, 99);
  EXPECT_EQ(rec->ProgressDone, 1) << "the cancel is seen after the first point";
}

TEST_F(PldFileTest, CsvPathWritesTheExport) {
  auto rec = Sentinel<SPrdPld_Data>();
  // The extension alone picks the output: the same call that writes a data file for V9L writes a
  // comma-separated export for csv.
  ASSERT_EQ(srvPrd_ItiDatFil_Wt(Path("out.csv").c_str(), *rec), 0);
  const std::string csv = Read("out.csv");
  EXPECT_EQ(csv.find("SERVO"), std::string::npos) << "an export, not a positioning file";
  EXPECT_NE(csv.find("No.,指令方式"), std::string::npos);
}

TEST_F(PldFileTest, OldVersionTagHasNoCaptionLine) {
  std::vector<std::string> lines = TextLines(GoodV9L());
  // The tag is the last field of line 1.
  lines[0] = lines[0].substr(0, lines[0].rfind(',') + 1) + "V4-V1.3";
  std::string withCaption, withoutCaption;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    withCaption += lines[i] + "\r\n";
    // Index 1 is the caption. Without it the first point moves up to the second line, where a file
    // with the old tag has it.
    if (i != 1) withoutCaption += lines[i] + "\n";
  }
  Write("old.V9L", withoutCaption);
  auto rec = std::make_unique<SPrdPld_Data>();
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("old.V9L").c_str(), *rec), 0);
  // Numbers 1 and 99 at the two ends show that the reader neither skipped a point nor took a
  // comment line for one.
  EXPECT_EQ(+rec->Points[0].No, 1);
  EXPECT_EQ(+rec->Points[98].No, 99);
  // The same lines with another tag lose their first point line to the caption.
  lines[0] = lines[0].substr(0, lines[0].rfind(',') + 1) + "Vs-V1.20";
  std::string other;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i != 1) other += lines[i] + "\n";
  Write("other.V9L", other);
  // With this tag the second line is skipped as a caption, which drops point 1. Just 98 points
  // remain, and a comment line stands where the last one is expected.
  EXPECT_EQ(srvPrd_ItiDatFil_Rd(Path("other.V9L").c_str(), *rec), -5);
  // The second layout always skips line 2.
  auto tq = Sentinel<SPrdPldTq_Data>();
  ASSERT_EQ(srvPrd_ItiTqDatFil_Wt(Path("t.V9V").c_str(), *tq), 0);
  std::vector<std::string> tl = TextLines(Read("t.V9V"));
  tl[0] = tl[0].substr(0, tl[0].rfind(',') + 1) + "V4-V1.3";
  std::string tqOld;
  for (const auto& l : tl) tqOld += l + "\n";
  Write("t.V9V", tqOld);
  auto tqBack = std::make_unique<SPrdPldTq_Data>();
  EXPECT_EQ(srvPrd_ItiTqDatFil_Rd(Path("t.V9V").c_str(), *tqBack), 0);
}

TEST_F(PldFileTest, DamagedFilesLeaveTheRecord) {
  // 103 lines: header, caption, points at 2 to 100 and two comment lines. The index arithmetic of
  // the cases depends on this.
  const std::vector<std::string> good = TextLines(GoodV9L());
  auto join = [](const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  };
  auto replace = [&](std::size_t index, const std::string& line) {
    auto copy = good;
    copy[index] = line;
    return join(copy);
  };
  auto header = [&](int field, const std::string& value) {
    // Splitting at plain commas works because the sentinel's name has no comma and is therefore
    // unquoted. Fields count from 0: 3 is the name, 4 and 5 the decimals, 23 the version tag.
    std::vector<std::string> f;
    std::stringstream ss(good[0]);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    f[field] = value;
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
    return replace(0, line);
  };
  auto without = [&](std::size_t from, std::size_t count) {
    // The range must lie within the 103 lines. For example (100, 3) drops the last point and both
    // comment lines, and (2, 101) leaves just header and caption.
    auto copy = good;
    copy.erase(copy.begin() + static_cast<long>(from), copy.begin() + static_cast<long>(from + count));
    return join(copy);
  };
  std::string sixteen = "0000001234.56700";  // 16 characters
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    std::int16_t status;
  };
  // A refused name or content gives -5 and a file that cannot be found gives -3. The 16-character
  // position is the plain value 1234.567, so it is refused for its length and not its size.
  const std::vector<Case> cases = {
      {"98 point lines", "a.V9L", without(100, 3), -5},
      {"no point lines", "a.V9L", without(2, 101), -5},
      {"16-character position", "a.V9L", replace(2, "001, 0, 00, 00, " + sixteen + ", 0100.25, 000.000, 000, 0, 0"),
       -5},
      // Values the writer could not write back as value texts of their digits.
      {"a position of 1e308", "a.V9L", replace(2, "001, 0, 00, 00, 1e308, 0100.25, 000.000, 000, 0, 0"), -5},
      {"a speed beyond six digits", "a.V9L", replace(2, "001, 0, 00, 00, 1.0, 10000, 000.000, 000, 0, 0"), -5},
      {"a timer beyond six digits", "a.V9L", replace(2, "001, 0, 00, 00, 1.0, 0100.25, 1e9, 000, 0, 0"), -5},
      {"a point field missing", "a.V9L", replace(5, "004, 0, 01, 00, 1.0, 2.0, 0.5, 003, 1"), -5},
      {"an empty point field", "a.V9L", replace(5, "004, 0, 01, 00, , 2.0, 0.5, 003, 1, 0"), -5},
      {"a point field of 100 characters", "a.V9L",
       replace(5, "004, 0, " + std::string(100, '1') + ", 00, 1.0, 2.0, 0.5, 003, 1, 0"), -5},
      {"position decimals 6", "a.V9L", header(4, "6"), -5},
      {"timer decimals 2", "a.V9L", header(5, "2"), -5},
      {"decimals missing", "a.V9L", header(4, ""), -5},
      {"a hexadecimal field that is no number", "a.V9L", header(9, "ZZ"), -5},
      {"a name of 50 characters", "a.V9L", header(3, std::string(50, 'n')), -5},
      {"a version tag of 10 characters", "a.V9L", header(23, "Vs-V12.345"), -5},
      {"line 1 cut short", "a.V9L", replace(0, "SERVO,LIN, 007,name,3,1,01,04"), -5},
      {"comment longer than the record holds", "a.V9L", join(good) + std::string(2100, 'c') + "\n", -5},
      {"not SERVO", "a.V9L", replace(0, "SERV0,LIN, 007"), -5},
      {"unknown model word", "a.V9L", header(1, "LIN_QX"), -5},
      {"empty file", "a.V9L", "", -5},
      {"a parameter file", "a.V9P", join(good), -5},
      {"an export", "a.CSV", join(good), -5},
      {"a path too short", "a", join(good), -5},
      {"no such file", "missing.V9L", "", -3},
  };
  for (const auto& c : cases) {
    if (c.name != "missing.V9L") Write(c.name, c.content);
    auto rec = Sentinel<SPrdPld_Data>();
    auto before = Sentinel<SPrdPld_Data>();
    // The short path goes in bare, because joined to the folder it would no longer be too short.
    const std::string path = c.name == "a" ? std::string("a") : Path(c.name);
    EXPECT_EQ(srvPrd_ItiDatFil_Rd(path.c_str(), *rec), c.status) << c.what;
    EXPECT_TRUE(SameContents(*rec, *before)) << c.what << ": the record is left as it was";
    // Removing the file keeps a case from reading what an earlier one left. For the missing file,
    // remove returns false without throwing.
    std::filesystem::remove(Path(c.name));
  }
  // The good lines themselves read.
  Write("a.V9L", join(good));
  // The control for the table above: the same lines with bare LF ends are accepted, so each
  // content case fails through its own change.
  auto rec = std::make_unique<SPrdPld_Data>();
  EXPECT_EQ(srvPrd_ItiDatFil_Rd(Path("a.V9L").c_str(), *rec), 0);
}

TEST_F(PldFileTest, StaleCancelRequestDoesNotStopARead) {
  // Called for the file it leaves behind; the returned text is not needed.
  GoodV9L();
  auto rec = std::make_unique<SPrdPld_Data>();
  rec->CancelRequest = OncSigned(kOncCancelled);  // a stale request of an earlier operation does not count
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(Path("good.V9L").c_str(), *rec), 0);
  EXPECT_EQ(rec->ProgressTotal, 10);
  EXPECT_EQ(rec->ProgressDone, 99);
}

TEST_F(PldFileTest, InitialDataByModelKind) {
  struct Case {
    const char* setup;
    int motorType;
    std::int16_t status;
    std::uint16_t posDecimals;
    std::uint8_t initCode;
    std::uint8_t busFlag;
  };
  // A null or empty path loads initial data, and the setup file's model word selects the table.
  // The linear kinds bring 3 position decimals and init code 2, and a _QX word sets the bus flag.
  const Case cases[] = {
      {nullptr, 0, 0, 0, 1, 0},  // no setup file: its defaults (VEL) take the general table
      {"VEL", 4, 0, 0, 1, 0},
      {"LIN", 6, 0, 3, 2, 0},
      {"LIN_QX", 7, 0, 3, 2, 1},
      {"VEL_QX", 1, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    if (c.setup) {
      WriteSetup(c.setup, c.motorType);
    } else {
      std::filesystem::remove(Path("V9_SERVO.SET"));
    }
    // Starting from a filled record makes the defaults provable: station "007" must become "0",
    // and the Edit value 2 of point 98 must become 0.
    auto rec = Sentinel<SPrdPld_Data>();
    ASSERT_EQ(srvPrd_ItiDatFil_Rd(nullptr, *rec), c.status) << (c.setup ? c.setup : "none");
    EXPECT_STREQ(rec->Station, "0");
    EXPECT_STREQ(rec->FilePath, "");
    EXPECT_STREQ(rec->Comment, "");
    EXPECT_EQ(+rec->ModelKind, 2);
    EXPECT_EQ(rec->StopPosDecimals, c.posDecimals);
    EXPECT_EQ(rec->InitCode, c.initCode);
    EXPECT_EQ(rec->BusFlag, c.busFlag);
    EXPECT_EQ(+rec->AmpCode13, c.motorType) << "the setup's motor type";
    EXPECT_EQ(rec->MotorCode9, 0xFF);
    EXPECT_EQ(+rec->AmpWord11, -1);
    EXPECT_EQ(rec->FixedCode, 3);
    EXPECT_EQ(+rec->PointCount, 99);
    EXPECT_EQ(+rec->ItemCount, 10);
    EXPECT_EQ(+rec->Points[98].No, 99);
    // The last point is checked because it is reached only when the table was read to its end.
    EXPECT_DOUBLE_EQ(+rec->Points[98].Speed, 100.0);
    EXPECT_EQ(+rec->Points[98].Edit, 0);
  }

  // The second layout: one table; the linear kinds have none.
  WriteSetup("VEL", 4);
  auto tq = Sentinel<SPrdPldTq_Data>();
  ASSERT_EQ(srvPrd_ItiTqDatFil_Rd("", *tq), 0);
  EXPECT_EQ(+tq->ModelKind, 0);
  // The setup names motor type 4 and the sentinel holds 1, so 0 shows that this layout does not
  // take over the setup's motor type.
  EXPECT_EQ(+tq->AmpCode13, 0);
  EXPECT_EQ(+tq->PointCount, 31);
  EXPECT_EQ(+tq->ItemCount, 12);
  EXPECT_DOUBLE_EQ(+tq->Points[30].AccelTime, 100.0);
  EXPECT_EQ(+tq->Points[30].No, 31);
  for (const char* kind : {"LIN", "LIN_QX"}) {
    WriteSetup(kind);
    auto none = Sentinel<SPrdPldTq_Data>();
    auto before = Sentinel<SPrdPldTq_Data>();
    EXPECT_EQ(srvPrd_ItiTqDatFil_Rd(nullptr, *none), -1) << kind;
    EXPECT_TRUE(SameContents(*none, *before));
  }

  // A table with impossible decimals is taken as having none.
  WriteSetup("LIN");
  // This replaces the table that SetUp copied into the private folder. Fields 4 and 5 give
  // decimals 7 and 3, and a single point line is too few whatever the decimals are.
  Write("PLD_LIN.TBL", "SERVO,LIN, 0, ,7,3,FF,,,2\ncaption\n" + std::string("001, 0, 00, 00, 5, 1, 1, 000, 0, 0\n"));
  auto rec = std::make_unique<SPrdPld_Data>();
  EXPECT_EQ(srvPrd_ItiDatFil_Rd(nullptr, *rec), -5) << "a short table";
  std::string table = "SERVO,LIN, 0, ,7,3,FF,,,2\ncaption\n";
  // The repeated number 001 is accepted, so the reader does not insist on ascending point numbers
  // in a table.
  for (int i = 1; i <= 99; ++i) table += "001, 0, 00, 00, 5, 1, 1, 000, 0, 0\n";
  Write("PLD_LIN.TBL", table + "コメント\n");
  ASSERT_EQ(srvPrd_ItiDatFil_Rd(nullptr, *rec), 0);
  EXPECT_EQ(rec->StopPosDecimals, 0);
  EXPECT_EQ(rec->StopTimerDecimals, 0);
  EXPECT_STREQ(rec->Comment, "コメント\r\n") << "the first layout reads the comment of its table";
}

}  // namespace
