/*
 * Keeps the station globals the dialogs share and carries them to and from text files.
 * LoadAmpSearchStates and StoreAmpSearchStates exchange the search marks with the connection file,
 * while WriteSetupAmpLine puts a station and its applied name into the setup file. The writers
 * read the whole file, change their own part and write it all back, so they give up when the read
 * fails.
 */
#include "onc/station_state.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "link/core/connection.h"
#include "link/files/file_ids.h"
#include "link/files/setup_files.h"
#include "link/files/text_files.h"
#include "onc/stations.h"
#include "platform/fw/resources.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"

// Entry 0 is the next station the search asks; 1-31 are the stations' results.
std::array<int, kAmpStations + 1> gnAmpSearchState{};
int gnAmpSearchLast = kAmpStations;
bool gbAmpSearchSkip = false;
bool gbAmpSearchRunning = false;
char gszAmpName[kAmpStations + 1][kAmpNameSize] = {};
// The set being edited, copied to gszAmpName when applied; row 0 is the naming file's own name in
// both.
char gszAmpNameEdit[kAmpStations + 1][kAmpNameSize] = {};
std::string gsAmpNamePath;
bool gbAmpNameLoaded = false;

namespace {

constexpr std::size_t kConnectionHeaderLines = 3;
constexpr std::size_t kSetupStationLine = 3;  // line 4

bool ReadLines(int file_id, std::string& path, std::vector<std::string>& lines) {
  return srvPrd_FullPath_Get(file_id, path) == 0 && PrdTextFile_ReadLines(path, lines);
}

}  // namespace

std::string AmpStationDigits(int station) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", station);
  return text;
}

std::string AmpName(int station) {
  if (station < 1 || station > kAmpStations) return {};
  return std::string(gszAmpName[station], strnlen(gszAmpName[station], kAmpNameSize));
}

void SetAmpNameEntry(char (&entry)[kAmpNameSize], const std::string& text) {
  // Clearing the entry and copying at most kAmpNameSize - 1 bytes leaves it terminated whatever
  // the length of the text.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kAmpNameSize - 1));
  std::memset(entry, 0, kAmpNameSize);
  std::memcpy(entry, text.data(), n);
}

const char* GetTargetAmpText(bool two_lines) {
  // The static string keeps the returned pointer valid, but only until the next call.
  static std::string text;
  text.clear();
  const int station = srvPrd_CurAmpKyoku_Rd();
  if (station == 0) return text.c_str();
  const std::string station_text = fw::LoadString(mqd9::IDS_AMPID_STATION_LABEL) + AmpStationDigits(station);
  const std::string name = AmpName(station);
  const std::string name_text = name.empty() ? std::string() : fw::LoadString(mqd9::IDS_AMPID_NAME_LABEL) + name;
  text = two_lines ? station_text + "\n" + name_text : "  " + station_text + "  " + name_text;
  return text.c_str();
}

bool WriteSetupAmpLine(int station) {
  std::string path;
  std::vector<std::string> lines;
  if (!ReadLines(kPrdFileSetup, path, lines)) return false;
  std::string name = AmpName(station);
  std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
  if (lines.size() <= kSetupStationLine) lines.resize(kSetupStationLine + 1);
  // Station 7 named Hall gives "ampid=7,ampname=Hall".
  lines[kSetupStationLine] = "ampid=" + std::to_string(station) + ",ampname=" + name;
  return PrdTextFile_WriteLines(path, lines);
}

void LoadAmpSearchStates() {
  // Clearing first leaves 0 for stations whose row is missing or unreadable; entry 0 stays, being
  // the search's position.
  for (int i = 1; i <= kAmpStations; ++i) gnAmpSearchState[i] = 0;
  std::string path;
  std::vector<std::string> lines;
  if (!ReadLines(kPrdFileConnection, path, lines)) return;
  for (int i = 1; i <= kAmpStations; ++i) {
    // Station 1 is at index 3, station 31 at index 33.
    const std::size_t index = kConnectionHeaderLines + static_cast<std::size_t>(i) - 1;
    if (index >= lines.size()) break;
    const std::string& row = lines[index];
    const std::size_t comma = row.find(',');
    if (comma == std::string::npos) continue;
    const std::size_t end = row.find(',', comma + 1);
    // In "05,2,x" the commas are at 2 and 4, so the field is the one character "2".
    const std::string field = row.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
    if (field == "1") gnAmpSearchState[i] = kAmpSearchAnswered;
    else if (field == "2") gnAmpSearchState[i] = kAmpSearchNoAnswer;
  }
}

bool StoreAmpSearchStates() {
  std::string path;
  std::vector<std::string> lines;
  if (!ReadLines(kPrdFileConnection, path, lines)) return false;
  // Only the rows the file has; a row without fields stays as it is.
  for (int i = 1; i <= kAmpStations; ++i) {
    const std::size_t index = kConnectionHeaderLines + static_cast<std::size_t>(i) - 1;
    if (index >= lines.size()) break;
    std::string& row = lines[index];
    const std::size_t comma = row.find(',');
    if (comma == std::string::npos) continue;
    const std::size_t end = row.find(',', comma + 1);
    // For state 1, "05,0,x" becomes "05,1,x", and "05,0" without a second comma becomes "05,1,".
    row = row.substr(0, comma + 1) + std::to_string(gnAmpSearchState[i]) +
          (end == std::string::npos ? std::string(",") : row.substr(end));
  }
  return PrdTextFile_WriteLines(path, lines);
}

void ApplyDirectUsbLock() {
  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  // With any other settings the mask stays as it is.
  if (setup.Medium == 0 && setup.RouteKind == 0) gbAmpDlgLock = kAmpDlgLockRoute;
}
