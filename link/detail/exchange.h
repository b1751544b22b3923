#pragma once
// The one shape of every online command function, written once: build the
// frame of a table row, take the command mutex, run the transaction, hand the
// wanted part of the answer to the caller, write the per-command log, release
// the mutex. The command functions (link/core/commands.h) are thin wrappers over it.
// Internal to the link.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/core/command_table.h"
#include "link/core/frame.h"
#include "link/core/status.h"
#include "link/core/transaction.h"

namespace onc_cmd {

// Room of the answer record from byte 25 on (STR1, STR2, data): no caller's
// byte count may reach beyond it.
constexpr int kAnswerRoom = static_cast<int>(kOncFrameSize) - 25;
// Room of the frame from byte 23 on (the request data).
constexpr int kDataRoom = static_cast<int>(kOncFrameSize) - 23;

// Whether a byte count n can be copied from answer-record byte 25 on.
inline bool FitsAnswer(long long n) { return n >= 0 && n <= kAnswerRoom; }

// One request of a command function.
class Exchange {
 public:
  // Clears the frame and writes the fixed header of the open link; the row's
  // command, mode, memory kind and address are taken unless set below.
  explicit Exchange(OncRow row);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // The bytes the row leaves to the function (or that an argument replaces);
  // the command and mode only for the requests whose bytes the caller chooses.
  Exchange& Command(std::uint8_t v) { command_ = v; return *this; }
  Exchange& Mode(std::uint8_t v) { mode_ = v; return *this; }
  Exchange& Kind(std::uint8_t v) { kind_ = v; return *this; }
  Exchange& Low(std::uint8_t v) { low_ = v; return *this; }
  Exchange& Mid(std::uint8_t v) { mid_ = v; return *this; }
  Exchange& High(std::uint8_t v) { high_ = v; return *this; }
  // Bytes 19-22 as one 32-bit value, least significant byte first.
  Exchange& Address32(std::uint32_t v);
  // Route bytes for another station than the link's (the station lookups).
  Exchange& Station(std::uint8_t station);

  // Request data, appended from frame byte 23 on. The envelope length follows
  // (21 + data length) unless set.
  Exchange& Data16(std::uint16_t v);
  Exchange& Byte(std::uint8_t v);
  Exchange& Data(const void* bytes, std::size_t size);
  Exchange& Envelope(std::uint16_t length) { envelope_ = length; return *this; }
  // No memory kind, address or data: L = 0 and envelope 17 (the unit requests).
  Exchange& Bare() { bare_ = true; return *this; }

  // Takes the command mutex and runs the transaction (total length envelope + 3).
  OncStatus Run();
  // Runs nothing: the simulated link answers this function by itself.
  OncStatus Skip();

  const SOncAns_Data& answer() const { return answer_; }
  SOncAns_Data& answer() { return answer_; }
  const SOncFrame_Data& frame() const { return frame_; }
  bool mutex_failed() const { return mutex_failed_; }

  // Writes the per-command log (while logging is on) and releases the mutex.
  // Called once; the destructor releases a mutex that End did not.
  void End(OncStatus status, int sent_count, const void* sent, int received_count, const void* received);

 private:
  int row_;
  SOncFrame_Data frame_;
  SOncAns_Data answer_{};
  OncMutex mutex_;
  std::size_t data_len_ = 0;
  std::optional<std::uint8_t> command_, mode_, kind_, low_, mid_, high_;
  std::optional<std::uint16_t> envelope_;
  bool address32_ = false;
  bool bare_ = false;
  bool mutex_failed_ = false;
  bool ended_ = false;
};

// Tweaks of a function's output under the simulated link, applied before the log.
using SimWord = void (*)(std::uint16_t& word);
using SimBytes = void (*)(std::uint8_t* out, int n);

// ---- Shapes ------------------------------------------------------------------

// STR word: request data 0 (a 16-bit zero), output the answer's STR1 | STR2 << 8.
OncStatus StrWord(OncRow row, std::uint16_t* out, std::optional<std::uint8_t> mid = std::nullopt,
                  SimWord sim = nullptr);
// STR word of the status reads: request data = the 16-bit value `wanted`.
OncStatus StrWordWanted(OncRow row, std::uint16_t wanted, std::uint16_t* out);

// n bytes: request data = the 16-bit value `wanted`; output n bytes from
// answer-record byte 25. Address bytes, when given, replace the row's.
struct Address {
  std::optional<std::uint8_t> kind, low, mid, high;
};
// The caller's address low and middle bytes over the row's kind and high byte.
inline Address LowMid(std::uint8_t low, std::uint8_t mid) { return Address{std::nullopt, low, mid, std::nullopt}; }
OncStatus ReadBytes(OncRow row, std::uint16_t wanted, int n, std::uint8_t* out, const Address& adr = {},
                    SimBytes sim = nullptr);

// A block write: the 16-bit count, then the bytes; output the STR word.
OncStatus WriteBlock(OncRow row, const Address& adr, int count, const std::uint8_t* data, std::uint16_t* out);

// The caller's own request data; output n bytes from answer-record byte 25.
OncStatus RawRead(OncRow row, const Address& adr, int count, const std::uint8_t* data, int n, std::uint8_t* out);

// Capped: request data n; the output is cleared to n bytes, then
// min(n, answer-record bytes 23-24) bytes from byte 25 are copied and their
// number handed back.
OncStatus Capped(OncRow row, const Address& adr, int n, std::uint8_t* out, int* count);

// Copies n bytes of the answer from record byte `from`.
void CopyOut(const SOncAns_Data& answer, int from, int n, std::uint8_t* out);

}  // namespace onc_cmd
