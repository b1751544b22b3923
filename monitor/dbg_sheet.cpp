/*
 * Shows two ranges of amplifier memory as hex dumps, lets single bytes be edited and writes the
 * changes back. CheckMonitor turns the text fields into an address range, ReadMonitor fills
 * readBuf and copies it to editBuf, and FillGrid paints the result. From then on the two buffers
 * differ only where the user has edited, and that difference drives both the colouring and
 * WriteChanges. A range has to be checked before it is read, and dataValid decides whether a
 * monitor may be painted, edited or written.
 */
#include "monitor/dbg_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/amplifier/connected_amplifier.h"
#include "link/core/commands.h"
#include "link/core/connection.h"
#include "link/texts/status_texts.h"
#include "platform/fw/ddx.h"
#include "platform/fw/resources.h"
#include "platform/ocx/grid_ids.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_settings.h"

namespace {

namespace grid = ocx::grid;

constexpr int DbgkHexColumns = 22;
constexpr int DbgkHexWidths[DbgkHexColumns] = {10, 80, 5, 30, 30, 30, 30, 5, 30, 30, 30, 30, 5, 30, 30, 30, 30, 5, 30, 30, 30, 30};
// Columns that hold no byte: the margin 0 and the gaps 2, 7, 12 and 17, one before each group of
// four. ColumnOfOffset and ByteOfCell have this layout built into their arithmetic, so the tables
// and both formulas must change together.
constexpr int DbgkSpacers[] = {0, 2, 7, 12, 17};
constexpr std::int32_t DbgkBlack = fw::RGB(0, 0, 0), DbgkWhite = fw::RGB(255, 255, 255);
constexpr short DbgkVkLeft = 0x25, DbgkVkUp = 0x26, DbgkVkRight = 0x27, DbgkVkDown = 0x28;

// The format must hold one conversion for an unsigned long; the parameter type widens the ints
// that callers pass, so %lX matches. Output is cut at 23 characters.
std::string DbgPrinted(const char* format, unsigned long v) {
  char text[24];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

int DbgHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool DbgIsSpacer(int col) { return std::find(std::begin(DbgkSpacers), std::end(DbgkSpacers), col) != std::end(DbgkSpacers); }

// The hexadecimal character a key gives in the grid, or 0.
char DbgKeyChar(int key) {
  // Key codes of the digits and of A to F equal their ASCII characters, so both ranges pass
  // unchanged; key 0x65 of the numeric pad gives '5'.
  if (key >= '0' && key <= '9') return static_cast<char>(key);
  if (key >= 'A' && key <= 'F') return static_cast<char>(key);
  if (key >= 0x60 && key <= 0x69) return static_cast<char>('0' + key - 0x60);  // the numeric pad
  return 0;
}

// The link of one exchange: opened, then closed on every path.
class DbgSheetLink {
 public:
  DbgSheetLink() : status_(srvPrd_Onc_Net_Open()) {}
  ~DbgSheetLink() {
    // Only a successful open is paired with a close.
    if (status_ == kOncSuccess) Onc_Net_Close();
  }
  OncStatus status() const { return status_; }

 private:
  OncStatus status_;
};

void DbgShowStatus(OncStatus s) {
  char text[256] = {};
  srvPrd_ErrMsg_Rd(s, sizeof text, text);
  srvUieWarnBox(text);
}

// One exchange with the target station over a link opened for it: `call`
// with the station's number; a failure, of the link or of the call, shown.
template <typename Call>
bool DbgStationCall(Call call) {
  // Closes when the function returns, so in the failing paths the status box comes first and the
  // link closes afterwards.
  DbgSheetLink link;
  if (link.status() != kOncSuccess) {
    DbgShowStatus(link.status());
    return false;
  }
  int station = 0;
  // `call` runs only when the station number could be read; otherwise the status of that read is
  // the one shown.
  OncStatus s = srvPrd_TargetAmpKyoku_Rd(station);
  if (s == kOncSuccess) s = call(station);
  if (s != kOncSuccess) {
    DbgShowStatus(s);
    return false;
  }
  return true;
}

}  // namespace

// The entries follow the field order of Ids. CheckRadioButton takes ram and eeprom as the two ends
// of its range, so no other radio button may have an id between them.
const CDbgRamMonitorPage::Ids CDbgRamMonitorPage::kIds[kMonitors] = {
    {mqd9::IDC_DBG_RAM1, mqd9::IDC_DBG_EEPROM1, mqd9::IDC_DBG_PREFIX1, mqd9::IDC_DBG_START1, mqd9::IDC_DBG_START_SPIN1,
     mqd9::IDC_DBG_COUNT1, mqd9::IDC_DBG_COUNT_SPIN1, mqd9::IDC_DBG_GRID1},
    {mqd9::IDC_DBG_RAM2, mqd9::IDC_DBG_EEPROM2, mqd9::IDC_DBG_PREFIX2, mqd9::IDC_DBG_START2, mqd9::IDC_DBG_START_SPIN2,
     mqd9::IDC_DBG_COUNT2, mqd9::IDC_DBG_COUNT_SPIN2, mqd9::IDC_DBG_GRID2},
};

// A fresh Monitor has length 0, so this gives 0 and no cell maps to a byte, even after
// OnInitDialog has set sampleCount to 2.
int CDbgRamMonitorPage::Monitor::Shown() const {
  return static_cast<int>(std::min<std::uint32_t>({length, static_cast<std::uint32_t>(kMaxSamples), sampleCount}));
}

CDbgForceIOPage::CDbgForceIOPage() : fw::CPropertyPage(mqd9::IDD_DBG_FORCE_IO) {}

// ---- The sheet ------------------------------------------------------------------------------

CDbgSheet::CDbgSheet(fw::CWnd* parent) : fw::CPropertySheet(mqd9::IDS_FRAME_DEBUG_CAPTION, parent) {
  // The sheet owns both pages; its destructor removes and deletes them.
  m_pRamMonitor = new CDbgRamMonitorPage;
  m_pForceIO = new CDbgForceIOPage;
  AddPage(m_pRamMonitor);
  AddPage(m_pForceIO);
}

CDbgSheet::~CDbgSheet() {
  // The window goes while both pages still exist, so that a page's OnDestroy can still stop a
  // running refresh.
  if (m_hWnd) DestroyWindow();
  // The pages leave the sheet before they go: the sheet's own end still looks at its pages.
  for (fw::CPropertyPage* page : {static_cast<fw::CPropertyPage*>(m_pRamMonitor), static_cast<fw::CPropertyPage*>(m_pForceIO)}) {
    RemovePage(page);
    delete page;
  }
}

// ---- The RAM monitor --------------------------------------------------------------------------

CDbgRamMonitorPage::CDbgRamMonitorPage() : fw::CPropertyPage(mqd9::IDD_DBG_RAM_MONITOR) {
  // A missing bitmap only brings a warning; the page is still built and its handlers are still
  // mapped.
  if (!m_bmpOn.LoadBitmap(mqd9::IDB_MNT2_INPUT_ON) || !m_bmpOff.LoadBitmap(mqd9::IDB_MNT2_INPUT_OFF))
    srvUieWarnBoxId(mqd9::IDS_RAMMON_INIT_FAILED);
  for (int m = 0; m < kMonitors; ++m) {
    const Ids& ids = kIds[m];
    // The handlers take m by value, so each keeps the index of its own monitor after the loop has
    // ended.
    MapCommand(ids.ram, [this, m] { OnMemKind(m, 0); });
    MapCommand(ids.eeprom, [this, m] { OnMemKind(m, 1); });
    MapNotify(fw::UDN_DELTAPOS, ids.start_spin, [this, m](fw::NMHDR* nm, fw::LRESULT*) { OnAddressSpin(m, nm); });
    MapEvent(ids.grid, grid::kClickEvent, [this, m](fw::DispArgs&) {
      SelectCell(m, m_wndGrid[m].GetCol(), m_wndGrid[m].GetRow());
    });
    MapEvent(ids.grid, grid::kKeyDownEvent, [this, m](fw::DispArgs& a) { OnGridKeyDown(m, a); });
    MapEvent(ids.grid, grid::kKeyUpEvent, [this, m](fw::DispArgs& a) { OnGridKeyUp(m, a); });
  }
  MapCommand(mqd9::IDC_DBG_DYNAMIC, [this] { OnDynamic(); });
  MapCommand(mqd9::IDC_DBG_STATIC, [this] { OnStatic(); });
  MapCommand(mqd9::IDC_DBG_WRITE, [this] { OnWrite(); });
  MapCommand(mqd9::IDC_DBG_CLOSE, [this] {
    // Posted rather than sent, so this handler has returned before the sheet deals with the close.
    if (fw::CPropertySheet* sheet = GetSheet()) sheet->PostMessage(fw::WM_CLOSE, 0, 0);
  });
  MapControl(fw::EN_CHANGE, mqd9::IDC_DBG_VALUE, [this] { OnValueChange(); });
}

CDbgRamMonitorPage::~CDbgRamMonitorPage() = default;

void CDbgRamMonitorPage::DoDataExchange(fw::CDataExchange* dx) {
  fw::CPropertyPage::DoDataExchange(dx);
  for (int m = 0; m < kMonitors; ++m) {
    fw::CWnd* w = GetDlgItem(kIds[m].grid);
    // A grid is bound only when its outside control exists. SetupGrid and FillGrid make the same
    // test and return early, so the page also works without a grid.
    if (w && w->GetOutsideControl()) fw::DDX_Control(dx, kIds[m].grid, m_wndGrid[m]);
  }
  fw::DDX_Control(dx, mqd9::IDC_DBG_LAMP, m_wndLamp);
}

bool CDbgRamMonitorPage::OnInitDialog() {
  fw::CPropertyPage::OnInitDialog();
  staticMode = false;
  running = false;
  selectedMonitor = -1;
  for (int m = 0; m < kMonitors; ++m) {
    // dataValid starts false, so the FillGrid call at the end of SetupGrid returns at once and the
    // grid shows just its headings.
    m_Mon[m] = Monitor{};
    CheckRadioButton(kIds[m].ram, kIds[m].eeprom, kIds[m].ram);
    SetupGrid(m);
    auto* spin = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(kIds[m].start_spin));
    if (spin) {
      spin->SetBase(16);
      spin->SetRange32(0, 0xFFFF);
      spin->SetPos32(m == 0 ? 0x2000 : 0x4000);
    }
    SetDlgItemText(kIds[m].prefix, "0xFFF");
    SetDlgItemText(kIds[m].start, DbgPrinted("%05lX", m == 0 ? 0x92000 : 0x94000));
    if (auto* count = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(kIds[m].count_spin))) {
      count->SetRange32(1, kMaxSamples);
      count->SetPos32(2);
    }
    SetDlgItemText(kIds[m].count, "2");
    m_Mon[m].sampleCount = 2;
  }
  SetLamp(false);
  return true;
}

