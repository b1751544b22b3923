/*
 * Drives three modeless dialogs over shared globals: one picks the amplifier station that later
 * commands go to, one polls ranges of stations to see which answer, and one edits the stations'
 * names. A pointer per class to its live object lets the static lock setters and the other dialogs
 * reach it. Search results go through gnAmpSearchState, and applied names through gszAmpName, into
 * the selection list. The dialogs enable their controls from one mask, gbAmpDlgLock, where a
 * search holds a bit from OnStart to Finish. Polling changes the selected station, so Finish has
 * to put the saved one back.
 */
#include "onc/station_dlgs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "link/core/connection.h"
#include "link/files/text_files.h"
#include "onc/alarm_watch.h"
#include "onc/onc_manager.h"
#include "onc/station_state.h"
#include "onc/stations.h"
#include "platform/fw/ddx.h"
#include "platform/fw/filedialog.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {

CUieAmpIDSelDlg* g_sel = nullptr;
CUieAmpSearchDlg* g_search = nullptr;
CUieAmpNameDlg* g_name = nullptr;

void ChangeMask(std::uint8_t bit, bool on) {
  gbAmpDlgLock = static_cast<std::uint8_t>(on ? gbAmpDlgLock | bit : gbAmpDlgLock & ~bit);
}

std::string MarkText(int state) {
  switch (state) {
    case kAmpSearchAnswered: return fw::LoadString(mqd9::IDS_AMPID_MARK_CONNECTED);
    case kAmpSearchNoAnswer: return fw::LoadString(mqd9::IDS_AMPID_MARK_NOT_CONNECTED);
    default: return fw::LoadString(mqd9::IDS_AMPID_MARK_NONE);
  }
}

bool IsStation(int n) { return n >= 1 && n <= kAmpStations; }

void EnableItem(fw::CWnd* dlg, int id, bool on) {
  if (fw::CWnd* item = dlg->GetDlgItem(id)) item->EnableWindow(on);
}

}  // namespace

void SetAmpDlgLock(std::uint8_t bit, bool on) {
  // All three calls change the same mask, which is harmless to repeat; each is needed because it
  // refreshes its own dialog.
  CUieAmpIDSelDlg::SetLock(bit, on);
  CUieAmpSearchDlg::SetLock(bit, on);
  CUieAmpNameDlg::SetLock(bit, on);
}

// ---- Station selection -------------------------------------------------------------

CUieAmpIDSelDlg::CUieAmpIDSelDlg(fw::CWnd* parent) : fw::CDialog(mqd9::IDD_AMPID_SEL, parent) { g_sel = this; }

CUieAmpIDSelDlg::~CUieAmpIDSelDlg() {
  if (m_hWnd) DestroyWindow();
  if (g_sel == this) g_sel = nullptr;
}

CUieAmpIDSelDlg* CUieAmpIDSelDlg::Instance() { return g_sel; }

std::function<void(int)>& CUieAmpIDSelDlg::StationChanged() {
  // Empty until a caller assigns through the returned reference, which is why ApplySelection tests
  // it first.
  static std::function<void(int)> hook;
  return hook;
}

void CUieAmpIDSelDlg::SetLock(std::uint8_t bit, bool on) {
  ChangeMask(bit, on);
  if (g_sel) g_sel->RefreshLock();
}

void CUieAmpIDSelDlg::RefreshLock() {
  if (m_hWnd && IsWindowVisible()) EnableItem(this, mqd9::IDC_AMPID_LIST, gbAmpDlgLock == 0);
}

bool CUieAmpIDSelDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  list_.SubclassDlgItem(mqd9::IDC_AMPID_LIST, this);
  MapControl(fw::CBN_SELCHANGE, mqd9::IDC_AMPID_LIST, [this] { ApplySelection(); });
  MapCommand(mqd9::IDC_AMPID_CLOSE, [this] { ShowWindow(fw::SW_HIDE); });
  // A search that just ran has states newer than the file's.
  const int next = gnAmpSearchState[0];
  // Entry 0 is the next station to ask, so a search run to its end leaves one past its range: 11
  // after 1-10, 21 after 11-20, 32 after 21-31. With any other value the file's states replace
  // those in memory.
  if (next != 11 && next != 21 && next != 32) LoadAmpSearchStates();
  Fill();
  // The station selected before stays selected: opening the dialog must not
  // move every later command to another amplifier.
  SelectAndApply(srvPrd_CurAmpKyoku_Rd());
  ApplyDirectUsbLock();
  return true;
}

