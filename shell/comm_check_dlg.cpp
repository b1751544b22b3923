/*
 * Works through a table of serial formats on a timer. The start button sets g_running and arms the
 * timer; a tick runs Try for the row at index_, puts the outcome into the table and the grid, and
 * either arms the timer again or ends the scan. The flag g_running joins the buttons, the stop
 * request and the tick, so it has to change before UpdateButtons is called. Opening the dialog
 * fills the grid, sizes its columns and decides from the stored setup whether a scan may start.
 */
#include "shell/comm_check_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/core/connection.h"
#include "link/core/generic_access.h"
#include "link/core/serial_link.h"
#include "link/core/transaction.h"
#include "link/files/setup_files.h"
#include "link/texts/languages.h"
#include "link/texts/status_texts.h"
#include "onc/onc_manager.h"
#include "platform/fw/dc.h"
#include "platform/fw/resources.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"

namespace {

using namespace mqd9;

constexpr int kCols = 6;
constexpr int kResultCol = 5;
constexpr int kTwipsPerUnit = 14;
constexpr int kCellPaddingPx = 8;  // the grid's margins on both sides of a text
constexpr std::int16_t kColAlignments[kCols] = {7, 1, 7, 1, 1, 1};

// The Modbus request: four registers from 0x1000 by function 3.
constexpr int kModbusFunction = 3, kModbusRegister = 0x1000, kModbusCount = 4;

// Process-wide, so that Running() needs no dialog object. Cleared by the constructor, by OnStop
// and at the end of a scan.
bool g_running = false;

// Column widths (in units of 14 twips) by the user-interface language.
const int* WidthsFor(int lang) {
  static const int kJapanese[kCols] = {30, 80, 50, 45, 65, 120};
  static const int kChineseTraditional[kCols] = {25, 90, 80, 55, 55, 70};
  static const int kKorean[kCols] = {30, 90, 50, 40, 65, 125};
  static const int kChineseSimplified[kCols] = {25, 85, 50, 60, 70, 90};
  static const int kOther[kCols] = {25, 80, 55, 80, 60, 105};
  switch (lang) {
    case 1041: return kJapanese;
    case 1028: return kChineseTraditional;
    case 1042: return kKorean;
    case 2052: return kChineseSimplified;
    default: return kOther;
  }
}

// Baud and parity of a combination as codes of the setup record.
int ComboBaudCode(int baud) { return baud == 0 ? 2 : baud == 1 ? 1 : baud == 2 ? 0 : 6; }
// The codes match the item indexes of the setup dialog's parity list: none 0, odd 1, even 2.
int ComboParityCode(int parity) { return parity == 0 ? 2 : parity == 1 ? 1 : 0; }

// Clearing the cell and copying one byte less than its size keeps it zero-terminated; a text over
// 49 bytes is cut.
void SetCell(UieCommCheckRecord& rec, int col, const std::string& text) {
  std::memset(rec.cells[col], 0, sizeof rec.cells[col]);
  std::strncpy(rec.cells[col], text.c_str(), sizeof rec.cells[col] - 1);
}

// The first four rows are the loader protocol, one for each rate. In the Modbus rows the parity
// changes fastest: i = 8 gives baud (8 - 4) / 3 = 1 and parity (8 - 4) % 3 = 1, so row number 9 is
// 19200 with odd parity.
std::array<UieCommCheckRecord, kUieCommCheckRows> MakeTable() {
  std::array<UieCommCheckRecord, kUieCommCheckRows> table{};
  for (int i = 0; i < kUieCommCheckRows; ++i) {
    UieCommCheckRecord& r = table[static_cast<std::size_t>(i)];
    r.number = i + 1;
    if (i < 4) {
      r.protocol = 0;
      r.baud = i;
      r.parity = 0;
      r.stop_bits = 0;
    } else {
      r.protocol = 1;
      r.baud = (i - 4) / 3;
      r.parity = (i - 4) % 3;
      r.stop_bits = 1;
    }
  }
  return table;
}

}  // namespace