void CDbgRamMonitorPage::OnDestroy() {
  // Comes before the base class, while the window handle is still there for KillTimer and the
  // controls.
  StopRefresh();
  fw::CPropertyPage::OnDestroy();
}

void CDbgRamMonitorPage::SetupGrid(int m) {
  COcxGrid& g = m_wndGrid[m];
  if (!g.m_hWnd || !g.GetOutsideControl()) return;
  g.SetRedraw(false);
  g.SetCols(DbgkHexColumns);
  g.SetRows(2);
  g.SetFixedRows(1);
  g.SetFixedCols(0);
  g.SetBackColorBkg(static_cast<std::int32_t>(srvUieDlgBackColor()));
  static const char* const kGroups[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"};
  for (int c = 0; c < DbgkHexColumns; ++c) {
    g.SetColWidth(c, DbgkHexWidths[c] * 14);
    g.SetColAlignment(c, grid::kAlignLeftTop);
    g.SetTextMatrix(0, c, "");
  }
  g.SetTextMatrix(0, 1, "ADDRESS");
  // Low address digit k heads the column of its bytes: digit 5 goes to 3 + 5 + 5 / 4 = 9, past the
  // gap at column 7.
  for (int k = 0; k < 16; ++k) g.SetTextMatrix(0, ColumnOfOffset(k), kGroups[k]);
  g.SetRedraw(true);
  FillGrid(m);
}

void CDbgRamMonitorPage::SetLamp(bool on) {
  // Kept even when there is no lamp window, because OnTimer blinks by inverting this flag.
  lampOn = on;
  if (m_wndLamp.m_hWnd) m_wndLamp.SetBitmap(on ? &m_bmpOn : &m_bmpOff);
}

// ---- Addresses and counts --------------------------------------------------------------------

void CDbgRamMonitorPage::OnMemKind(int m, int kind) {
  // Only the input fields change here. The address range, the buffers and dataValid stay as they
  // were until the next CheckMonitor and read, so the grid goes on showing the earlier dump.
  m_Mon[m].memKind = kind;
  auto* spin = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(kIds[m].start_spin));
  if (kind == 0) {
    // Prefix and start text together spell the address: 0xFFF and 92000 give 0xFFF92000, and in
    // the other branch 0x0040 and 0000 give 0x00400000.
    SetDlgItemText(kIds[m].prefix, "0xFFF");
    SetDlgItemText(kIds[m].start, DbgPrinted("%05lX", m == 0 ? 0x92000 : 0x94000));
    if (spin) spin->SetRange32(0, 0xFFFF);
  } else {
    SetDlgItemText(kIds[m].prefix, "0x0040");
    SetDlgItemText(kIds[m].start, DbgPrinted("%04lX", 0));
    if (spin) spin->SetRange32(0, 0x1FFF);
  }
  if (spin) spin->SetPos32(m == 0 ? 0x2000 : 0x4000);
}

