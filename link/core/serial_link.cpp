/*
 * Runs Modbus RTU exchanges over a COM port opened directly, sharing the open state with the
 * library link. An open must come first; it installs the port, the retry count and the wait
 * between tries. A request then passes from srvPrd_Onc_Modbus_Acs, which holds the command mutex,
 * to srvPrd_Onc_ComTransRecv, which holds the lock file and repeats Onc_WriteCom and Onc_ReadCom
 * until an answer has a good CRC.
 */
#include "link/core/serial_link.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "link/core/connection.h"
#include "link/core/debug_log.h"
#include "link/core/link_state.h"
#include "link/core/transaction.h"
#include "platform/win/crc16.h"
#include "platform/win/serial.h"

namespace {

constexpr int kOpenTries = 5;
constexpr std::uint32_t kOpenRetryMs = 1000;
constexpr std::uint32_t kCharIntervalMs = 10;
constexpr std::uint32_t kSettleMs = 5;  // after every write and read

// The port and its wait between reads; guarded by Onc_Net_Mutex for open and
// close, used by the thread that opened it.
win::SerialPort& Port() {
  static win::SerialPort port;
  return port;
}
std::uint16_t g_read_wait_ms = 0;

// State 1 alone is not enough, since the open state is shared and may belong to the library link.
bool SerialOpen(const OncNetState& net) { return net.state == 1 && net.kind == OncNetKind::kSerialPort; }

}  // namespace

OncStatus Onc_Net_ComOpen(const SPrdSup_Data& setup) {
  srvPrd_OncLog_SetOn(srvPrd_DebugFile_Chk() == 1);
  Onc_Link().simulation = srvPrd_SimFile_Chk();
  {
    std::lock_guard lock(Onc_Net_Mutex());
    if (const auto again = Onc_Net_OpenAgain(Onc_Net_State(), OncNetKind::kSerialPort)) return *again;
  }
  char name[16];
  std::snprintf(name, sizeof name, "COM%d", setup.ComIndex + 1);
  // The tries wait outside the open state's lock, so that other threads'
  // opens are not held up by a busy port.
  win::SerialPort port;
  // The port stays local until it is fully set up, so a failed open leaves the shared one
  // untouched.
  bool opened = false;
  for (int attempt = 0; attempt < kOpenTries && !opened; ++attempt) {
    opened = port.Open(name);
    if (!opened) srvPrd_Wait_Msec(kOpenRetryMs);
  }
  if (!opened) return kOncNotStarted;
  const win::SerialLine line{Onc_Baud_Rate(setup.BaudCode), 8, setup.ParityCode, setup.StopCode, true};
  if (!port.SetLine(line)) return kOncNotStarted;
  const std::int32_t configured = setup.TimeOut;  // packed: copied, not bound
  const std::uint32_t timeout = static_cast<std::uint32_t>(std::max(configured, 0));
  port.SetTimeouts({kCharIntervalMs, timeout, timeout});

  std::lock_guard lock(Onc_Net_Mutex());
  OncNetState& net = Onc_Net_State();
  // The mutex was free during the tries, so the state is checked again before the port is
  // installed.
  if (net.state == 1) return kOncNotStarted;  // another thread opened a link meanwhile
  Port() = std::move(port);
  // Only this wait is capped to 16 bits: a time-out of 70000 ms gives 65535 here, while the port
  // keeps 70000.
  g_read_wait_ms = static_cast<std::uint16_t>(std::min<std::uint32_t>(timeout, 0xFFFF));
  Onc_Link().retry_count = static_cast<std::uint16_t>(setup.RetryCount);
  Onc_Net_SetOpen(net, OncNetKind::kSerialPort);
  return kOncSuccess;
}

OncStatus Onc_Net_ComClose() {
  std::lock_guard lock(Onc_Net_Mutex());
  if (Onc_Net_LastClose(Onc_Net_State(), OncNetKind::kSerialPort)) Port().Close();
  return kOncSuccess;
}