std::array<UieCommCheckRecord, kUieCommCheckRows> gCommCheckTable = MakeTable();

CUieCommCheckDlg::Timing& CUieCommCheckDlg::timing() {
  static Timing t;
  return t;
}

bool CUieCommCheckDlg::Running() { return g_running; }

CUieCommCheckDlg::CUieCommCheckDlg(fw::CWnd* parent) : fw::CDialog(IDD_UIE_COMM_CHECK, parent) {
  g_running = false;
  MapControl(fw::BN_CLICKED, IDC_COMMCHECK_STOP, [this] { OnStop(); });
}

// Gives back the activity bit that OnInitDialog set. The bit stands while the dialog is open, not
// just during a scan.
CUieCommCheckDlg::~CUieCommCheckDlg() { gwCommActivity &= static_cast<std::uint16_t>(~kCommCommunicationCheck); }

bool CUieCommCheckDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  gwCommActivity |= kCommCommunicationCheck;
  grid_.SubclassDlgItem(IDC_COMMCHECK_GRID, this);

  grid_.SetRedraw(false);
  grid_.SetBackColorBkg(static_cast<std::int32_t>(dwDlgBackColor));
  grid_.SetCols(kCols);
  grid_.SetRows(kUieCommCheckRows + 1);
  for (int c = 0; c < kCols; ++c) {
    grid_.SetTextMatrix(0, c, fw::LoadString(IDS_COMMCHECK_HEADING_BASE + c));
    grid_.SetColAlignment(c, kColAlignments[c]);
  }
  // The rows must be in the grid before FitColumns runs, because it measures the texts it finds
  // there.
  for (int i = 0; i < kUieCommCheckRows; ++i) {
    UieCommCheckRecord& r = gCommCheckTable[static_cast<std::size_t>(i)];
    char number[8];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(r.number));
    SetCell(r, 0, number);
    SetCell(r, 1, fw::LoadString(IDS_COMMCHECK_PROTOCOL_BASE + r.protocol));
    SetCell(r, 2, fw::LoadString(IDS_COMMCHECK_BAUD_BASE + r.baud));
    SetCell(r, 3, fw::LoadString(IDS_COMMCHECK_PARITY_BASE + r.parity));
    SetCell(r, 4, fw::LoadString(IDS_COMMCHECK_STOP_BITS_BASE + r.stop_bits));
    SetCell(r, 5, fw::LoadString(IDS_COMMCHECK_RESULT_NONE + r.result));
    for (int c = 0; c < kCols; ++c) grid_.SetTextMatrix(i + 1, c, r.cells[c]);
  }
  FitColumns(WidthsFor(CICMCountry().GetLangID()));
  grid_.SetRedraw(true);

  SPrdSup_Data setup;
  srvPrd_Set_Rd(setup);
  // The dialog's own bit is already set at this point, so it is masked out; any other bit means
  // the link is in use.
  can_start_ = setup.RouteKind == 0 && setup.Medium == 1 && (gwCommActivity & ~kCommCommunicationCheck) == 0;
  if (can_start_) {
    char text[16];
    std::snprintf(text, sizeof text, "COM%d", static_cast<int>(setup.ComIndex + 1));
    SetDlgItemText(IDC_COMMCHECK_PORT, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(srvPrd_CurAmpKyoku_Rd()));
    SetDlgItemText(IDC_COMMCHECK_STATION, text);
    ShowMessage("");
  }
  UpdateButtons();
  // Drops the results an earlier dialog left in the table, so a new dialog starts with none.
  ClearResults();
  SelectCell(0, 0, 0);
  return true;
}

