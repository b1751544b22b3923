// The alarm-history page: the current alarm and the energising times once a
// second, the amplifier's history of up to 20 alarms in a grid, what the
// chosen alarm recorded, and the reset, the clear and the CSV file.
#include <cstdio>
#include <cstring>
#include <memory>

#include "link/amplifier/session.h"
#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/languages.h"
#include "monitor/mnt2_pages.h"
#include "monitor/mnt2_window.h"
#include "platform/fw/ddx.h"
#include "onc/alarm_watch.h"
#include "onc/onc_manager.h"
#include "platform/fw/msgbox.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "uikit/progress_dlg.h"
#include "uikit/uie_montable.h"

namespace {

// ReadStatus decodes this answer up to its last byte, 9.
constexpr int kStatusAnswer = 10;
// One heading row and the 20 alarms.
constexpr int kGridCols = 6, kGridRows = 21;
constexpr int kAlarmTwips = 14;
// Entry k fills gMnt2AlarmChannel[k], so the order here is the channel order that DecodeHistory
// passes on.
constexpr int kAlarmChannelIds[kMnt2AlarmChannels] = {48, 48, 17, 18, 22, 19, 20, 45, 14, 0};
constexpr fw::COLORREF kNoticeRed = fw::RGB(255, 0, 0);

// The parameter set the first-time initialisation loads (only its failure matters here).
SPrdNewPara_Data& InitialSet() {
  // Made on first use and kept, so each later initialisation loads into the same object.
  static std::unique_ptr<SPrdNewPara_Data> set = std::make_unique<SPrdNewPara_Data>();
  return *set;
}

// Column widths by the language of the settings.
const int* GridWidths(int language) {
  // Each table needs kGridCols entries, because SetupGrid reads that many from whichever one is
  // returned.
  static constexpr int k1028[] = {30, 180, 90, 90, 105, 80};
  static constexpr int k1041[] = {30, 200, 80, 110, 110, 115};
  static constexpr int k1042[] = {30, 180, 100, 110, 130, 100};
  static constexpr int k2052[] = {25, 158, 110, 100, 110, 85};
  static constexpr int kOther[] = {25, 180, 90, 175, 185, 110};
  switch (language) {
    case 1028: return k1028;
    case 1041: return k1041;
    case 1042: return k1042;
    case 2052: return k2052;
    default: return kOther;
  }
}

// Low byte first: 0x34, 0x12 gives 0x1234.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

CMnt2Alarm2::CMnt2Alarm2() : CMnt2Page(mqd9::IDD_MNT2_ALARM, kMnt2TimerPoll) {
  // Stays 1 for as long as the page object exists; the destructor sets it back to 0.
  gbAlarmAnnounced = 1;
  MapEvent(mqd9::IDC_MNT2_HISTORY_GRID, ocx::grid::kRowColChangeEvent,
           [this](fw::DispArgs&) { OnGridRowColChange(); });
  MapCommand(mqd9::IDC_MNT2_ALARM_RESET, [this] { OnAlarmReset(); });
  MapCommand(mqd9::IDC_MNT2_HISTORY_CLEAR, [this] { OnHistoryClear(); });
  MapCommand(mqd9::IDC_MNT2_CSV_OUT, [this] { OnCsvOut(); });
}

CMnt2Alarm2::~CMnt2Alarm2() {
  CloseLink();
  gbAlarmAnnounced = 0;
}

void CMnt2Alarm2::DoDataExchange(fw::CDataExchange* dx) {
  CUieScalablePage::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_MNT2_HISTORY_GRID, m_grid);
}

bool CMnt2Alarm2::OnInitDialog() {
  CUieScalablePage::OnInitDialog();
  SetupGrid();
  gMnt2AlarmHis = SMnt2AlarmHisTable_Data{};
  // ReadHistory compares new answers with these bytes, so an alarm history of nothing but zeros
  // counts as unchanged and leaves the grid blank.
  std::memset(m_byHistory, 0, sizeof m_byHistory);
  return true;
}