void CUieAmpIDSelDlg::OnCancel() { ShowWindow(fw::SW_HIDE); }

void CUieAmpIDSelDlg::OnShowWindow(bool show, fw::UINT status) {
  fw::CDialog::OnShowWindow(show, status);
  // RefreshLock would do nothing here, as the window does not count as visible until this message
  // has been handled.
  if (show) EnableItem(this, mqd9::IDC_AMPID_LIST, gbAmpDlgLock == 0);
}

// Each entry starts with the two station digits, the part ApplySelection parses back, and station
// n sits at index n - 1.
void CUieAmpIDSelDlg::Fill() {
  list_.ResetContent();
  for (int i = 1; i <= kAmpStations; ++i)
    list_.AddString((AmpStationDigits(i) + "  " + MarkText(gnAmpSearchState[i]) + "  " + AmpName(i)).c_str());
}

void CUieAmpIDSelDlg::Refill(bool store, int station) {
  Fill();
  if (store) StoreAmpSearchStates();
  // Applies even when the station has not changed, so a new name reaches the setup file and the
  // StationChanged hook runs.
  SelectAndApply(station);
}

void CUieAmpIDSelDlg::SelectAndApply(int station) {
  // Station 5 becomes index 4, and a number outside 1-31 falls back to station 1. Setting the
  // selection from code sends no CBN_SELCHANGE, so ApplySelection is called directly.
  list_.SetCurSel(IsStation(station) ? station - 1 : 0);
  ApplySelection();
}

void CUieAmpIDSelDlg::ApplySelection() {
  const int index = list_.GetCurSel();
  if (index < 0) return;
  const std::string entry = list_.GetLBText(index);
  const int station = std::atoi(entry.substr(0, 2).c_str());
  // The station is written before the hook runs, so a hook that reads the current station finds
  // the new one.
  srvPrd_CurAmpKyoku_Wt(station);
  WriteSetupAmpLine(station);
  if (StationChanged()) StationChanged()(station);
}

// ---- Station search ----------------------------------------------------------------

CUieAmpSearchDlg::CUieAmpSearchDlg(fw::CWnd* parent) : fw::CDialog(mqd9::IDD_AMPSEARCH, parent) {
  g_search = this;
  // The probe reads a global and captures no object, so it stays valid after this dialog is
  // destroyed.
  SetAmpSearchRunningProbe([] { return gbAmpSearchRunning; });  // the alarm watch asks it
  saved_station_ = srvPrd_CurAmpKyoku_Rd();
  ApplyDirectUsbLock();
}

CUieAmpSearchDlg::~CUieAmpSearchDlg() {
  if (m_hWnd) {
    // The search ends while the window still exists, because Finish kills the timer and writes to
    // the list.
    if (gbAmpSearchRunning) OnStop();
    DestroyWindow();
  }
  if (g_search == this) g_search = nullptr;
}

CUieAmpSearchDlg* CUieAmpSearchDlg::Instance() { return g_search; }

void CUieAmpSearchDlg::SetLock(std::uint8_t bit, bool on) {
  ChangeMask(bit, on);
  if (g_search) g_search->RefreshLock();
}

void CUieAmpSearchDlg::RefreshLock() {
  if (m_hWnd && IsWindowVisible()) EnableControls();
}