OncStatus Onc_WriteCom(std::uint8_t* bytes, int length) {
  win::SerialPort& port = Port();
  const std::size_t n = static_cast<std::size_t>(std::max(length, 0));
  // The CRC covers the request alone and goes low byte first: 0x1234 is stored as 0x34, 0x12. A
  // repeated try overwrites the same two bytes.
  const std::uint16_t crc = win::Crc16Modbus(bytes, n);
  bytes[n] = static_cast<std::uint8_t>(crc & 0xFF);
  bytes[n + 1] = static_cast<std::uint8_t>(crc >> 8);
  // Bytes left over from an earlier exchange would otherwise be read as the start of this answer.
  port.Purge();
  port.ClearError();
  const long written = port.Write(bytes, n + 2);
  srvPrd_Wait_Msec(kSettleMs);
  return written == static_cast<long>(n + 2) ? kOncSuccess : kOncNotStarted;
}

OncStatus Onc_ReadCom(std::uint8_t* answer, int& count) {
  win::SerialPort& port = Port();
  std::memset(answer, 0, kOncComBufferSize);
  port.ClearError();
  count = 0;
  const long n = port.Read(answer, kOncComBufferSize);
  OncStatus result = kOncNoAnswer;
  if (n >= 2) {
    // With 7 bytes received, the CRC of bytes 0-4 must equal byte 5 (low) and byte 6 (high).
    const std::uint16_t crc = win::Crc16Modbus(answer, static_cast<std::size_t>(n - 2));
    const bool good = answer[n - 2] == (crc & 0xFF) && answer[n - 1] == (crc >> 8);
    result = good ? kOncSuccess : kOncBadCrc;
    if (good) count = static_cast<int>(n);
  } else if (n == 1) {
    result = kOncBadCrc;
  }
  srvPrd_Wait_Msec(kSettleMs);
  return result;
}

OncStatus srvPrd_Onc_ComTransRecv(int, std::uint8_t* request, int length, std::uint8_t* answer) {
  {
    std::lock_guard lock(Onc_Net_Mutex());
    if (!SerialOpen(Onc_Net_State())) return kOncNotStarted;
  }
  // Once the lock is taken, every path must reach srvPrd_TraceUnlock below, so the loop leaves by
  // break and not by return.
  const OncStatus lock = srvPrd_Comm_LockWait();
  if (lock != kOncSuccess) return lock;
  const int retries = Onc_Link().retry_count;
  OncStatus result = kOncNoAnswer;
  // A retry count of 5 gives up to 6 tries; the status of the last one made is returned.
  for (int i = 0; i <= retries; ++i) {
    // A try asks again: the amplifier answers a request once, so reading
    // again after a failed read could only ever find nothing.
    Onc_WriteCom(request, length);
    int count = 0;
    result = Onc_ReadCom(answer, count);
    if (result == kOncSuccess) break;
    if (i + 1 < retries) srvPrd_Wait_Msec(g_read_wait_ms);
  }
  srvPrd_TraceUnlock();
  return result;
}

OncStatus srvPrd_Onc_Modbus_Acs(int station, int function, int reg, int count, int, const std::uint8_t*,
                                int answer_length, std::uint8_t* out) {
  OncMutex mutex = Onc_OpenMutex();
  if (!mutex) return kOncNotStarted;
  // Six bytes are filled; the last two are the room Onc_WriteCom needs for the CRC. Register
  // 0x1000 goes out as 0x10, 0x00.
  std::uint8_t request[8] = {static_cast<std::uint8_t>(station),         static_cast<std::uint8_t>(function),
                             static_cast<std::uint8_t>((reg >> 8) & 0xFF), static_cast<std::uint8_t>(reg & 0xFF),
                             static_cast<std::uint8_t>((count >> 8) & 0xFF), static_cast<std::uint8_t>(count & 0xFF)};
  std::uint8_t answer[kOncComBufferSize];
  const OncStatus status = srvPrd_Onc_ComTransRecv(0, request, 6, answer);
  if (status == kOncSuccess && out != nullptr) {
    // The copy skips the answer's first two bytes, so at most 4094 of the 4096 can be taken.
    // Onc_ReadCom clears the buffer before reading, so positions beyond the received bytes give
    // zeros.
    const std::size_t n = answer_length > 0 ? std::min<std::size_t>(answer_length, kOncComBufferSize - 2) : 2;
    std::memcpy(out, answer + 2, n);
  }
  Onc_CloseMutex(mutex);
  return status;
}
