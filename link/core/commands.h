#pragma once
// The online command functions: one per row of the online-command table, named
// as the row names it, and the route command.
//
// Every function takes as its first argument a station number that it does not
// use: the station and route bytes come from the open link. The link must be
// open; the functions do not open it. Each returns an OncStatus: the
// transaction's status, or 1 before anything is sent when an argument is out
// of range, including a byte count that the answer record (4071 bytes from
// STR1 on) or the request frame cannot hold.
//
// Outputs:
//   STR word   the caller's 16-bit output receives STR1 (low byte) and STR2
//              (high byte) of the answer.
//   n bytes    the caller names n and receives n bytes of the answer from STR1
//              on (STR1, STR2, then data).
//   capped     the caller names n and receives count = the smaller of n and the
//              answer's own count; the output is first cleared to n zero bytes.
// A failed exchange leaves a cleared answer, so the outputs receive zeros (STR
// word 0, n zero bytes, capped count 0). An argument out of range leaves them
// untouched.
//
// Request data "data v" is a 16-bit value v at frame bytes 23-24: for reads,
// the number of answer bytes wanted from STR1 on.
//
// Rows whose request the system lays down no further follow the shape of their
// family: mode commands send data 0 and hand back the STR word; reads of a fixed
// address send data n and hand back n bytes; rows whose address bytes are left
// to the function take them as arguments (low, mid); block writes send the
// 16-bit count and the bytes and hand back the STR word; trace and program
// requests send the caller's data as it is; the unit requests (commands 0x03,
// 0x40) send no data and hand back n bytes from the answer's byte 16 on.
//
// The layouts of the records these reads answer and these writes send (the
// system condition, parameter values, the trace parameter block) are named in
// platform/qli/qli_records.h, which comes with this header: the emulator keeps
// them by the same names.
#include <cstdint>

#include "link/core/status.h"
#include "platform/qli/qli_records.h"

// ---- Status and identity reads ----------------------------------------------------

// Row 1 (memory kind 1, address low and middle from the arguments): n bytes.
OncStatus Onc_Mondat_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
// Rows 2, 4, 5, 7: data n, n bytes.
OncStatus Onc_PlaceCondition_Rd(int station, int n, std::uint8_t* out);
OncStatus Onc_DiDo_Rd(int station, int n, std::uint8_t* out);
OncStatus Onc_AlarmHis_Rd(int station, int n, std::uint8_t* out);
OncStatus Onc_IoLink_Rd(int station, int n, std::uint8_t* out);
// Row 3: data 5, n bytes: STR1, STR2, the first data byte, the sequence mode, a
// further state. Simulated with logging on: bytes 2-3 = 0x01 0x01, byte 4 = 1.
OncStatus Onc_Seqmod_Rd(int station, int n, std::uint8_t* out);
// Row 6: data 17, n bytes (the system condition). Simulated: byte 4 = 2.
constexpr int kOncSysConditionSize = qli_rec::kSysConditionSize;
OncStatus Onc_SysCondition_Rd(int station, int n, std::uint8_t* out);
// Rows 81, 86: data 2, STR word (the amplifier's status word).
OncStatus Onc_Status_Rd(int station, std::uint16_t* out);
OncStatus Onc_Status_Rd2(int station, std::uint16_t* out);
// Row 93: data 10, n bytes: STR1, STR2, four input bytes, four output bytes.
// Simulated: STR1, STR2, then eight byte counters that each grow by one per call.
OncStatus Onc_DiDo_Rd2(int station, int n, std::uint8_t* out);
// Row 94: count entries from entry `first` (both as BCD in address low and
// middle; 0-99), data count x 32 + 2, n bytes: STR1, STR2, 32 bytes per entry.
OncStatus Onc_AlarmHis_Rd2(int station, int count, int first, int n, std::uint8_t* out);
// Row 95: data 0, n bytes. Simulated, without an exchange: a 16-bit counter
// grows by 1000 per call and restarts at 0 above 10000; the n bytes are its low
// byte, then bytes 0-1 = 0.
OncStatus Onc_Mondat_Rd2(int station, int n, std::uint8_t* out);
// Row 119: data 6, n bytes: STR1, STR2, the extended signal bytes.
OncStatus Onc_ExtDiDo_Rd(int station, int n, std::uint8_t* out);
// Row 120: object `index`, `sub_index` (address low = sub-index, middle and
// high = the index's low and high byte), data n, capped.
OncStatus Onc_ObjDic_Rd(int station, std::uint16_t index, std::uint8_t sub_index, int n, std::uint8_t* out,
                        int* count);