void CDbgRamMonitorPage::OnAddressSpin(int m, fw::NMHDR* nm) {
  const auto* ud = reinterpret_cast<const fw::NMUPDOWN*>(nm);
  // The notice arrives before the control moves, so the new position is iPos + iDelta. The max
  // keeps a step below 0 from turning into a huge unsigned number.
  const unsigned long pos = static_cast<unsigned long>(std::max(ud->iPos + ud->iDelta, 0));
  SetDlgItemText(kIds[m].start, DbgPrinted(m_Mon[m].memKind == 0 ? "%05lX" : "%04lX", pos));
}

// Turns the start and count fields into startAddress, endAddress, sampleCount and length. The
// first failing check shows its own box and ends the method, so the user sees one complaint at a
// time.
bool CDbgRamMonitorPage::CheckMonitor(int m) {
  Monitor& mon = m_Mon[m];
  std::string text = GetDlgItemText(kIds[m].start);
  if (text.size() > 9) text.resize(9);
  const std::size_t most = mon.memKind == 0 ? 5 : 4;
  char* end = nullptr;
  // The first character is tested as a digit by itself and the others go to strtoul. If end stays
  // at rest, no digit followed, so a text of a single character is refused.
  const char* rest = text.size() > 1 ? text.c_str() + 1 : "";
  const unsigned long low = std::strtoul(rest, &end, 16);
  const int high = text.empty() ? -1 : DbgHexDigit(text[0]);
  // strtoul skips leading blanks, so a blank in second place needs the isspace test.
  if (text.empty() || text.size() > most || end == rest || high < 0 || std::isspace(static_cast<unsigned char>(*rest))) {
    srvUieWarnBoxId(mqd9::IDS_RAMMON_BAD_START_ADDRESS);
    return false;
  }
  std::uint32_t start;
  std::uint32_t first, last;
  if (mon.memKind == 0) {
    // For 92000, h is 9 and low is 0x2000, which gives 0xFFF00000 + 0x90000 + 0x2000 = 0xFFF92000.
    // A shorter text leaves h at 0; the result is then at most 0xFFF0FFFF, below kRamFirst, and
    // the range check refuses it.
    const std::uint32_t h = text.size() == 5 ? static_cast<std::uint32_t>(high) : 0;
    start = 0xFFF00000u + h * 0x10000u + static_cast<std::uint32_t>(low & 0xFFFF);
    first = kRamFirst;
    last = kRamLast;
  } else {
    // All four digits: 0x400000 plus 0000 to 1FFF.
    start = kEepromFirst + static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    first = kEepromFirst;
    last = kEepromLast;
  }
  if (start < first || start > last) {
    srvUieWarnBoxId(mqd9::IDS_RAMMON_START_OUTSIDE);
    if (fw::CWnd* edit = GetDlgItem(kIds[m].start)) edit->SetFocus();
    return false;
  }
  mon.startAddress = start;
  // Static mode asks for the full 100 bytes and never looks at the count field.
  std::uint32_t count = kMaxSamples;
  if (!staticMode) {
    const std::string c = GetDlgItemText(kIds[m].count);
    char* cend = nullptr;
    const unsigned long n = std::strtoul(c.c_str(), &cend, 10);
    if (c.empty() || cend == c.c_str()) {
      srvUieWarnBoxId(mqd9::IDS_RAMMON_BAD_SAMPLE_COUNT);
      return false;
    }
    if (n == 0) {
      srvUieWarnBoxId(mqd9::IDS_RAMMON_NO_SAMPLE_COUNT);
      return false;
    }
    if (n > kMaxSamples) {
      srvUieWarnBoxId(mqd9::IDS_RAMMON_SAMPLE_COUNT_TOO_HIGH);
      return false;
    }
    count = static_cast<std::uint32_t>(n);
  }
  // The end address is inclusive, hence the - 1 here and the + 1 in length.
  mon.endAddress = start + count - 1;
  mon.sampleCount = static_cast<std::uint16_t>(count);
  // A range that runs past the memory is shortened, not refused. Start 0xFFF9FFF0 with 100 bytes
  // would end at 0xFFFA0053, so the end becomes 0xFFF9FFFF and the count 16. Static mode does this
  // silently, since its 100 was not typed by the user.
  if (mon.endAddress > last) {
    mon.endAddress = last;
    mon.sampleCount = static_cast<std::uint16_t>(last - start + 1);
    if (!staticMode) srvUieWarnBoxId(mqd9::IDS_RAMMON_SAMPLES_BEYOND_RANGE);
  }
  if (auto* spin = static_cast<fw::CSpinButtonCtrl*>(GetDlgItem(kIds[m].count_spin))) spin->SetPos32(mon.sampleCount);
  mon.length = mon.endAddress - mon.startAddress + 1;
  return true;
}

