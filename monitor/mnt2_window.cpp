/*
 * Switches amplifier monitoring on and off for a sheet of pages and saves the alarm history as
 * CSV. Switching on takes the busy bit and the station locks, checks the amplifier's condition
 * record and posts a timer message to the visible page. View and pages meet in gbMnt2Monitoring:
 * the lamp timer finds it at 0 after a page has failed and then gives back the bit and the locks.
 * The CSV is built from the history, channel count and identity in the shared monitor state, so a
 * save depends on the alarm page having filled them.
 */
#include "monitor/mnt2_window.h"

#include <cstdio>
#include <cstring>

#include "link/amplifier/connected_amplifier.h"
#include "link/amplifier/session.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/files/file_kinds.h"
#include "link/files/text_files.h"
#include "link/texts/status_texts.h"
#include "monitor/mnt2_pages.h"
#include "onc/onc_manager.h"
#include "onc/station_dlgs.h"
#include "platform/fw/frame.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "platform/win/time.h"
#include "resources/mqd9/ids.h"
#include "uikit/app_services.h"
#include "uikit/uie_settings.h"

FW_IMPLEMENT_DYNCREATE(CMnt2Doc, fw::CDocument)
FW_IMPLEMENT_DYNCREATE(CMonitor2View, fw::CScrollView)

namespace {

constexpr std::uint16_t kCommBit = 0x8;
constexpr std::uint8_t kLockBit = 0x10;
// The timer message each page takes when the switch kicks it, in tab order.
constexpr fw::UINT_PTR kKickIds[kMnt2PageCount] = {5, 8, 8, 6, 7, 8, 7};

void LockStations(bool on) {
  CUieAmpIDSelDlg::SetLock(kLockBit, on);
  CUieAmpSearchDlg::SetLock(kLockBit, on);
  CUieAmpNameDlg::SetLock(kLockBit, on);
}

// printf into a string of the length the text takes.
template <typename... Args>
std::string FormatText(const std::string& format, Args... args) {
  // The first pass only measures, the second writes. For "abc" n is 3, the buffer takes 4 with the
  // terminator and is cut back to 3. An error or an empty result gives "". The formats come from
  // string resources, so their conversions must agree with the arguments in number, order and
  // type.
  const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), args...);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// A fixed-width field that is full may have no terminator, so the length is bounded by the field's