// Each control shows whether it would act: the start and the ranges while
// nothing else holds the amplifier and no search runs, the stop while a
// search runs (also when another feature has locked since), the close always.
void CUieAmpSearchDlg::EnableControls() {
  // The search's own bit does not lock the dialog that runs it.
  const bool free = (gbAmpDlgLock & ~kAmpDlgLockSearch) == 0;
  for (int id : {mqd9::IDC_AMPSEARCH_RANGE_1_10, mqd9::IDC_AMPSEARCH_RANGE_11_20, mqd9::IDC_AMPSEARCH_RANGE_21_31})
    EnableItem(this, id, free && !gbAmpSearchRunning);
  EnableItem(this, mqd9::IDC_AMPSEARCH_START, free && !gbAmpSearchRunning);
  EnableItem(this, mqd9::IDC_AMPSEARCH_CLEAR_DISPLAY, free && !gbAmpSearchRunning);
  EnableItem(this, mqd9::IDC_AMPSEARCH_CANCEL, gbAmpSearchRunning);
  EnableItem(this, mqd9::IDC_AMPSEARCH_CLOSE, true);
}

bool CUieAmpSearchDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  list_.SubclassDlgItem(mqd9::IDC_AMPSEARCH_LIST, this);
  MapCommand(mqd9::IDC_AMPSEARCH_START, [this] { OnStart(); });
  MapCommand(mqd9::IDC_AMPSEARCH_CANCEL, [this] { OnStop(); });
  MapCommand(mqd9::IDC_AMPSEARCH_CLOSE, [this] { OnClose(); });
  MapCommand(mqd9::IDC_AMPSEARCH_CLEAR_DISPLAY, [this] { OnClearDisplay(); });
  return true;
}

void CUieAmpSearchDlg::OnCancel() { OnClose(); }

void CUieAmpSearchDlg::OnShowWindow(bool show, fw::UINT status) {
  fw::CDialog::OnShowWindow(show, status);
  if (!show) return;
  if (!gbAmpSearchRunning) list_.ResetContent();
  // The window is not visible yet while it is told it will be.
  EnableControls();
}

void CUieAmpSearchDlg::AddLine(const std::string& text) {
  const int index = list_.AddString(text.c_str());
  if (index >= 0) list_.SetTopIndex(index);
}

void CUieAmpSearchDlg::OnStart() {
  // Another feature holds the amplifier (or the route reaches one station only).
  if (gbAmpSearchRunning || (gbAmpDlgLock & ~kAmpDlgLockSearch) != 0) return;
  if (MessageBox(fw::LoadString(mqd9::IDS_AMPSEARCH_NOTICE).c_str(),
                 fw::LoadString(mqd9::IDS_AMPSEARCH_NOTICE_CAPTION).c_str(), fw::MB_OKCANCEL) != fw::IDOK)
    return;
  const bool low = IsDlgButtonChecked(mqd9::IDC_AMPSEARCH_RANGE_1_10) != 0;
  const bool mid = IsDlgButtonChecked(mqd9::IDC_AMPSEARCH_RANGE_11_20) != 0;
  const bool high = IsDlgButtonChecked(mqd9::IDC_AMPSEARCH_RANGE_21_31) != 0;
  if (!low && !mid && !high) return;
  // The ranges collapse into a first station, a last station and one gap. Ranges 1-10 and 21-31
  // give 1, 31 and a skip of 11-20; 11-20 with 21-31 gives 11, 31 and no skip.
  gnAmpSearchState[0] = low ? 1 : mid ? 11 : 21;
  gnAmpSearchLast = high ? 31 : mid ? 20 : 10;
  gbAmpSearchSkip = low && high && !mid;
  for (int i = 1; i <= kAmpStations; ++i) gnAmpSearchState[i] = 0;
  list_.ResetContent();
  AddLine(fw::LoadString(mqd9::IDS_AMPSEARCH_START));
  CUieAmpIDSelDlg::SetLock(kAmpDlgLockSearch, true);
  CUieAmpNameDlg::SetLock(kAmpDlgLockSearch, true);
  // Taken again at each start, since OnTimer overwrites the current station and Finish restores
  // this one.
  saved_station_ = srvPrd_CurAmpKyoku_Rd();
  // Set before RefreshLock, whose EnableControls reads it to swap Start for Stop.
  gbAmpSearchRunning = true;
  RefreshLock();
  SetTimer(kTimer, kPeriodMs);
}

