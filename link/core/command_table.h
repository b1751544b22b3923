#pragma once
// The online-command table: one row per online command. The row number is the
// command's identity throughout the link (the transaction switches on it, the
// per-command log is named after the row's name).
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct SOncCmd_Data {
  std::uint16_t number;  // equal to the row index
  char name[30];         // zero-terminated: the command function that uses the row
  std::uint8_t command;  // 0x50 read, 0x51 write, 0x52 trace, 0x53 program/status, ...
  std::uint8_t mode;
  std::uint8_t mem_kind;  // 0xFF: filled by the command function from its arguments
  std::uint8_t adr_low;
  std::uint8_t adr_mid;
  std::uint8_t adr_high;
  std::uint16_t data_length;  // not read by any operation: the functions set their own lengths
};
#pragma pack(pop)
static_assert(sizeof(SOncCmd_Data) == 40);

constexpr std::size_t kOncCmdRows = 124;
extern const SOncCmd_Data OncCmdTable[kOncCmdRows];

// Byte in the address and memory-kind columns that the command function fills.
constexpr std::uint8_t kOncFromArgument = 0xFF;

// Row of `row`, or nullptr when the number is outside the table.
const SOncCmd_Data* Onc_CmdRow(int row);

// The rows by name, as the table's name column has them; the second "Dummy"
// row (60) is Dummy60. One list gives the enumeration below and the test that
// holds the names to the table.
#define V9_ONC_ROWS(X) \
  X(Dummy, 0)                       \
  X(Onc_Mondat_Rd, 1)               \
  X(Onc_PlaceCondition_Rd, 2)       \
  X(Onc_Seqmod_Rd, 3)               \
  X(Onc_DiDo_Rd, 4)                 \
  X(Onc_AlarmHis_Rd, 5)             \
  X(Onc_SysCondition_Rd, 6)         \
  X(Onc_IoLink_Rd, 7)               \
  X(Onc_StdPara_Rd, 8)              \
  X(Onc_SysPara_Rd, 9)              \
  X(Onc_TracePara_Rd, 10)           \
  X(Onc_StdPara_Wt, 11)             \
  X(Onc_SysPara_Wt, 12)             \
  X(Onc_TracePara_Wt, 13)           \
  X(Onc_StdParaTbl_Rd, 14)          \
  X(Onc_SysParaTbl_Rd, 15)          \
  X(Onc_TraceParaTbl_Rd, 16)        \
  X(Onc_PlaceDat_Rd, 17)            \
  X(Onc_PlaceDat_Wt, 18)            \
  X(Onc_Offline_Set, 19)            \
  X(Onc_Online_Chg, 20)             \
  X(Onc_Run_Off, 21)                \
  X(Onc_Run_On, 22)                 \
  X(Onc_Pulse1_Invalid, 23)         \
  X(Onc_Pulse1_Valid, 24)           \
  X(Onc_Pulse2_Invalid, 25)         \
  X(Onc_Pulse2_Valid, 26)           \
  X(Onc_Pmotion_Off, 27)            \
  X(Onc_Pmotion_On, 28)             \
  X(Onc_VerirevuLimit_Off, 29)      \
  X(Onc_VerirevuLimit_On, 30)       \
  X(Onc_OneStop_Off, 31)            \
  X(Onc_OneStop_On, 32)             \
  X(Onc_Place_Cancel, 33)           \
  X(Onc_OverLaid_Off, 34)           \
  X(Onc_OverLaid_On, 35)            \
  X(Onc_ManuSpeed_Sel, 36)          \
  X(Onc_UpDownTime_Sel, 37)         \
  X(Onc_OverLaid_Sel, 38)           \
  X(Onc_InterrPlace_Off, 39)        \
  X(Onc_InterrPlace_On, 40)         \
  X(Onc_StartPoint_Run, 41)         \
  X(Onc_ManuPluse_Snd, 42)          \
  X(Onc_ManuMinus_Snd, 43)          \
  X(Onc_PlaceMotion_Run, 44)        \
  X(Onc_SkipPluse_Snd, 45)          \
  X(Onc_SkipMinus_Snd, 46)          \
  X(Onc_Alarm_Rst, 47)              \
  X(Onc_Place_Prst, 48)             \
  X(Onc_StdPara_Init, 49)           \
  X(Onc_SysPara_Init, 50)           \
  X(Onc_TracePara_Init, 51)         \
  X(Onc_PlaceDat_Init, 52)          \
  X(Onc_AlarmHis_Init, 53)          \
  X(Onc_CpyStdPara_Rd, 54)          \
  X(Onc_CpySysPara_Rd, 55)          \
  X(Onc_CpyStdPara_Wt, 56)          \
  X(Onc_CpySysPara_Wt, 57)          \
  X(Onc_CpyPlaceDat_Rd, 58)         \
  X(Onc_CpyPlaceDat_Wt, 59)         \
  X(Dummy60, 60)                    \
  X(Onc_RealTraceDat_Rd, 61)        \
  X(Onc_HisTraceDat_Rd, 62)         \
  X(Onc_TPD_Rd, 63)                 \
  X(Onc_Trace_Stop, 64)             \
  X(Onc_Trace_Start, 65)            \
  X(Onc_HistTrace_On, 66)           \
  X(Onc_RealTrace_On, 67)           \
  X(Onc_RealTraceDat_Rd2, 68)       \
  X(Onc_RamDat_Rd, 69)              \
  X(Onc_RamDat_Wt, 70)              \
  X(Onc_DaOut1_set, 71)             \
  X(Onc_DaOut2_set, 72)             \
  X(Onc_ForceIO_Regist, 73)         \
  X(Onc_ForceIO_Cancel, 74)         \
  X(Onc_AllForceIO_Cancel, 75)      \
  X(Onc_PhysicalAdrs_Rd, 76)        \
  X(Onc_PhysicalAdrs_Wt, 77)        \
  X(Onc_Program_Rd, 78)             \
  X(Onc_Program_Wt, 79)             \
  X(Onc_ProgWtMode_On, 80)          \
  X(Onc_Status_Rd, 81)              \
  X(Onc_ProgWt_Finish, 82)          \
  X(Onc_CurrentPlace_Wt, 83)        \
  X(Onc_DiagnoseData_Rd, 84)        \
  X(Onc_DiagnoseData_Wt, 85)        \
  X(Onc_Status_Rd2, 86)             \
  X(Onc_Para_Rd2, 87)               \
  X(Onc_ParaTbl_Rd2, 88)            \
  X(Onc_Para_Wt2, 89)               \
  X(Onc_RealTraceDat_Rd3, 90)       \
  X(Onc_RealTraceDat_Rd4, 91)       \
  X(Onc_HisTraceDat_Rd2, 92)        \
  X(Onc_DiDo_Rd2, 93)               \
  X(Onc_AlarmHis_Rd2, 94)           \
  X(Onc_Mondat_Rd2, 95)             \
  X(Onc_PlaceDat_Rd2, 96)           \
  X(Onc_PlaceDat_Wt2, 97)           \
  X(Onc_PlaceDat_Rd3, 98)           \
  X(Onc_PlaceDat_Wt3, 99)           \
  X(Onc_Wardlok_Read, 100)          \
  X(Onc_Wardlok_Write, 101)         \
  X(Onc_RealTraceDat_Rd7, 102)      \
  X(Onc_HisTraceDat_Rd7, 103)       \
  X(Onc_TracePara_Rd7, 104)         \
  X(Onc_TracePara_Wt7, 105)         \
  X(Onc_RealTraceDat_Rd7_2, 106)    \
  X(Onc_SamplingTrace2Para_Wt, 107) \
  X(Onc_SamplingTrace2Para_Rd, 108) \
  X(Onc_SamplingTrace2Dat_Rd, 109)  \
  X(Onc_InterLock_Set, 110)         \
  X(Onc_InterLock_Reset, 111)       \
  X(Onc_SamplingTraceState_Rd, 112) \
  X(Onc_IdCode_Rd, 113)             \
  X(Onc_CheckResourceStatus, 114)   \
  X(Onc_ModuleStateRd, 115)         \
  X(Onc_ManuPluse_Snd2, 116)        \
  X(Onc_ManuMinus_Snd2, 117)        \
  X(Onc_Manu_Stop, 118)             \
  X(Onc_ExtDiDo_Rd, 119)            \
  X(Onc_ObjDic_Rd, 120)             \
  X(Onc_VerAndZNo_Rd, 121)          \
  X(Onc_RomNo_Rd, 122)              \
  X(Onc_OpNo_Rd, 123)

enum class OncRow : int {
#define V9_ONC_ROW_ENUMERATOR(name, number) name = number,
  V9_ONC_ROWS(V9_ONC_ROW_ENUMERATOR)
#undef V9_ONC_ROW_ENUMERATOR
};

constexpr int OncRowNumber(OncRow row) { return static_cast<int>(row); }
inline const SOncCmd_Data& Onc_CmdRow(OncRow row) { return OncCmdTable[OncRowNumber(row)]; }
