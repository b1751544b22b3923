/*
 * Turns marker files into switches and appends records of the link's exchanges to text logs. Both
 * writers test the logging flag first, build their whole text in memory, and hold the named mutex
 * only around the size check, the write and the close. The last request and result lines are
 * stored separately under a process lock, and the per-command block copies them from there. When a
 * path cannot be resolved or a file cannot be opened, the record is dropped without telling the
 * caller.
 */
#include "link/core/debug_log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include "link/detail/state_reset.h"
#include "link/files/file_ids.h"
#include "platform/win/codepage.h"
#include "platform/win/file.h"
#include "platform/win/paths.h"
#include "platform/win/sync.h"
#include "platform/win/time.h"

namespace {

std::atomic<std::int32_t> g_debug_level{-1};
std::atomic<bool> g_logging{false};

struct LastLines {
  std::mutex mutex;
  std::string request;
  std::string result;
};
// Allocated once and never deleted, so the lock and the strings stay valid for code that still
// logs while statics are destroyed at exit.
LastLines& Last() {
  static LastLines* lines = new LastLines;
  return *lines;
}

bool MarkerExists(int id) {
  std::string path;
  if (srvPrd_FullPath_Get(id, path) != 0) return false;
  win::File f(path, win::File::Mode::kReadWrite);
  return f.IsOpen();
}

// Opens a log for one write: from empty when it is missing or has reached the
// restart size, else for appending. Null when it cannot be opened.
std::FILE* OpenLog(const std::string& path) {
  const std::optional<std::filesystem::path> fs_path = win::TryToFsPath(path);
  if (!fs_path) return nullptr;
  std::int64_t size = -1;
  std::error_code ec;
  if (const auto s = std::filesystem::file_size(*fs_path, ec); !ec) size = static_cast<std::int64_t>(s);
  // The limit is tested before the write, so a log of 1,000,000 bytes still takes a whole block
  // and is restarted by the write after that.
  const bool restart = size < 0 || size >= kPrdLogRestartSize;
  return win::OpenFile(path, restart ? "w+t" : "a+t");
}

// Holds "MOTIQ_WRITE" for one write. When the mutex cannot be had the write
// goes on alone: a log line is worth more than the order of two lines.
class LogMutex {
 public:
  LogMutex() : mutex_(kPrdLogMutexName) {
    if (mutex_.Valid()) {
      const auto r = mutex_.Wait(win::kInfinite);
      // An abandoned wait also gives ownership, because the earlier holder ended without
      // releasing, so the destructor has to release in that case too.
      owned_ = r == win::WaitResult::kSignaled || r == win::WaitResult::kAbandoned;
    }
  }
  ~LogMutex() {
    if (owned_) mutex_.Release();
  }

 private:
  win::NamedMutex mutex_;
  bool owned_ = false;
};

void AppendBytes(std::string& out, int count, const std::uint8_t* bytes) {
  // Each byte takes five characters and the terminator, as in "0x0A ", which fits.
  char buf[8];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "0x%02X ", bytes[i]);
    out += buf;
  }
}

std::string Bounded(std::string_view line) {
  return std::string(line.substr(0, win::Cp932SafePrefix(line, 255)));
}

}  // namespace

std::string PrdLogDate() {
  const win::SystemTime t = win::GetLocalTime();
  char buf[16];
  // The remainders hold each field to two digits: 7 March 2024 gives 03/07/24.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.month % 100, t.day % 100, t.year % 100);
  return buf;
}