// ---- Reads and writes ------------------------------------------------------------------------

bool CDbgRamMonitorPage::ReadRange(std::uint32_t start, std::uint32_t end, std::uint8_t* buffer) {
  const std::uint32_t bytes = end >= start ? end - start + 1 : 0;
  // An odd byte count is rounded up to a whole word: 3 bytes become 2 words, and 4 bytes reach
  // `buffer`. The caller's buffer must have room for that extra byte.
  const int words = static_cast<int>((bytes + 1) / 2);
  if (words <= 0 || words * 2 > kBufferBytes) return false;
  // The answer lands here first, so a failed read leaves the caller's buffer untouched.
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(words) * 2 + 1, 0);
  if (!DbgStationCall([&](int station) { return Onc_PhysicalAdrs_Rd(station, start, words, scratch.data()); }))
    return false;
  std::memcpy(buffer, scratch.data(), static_cast<std::size_t>(words) * 2);
  return true;
}

bool CDbgRamMonitorPage::WriteRange(std::uint32_t start, std::uint32_t end, const std::uint8_t* data) {
  const std::uint32_t bytes = end >= start ? end - start + 1 : 0;
  // Rounds down, unlike ReadRange, so an odd last byte would be dropped. WriteChanges passes whole
  // pairs, at most 50 words, and so meets neither this nor the cap of 255.
  const int words = static_cast<int>(std::min<std::uint32_t>(bytes / 2, 255));
  if (words <= 0) return false;
  const std::vector<std::uint8_t> copy(data, data + static_cast<std::size_t>(words) * 2);
  return DbgStationCall([&](int station) { return Onc_PhysicalAdrs_Wt(station, start, words, copy.data()); });
}

