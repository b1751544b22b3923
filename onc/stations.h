#pragma once
// The default station of the documents and dialogs that have none of their
// own, the station a new document reads from, and the lock mask of the three
// modeless station dialogs (station number, station search, station names),
// which the features that take the amplifier set while they run.
//
// Threads: user-interface thread only.
#include <cstdint>

// The slot of the connection file to use: the only registered slot when
// exactly one is registered, `preferred` when several are, -1 when none is or
// the file cannot be read. It never asks the user.
int GetDefaultAmpNo(int preferred = 1);

// The station a document being created reads itself from (the main frame's
// upload sets it around the creation, as do the positioning start and
// teaching); -1 at all other times, when a new document starts from initial data.
extern int gnUploadStation;
// The parameter documents' name for it.
inline int& gnNewDocStation = gnUploadStation;

// The lock mask: a non-zero mask disables the station dialogs' controls while
// they are shown.
extern std::uint8_t gbAmpDlgLock;
constexpr std::uint8_t kAmpDlgLockHistoricalTrace = 0x04;
constexpr std::uint8_t kAmpDlgLockRealTimeTrace = 0x08;
constexpr std::uint8_t kAmpDlgLockMonitor2 = 0x10;
constexpr std::uint8_t kAmpDlgLockRoute = 0x20;     // the communication route
constexpr std::uint8_t kAmpDlgLockTestRun = 0x40;   // test run, fine tuning, servo analysis, diagnosis
constexpr std::uint8_t kAmpDlgLockSearch = 0x80;    // the station search runs
// The dialogs themselves, with their SetLock (each sets or clears `bit` of the
// mask and refreshes its enabling when shown) and SetAmpDlgLock (the same bit
// on all three), are in onc/station_dlgs.h. The station search locks only the
// other two.