std::string PrdLogTime() {
  const win::SystemTime t = win::GetLocalTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

std::int32_t srvPrd_DebugFile_Chk(bool data_flow) {
  if (data_flow) {
    // Runs upward without stopping at a hit, so with levels 1 and 4 marked it stores 1, then 4.
    for (int level = 0; level <= 5; ++level)
      if (MarkerExists(kPrdFileDebugLevel0 + level)) g_debug_level = level;
  }
  return MarkerExists(kPrdFileLogMarker) ? 1 : 0;
}

std::int32_t srvPrd_DebugLevel_Get() { return g_debug_level.load(); }

bool srvPrd_SimFile_Chk() { return MarkerExists(kPrdFileSimMarker); }

bool srvPrd_OncLog_IsOn() { return g_logging.load(); }
void srvPrd_OncLog_SetOn(bool on) { g_logging = on; }

void srvPrd_OncLog_SetLastLines(std::string_view request_line, std::string_view result_line) {
  LastLines& last = Last();
  // Both lines change under one lock, so a block cannot pair a request with the result of another
  // call.
  std::lock_guard lock(last.mutex);
  last.request = Bounded(request_line);
  last.result = Bounded(result_line);
}

void srvPrd_Onc_Log_Wt(const char* text, int code) {
  if (!srvPrd_OncLog_IsOn() || code == 0) return;
  std::string path;
  if (srvPrd_FullPath_Get(kPrdFileCommandLog, path) != 0) return;

  std::string line = PrdLogDate() + " " + PrdLogTime() + " " + (text ? text : "");
  if (code != kPrdLogPlain) line += " ...OncApi[" + std::to_string(code) + "]";
  line += '\n';

  // Taken before OpenLog, since its size test and restart belong to the same turn as the write.
  // The file is closed, and so flushed, before the destructor gives up the mutex.
  LogMutex hold;
  std::FILE* f = OpenLog(path);
  if (f == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void Onc_WriteLog(const char* row_name, std::int16_t status, int sent_count, const std::uint8_t* sent,
                  int received_count, const std::uint8_t* received) {
  if (!srvPrd_OncLog_IsOn()) return;
  std::string log_path;
  if (srvPrd_FullPath_Get(kPrdFileCommandLog, log_path) != 0) return;
  std::string name(row_name ? row_name : "");
  name.resize(win::Cp932SafePrefix(name, kPrdLogRowNameMax));
  const std::string path = win::PathJoin(win::PathFolder(log_path), name + ".txt");

  // A null buffer counts as empty whatever count came with it, so AppendBytes is not handed a null
  // pointer.
  if (sent == nullptr) sent_count = 0;
  if (received == nullptr) received_count = 0;
  std::string request, result;
  {
    LastLines& last = Last();
    // Released before LogMutex waits, so a wait for another process does not hold up threads
    // storing new lines.
    std::lock_guard lock(last.mutex);
    request = last.request;
    result = last.result;
  }

  std::string block = "*************************************>>>\n";
  block += PrdLogDate() + " " + PrdLogTime() + " 復帰値 = " + std::to_string(status) + "\n\n";
  block += "  送信データサイズ(BYTE)=" + std::to_string(sent_count) + "\n";
  if (sent_count > 0) {
    block += "  送信データ:";
    AppendBytes(block, sent_count, sent);
    block += "\n\n";
  } else {
    block += "  送信データ:なし\n\n";
  }
  if (!request.empty()) block += "  " + request + "\n";
  if (!result.empty()) block += "  " + result + "\n";
  block += "  受信データサイズ(BYTE)=" + std::to_string(received_count) + "\n";
  if (received_count > 0) {
    block += "  受信データ:";
    AppendBytes(block, received_count, received);
    block += "\n";
  } else {
    block += "  受信データ:なし\n";
  }
  block += "<<<*************************************\n\n";

  LogMutex hold;
  std::FILE* f = OpenLog(path);
  if (f == nullptr) return;
  std::fwrite(block.data(), 1, block.size(), f);
  std::fclose(f);
}

// The only way back to level -1, as srvPrd_DebugFile_Chk keeps the old level when it finds no
// marker.
void PrdDebugLog_Reset() {
  g_debug_level = -1;
  g_logging = false;
  LastLines& last = Last();
  std::lock_guard lock(last.mutex);
  last.request.clear();
  last.result.clear();
}
