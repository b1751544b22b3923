/*
 * Edits the stored communication setup through members that mirror its fields. The constructor
 * copies the setup into them, OnInitDialog shows them, and OnOK collects the lists again and
 * writes the record back. In between, the route and medium handlers decide which controls are
 * enabled and which rates are offered, and they switch the route lock of the station dialogs live.
 * That lock is only a preview: the destructor derives it again from whatever setup is stored by
 * then, so Cancel undoes it and OK confirms it.
 */
#include "shell/comm_setup_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/files/setup_files.h"
#include "onc/connection_check.h"
#include "onc/station_dlgs.h"
#include "onc/stations.h"
#include "platform/loader/motiqif.h"
#include "resources/mqd9/ids.h"
#include "shell/motiq_app.h"

namespace {

using namespace mqd9;

// These values are the ones stored in RouteKind and Medium, so they cannot be renumbered freely.
constexpr int kRouteDirect = 0, kRouteQx = 1, kRouteOperator = 2, kRouteEqx = 3;
constexpr int kMediumUsb = 0, kMediumCom = 1, kMediumBoard = 2;

// The rates of the two baud lists, and the codes of their items.
constexpr int kFourRates[] = {9600, 19200, 38400, 115200};
// Parallel to kFourRates: the item at an index has the rate and the code at that index, such as
// 115200 and 6 at index 3. The seven-rate pair below works the same way, and both arrays of a pair
// must change together.
constexpr int kFourCodes[] = {0, 1, 2, 6};
constexpr int kSevenRates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kSevenCodes[] = {3, 4, 0, 1, 2, 5, 6};
constexpr int kTimeouts[] = {3000, 4000, 5000};
constexpr int kComPorts = 256;
constexpr int kBusStations = 238;
constexpr int kFirstUnit = 247, kLastUnit = 254;
constexpr int kMaxRetries = 10;
// In bytes, not characters.
constexpr std::size_t kBoardParamMax = 150;

// The bus routes offer seven rates, the other two routes four; a baud index therefore means
// nothing without its route.
bool BusRoute(int route) { return route == kRouteQx || route == kRouteEqx; }

// An unknown route falls back to the direct one, as it does in RouteOfButton.
int RouteButton(int route) {
  switch (route) {
    case kRouteQx: return IDC_COMMSET_ROUTE_QX;
    case kRouteOperator: return IDC_COMMSET_ROUTE_OPERATOR;
    case kRouteEqx: return IDC_COMMSET_ROUTE_EQX;
    default: return IDC_COMMSET_ROUTE_DIRECT;
  }
}

int RouteOfButton(int id) {
  switch (id) {
    case IDC_COMMSET_ROUTE_QX: return kRouteQx;
    case IDC_COMMSET_ROUTE_OPERATOR: return kRouteOperator;
    case IDC_COMMSET_ROUTE_EQX: return kRouteEqx;
    default: return kRouteDirect;
  }
}

// A timeout outside the list shows as 3000, and an empty selection reads back as 3000.
int TimeoutIndex(int timeout) { return timeout == 4000 ? 1 : timeout == 5000 ? 2 : 0; }
int TimeoutOfIndex(int index) { return index == 1 ? 4000 : index == 2 ? 5000 : 3000; }

// The index of `rate` in a list, -1 when it has none.
template <std::size_t N>
int IndexOfRate(const int (&rates)[N], int rate) {
  for (std::size_t i = 0; i < N; ++i)
    if (rates[i] == rate) return static_cast<int>(i);
  return -1;
}

// Both ends are included, and `format` must take exactly one int. The item index is n - from,
// which the callers rely on when they turn a selection into a value.
void Fill(fw::CComboBox& list, const char* format, int from, int to) {
  list.ResetContent();
  char text[32];
  for (int n = from; n <= to; ++n) {
    std::snprintf(text, sizeof text, format, n);
    list.AddString(text);
  }
}

// Here `unit_format` takes the number as a string, unlike the format of Fill.
template <std::size_t N>
void FillRates(fw::CComboBox& list, const int (&values)[N], const char* unit_format) {
  list.ResetContent();
  for (const int v : values) {
    char number[16], text[32];
    std::snprintf(number, sizeof number, "%d", v);
    std::snprintf(text, sizeof text, unit_format, number);
    list.AddString(text);
  }
}

// The route lock of the station dialogs as the stored setup asks: clear for
// the servo operator, and for the direct route over other than USB.
void LockFromStoredSetup() {
  SPrdSup_Data stored;
  srvPrd_Set_Rd(stored);
  const bool clear = stored.RouteKind == kRouteOperator || (stored.RouteKind == kRouteDirect && stored.Medium != kMediumUsb);
  SetAmpDlgLock(kAmpDlgLockRoute, !clear);
}

}  // namespace