void CUieAmpSearchDlg::OnTimer(fw::UINT_PTR id) {
  if (id != kTimer) {
    fw::CDialog::OnTimer(id);
    return;
  }
  // A timer message already queued can still arrive after KillTimer.
  if (!gbAmpSearchRunning) return;
  const int station = gnAmpSearchState[0];
  if (station > gnAmpSearchLast) {
    Finish(mqd9::IDS_AMPSEARCH_DONE);
    return;
  }
  srvPrd_CurAmpKyoku_Wt(station);
  const int result = theOncManager.ReadOnlineState2();
  // Results 0 and 1 both count as an answer; any other value marks the station as not connected.
  const bool answered = result == 0 || result == 1;
  gnAmpSearchState[station] = answered ? kAmpSearchAnswered : kAmpSearchNoAnswer;
  AddLine(fw::LoadString(mqd9::IDS_AMPID_STATION) + AmpStationDigits(station) + " : " +
          fw::LoadString(answered ? mqd9::IDS_AMPSEARCH_CONNECTED : mqd9::IDS_AMPSEARCH_NOT_CONNECTED));
  gnAmpSearchState[0] = (station == 10 && gbAmpSearchSkip) ? 21 : station + 1;
  if (gnAmpSearchState[0] > gnAmpSearchLast) Finish(mqd9::IDS_AMPSEARCH_DONE);
}

// The end of a search, finished (the selection dialog takes the new states
// and stores them) or stopped.
void CUieAmpSearchDlg::Finish(int text_id) {
  KillTimer(kTimer);
  if (text_id == mqd9::IDS_AMPSEARCH_DONE) {
    AddLine(fw::LoadString(text_id));
    // Refill selects the saved station itself as well as storing the states, so the direct write
    // is needed only when the selection window does not exist.
    if (CUieAmpIDSelDlg* sel = CUieAmpIDSelDlg::Instance(); sel && sel->m_hWnd) sel->Refill(true, saved_station_);
    else srvPrd_CurAmpKyoku_Wt(saved_station_);
  } else {
    srvPrd_CurAmpKyoku_Wt(saved_station_);
    const std::string done = fw::LoadString(mqd9::IDS_AMPSEARCH_DONE);
    const std::string stopped = fw::LoadString(text_id);
    const bool said = list_.FindStringExact(-1, done.c_str()) >= 0 || list_.FindStringExact(-1, stopped.c_str()) >= 0;
    if (list_.GetCount() == 0 || !said) AddLine(stopped);
  }
  CUieAmpIDSelDlg::SetLock(kAmpDlgLockSearch, false);
  CUieAmpNameDlg::SetLock(kAmpDlgLockSearch, false);
  gbAmpSearchRunning = false;
  RefreshLock();
  // Runs after the station has been put back; OnTimer left the last one asked selected.
  theOncManager.ReadOnlineState();
}

void CUieAmpSearchDlg::OnStop() {
  if (!gbAmpSearchRunning) return;
  Finish(mqd9::IDS_AMPSEARCH_STOPPED);
}

void CUieAmpSearchDlg::OnClose() {
  // Stopping first restores the station and frees the other dialogs; hiding alone would leave the
  // timer polling.
  OnStop();
  ShowWindow(fw::SW_HIDE);
}

void CUieAmpSearchDlg::OnClearDisplay() { theOncManager.ClearStationDisplay(); }

// ---- Station naming ----------------------------------------------------------------

namespace {

constexpr int kVkNumpad0 = 0x60;  // the keypad digits follow
constexpr const char* kNameFileExt = ".v9n";
constexpr const char* kNameConFile = "V9_AMPNAME.CON";
constexpr int kNameStationWidth = 520;  // twips
constexpr int kNameNameWidth = 2050;
constexpr fw::COLORREF kNameChanged = fw::RGB(255, 255, 160);
constexpr fw::COLORREF kNameSame = fw::RGB(255, 255, 255);

std::string NameText(const char (&entry)[kAmpNameSize]) { return std::string(entry, strnlen(entry, kAmpNameSize)); }

void CopyNames(char (*to)[kAmpNameSize], const char (*from)[kAmpNameSize]) {
  // The array sizes are lost in the pointer parameters, so the byte count is spelt out: all rows
  // from 0 to 31, including row 0 with the naming file's own name.
  std::memcpy(to, from, sizeof(char[kAmpNameSize]) * (kAmpStations + 1));
}

std::string NameConPath() { return srvUieModuleFolder() + kNameConFile; }

std::string NameFilter() {
  const std::string kind = fw::LoadString(mqd9::IDS_AMPNAME_FILE);
  return kind + " (*" + kNameFileExt + ")|*" + kNameFileExt + "|| ";
}

void Box(int text_id, int caption_id, fw::UINT type, fw::CWnd* owner) {
  owner->MessageBox(fw::LoadString(text_id).c_str(), fw::LoadString(caption_id).c_str(), type);
}

}  // namespace

