#pragma once
// Diagnosis switches and logs of the amplifier link.
//
// The mere existence of marker files in the program folder switches them on,
// so that a service engineer needs no setting: "MOTIQ.ONC" turns on the
// command log "MOTIQ.TXT" and one log file per online command, "MOTIQ.TIM"
// switches the link to simulation, "PRDLOG.DL0" to "PRDLOG.DL5" set the debug
// level of the parameter services. A marker exists when it can be opened for
// reading and writing.
//
// The writers may be called freely: they write only while logging is on. All
// processes append in turn under the named mutex "MOTIQ_WRITE". A log file of
// 1,000,001 bytes or more is started again from empty. Texts are CP932.
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kPrdLogMutexName = "MOTIQ_WRITE";
// Size from which a log is started again instead of appended to.
constexpr std::int64_t kPrdLogRestartSize = 1000001;
// Code of a plain line of the command log.
constexpr int kPrdLogPlain = -12;
// Per-command file names are the table row's name cut to this length, then ".txt".
constexpr std::size_t kPrdLogRowNameMax = 49;

// ---- Switch files -------------------------------------------------------------

// 1 when "MOTIQ.ONC" exists, else 0. With `data_flow` (the parameter and
// positioning read and write flows) it also sets the debug level from the
// markers "PRDLOG.DL0" to "PRDLOG.DL5": the highest one present wins, none
// present leaves the level as it was.
std::int32_t srvPrd_DebugFile_Chk(bool data_flow = false);
// The debug level: -1 until a data-flow check found a marker, then 0 to 5.
std::int32_t srvPrd_DebugLevel_Get();
// Whether the simulation marker "MOTIQ.TIM" exists.
bool srvPrd_SimFile_Chk();

// ---- Logging switch -----------------------------------------------------------

// The logging flag, set from "MOTIQ.ONC" at every link open.
bool srvPrd_OncLog_IsOn();
void srvPrd_OncLog_SetOn(bool on);

// ---- Writers ------------------------------------------------------------------

// Appends one line to "MOTIQ.TXT": "date time text" for code -12, else
// "date time text ...OncApi[code]". Nothing when logging is off or code is 0.
void srvPrd_Onc_Log_Wt(const char* text, int code);

// Appends one block to the per-command log "<row name>.txt" beside "MOTIQ.TXT":
// the status, the sent and received bytes and the transaction's last request
// and result lines. Nothing when logging is off.
void Onc_WriteLog(const char* row_name, std::int16_t status, int sent_count, const std::uint8_t* sent,
                  int received_count, const std::uint8_t* received);

// The transaction's last request and result lines (each at most 255 bytes),
// which the per-command block repeats.
void srvPrd_OncLog_SetLastLines(std::string_view request_line, std::string_view result_line);

// The date and time of a log line: month/day/year and hours:minutes:seconds,
// two digits each.
std::string PrdLogDate();
std::string PrdLogTime();