// In the four-rate list the codes 0 to 2 equal their index and code 6 sits at 3. The seven-rate
// list has its own order, so it is searched: code 0, 9600, is at index 2.
int CUieCommSetDlg::BaudIndexOfCode(int route, int code) {
  if (BusRoute(route)) {
    for (int i = 0; i < 7; ++i)
      if (kSevenCodes[i] == code) return i;
    return -1;
  }
  return code == 6 ? 3 : code;
}

// Gives -1 for an index outside the route's list; OnOK then leaves the stored rate as it is.
int CUieCommSetDlg::BaudCodeOfIndex(int route, int index) {
  if (BusRoute(route)) return index >= 0 && index < 7 ? kSevenCodes[index] : -1;
  return index >= 0 && index < 4 ? kFourCodes[index] : -1;
}

CUieCommSetDlg::CUieCommSetDlg(fw::CWnd* parent) : fw::CDialog(IDD_UIE_COMM_SET, parent) {
  SPrdSup_Data s;
  srvPrd_Set_Rd(s);
  com_ = s.ComIndex;
  retry_ = s.RetryCount;
  timeout_ = s.TimeOut;
  medium_ = s.Medium;
  data_bits_ = s.DataBits;
  parity_ = s.ParityCode;
  stop_bits_ = s.StopCode;
  route_ = stored_route_ = s.RouteKind;
  station_ = s.Station;
  unit_ = s.Unit;
  bus_line_ = s.EqxFlag;
  bus_station_ = s.BusStation;
  // The length is bounded by the field, because a text that fills it has no terminating zero.
  board_.assign(s.AddressText, ::strnlen(s.AddressText, sizeof s.AddressText));
  baud_index_ = BaudIndexOfCode(route_, s.BaudCode);

  for (const int id : {IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_ROUTE_OPERATOR, IDC_COMMSET_ROUTE_QX, IDC_COMMSET_ROUTE_EQX})
    MapControl(fw::BN_CLICKED, id, [this, id] { OnRoute(RouteOfButton(id)); });
  MapControl(fw::BN_CLICKED, IDC_COMMSET_USB, [this] { OnUsb(); });
  MapControl(fw::BN_CLICKED, IDC_COMMSET_COM, [this] { OnComPort(); });
  MapControl(fw::BN_CLICKED, IDC_COMMSET_BOARD, [this] { OnBoard(); });
}

CUieCommSetDlg::~CUieCommSetDlg() {
  // The live lock changes of the open dialog give way to the stored setup.
  LockFromStoredSetup();
}