bool ReadAmpNameFile(const std::string& path, char (*names)[kAmpNameSize]) {
  std::vector<std::string> lines;
  if (!PrdTextFile_ReadLines(path, lines)) return false;
  for (int i = 0; i <= kAmpStations; ++i) {
    const std::string line = static_cast<std::size_t>(i) < lines.size() ? lines[i] : std::string();
    // CP932 mixes one-byte and two-byte characters, so a plain cut at the byte limit could leave
    // half a character at the end.
    SetAmpNameEntry(names[i], line.substr(0, win::Cp932SafePrefix(line, kAmpNameSize - 1)));
  }
  return true;
}

bool WriteAmpNameFile(const std::string& path, const char (*names)[kAmpNameSize]) {
  std::string text;
  for (int i = 0; i <= kAmpStations; ++i) {
    std::string name = NameText(names[i]);
    // A line break inside a name would push every later name down to the next station.
    std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
    text += name + "\n";
  }
  return PrdTextFile_WriteCrLf(path, text);
}

CUieAmpNameDlg::CUieAmpNameDlg(fw::CWnd* parent) : fw::CDialog(mqd9::IDD_AMPNAME, parent) { g_name = this; }

CUieAmpNameDlg::~CUieAmpNameDlg() {
  closing_ = false;  // the object goes here, not in PostNcDestroy
  if (m_hWnd) DestroyWindow();
  if (g_name == this) g_name = nullptr;
}

CUieAmpNameDlg* CUieAmpNameDlg::Instance() { return g_name; }

void CUieAmpNameDlg::SetLock(std::uint8_t bit, bool on) {
  ChangeMask(bit, on);
  if (g_name) g_name->RefreshLock();
}

void CUieAmpNameDlg::RefreshLock() {
  if (m_hWnd && IsWindowVisible()) EnableControls();
}

// The lock holds the names; closing the dialog changes nothing, so it stays.
void CUieAmpNameDlg::EnableControls() {
  const bool free = gbAmpDlgLock == 0;
  for (int id : {mqd9::IDC_AMPNAME_GRID, mqd9::IDC_AMPNAME_EDIT, mqd9::IDC_AMPNAME_NEW, mqd9::IDC_AMPNAME_OPEN,
                 mqd9::IDC_AMPNAME_SAVE, mqd9::IDC_AMPNAME_APPLY})
    EnableItem(this, id, free);
  EnableItem(this, mqd9::IDC_AMPNAME_CLOSE, true);
}

