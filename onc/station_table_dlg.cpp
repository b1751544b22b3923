/*
 * Draws the connection slots as a clickable map and, in the most derived dialog, edits them. The
 * base class reads the file into rows_ once, and painting, clicks and edits all work on that
 * array, not on the file. A click or a new slot number copies a row into the edits; typing a
 * station or name copies the edits back and marks the row. OK then writes the marked rows. The
 * filling_ flag ties this together: it is set while code fills the edits, so their change
 * notifications are not taken for typing.
 */
#include "onc/station_table_dlg.h"

#include <cstdio>
#include <cstring>

#include "link/files/setup_files.h"
#include "link/texts/status_texts.h"
#include "platform/fw/app.h"
#include "platform/fw/backend.h"
#include "platform/fw/dc.h"
#include "platform/fw/ddx.h"
#include "platform/loader/motiqif.h"
#include "platform/win/codepage.h"
#include "resources/mqd9/ids.h"

namespace {

constexpr int kLampWidth = 24, kLampHeight = 12;
constexpr int kCellWidth = 80;  // from the text origin to the lamp's right edge
// The arrows stop here; OnRowEdit takes kPrdStationUnused as a separate case.
constexpr unsigned kStationSpinMax = 254;
constexpr std::size_t kRowNameKept = 47;  // what an edit stores of a name
constexpr const char* kAutoDetect = "アンプを自動認識します";

// Clearing the whole array first guarantees the terminator, because at most 49 bytes are copied.
// The cut goes through Cp932SafePrefix so that a two-byte character is not split at the limit.
void CopyName(char (&to)[50], const std::string& from, std::size_t max) {
  const std::size_t n = win::Cp932SafePrefix(from, std::min(max, sizeof to - 1));
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from.data(), n);
}

}  // namespace

// Eight slots fill a column, and columns are 100 pixels apart. Within a column the line p runs 0,
// 2, 4, 6, 9, 11, 13, 15, so a wider gap separates two groups of four. For b = 13, c is 1 and p is
// 10 | 1 = 11, which puts the text at (130, 150), the lamp at x 186 and the right edge of the hit
// area at 210.
OncStationCell OncStationCellAt(int b) {
  const int c = b / 8;
  const int p = ((2 * b) % 16) | ((b / 4) % 2);
  const int x = 100 * c + 30, y = (p + 4) * 10;
  return {fw::CPoint(x, y), fw::CPoint(100 * c + 86, y), fw::CRect(x, y, x + kCellWidth, y + kLampHeight)};
}

// ---- The map -----------------------------------------------------------------------

COncAmpNoDispDlg::COncAmpNoDispDlg(fw::CWnd* parent) : fw::CDialog(mqd9::IDD_ONC_STATION_TABLE, parent) {}
COncAmpNoDispDlg::~COncAmpNoDispDlg() = default;

void COncAmpNoDispDlg::DoDataExchange(fw::CDataExchange* dx) {
  fw::CDialog::DoDataExchange(dx);
  fw::DDX_Text(dx, mqd9::IDC_ONC_TABLE_SLOT, slot_);
  fw::DDV_MinMaxUInt(dx, slot_, 1, kOncStationCells);
  fw::DDX_Text(dx, mqd9::IDC_ONC_TABLE_STATION, station_);
  fw::DDV_MinMaxUInt(dx, station_, 0, kPrdStationUnused);
  fw::DDX_Text(dx, mqd9::IDC_ONC_TABLE_NAME, name_);
}

bool COncAmpNoDispDlg::OnInitDialog() {
  fw::CWaitCursor wait;
  filling_ = true;
  fw::CDialog::OnInitDialog();
  filling_ = false;
  slot_spin_.SubclassDlgItem(mqd9::IDC_ONC_TABLE_SLOT_SPIN, this);
  station_spin_.SubclassDlgItem(mqd9::IDC_ONC_TABLE_STATION_SPIN, this);
  slot_spin_.SetBuddy(GetDlgItem(mqd9::IDC_ONC_TABLE_SLOT));
  slot_spin_.SetRange32(1, kOncStationCells);
  // Pairs of seconds held and step: the arrow moves by 1, then by 5 after two seconds.
  const fw::UDACCEL slot_accel[] = {{0, 1}, {2, 5}};
  slot_spin_.SetAccel(2, slot_accel);
  station_spin_.SetBuddy(GetDlgItem(mqd9::IDC_ONC_TABLE_STATION));
  station_spin_.SetRange32(0, kStationSpinMax);
  const fw::UDACCEL station_accel[] = {{0, 1}, {2, 5}, {4, 20}};
  station_spin_.SetAccel(3, station_accel);
  // Slot 32 has no row in the file. A refreshed read asks each row's station
  // whether it answers and keeps that in the file.
  for (int slot = 1; slot < kOncStationCells; ++slot) {
    int count = 0, station = 0, flag = 0;
    std::string name;
    // A slot that fails to read keeps its default row: station 0, no name, lamp off.
    if (srvPrd_AmpData_Rd(slot, 1, count, station, name, flag) != 0) continue;
    OncStationRow& row = rows_[static_cast<std::size_t>(slot - 1)];
    row.station = station;
    row.present = flag;
    CopyName(row.name, name, sizeof row.name - 1);
  }
  SetWindowText("アンプ番号確認");
  slot_spin_.ShowWindow(fw::SW_SHOW);
  station_spin_.ShowWindow(fw::SW_SHOW);
  return true;
}