// The language's widths, widened where this platform's font needs more for a
// column's texts (a rate cut to "15200" would read as another rate).
void CUieCommCheckDlg::FitColumns(const int* widths) {
  fw::CClientDC dc(&grid_);
  // The extents are only right with the dialog's font selected; the former font goes back at the
  // end.
  fw::CFont* old = dc.SelectObject(GetFont());
  const int dpi = dc.GetDeviceCaps(fw::LOGPIXELSX);
  for (int c = 0; c < kCols; ++c) {
    int need_px = 0;
    auto measure = [&](const std::string& text) { need_px = std::max(need_px, static_cast<int>(dc.GetTextExtent(text).cx)); };
    for (int row = 0; row <= kUieCommCheckRows; ++row) measure(grid_.GetTextMatrix(row, c));
    // A scan changes this column after the widths are set, so all three result texts are measured,
    // not just those shown now.
    if (c == kResultCol)
      for (int r = 0; r <= 2; ++r) measure(fw::LoadString(IDS_COMMCHECK_RESULT_NONE + r));
    // Pixels to twips, 1440 to the inch. At 96 dpi a 50-pixel text needs (50 + 8) * 1440 / 96 =
    // 870 twips; kOther gives the rate column 55 * 14 = 770, so 870 wins. A resolution of 0 leaves
    // the language's width.
    const int need = dpi > 0 ? (need_px + kCellPaddingPx) * 1440 / dpi : 0;
    grid_.SetColWidth(c, std::max(widths[c] * kTwipsPerUnit, need));
  }
  if (old) dc.SelectObject(old);
}

void CUieCommCheckDlg::UpdateButtons() {
  if (fw::CWnd* w = GetDlgItem(fw::IDOK)) w->EnableWindow(!g_running && can_start_);
  if (fw::CWnd* w = GetDlgItem(fw::IDCANCEL)) w->EnableWindow(!g_running);
  if (fw::CWnd* w = GetDlgItem(IDC_COMMCHECK_STOP)) w->EnableWindow(g_running);
}

void CUieCommCheckDlg::ClearResults() {
  const std::string none = fw::LoadString(IDS_COMMCHECK_RESULT_NONE);
  for (int i = 0; i < kUieCommCheckRows; ++i) {
    UieCommCheckRecord& r = gCommCheckTable[static_cast<std::size_t>(i)];
    r.result = 0;
    SetCell(r, kResultCol, none);
    grid_.SetTextMatrix(i + 1, kResultCol, r.cells[kResultCol]);
  }
}

void CUieCommCheckDlg::SelectCell(int row, int col, int col_end) {
  grid_.SetRow(row);
  grid_.SetCol(col);
  grid_.SetRowSel(row);
  grid_.SetColSel(col_end);
}

void CUieCommCheckDlg::ShowMessage(const std::string& text) {
  message_ = text;
  SetDlgItemText(IDC_COMMCHECK_MESSAGE, text);
}

// The base OnOK is not called, since it would close the dialog; the scan runs from OnTimer while
// the dialog stays open.
void CUieCommCheckDlg::OnOK() {
  if (g_running || !can_start_) return;
  g_running = true;
  index_ = 0;
  UpdateButtons();
  ClearResults();
  SelectCell(0, 0, 0);
  ShowMessage("");
  SetTimer(kTimer, kPeriodMs);
}

void CUieCommCheckDlg::OnCancel() {
  if (g_running) return;  // a scan ends first ("ｷｬﾝｾﾙ")
  fw::CDialog::OnCancel();
}

void CUieCommCheckDlg::OnStop() { g_running = false; }

