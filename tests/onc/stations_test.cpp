// The default station of the connection file and the station dialogs' lock.
#include <algorithm>

#include "onc/station_dlgs.h"
#include "tests/onc/onc_fixture.h"

namespace {

class StationsTest : public OncTest {};

TEST_F(StationsTest, TheDefaultSlotByHowManyAreRegistered) {
  struct Case {
    const char* rows;
    int preferred, slot;
  };
  // A single registered row gives its own slot whatever is preferred. With two registered, slots 2
  // and 9, the preferred number comes back as given, although rows 1 and 4 hold 999. Without a
  // registered row the answer is -1.
  const Case cases[] = {
      {"999,0,\n999,0,\n999,0,\n999,0,\n999,0,\n999,0,\n007,0,seven\n", 1, 7},
      {"999,0,\n002,0,two\n999,0,\n999,0,\n999,0,\n999,0,\n999,0,\n999,0,\n009,1,nine\n", 1, 1},
      {"999,0,\n002,0,two\n999,0,\n999,0,\n999,0,\n999,0,\n999,0,\n999,0,\n009,1,nine\n", 4, 4},
      {"999,0,\n999,0,\n", 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::string rows = c.rows;
    // The file states its row count on the second line, so it is taken from the line ends: 7, 9, 9
    // and 2.
    const auto lines = std::count(rows.begin(), rows.end(), '\n');
    Write("V9_SERVO.CON", "SERVO,1\n" + std::to_string(lines) + "\nheader\n" + rows);
    EXPECT_EQ(GetDefaultAmpNo(c.preferred), c.slot);
  }
  fs::remove(root_ / "V9_SERVO.CON");
  EXPECT_EQ(GetDefaultAmpNo(), -1);
}

TEST_F(StationsTest, EachDialogChangesOnlyItsBitOfTheOneMask) {
  SetAmpDlgLock(kAmpDlgLockTestRun, true);
  CUieAmpIDSelDlg::SetLock(kAmpDlgLockSearch, true);
  EXPECT_EQ(gbAmpDlgLock, kAmpDlgLockTestRun | kAmpDlgLockSearch);
  // Set through SetAmpDlgLock, cleared through a dialog: the SetLock functions all work on
  // gbAmpDlgLock.
  CUieAmpNameDlg::SetLock(kAmpDlgLockTestRun, false);
  EXPECT_EQ(gbAmpDlgLock, kAmpDlgLockSearch);
  CUieAmpSearchDlg::SetLock(kAmpDlgLockSearch, false);
  EXPECT_EQ(gbAmpDlgLock, 0);
}

}  // namespace
