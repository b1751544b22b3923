// The IQ area page (the words the amplifier exchanges with a controller on
// the bus, once a second) and the system page (the identity of the amplifier
// and the motor, read each time it is shown during monitoring).
#include <cstdio>

#include "link/core/commands.h"
#include "link/core/generic_access.h"
#include "link/texts/languages.h"
#include "monitor/mnt2_pages.h"
#include "platform/fw/ddx.h"
#include "onc/alarm_watch.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"

namespace {

// Column 0 is the address, 1 to 16 the bits, 17 a narrow gap, 18 hexadecimal, 19 signed decimal
// and 20 the 32-bit pair. The 11 rows include the heading, so an empty grid has 10 blank rows.
constexpr int kIqCols = 21, kIqEmptyRows = 11;
constexpr int kIqTwips = 14;

// Other types have no area to read here: InitMonitor blanks both grids for them, and ReadArea
// reports success without an exchange, so the page keeps polling quietly.
bool BusInterface(int type) { return type == 1 || type == 3; }

// Row 0 becomes the fixed heading row, so word d belongs in row d + 1 everywhere else. Widths are
// scaled by kIqTwips: a bit column of 20 is set to 280.
void SetupIqGrid(COcxGrid& grid) {
  if (!grid.m_hWnd) return;
  const int language = CICMCountry().GetIniLangID();
  const bool plain = language == 1041 || language == 2052;
  grid.SetCols(kIqCols);
  grid.SetRows(kIqEmptyRows);
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  grid.SetBackColorBkg(static_cast<std::int32_t>(srvUieDlgBackColor()));
  grid.SetRow(0);
  for (int c = 0; c < kIqCols; ++c) {
    std::string title;
    int width = 20;
    short align = ocx::grid::kAlignRightCenter;
    if (c == 0) {
      title = fw::LoadString(mqd9::IDS_MNT2_IQ_ADDRESS);
      width = language == 1041 ? 40 : 58;
    } else if (c <= 16) {
      // Headings run from 15 down to 0: column 1 gets 15 and column 16 gets 0, the same order in
      // which ShowWords writes the bits.
      title = std::to_string(16 - c);
    } else if (c == 17) {
      width = 3;
      align = ocx::grid::kAlignLeftTop;
    } else if (c == 18) {
      title = plain ? "" : "HEX.   ";
      width = 55;
    } else if (c == 19) {
      title = plain ? "" : "DEC.     ";
      width = 80;
    } else {
      title = plain ? "" : "DEC.(2word) ";
      width = 90;
    }
    grid.SetTextMatrix(0, c, title);
    grid.SetColWidth(c, width * kIqTwips);
    grid.SetColAlignment(c, align);
  }
}

// The words of one grid: bits, hexadecimal, signed decimal and, on even rows, the 32-bit pair.
void ShowWords(COcxGrid& grid, const std::uint8_t* answer, bool to_controller, int count) {
  char text[32];
  // The second test keeps writes inside the grid: with 11 rows the last word shown is d = 9, in
  // row 10.
  for (int d = 0; d < count && d + 1 < grid.GetRows(); ++d) {
    const std::uint16_t w = Mnt2IqWord(answer, to_controller, d);
    // The highest bit goes leftmost: 0x8001 puts a 1 in columns 1 and 16 and 0 between them.
    for (int b = 0; b < 16; ++b) grid.SetTextMatrix(d + 1, 1 + b, ((w >> (15 - b)) & 1) ? "1" : "0");
    std::snprintf(text, sizeof text, "%04X H", static_cast<unsigned>(w));
    grid.SetTextMatrix(d + 1, 18, text);
    // Going through int16_t gives the signed reading, so 0xFFFF shows as -1.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<std::int16_t>(w)));
    grid.SetTextMatrix(d + 1, 19, text);
    // The even word is the low half and the next word the high half: 0x0001 followed by 0x0002
    // gives 0x00020001, shown as 131073. Widening to 32 unsigned bits before the shift keeps the
    // high word's top bit well defined.
    if (d % 2 == 0) {
      const std::uint16_t high = Mnt2IqWord(answer, to_controller, d + 1);
      const long pair = static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) | w);
      std::snprintf(text, sizeof text, "%ld", pair);
      grid.SetTextMatrix(d + 1, 20, text);
    }
  }
}

}  // namespace

// ---- IQ area page -------------------------------------------------------------------------

CMnt2IQMonitor::CMnt2IQMonitor() : CMnt2Page(mqd9::IDD_MNT2_IQ, kMnt2TimerPoll) { gbAlarmAnnounced = 1; }

// The flag raised by the constructor stays up for the whole life of the page object, not just
// while the page is shown.
CMnt2IQMonitor::~CMnt2IQMonitor() {
  CloseLink();
  gbAlarmAnnounced = 0;
}