// size.
std::string IdentityField(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// ---- CMnt2Doc ----------------------------------------------------------------------------

CMnt2Doc::CMnt2Doc() {
  MapCommand(fw::ID_FILE_SAVE, [this] { OnFileSave(); });
  MapCommand(fw::ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

std::string CMnt2Doc::GetTitle() const {
  // Loaded at the first call and kept for all later ones.
  static const std::string title = fw::LoadString(mqd9::IDS_MNT2_TITLE);
  return title;
}

// The order decides the message: channels not yet loaded mean that the alarm tab has to be opened
// first, and only after that does a count of 0 mean an empty history.
bool CMnt2Doc::HasHistory() {
  if (gnMnt2AlarmChannelCount != kMnt2AlarmChannels) {
    fw::AfxMessageBox(mqd9::IDS_MNT2_OPEN_ALARM_TAB, fw::MB_OK);
    return false;
  }
  if (gMnt2AlarmHis.nCount <= 0) {
    fw::AfxMessageBox(mqd9::IDS_MNT2_NO_ALARM_HISTORY, fw::MB_OK);
    return false;
  }
  return true;
}

void CMnt2Doc::OnFileSave() {
  if (!HasHistory()) return;
  if (GetPathName().empty()) {
    // Without a path there is no file to write again, so one is asked for; OnFileSaveAs repeats
    // the history check.
    OnFileSaveAs();
    return;
  }
  if (DoSave(GetPathName().c_str(), true)) fw::AfxMessageBox(mqd9::IDS_SAVE_DONE, fw::MB_OK);
  else srvUieWarnBoxId(mqd9::IDS_SAVE_FAILED);
}

void CMnt2Doc::OnFileSaveAs() {
  if (!HasHistory()) return;
  const std::string path = srvUieSaveFileSel(this);
  if (!path.empty()) DoSave(path.c_str(), true);
}

bool CMnt2Doc::OnSaveDocument(const char* path) {
  std::string p = path ? path : "";
  // In code page 932 the second byte of a two-byte character can be 0x5C, the backslash, so the
  // search must go by characters. The dot, 0x2E, is never such a second byte, and a plain search
  // is enough for it.
  const std::size_t slash = win::Cp932FindLastOf(p, "/\\");
  const std::size_t dot = p.find_last_of('.');
  // A dot counts only after the last separator: "C:\data\list.csv" gives ".csv", while
  // "C:\a.csv\list" gives no extension.
  std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? p.substr(dot) : "";
  if (ext.size() > 256) ext.resize(256);
  if (win::Cp932FindText(ext, "CSV") != std::string::npos || win::Cp932FindText(ext, "csv") != std::string::npos)
    return WriteAlarmHisCsv(path);
  fw::AfxMessageBox(mqd9::IDS_SAVE_WRONG_EXTENSION, fw::MB_OK);
  return fw::CDocument::OnSaveDocument(path);
}

// The whole text is put together in memory and written in one call: heading, identity line, column
// names, then one line per history entry.
bool CMnt2Doc::WriteAlarmHisCsv(const char* path) {
  const SMnt2AlarmHisTable_Data& t = gMnt2AlarmHis;
  const SPrdAmpIdentity_Data& id = gMnt2AlarmIdentity;
  const win::SystemTime now = win::GetLocalTime();
  std::string date = win::FormatShortDate(now) + " - " + win::FormatTime24(now);
  if (date.size() > 100) date.resize(100);
  std::string version;
  srvPrd_Version_Rd(version);
  std::string text = fw::LoadString(mqd9::IDS_MNT2_CSV_HEADER);
  // Keeps the loop inside the 20 rows of the table: -1 gives 0 and 25 gives 20. The identity line
  // prints the count as stored.
  const int count = t.nCount < 0 ? 0 : (t.nCount > kMnt2HistoryRows ? kMnt2HistoryRows : t.nCount);
  text += FormatText(fw::LoadString(mqd9::IDS_MNT2_CSV_HEADER_LINE), static_cast<int>(t.nCount), date.c_str(),
                 IdentityField(id.AmpModel, sizeof id.AmpModel).c_str(), IdentityField(id.AmpOption, sizeof id.AmpOption).c_str(),
                 IdentityField(id.Capacity, sizeof id.Capacity).c_str(), IdentityField(id.SeriesFlag, sizeof id.SeriesFlag).c_str(),
                 IdentityField(id.MotorModel, sizeof id.MotorModel).c_str(),
                 IdentityField(id.MotorSeries, sizeof id.MotorSeries).c_str(),
                 IdentityField(id.MotorOption, sizeof id.MotorOption).c_str(), version.c_str());
  text += fw::LoadString(mqd9::IDS_MNT2_CSV_COLUMNS);
  const std::string line = fw::LoadString(mqd9::IDS_MNT2_CSV_LINE);
  for (int i = 0; i < count; ++i) {
    // Rows are numbered from 1 in the file. The motor time goes out as its hours, minutes and
    // seconds, not as the value sent, and the nine value texts keep the order of the slots.
    const SMnt2AlarmHis_Data& r = t.rows[i];
    // The formats name the 32-bit values as long: they are passed at that width.
    text += FormatText(line, i + 1, static_cast<int>(r.wCode), r.szName, r.szSubCode,
                   static_cast<unsigned long>(r.dwMainHours), static_cast<unsigned long>(r.dwControlHours),
                   static_cast<unsigned long>(r.dwMotorHours), static_cast<unsigned long>(r.dwMotorMinutes),
                   static_cast<unsigned long>(r.dwMotorSeconds), r.values[0].szText, r.values[1].szText,
                   r.values[2].szText, r.values[3].szText, r.values[4].szText, r.values[5].szText,
                   r.values[6].szText, r.values[7].szText, r.values[8].szText,
                   static_cast<unsigned>(r.byControlMode), static_cast<unsigned>(r.byMode), r.szControlMode,
                   r.szMode);
  }
  if (!PrdTextFile_WriteCrLf(path ? path : "", text)) {
    srvUieWarnBoxId(mqd9::IDS_SAVE_CREATE_FAILED);
    return false;
  }
  return true;
}

// ---- CMonitor2View ---------------------------------------------------------------------------

CMonitor2View::CMonitor2View() {
  MapCommand(mqd9::IDC_MNT2_SWITCH, [this] { OnMonitorSwitch(); });
  MapMessage(kMnt2ShowWarningPage, &CMonitor2View::OnShowWarningPage);
  MapMessage(kMnt2AlarmNotify, &CMonitor2View::OnAlarmNotify);
}

CMonitor2View::~CMonitor2View() {
  // Cleared before anything is torn down, so a page tick that still arrives finds monitoring off.
  gbMnt2Monitoring = 0;
  Mnt2ClearFirstTimeFlags();
  // The sheet first: it lets go of its pages as it goes.
  m_pSheet.reset();
  fw::CPropertyPage* pages[kMnt2PageCount] = {m_pIo, m_pStatus, m_pAlarm, m_pWarning, m_pDamping, m_pIq, m_pSystem};
  // The view owns the pages through plain pointers. They are still null if Create never made them,
  // and deleting null does nothing.
  for (int i = kMnt2PageCount - 1; i >= 0; --i) delete pages[i];
  Release();
}

fw::CPropertyPage* CMonitor2View::GetPage(int index) const {
  // Null without a sheet or for an index out of range, so callers test the pointer and not the
  // index.
  return m_pSheet && index >= 0 && index < m_pSheet->GetPageCount() ? m_pSheet->GetPage(index) : nullptr;
}

bool CMonitor2View::Create(const char* class_name, const char* window_name, fw::DWORD style, const fw::CRect& rect,
                           fw::CWnd* parent, fw::UINT id, fw::CCreateContext* context) {
  if (!fw::CScrollView::Create(class_name, window_name, style, rect, parent, id, context)) return false;
  m_pSheet = std::make_unique<fw::CPropertySheet>();
  m_pIo = new CMnt2IOMonitor2;
  m_pStatus = new CMnt2Digital;
  m_pAlarm = new CMnt2Alarm2;
  m_pWarning = new CMnt2Warning;
  m_pDamping = new CMnt2AutoDmpen;
  m_pIq = new CMnt2IQMonitor;
  m_pSystem = new CMnt2System;
  m_pIo->m_hViewWnd = m_hWnd;
  m_pStatus->m_hViewWnd = m_hWnd;
  m_pAlarm->m_hViewWnd = m_hWnd;
  m_pWarning->m_hViewWnd = m_hWnd;
  m_pIq->m_hViewWnd = m_hWnd;
  // This order is the tab order, and kKickIds is indexed by it. A page moved here needs its kick
  // id moved too: the warning page is index 3 and takes 6.
  for (fw::CPropertyPage* p : {static_cast<fw::CPropertyPage*>(m_pIo), static_cast<fw::CPropertyPage*>(m_pStatus),
                               static_cast<fw::CPropertyPage*>(m_pAlarm), static_cast<fw::CPropertyPage*>(m_pWarning),
                               static_cast<fw::CPropertyPage*>(m_pDamping), static_cast<fw::CPropertyPage*>(m_pIq),
                               static_cast<fw::CPropertyPage*>(m_pSystem)})
    m_pSheet->AddPage(p);
  if (!m_pSheet->Create(this, fw::WS_CHILD | fw::DS_SETFONT | fw::DS_FIXEDSYS, 0)) {
    DestroyWindow();
    m_pSheet.reset();
    return false;
  }
  m_lamp.Create("", style | fw::SS_BITMAP, fw::CRect(10, 5, 110, 30), this, mqd9::IDC_MNT2_LAMP);
  m_button.Create(fw::LoadString(mqd9::IDS_MNT2_BUTTON_ON_OFF).c_str(), style, fw::CRect(150, 5, 230, 28), this,
                  mqd9::IDC_MNT2_SWITCH);
  if (m_font.CreatePointFont(90, fw::LoadString(mqd9::IDS_MNT2_BUTTON_FONT).c_str())) {
    m_button.SetFont(&m_font);
    m_button.ShowWindow(fw::SW_SHOW);
  }
  m_bmpLit.LoadBitmap(mqd9::IDB_MNT2_LAMP_LIT);
  m_bmpUnlit.LoadBitmap(mqd9::IDB_MNT2_LAMP_UNLIT);
  m_bmpIdle.LoadBitmap(mqd9::IDB_MNT2_LAMP_IDLE);
  ShowLamp(&m_bmpIdle);
  // The sheet under the strip; the frame's client area holds both.
  m_pSheet->SetWindowPos(nullptr, 0, kMnt2StripHeight, 0, 0, fw::SWP_NOSIZE | fw::SWP_NOZORDER);
  if (fw::CFrameWnd* frame = GetParentFrame()) {
    // The frame is sized to fit the sheet: CalcWindowRect adds the frame's borders, and moving the
    // top up by 30 makes room for the strip. Only width and height are used, so the rectangle's
    // place on the screen does not matter.
    fw::CRect r = m_pSheet->GetWindowRect();
    frame->CalcWindowRect(&r);
    r.top -= kMnt2StripHeight;
    frame->SetWindowPos(nullptr, 0, 0, r.Width(), r.Height(), fw::SWP_NOMOVE | fw::SWP_NOZORDER);
  }
  m_pSheet->ShowWindow(fw::SW_SHOW);
  ShowWindow(fw::SW_SHOW);
  return true;
}

void CMonitor2View::OnInitialUpdate() {
  fw::CScrollView::OnInitialUpdate();
  SetScrollSizes(fw::MM_TEXT, fw::CSize(100, 100));
}

void CMonitor2View::ShowLamp(fw::CBitmap* picture) {
  // The lamp has no window until Create has got past the sheet.
  if (!m_lamp.m_hWnd) return;
  m_lamp.SetBitmap(picture);
  m_lamp.ShowWindow(fw::SW_SHOW);
}

// Can run when nothing is held, as in the destructor or at the lamp tick that follows a
// switch-off. The mask clears only this window's bit: 0x9 becomes 0x1.
void CMonitor2View::Release() {
  LockStations(false);
  gwCommActivity = static_cast<std::uint16_t>(gwCommActivity & ~kCommBit);
}

// The bit and the locks are taken before the check talks to the amplifier, so a failed check has
// to give them back itself. It returns before the lamp timer is set and the pages are kicked, and
// no page starts.
void CMonitor2View::OnMonitorSwitch() {
  gbMnt2Monitoring = gbMnt2Monitoring ? 0 : 1;
  if (gbMnt2Monitoring) {
    gwCommActivity = static_cast<std::uint16_t>(gwCommActivity | kCommBit);
    LockStations(true);
    OncStatus error = 0;
    if (srvPrd_Onc_Net_Open() == 0) {
      int station = 0;
      srvPrd_TargetAmpKyoku_Rd(station);
      std::uint8_t cond[kOncSysConditionSize] = {};
      const OncStatus st = Onc_SysCondition_Rd(station, kOncSysConditionSize, cond);
      Onc_Net_Close();
      // A failed read is reported with its own status; a record that was read but whose amplifier
      // is not served gives OncNeg(-22).
      if (st != 0) error = st;
      else if (!PrdSysCondition::Decode(cond).Served()) error = OncNeg(-22);
    } else {
      // The pages report the link's failure at their first poll.
      Onc_Net_Close();
    }
    if (error != 0) {
      char text[1024] = {};
      srvPrd_ErrMsg_Rd(error, sizeof text, text);
      srvUieWarnBox(text);
      gbMnt2Monitoring = 0;
      Release();
      return;
    }
    // 0 means that the lit picture is showing, so the first tick, a second later, changes to the
    // unlit one.
    m_nBlink = 0;
    ShowLamp(&m_bmpLit);
    SetTimer(kMnt2TimerLamp, 1000);
  } else {
    Release();
    ShowLamp(&m_bmpIdle);
    // The next start must initialise every page afresh, perhaps for another amplifier. The lamp
    // timer is left running here; its next tick finds the switch at 0 and kills it.
    Mnt2ClearFirstTimeFlags();
  }
  // Done for a stop as well: the kicked page finds the switch at 0 and ends its polling.
  KickPages();
}

void CMonitor2View::KickPages() {
  for (int i = 0; i < kMnt2PageCount; ++i) {
    fw::CPropertyPage* page = GetPage(i);
    // Posted, not sent, so the switch handler returns before the page begins its exchange. Pages
    // without a window or out of sight are passed over.
    if (page && page->m_hWnd && page->IsWindowVisible()) page->PostMessage(fw::WM_TIMER, kKickIds[i], 0);
  }
}

// Besides blinking, this is where a failure inside a page gets cleaned up: the page only clears
// the switch, and the next tick kills this timer, shows the idle lamp, resets the first-time flags
// and releases the bit and the locks.
void CMonitor2View::OnTimer(fw::UINT_PTR id) {
  if (gbMnt2Monitoring == 1) {
    if (m_nBlink == 1) {
      ShowLamp(&m_bmpLit);
      m_nBlink = 0;
    } else {
      ShowLamp(&m_bmpUnlit);
      m_nBlink = 1;
    }
  } else {
    KillTimer(kMnt2TimerLamp);
    ShowLamp(&m_bmpIdle);
    Mnt2ClearFirstTimeFlags();
    Release();
  }
  fw::CScrollView::OnTimer(id);
}

fw::LRESULT CMonitor2View::OnShowWarningPage(fw::WPARAM, fw::LPARAM) {
  if (!m_pSheet) return 0;
  if (fw::CFrameWnd* frame = GetParentFrame()) {
    // Bringing a minimised frame to the top would leave it minimised, so it is restored instead.
    if (frame->IsIconic()) frame->ShowWindow(fw::SW_SHOWNORMAL);
    else frame->BringWindowToTop();
  }
  m_pSheet->SetActivePage(m_pWarning);
  return 0;
}