// Rows 121, 122, 123: data n, capped (the amplifier answers 32, 32 and 17 bytes).
OncStatus Onc_VerAndZNo_Rd(int station, int n, std::uint8_t* out, int* count);
OncStatus Onc_RomNo_Rd(int station, int n, std::uint8_t* out, int* count);
OncStatus Onc_OpNo_Rd(int station, int n, std::uint8_t* out, int* count);
// Row 84 (memory kind 0x12, address from the arguments): n bytes; row 85: block write.
OncStatus Onc_DiagnoseData_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_DiagnoseData_Wt(int station, std::uint8_t low, std::uint8_t mid, int count,
                              const std::uint8_t* data, std::uint16_t* out);

// ---- Mode commands (memory kind 8): data 0, STR word ------------------------------

// Row 19. Simulated: the simulated STR1 becomes 4, the output's low byte 4.
OncStatus Onc_Offline_Set(int station, std::uint16_t* out);
// Row 20. Simulated: the simulated STR1 becomes 0, the output's low byte 0.
OncStatus Onc_Online_Chg(int station, std::uint16_t* out);
OncStatus Onc_Run_Off(int station, std::uint16_t* out);             // 21
OncStatus Onc_Run_On(int station, std::uint16_t* out);              // 22
OncStatus Onc_Pulse1_Invalid(int station, std::uint16_t* out);      // 23
OncStatus Onc_Pulse1_Valid(int station, std::uint16_t* out);        // 24
OncStatus Onc_Pulse2_Invalid(int station, std::uint16_t* out);      // 25
OncStatus Onc_Pulse2_Valid(int station, std::uint16_t* out);        // 26
OncStatus Onc_Pmotion_Off(int station, std::uint16_t* out);         // 27
OncStatus Onc_Pmotion_On(int station, std::uint16_t* out);          // 28
OncStatus Onc_VerirevuLimit_Off(int station, std::uint16_t* out);   // 29
OncStatus Onc_VerirevuLimit_On(int station, std::uint16_t* out);    // 30
OncStatus Onc_OneStop_Off(int station, std::uint16_t* out);         // 31
OncStatus Onc_OneStop_On(int station, std::uint16_t* out);          // 32
OncStatus Onc_Place_Cancel(int station, std::uint16_t* out);        // 33
OncStatus Onc_OverLaid_Off(int station, std::uint16_t* out);        // 34
OncStatus Onc_OverLaid_On(int station, std::uint16_t* out);         // 35
OncStatus Onc_InterrPlace_Off(int station, std::uint16_t* out);     // 39
OncStatus Onc_InterrPlace_On(int station, std::uint16_t* out);      // 40
OncStatus Onc_StartPoint_Run(int station, std::uint16_t* out);      // 41 homing
OncStatus Onc_ManuPluse_Snd(int station, std::uint16_t* out);       // 42
OncStatus Onc_ManuMinus_Snd(int station, std::uint16_t* out);       // 43
OncStatus Onc_SkipPluse_Snd(int station, std::uint16_t* out);       // 45
OncStatus Onc_SkipMinus_Snd(int station, std::uint16_t* out);       // 46
OncStatus Onc_Alarm_Rst(int station, std::uint16_t* out);           // 47
OncStatus Onc_Place_Prst(int station, std::uint16_t* out);          // 48
OncStatus Onc_StdPara_Init(int station, std::uint16_t* out);        // 49
OncStatus Onc_SysPara_Init(int station, std::uint16_t* out);        // 50
OncStatus Onc_TracePara_Init(int station, std::uint16_t* out);      // 51
OncStatus Onc_PlaceDat_Init(int station, std::uint16_t* out);       // 52
OncStatus Onc_AlarmHis_Init(int station, std::uint16_t* out);       // 53
OncStatus Onc_ManuPluse_Snd2(int station, std::uint16_t* out);      // 116
OncStatus Onc_ManuMinus_Snd2(int station, std::uint16_t* out);      // 117
OncStatus Onc_Manu_Stop(int station, std::uint16_t* out);           // 118
// Rows 36, 37, 38, 44: the value in address middle (speed 1-7; the point as BCD).
OncStatus Onc_ManuSpeed_Sel(int station, std::uint8_t speed, std::uint16_t* out);
OncStatus Onc_UpDownTime_Sel(int station, std::uint8_t value, std::uint16_t* out);
OncStatus Onc_OverLaid_Sel(int station, std::uint8_t value, std::uint16_t* out);
OncStatus Onc_PlaceMotion_Run(int station, std::uint8_t point, std::uint16_t* out);
// Calls Onc_StdPara_Init once per entry of `stations` (count entries), stopping
// at the first status that is not 0, which it returns; else 0. The station
// argument is not used, so every call reaches the linked station.
OncStatus Onc_StdPara_InitAll(int count, const int* stations, std::uint16_t* out);