void CMnt2IQMonitor::DoDataExchange(fw::CDataExchange* dx) {
  CUieScalablePage::DoDataExchange(dx);
  fw::DDX_Control(dx, mqd9::IDC_MNT2_IQ_TO_PLC, m_gridToPlc);
  fw::DDX_Control(dx, mqd9::IDC_MNT2_IQ_FROM_PLC, m_gridFromPlc);
}

bool CMnt2IQMonitor::OnInitDialog() {
  CUieScalablePage::OnInitDialog();
  SetupIqGrid(m_gridToPlc);
  SetupIqGrid(m_gridFromPlc);
  return true;
}

// ArmTimer is reached only at the end, so each early return leaves the timer killed and polling
// stopped.
void CMnt2IQMonitor::OnTimer(fw::UINT_PTR id) {
  KillTimer(kMnt2TimerPoll);
  if (gbMnt2Monitoring == 0) return;
  if (id == kMnt2TimerPoll) {
    if (gbMnt2FirstTime[kMnt2FirstIq] == 0) {
      if (!InitMonitor()) {
        gbMnt2Monitoring = 0;
        return;
      }
      // Set only after InitMonitor returns true. From then on polls reuse the stored model kind
      // and interface type until the flag is cleared.
      gbMnt2FirstTime[kMnt2FirstIq] = 1;
    }
    if (ReadArea() != 0) {
      gbMnt2Monitoring = 0;
      return;
    }
  }
  ArmTimer(kMnt2PollMs);
}

bool CMnt2IQMonitor::OnKillActive() {
  StopTimer();
  CloseLink();
  return CUieScalablePage::OnKillActive();
}

// The timer is killed before the base class handles the destruction, because StopTimer needs the
// window handle.
void CMnt2IQMonitor::OnDestroy() {
  StopTimer();
  CUieScalablePage::OnDestroy();
}

// The wheel scrolls only m_gridToPlc, three rows a message, and is not passed on. The high word
// must be read as signed, since a negative delta means down. Going up stops at row 1, just below
// the heading: from row 3, 3 - 3 = 0 becomes 1.
fw::LRESULT CMnt2IQMonitor::WindowProc(fw::UINT msg, fw::WPARAM wparam, fw::LPARAM lparam) {
  if (msg == fw::WM_MOUSEWHEEL && m_gridToPlc.m_hWnd) {
    const auto delta = static_cast<std::int16_t>(fw::HIWORD(wparam));
    const std::int32_t top = m_gridToPlc.GetTopRow();
    m_gridToPlc.SetTopRow(delta < 0 ? top + 3 : (top - 3 < 1 ? 1 : top - 3));
    return 0;
  }
  return CUieScalablePage::WindowProc(msg, wparam, lparam);
}

bool CMnt2IQMonitor::InitMonitor() {
  // OpenLink returns at once while a link is open, so any leftover link is dropped first to force
  // a fresh lock and open.
  CloseLink();
  if (!OpenLink()) {
    // Reported, and monitoring is off.
    m_nTimerState = kMnt2TimerInitialised;
    return true;
  }
  std::uint8_t cond[kOncSysConditionSize] = {};
  const OncStatus st = ReadCondition(cond);
  CloseLink();
  if (st != 0) {
    Mnt2FailInit();
    return false;
  }
  // Kept in members because ReadArea and ShowArea need them on each poll without reading the
  // condition again.
  m_nModelKind = cond[qli_rec::kCondModelKind];
  m_nInterfaceType = cond[qli_rec::kCondAmpKind];
  if (m_gridToPlc.m_hWnd && m_gridFromPlc.m_hWnd) {
    if (BusInterface(m_nInterfaceType)) {
      int a = 0, b = 0;
      Mnt2IqWordCounts(m_nModelKind, a, b);
      // One extra row for the heading. Addresses run on from the first grid to the second: with a
      // = 10 the first shows 0 to 9 and the second starts at 10.
      m_gridToPlc.SetRows(a + 1);
      m_gridFromPlc.SetRows(b + 1);
      for (int d = 0; d < a; ++d) m_gridToPlc.SetTextMatrix(d + 1, 0, std::to_string(d));
      for (int d = 0; d < b; ++d) m_gridFromPlc.SetTextMatrix(d + 1, 0, std::to_string(a + d));
    } else {
      // Without a bus interface the grids return to their empty size and old words are wiped, with
      // the heading row kept. Redraw is off during the 210 cell writes per grid.
      for (COcxGrid* g : {&m_gridToPlc, &m_gridFromPlc}) {
        g->SetRedraw(false);
        g->SetRows(kIqEmptyRows);
        for (int r = 1; r < kIqEmptyRows; ++r)
          for (int c = 0; c < kIqCols; ++c) g->SetTextMatrix(r, c, "");
        g->SetRedraw(true);
      }
    }
  }
  m_nTimerState = kMnt2TimerInitialised;
  return true;
}