void CMnt2Alarm2::SetupGrid() {
  if (!m_grid.m_hWnd) return;
  m_grid.SetCols(kGridCols);
  m_grid.SetRows(kGridRows);
  m_grid.SetFixedRows(1);
  m_grid.SetFixedCols(0);
  m_grid.SetBackColorBkg(static_cast<std::int32_t>(srvUieDlgBackColor()));
  const int* widths = GridWidths(CICMCountry().GetIniLangID());
  for (int c = 0; c < kGridCols; ++c) {
    // The six titles must have consecutive string ids in column order.
    m_grid.SetTextMatrix(0, c, fw::LoadString(mqd9::IDS_MNT2_HISTORY_TITLE_BASE + c));
    const bool left = c == 1 || c == 2;
    m_grid.SetColAlignment(c, left ? ocx::grid::kAlignLeftCenter : ocx::grid::kAlignRightCenter);
    m_grid.SetColWidth(c, widths[c] * kAlarmTwips);
  }
}

void CMnt2Alarm2::OnTimer(fw::UINT_PTR id) {
  KillTimer(kMnt2TimerPoll);
  if (gbMnt2Monitoring != 1 || id != kMnt2TimerPoll) return;
  // The set-up runs on the first timer tick rather than in OnInitDialog. If it fails, monitoring
  // is switched off and no further tick is armed.
  if (gbMnt2FirstTime[kMnt2FirstAlarm] == 0) {
    if (!InitMonitor()) {
      gbMnt2Monitoring = 0;
      return;
    }
    gbMnt2FirstTime[kMnt2FirstAlarm] = 1;
  }
  StopTimer();
  // Only a poll in which both reads succeed arms the next one. Any failure falls through to the
  // notice and ends the polling.
  if (ReadStatus()) {
    ShowCommError(false);
    if (ReadHistory()) {
      ArmTimer(kMnt2PollMs);
      return;
    }
  }
  ShowCommError(true);
  gbMnt2Monitoring = 0;
}

bool CMnt2Alarm2::OnKillActive() {
  StopTimer();
  CloseLink();
  return CUieScalablePage::OnKillActive();
}

void CMnt2Alarm2::OnDestroy() {
  StopTimer();
  CUieScalablePage::OnDestroy();
}

fw::LRESULT CMnt2Alarm2::WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) {
  if (msg == fw::WM_MOUSEWHEEL && m_grid.m_hWnd) {
    // The high word is unsigned, so the cast restores the sign: a backward notch of -120 arrives
    // as 0xFF88, which would otherwise read as 65416.
    const auto delta = static_cast<std::int16_t>(fw::HIWORD(wparam));
    const std::int32_t top = m_grid.GetTopRow();
    // Three rows a message, and never above row 1, since row 0 is the fixed heading: from row 3 it
    // goes to 1, not 0.
    m_grid.SetTopRow(delta < 0 ? top + 3 : (top - 3 < 1 ? 1 : top - 3));
    return 0;
  }
  return CUieScalablePage::WindowProc(msg, wparam, lparam);
}

fw::CBrush* CMnt2Alarm2::OnCtlColor(fw::CDC* dc, fw::CWnd* wnd, fw::UINT ctl_color) {
  fw::CBrush* brush = CUieScalablePage::OnCtlColor(dc, wnd, ctl_color);
  // Set after the base class has run, so that its colours do not replace the red.
  if (wnd && wnd->GetDlgCtrlID() == mqd9::IDC_MNT2_COMM_NOTICE) dc->SetTextColor(kNoticeRed);
  return brush;
}