// An id without a control is passed over.
void CUieCommSetDlg::Enable(int id, bool on) {
  if (fw::CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

// Gives -1 while no medium button is checked; EnableRoute and OnOK both allow for that.
int CUieCommSetDlg::CheckedMedium() const {
  switch (GetCheckedRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD)) {
    case IDC_COMMSET_USB: return kMediumUsb;
    case IDC_COMMSET_COM: return kMediumCom;
    case IDC_COMMSET_BOARD: return kMediumBoard;
    default: return -1;
  }
}

bool CUieCommSetDlg::OnInitDialog() {
  fw::CDialog::OnInitDialog();
  struct Bind {
    fw::CComboBox& list;
    int id;
  } binds[] = {{com_list_, IDC_COMMSET_COM_PORT},          {baud_list_, IDC_COMMSET_BAUD},
               {retry_list_, IDC_COMMSET_RETRY},           {timeout_list_, IDC_COMMSET_TIMEOUT},
               {data_list_, IDC_COMMSET_DATA_BITS},        {parity_list_, IDC_COMMSET_PARITY},
               {stop_list_, IDC_COMMSET_STOP_BITS},        {station_list_, IDC_COMMSET_QX_STATION},
               {unit_list_, IDC_COMMSET_QX_UNIT},          {line_list_, IDC_COMMSET_EQX_LINE},
               {bus_station_list_, IDC_COMMSET_EQX_STATION}, {board_list_, IDC_COMMSET_BOARD_KIND}};
  // The lists must be attached to their controls before anything is filled or selected.
  for (Bind& b : binds) b.list.SubclassDlgItem(b.id, this);

  // The fixed lists.
  Fill(retry_list_, "%d 回", 1, kMaxRetries);
  // With this item in front, the index is the retry count itself: 0 is none, 3 is "3 回".
  retry_list_.InsertString(0, "なし");
  data_list_.AddString("7");
  data_list_.AddString("8");
  // The order of the items is the code that is stored: none 0, odd 1, even 2. The stop-bit list
  // below follows the same rule, with 2 for two stop bits.
  for (const char* p : {"なし", "奇数", "偶数", "マーク"}) parity_list_.AddString(p);
  for (const char* p : {"1", "1.5", "2"}) stop_list_.AddString(p);
  line_list_.AddString("0");
  line_list_.AddString("1");
  board_list_.AddString("Ethernet");

  Fill(com_list_, "COM%d", 1, kComPorts);
  com_list_.SetCurSel(com_);

  CheckRadioButton(IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_ROUTE_EQX, RouteButton(stored_route_));
  // With -1 OnRoute neither returns early nor reads the still empty lists back into the members.
  route_ = -1;
  OnRoute(stored_route_ >= kRouteDirect && stored_route_ <= kRouteEqx ? stored_route_ : kRouteDirect);

  // Coming from -1, OnRoute converts the index as if it belonged to the other kind of route, so
  // the stored one is selected again here. On the direct route with 115200, index 3 is read as
  // kSevenRates[3] = 19200 and gives item 1; this line restores item 3. The timeout is put back
  // below for a like reason.
  baud_list_.SetCurSel(baud_index_);
  retry_list_.SetCurSel(retry_);
  timeout_list_.SetCurSel(TimeoutIndex(timeout_));

  Fill(station_list_, "%d", 1, kBusStations);
  Fill(bus_station_list_, "%d", 1, kBusStations);
  Fill(unit_list_, "%d", kFirstUnit, kLastUnit);
  station_list_.SetCurSel(station_ - 1);
  // Unit 247 is item 0 and unit 254 is item 7.
  unit_list_.SetCurSel(unit_ - kFirstUnit);
  line_list_.SetCurSel(bus_line_);
  bus_station_list_.SetCurSel(bus_station_ - 1);

  data_list_.SetCurSel(data_bits_ - 7);
  parity_list_.SetCurSel(parity_);
  stop_list_.SetCurSel(stop_bits_);
  board_list_.SetCurSel(0);
  SetDlgItemText(IDC_COMMSET_BOARD_PARAM, board_);

  // The medium comes after the lists, because OnComPort on the direct route replaces the serial
  // format just selected with the fixed one.
  if (medium_ == kMediumCom) {
    CheckRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD, IDC_COMMSET_COM);
    OnComPort();
  } else if (medium_ == kMediumBoard) {
    CheckRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD, IDC_COMMSET_BOARD);
    OnBoard();
  } else {
    CheckRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD, IDC_COMMSET_USB);
    OnUsb();
  }

  Enable(IDC_COMMSET_ROUTE_EQX, V9::theApp.isSupportEqx());
  CheckDlgButton(IDC_COMMSET_CONNECTION_CHECK, theOncConnectionCheck.IsEnabled() ? fw::BST_CHECKED : fw::BST_UNCHECKED);

  // While a feature uses the link (any lock bit but the route's) or the
  // programming tool runs, the setup may be looked at, not changed.
  if ((gbAmpDlgLock & ~kAmpDlgLockRoute) != 0 || gnTtoolRun == 1) {
    // Has to stay last: the handlers called above enable controls and would undo it.
    for (fw::CWnd* child = GetWindow(fw::GW_CHILD); child; child = child->GetWindow(fw::GW_HWNDNEXT))
      if (child->GetDlgCtrlID() != fw::IDCANCEL) child->EnableWindow(false);
  }
  return true;
}