bool CUieAmpNameDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  grid_.SubclassDlgItem(mqd9::IDC_AMPNAME_GRID, this);
  edit_.SubclassDlgItem(mqd9::IDC_AMPNAME_EDIT, this);
  edit_.LimitText(kAmpNameSize - 1);
  MapCommand(mqd9::IDC_AMPNAME_NEW, [this] { OnNew(); });
  MapCommand(mqd9::IDC_AMPNAME_OPEN, [this] { OnOpen(); });
  MapCommand(mqd9::IDC_AMPNAME_SAVE, [this] { OnSave(); });
  MapCommand(mqd9::IDC_AMPNAME_APPLY, [this] { OnApply(); });
  MapCommand(mqd9::IDC_AMPNAME_CLOSE, [this] { OnClose(); });
  MapCommand(mqd9::IDC_AMPNAME_NEXT_ROW, [this] { OnNextRow(); });
  MapControl(fw::EN_CHANGE, mqd9::IDC_AMPNAME_EDIT, [this] { OnEditChange(); });
  MapEvent(mqd9::IDC_AMPNAME_GRID, ocx::grid::kRowColChangeEvent, [this](fw::DispArgs&) { MirrorCell(); });
  MapEvent(mqd9::IDC_AMPNAME_GRID, ocx::grid::kKeyDownEvent, [this](fw::DispArgs& a) { OnGridKey(a); });

  grid_.SetRedraw(false);
  // Row 0 is the header, so a grid row number equals its station number and its index in the name
  // arrays; the other methods rely on this.
  grid_.SetRows(kAmpStations + 1);
  grid_.SetCols(2);
  grid_.SetFixedRows(1);
  grid_.SetFixedCols(1);
  grid_.SetColWidth(0, kNameStationWidth);
  grid_.SetColWidth(1, kNameNameWidth);
  grid_.SetTextMatrix(0, 0, fw::LoadString(mqd9::IDS_AMPID_STATION));
  grid_.SetTextMatrix(0, 1, fw::LoadString(mqd9::IDS_AMPNAME_NAME));
  for (int i = 1; i <= kAmpStations; ++i) grid_.SetTextMatrix(i, 0, AmpStationDigits(i));
  grid_.SetRedraw(true);

  // The object is deleted on close, so this global makes a reopened dialog keep the applied names
  // instead of reading the file again.
  if (!gbAmpNameLoaded) {
    gbAmpNameLoaded = true;
    std::vector<std::string> con;
    // The .CON file's first line is the path of the naming file to load. A path of four characters
    // or fewer is not tried; the extension alone has four.
    const std::string path = PrdTextFile_ReadLines(NameConPath(), con) && !con.empty() ? con[0] : std::string();
    if (path.size() > 4 && ReadAmpNameFile(path, gszAmpNameEdit)) {
      gsAmpNamePath = path;
      CopyNames(gszAmpName, gszAmpNameEdit);
    } else {
      std::memset(gszAmpName, 0, sizeof gszAmpName);
      std::memset(gszAmpNameEdit, 0, sizeof gszAmpNameEdit);
    }
  }
  // Mark compares with gszAmpNameEdit, so rows where a set opened but not applied differs come up
  // highlighted.
  ShowNames(gszAmpName);
  SetTitle();
  ApplyDirectUsbLock();
  return true;
}

void CUieAmpNameDlg::Reload() {
  if (!m_hWnd) return;
  ShowNames(gszAmpName);
  SetTitle();
}

void CUieAmpNameDlg::OnShowWindow(bool show, fw::UINT status) {
  fw::CDialog::OnShowWindow(show, status);
  if (show) EnableControls();
}

void CUieAmpNameDlg::SetTitle() {
  SetWindowText(fw::LoadString(mqd9::IDS_AMPNAME_CAPTION) + NameText(gszAmpNameEdit[0]));
}

void CUieAmpNameDlg::ShowNames(const char (*names)[kAmpNameSize]) {
  // Mark moves the current cell, which would fire MirrorCell for each row; the flag holds that
  // back until the one call at the end.
  syncing_ = true;
  for (int i = 1; i <= kAmpStations; ++i) {
    grid_.SetTextMatrix(i, 1, NameText(names[i]));
    Mark(i);
  }
  syncing_ = false;
  MirrorCell();
}

// Highlights the name cell of `row` while it differs from the saved name.
void CUieAmpNameDlg::Mark(int row) {
  // The colour call works on the current cell, so the cell is moved and then restored. The old
  // flag value is restored too, because callers may already have it set.
  const long keep_row = grid_.GetRow(), keep_col = grid_.GetCol();
  const bool keep = syncing_;
  syncing_ = true;
  grid_.SetRow(row);
  grid_.SetCol(1);
  grid_.SetCellBackColor(static_cast<std::int32_t>(
      grid_.GetTextMatrix(row, 1) == NameText(gszAmpNameEdit[row]) ? kNameSame : kNameChanged));
  grid_.SetRow(keep_row);
  grid_.SetCol(keep_col);
  syncing_ = keep;
}

