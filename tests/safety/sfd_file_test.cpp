// The SFD file and its CSV form: layout, checks, matching by name, and the
// writers' temporary file.
#include "safety/sfd_file.h"

#include <sys/stat.h>

#include "platform/win/crc16.h"
#include "tests/safety/safety_fixture.h"

namespace {

// Helpers that build lists of known settings and read bytes back into a list of the same names, so
// that a test compares plain setting texts.
class SfdFileTest : public SafetyTest {
 protected:
  // n entries SF01, SF02, ... with one decimal and settings 1.0, 2.0, ...
  static SfParamList Entries(int n) {
    SfParamList list;
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "SF%02d", i);
      SfParamEntry e = Entry(name, "0", "100", 1, 0, i + 1);
      e.setting = std::to_string(i) + ".0";
      list.push_back(e);
    }
    return list;
  }
  static std::vector<std::string> Settings(const SfParamList& list) {
    std::vector<std::string> out;
    for (const SfParamEntry& e : list) out.push_back(e.setting);
    return out;
  }
  // The list read back from `bytes`; `ok` tells whether the reader took it.
  static SfParamList ReadBack(const std::string& bytes, bool& ok, int n = 3) {
    SfParamList list = Entries(n);
    // "keep" is no number, so a setting the reader left alone cannot be mistaken for one it wrote.
    for (SfParamEntry& e : list) e.setting = "keep";
    ok = ReadSfdBytes(bytes, list);
    return list;
  }
};

TEST_F(SfdFileTest, SeventeenEntriesAre374BytesLaidOutWithBothCrcsLowByteFirst) {
  const std::string bytes = SfdFileBytes(Entries(17));
  // A header of 34 bytes and 20 for each record: 34 + 17 * 20 = 374.
  ASSERT_EQ(bytes.size(), 374u);
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // The length is given because the text holds a NUL, at which a plain literal would end.
  EXPECT_EQ(std::string(bytes.data(), 4), std::string("SFD\0", 4));
  // The file's CRC starts at byte 6, so it covers neither the magic (0-3) nor itself (4-5); the
  // magic needs a check of its own.
  const std::uint16_t file_crc = win::Crc16Modbus(b + 6, bytes.size() - 6);
  EXPECT_EQ(b[4], file_crc & 0xFF);
  EXPECT_EQ(b[5], file_crc >> 8);
  EXPECT_EQ(std::string(bytes.data() + 6, 6), std::string("\0\0\0\0\0\1", 6));
  EXPECT_EQ(std::string(bytes.data() + 12, 16), std::string("VELTA9\0\0\0\0\0\0\0\0\0\0", 16));
  // The record count, low byte first.
  EXPECT_EQ(b[32], 17);
  EXPECT_EQ(b[33], 0);
  // The first record: SF01, 1 decimal, 1.0 stored as 10.
  const std::uint8_t* r = b + 34;
  // The record's CRC skips the record's first four bytes, its own two among them, and covers the
  // other 16.
  const std::uint16_t rec_crc = win::Crc16Modbus(r + 4, 16);
  EXPECT_EQ(r[0] | r[1] << 8, 0);
  EXPECT_EQ(r[2], rec_crc & 0xFF);
  EXPECT_EQ(r[3], rec_crc >> 8);
  EXPECT_EQ(r[4], 18);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 6), 8), std::string("SF01\0\0\0\0", 8));
  EXPECT_EQ(r[14], 1);
  // The value is an integer scaled by the decimals: 1.0 with one decimal is 1.0 * 10 = 10.
  EXPECT_EQ(r[16], 10);
}

TEST_F(SfdFileTest, ASettingOf115WithTwoDecimalsIsStoredAs115AndReadBack) {
  SfParamList list = {Entry("SF04", "0", "10", 2, 0, 2)};
  // 1.15 has no exact binary form: in doubles 1.15 * 100 comes out just below 115, so cutting off
  // the fraction would store 114. The value must be rounded or scaled as text.
  list[0].setting = "1.15";
  const std::string bytes = SfdFileBytes(list);
  // 34 skips the header, 16 leads to the value within the record.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[34 + 16]), 115);
  list[0].setting.clear();
  ASSERT_TRUE(ReadSfdBytes(bytes, list));
  EXPECT_EQ(list[0].setting, "1.15");
}