void COncAmpNoDispDlg::OnPaint() {
  fw::CPaintDC dc(this);
  fw::CFont font;
  font.CreatePointFont(90, "ＭＳ Ｐゴシック", &dc);
  fw::CFont* old_font = dc.SelectObject(&font);
  dc.SetBkColor(static_cast<fw::COLORREF>(dwDlgBackColor));
  fw::CBitmap lamp;
  const bool have_lamp = lamp.LoadBitmap(mqd9::IDB_ONC_STATION_LAMP);
  fw::CDC mem;
  mem.CreateCompatibleDC(&dc);
  fw::CBitmap* old_bitmap = have_lamp ? mem.SelectObject(&lamp) : nullptr;
  for (int b = 0; b < kOncStationCells; ++b) {
    const OncStationRow& row = rows_[static_cast<std::size_t>(b)];
    const OncStationCell cell = OncStationCellAt(b);
    char text[32];
    std::snprintf(text, sizeof text, "No.%02d %03d", b + 1, static_cast<int>(row.station));
    dc.TextOut(cell.text.x, cell.text.y, text, static_cast<int>(std::strlen(text)));
    // The bitmap stacks two 24 x 12 pictures: the upper one is for a present station, the lower
    // one for an absent one. If it cannot be loaded, the text is still drawn.
    if (have_lamp)
      dc.BitBlt(cell.lamp.x, cell.lamp.y, kLampWidth, kLampHeight, &mem, 0, row.present ? 0 : kLampHeight,
                fw::SRCCOPY);
  }
  if (old_bitmap) mem.SelectObject(old_bitmap);
  // The font is destroyed before dc, in reverse order of declaration, and GDI must not delete a
  // font that is still selected.
  dc.SelectObject(old_font);
}

// ---- Choosing a cell ---------------------------------------------------------------

COncConnectDlg::COncConnectDlg(fw::CWnd* parent) : COncAmpNoDispDlg(parent) {
  MapControl(fw::EN_CHANGE, mqd9::IDC_ONC_TABLE_SLOT, [this] { OnSlotChange(); });
}
COncConnectDlg::~COncConnectDlg() = default;

void COncConnectDlg::DoDataExchange(fw::CDataExchange* dx) { COncAmpNoDispDlg::DoDataExchange(dx); }

bool COncConnectDlg::OnInitDialog() {
  // Each level runs its base first and then sets its own caption, so the most derived caption is
  // the one that stays.
  COncAmpNoDispDlg::OnInitDialog();
  SetWindowText("接続確認");
  return true;
}

int COncConnectDlg::CellAt(fw::CPoint pt) {
  for (int b = 0; b < kOncStationCells; ++b)
    if (OncStationCellAt(b).hit.PtInRect(pt)) return b;
  return -1;
}

void COncConnectDlg::OnLButtonUp(fw::UINT flags, fw::CPoint pt) {
  const int b = CellAt(pt);
  if (b >= 0) {
    const OncStationRow& row = rows_[static_cast<std::size_t>(b)];
    slot_ = static_cast<unsigned>(b + 1);
    station_ = static_cast<unsigned>(row.station);
    name_.assign(row.name, strnlen(row.name, sizeof row.name));
    // UpdateData fills slot, station and name one after another. Without the flag, the station's
    // change notification would reach OnRowEdit while the name edit still held the previous slot's
    // text, and that name would be stored in the newly chosen row.
    filling_ = true;
    UpdateData(false);
    filling_ = false;
  }
  COncAmpNoDispDlg::OnLButtonUp(flags, pt);
}

void COncConnectDlg::OnMouseMove(fw::UINT flags, fw::CPoint pt) {
  // CellCursor is 0 unless a derived class overrides it, and then the pointer is left alone.
  if (CellCursor() != 0 && CellAt(pt) >= 0) fw::GetBackend().SetCursor(CellCursor());
  COncAmpNoDispDlg::OnMouseMove(flags, pt);
}