// The current cell's name into the edit.
void CUieAmpNameDlg::MirrorCell() {
  if (syncing_) return;
  const int row = grid_.GetRow();
  if (row < 1 || row > kAmpStations) return;
  // Filling the edit raises EN_CHANGE; without the flag OnEditChange would write the same text
  // back to the grid.
  syncing_ = true;
  edit_.SetWindowText(grid_.GetTextMatrix(row, 1));
  syncing_ = false;
}

void CUieAmpNameDlg::OnEditChange() {
  if (syncing_) return;
  const int row = grid_.GetRow();
  if (row < 1 || row > kAmpStations) return;
  syncing_ = true;
  // Typing changes only the grid; gszAmpNameEdit takes the text when it is saved or applied.
  grid_.SetTextMatrix(row, 1, GetDlgItemText(mqd9::IDC_AMPNAME_EDIT));
  Mark(row);
  syncing_ = false;
}

// A key typed on the grid goes on in the edit.
void CUieAmpNameDlg::OnGridKey(fw::DispArgs& args) {
  const int vk = args[0].ToShort();
  const short shift = args.size() > 1 ? args[1].ToShort() : 0;
  if (shift & (ocx::grid::kCtrlMask | ocx::grid::kAltMask)) return;
  char ch = 0;
  // Virtual-key codes equal the ASCII digits and capitals, so an unshifted A, 65, becomes 65 - 65
  // + 97 = 97, 'a'. Keypad 7 is 0x67 and becomes '7'.
  if (vk >= '0' && vk <= '9') ch = static_cast<char>(vk);
  else if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) ch = static_cast<char>('0' + vk - kVkNumpad0);
  else if (vk >= 'A' && vk <= 'Z') ch = static_cast<char>((shift & ocx::grid::kShiftMask) ? vk : vk - 'A' + 'a');
  else if (vk == fw::VK_SPACE) ch = ' ';
  if (ch == 0) return;
  // Zeroing the key code keeps the grid from acting on it as well.
  args[0] = fw::Variant(std::int16_t{0});
  // The edit must hold this row's name before the character is appended; ReplaceSel then raises
  // EN_CHANGE, and OnEditChange carries the result back to the grid.
  MirrorCell();
  edit_.SetFocus();
  const int end = edit_.GetWindowTextLength();
  edit_.SetSel(end, end);
  const char text[2] = {ch, 0};
  edit_.ReplaceSel(text);
}

void CUieAmpNameDlg::OnNextRow() {
  const int row = grid_.GetRow();
  if (row >= 1 && row < kAmpStations) {
    grid_.SetRow(row + 1);
    grid_.SetCol(1);
    const int visible = 14;  // rows the grid shows below its header
    // Moving from row 14 to 15 with row 1 on top gives 15 >= 15, so the top becomes 14 + 2 - 14 =
    // 2 and rows 2-15 show.
    if (row + 1 >= grid_.GetTopRow() + visible) grid_.SetTopRow(row + 2 - visible);
    MirrorCell();
  }
}

// Esc moves the focus to the next-row control instead of closing the dialog.
void CUieAmpNameDlg::OnCancel() {
  if (fw::CWnd* next = GetDlgItem(mqd9::IDC_AMPNAME_NEXT_ROW)) GotoDlgCtrl(next);
}

// Empties only the grid. The edited set keeps its names, so rows that had one turn highlighted and
// OnApply asks before taking the blanks.
void CUieAmpNameDlg::OnNew() {
  syncing_ = true;
  for (int i = 1; i <= kAmpStations; ++i) {
    grid_.SetTextMatrix(i, 1, "");
    Mark(i);
  }
  syncing_ = false;
  MirrorCell();
}

void CUieAmpNameDlg::OnOpen() {
  const std::string filter = NameFilter();
  fw::CFileDialog dlg(true, kNameFileExt + 1, nullptr, fw::OFN_HIDEREADONLY,
                      filter.c_str(), this);
  if (dlg.DoModal() != fw::IDOK) return;
  // Reading into a local array keeps the current names when the file cannot be read.
  char names[kAmpStations + 1][kAmpNameSize] = {};
  if (!ReadAmpNameFile(dlg.GetPathName(), names)) {
    Box(mqd9::IDS_AMPNAME_FILE_OPEN_FAILED, mqd9::IDS_AMPNAME_FILE_ERROR_CAPTION, fw::MB_OK | fw::MB_ICONWARNING, this);
    return;
  }
  CopyNames(gszAmpNameEdit, names);
  gsAmpNamePath = dlg.GetPathName();
  ShowNames(gszAmpNameEdit);
  SetTitle();
}