bool CDbgRamMonitorPage::ReadMonitor(int m) {
  Monitor& mon = m_Mon[m];
  if (!ReadRange(mon.startAddress, mon.endAddress, mon.readBuf.data())) {
    // With the flag off, FillGrid leaves the old cells standing, and editing and writing are
    // refused until a read succeeds.
    mon.dataValid = false;
    return false;
  }
  mon.dataValid = true;
  // Makes the two buffers equal, so edits that were not written are lost with each new read.
  mon.editBuf = mon.readBuf;
  return true;
}

// ---- The grids --------------------------------------------------------------------------------

std::string CDbgRamMonitorPage::CellText(int m, int index) const {
  const Monitor& mon = m_Mon[m];
  // The empty string is what blanks the cells after the last byte in FillGrid.
  if (index < 0 || index >= mon.Shown()) return "";
  return DbgPrinted("%02lX", mon.editBuf[static_cast<std::size_t>(index)]);
}

void CDbgRamMonitorPage::PaintCell(int m, int col, int row, std::int32_t fore, std::int32_t back) {
  COcxGrid& g = m_wndGrid[m];
  // The grid colours its current cell, so that cell is moved to the target and then put back,
  // which leaves the user's position alone. A background of 0 restores the normal colour.
  const std::int32_t r = g.GetRow(), c = g.GetCol();
  g.SetRow(row);
  g.SetCol(col);
  g.SetCellForeColor(fore);
  g.SetCellBackColor(back);
  g.SetRow(r);
  g.SetCol(c);
}

void CDbgRamMonitorPage::FillGrid(int m, bool keep_top) {
  const Monitor& mon = m_Mon[m];
  COcxGrid& g = m_wndGrid[m];
  if (!mon.dataValid || !g.m_hWnd || !g.GetOutsideControl()) return;
  const std::int32_t top = g.GetTopRow();
  const int first = mon.FirstOffset();
  // The bytes before the start in its 16-byte line count as well: start 0xFFF92005 with 100 bytes
  // gives (5 + 99) >> 4 = 6, plus 1, so 7 rows.
  const int rows = static_cast<int>(((static_cast<std::uint32_t>(first) + mon.endAddress - mon.startAddress) >> 4) + 1);
  g.SetRedraw(false);
  g.SetRows(rows + 1);
  for (int r = 1; r <= rows; ++r) {
    // Row 1 shows the start address itself and later rows the 16-byte boundary: after 0xFFF92005
    // comes 0xFFF92010.
    const std::uint32_t address = r == 1 ? mon.startAddress : (mon.startAddress & ~0xFu) + 16u * static_cast<std::uint32_t>(r - 1);
    g.SetTextMatrix(r, 1, DbgPrinted("%08lX", address));
    for (int k = 0; k < 16; ++k) {
      const int col = ColumnOfOffset(k);
      // With a first offset of 5, column digit 5 in row 1 is byte 0, and digits 0 to 4 give
      // negative indexes and stay blank.
      const int index = (r - 1) * 16 + k - first;
      g.SetTextMatrix(r, col, index < 0 ? std::string() : CellText(m, index));
      const bool changed = index >= 0 && index < mon.Shown() &&
                           mon.editBuf[static_cast<std::size_t>(index)] != mon.readBuf[static_cast<std::size_t>(index)];
      PaintCell(m, col, r, changed ? kChangedColour : DbgkBlack, 0);
    }
  }
  // Keeps the scroll position over a refresh, unless the new dump has too few rows for it.
  if (keep_top && top < g.GetRows()) g.SetTopRow(top);
  g.SetRedraw(true);
}

