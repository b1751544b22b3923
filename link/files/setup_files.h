#pragma once
// The link settings: the setup file "V9_SERVO.SET" with one communication
// setup, and the connection file "V9_SERVO.CON" with up to 31 station rows and
// the current row, both text files in the program folder.
//
// Setup file, twelve lines, fields separated by commas:
//   1 "SERVO"   2 caption (text IDS_SETUP_FILE_CAPTION of the data-services module)
//   3 model kind, "COM<n>", baud, retry, time-out, data bits, parity, stop, fourth value
//   4 kept as it is   5 motor-type value, second and third motor value
//   6 medium   7 route kind   8 station, unit, E-QX flag, bus station
//   9 address text   10 custom connection text   11 custom flag   12 tool-start flag
// Connection file:
//   1 "SERVO,<current row>"   2 number of row lines N
//   3 row 0, the direct USB connection's row, in the form of a row (the reads
//     over USB look it up); no writer changes it
//   4 .. N + 3 the rows: "%03d,<flag>,<name>" (station 999 = unused row)
//
// Every rewrite keeps the lines its writer does not own and goes through a
// temporary file and a rename, so a failed write leaves the previous file. A
// writer creates a missing file whole: the default file, which the build also
// installs, with the writer's own lines in it. The defaults: a direct link
// over COM1 (38400 baud, 8 data bits, even parity, one stop bit, 5 retries of
// 3000 ms), QX station 1, unit 254, bus station 1; the connection file with
// row 0 "000,0,", row 1 station 1 as the current row, the other rows unused.
// The readers report a missing file as such (-3).
#include <cstdint>
#include <string>
#include <string_view>

#pragma pack(push, 1)
// The setup record, with the defaults srvPrd_Set_Rd starts from.
struct SPrdSup_Data {
  std::int32_t ModelKind = 0;     // "VEL" 0, "ROR" 1, "LIN" 2, "ETC" 3, "LIN_QX" 4, "VEL_QX" 5
  std::int32_t ComIndex = 0;      // COM port number - 1
  std::int32_t BaudCode = 0;      // 0 9600, 1 19200, 2 38400, 3 2400, 4 4800, 5 57600, 6 115200
  std::int32_t RetryCount = 5;
  std::int32_t TimeOut = 2;
  std::int32_t DataBits = 0;
  std::int32_t ParityCode = 0;
  std::int32_t StopCode = 0;
  std::int32_t SerialValue4 = 0;  // fourth serial value
  std::int32_t MotorType = 0;     // the motor line
  std::int32_t MotorValue2 = 1;
  std::int32_t MotorValue3 = 0;
  std::int32_t Medium = 0;        // 0 USB, 1 serial port, other Ethernet
  std::int32_t RouteKind = 0;     // 0 direct, 1 QX bus, 2 servo operator, 3 E-QX bus
  std::int32_t Station = 0;
  char AddressText[150] = {};     // Ethernet address
  char CustomText[150] = {};      // custom connection text
  std::int32_t CustomFlag = 0;
  std::int32_t ToolStartFlag = 0; // the programming tool started the application
  std::int32_t Unit = 254;
  std::int32_t EqxFlag = 0;
  std::int32_t BusStation = 0;
  std::uint8_t OverrideFlag = 0;  // not stored
  char OverrideText[150] = {};    // not stored
};
static_assert(sizeof(SPrdSup_Data) == 531);

// Paths of the setup and the connection file in use.
struct SPrdSupLnk_Data {
  char SetupPath[260] = {};
  char ConnectionPath[260] = {};
};
#pragma pack(pop)
static_assert(sizeof(SPrdSupLnk_Data) == 520);

// The highest COM port a setup file holds; a higher one reads as damage.
constexpr int kPrdComPortMax = 256;
constexpr int kPrdStationRows = 31;
constexpr int kPrdStationUnused = 999;
constexpr int kPrdStationKeep = -1;   // srvPrd_AmpData_Wt: keep the row's station
constexpr int kPrdStationMax = 248;   // highest station number a row may hold

