#pragma once
// What the monitor-2 window and its seven pages share for the life of the
// plug-in: the monitoring switch, the pages' first-time flags, the value
// channels' descriptions, and the alarm history with the identity record that
// the document's CSV writes. Only one monitor-2 window exists at a time.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>

#include "link/amplifier/connected_amplifier.h"

struct SUieMonTable_Data;

// The monitoring switch (0 off, 1 on): read by every page before it talks to
// the amplifier, cleared by any page whose exchange fails.
extern std::uint8_t gbMnt2Monitoring;

// The pages that initialise once after each start of monitoring.
enum Mnt2FirstTimePage : int {
  kMnt2FirstIo = 0,
  kMnt2FirstStatus = 1,
  kMnt2FirstAlarm = 2,
  kMnt2FirstDamping = 3,
  kMnt2FirstIq = 4,
  kMnt2FirstTimeCount = 5,
};
// 0 until the page has run its first-time initialisation since monitoring was last started.
extern std::uint8_t gbMnt2FirstTime[kMnt2FirstTimeCount];
void Mnt2ClearFirstTimeFlags();

// The description of one displayed value, from the monitor definition table.
struct SMnt2Channel_Data {
  std::int32_t nId = 0;
  char szName[100] = {};
  float fScale = 0;          // numerator / denominator of the scale text; 0 for a text beginning "0"
  std::int32_t nDecimals = 0;
  char szUnit[100] = {};
};

// Fills the description from the table's row of the channel, the unit text
// from the unit index (0 none, else the unit table's entry i); the position
// channels pass the index they take instead (-1: the row's own). A channel
// the table lacks leaves the description as it was: false.
bool Mnt2LookupChannel(const SUieMonTable_Data& table, int channel_id, SMnt2Channel_Data& out, int unit_index = -1);
// The text of a unit index (resource 12155 + index - 1; "" for 0).
std::string Mnt2UnitText(int index);
// A displayed value: raw times the channel's scale with its decimals.
std::string Mnt2ValueText(std::int64_t raw, const SMnt2Channel_Data& channel);

// One alarm-history entry as the page decodes it.
struct SMnt2AlarmHis_Data {
  std::uint16_t wCode = 0;
  char szName[101] = {};
  std::uint32_t dwMainHours = 0;
  char szMainHours[21] = {};
  std::uint32_t dwControlHours = 0;
  char szControlHours[21] = {};
  std::uint32_t dwMotorTime = 0;  // as sent
  char szMotorTime[21] = {};
  std::uint32_t dwMotorHours = 0, dwMotorMinutes = 0, dwMotorSeconds = 0, dwMotorRest = 0;
  struct Value {
    std::int32_t nRaw = 0;
    char szText[21] = {};  // room for a signed 32-bit position with decimals
  };
  // Feedback speed, feedback speed 5 ms before, command speed, command torque,
  // motor current, effective torque, DC intermediate voltage, EC error count,
  // command position.
  Value values[9];
  std::uint8_t byControlMode = 0, byMode = 0;
  char szControlMode[41] = {}, szMode[41] = {}, szThird[41] = {};
  char szSubCode[7] = {};  // "0x" and the sub-code in upper-case hexadecimal
  char szSubCodeText[41] = {};
};

constexpr int kMnt2HistoryRows = 20;
struct SMnt2AlarmHisTable_Data {
  std::int16_t nCount = 0;
  SMnt2AlarmHis_Data rows[kMnt2HistoryRows];
};
// Filled by the alarm-history page, written by the document's CSV; cleared before every decode.
extern SMnt2AlarmHisTable_Data gMnt2AlarmHis;

// The alarm page's value channels: ten descriptions (1 to 9 scale a history
// row's value slots, the tenth is loaded and not used) and their count, 10
// once loaded; the document's save tests the count. They last for the life of the plug-in.
constexpr int kMnt2AlarmChannels = 10;
extern SMnt2Channel_Data gMnt2AlarmChannel[kMnt2AlarmChannels];
extern int gnMnt2AlarmChannelCount;
// The identity the alarm page read at its first-time initialisation (the CSV's second line).
extern SPrdAmpIdentity_Data gMnt2AlarmIdentity;

// Everything above back to its start (tests; the window never does this).
void Mnt2ResetState();