// Returns 0 after a good read or when there is nothing to read, 1 when the link did not open,
// otherwise the status of the exchange. The caller tests only for non-zero.
std::uint16_t CMnt2IQMonitor::ReadArea() {
  if (!BusInterface(m_nInterfaceType)) return 0;
  if (!OpenLink()) return 1;
  ReadStation();
  std::uint8_t answer[kMnt2IqAnswerSize] = {};
  const OncStatus st = srvPrd_Onc_General_Acs(m_nStation, qli_req::kCmdRead, 0, qli_req::kKindStatus, 0, 0,
                                              qli_req::kStatusIqArea, 0, nullptr, kMnt2IqAnswerSize, answer);
  // Closed before the status is tested, so the port lock is already released when the warning box
  // appears.
  CloseLink();
  if (st != 0) {
    Mnt2Fail(st);
    return st;
  }
  ShowArea(answer);
  return 0;
}

void CMnt2IQMonitor::ShowArea(const std::uint8_t* answer) {
  if (!m_gridToPlc.m_hWnd || !m_gridFromPlc.m_hWnd) return;
  int a = 0, b = 0;
  Mnt2IqWordCounts(m_nModelKind, a, b);
  m_gridToPlc.SetRedraw(false);
  m_gridFromPlc.SetRedraw(false);
  ShowWords(m_gridToPlc, answer, true, a);
  ShowWords(m_gridFromPlc, answer, false, b);
  m_gridToPlc.SetRedraw(true);
  m_gridFromPlc.SetRedraw(true);
}

// ---- System page ----------------------------------------------------------------------------

CMnt2System::CMnt2System() : CMnt2Page(mqd9::IDD_MNT2_SYSTEM, kMnt2TimerPoll) {}

// ReadIdentity never arms a timer, so the message posted when the page is shown gives one read per
// showing.
void CMnt2System::OnTimer(fw::UINT_PTR) {
  if (gbMnt2Monitoring == 1) ReadIdentity();
}

bool CMnt2System::ReadIdentity() {
  ReadStation();
  if (!OpenLink()) {
    gbMnt2Monitoring = 0;
    return false;
  }
  OncStatus st = srvPrd_SysCondition_Rd(m_nStation, m_identity);
  if (st != 0) {
    Mnt2Fail(st);
    CloseLink();
    return false;
  }
  // Shown before the version read, so the identity stays on the page even if that second exchange
  // fails.
  ShowIdentity();
  if (srvUieIniIntGet("Motiq", "Scp", 0) != 0) {
    char versions[3][40] = {};
    st = srvPrd_AmpVersion_Rd(m_nStation, versions);
    if (st != 0) {
      Mnt2Fail(st);
      CloseLink();
      return false;
    }
    for (int id : {mqd9::IDC_MNT2_SYS_L_ROM_VERSION, mqd9::IDC_MNT2_SYS_L_ROM_CRC, mqd9::IDC_MNT2_SYS_L_OPTION,
                   mqd9::IDC_MNT2_SYS_ROM_VERSION, mqd9::IDC_MNT2_SYS_ROM_CRC, mqd9::IDC_MNT2_SYS_OPTION})
      if (fw::CWnd* w = GetDlgItem(id)) w->ShowWindow(fw::SW_SHOW);
    const int texts[3] = {mqd9::IDC_MNT2_SYS_ROM_VERSION, mqd9::IDC_MNT2_SYS_ROM_CRC, mqd9::IDC_MNT2_SYS_OPTION};
    // The length is capped at 40 because a completely filled field may have no terminator.
    for (int i = 0; i < 3; ++i) SetDlgItemText(texts[i], std::string(versions[i], strnlen(versions[i], 40)));
  }
  CloseLink();
  return true;
}

// Fields are cut at their own size for the same reason. Several go to controls with a different
// name, such as AmpOption to the voltage text and MotorSeries to the rated speed, so follow the
// pairs here rather than the names.
void CMnt2System::ShowIdentity() {
  auto field = [](const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); };
  const SPrdAmpIdentity_Data& id = m_identity;
  SetDlgItemText(mqd9::IDC_MNT2_SYS_AMP_MODEL, field(id.AmpModel, sizeof id.AmpModel));
  SetDlgItemText(mqd9::IDC_MNT2_SYS_VOLTAGE, field(id.AmpOption, sizeof id.AmpOption));
  SetDlgItemText(mqd9::IDC_MNT2_SYS_CAPACITY, field(id.Capacity, sizeof id.Capacity));
  SetDlgItemText(mqd9::IDC_MNT2_SYS_Z_NUMBER, field(id.SeriesFlag, sizeof id.SeriesFlag));
  SetDlgItemText(mqd9::IDC_MNT2_SYS_MOTOR_MODEL, field(id.MotorModel, sizeof id.MotorModel));
  SetDlgItemText(mqd9::IDC_MNT2_SYS_RATED_SPEED, field(id.MotorSeries, sizeof id.MotorSeries));
  SetDlgItemText(mqd9::IDC_MNT2_SYS_ENCODER, field(id.MotorOption, sizeof id.MotorOption));
}