// ---- Parameters and positioning data ---------------------------------------------

// The group (1-7) and the number within it of a parameter number: 1-99 group 1,
// 100-198 group 2, 199-297 group 3, 298-396 group 5, 397-495 group 6, 496-594
// group 4, 595 and above group 7. 0, or -1 for a number below 1.
std::int16_t srvPrd_NewParaNo_Split(int number, int& group, int& number_in_group);

// Rows 8, 9: count 1-4 from `number` (address low = count, middle = number),
// data count x 5 + 2, n bytes. Onc_SysPara_Rd simulated, without an exchange:
// bytes 0-1 = 0, then count groups of four zero bytes and a count byte 1, 6, 11, 16.
OncStatus Onc_StdPara_Rd(int station, int count, std::uint8_t number, int n, std::uint8_t* out);
OncStatus Onc_SysPara_Rd(int station, int count, std::uint8_t number, int n, std::uint8_t* out);
// Rows 11, 12: count 1-4 values of 5 bytes: 16-bit count x 5, then the values;
// `log_count` is the number of bytes sent for the log. STR word.
OncStatus Onc_StdPara_Wt(int station, int count, std::uint8_t number, int log_count, const std::uint8_t* values,
                         std::uint16_t* out);
OncStatus Onc_SysPara_Wt(int station, int count, std::uint8_t number, int log_count, const std::uint8_t* values,
                         std::uint16_t* out);
// Rows 14, 15: data count x 14; n + 2 bytes.
OncStatus Onc_StdParaTbl_Rd(int station, std::uint8_t count, std::uint8_t number, int n, std::uint8_t* out);
OncStatus Onc_SysParaTbl_Rd(int station, std::uint8_t count, std::uint8_t number, int n, std::uint8_t* out);
// Row 16 (address from the arguments): data n, n bytes.
OncStatus Onc_TraceParaTbl_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
// Row 10: data n, n bytes. Row 13: block write.
OncStatus Onc_TracePara_Rd(int station, int n, std::uint8_t* out);
OncStatus Onc_TracePara_Wt(int station, int count, const std::uint8_t* data, std::uint16_t* out);
// Rows 54, 55, 58 (address from the arguments): data n, n bytes; rows 56, 57, 59: block writes.
OncStatus Onc_CpyStdPara_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_CpySysPara_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_CpyPlaceDat_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_CpyStdPara_Wt(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                            std::uint16_t* out);
OncStatus Onc_CpySysPara_Wt(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                            std::uint16_t* out);
OncStatus Onc_CpyPlaceDat_Wt(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                             std::uint16_t* out);
// Rows 87, 88: count parameters from `number` (memory kind 0x20 / 0x30 + the
// group, address low = BCD count, middle = BCD number within the group), data
// count x 6 + 2 / count x 20 + 2, n bytes. Onc_Para_Rd2 takes count 1-50;
// Onc_ParaTbl_Rd2 any count that BCD and the answer record can hold (0-99).
OncStatus Onc_Para_Rd2(int station, int count, int number, int n, std::uint8_t* out);
OncStatus Onc_ParaTbl_Rd2(int station, int count, int number, int n, std::uint8_t* out);
// Row 89: count 1-50 six-byte BCD values: 16-bit count x 6, then the values. STR word.
OncStatus Onc_Para_Wt2(int station, int count, int number, int log_count, const std::uint8_t* values,
                       std::uint16_t* out);