void CUieAmpNameDlg::GridToEdited() {
  for (int i = 1; i <= kAmpStations; ++i) SetAmpNameEntry(gszAmpNameEdit[i], grid_.GetTextMatrix(i, 1));
}

bool CUieAmpNameDlg::GridMatchesEdited() {
  for (int i = 1; i <= kAmpStations; ++i)
    if (grid_.GetTextMatrix(i, 1) != NameText(gszAmpNameEdit[i])) return false;
  return true;
}

void CUieAmpNameDlg::OnSave() {
  const std::string filter = NameFilter();
  const std::string proposed = NameText(gszAmpName[0]);
  fw::CFileDialog dlg(false, kNameFileExt + 1, proposed.empty() ? nullptr : proposed.c_str(),
                      fw::OFN_HIDEREADONLY | fw::OFN_OVERWRITEPROMPT, filter.c_str(), this);
  if (dlg.DoModal() != fw::IDOK) return;
  char names[kAmpStations + 1][kAmpNameSize] = {};
  for (int i = 1; i <= kAmpStations; ++i) SetAmpNameEntry(names[i], grid_.GetTextMatrix(i, 1));
  SetAmpNameEntry(names[0], dlg.GetFileName());
  if (!WriteAmpNameFile(dlg.GetPathName(), names)) {
    Box(mqd9::IDS_AMPNAME_FILE_SAVE_FAILED, mqd9::IDS_AMPNAME_FILE_ERROR_CAPTION, fw::MB_OK | fw::MB_ICONWARNING, this);
    return;
  }
  // Reached only after a successful write, so a failed save leaves the edited set and the path as
  // they were.
  CopyNames(gszAmpNameEdit, names);
  gsAmpNamePath = dlg.GetPathName();
  ShowNames(gszAmpNameEdit);
  SetTitle();
}

void CUieAmpNameDlg::OnApply() {
  // Must be taken before GridToEdited, which makes the two equal.
  const bool saved = GridMatchesEdited();
  if (!saved) {
    if (MessageBox(fw::LoadString(mqd9::IDS_AMPNAME_NOT_SAVED).c_str(),
                   fw::LoadString(mqd9::IDS_AMPNAME_NOT_SAVED_CAPTION).c_str(), fw::MB_YESNO | fw::MB_ICONQUESTION) !=
        fw::IDYES) {
      Box(mqd9::IDS_AMPNAME_NOT_UPDATED, mqd9::IDS_AMPNAME_UPDATE_CAPTION, fw::MB_OK, this);
      return;
    }
    GridToEdited();
  }
  // Comes before Refill, which builds its entries from gszAmpName.
  CopyNames(gszAmpName, gszAmpNameEdit);
  // The selected station stays: applying names must not move the commands
  // that follow to another amplifier.
  const int station = srvPrd_CurAmpKyoku_Rd();
  if (CUieAmpIDSelDlg* sel = CUieAmpIDSelDlg::Instance(); sel && sel->m_hWnd) sel->Refill(false, station);
  if (saved) win::WriteFileAtomic(NameConPath(), gsAmpNamePath + "\r\n");
  // Refill has written this line already when the selection window exists; this call covers the
  // case where it does not.
  WriteSetupAmpLine(srvPrd_CurAmpKyoku_Rd());
  ShowNames(gszAmpName);
  Box(mqd9::IDS_AMPNAME_UPDATED, mqd9::IDS_AMPNAME_UPDATE_CAPTION, fw::MB_OK, this);
}

void CUieAmpNameDlg::OnClose() {
  // With the flag set, DestroyWindow leads through PostNcDestroy to `delete this`, so no member
  // may be used after the call.
  closing_ = true;
  DestroyWindow();
}

void CUieAmpNameDlg::PostNcDestroy() {
  fw::CDialog::PostNcDestroy();
  if (closing_) delete this;
}