void CUieCommSetDlg::OnRoute(int route) {
  // A click on the route already chosen must not refill the lists, which would lose their
  // selections.
  if (route_ == route) return;
  const int from = route_;
  if (from != -1) {
    // Taken before the refill, while the index still belongs to the old route's list.
    if (const int sel = baud_list_.GetCurSel(); sel >= 0) baud_index_ = sel;
    timeout_ = TimeoutOfIndex(timeout_list_.GetCurSel());
  }
  FillRates(timeout_list_, kTimeouts, "%s [ms]");
  if (BusRoute(route))
    FillRates(baud_list_, kSevenRates, "%s [bps]");
  else
    FillRates(baud_list_, kFourRates, "%s [bps]");

  int baud = baud_index_;
  int timeout_index = 0;
  if (route == kRouteDirect || route == kRouteOperator) {
    const int partner = route == kRouteDirect ? kRouteOperator : kRouteDirect;
    // The two four-rate routes share a list, so the index carries over between them. From a bus
    // route 115200 moves from index 6 to 3, while 57600 has no match and becomes 38400, index 2.
    if (from != partner) {
      // From a bus route's seven rates: the same rate where the four have it, else 38400.
      const int rate = baud_index_ >= 0 && baud_index_ < 7 ? kSevenRates[baud_index_] : 0;
      const int four = IndexOfRate(kFourRates, rate);
      baud = four >= 0 ? four : IndexOfRate(kFourRates, 38400);
    }
  } else {
    const int partner = route == kRouteQx ? kRouteEqx : kRouteQx;
    if (from != partner) {
      // The other direction finds a match for each of the four rates, such as index 0, 9600,
      // moving to 2. An index outside the list gives rate 0, hence -1 and no selection.
      const int rate = baud_index_ >= 0 && baud_index_ < 4 ? kFourRates[baud_index_] : 0;
      baud = IndexOfRate(kSevenRates, rate);
    }
    // The timeout survives only between the two bus routes and on the first fill; any other change
    // of route goes back to 3000, even if 5000 was chosen.
    if (from == partner || from == -1) timeout_index = TimeoutIndex(timeout_);
  }
  baud_list_.SetCurSel(baud);
  timeout_list_.SetCurSel(timeout_index);
  // Set before EnableRoute, which reads it, as do the medium handlers it calls.
  route_ = route;
  EnableRoute();
}

// The direct route over a COM port works with 8 data bits, even parity and one stop bit, so the
// lists show that and are locked.
void CUieCommSetDlg::FixSerialFormat() {
  data_list_.SetCurSel(8 - 7);
  parity_list_.SetCurSel(2);  // even
  stop_list_.SetCurSel(0);    // one
  for (const int id : {IDC_COMMSET_DATA_BITS, IDC_COMMSET_PARITY, IDC_COMMSET_STOP_BITS}) Enable(id, false);
}

