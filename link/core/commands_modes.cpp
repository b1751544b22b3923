// The mode commands of memory kind 8: data 0, the STR word back.
#include "link/core/commands.h"
#include "link/core/link_state.h"
#include "link/detail/exchange.h"

using onc_cmd::StrWord;

OncStatus Onc_Offline_Set(int, std::uint16_t* out) {
  // This changes the shared link object before the exchange and whatever status StrWord then
  // returns. The value outlasts the call; Onc_Online_Chg sets it back to 0.
  if (Onc_Link().simulation) Onc_Link().sim_str1 = 4;
  // std::nullopt leaves out the address-middle value that the selecting commands pass. The lambda,
  // meant for simulation, replaces only the low byte, STR1, and keeps STR2: 0x1203 becomes 0x1204.
  return StrWord(OncRow::Onc_Offline_Set, out, std::nullopt, [](std::uint16_t& w) { w = static_cast<std::uint16_t>((w & 0xFF00) | 4); });
}

OncStatus Onc_Online_Chg(int, std::uint16_t* out) {
  // Counterpart of the assignment in Onc_Offline_Set, with the same condition, so a real link
  // never has its simulated state touched here.
  if (Onc_Link().simulation) Onc_Link().sim_str1 = 0;
  // Clearing the low byte is enough to give STR1 = 0; STR2 stays, so 0x1204 becomes 0x1200.
  return StrWord(OncRow::Onc_Online_Chg, out, std::nullopt, [](std::uint16_t& w) { w = static_cast<std::uint16_t>(w & 0xFF00); });
}

// From here on the row is all that tells one plain command from another. A wrong row in one of
// these lines would still compile and would send a different command to the amplifier, so keep
// function and row names equal.
OncStatus Onc_Run_Off(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Run_Off, out); }
OncStatus Onc_Run_On(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Run_On, out); }
OncStatus Onc_Pulse1_Invalid(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Pulse1_Invalid, out); }
OncStatus Onc_Pulse1_Valid(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Pulse1_Valid, out); }
OncStatus Onc_Pulse2_Invalid(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Pulse2_Invalid, out); }
OncStatus Onc_Pulse2_Valid(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Pulse2_Valid, out); }
OncStatus Onc_Pmotion_Off(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Pmotion_Off, out); }
OncStatus Onc_Pmotion_On(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Pmotion_On, out); }
OncStatus Onc_VerirevuLimit_Off(int, std::uint16_t* out) { return StrWord(OncRow::Onc_VerirevuLimit_Off, out); }
OncStatus Onc_VerirevuLimit_On(int, std::uint16_t* out) { return StrWord(OncRow::Onc_VerirevuLimit_On, out); }
OncStatus Onc_OneStop_Off(int, std::uint16_t* out) { return StrWord(OncRow::Onc_OneStop_Off, out); }
OncStatus Onc_OneStop_On(int, std::uint16_t* out) { return StrWord(OncRow::Onc_OneStop_On, out); }
OncStatus Onc_Place_Cancel(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Place_Cancel, out); }
OncStatus Onc_OverLaid_Off(int, std::uint16_t* out) { return StrWord(OncRow::Onc_OverLaid_Off, out); }
OncStatus Onc_OverLaid_On(int, std::uint16_t* out) { return StrWord(OncRow::Onc_OverLaid_On, out); }
// The third argument fills address middle. The range of the speed is not tested in this function,
// so callers should keep to the documented values.
OncStatus Onc_ManuSpeed_Sel(int, std::uint8_t speed, std::uint16_t* out) { return StrWord(OncRow::Onc_ManuSpeed_Sel, out, speed); }
// A value of 0 is still a value: it makes a filled optional, which is not the same as leaving the
// argument out as the plain commands do.
OncStatus Onc_UpDownTime_Sel(int, std::uint8_t value, std::uint16_t* out) { return StrWord(OncRow::Onc_UpDownTime_Sel, out, value); }
OncStatus Onc_OverLaid_Sel(int, std::uint8_t value, std::uint16_t* out) { return StrWord(OncRow::Onc_OverLaid_Sel, out, value); }
OncStatus Onc_InterrPlace_Off(int, std::uint16_t* out) { return StrWord(OncRow::Onc_InterrPlace_Off, out); }
OncStatus Onc_InterrPlace_On(int, std::uint16_t* out) { return StrWord(OncRow::Onc_InterrPlace_On, out); }
OncStatus Onc_StartPoint_Run(int, std::uint16_t* out) { return StrWord(OncRow::Onc_StartPoint_Run, out); }
OncStatus Onc_ManuPluse_Snd(int, std::uint16_t* out) { return StrWord(OncRow::Onc_ManuPluse_Snd, out); }
OncStatus Onc_ManuMinus_Snd(int, std::uint16_t* out) { return StrWord(OncRow::Onc_ManuMinus_Snd, out); }
// The point is passed on without conversion, so the caller supplies the BCD form: point 12 is
// given as 0x12, not as decimal 12 (0x0C).
OncStatus Onc_PlaceMotion_Run(int, std::uint8_t point, std::uint16_t* out) { return StrWord(OncRow::Onc_PlaceMotion_Run, out, point); }
OncStatus Onc_SkipPluse_Snd(int, std::uint16_t* out) { return StrWord(OncRow::Onc_SkipPluse_Snd, out); }
OncStatus Onc_SkipMinus_Snd(int, std::uint16_t* out) { return StrWord(OncRow::Onc_SkipMinus_Snd, out); }
OncStatus Onc_Alarm_Rst(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Alarm_Rst, out); }
OncStatus Onc_Place_Prst(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Place_Prst, out); }
OncStatus Onc_StdPara_Init(int, std::uint16_t* out) { return StrWord(OncRow::Onc_StdPara_Init, out); }
OncStatus Onc_SysPara_Init(int, std::uint16_t* out) { return StrWord(OncRow::Onc_SysPara_Init, out); }
OncStatus Onc_TracePara_Init(int, std::uint16_t* out) { return StrWord(OncRow::Onc_TracePara_Init, out); }
OncStatus Onc_PlaceDat_Init(int, std::uint16_t* out) { return StrWord(OncRow::Onc_PlaceDat_Init, out); }
OncStatus Onc_AlarmHis_Init(int, std::uint16_t* out) { return StrWord(OncRow::Onc_AlarmHis_Init, out); }
// This command and the next have rows of their own, 116 and 117, apart from rows 42 and 43 of the
// functions without the 2.
OncStatus Onc_ManuPluse_Snd2(int, std::uint16_t* out) { return StrWord(OncRow::Onc_ManuPluse_Snd2, out); }
OncStatus Onc_ManuMinus_Snd2(int, std::uint16_t* out) { return StrWord(OncRow::Onc_ManuMinus_Snd2, out); }
OncStatus Onc_Manu_Stop(int, std::uint16_t* out) { return StrWord(OncRow::Onc_Manu_Stop, out); }

OncStatus Onc_StdPara_InitAll(int count, const int* stations, std::uint16_t* out) {
  // A null list, or a count of zero or less, skips the loop: nothing is sent, the output stays
  // untouched and the result is still success.
  for (int i = 0; i < count && stations; ++i) {
    // Each call is given the same output, so after the loop it holds the word of the last call
    // made and earlier ones are lost.
    const OncStatus status = Onc_StdPara_Init(stations[i], out);
    // Entries after the failing one are not tried, and those before it are not undone. The caller
    // gets the status but not the index at which the loop stopped.
    if (status != kOncSuccess) return status;
  }
  return kOncSuccess;
}