// Row 17 (address from the arguments): data n, n bytes; row 18: block write.
OncStatus Onc_PlaceDat_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_PlaceDat_Wt(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                          std::uint16_t* out);
// Rows 96, 98: count 1-6 / 1-4 points from `first` (BCD; address low = count,
// middle = first), data count x 16 + 2 / count x 24 + 2, n bytes. Simulated,
// without an exchange: zeros.
OncStatus Onc_PlaceDat_Rd2(int station, int count, std::uint8_t first, int n, std::uint8_t* out);
OncStatus Onc_PlaceDat_Rd3(int station, int count, std::uint8_t first, int n, std::uint8_t* out);
// Rows 97, 99: count 1-6 / 1-4 point images of 16 / 24 bytes: 16-bit count x
// size, then the images. STR word.
OncStatus Onc_PlaceDat_Wt2(int station, int count, std::uint8_t first, int log_count, const std::uint8_t* points,
                           std::uint16_t* out);
OncStatus Onc_PlaceDat_Wt3(int station, int count, std::uint8_t first, int log_count, const std::uint8_t* points,
                           std::uint16_t* out);
// Row 83: block write.
OncStatus Onc_CurrentPlace_Wt(int station, int count, const std::uint8_t* data, std::uint16_t* out);

// ---- Traces -------------------------------------------------------------------

