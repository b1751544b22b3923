// What the station dialogs share: the caption of the selected station, the
// station line of the setup file and the search states in the connection file.
#include <cstring>
#include <sstream>

#include "onc/station_state.h"
#include "tests/onc/onc_fixture.h"

namespace {

// The names, search states and selected station are globals, so they are cleared around each test.
class StationStateTest : public OncTest {
 protected:
  void SetUp() override {
    OncTest::SetUp();
    std::memset(gszAmpName, 0, sizeof gszAmpName);
    gnAmpSearchState.fill(0);
  }
  void TearDown() override {
    srvPrd_CurAmpKyoku_Wt(1);
    std::memset(gszAmpName, 0, sizeof gszAmpName);
    OncTest::TearDown();
  }
};

TEST_F(StationStateTest, TheTargetTextOnOneOrTwoLines) {
  SetAmpNameEntry(gszAmpName[7], "press");
  struct Case {
    int station;
    bool two_lines;
    const char* text;
  };
  // Without a name the name label is left out as well, though the two-line form keeps its line
  // break. Station 0 gives an empty text.
  const Case cases[] = {
      {7, true, "局番：07\n名称：press"},
      {7, false, "  局番：07  名称：press"},
      {3, true, "局番：03\n"},
      {3, false, "  局番：03  "},
      {0, true, ""},
  };
  for (const Case& c : cases) {
    srvPrd_CurAmpKyoku_Wt(c.station);
    EXPECT_EQ(std::string(GetTargetAmpText(c.two_lines)), c.text) << c.station;
  }
}

TEST_F(StationStateTest, TheSetupStationLineIsLineFourAloneAndWithoutLineBreaks) {
  // A line break inside the name would push the lines below it down, so it is dropped: "left", CR
  // LF, "arm" becomes "leftarm".
  SetAmpNameEntry(gszAmpName[5], "left\r\narm");
  const std::string before = SetupFile();
  ASSERT_TRUE(WriteSetupAmpLine(5));
  std::vector<std::string> was, now;
  std::stringstream a(before), b(Read("V9_SERVO.SET"));
  for (std::string l; std::getline(a, l);) was.push_back(l);
  for (std::string l; std::getline(b, l);) now.push_back(l.substr(0, l.find('\r')));  // written CR LF
  ASSERT_EQ(now.size(), was.size());
  for (std::size_t i = 0; i < now.size(); ++i)
    EXPECT_EQ(now[i], i == 3 ? "ampid=5,ampname=leftarm" : was[i]) << i;
  // With no setup file the call reports failure and does not create one.
  fs::remove(root_ / "V9_SERVO.SET");
  EXPECT_FALSE(WriteSetupAmpLine(5));
  EXPECT_FALSE(fs::exists(root_ / "V9_SERVO.SET"));
}

TEST_F(StationStateTest, StoringTheSearchStatesKeepsEachRowsStationAndName) {
  // States go in by row position, not by the station in the row: row 2 keeps 999 and takes state
  // 2. Row 4 has its old 2 replaced by 0, as station 4 was not searched, and the quoted name keeps
  // its quotes.
  Write("V9_SERVO.CON", "SERVO,2\n4\nheader\n007,0,press\n999,1,\n012,0,\"a, b\"\n033,2,far\n");
  gnAmpSearchState[1] = kAmpSearchAnswered;
  gnAmpSearchState[2] = kAmpSearchNoAnswer;
  gnAmpSearchState[3] = kAmpSearchAnswered;
  ASSERT_TRUE(StoreAmpSearchStates());
  EXPECT_EQ(Read("V9_SERVO.CON"),
            "SERVO,2\r\n4\r\nheader\r\n007,1,press\r\n999,2,\r\n012,1,\"a, b\"\r\n033,0,far\r\n");
  // The value 5 is not a state the file holds, so a station the load skipped would keep it.
  // Station 31 has no row and must still become 0.
  gnAmpSearchState.fill(5);
  LoadAmpSearchStates();
  EXPECT_EQ(gnAmpSearchState[1], kAmpSearchAnswered);
  EXPECT_EQ(gnAmpSearchState[2], kAmpSearchNoAnswer);
  EXPECT_EQ(gnAmpSearchState[4], 0);
  EXPECT_EQ(gnAmpSearchState[31], 0);
}

TEST_F(StationStateTest, AnUnreadableConnectionFileLeavesTheStationsNotSearched) {
  fs::remove(root_ / "V9_SERVO.CON");
  // Loading has to clear these states itself even though there is no file to read.
  gnAmpSearchState.fill(kAmpSearchAnswered);
  LoadAmpSearchStates();
  for (int i = 1; i <= kAmpStations; ++i) EXPECT_EQ(gnAmpSearchState[i], 0) << i;
  EXPECT_FALSE(StoreAmpSearchStates());
}

}  // namespace