bool CMnt2Alarm2::InitMonitor() {
  CloseLink();
  ShowCommError(false);
  // ShowCommError returns early when its state has not changed, so the control is also hidden
  // directly.
  if (fw::CWnd* notice = GetDlgItem(mqd9::IDC_MNT2_COMM_NOTICE)) notice->ShowWindow(fw::SW_HIDE);
  if (!OpenLink()) return false;
  ReadStation();
  OncStatus st = srvPrd_SysCondition_Rd(m_nStation, gMnt2AlarmIdentity);
  // Runs only if the condition was read; st then holds the first failure of the two.
  if (st == 0) st = static_cast<OncStatus>(srvPrd_NewPara_ComRd(nullptr, nullptr, 0, &InitialSet(), 0, 0, 0, 0));
  // Closed before the result is looked at, so a failure leaves no link open.
  CloseLink();
  if (st != 0) {
    Mnt2FailInit();
    return false;
  }
  static SUieMonTable_Data table;
  srvUieMonTableRead(table);
  // OnCsvOut tests this count, so the CSV file is refused until the set-up has come this far.
  gnMnt2AlarmChannelCount = kMnt2AlarmChannels;
  for (int k = 0; k < kMnt2AlarmChannels; ++k) Mnt2LookupChannel(table, kAlarmChannelIds[k], gMnt2AlarmChannel[k]);
  return true;
}

void CMnt2Alarm2::NotifyView() {
  if (m_hViewWnd) fw::SendMessage(m_hViewWnd, kMnt2AlarmNotify, 0, 0);
}

bool CMnt2Alarm2::ReadStatus() {
  if (!OpenLink()) return false;
  ReadStation();
  // Into the manager's last answer: the main frame's alarm watch reads its status word.
  std::uint8_t* answer = theOncManager.AnswerArea();
  const OncStatus st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindStatus, 0, 0,
                                              qli_req::kStatusAlarm, 0, nullptr, kStatusAnswer, answer);
  CloseLink();
  if (st != 0) {
    Mnt2Fail(st);
    return false;
  }
  if (answer[0] & 0x01) NotifyView();
  m_byCurrentCode = answer[2];
  SetDlgItemText(mqd9::IDC_MNT2_CURRENT_ALARM, Mnt2AlarmName(m_byCurrentCode));
  // Without an alarm the texts are emptied. Otherwise those last stored by DecodeHistory stay and
  // are shown again.
  if (m_byCurrentCode == 0) {
    m_strCurrentSubCode.clear();
    m_strCurrentDescription.clear();
  }
  SetDlgItemText(mqd9::IDC_MNT2_CURRENT_SUB_CODE, m_strCurrentSubCode);
  // Offsets 4, 6 and 8 each hold a 16-bit number, low byte first.
  SetDlgItemText(mqd9::IDC_MNT2_MAIN_HOURS, Mnt2HoursText(Le16(answer + 4)));
  SetDlgItemText(mqd9::IDC_MNT2_CONTROL_HOURS, Mnt2HoursText(Le16(answer + 6)));
  std::uint32_t h = 0, m = 0, s = 0, rest = 0;
  SetDlgItemText(mqd9::IDC_MNT2_MOTOR_TIME, Mnt2FormatMotorTime(Le16(answer + 8), h, m, s, rest));
  return true;
}