void CUieCommSetDlg::EnableRoute() {
  const bool qx = route_ == kRouteQx, eqx = route_ == kRouteEqx;
  for (const int id : {IDC_COMMSET_QX_STATION, IDC_COMMSET_QX_STATION_LABEL}) Enable(id, qx);
  for (const int id : {IDC_COMMSET_QX_UNIT, IDC_COMMSET_QX_UNIT_LABEL, IDC_COMMSET_EQX_LINE,
                       IDC_COMMSET_EQX_LINE_LABEL, IDC_COMMSET_EQX_STATION, IDC_COMMSET_EQX_STATION_LABEL})
    Enable(id, eqx);
  Enable(IDC_COMMSET_RETRY, true);
  Enable(IDC_COMMSET_RETRY_LABEL, true);

  if (route_ == kRouteDirect) {
    // The direct route does not offer the board, so a board left from a bus route gives way to
    // USB.
    if (CheckedMedium() == kMediumBoard) {
      CheckRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD, IDC_COMMSET_USB);
      OnUsb();
    }
    // Asked again, since the medium may just have been switched.
    const bool com = CheckedMedium() == kMediumCom;
    if (com) FixSerialFormat();
    for (const int id : {IDC_COMMSET_COM_PORT, IDC_COMMSET_COM_PORT_LABEL, IDC_COMMSET_BAUD, IDC_COMMSET_BAUD_LABEL})
      Enable(id, com);
    Enable(IDC_COMMSET_COM, true);
    for (const int id : {IDC_COMMSET_BOARD, IDC_COMMSET_BOARD_KIND, IDC_COMMSET_BOARD_KIND_LABEL,
                         IDC_COMMSET_BOARD_PARAM, IDC_COMMSET_BOARD_PARAM_LABEL})
      Enable(id, false);
    // Same rule as LockFromStoredSetup, applied to the choice on screen: on the direct route the
    // lock is clear for COM and set for USB.
    SetAmpDlgLock(kAmpDlgLockRoute, !com);
  } else if (route_ == kRouteOperator) {
    // The servo operator is reached over USB alone.
    CheckRadioButton(IDC_COMMSET_USB, IDC_COMMSET_BOARD, IDC_COMMSET_USB);
    OnUsb();
    for (const int id : {IDC_COMMSET_COM, IDC_COMMSET_BOARD}) Enable(id, false);
    SetAmpDlgLock(kAmpDlgLockRoute, false);
  } else {
    switch (CheckedMedium()) {
      // Opens the serial format again, which the direct route had fixed.
      case kMediumCom:
        for (const int id : {IDC_COMMSET_DATA_BITS, IDC_COMMSET_DATA_BITS_LABEL, IDC_COMMSET_PARITY,
                             IDC_COMMSET_PARITY_LABEL, IDC_COMMSET_STOP_BITS, IDC_COMMSET_STOP_BITS_LABEL})
          Enable(id, true);
        break;
      case kMediumBoard: OnBoard(); break;
      case kMediumUsb: OnUsb(); break;
      default: break;
    }
    // Both buttons may be disabled from the route before: the direct route disables the board, the
    // operator route both.
    for (const int id : {IDC_COMMSET_COM, IDC_COMMSET_BOARD}) Enable(id, true);
    SetAmpDlgLock(kAmpDlgLockRoute, true);
  }
}

void CUieCommSetDlg::OnUsb() {
  for (const int id : {IDC_COMMSET_COM_PORT, IDC_COMMSET_COM_PORT_LABEL, IDC_COMMSET_BAUD, IDC_COMMSET_BAUD_LABEL,
                       IDC_COMMSET_DATA_BITS, IDC_COMMSET_DATA_BITS_LABEL, IDC_COMMSET_PARITY,
                       IDC_COMMSET_PARITY_LABEL, IDC_COMMSET_STOP_BITS, IDC_COMMSET_STOP_BITS_LABEL,
                       IDC_COMMSET_BOARD_KIND, IDC_COMMSET_BOARD_KIND_LABEL, IDC_COMMSET_BOARD_PARAM,
                       IDC_COMMSET_BOARD_PARAM_LABEL})
    Enable(id, false);
  Enable(IDC_COMMSET_USB_NOTE, true);
  // USB leaves the lock clear for the servo operator alone.
  SetAmpDlgLock(kAmpDlgLockRoute, route_ != kRouteOperator);
}

void CUieCommSetDlg::OnComPort() {
  for (const int id : {IDC_COMMSET_COM_PORT, IDC_COMMSET_COM_PORT_LABEL, IDC_COMMSET_BAUD, IDC_COMMSET_BAUD_LABEL})
    Enable(id, true);
  // The format can be edited on the other routes; only its labels stay enabled on the direct one.
  const bool direct = route_ == kRouteDirect;
  if (direct) FixSerialFormat();
  for (const int id : {IDC_COMMSET_DATA_BITS, IDC_COMMSET_PARITY, IDC_COMMSET_STOP_BITS}) Enable(id, !direct);
  for (const int id : {IDC_COMMSET_DATA_BITS_LABEL, IDC_COMMSET_PARITY_LABEL, IDC_COMMSET_STOP_BITS_LABEL})
    Enable(id, true);
  for (const int id : {IDC_COMMSET_BOARD_KIND, IDC_COMMSET_BOARD_KIND_LABEL, IDC_COMMSET_BOARD_PARAM,
                       IDC_COMMSET_BOARD_PARAM_LABEL, IDC_COMMSET_USB_NOTE})
    Enable(id, false);
  SetAmpDlgLock(kAmpDlgLockRoute, !direct);
}

