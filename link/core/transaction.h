#pragma once
// One request to the amplifier: the command mutex around the whole request, the
// lock file around the exchange, the tries with their re-asks and checks.
//
// Shape of every command function:
//   SOncFrame_Data frame;  Onc_Frame_Header(frame);  Onc_Frame_SetEnvelope(frame, 17 + L);
//   ... request data from frame byte 23 ...
//   OncMutex mutex;
//   Onc_Acs_Start(row, mutex, frame, <the row's command, mode, kind, address>);
//   SOncAns_Data answer;
//   OncStatus status = srvPrd_Onc_TransRecv(row, frame, frame.envelope_length + 3, answer);
//   ... copy the wanted part of the answer ...
//   Onc_Acs_End(row, status, sent count, sent, received count, received, mutex);
//   return status;
//
// Order of locks: the command mutex "Morva_Mutex" (whole request, including the
// per-command log), then the lock file "ONC_COMM.IL" (the exchange only), then
// the log writers' own mutex (each log write).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "link/core/debug_log.h"
#include "link/core/frame.h"
#include "link/core/status.h"
#include "platform/qli/qli_wait.h"
#include "platform/win/sync.h"

// ---- Command mutex ------------------------------------------------------------

constexpr const char* kOncMutexName = "Morva_Mutex";
using OncMutex = std::unique_ptr<win::NamedMutex>;

// Creates or opens "Morva_Mutex" and waits for it without time limit. Null when
// it cannot be created or waited for; the next transaction of this thread then
// refuses to run unserialised (status 1) until the mutex is obtained again.
OncMutex Onc_OpenMutex();
// Releases and closes the mutex when it is not null.
void Onc_CloseMutex(OncMutex& mutex);

// Takes the command mutex into `mutex` and writes command and mode into frame
// bytes 13-14, memory kind and address into bytes 19-22, and L (bytes 17-18) as
// the envelope length minus 17. Returns 0, or 1 when the mutex was not obtained
// (the frame is written all the same; the transaction will refuse it).
int Onc_Acs_Start(int row, OncMutex& mutex, SOncFrame_Data& frame, std::uint8_t command,
                  std::uint8_t mode, std::uint8_t mem_kind, std::uint8_t adr_low,
                  std::uint8_t adr_mid, std::uint8_t adr_high);

// Writes the per-command log block when logging is on, then releases and closes
// the mutex. Returns 1.
int Onc_Acs_End(int row, OncStatus status, int sent_count, const std::uint8_t* sent,
                int received_count, const std::uint8_t* received, OncMutex& mutex);

// ---- Transaction --------------------------------------------------------------

// The transaction for `row`: `total_length` is the envelope length plus 3 for
// the command functions, the envelope length itself for the route frame.
// Returns 0, 1 (no command mutex), 2, 6, 12, -3, -18 (lock wait exceeded), -46 or -70.
OncStatus srvPrd_Onc_TransRecv(int row, const SOncFrame_Data& frame, int total_length,
                               SOncAns_Data& answer);

// ---- One try ------------------------------------------------------------------

// While one lives on a thread, that thread's requests go out once: no new try
// when the answer does not come or is spoiled, and no route re-ask that would
// send the request again. For the commands that start a motion: a lost answer
// does not tell whether the motor started, and each repetition would start it
// again; the caller stops the motor instead. Scopes nest.
class OncOneTry {
 public:
  OncOneTry();
  ~OncOneTry();
  OncOneTry(const OncOneTry&) = delete;
  OncOneTry& operator=(const OncOneTry&) = delete;
};
// Whether the requests of this thread go out once now.
bool Onc_OneTry();

// ---- Answer deadline ----------------------------------------------------------

// While one lives on a thread, that thread's requests wait for their answer
// until `at_ms` (Onc_NowMs) at the latest, even where a try's time-out is
// longer: a caller that watches a running motor bounds the time from its last
// answer to the stop by one time-out. Scopes nest; the earliest holds.
class OncAnswerBy {
 public:
  explicit OncAnswerBy(std::int64_t at_ms) : deadline_(at_ms) {}

 private:
  qli::WaitDeadline deadline_;
};
// While one lives on a thread, each of that thread's requests waits for its
// answer at most `ms`, counted from its own start. Scopes nest.
class OncAnswerWithin {
 public:
  explicit OncAnswerWithin(int ms) : cap_(ms) {}

 private:
  qli::WaitCap cap_;
};
// Monotonic milliseconds, the clock of OncAnswerBy.
inline std::int64_t Onc_NowMs() { return qli::NowMs(); }
// The wait for an answer of each try on the link last opened (the setup's
// time-out).
std::int32_t Onc_AnswerTimeoutMs();

// How many requests of this process have been answered (status 0) so far: a
// caller that has reported a lost line tells from it whether the line has
// answered since.
std::uint64_t Onc_AnsweredCount();

// ---- Lock file ----------------------------------------------------------------

// Takes the byte lock of the lock file without waiting: 0, -18 busy, -3 the
// file cannot be opened or created.
OncStatus srvPrd_Comm_Lock();
// Takes it, retrying while it is busy with a short pause, for at most the link
// state's lock wait limit: 0, -18 when the limit passed, -3.
OncStatus srvPrd_Comm_LockWait();
// Releases it and removes the file. Returns 0.
OncStatus srvPrd_TraceUnlock();

// ---- Waits, files -------------------------------------------------------------

// The wait between tries: at least `ms` milliseconds, or what the wait hook
// makes of it.
void srvPrd_Wait_Msec(std::uint32_t ms);
// Replaces the link's waits (nullptr: the real ones), so that a test counts
// the waits of a long retry instead of sitting through them.
using OncWaitHook = void (*)(std::uint32_t ms);
void Onc_SetWaitHook(OncWaitHook hook);

// Where the lock file "ONC_COMM.IL" and the simulation marker "MOTIQ.TIM" are
// (their file identifiers through srvPrd_FullPath_Get: the program folder).
std::string Onc_LockFile_Path();
std::string Onc_SimMarker_Path();

// ---- Log hooks ----------------------------------------------------------------

// Where the transaction's log lines go: by default the log writers of
// link/core/debug_log.h, that is
//   Onc_SetLogHooks({&srvPrd_Onc_Log_Wt, &Onc_WriteLog, &srvPrd_OncLog_SetLastLines});
// Other hooks replace them (tests); a missing hook logs nothing.
// The request and result lines are written only while logging is on
// (srvPrd_OncLog_IsOn); the lock-file failure lines are passed in any case, as
// the writer itself looks at the flag.
struct OncLogHooks {
  // One line of the command log "MOTIQ.TXT" (CP932 text; code kPrdLogPlain a plain line,
  // 0 nothing, other codes tagged).
  void (*line)(const char* text, int code) = nullptr;
  // The block of the per-command log, from Onc_Acs_End while logging is on;
  // `row_name` is the row's name, the file's stem.
  void (*command)(const char* row_name, std::int16_t status, int sent_count, const std::uint8_t* sent,
                  int received_count, const std::uint8_t* received) = nullptr;
  // The transaction's last request and result lines, each time one is stored
  // (the per-command block repeats them).
  void (*last_lines)(std::string_view request_line, std::string_view result_line) = nullptr;
};
void Onc_SetLogHooks(const OncLogHooks& hooks);
OncLogHooks Onc_GetLogHooks();