TEST_F(SfdFileTest, AnyChangedByteTheMagicOrTheCrcFailsAndChangesNothing) {
  const std::string good = SfdFileBytes(Entries(3));
  bool ok = false;
  EXPECT_EQ(Settings(ReadBack(good, ok)), (std::vector<std::string>{"1.0", "2.0", "3.0"}));
  EXPECT_TRUE(ok);
  // Three entries make 34 + 3 * 20 = 94 bytes, so 93 is the last one. The offsets take in the
  // magic (0, 3), the stored CRC (4, 5), the rest of the header and places in the records.
  for (std::size_t at : {0u, 3u, 4u, 5u, 6u, 9u, 12u, 20u, 28u, 32u, 34u, 40u, 50u, 93u}) {
    std::string bad = good;
    // Flipping the lowest bit makes the byte differ whatever it held, and a CRC detects every
    // single-bit change.
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    SCOPED_TRACE(at);
    EXPECT_EQ(Settings(ReadBack(bad, ok)), (std::vector<std::string>{"keep", "keep", "keep"}));
    EXPECT_FALSE(ok);
  }
}

// Files whose CRC is right but whose layout is not.
std::string Recrc(std::string bytes) {
  // The same range the writer covers. With the CRC renewed, a rejection has to come from the check
  // of the layout, not from the checksum.
  const std::uint16_t crc =
      win::Crc16Modbus(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 6, bytes.size() - 6);
  bytes[4] = static_cast<char>(crc & 0xFF);
  bytes[5] = static_cast<char>(crc >> 8);
  return bytes;
}

TEST_F(SfdFileTest, ATrailingByteOrAMissingRecordIsRejectedAnEmptyFileAccepted) {
  const std::string good = SfdFileBytes(Entries(3));
  bool ok = true;
  // 95 bytes, where a count of 3 calls for exactly 94.
  ReadBack(Recrc(good + std::string(1, '\0')), ok);
  EXPECT_FALSE(ok);
  // Cuts off the last record: the header still counts 3 while only 2 follow.
  ReadBack(Recrc(good.substr(0, good.size() - 20)), ok);
  EXPECT_FALSE(ok);
  // One byte short of the header, so the count cannot be read whole.
  ReadBack(good.substr(0, 33), ok);
  EXPECT_FALSE(ok);
  // Count 0 and no records: accepted, nothing changes.
  const std::string empty = SfdFileBytes({});
  ASSERT_EQ(empty.size(), 34u);
  EXPECT_EQ(Settings(ReadBack(empty, ok)), (std::vector<std::string>{"keep", "keep", "keep"}));
  EXPECT_TRUE(ok);
  // Count 1 but no records.
  std::string counted = empty;
  // A count of 1 calls for 54 bytes; the file has 34.
  counted[32] = 1;
  ReadBack(Recrc(counted), ok);
  EXPECT_FALSE(ok);
}

TEST_F(SfdFileTest, RecordsAreMatchedByNameInAnyOrderAndUnknownOnesIgnored) {
  SfParamList written = Entries(3);
  // Reading by position would give SF01 the 3.0 of SF03; the expected order holds only when names
  // decide.
  std::swap(written[0], written[2]);  // SF03, SF02, SF01
  SfParamEntry other = Entry("sf02", "0", "9", 1);
  other.setting = "9.0";
  written.push_back(other);  // the name compares with its case
  bool ok = false;
  EXPECT_EQ(Settings(ReadBack(SfdFileBytes(written), ok)), (std::vector<std::string>{"1.0", "2.0", "3.0"}));
  EXPECT_TRUE(ok);
}

TEST_F(SfdFileTest, ValuesReadBackSignedWhenTheEntrysMinimumIsNegative) {
  // As 32 bits, -5 and 4294967291 (2^32 - 5) are the same pattern, 0xFFFFFFFB. Only the sign of
  // the entry's minimum tells the reader which of the two to show.
  SfParamList list = {Entry("SF20", "-100", "100", 0, 0, 2), Entry("SF21", "0", "4294967295", 0, 0, 3)};
  list[0].setting = "-5";
  list[1].setting = "4294967291";
  const std::string bytes = SfdFileBytes(list);
  list[0].setting = list[1].setting = "";
  ASSERT_TRUE(ReadSfdBytes(bytes, list));
  EXPECT_EQ(list[0].setting, "-5");
  EXPECT_EQ(list[1].setting, "4294967291");
}