int CDbgRamMonitorPage::ByteOfCell(int m, int col, int row) const {
  // Gaps must be refused before the arithmetic: column 7 would give group 0, place 4, the same
  // byte as column 8.
  if (col < 3 || col >= DbgkHexColumns || row < 1 || DbgIsSpacer(col)) return -1;
  // The inverse of ColumnOfOffset: column 9 gives group 1, place 1, and so offset 1 * 4 + 1 = 5.
  const int group = (col - 3) / 5, within = (col - 3) % 5;
  const int index = (row - 1) * 16 + group * 4 + within - m_Mon[m].FirstOffset();
  return index >= 0 && index < m_Mon[m].Shown() ? index : -1;
}

void CDbgRamMonitorPage::SelectCell(int m, int col, int row) {
  // The previous selection takes its normal colours back.
  if (selectedMonitor >= 0) {
    const Monitor& prev = m_Mon[selectedMonitor];
    const int i = ByteOfCell(selectedMonitor, prev.selCol, prev.selRow);
    // The row test keeps PaintCell off rows that the grid does not have at present.
    if (i >= 0 && prev.selRow < m_wndGrid[selectedMonitor].GetRows()) {
      const bool changed = prev.editBuf[static_cast<std::size_t>(i)] != prev.readBuf[static_cast<std::size_t>(i)];
      PaintCell(selectedMonitor, prev.selCol, prev.selRow, changed ? kChangedColour : DbgkBlack, 0);
    }
  }
  SetDlgItemText(mqd9::IDC_DBG_SELECTED, fw::LoadString(m == 0 ? mqd9::IDS_DBG_PAGE_MONITOR1 : mqd9::IDS_DBG_PAGE_MONITOR2));
  const int index = ByteOfCell(m, col, row);
  // Setting the value text raises EN_CHANGE; the flag makes OnValueChange ignore it, so showing a
  // byte is not taken for an edit.
  filling_value_ = true;
  if (index < 0) {
    SetDlgItemText(mqd9::IDC_DBG_ADDRESS, "");
    SetDlgItemText(mqd9::IDC_DBG_VALUE, "");
    selectedMonitor = -1;
  } else {
    Monitor& mon = m_Mon[m];
    mon.selCol = col;
    mon.selRow = row;
    selectedMonitor = m;
    SetDlgItemText(mqd9::IDC_DBG_ADDRESS, "0x" + DbgPrinted("%lX", mon.startAddress + static_cast<std::uint32_t>(index)));
    PaintCell(m, col, row, DbgkWhite, kSelectedBack);
    SetDlgItemText(mqd9::IDC_DBG_VALUE, m_wndGrid[m].GetTextMatrix(row, col));
  }
  filling_value_ = false;
}

// ---- Keys -------------------------------------------------------------------------------------

void CDbgRamMonitorPage::OnGridKeyDown(int, fw::DispArgs& a) {
  const char c = a.size() > 0 ? DbgKeyChar(static_cast<int>(a[0].ToLong())) : 0;
  if (!c) return;
  auto* value = static_cast<fw::CEdit*>(GetDlgItem(mqd9::IDC_DBG_VALUE));
  if (!value) return;
  // Replacing the whole text raises EN_CHANGE, so OnValueChange stores the digit at once, in the
  // selected cell. The focus stays in the box for a second digit.
  value->SetFocus();
  value->SetSel(0, -1);
  value->ReplaceSel(std::string(1, c).c_str());
}

