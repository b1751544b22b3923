#pragma once
// The connected amplifier: whether it belongs to the served series, its
// identity texts (firmware version, option card, amplifier and motor model),
// the model kinds, the motor limits, the target station, and the amplifier
// names that the windows show in their titles.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/amplifier/amplifier_names.h"
#include "link/core/status.h"

// ---- Identity ---------------------------------------------------------------------

#pragma pack(push, 1)
// The amplifier identity record that srvPrd_SysCondition_Rd fills (cleared
// first). Texts are CP932 and zero-terminated, cut to their fields.
struct SPrdAmpIdentity_Data {
  char AmpModel[40];     // amplifier model ("DRQ ..."), assembled from the words below
  char Capacity[40];     // capacity
  char SeriesFlag[40];   // the series flag byte (system condition byte 8) as "%02X": the Z number
  char MotorModel[40];   // motor model
  char MotorRest[40];    // the rest of the motor's text
  char MotorOption[30];  // motor option text: the encoder
  char AmpOption[40];    // amplifier option text: the input voltage
  char MotorSeries[30];  // motor series text: the rated speed
  char MotorType[40];    // motor type text
  std::uint8_t SeriesCode;  // system condition byte 4
  std::uint8_t Reserved[804];
};
#pragma pack(pop)
static_assert(sizeof(SPrdAmpIdentity_Data) == 1145);

// Reads the system condition (17 bytes) and fills the record with texts of the
// data-services language module. The link status; the record is untouched on failure.
OncStatus srvPrd_SysCondition_Rd(int station, SPrdAmpIdentity_Data& identity);

// Builds the identity from a system-condition answer (17 bytes from STR1) with
// the module's texts; what srvPrd_SysCondition_Rd does after its read.
void PrdAmpIdentity_Make(const std::uint8_t* condition, SPrdAmpIdentity_Data& identity);

// Version, serial-number and option texts (three texts of 40 characters):
// from the ROM number, or on an older amplifier from the version and Z number,
// with the option card. The status of the first read (see the source).
OncStatus srvPrd_AmpVersion_Rd(int station, char (*texts)[40]);

// ---- Amplifier check ---------------------------------------------------------------

// 1 when the series code is 0x70, or 0x30 with the series flag 1; otherwise
// the switch IgnoreAmpCode of [Motiq] in "Motiq.INI" (default 0; 1 accepts any
// amplifier), read at the first call and kept. Callers pass system-condition
// bytes 4 and 8 and report -22 for a 0.
int srvPrd_AmpCode_Chk(int series_code, int series_flag);
// Forgets the kept switch, so that the next check reads it again. The program
// never does this (a changed switch takes effect at restart); tests do.
void PrdAmpCode_Forget();

// ---- Model kinds --------------------------------------------------------------------

// 0 "VEL", 1 "ROR", 2 "LIN", 3 "ETC", 4 "LIN_QX", 5 "VEL_QX".
int srvPrd_KisyuStr_to_No(std::string_view text);              // 0-5 or -1
int srvPrd_KisyuNo_to_Str(int kind, std::string& text);        // 0 or -1
// Base kind (0-3) and bus flag: 4 is base 2 with the flag, 5 base 0 with it.
int srvPrd_KisyuBase_Rd(int kind, int& base, int& bus_flag);   // 0 or -1
int srvPrd_KisyuNo_Mak(int base, int bus_flag);                // the base unchanged

// ---- Motor limits -------------------------------------------------------------------

// Rows {motor code, maximum speed r/min, torque limit %, third limit, 1} by motor code 0-10.
constexpr int kPrdMotorCodes = 11;
extern const std::int32_t kPrdMotorTable[kPrdMotorCodes][5];
// A code above 10 (or below 0) takes the largest values of the table. Returns 0.
int srvPrd_MotorSpec_Rd(int motor_code, int& speed, int& torque, int& third);

// ---- Names ----------------------------------------------------------------------------
// The amplifier names of the windows and the data files: link/amplifier/amplifier_names.h.

// ---- Stations and the port --------------------------------------------------------------

// The station of the connection file's current row: the status of the row reads.
OncStatus srvPrd_TargetAmpKyoku_Rd(int& station);
// Whether the amplifier at `station` answers: the link opened with the setup
// file's settings and one system-condition read addressed to that station (not
// to the link's own). The connection file's refresh asks it for each row
// (installed as its probe when this library part is linked).
bool PrdAmp_StationAnswers(int station);
// The port interlock with the trace engine: always granted here. Returns 0.
int srvPrd_ComPortLock_motiq(int kind);