TEST_F(SfdFileTest, AFailedExportKeepsThePreviousFileAndLeavesNoTemporary) {
  const SfParamList list = Entries(2);
  fs::create_directories(root_ / "out");
  ASSERT_TRUE(WriteSfdFile(Path("out/a.SFD"), list));
  ASSERT_TRUE(WriteCsvFile(Path("out/a.CSV"), list));
  const std::string sfd = Read("out/a.SFD"), csv = Read("out/a.CSV");
  // A folder that cannot be written: both writers fail, the files stay.
  ::chmod((root_ / "out").c_str(), 0500);
  // Root writes into the folder in spite of its mode, so the two failures are expected of other
  // users only.
  const bool root = ::geteuid() == 0;
  // One entry more than the files on disk hold, so a replaced file would differ from the bytes
  // kept above.
  SfParamList changed = Entries(3);
  if (!root) {
    EXPECT_FALSE(WriteSfdFile(Path("out/a.SFD"), changed));
    EXPECT_FALSE(WriteCsvFile(Path("out/a.CSV"), changed));
  }
  ::chmod((root_ / "out").c_str(), 0700);
  // A target that is a folder cannot be replaced, whoever writes.
  fs::create_directories(root_ / "out/dir.SFD");
  EXPECT_FALSE(WriteSfdFile(Path("out/dir.SFD"), changed));
  EXPECT_EQ(Read("out/a.SFD"), sfd);
  EXPECT_EQ(Read("out/a.CSV"), csv);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(root_ / "out")) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order. A temporary file left by a failed writer would show
  // up as an extra name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.CSV", "a.SFD", "dir.SFD"}));
  bool ok = false;
  EXPECT_EQ(Settings(ReadBack(Read("out/a.SFD"), ok, 2)), (std::vector<std::string>{"1.0", "2.0"}));
}

TEST_F(SfdFileTest, TheCsvIsTheHeaderAndOneLinePerEntryCrLf) {
  SfParamList list = Entries(2);
  // The CSV takes the setting's text as it stands: no zeros are dropped and no decimal is added,
  // though the entry has one.
  list[1].setting = "0012";
  ASSERT_TRUE(WriteCsvFile(Path("a.csv"), list));
  EXPECT_EQ(Read("a.csv"), "No.,設定値\r\nSF01,1.0\r\nSF02,0012\r\n");
}

struct CsvCase {
  const char* name;
  std::string text;  // "" with `missing`: no file
  bool ok;
  std::vector<std::string> settings;  // of SF01 (1 decimal), SF02
  bool missing = false;
};

TEST_F(SfdFileTest, CsvImportCases) {
  // Both entries have one decimal, so "2" becomes "2.0" and 7.26 is rounded to "7.3". An import is
  // all or nothing: in the second case SF02's good row comes before the bad one, yet SF02 stays
  // "keep". Rows are examined only until every entry has its value, which is why "zz" after SF01
  // and SF02 does no harm. 2147483648 is 2^31, one more than a signed 32-bit number holds.
  const std::vector<CsvCase> cases = {
      {"a number with blanks around it", "No.,x\nSF01, 2 \n", true, {"2.0", "keep"}},
      {"a number and a letter fail the whole import", "No.,x\nSF02,1\nSF01,2a\n", false, {"keep", "keep"}},
      {"a bad row after every entry's row is never examined", "No.,x\nSF01,3\nSF02,4\nSF09,zz\n", true,
       {"3.0", "4.0"}},
      {"names compare with their case", "No.,x\nsf01,5\nSF02,6\n", true, {"keep", "6.0"}},
      {"an empty field 1 fails", "No.,x\nSF01,\n", false, {"keep", "keep"}},
      {"a row of one field fails", "No.,x\nSF01\n", false, {"keep", "keep"}},
      {"beyond 32 bits fails", "No.,x\nSF01,2147483648\n", false, {"keep", "keep"}},
      {"the lowest 32-bit value is taken", "No.,x\nSF01,-2147483648\nSF02,0\n", true, {"-2147483648.0", "0.0"}},
      {"a hexadecimal number is no decimal number", "No.,x\nSF01,0x10\n", false, {"keep", "keep"}},
      {"quoted fields, comments and blank lines", "No.,x\n\n// note\n\"SF01\",\"7.26\"\r\nSF02,8\n", true,
       {"7.3", "8.0"}},
      {"only the header changes nothing", "No.,設定値\n", true, {"keep", "keep"}},
      {"the first row naming an entry wins", "No.,x\nSF01,1\nSF01,2\nSF02,3\n", true, {"1.0", "3.0"}},
  };
  for (const CsvCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.csv", c.text);
    SfParamList list = Entries(2);
    for (SfParamEntry& e : list) e.setting = "keep";
    EXPECT_EQ(ReadCsvFile(Path("in.csv"), list), c.ok);
    // Compared for failing imports too, to catch one that changes part of the list.
    EXPECT_EQ(Settings(list), c.settings);
  }
}

TEST_F(SfdFileTest, AnUnreadableCsvFailsTheImport) {
  SfParamList list = Entries(2);
  EXPECT_FALSE(ReadCsvFile(Path("none.csv"), list));
  // A path that exists but is a folder has to fail just like a missing one.
  fs::create_directories(root_ / "dir.csv");
  EXPECT_FALSE(ReadCsvFile(Path("dir.csv"), list));
  EXPECT_EQ(Settings(list), (std::vector<std::string>{"1.0", "2.0"}));
}

}  // namespace