bool CMnt2Alarm2::ReadHistory() {
  OncStatus statuses[kMnt2HistoryBlocks];
  // Preset to a failure, so a block that the loop never reaches cannot pass for a good read.
  for (OncStatus& st : statuses) st = 1;
  Mnt2HistoryBlocks blocks = {};
  if (!OpenLink()) {
    // The link step has shown its text.
    StopTimer();
    ShowCommError(true);
    return false;
  }
  ReadStation();
  // Block i starts at entry 2 * i + 1: i = 3 fetches entries 7 and 8.
  for (int i = 0; i < kMnt2HistoryBlocks; ++i) {
    // Only the answer's own bytes: STR1, STR2 and two entries; the rest of the slot stays zero.
    statuses[i] = Onc_AlarmHis_Rd2(m_nStation, 2, 2 * i + 1, kMnt2HistoryAnswerSize, blocks[i]);
    // Status 1 ends the loop at once; after another failure the remaining blocks are still asked
    // for, and the first bad status is the one reported.
    if (statuses[i] == 1) break;
  }
  CloseLink();
  for (OncStatus st : statuses)
    if (st != 0) {
      gbMnt2Monitoring = 0;
      StopTimer();
      Mnt2ShowStatus(st);
      ShowCommError(true);
      return false;
    }
  for (const auto& block : blocks)
    if (block[0] & 0x01) {
      NotifyView();
      break;
    }
  // Compares from byte 2 on, so a change in the two status bytes alone does not redraw the grid
  // and move the user's chosen row.
  bool same = true;
  for (int i = 0; i < kMnt2HistoryBlocks && same; ++i)
    same = std::memcmp(blocks[i] + 2, m_byHistory[i] + 2, kMnt2HistoryAnswerSize - 2) == 0;
  if (same) return true;
  std::memcpy(m_byHistory, blocks, sizeof blocks);
  // Without a grid the history is still decoded, so gMnt2AlarmHis stays up to date.
  if (!m_grid.m_hWnd) {
    DecodeHistory(m_byHistory);
    return true;
  }
  m_grid.SetRedraw(false);
  DecodeHistory(m_byHistory);
  char number[16];
  for (int r = 1; r <= kMnt2HistoryRows; ++r) {
    // Rows beyond the count are blanked, because a longer history may have filled them before.
    if (r <= gMnt2AlarmHis.nCount) {
      const SMnt2AlarmHis_Data& row = gMnt2AlarmHis.rows[r - 1];
      std::snprintf(number, sizeof number, "%d", r);
      m_grid.SetTextMatrix(r, 0, number);
      m_grid.SetTextMatrix(r, 1, row.szName);
      m_grid.SetTextMatrix(r, 2, row.szSubCode);
      m_grid.SetTextMatrix(r, 3, row.szMainHours);
      m_grid.SetTextMatrix(r, 4, row.szControlHours);
      m_grid.SetTextMatrix(r, 5, row.szMotorTime);
    } else {
      for (int c = 0; c < kGridCols; ++c) m_grid.SetTextMatrix(r, c, "");
    }
  }
  // Row 1 current, columns 1 to 5 selected.
  m_grid.SetRow(1);
  m_grid.SetCol(5);
  m_grid.SetRowSel(1);
  m_grid.SetColSel(1);
  m_grid.SetRedraw(true);
  return true;
}

void CMnt2Alarm2::DecodeHistory(const Mnt2HistoryBlocks& raw) {
  Mnt2CurrentAlarm current;
  // Passed in as the code from the status answer. If the decoder returns a different one, its sub
  // code and description are taken over along with it.
  current.code = m_byCurrentCode;
  Mnt2DecodeHistory(raw, gMnt2AlarmChannel, gMnt2AlarmHis, current);
  if (current.code != m_byCurrentCode) {
    m_strCurrentSubCode = current.sub_code;
    m_strCurrentDescription = current.description;
    m_byCurrentCode = current.code;
    SetDlgItemText(mqd9::IDC_MNT2_CURRENT_SUB_CODE, m_strCurrentSubCode);
  }
}

bool CMnt2Alarm2::ShowHistoryRow(int row) {
  // Refuses the heading row 0; grid row 1 is rows[0]. A row beyond nCount is accepted and shows
  // whatever its entry holds.
  if (row < 1 || row > kMnt2HistoryRows) return false;
  m_nRow = row;
  const SMnt2AlarmHis_Data& r = gMnt2AlarmHis.rows[row - 1];
  char number[16];
  std::snprintf(number, sizeof number, "%d", row);
  SetDlgItemText(mqd9::IDC_MNT2_HISTORY_NO, number);
  for (int k = 0; k < 9; ++k) SetDlgItemText(mqd9::kMnt2HistoryValue[k], r.values[k].szText);
  SetDlgItemText(mqd9::IDC_MNT2_HIS_CONTROL_MODE, r.szControlMode);
  SetDlgItemText(mqd9::IDC_MNT2_HIS_MODE, r.szMode);
  return true;
}