void CDbgRamMonitorPage::OnGridKeyUp(int m, fw::DispArgs& a) {
  if (m != selectedMonitor || a.size() == 0) return;
  const int key = static_cast<int>(a[0].ToLong());
  if (key < DbgkVkLeft || key > DbgkVkDown) return;
  COcxGrid& g = m_wndGrid[m];
  int col = g.GetCol(), row = g.GetRow();
  const int rows = g.GetRows();
  switch (key) {
    case DbgkVkLeft: col = std::max(col - 1, 0); break;
    case DbgkVkUp: row = std::max(row - 1, 0); break;
    case DbgkVkRight: ++col; break;
    case DbgkVkDown: ++row; break;
  }
  if (col < 3 || col >= DbgkHexColumns || row == 0) return;
  // Steps over the gaps: Left from column 8 lands on 7 and goes on to 6, Right from 6 goes on to
  // 8.
  if (DbgIsSpacer(col)) {
    if (key == DbgkVkLeft) --col;
    else if (key == DbgkVkRight) ++col;
    else {
      --col;
      row += key == DbgkVkUp ? -1 : 1;
    }
  }
  if (row < 1 || row >= rows || col < 3 || col >= DbgkHexColumns) return;
  // Without a byte at the target the selection stays put; at the first or last data row the grid
  // still scrolls to that row.
  if (ByteOfCell(m, col, row) < 0) {
    if (row == 1 || row == rows - 1) g.SetTopRow(row);
    return;
  }
  g.SetRow(row);
  g.SetCol(col);
  const int top = g.GetTopRow();
  // Treats top to top + 3 as the rows in view: with top at 1, moving to row 5 scrolls by one, and
  // a row further down becomes the top row itself.
  if (row < top) g.SetTopRow(row);
  else if (row - top == 4) g.SetTopRow(top + 1);
  else if (row - top > 4) g.SetTopRow(row);
  SelectCell(m, col, row);
}

// ---- Editing and writing ------------------------------------------------------------------------

void CDbgRamMonitorPage::OnValueChange() {
  if (filling_value_) return;
  if (!m_Mon[0].dataValid || !m_Mon[1].dataValid) {
    // The flag limits the warning to one box until a change arrives while both monitors hold data;
    // otherwise each keystroke would bring another.
    if (!notReadShown) {
      notReadShown = true;
      srvUieMsgBoxId(mqd9::IDS_RAMMON_NOT_READ, fw::MB_OK | fw::MB_ICONWARNING);
    }
    return;
  }
  notReadShown = false;
  if (selectedMonitor < 0) return;
  Monitor& mon = m_Mon[selectedMonitor];
  const int index = ByteOfCell(selectedMonitor, mon.selCol, mon.selRow);
  if (index < 0) return;
  const std::string text = GetDlgItemText(mqd9::IDC_DBG_VALUE);
  // An emptied box is a step on the way to a new value, so the byte keeps its old one.
  if (text.empty()) return;
  const bool hex = (text.size() == 1 || text.size() == 2) && DbgHexDigit(text[0]) >= 0 &&
                   (text.size() == 1 || DbgHexDigit(text[1]) >= 0);
  if (!hex) {
    srvUieWarnBoxId(mqd9::IDS_RAMMON_OUT_OF_RANGE);
    return;
  }
  const auto value = static_cast<std::uint8_t>(std::strtoul(text.c_str(), nullptr, 16));
  COcxGrid& g = m_wndGrid[selectedMonitor];
  // Each keystroke is stored: typing 5 and then A leaves first 0x05 and then 0x5A in editBuf.
  // Nothing reaches the amplifier before WriteChanges.
  mon.editBuf[static_cast<std::size_t>(index)] = value;
  if (value == mon.readBuf[static_cast<std::size_t>(index)]) {
    g.SetTextMatrix(mon.selRow, mon.selCol, text);
  } else {
    g.SetTextMatrix(mon.selRow, mon.selCol, DbgPrinted(text.size() == 2 ? "%02lX" : "%lX", value));
    PaintCell(selectedMonitor, mon.selCol, mon.selRow, DbgkWhite, kSelectedBack);
  }
}

// Returns the number of runs written, 0 when nothing differs, or -1 at the first failed write.
// Runs written before a failure stay written.
int CDbgRamMonitorPage::WriteChanges() {
  int written = 0;
  for (int m = 0; m < kMonitors; ++m) {
    Monitor& mon = m_Mon[m];
    const int count = mon.Shown();
    if (!mon.dataValid || count == 0) continue;
    // Compares one word, two bytes at a time. With an odd count such as 5, the pair at 4 takes in
    // byte 5, which ReadRange fetched with the same word; the 200-byte buffers have room for it.
    const auto differs = [&mon](int at) {
      return mon.editBuf[static_cast<std::size_t>(at)] != mon.readBuf[static_cast<std::size_t>(at)] ||
             mon.editBuf[static_cast<std::size_t>(at) + 1] != mon.readBuf[static_cast<std::size_t>(at) + 1];
    };
    for (int at = 0; at < count;) {
      if (!differs(at)) {
        at += 2;
        continue;
      }
      // Joins neighbouring changed words into one write: changes in bytes 2 and 5 mark the pairs
      // at 2 and 4, which go out together as bytes 2 to 5.
      int end = at;
      while (end < count && differs(end)) end += 2;
      const std::uint32_t first = mon.startAddress + static_cast<std::uint32_t>(at);
      if (!WriteRange(first, first + static_cast<std::uint32_t>(end - at) - 1, mon.editBuf.data() + at)) return -1;
      // The written bytes become the new reference, so they lose the changed colour and a retry
      // after a failure sends only what is left.
      std::copy(mon.editBuf.begin() + at, mon.editBuf.begin() + end, mon.readBuf.begin() + at);
      ++written;
      at = end;
    }
  }
  return written;
}