// Model-kind word of a number ("ETC" for an unknown number), and back (-1 for an unknown word).
std::string PrdModelKind_Text(std::int32_t model_kind);
std::int32_t PrdModelKind_Number(std::string_view text);
// Baud text of a code ("38400" for an unknown code), and back (-1 for an unknown text).
const char* PrdBaud_Text(std::int32_t code);
std::int32_t PrdBaud_Code(std::string_view text);

// ---- Setup file ---------------------------------------------------------------

// Defaults, then the setup file. 0; -3 when it cannot be opened (the record holds
// the defaults); -5 when it is damaged (empty, no communication line, a line
// longer than the file can hold, or a number field that is no number): what
// could be read is kept, every damaged field keeps its default.
std::int16_t srvPrd_Set_Rd(SPrdSup_Data& setup);
// Writes the communication settings (lines 3 from its second field, 6 to 12);
// the other lines stay. 0, or -3 when the file cannot be read or written.
std::int16_t srvPrd_SetOnc_Wt(const SPrdSup_Data& setup);
// Writes the model kind (line 3, first field). 0 or -3.
std::int16_t srvPrd_SetKisyu_Wt(std::int32_t model_kind);
// Writes the model kind and the motor line (line 5). 0 or -3.
std::int16_t srvPrd_SetKisyu_Wt2(std::int32_t model_kind, std::int32_t motor_type, std::int32_t motor2,
                                 std::int32_t motor3);

// ---- Connection file ----------------------------------------------------------

// Reads row `row` (line row + 3; row 0 is line 3, the direct connection's): the number of
// row lines, the station, the name and the flag. 0; -1 row outside 0-31; -3;
// -5 not a connection file, or the row is missing or damaged. With `refresh` 1
// the row's amplifier is asked whether it answers and the row is written back
// with that flag (the status is then that of the write).
std::int16_t srvPrd_AmpData_Rd(int row, int refresh, int& row_count, int& station, std::string& name,
                               int& flag);
// Rewrites one row. `station` 0-248, 999 (unused) or -1 (keep the row's
// station); `name` null keeps the row's name. 0; -1 row outside 1-31; -15
// station not valid; -17 station used by another row; -3; -5 not a connection
// file or the row is missing; or a status of srvPrd_File_Copy.
std::int16_t srvPrd_AmpData_Wt(int row, int station, const char* name);
// The current row number as text (line 1, field 2). 0, -3, -5.
std::int16_t srvPrd_Amp_Rd(std::string& text);
// Counts the rows 1-31 in use (station not 999) and hands back the first one.
// 0 (also when no row is in use: count 0, the other outputs untouched), -3, -5.
std::int16_t srvPrd_Yukou_AmpData_Rd(int& count, int& row, int& station, std::string& name, int& flag);

// Whether the amplifier at `station` answers, for the refresh of a row. The
// link supplies it; without it every refreshed row reads as not answering.
using PrdStationProbe = bool (*)(int station);
void srvPrd_AmpData_SetProbe(PrdStationProbe probe);

// ---- Copy and installation ----------------------------------------------------

// Copies a text file. 0; -8 when both paths name the same file; 253 when the
// source cannot be read or the target cannot be written (the target is then as it was).
std::int16_t srvPrd_File_Copy(std::string_view source, std::string_view target);
// Fills both paths (file ids 0 and 300). 0 or -1.
std::int16_t srvPrd_SupLnk_Init(SPrdSupLnk_Data& link);
// Installs a chosen setup file (kind 3) or connection file (kind 4) over the one
// in use and makes its path the record's path. -5 for other kinds, a status of
// the file check or of the copy otherwise; choosing the installed file itself is 0.
std::int16_t srvPrd_SupLnk_Open(std::string_view path, SPrdSupLnk_Data& link);