void COncConnectDlg::OnSlotChange() {
  if (filling_) return;
  bool ok = false;
  const unsigned slot = GetDlgItemInt(mqd9::IDC_ONC_TABLE_SLOT, &ok, false);
  // An empty edit or a number above 32 leaves the other two edits as they were, so half-typed
  // input does no harm. Zero passes and shows the automatic detection text; it has no row.
  if (!ok || slot > kOncStationCells) return;
  filling_ = true;
  if (slot == 0) {
    SetDlgItemText(mqd9::IDC_ONC_TABLE_STATION, "0");
    SetDlgItemText(mqd9::IDC_ONC_TABLE_NAME, kAutoDetect);
  } else {
    const OncStationRow& row = rows_[slot - 1];
    SetDlgItemText(mqd9::IDC_ONC_TABLE_STATION, std::to_string(row.station));
    SetDlgItemText(mqd9::IDC_ONC_TABLE_NAME, std::string(row.name, strnlen(row.name, sizeof row.name)));
  }
  filling_ = false;
}

COncAmpNoSelDlg::COncAmpNoSelDlg(fw::CWnd* parent) : COncConnectDlg(parent) {}
COncAmpNoSelDlg::~COncAmpNoSelDlg() = default;
void COncAmpNoSelDlg::DoDataExchange(fw::CDataExchange* dx) { COncConnectDlg::DoDataExchange(dx); }
bool COncAmpNoSelDlg::OnInitDialog() {
  COncConnectDlg::OnInitDialog();
  SetWindowText("アンプ番号選択");
  return true;
}

// ---- Editing and writing -----------------------------------------------------------

COncKyokubanDlg::COncKyokubanDlg(fw::CWnd* parent) : COncAmpNoSelDlg(parent) {
  MapControl(fw::EN_CHANGE, mqd9::IDC_ONC_TABLE_STATION, [this] { OnRowEdit(); });
  MapControl(fw::EN_CHANGE, mqd9::IDC_ONC_TABLE_NAME, [this] { OnRowEdit(); });
}
COncKyokubanDlg::~COncKyokubanDlg() = default;
void COncKyokubanDlg::DoDataExchange(fw::CDataExchange* dx) { COncAmpNoSelDlg::DoDataExchange(dx); }

bool COncKyokubanDlg::OnInitDialog() {
  COncAmpNoSelDlg::OnInitDialog();
  SetWindowText("局番設定");
  return true;
}

int COncKyokubanDlg::CellCursor() const { return mqd9::IDC_ONC_STATION_CELL_CURSOR; }

void COncKyokubanDlg::OnRowEdit() {
  if (filling_) return;
  bool ok_station = false, ok_slot = false;
  const unsigned station = GetDlgItemInt(mqd9::IDC_ONC_TABLE_STATION, &ok_station, false);
  const unsigned slot = GetDlgItemInt(mqd9::IDC_ONC_TABLE_SLOT, &ok_slot, false);
  if (!ok_station || !ok_slot) return;
  // The row changes with each keystroke, so a value outside the range is ignored here and the row
  // keeps its last accepted station.
  if (!(station == static_cast<unsigned>(kPrdStationUnused) || station <= kStationSpinMax)) return;
  if (slot < 1 || slot > kOncStationCells) return;
  OncStationRow& row = rows_[slot - 1];
  row.modified = 1;
  row.station = static_cast<std::int32_t>(station);
  CopyName(row.name, GetDlgItemText(mqd9::IDC_ONC_TABLE_NAME), kRowNameKept);
  // Repaints just the edited cell; its station number is the part of the map that can have
  // changed.
  const fw::CRect cell = OncStationCellAt(static_cast<int>(slot - 1)).hit;
  InvalidateRect(&cell);
}

void COncKyokubanDlg::OnOK() {
  // The range checks in DoDataExchange run here, so slot 0, which OnSlotChange accepts, keeps the
  // dialog open.
  if (!UpdateData(true)) return;
  std::string errors, slots = " No. : ";
  bool failed = false;
  for (int slot = 1; slot < kOncStationCells; ++slot) {
    const OncStationRow& row = rows_[static_cast<std::size_t>(slot - 1)];
    if (!row.modified) continue;
    const std::string name(row.name, strnlen(row.name, sizeof row.name));
    const std::int16_t st = srvPrd_AmpData_Wt(slot, row.station, name.c_str());
    if (st == 0) continue;
    // One failure does not stop the loop: the remaining edited slots are still written, and the
    // message lists every error text, then the failed slots, as in " No. : 03  07  ".
    failed = true;
    errors += srvPrd_ErrMsg_Text(static_cast<OncStatus>(st)) + "\n";
    char text[16];
    std::snprintf(text, sizeof text, "%02d  ", slot);
    slots += text;
  }
  if (failed) {
    MessageBox((errors + slots).c_str(), nullptr, fw::MB_OK);
    // The dialog stays open with the modified marks intact, so the next OK writes all edited slots
    // again, including those that succeeded.
    return;
  }
  EndDialog(fw::IDOK);
}