// Rows 64-67: data 0, STR word. Simulated: Onc_Trace_Stop, Onc_Trace_Start and
// Onc_RealTrace_On send nothing and hand back 0; Onc_HistTrace_On hands back 0.
OncStatus Onc_Trace_Stop(int station, std::uint16_t* out);
OncStatus Onc_Trace_Start(int station, std::uint16_t* out);
OncStatus Onc_HistTrace_On(int station, std::uint16_t* out);
OncStatus Onc_RealTrace_On(int station, std::uint16_t* out);
// Rows 61, 68, 90, 91, 92: the caller's request data as it is (count bytes), n bytes.
OncStatus Onc_RealTraceDat_Rd(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
OncStatus Onc_RealTraceDat_Rd2(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
OncStatus Onc_RealTraceDat_Rd3(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
OncStatus Onc_RealTraceDat_Rd4(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
OncStatus Onc_HisTraceDat_Rd2(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
// Row 62 (address from the arguments): data n, n bytes. Row 63: data n, n bytes.
OncStatus Onc_HisTraceDat_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_TPD_Rd(int station, int n, std::uint8_t* out);
// Row 102: 16-bit n, the byte (n - 4) / 12, 0 (envelope 25); n bytes, STR2 with
// its two top bits cleared.
OncStatus Onc_RealTraceDat_Rd7(int station, int n, std::uint8_t* out);
// Row 103: block 1-50 (samples) from `value`: 16-bit block x 12 + 8, the block
// byte, the 16-bit value (envelope 26); n bytes.
OncStatus Onc_HisTraceDat_Rd7(int station, int block, std::uint16_t value, int n, std::uint8_t* out);
// Row 104: data 31; n + 2 bytes.
OncStatus Onc_TracePara_Rd7(int station, int n, std::uint8_t* out);
// Row 105: 16-bit 29, then the 29 bytes (envelope 52); no output.
OncStatus Onc_TracePara_Wt7(int station, int log_count, const std::uint8_t* block);
// Row 106: 16-bit 64, then 5 (envelope 31); n bytes, STR2 with its two top bits cleared.
OncStatus Onc_RealTraceDat_Rd7_2(int station, int n, std::uint8_t* out);
// Rows 107-109 (command 0x06; bytes 19-22 = `address`, least significant byte
// first): the caller's data, n bytes. Row 112: data n, n bytes.
OncStatus Onc_SamplingTrace2Para_Wt(int station, std::uint32_t address, int count, const std::uint8_t* data, int n,
                                    std::uint8_t* out);
OncStatus Onc_SamplingTrace2Para_Rd(int station, std::uint32_t address, int count, const std::uint8_t* data, int n,
                                    std::uint8_t* out);
OncStatus Onc_SamplingTrace2Dat_Rd(int station, std::uint32_t address, int count, const std::uint8_t* data, int n,
                                   std::uint8_t* out);
OncStatus Onc_SamplingTraceState_Rd(int station, int n, std::uint8_t* out);

// ---- Memory, outputs, program ------------------------------------------------------

// Row 69 (address from the arguments): data n, n bytes; row 70: block write.
OncStatus Onc_RamDat_Rd(int station, std::uint8_t low, std::uint8_t mid, int n, std::uint8_t* out);
OncStatus Onc_RamDat_Wt(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                        std::uint16_t* out);
// Rows 71-74 (address from the arguments): block writes; row 75: data 0, STR word.
OncStatus Onc_DaOut1_set(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                         std::uint16_t* out);
OncStatus Onc_DaOut2_set(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                         std::uint16_t* out);
OncStatus Onc_ForceIO_Regist(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                             std::uint16_t* out);
OncStatus Onc_ForceIO_Cancel(int station, std::uint8_t low, std::uint8_t mid, int count, const std::uint8_t* data,
                             std::uint16_t* out);
OncStatus Onc_AllForceIO_Cancel(int station, std::uint16_t* out);
// Row 76: `words` 16-bit words from `address` (frame bytes 19-22, least
// significant byte first), data words; 2 x words bytes of the answer from its
// byte 22 on, where the memory bytes stand.
OncStatus Onc_PhysicalAdrs_Rd(int station, std::uint32_t address, int words, std::uint8_t* out);
// Row 77: 16-bit words, then 2 x words bytes; no output.
OncStatus Onc_PhysicalAdrs_Wt(int station, std::uint32_t address, int words, const std::uint8_t* values);
// Rows 78, 79: the caller's data (the transaction checks the answer's echo of
// its bytes 3-4), n bytes. Rows 80, 82: data 0, STR word.
OncStatus Onc_Program_Rd(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
OncStatus Onc_Program_Wt(int station, int count, const std::uint8_t* data, int n, std::uint8_t* out);
OncStatus Onc_ProgWtMode_On(int station, std::uint16_t* out);
OncStatus Onc_ProgWt_Finish(int station, std::uint16_t* out);

// ---- Safety relay ---------------------------------------------------------------

extern "C" {
// Found by name in the plug-in, whose own symbols are hidden.
#pragma GCC visibility push(default)
// Row 100: data 0x10 0x00 0x00 0x00 (envelope 25); 12 bytes from STR1: STR1,
// STR2, the safety answer's status, sequence + 1, two bytes, the value (most
// significant byte first) and its CRC.
OncStatus Onc_WardlokRead(int station, std::uint8_t* out);
// Row 101: 16-bit 10, then the 10 request bytes (envelope 35); STR word.
OncStatus Onc_WardlokWrite(int station, const std::uint8_t* request, std::uint16_t* out);
// The programmable-controller flag of the bus unit: 0, then bit 0 of the
// resource status's first byte when Onc_CheckResourceStatus succeeds.
OncStatus IsPlcRunning(int* running, int station);
#pragma GCC visibility pop
}

// ---- Line and bus unit ------------------------------------------------------------

// Rows 110, 111: no data; STR word.
OncStatus Onc_InterLock_Set(int station, std::uint16_t* out);
OncStatus Onc_InterLock_Reset(int station, std::uint16_t* out);
// Rows 113, 115: no data; n bytes of the answer from its byte 16 on.
OncStatus Onc_IdCode_Rd(int station, int n, std::uint8_t* out);
OncStatus Onc_ModuleStateRd(int station, int n, std::uint8_t* out);
// Row 114: the bus unit's resource status, 20 bytes (answer bytes 16-35), asked
// of `station` through the QX bus (connection type 0x7B) whatever the link's
// type. Takes the command mutex itself: 1 when it cannot.
OncStatus Onc_CheckResourceStatus(std::uint8_t* out, int station);

// The route command: mode 0x02 when `mode_flag` is set, else 0x01; the blocks
// a and b follow byte 18 directly (a + b at most 4077 bytes). The frame is
// kept as the link's last route frame for the route re-ask. On status 0 the
// output receives m bytes (at most 4076) of the answer from its byte 17 on.
// Takes the command mutex itself (1 when it cannot); no per-command log.
OncStatus Onc_Keiro_Snd(int station, int mode_flag, int a_len, const std::uint8_t* a, int b_len,
                        const std::uint8_t* b, int m, std::uint8_t* out);
