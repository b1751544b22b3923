// The mode commands of memory kind 8: data 0, the STR word back.
#include "link/core/commands.h"
#include "link/core/link_state.h"
#include "link/detail/exchange.h"

using onc_cmd::StrWord;

OncStatus Onc_Offline_Set(int, std::uint16_t* out) {
  if (Onc_Link().simulation) Onc_Link().sim_str1 = 4;
  return StrWord(19, out, std::nullopt, [](std::uint16_t& w) { w = static_cast<std::uint16_t>((w & 0xFF00) | 4); });
}

OncStatus Onc_Online_Chg(int, std::uint16_t* out) {
  if (Onc_Link().simulation) Onc_Link().sim_str1 = 0;
  return StrWord(20, out, std::nullopt, [](std::uint16_t& w) { w = static_cast<std::uint16_t>(w & 0xFF00); });
}

OncStatus Onc_Run_Off(int, std::uint16_t* out) { return StrWord(21, out); }
OncStatus Onc_Run_On(int, std::uint16_t* out) { return StrWord(22, out); }
OncStatus Onc_Pulse1_Invalid(int, std::uint16_t* out) { return StrWord(23, out); }
OncStatus Onc_Pulse1_Valid(int, std::uint16_t* out) { return StrWord(24, out); }
OncStatus Onc_Pulse2_Invalid(int, std::uint16_t* out) { return StrWord(25, out); }
OncStatus Onc_Pulse2_Valid(int, std::uint16_t* out) { return StrWord(26, out); }
OncStatus Onc_Pmotion_Off(int, std::uint16_t* out) { return StrWord(27, out); }
OncStatus Onc_Pmotion_On(int, std::uint16_t* out) { return StrWord(28, out); }
OncStatus Onc_VerirevuLimit_Off(int, std::uint16_t* out) { return StrWord(29, out); }
OncStatus Onc_VerirevuLimit_On(int, std::uint16_t* out) { return StrWord(30, out); }
OncStatus Onc_OneStop_Off(int, std::uint16_t* out) { return StrWord(31, out); }
OncStatus Onc_OneStop_On(int, std::uint16_t* out) { return StrWord(32, out); }
OncStatus Onc_Place_Cancel(int, std::uint16_t* out) { return StrWord(33, out); }
OncStatus Onc_OverLaid_Off(int, std::uint16_t* out) { return StrWord(34, out); }
OncStatus Onc_OverLaid_On(int, std::uint16_t* out) { return StrWord(35, out); }
OncStatus Onc_ManuSpeed_Sel(int, std::uint8_t speed, std::uint16_t* out) { return StrWord(36, out, speed); }
OncStatus Onc_UpDownTime_Sel(int, std::uint8_t value, std::uint16_t* out) { return StrWord(37, out, value); }
OncStatus Onc_OverLaid_Sel(int, std::uint8_t value, std::uint16_t* out) { return StrWord(38, out, value); }
OncStatus Onc_InterrPlace_Off(int, std::uint16_t* out) { return StrWord(39, out); }
OncStatus Onc_InterrPlace_On(int, std::uint16_t* out) { return StrWord(40, out); }
OncStatus Onc_StartPoint_Run(int, std::uint16_t* out) { return StrWord(41, out); }
OncStatus Onc_ManuPluse_Snd(int, std::uint16_t* out) { return StrWord(42, out); }
OncStatus Onc_ManuMinus_Snd(int, std::uint16_t* out) { return StrWord(43, out); }
OncStatus Onc_PlaceMotion_Run(int, std::uint8_t point, std::uint16_t* out) { return StrWord(44, out, point); }
OncStatus Onc_SkipPluse_Snd(int, std::uint16_t* out) { return StrWord(45, out); }
OncStatus Onc_SkipMinus_Snd(int, std::uint16_t* out) { return StrWord(46, out); }
OncStatus Onc_Alarm_Rst(int, std::uint16_t* out) { return StrWord(47, out); }
OncStatus Onc_Place_Prst(int, std::uint16_t* out) { return StrWord(48, out); }
OncStatus Onc_StdPara_Init(int, std::uint16_t* out) { return StrWord(49, out); }
OncStatus Onc_SysPara_Init(int, std::uint16_t* out) { return StrWord(50, out); }
OncStatus Onc_TracePara_Init(int, std::uint16_t* out) { return StrWord(51, out); }
OncStatus Onc_PlaceDat_Init(int, std::uint16_t* out) { return StrWord(52, out); }
OncStatus Onc_AlarmHis_Init(int, std::uint16_t* out) { return StrWord(53, out); }
OncStatus Onc_ManuPluse_Snd2(int, std::uint16_t* out) { return StrWord(116, out); }
OncStatus Onc_ManuMinus_Snd2(int, std::uint16_t* out) { return StrWord(117, out); }
OncStatus Onc_Manu_Stop(int, std::uint16_t* out) { return StrWord(118, out); }

OncStatus Onc_StdPara_InitAll(int count, const int* stations, std::uint16_t* out) {
  for (int i = 0; i < count && stations; ++i) {
    const OncStatus status = Onc_StdPara_Init(stations[i], out);
    if (status != kOncSuccess) return status;
  }
  return kOncSuccess;
}
