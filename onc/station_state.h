#pragma once
// What the three modeless station dialogs (selection, search, naming) share
// for the run, and the few files they keep it in: the search's states and
// range, whether a search runs (the frame's alarm watch stays quiet then),
// the names applied to the stations and those last loaded or saved, and the
// station line of the setup file.
//
// Threads: user-interface thread only.
#include <array>
#include <string>
#include <vector>

constexpr int kAmpStations = 31;       // stations 1 to 31 of a line
constexpr int kAmpNameSize = 100;      // a name, terminator included

// Search state of a station.
constexpr int kAmpSearchAnswered = 1;
constexpr int kAmpSearchNoAnswer = 2;  // any other value: not searched

// [0] the search's next station (1, 11 or 21 at a start; 11, 21 or 32 after a
// finished search), [1..31] the state of each station.
extern std::array<int, kAmpStations + 1> gnAmpSearchState;
extern int gnAmpSearchLast;      // the last station to search: 10, 20 or 31
extern bool gbAmpSearchSkip;     // after station 10 go on with 21
// Set while a station search runs: the frame's alarm watch does nothing then.
extern bool gbAmpSearchRunning;

// Names in use for stations 1 to 31 ([0] mirrors the naming file's name).
extern char gszAmpName[kAmpStations + 1][kAmpNameSize];
// [0] the name of the naming file last opened or saved, [1..31] the names
// last loaded or saved.
extern char gszAmpNameEdit[kAmpStations + 1][kAmpNameSize];
extern std::string gsAmpNamePath;  // the naming file last opened or saved
extern bool gbAmpNameLoaded;       // the naming dialog loaded the names once this run

// A station in two digits ("07").
std::string AmpStationDigits(int station);

// The applied name of a station 1-31 ("" for any other).
std::string AmpName(int station);
// Copies a text into a name entry, cut to fit.
void SetAmpNameEntry(char (&entry)[kAmpNameSize], const std::string& text);

// The selected station's caption, in a static string that the next call
// replaces: "局番：NN" and, when the station has a name, "名称：name"; on two
// lines, or on one with two blanks before each. Empty without a station.
const char* GetTargetAmpText(bool two_lines);

// Rewrites line 4 of the setup file as "ampid=N,ampname=<name>" (line breaks
// of the name removed); the other lines stay. False when the file cannot be
// read or written.
bool WriteSetupAmpLine(int station);

// The search states of stations 1-31 from the connection file's rows (the
// field after the first comma when it is 0, 1 or 2, else 0). An unreadable
// file leaves every station not searched.
void LoadAmpSearchStates();
// Writes the states into the rows' flag field; each row keeps its station and
// name. False when the file cannot be read or written.
bool StoreAmpSearchStates();

// The direct-USB rule of the three dialogs: on a direct USB route the lock
// mask becomes the route bit alone, since no other station can be reached.
void ApplyDirectUsbLock();
