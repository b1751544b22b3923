// Modbus RTU answers of the communication check: the check's own serial link
// asks the amplifier on a pseudo-terminal that is COM1, and the input is what
// comes back. An answer is taken only with its CRC (up to the answer buffer's
// 4096 bytes; the target sends at most 2048): then the caller gets its bytes 2 and 3 (zeros past its end);
// any other answer is a CRC mismatch or nothing, and the caller's buffer
// stays as it was. After every exchange the command mutex and the lock file
// are free.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <utility>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "link/core/connection.h"
#include "link/core/link_state.h"
#include "link/core/serial_link.h"
#include "link/core/transaction.h"
#include "platform/win/crc16.h"
#include "platform/win/sync.h"

namespace {

int g_master = -1;  // the amplifier's side of the line
// Answers are cut to what a pseudo-terminal takes at once, far above any the
// check gets, so that the bytes read are the bytes sent.
constexpr std::size_t kAnswerMax = 2048;

void NoWait(std::uint32_t) {}

void Init() {
  fuzz::InstallProgramFolder();
  g_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0)
    fuzz::Fail(__FILE__, __LINE__, "no pseudo-terminal");
  ::setenv("V9_COM1", ::ptsname(g_master), 1);
  ::fcntl(g_master, F_SETFL, ::fcntl(g_master, F_GETFL) | O_NONBLOCK);
  Onc_SetWaitHook(&NoWait);
  SPrdSup_Data s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);  // as the check makes it
  s.ComIndex = 0;
  s.Medium = 1;
  s.BaudCode = 1;
  s.ParityCode = 2;
  s.RetryCount = 0;
  // Long enough that a loaded machine never makes an answer late; only an
  // empty answer waits it out.
  s.TimeOut = 1000;
  if (Onc_Net_ComOpen(s) != kOncSuccess) fuzz::Fail(__FILE__, __LINE__, "the port does not open");
}

// The amplifier: waits for the request's eight bytes, then answers with `answer`.
void Answer(const std::string& answer) {
  std::uint8_t request[8];
  std::size_t got = 0;
  while (got < sizeof request) {
    pollfd pf{g_master, POLLIN, 0};
    if (::poll(&pf, 1, 2000) <= 0) return;
    const ssize_t n = ::read(g_master, request + got, sizeof request - got);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
  }
  // What the line does not take at once is lost, as on a line without a reader.
  std::size_t done = 0;
  while (done < answer.size()) {
    const ssize_t n = ::write(g_master, answer.data() + done, answer.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void CheckReleased() {
  V9_FUZZ_CHECK(!Onc_Link().lock_file.IsOpen(), "the exchange kept the lock file");
  bool free = false;
  std::thread([&] {
    win::NamedMutex m(kOncMutexName);
    const win::WaitResult r = m.Wait(0);
    free = r == win::WaitResult::kSignaled || r == win::WaitResult::kAbandoned;
    if (free) m.Release();
  }).join();
  V9_FUZZ_CHECK(free, "the command mutex was left held");
}

int Run(std::string_view input) {
  const std::string answer(input.substr(0, kAnswerMax));
  // Silence waits out the whole time-out, and is always the same silence: once.
  static bool silence_checked = false;
  if (answer.empty() && std::exchange(silence_checked, true)) return OncSigned(kOncNoAnswer);
  std::thread amplifier(Answer, answer);
  std::uint8_t out[2] = {0xA5, 0x5A};
  const OncStatus status = srvPrd_Onc_Modbus_Acs(1, 3, 0x1000, 4, 0, nullptr, 2, out);
  amplifier.join();
  CheckReleased();

  const std::size_t n = std::min(answer.size(), kOncComBufferSize);
  const auto* b = reinterpret_cast<const std::uint8_t*>(answer.data());
  const std::uint16_t crc = n >= 2 ? win::Crc16Modbus(b, n - 2) : 0;
  const bool good = n >= 2 && b[n - 2] == (crc & 0xFF) && b[n - 1] == (crc >> 8);
  const OncStatus expected = good ? kOncSuccess : n == 0 ? kOncNoAnswer : kOncBadCrc;
  V9_FUZZ_CHECK(status == expected, "an answer of " + std::to_string(answer.size()) + " bytes gave status " +
                                        std::to_string(OncSigned(status)) + ", not " +
                                        std::to_string(OncSigned(expected)));
  if (status == kOncSuccess) {
    V9_FUZZ_CHECK(out[0] == (n > 2 ? b[2] : 0) && out[1] == (n > 3 ? b[3] : 0),
                  "the caller did not get bytes 2 and 3 of the answer");
  } else {
    V9_FUZZ_CHECK(out[0] == 0xA5 && out[1] == 0x5A, "a failed exchange handed back bytes");
  }
  return OncSigned(status);
}

std::string WithCrc(std::string bytes) {
  const std::uint16_t crc = win::Crc16Modbus(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  bytes += static_cast<char>(crc & 0xFF);
  bytes += static_cast<char>(crc >> 8);
  return bytes;
}

// The amplifier's answers: four registers read, an exception, a short one.
std::vector<std::string> Seeds() {
  return {WithCrc(std::string("\x01\x03\x08\x00\x01\x00\x02\x00\x03\x00\x04", 11)), WithCrc(std::string("\x01\x83\x02", 3)),
          WithCrc(std::string("\x01", 1)), WithCrc(std::string())};
}

}  // namespace

V9_FUZZ_TARGET(.name = "modbus_answer", .run = Run, .seeds = Seeds, .init = Init, .separators = "",
               .refused_note = "the caller's bytes kept, mutex and lock file free");