// Opens and closes the line anew for each attempt, without retries. With the default timing a
// fully silent scan waits about 4 * 3000 + 24 * (300 + 100) + 16 * 300 = 26400 ms, opening the
// line not counted.
std::uint16_t CUieCommCheckDlg::Try(const UieCommCheckRecord& rec, bool& opened) {
  const int station = srvPrd_CurAmpKyoku_Rd();
  SPrdSup_Data stored;
  srvPrd_Set_Rd(stored);
  SPrdSup_Data s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);  // every field zero, not the defaults
  s.ComIndex = stored.ComIndex;
  s.RetryCount = 0;
  s.Medium = 1;
  s.BaudCode = ComboBaudCode(rec.baud);
  s.ParityCode = ComboParityCode(rec.parity);
  const int attempts = rec.stop_bits == 0 ? 1 : 2;
  OncStatus last = kOncNoAnswer;
  bool answered = false;
  opened = true;
  for (int i = 0; i < attempts; ++i) {
    if (rec.protocol == 0) {
      s.TimeOut = timing().loader_timeout_ms;
      s.StopCode = 0;
      const OncStatus open = Onc_Net_Connect(s);
      if (open != kOncSuccess) {
        Onc_Net_Close();  // ends the library that a refused open started
        opened = false;
        return open;
      }
      // The loader probe: a generic read of the status word, two answer bytes.
      std::uint8_t out[2] = {};
      last = srvPrd_Onc_General_Acs(station, qli_req::kCmdRead, 0, qli_req::kKindProgram, 0, 0, qli_req::kProgramStatus,
                                    0, nullptr, 2, out);
      Onc_Net_Close();
    } else {
      s.TimeOut = timing().modbus_timeout_ms;
      // Stop codes as in the setup dialog's list: 0 is one stop bit, 2 is two.
      s.StopCode = i == 0 ? 0 : 2;
      const OncStatus open = Onc_Net_ComOpen(s);
      if (open != kOncSuccess) {
        opened = false;
        return open;
      }
      std::uint8_t out[2] = {};
      // Just the status matters here; the bytes read are not looked at.
      last = srvPrd_Onc_Modbus_Acs(station, kModbusFunction, kModbusRegister, kModbusCount, 0, nullptr, 2, out);
      Onc_Net_ComClose();
      srvPrd_Wait_Msec(timing().modbus_pause_ms);
    }
    // An answer in either stop-bit format is an answer: the amplifier is there.
    answered = answered || last == kOncSuccess;
  }
  return answered ? kOncSuccess : last;
}

void CUieCommCheckDlg::OnTimer(fw::UINT_PTR id) {
  if (id != kTimer) {
    fw::CDialog::OnTimer(id);
    return;
  }
  // An attempt can outlast the period, so the timer is stopped first and armed again only once the
  // result is in.
  KillTimer(kTimer);
  // Stopped since the last tick: no further attempt is made, and the results found so far stay in
  // the grid.
  if (!g_running) {
    UpdateButtons();
    return;
  }
  UieCommCheckRecord& rec = gCommCheckTable[static_cast<std::size_t>(index_)];
  bool opened = true;
  const OncStatus status = Try(rec, opened);
  bool ended_by_error = !opened;
  if (opened) {
    if (status == kOncSuccess || status == kOncNoAnswer) {
      rec.result = status == kOncSuccess ? 1 : 2;
      SetCell(rec, kResultCol, fw::LoadString(IDS_COMMCHECK_RESULT_NONE + rec.result));
      grid_.SetTextMatrix(index_ + 1, kResultCol, rec.cells[kResultCol]);
      SelectCell(index_ + 1, 1, kResultCol);
    } else {
      ended_by_error = true;
    }
  }
  // The row of a failed attempt keeps result 0, because the failure says nothing about that
  // format.
  if (ended_by_error) {
    ShowMessage(srvPrd_ErrMsg_Text(status));
  } else {
    // An answer ends the scan with its row still selected, while silence on the last row moves the
    // selection to the heading. Both show the same closing message, so the result column tells
    // them apart.
    if (rec.result == 2) {
      ++index_;
      if (index_ < kUieCommCheckRows) {
        SetTimer(kTimer, kPeriodMs);
        return;
      }
      SelectCell(0, 0, 0);
    }
    ShowMessage(fw::LoadString(IDS_COMMCHECK_DONE));
  }
  g_running = false;
  UpdateButtons();
}