// Leaves the route lock alone: on the bus routes, which offer the board, EnableRoute sets it.
void CUieCommSetDlg::OnBoard() {
  for (const int id : {IDC_COMMSET_COM_PORT, IDC_COMMSET_COM_PORT_LABEL, IDC_COMMSET_BAUD, IDC_COMMSET_BAUD_LABEL,
                       IDC_COMMSET_DATA_BITS, IDC_COMMSET_DATA_BITS_LABEL, IDC_COMMSET_PARITY,
                       IDC_COMMSET_PARITY_LABEL, IDC_COMMSET_STOP_BITS, IDC_COMMSET_STOP_BITS_LABEL,
                       IDC_COMMSET_USB_NOTE})
    Enable(id, false);
  for (const int id : {IDC_COMMSET_BOARD_KIND, IDC_COMMSET_BOARD_KIND_LABEL, IDC_COMMSET_BOARD_PARAM,
                       IDC_COMMSET_BOARD_PARAM_LABEL})
    Enable(id, true);
}

void CUieCommSetDlg::OnOK() {
  // Starts from the stored record, so fields this dialog does not show keep their values.
  SPrdSup_Data s;
  srvPrd_Set_Rd(s);
  // A list without a selection keeps the value read at construction; this holds for the lists
  // below too. Disabled lists are read as well, so the COM settings are kept while USB is chosen.
  if (const int sel = com_list_.GetCurSel(); sel >= 0) com_ = sel;
  if (const int sel = retry_list_.GetCurSel(); sel >= 0) retry_ = sel;
  // The route must be known before the baud index is turned into a code.
  route_ = RouteOfButton(GetCheckedRadioButton(IDC_COMMSET_ROUTE_DIRECT, IDC_COMMSET_ROUTE_EQX));
  if (const int sel = baud_list_.GetCurSel(); sel >= 0) baud_index_ = sel;
  const int code = BaudCodeOfIndex(route_, baud_index_);
  if (code >= 0) s.BaudCode = code;
  if (const int sel = station_list_.GetCurSel(); sel >= 0) station_ = sel + 1;
  if (const int sel = unit_list_.GetCurSel(); sel >= 0) unit_ = sel + kFirstUnit;
  if (const int sel = line_list_.GetCurSel(); sel >= 0) bus_line_ = sel;
  if (const int sel = bus_station_list_.GetCurSel(); sel >= 0) bus_station_ = sel + 1;
  if (const int sel = timeout_list_.GetCurSel(); sel >= 0) timeout_ = TimeoutOfIndex(sel);
  if (const int m = CheckedMedium(); m >= 0) medium_ = m;
  if (const int sel = data_list_.GetCurSel(); sel >= 0) data_bits_ = sel + 7;
  if (const int sel = parity_list_.GetCurSel(); sel >= 0) parity_ = sel;
  if (const int sel = stop_list_.GetCurSel(); sel >= 0) stop_bits_ = sel;
  board_ = GetDlgItemText(IDC_COMMSET_BOARD_PARAM);
  if (board_.size() > kBoardParamMax) board_.resize(kBoardParamMax);

  s.ComIndex = com_;
  s.RetryCount = retry_;
  s.RouteKind = route_;
  s.Station = station_;
  s.Unit = unit_;
  s.EqxFlag = bus_line_;
  s.BusStation = bus_station_;
  s.TimeOut = timeout_;
  s.Medium = medium_;
  s.DataBits = data_bits_;
  s.ParityCode = parity_;
  s.StopCode = stop_bits_;
  // The rest of the field is cleared so that nothing of a longer earlier text remains.
  std::memset(s.AddressText, 0, sizeof s.AddressText);
  std::memcpy(s.AddressText, board_.data(), std::min(board_.size(), sizeof s.AddressText));
  // A connection set up here is never the programming tool's.
  std::memset(s.CustomText, 0, sizeof s.CustomText);
  s.CustomFlag = 0;
  s.ToolStartFlag = 0;
  // Written before the dialog goes away, because the destructor takes the route lock from the
  // stored setup.
  srvPrd_SetOnc_Wt(s);
  theOncConnectionCheck.SetEnabled(IsDlgButtonChecked(IDC_COMMSET_CONNECTION_CHECK) == fw::BST_CHECKED, true);
  V9::theApp.LoadParaFile(0);
  fw::CDialog::OnOK();
}