void CDbgRamMonitorPage::OnWrite() {
  if (!m_Mon[0].dataValid || !m_Mon[1].dataValid) {
    srvUieMsgBoxId(mqd9::IDS_RAMMON_NOT_READ, fw::MB_OK | fw::MB_ICONWARNING);
    return;
  }
  if (srvUieMsgBoxId(mqd9::IDS_RAMMON_WRITE_ASK, fw::MB_OKCANCEL | fw::MB_ICONQUESTION) != fw::IDOK) return;
  const int written = WriteChanges();
  if (written < 0) srvUieWarnBoxId(mqd9::IDS_RAMMON_WRITE_FAILED);
  else srvUieWarnBoxId(written > 0 ? mqd9::IDS_RAMMON_WRITE_DONE : mqd9::IDS_RAMMON_NOTHING_CHANGED);
  // Repaints after a failure too, because some runs may already have been written.
  for (int m = 0; m < kMonitors; ++m) FillGrid(m, true);
}

// ---- Refresh ----------------------------------------------------------------------------------

void CDbgRamMonitorPage::EnableControls(bool enable) {
  for (int m = 0; m < kMonitors; ++m) {
    const Ids& ids = kIds[m];
    for (int id : {ids.ram, ids.eeprom, ids.start, ids.start_spin, ids.count, ids.count_spin})
      if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
  }
  // IDC_DBG_DYNAMIC is left out on purpose: it stays usable as the button that stops the refresh.
  for (int id : {mqd9::IDC_DBG_STATIC, mqd9::IDC_DBG_WRITE, mqd9::IDC_DBG_CLOSE, mqd9::IDC_DBG_VALUE})
    if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void CDbgRamMonitorPage::StopRefresh() {
  // Makes a second call harmless; OnDynamic, OnTimer and OnDestroy each come here.
  if (!running) return;
  if (m_hWnd) KillTimer(kRefreshTimer);
  running = false;
  if (m_hWnd) EnableControls(true);
  SetLamp(false);
}

void CDbgRamMonitorPage::OnDynamic() {
  if (running) {
    StopRefresh();
    return;
  }
  staticMode = false;
  if (!CheckMonitor(0) || !CheckMonitor(1)) return;
  // Editing and writing are refused until the first timer pass has read both monitors.
  m_Mon[0].dataValid = m_Mon[1].dataValid = false;
  EnableControls(false);
  SetTimer(kRefreshTimer, kRefreshMs, nullptr);
  SetLamp(true);
  running = true;
}

void CDbgRamMonitorPage::OnTimer(fw::UINT_PTR id) {
  if (id != kRefreshTimer) {
    fw::CPropertyPage::OnTimer(id);
    return;
  }
  SetLamp(!lampOn);
  // The timer rests during the reads, so a slow exchange or an open error box cannot let a second
  // pass in. It is set again at the end, which puts kRefreshMs between passes.
  KillTimer(kRefreshTimer);
  for (int m = 0; m < kMonitors; ++m)
    if (!ReadMonitor(m)) {
      StopRefresh();
      return;
    }
  // Painted only after both reads succeeded, so a failure leaves both grids as they were.
  for (int m = 0; m < kMonitors; ++m) FillGrid(m, true);
  if (running) SetTimer(kRefreshTimer, kRefreshMs, nullptr);
}

void CDbgRamMonitorPage::OnStatic() {
  // On only for the two checks, where it makes CheckMonitor take the fixed byte count.
  staticMode = true;
  const bool ok = CheckMonitor(0) && CheckMonitor(1);
  staticMode = false;
  if (!ok) return;
  m_Mon[0].dataValid = m_Mon[1].dataValid = false;
  // A failure on the first monitor skips the second, so a dead link brings one box and not two.
  if (ReadMonitor(0)) ReadMonitor(1);
  for (int m = 0; m < kMonitors; ++m) {
    FillGrid(m);
    // Row 0 holds the fixed headings, so row 1 is the first that can be scrolled to, and it must
    // exist.
    if (m_wndGrid[m].m_hWnd && m_wndGrid[m].GetOutsideControl() && m_wndGrid[m].GetRows() > 1) m_wndGrid[m].SetTopRow(1);
  }
}
