#pragma once
// Opening and closing the amplifier link.
//
// Every request is bracketed: open the link, send one or more online commands,
// close it. Opens nest: only the first one connects through the communication
// library, only the last close disconnects. The first open chooses from the
// setup record the connection type, station and unit that go into every
// request frame, and the library's configuration text:
//
//   custom connection flag set    0x7C, unit 1, the record's station; the custom text
//   route 1 (QX bus)              0x7B, unit 1, the record's station; text by medium
//   route 3 (E-QX bus)            0x9B with the E-QX flag, else 0x8B; the record's unit,
//                                 the bus station; text by medium
//   route 0 (direct), 2 (servo    0x7A, unit 0, the selected station (on a direct USB
//   operator), others             link 0); "V24COM COM <n> 0 <baud> 8 1 2" on a serial
//                                 medium, "KTUSB 0" on USB
//   text by medium (bus routes)   USB "USB 1"; serial "V24COM COM <n> 0 <baud> <bits>
//                                 <stop 1|1.5|2> <parity>"; other "ETHER <address>"
//
// then the custom text when the programming tool started the program, and the
// override text when it is not empty. A direct or servo-operator USB link also
// checks the USB driver's version once per process.
//
// The open state is shared with the communication check's own serial port
// (link/core/serial_link.h), which counts its opens on the same count
// (Onc_Net_State). The state knows which of the two is open: an open of the
// other kind meanwhile is refused (1), and a close of the other kind does
// nothing, so that no request goes out on a handle of the wrong kind.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "link/core/status.h"
#include "link/files/setup_files.h"
#include "platform/qli/qli.h"
#include "platform/win/sync.h"

// Baud rate of a baud code: 0 9600, 1 19200, 2 38400, 3 2400, 4 4800,
// 5 57600, 6 115200; any other code 38400.
int Onc_Baud_Rate(std::int32_t baud_code);

// The configuration text and the frame settings that a setup record gives
// (overrides applied), with the station the user selected.
struct OncNetChoice {
  char config[kQliConfigSize];  // zero-padded, as the library takes it
  std::uint8_t conn_type;
  std::uint8_t station;
  std::int32_t unit;
  bool usb_check;    // the USB driver check applies to this link
};
OncNetChoice Onc_Net_Choose(const SPrdSup_Data& setup, std::int32_t selected_station);

// ---- Open and close -----------------------------------------------------------

// Opens with the setup file's settings (the defaults when it is missing).
OncStatus srvPrd_Onc_Net_Open();
// Opens with a copy of `setup`, or with the setup file's settings when it is null.
OncStatus srvPrd_Onc_Net_OpenSup(const SPrdSup_Data* setup);
// Opens with the fixed settings of the safety-loader relay: a direct USB link
// through the servo operator to the selected station, retry 1, time-out 2500 ms.
OncStatus srvPrd_Onc_Net_OpenDef();
// The fixed record of srvPrd_Onc_Net_OpenDef.
SPrdSup_Data Onc_Net_DefaultSetup();

// The open itself: 0; 1 when the library refused the connection (the link
// stays closed, the next open starts again with qliInit) or the own serial
// port is open; -47 when the USB
// driver is too old (the connection just made is released again).
OncStatus Onc_Net_Connect(const SPrdSup_Data& setup);
// Counts an open down; the last close disconnects and ends the library. A close
// while the link is not open, or while the own serial port is, disconnects
// nothing. Returns 0.
OncStatus Onc_Net_Close();

// ---- Station and frame settings -----------------------------------------------

// The station the user selected (initially 1); a direct serial link and a
// servo-operator link address it.
std::int32_t srvPrd_CurAmpKyoku_Rd();
void srvPrd_CurAmpKyoku_Wt(std::int32_t station);

// The frame settings of the open link.
std::uint8_t srvPrd_LinkType_Rd();
void srvPrd_LinkType_Wt(std::uint8_t conn_type);
// The route byte: the route number shifted left by four bits.
std::uint8_t srvPrd_LinkRoute_Rd();
void srvPrd_LinkRoute_Wt(std::uint8_t route);  // stores route << 4
std::uint8_t srvPrd_LinkKyoku_Rd();
void srvPrd_LinkKyoku_Wt(std::uint8_t station);
std::int32_t srvPrd_LinkUnit_Rd();
void srvPrd_LinkUnit_Wt(std::int32_t unit);

// ---- USB driver check ---------------------------------------------------------

// Looks for the USB driver module "KTUSB.DLL" in a running "PORTHOST.EXE" and
// compares its product version, when it has the form "2, 0, 0, 1", with
// "2, 0, 0, 1". 0 passes (also when there is no such process or module, or the
// version has another form), -47 when the driver is older.
OncStatus srvPrd_UsbDrv_Chk();

// ---- Shared open state --------------------------------------------------------

enum class OncNetKind { kLibrary, kSerialPort };

struct OncNetState {
  int state = -1;                   // -1 closed, 1 open
  OncNetKind kind = OncNetKind::kLibrary;  // what is open while state is 1
  int open_count = 0;               // opens not yet closed
  bool usb_check_passed = false;    // once per process
  bool library_connected = false;   // the library link of Onc_Link().handle is made
  bool library_started = false;     // qliInit called and qliExit not yet
  // A handle of the command mutex held while a link is open: each request's
  // own handle then finds the mutex open instead of making it anew.
  std::unique_ptr<win::NamedMutex> command_mutex;
};
// The state and the lock that every open and close of this process holds
// (the library link's and the serial port's), so that two threads that open
// at once connect once.
OncNetState& Onc_Net_State();
std::mutex& Onc_Net_Mutex();

// The open count that both kinds of link keep, under Onc_Net_Mutex.
// An open of `kind` while a link is open: counted once more (0) when the link
// is of that kind, refused (1) when it is of the other; nothing when no link
// is open, and the caller makes one.
std::optional<OncStatus> Onc_Net_OpenAgain(OncNetState& net, OncNetKind kind);
// The first open of `kind` made its link.
void Onc_Net_SetOpen(OncNetState& net, OncNetKind kind);
// A close of `kind`: true when the caller ends its link now (the last open,
// or a close while nothing is open), the state being closed then; false when
// the link stays (another open is still counted, or the link is of the other
// kind, which is not this close's to end).
bool Onc_Net_LastClose(OncNetState& net, OncNetKind kind);
