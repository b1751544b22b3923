/*
 * Checks srvPrd_File_Chk, which judges a file by its extension and by the comma-separated fields
 * of its first line, and the version tag built by srvPrd_Version_Set. Header makes a well-formed
 * line, a test writes it under some name, and Check runs the call on that file and gathers the
 * outputs. Status 0 means accepted, -5 refused and -3 a missing file. Outputs can be filled even
 * when the file is refused, so the tests look at them as well as at the status.
 */
#include "link/files/file_kinds.h"

#include <vector>

#include "tests/link/folder_fixture.h"

namespace {

// A parameter-file header as the writer lays it out: fields 5-12 hexadecimal
// bytes (field 9 the identity), 13 a word, 14-17 bytes, 18-19 long words,
// 20-21 bytes (field 20 the code), then the version tag.
std::string Header(const std::string& model, const std::string& station, const std::string& code = "05") {
  // The blank put before the station belongs to the layout, not to the value: ", 001" is read back
  // as "001".
  return "SERVO," + model + ", " + station + ",name,01,02,03,04,1A,06,07,08,0010,01,02,03,04,00000001,00000002," +
         code + ",06,Vs-V1.20\n";
}

class PrdFileKindTest : public PrdFolderTest {
 protected:
  struct Result {
    std::int16_t status;
    std::int32_t kind, model, code;
    std::string station;
    std::uint32_t identity;
  };
  Result Check(const std::string& name) {
    // 99 and "unset" are start values, so finding one of them afterwards shows that the call left
    // that output alone.
    Result r{0, 99, 99, 99, "unset", 0xFFFFFFFF};
    r.status = srvPrd_File_Chk(Path(name), r.kind, r.model, r.code, r.station, &r.identity);
    return r;
  }
};

TEST_F(PrdFileKindTest, KindsByExtension) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"a.v9p", 0}, {"b.SYP", 1}, {"c.V9l", 2}, {"d.set", 3}, {"e.CON", 4}, {"f.csv", 5}, {"g.V9S", 6}, {"h.v9v", 7}};
  for (const auto& [name, kind] : cases) {
    Write(name, Header("VEL", "001"));
    const Result r = Check(name);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.kind, kind) << name;
    EXPECT_EQ(PrdFileKind_Of(name), kind);
  }
  Write("x.txt", Header("VEL", "001"));
  const Result unknown = Check("x.txt");
  EXPECT_EQ(unknown.status, -5);
  EXPECT_EQ(unknown.kind, -1);
  EXPECT_EQ(unknown.model, 0);
  EXPECT_EQ(unknown.code, 0);
}

TEST_F(PrdFileKindTest, ShortPathsAreRefused) {
  std::int32_t kind = 99, model = 99, code = 99;
  std::string station;
  EXPECT_EQ(srvPrd_File_Chk(".V9P", kind, model, code, station, nullptr), -5);
  EXPECT_EQ(kind, 99) << "nothing set before the length check";
  Write("a.v9p", Header("ROR", "002"));
  EXPECT_EQ(srvPrd_File_Chk(Path("a.v9p"), kind, model, code, station, nullptr), 0);
}

TEST_F(PrdFileKindTest, HeaderFieldsOfAParameterFile) {
  Write("p.V9P", Header("LIN", "005"));
  const Result r = Check("p.V9P");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.model, 2);
  EXPECT_EQ(r.station, "005");
  EXPECT_EQ(r.identity, 0x1Au);
  EXPECT_EQ(r.code, 5);

  // Positioning data of the first layout carry the identity one field later.
  Write("q.V9L", Header("ETC", "007"));
  const Result l = Check("q.V9L");
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.model, 3);
  // Field 9 of this line holds 1A and field 10 holds 06, so 0x1A here would mean that the
  // parameter-file position was used.
  EXPECT_EQ(l.identity, 0x06u);
}