void CMnt2Alarm2::OnGridRowColChange() {
  if (m_grid.m_hWnd) ShowHistoryRow(m_grid.GetRow());
}

void CMnt2Alarm2::ShowCommError(bool on) {
  const int state = on ? 1 : 0;
  // Lets the one-second poll call this each time without touching the control. Without a window
  // nothing is recorded, so a later call still takes effect.
  if (state == m_nNotice || !m_hWnd) return;
  m_nNotice = state;
  fw::CWnd* notice = GetDlgItem(mqd9::IDC_MNT2_COMM_NOTICE);
  if (!notice) return;
  notice->SetWindowText(on ? fw::LoadString(mqd9::IDS_MNT2_ALARM_WATCH_STOPPED).c_str() : "");
  notice->ShowWindow(on ? fw::SW_SHOW : fw::SW_HIDE);
}

// Serves both buttons: `reset` picks the alarm reset, otherwise the history is cleared. Polling
// stops first, so that no timer read falls between the question and the command.
void CMnt2Alarm2::ResetOrClear(bool reset) {
  StopTimer();
  OpenLink();  // a failure has been reported
  std::uint8_t cond[kOncSysConditionSize] = {};
  const OncStatus cond_st = ReadCondition(cond);
  if (cond_st != 0) {
    CloseLink();
    srvUieErrorBox(OncSigned(cond_st));
  } else if (!PrdSysCondition::Decode(cond).Served()) {
    CloseLink();
    Mnt2ShowStatus(static_cast<OncStatus>(-22));
    return;  // the poll waits until the page is shown again
  } else {
    // Noted before the command is sent, since it decides whether to switch back to online
    // afterwards.
    const bool was_online = (cond[0] & 0x04) == 0;
    const int asked = fw::AfxMessageBox(
        fw::LoadString(reset ? mqd9::IDS_MNT2_ALARM_RESET_ASK : mqd9::IDS_MNT2_HISTORY_CLEAR_ASK).c_str(),
        fw::MB_OKCANCEL | fw::MB_ICONINFORMATION);
    if (asked == fw::IDOK) {
      std::uint16_t word = 0;
      OncStatus st = reset ? Onc_Alarm_Rst(m_nStation, &word) : Onc_AlarmHis_Init(m_nStation, &word);
      // The wait box follows each reset, even a failed one, but a clear only when it succeeded.
      if (reset || st == 0) {
        CUieSimpleProgressDlg wait(1000, this);
        wait.m_strMessage = fw::LoadString(reset ? mqd9::IDS_MNT2_ALARM_RESETTING : mqd9::IDS_MNT2_HISTORY_CLEARING);
        wait.DoModal();
      }
      if (st == 0) {
        if (word & 0x01) NotifyView();
        // Shows the new state at once instead of waiting for the next poll; both reads open and
        // close the link themselves.
        if (ReadStatus()) {
          ShowCommError(false);
          ReadHistory();
        }
      } else {
        gbMnt2Monitoring = 0;
        srvUieErrorBox(OncSigned(st));
      }
      // Runs after a failed command as well as after a successful one.
      if (was_online) theOncManager.SwitchToOnline(false);
    }
  }
  CloseLink();
  // After a failed command gbMnt2Monitoring is 0, so the tick armed here only ends the timer in
  // OnTimer.
  ArmTimer(kMnt2PollMs);
}

void CMnt2Alarm2::OnCsvOut() {
  if (gnMnt2AlarmChannelCount == kMnt2AlarmChannels) {
    // Posted, so the save starts after this handler has returned.
    PostMessage(fw::WM_COMMAND, fw::ID_FILE_SAVE_AS, 0);
    return;
  }
  fw::AfxMessageBox(mqd9::IDS_MNT2_NO_ALARM_HISTORY, fw::MB_OK);
}
