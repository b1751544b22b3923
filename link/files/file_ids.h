#pragma once
// The program's fixed files by number. Code that uses the setup and connection
// files, the lock files, the marker files, the logs, the definition tables or
// the temporary files never names them by path: it asks srvPrd_FullPath_Get
// for the path of a file identifier.
//
// Every file lies in the program folder (win::ProgramFolder()) or, for the
// language-specific tables, in its "RSC" subfolder with the current language id
// inserted into the name ("V9_SDP00.TBL" becomes "RSC/V9_SDP000411.TBL").
#include <cstdint>
#include <string>
#include <string_view>

// File identifiers (PrdFileId) that other code asks for by name.
enum PrdFileId : int {
  kPrdFileSetup = 0,            // "V9_SERVO.SET"
  kPrdFileProfile = 1,          // "Motiq.INI"
  kPrdFileSdpTmpVel = 11,       // "TMP_VEL.SDP" (12 ROR, 13 LIN)
  kPrdFileSdpDisplay = 20,      // "SDP_DSP.TBL"
  kPrdFileSypTmpVel = 31,       // "TMP_VEL.SYP" (32 ROR, 33 LIN)
  kPrdFileSypDisplay = 40,      // "SYP_DSP.TBL" (also 60)
  kPrdFilePldTable = 50,        // "PLD_TMP.TBL"
  kPrdFilePldLinTable = 52,     // "PLD_LIN.TBL"
  kPrdFilePldLinsTable = 54,    // "PLD_LINS.TBL"
  kPrdFilePvdTable = 55,        // "PVD_TMP.TBL"
  kPrdFilePrdModule = 70,       // "prd9", the stem of the data-services language module
  kPrdFileSdpPrevious = 80,     // "SDP_MAE.DAT" (81 SYP, 82 PLD)
  kPrdFileTempSdp = 90,         // a new unique "SdpTemp....v9p"
  kPrdFileTempSyp = 91,         // a new unique "SypTemp....syp"
  kPrdFileTempPld = 92,         // a new unique "PldTemp....v9l"
  kPrdFilePrdCom1 = 96,         // "PRDCOM1.IL" .. 103 "PRDCOM8.IL"
  kPrdFileCommLock = 104,       // "ONC_COMM.IL", lock file of the link transaction
  kPrdFileTraceLock = 105,      // "QUIVR_TR.IL"
  kPrdFileGroupVel = 121,       // "SDP_GVEL.TBL" (also 141; 122/142 ROR, 123/143 LIN)
  kPrdFileConnection = 300,     // "V9_SERVO.CON"
  kPrdFileSdpDef00 = 500,       // "RSC/V9_SDP00.TBL" .. 503; 510, 511; 520 .. 523
  kPrdFileScpDef00 = 700,       // "RSC/V9_SCP00.TBL" (also 701)
  kPrdFileScpDef10 = 710,       // "V9_SCP10.TBL" (also 711)
  kPrdFileScpDef20 = 720,       // "V9_SCP20.TBL" (also 721)
  kPrdFileCommandLog = 1000,    // "MOTIQ.TXT"
  kPrdFileLogMarker = 1001,     // "MOTIQ.ONC": command logging on
  kPrdFileConnectionTemp = 1002,  // "@PRDACS.TMP"
  kPrdFileOncDebug = 1003,      // "ONCAPI.DBG"
  kPrdFileMonitorDebug = 1004,  // "MON_DBG.TXT"
  kPrdFileLogVel = 1010,        // "PRDLOG.VEL" (1011 ROR, 1012 LIN)
  kPrdFileDebugLevel0 = 1013,   // "PRDLOG.DL0" .. 1018 "PRDLOG.DL5"
  kPrdFileLogTbd = 1019,        // "PRDLOG.TBD"
  kPrdFileLogApr = 1020,        // "PRDLOG.APR"
  kPrdFileLogApw = 1021,        // "PRDLOG.APW"
  kPrdFileSimMarker = 1030,     // "MOTIQ.TIM": simulated link
  kPrdFileNetworkDef = 1040,    // "NETWORK.DEF"
  kPrdFileAlarmTable = 1050,    // "RSC/V9_MN2AL.TBL"
};

// The full path of a file identifier: 0, or -1 for an identifier that names no
// file (path is then left alone and the command log gets a line). Identifiers
// 90, 91 and 92 give a new unique name each call; the file is created empty so
// that no other caller gets the same name.
std::int16_t srvPrd_FullPath_Get(int id, std::string& path);

// The path of a language-specific table in the RSC folder: the current
// language id (CICMCountry) as four upper-case hexadecimal digits before the
// first '.' of the name (at the end when it has none). Always 0.
std::int16_t srvPrd_RscPath_Get(std::string_view name, std::string& path);