// A set saved with no station writes a blank station and an empty name: the
// file must open again, with its identity fields where they belong.
TEST_F(PrdFileKindTest, HeaderWithoutStationAsTheWriterWritesIt) {
  // The empty name between two commas has to count as field 4. If it were skipped, field 9 would
  // be 06 in place of 1A, and field 20 would be 06 in place of 05.
  Write("n.V9P", "SERVO,VEL, ,,01,02,03,04,1A,06,07,08,0010,01,02,03,04,00000001,00000002,05,06,Vs-V1.20\n");
  const Result r = Check("n.V9P");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.station, "");
  EXPECT_EQ(r.identity, 0x1Au);
  EXPECT_EQ(r.code, 5);
}

TEST_F(PrdFileKindTest, SetupConnectionAndCsvNeedOnlyTheFirstField) {
  Write("V9_SERVO.SET", "SERVO\r\nanything\r\n");
  EXPECT_EQ(Check("V9_SERVO.SET").status, 0);
  EXPECT_EQ(Check("V9_SERVO.SET").kind, 3);
  Write("V9_SERVO.CON", "SERVO,1\n31\n");
  EXPECT_EQ(Check("V9_SERVO.CON").status, 0);
}

TEST_F(PrdFileKindTest, DamagedHeaders) {
  struct Case {
    const char* what;
    std::string line;
    std::int16_t status;
    std::int32_t model;
    std::string station;
  };
  // The station shows how far the reading got: "unset" when the first field is not SERVO, empty
  // when no usable station follows, and the text itself when only the model word or the code is
  // refused. Model 0 is also the value for VEL, so it means nothing without the status.
  const std::vector<Case> cases = {
      {"model word of the second layout", Header("VEL_QX", "001"), -5, 0, "001"},
      {"no model word", "SERVO\n", -5, 0, ""},
      {"not SERVO", "SERV0,VEL, 001\n", -5, 0, "unset"},
      {"leading blank field", ",SERVO,VEL\n", -5, 0, "unset"},
      {"no station", "SERVO,VEL\n", -5, 0, ""},
      {"code above 9", Header("VEL", "001", "12"), -5, 0, "001"},
      {"negative code", Header("ROR", "001", "-1"), -5, 1, "001"},
      {"19-character station", Header("VEL", std::string(19, 'S')), 0, 0, std::string(19, 'S')},
      {"20-character station", Header("VEL", std::string(20, 'S')), -5, 0, ""},
      {"498-character station", Header("VEL", std::string(498, 'S')), -5, 0, ""},
      {"line beyond the read limit", "SERVO,VEL, 001," + std::string(5000, 'x') + "\n", 0, 0, "001"},
      {"short header without the code field", "SERVO,ROR, 003,name\n", 0, 1, "003"},
  };
  for (const auto& c : cases) {
    Write("d.V9P", c.line);
    const Result r = Check("d.V9P");
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.kind, 0) << c.what;
    EXPECT_EQ(r.model, c.model) << c.what;
    EXPECT_EQ(r.station, c.station) << c.what;
    EXPECT_LE(r.station.size(), kPrdStationTextMax) << c.what;
  }
}

TEST_F(PrdFileKindTest, EmptyAndMissingFiles) {
  Write("e.V9P", "");
  const Result empty = Check("e.V9P");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.kind, 0);
  // An empty file passes with status 0, so a caller can tell it from a file with a header only by
  // this model value.
  EXPECT_EQ(empty.model, kPrdModelEmptyFile);
  EXPECT_EQ(Check("missing.V9P").status, -3);
}

TEST(PrdVersionTag, UpToTheSecondDot) {
  // 12.345.6 up to its second dot is 12.345, but the tag takes at most five characters of the
  // version and ends in 12.34. 7 has no dot and is taken whole.
  const std::pair<const char*, const char*> cases[] = {
      {"1.20.3.0", "Vs-V1.20"}, {"2.1", "Vs-V2.1"}, {"12.345.6", "Vs-V12.34"}, {"7", "Vs-V7"}};
  for (const auto& [version, tag] : cases) {
    srvPrd_Version_Set(version);
    std::string out;
    srvPrd_Version_Rd(out);
    EXPECT_EQ(out, tag) << version;
    EXPECT_LE(out.size(), kPrdVersionTagMax);
  }
}

}  // namespace
