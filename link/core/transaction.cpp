#include "link/core/transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "link/core/command_table.h"
#include "link/core/debug_log.h"
#include "link/core/link_state.h"
#include "link/files/file_ids.h"
#include "platform/qli/qli.h"
#include "platform/win/paths.h"
#include "platform/win/time.h"

namespace {

using LineHook = decltype(OncLogHooks::line);
using CommandHook = decltype(OncLogHooks::command);
using LastLinesHook = decltype(OncLogHooks::last_lines);
// The link's own log writers until others are installed.
std::atomic<LineHook> g_line_hook{&srvPrd_Onc_Log_Wt};
std::atomic<CommandHook> g_command_hook{&Onc_WriteLog};
std::atomic<LastLinesHook> g_last_lines_hook{&srvPrd_OncLog_SetLastLines};

// Set when this thread's last attempt to take the command mutex failed: its
// request must not run unserialised.
thread_local bool t_mutex_failed = false;

// The open OncOneTry scopes of this thread.
thread_local int t_one_try = 0;

std::atomic<std::uint64_t> g_answered{0};

constexpr std::uint8_t kEndBusy = 0x28;
constexpr std::uint8_t kEndRoute = 0xE1;
constexpr std::uint8_t kEndUnit = 0xA0;
constexpr std::uint16_t kLibNoAnswer = 107;

void LogLine(const char* text, int code) {
  if (const LineHook hook = g_line_hook.load()) hook(text, code);
}

// End codes that refuse the request (status 106, returned as 6).
constexpr std::array<bool, 256> MakeRefused() {
  std::array<bool, 256> t{};
  constexpr std::pair<int, int> ranges[] = {
      {0x10, 0x13}, {0x16, 0x16}, {0x18, 0x18}, {0x1C, 0x1E}, {0x20, 0x23}, {0x29, 0x2B},
      {0x2F, 0x42}, {0x44, 0x4B}, {0x4E, 0x63}, {0x70, 0x80}, {0x84, 0x87}, {0x90, 0xA0},
      {0xA2, 0xA2}, {0xA4, 0xA5}, {0xAA, 0xAB}, {0xB0, 0xB1}, {0xC1, 0xC1}, {0xC3, 0xC3},
      {0xC5, 0xC5}, {0xC7, 0xC9}, {0xCE, 0xE0}};
  for (const auto& [lo, hi] : ranges)
    for (int c = lo; c <= hi; ++c) t[static_cast<std::size_t>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kRefused = MakeRefused();

// How an answer shows that it belongs to its request, by row. By default the
// answer echoes the request's memory kind and address (request bytes 16-19);
// the sampling, line and unit rows do not, and the trace and program rows compare
// bytes of their own: the frame's bytes from `frame_at` against the answer
// record's from `record_at`, as little-endian values of 1 or 2 bytes.
struct RowEcho {
  bool address = true;
  int frame_at = 0, frame_width = 0;
  int record_at = 0, record_width = 0;
};
struct RowEchoEntry {
  OncRow row;
  RowEcho echo;
};
constexpr RowEchoEntry kRowEchoes[] = {
    {OncRow::Onc_RealTraceDat_Rd, {true, 29, 1, 19, 1}},
    {OncRow::Onc_RealTraceDat_Rd2, {true, 23, 2, 19, 1}},
    {OncRow::Onc_Program_Rd, {true, 26, 2, 26, 2}},
    {OncRow::Onc_Program_Wt, {true, 26, 2, 26, 2}},
    {OncRow::Onc_RealTraceDat_Rd3, {true, 23, 2, 19, 2}},
    {OncRow::Onc_RealTraceDat_Rd4, {true, 23, 2, 19, 2}},
    {OncRow::Onc_RealTraceDat_Rd7, {true, 23, 2, 23, 2}},
    {OncRow::Onc_RealTraceDat_Rd7_2, {true, 23, 2, 23, 2}},
    {OncRow::Onc_SamplingTrace2Para_Wt, {false}},
    {OncRow::Onc_SamplingTrace2Para_Rd, {false}},
    {OncRow::Onc_SamplingTrace2Dat_Rd, {false}},
    {OncRow::Onc_InterLock_Set, {false}},
    {OncRow::Onc_InterLock_Reset, {false}},
    {OncRow::Onc_SamplingTraceState_Rd, {false}},
    {OncRow::Onc_IdCode_Rd, {false}},
    {OncRow::Onc_CheckResourceStatus, {false}},
};

constexpr std::array<RowEcho, kOncCmdRows> MakeRowEchoes() {
  std::array<RowEcho, kOncCmdRows> t{};
  for (const RowEchoEntry& e : kRowEchoes) t[static_cast<std::size_t>(OncRowNumber(e.row))] = e.echo;
  return t;
}
constexpr std::array<RowEcho, kOncCmdRows> kEchoByRow = MakeRowEchoes();

RowEcho EchoOf(int row) {
  return row >= 0 && row < static_cast<int>(kOncCmdRows) ? kEchoByRow[static_cast<std::size_t>(row)] : RowEcho{};
}

// The trace-data blocks (memory kind 0x0E, address 00 00 and these high
// bytes) do not echo kind and address either, whichever row carries them.
constexpr std::uint8_t kTraceDataHigh[] = {0x00, 0x05, 0x14, 0x15, 0x19};

bool TraceDataRequest(const std::uint8_t* req) {
  if (req[16] != 0x0E || req[17] != 0 || req[18] != 0) return false;
  return std::find(std::begin(kTraceDataHigh), std::end(kTraceDataHigh), req[19]) != std::end(kTraceDataHigh);
}

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

bool SameFile(int fd, const std::string& path) {
  struct stat open_file {}, named {};
  if (::fstat(fd, &open_file) != 0) return false;
  const std::optional<std::filesystem::path> fs_path = win::TryToFsPath(path);
  if (!fs_path || ::stat(fs_path->c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// The lock file's two state bytes, in one call: the lock is taken and let go
// once a request.
void WriteLockState(const win::File& file, char state) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(state), 0};
  [[maybe_unused]] const ssize_t n = ::pwrite(file.fd(), bytes, sizeof bytes, 0);
}

void FormatRequestLine(const SOncFrame_Data& frame, char (&out)[256]) {
  const std::uint8_t* b = frame.bytes();
  int n = std::snprintf(out, sizeof out,
                        "[ｱﾝﾌﾟへ]ｺﾏﾝﾄﾞ=0x%02X ﾓｰﾄﾞ=0x%02X ﾒ種別=0x%02X adr(L)=0x%02X adr(M)=0x%02X adr(H)=0x%02X",
                        b[13], b[14], b[19], b[20], b[21], b[22]);
  if (n < 0 || n >= static_cast<int>(sizeof out)) return;
  if (b[19] == 0x0E && b[20] == 0 && b[21] == 0 && b[22] == 0) {
    std::snprintf(out + n, sizeof out - static_cast<std::size_t>(n),
                  " Bit1=0x%02X Bit2=0x%02X OP1=0x%02X OP2=0x%02X OP3=0x%02X OP4=0x%02X BYTE=0x%02X", b[23],
                  b[24], b[25], b[26], b[27], b[28], b[29]);
  }
}

void StoreLastLines(const OncLinkState& link) {
  if (const LastLinesHook hook = g_last_lines_hook.load()) hook(link.last_request_line, link.last_result_line);
}

void WriteRequestLine(OncLinkState& link, const SOncFrame_Data& frame) {
  FormatRequestLine(frame, link.last_request_line);
  StoreLastLines(link);
  LogLine(link.last_request_line, kPrdLogPlain);
}

void WriteResultLine(OncLinkState& link, OncStatus status, std::uint8_t str1, std::uint8_t str2) {
  std::snprintf(link.last_result_line, sizeof link.last_result_line,
                "復帰値=%d [ 0x%04X ] : STR1=0x%02X : STR2=0x%02X\n", OncSigned(status), status, str1, str2);
  StoreLastLines(link);
  LogLine(link.last_result_line, kPrdLogPlain);
}

// The simulated link: a fixed answer pattern, STR1 from the mode commands and
// the alarm bit on the 100th and 500th request.
void Simulate(OncLinkState& link, const SOncFrame_Data& frame, SOncAns_Data& answer) {
  if (srvPrd_OncLog_IsOn()) WriteRequestLine(link, frame);
  std::uint8_t* rec = answer.bytes();
  rec[0] = 1;
  rec[1] = 0;
  int count = 1;
  for (int group = 0; group < 20; ++group) {
    std::uint8_t* p = rec + 2 + group * 5;
    p[0] = p[1] = p[2] = p[3] = 0;
    p[4] = static_cast<std::uint8_t>(count);
    count += 5;
    if (count > 40) count = 0;
  }
  answer.str1 = link.sim_str1;
  answer.str2 = 0x10;
  if (srvPrd_OncLog_IsOn()) WriteResultLine(link, kOncSuccess, answer.str1, answer.str2);
  ++link.sim_counter;
  if (link.sim_counter == 100) {
    answer.str1 |= 0x01;
  } else if (link.sim_counter >= 500) {
    answer.str1 |= 0x01;
    link.sim_counter = 0;
  } else {
    answer.str1 &= static_cast<std::uint8_t>(~0x01);
  }
}

// Busy re-ask: ask again for the answer the amplifier is still working on.
// Returns 0 with that answer in `ans`, or 1.
std::uint16_t BusyReask(OncLinkState& link, std::uint8_t* req, std::uint8_t* ans) {
  req[10] = 0x05;
  req[5] = ans[5];  // the amplifier's ticket for the pending answer
  req[14] = req[15] = 0;
  static thread_local std::uint8_t scratch[kOncFrameSize];
  for (int i = 0; i < 3; ++i) {
    req[11] = 0x02;
    std::memset(scratch, 0, sizeof scratch);
    if (qliTransRecvLcmd(link.handle, req, scratch) == 0 && scratch[0] == 0) {
      std::memcpy(ans, scratch, kOncFrameSize);
      return 0;
    }
  }
  req[11] = 0x03;  // give the pending request up
  std::memset(scratch, 0, sizeof scratch);
  qliTransRecvLcmd(link.handle, req, scratch);
  return 1;
}

// Route re-ask: resend the last route frame and take the new route number from
// its answer. Returns the last library result.
std::uint16_t RouteReask(OncLinkState& link) {
  static thread_local std::uint8_t scratch[kOncFrameSize];
  std::uint16_t r = 0;
  for (int i = 0; i < 3; ++i) {
    std::memset(scratch, 0, sizeof scratch);
    r = qliTransRecvLcmd(link.handle, link.route_frame.bytes() + 3, scratch);
    if (r != 0) continue;
    const std::uint8_t route = scratch[18 + 8 * scratch[16]];  // at most byte 2058
    if (route != 0) {
      link.route_nibble = static_cast<std::uint8_t>(route << 4);
      break;
    }
  }
  return r;
}

std::uint32_t LittleEndian(const std::uint8_t* p, int width) {
  return width == 2 ? U16(p) : width == 1 ? p[0] : 0u;
}

// The row's own check that a trace or program answer belongs to its request.
bool RowEchoMatches(int row, const std::uint8_t* f, const std::uint8_t* rec) {
  const RowEcho e = EchoOf(row);
  if (e.frame_width == 0) return true;
  return LittleEndian(f + e.frame_at, e.frame_width) == LittleEndian(rec + e.record_at, e.record_width);
}

}  // namespace

// ---- Command mutex ------------------------------------------------------------

OncMutex Onc_OpenMutex() {
  auto mutex = std::make_unique<win::NamedMutex>(kOncMutexName);
  if (mutex->Valid()) {
    const win::WaitResult r = mutex->Wait(win::kInfinite);
    if (r == win::WaitResult::kSignaled || r == win::WaitResult::kAbandoned) {
      t_mutex_failed = false;
      return mutex;
    }
  }
  t_mutex_failed = true;
  return nullptr;
}

void Onc_CloseMutex(OncMutex& mutex) {
  if (mutex) {
    mutex->Release();
    mutex.reset();
  }
  t_mutex_failed = false;
}

int Onc_Acs_Start(int, OncMutex& mutex, SOncFrame_Data& frame, std::uint8_t command, std::uint8_t mode,
                  std::uint8_t mem_kind, std::uint8_t adr_low, std::uint8_t adr_mid, std::uint8_t adr_high) {
  mutex = Onc_OpenMutex();
  frame.command = command;
  frame.mode = mode;
  frame.mem_kind = mem_kind;
  frame.adr_low = adr_low;
  frame.adr_mid = adr_mid;
  frame.adr_high = adr_high;
  frame.length = static_cast<std::uint16_t>(frame.envelope_length >= 17 ? frame.envelope_length - 17 : 0);
  return mutex ? 0 : 1;
}

int Onc_Acs_End(int row, OncStatus status, int sent_count, const std::uint8_t* sent, int received_count,
                const std::uint8_t* received, OncMutex& mutex) {
  if (srvPrd_OncLog_IsOn()) {
    if (const CommandHook hook = g_command_hook.load()) {
      const SOncCmd_Data* r = Onc_CmdRow(row);
      hook(r ? r->name : "", OncSigned(status), sent_count, sent, received_count, received);
    }
  }
  Onc_CloseMutex(mutex);
  return 1;
}

// ---- Lock file ----------------------------------------------------------------

std::string Onc_LockFile_Path() {
  std::string path;
  srvPrd_FullPath_Get(kPrdFileCommLock, path);
  return path;
}

std::string Onc_SimMarker_Path() {
  std::string path;
  srvPrd_FullPath_Get(kPrdFileSimMarker, path);
  return path;
}

OncStatus srvPrd_Comm_Lock() {
  OncLinkState& link = Onc_Link();
  const std::string path = Onc_LockFile_Path();
  // Only the holder removes the file, and only while it holds the lock, so a
  // lock on the file the path names is the one lock. A lock taken on a file
  // that its holder has just removed is let go and taken on the new file.
  for (int attempt = 0; attempt < 16; ++attempt) {
    win::File file;
    if (!file.Open(path, win::File::Mode::kOpenAlways)) {
      char line[win::kMaxPath + 32];
      std::snprintf(line, sizeof line, "ﾌｧｲﾙ名=[%s]", path.c_str());
      LogLine(line, -3);
      LogLine("srvPrd_TraceLock()", -3);
      LogLine("srvPrd_Comm_Lock()", -3);
      return kOncFileError;
    }
    if (!file.TryLock(1, 1)) return kOncLockBusy;
    if (!SameFile(file.fd(), path)) continue;
    WriteLockState(file, 'S');
    link.lock_file = std::move(file);
    link.lock_path = path;
    return kOncSuccess;
  }
  return kOncLockBusy;
}

OncStatus srvPrd_Comm_LockWait() {
  const OncLinkState& link = Onc_Link();
  const std::uint64_t start = win::GetTickCount64();
  while (true) {
    const OncStatus r = srvPrd_Comm_Lock();
    if (r != kOncLockBusy) return r;
    if (win::GetTickCount64() - start >= link.lock_wait_limit_ms) return r;
    win::Sleep(link.lock_retry_pause_ms);
  }
}

OncStatus srvPrd_TraceUnlock() {
  OncLinkState& link = Onc_Link();
  if (link.lock_file.IsOpen()) {
    WriteLockState(link.lock_file, 'F');
    // Removed while still held (see srvPrd_Comm_Lock); the path names the
    // file this handle holds, so it needs no check of its own.
    if (const auto fs_path = win::TryToFsPath(link.lock_path)) ::unlink(fs_path->c_str());
    link.lock_file.Unlock(1, 1);
    link.lock_file.Close();
  }
  link.lock_path.clear();
  LogLine("srvPrd_TraceUnlock()", 0);
  return kOncSuccess;
}

// ---- One try ------------------------------------------------------------------

OncOneTry::OncOneTry() { ++t_one_try; }
OncOneTry::~OncOneTry() { --t_one_try; }
bool Onc_OneTry() { return t_one_try > 0; }
std::int32_t Onc_AnswerTimeoutMs() { return Onc_Link().timeout_ms; }

std::uint64_t Onc_AnsweredCount() { return g_answered.load(); }

// ---- Wait ---------------------------------------------------------------------

namespace {
std::atomic<OncWaitHook> g_wait_hook{nullptr};
}  // namespace

void Onc_SetWaitHook(OncWaitHook hook) { g_wait_hook.store(hook); }

void srvPrd_Wait_Msec(std::uint32_t ms) {
  if (const OncWaitHook hook = g_wait_hook.load()) {
    hook(ms);
    return;
  }
  const std::int64_t frequency = win::QueryPerformanceFrequency();
  const std::int64_t start = frequency > 0 ? win::QueryPerformanceCounter() : 0;
  win::Sleep(ms);
  if (frequency <= 0) return;
  for (int round = 0; round < 100; ++round) {
    const std::int64_t elapsed_ms = (win::QueryPerformanceCounter() - start) * 1000 / frequency;
    if (elapsed_ms >= static_cast<std::int64_t>(ms)) break;
    win::Sleep(2);
  }
}

// ---- Transaction --------------------------------------------------------------

OncStatus srvPrd_Onc_TransRecv(int row, const SOncFrame_Data& frame, int total_length, SOncAns_Data& answer) {
  if (t_mutex_failed) return kOncNotStarted;  // never unserialised
  OncLinkState& link = Onc_Link();
  const std::size_t total = static_cast<std::size_t>(std::clamp(total_length, 0, static_cast<int>(kOncFrameSize)));

  const OncStatus lock = srvPrd_Comm_LockWait();
  if (lock != kOncSuccess) return lock;

  OncStatus status = kOncSuccess;
  if (link.simulation) {
    Simulate(link, frame, answer);
    ++g_answered;
    srvPrd_TraceUnlock();
    return status;
  }
  if (srvPrd_OncLog_IsOn()) WriteRequestLine(link, frame);

  std::uint8_t req[kOncFrameSize] = {};
  if (total > 3) std::memcpy(req, frame.bytes() + 3, total - 3);
  std::uint8_t ans[kOncFrameSize];
  const bool echo_checked = EchoOf(row).address && !TraceDataRequest(req);
  const bool once = Onc_OneTry();
  const int tries = once ? 1 : link.retry_count + 1;
  std::uint16_t r = 0;
  bool accepted = false;
  bool clear_str = false;
  int route_reasks = 0;
  for (int t = 0; t < tries;) {
    const bool more = t + 1 < tries;
    std::memset(ans, 0, sizeof ans);
    r = qliTransRecvLcmd(link.handle, req, ans);
    const std::uint8_t end = ans[0];  // 0 unless an answer came
    if (r == 0) {
      if (echo_checked && std::memcmp(ans + 16, req + 16, 4) != 0) {
        if (more) srvPrd_Wait_Msec(100);
        ++t;
        continue;
      }
      if (end == 0) {
        accepted = true;
        break;
      }
    }
    if (end == kEndBusy) {
      r = BusyReask(link, req, ans);
      accepted = r == 0;
      break;
    }
    if (link.conn_type == kOncLinkDirect && end == kEndRoute) {
      r = 0;
      accepted = true;
      break;
    }
    if (kRefused[end]) r = kOncRefused;
    if (link.conn_type == kOncLinkCustom && end == kEndRoute) {
      if (once) {  // the re-ask would send the request again
        r = kOncRefused;
        break;
      }
      ++route_reasks;
      if (RouteReask(link) != 0 || route_reasks >= 4) {
        r = kOncRefused;
        break;
      }
      srvPrd_Wait_Msec(100);
      if (req[3] != 0) {
        req[3] = link.route_nibble;
        continue;  // a route re-ask uses up no try
      }
    }
    if (req[16] == 0x0B && req[19] == 6) {  // clearing the station display
      r = 0;
      clear_str = true;
      accepted = true;
      break;
    }
    if (more) srvPrd_Wait_Msec(r == kLibNoAnswer ? 100 : 10);
    ++t;
  }
  // An end code still there after the last try is a failure, not a success.
  if (!accepted && r == 0 && ans[0] != 0) r = kOncRefused;

  std::uint8_t* rec = answer.bytes();
  const auto clear = [&] { std::memset(rec, 0, total); };
  if (r != 0) {
    status = r == kLibNoAnswer ? kOncNoAnswer : kOncCommError;
    clear();
  } else if (link.unit != 0 && ans[0] == kEndUnit) {
    status = kOncUnitRefused;
    clear();
  } else if ((req[3] == 0) != (ans[3] == 0)) {
    status = kOncRouteMismatch;
    clear();
  } else {
    const std::size_t copy = 19 + static_cast<std::size_t>(U16(ans + 14));
    if (copy > kOncFrameSize - 3) {  // the answer claims more than the record holds
      status = kOncCommError;
      clear();
    } else {
      std::memcpy(rec + 3, ans, copy);
      if (clear_str) answer.str1 = answer.str2 = 0;
      if (!RowEchoMatches(row, frame.bytes(), rec)) status = kOncEchoMismatch;
    }
  }

  if (status == kOncSuccess) ++g_answered;
  if (srvPrd_OncLog_IsOn()) WriteResultLine(link, status, answer.str1, answer.str2);
  srvPrd_TraceUnlock();
  return status;
}

// ---- Log hooks ----------------------------------------------------------------

void Onc_SetLogHooks(const OncLogHooks& hooks) {
  g_line_hook.store(hooks.line);
  g_command_hook.store(hooks.command);
  g_last_lines_hook.store(hooks.last_lines);
}

OncLogHooks Onc_GetLogHooks() {
  OncLogHooks hooks;
  hooks.line = g_line_hook.load();
  hooks.command = g_command_hook.load();
  hooks.last_lines = g_last_lines_hook.load();
  return hooks;
}
