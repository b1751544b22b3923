#pragma once
// The emulated amplifiers of one line: one or several stations (each an
// AmpState), a registry of handlers by command, and the failure modes. It
// takes a request as the communication library passes it on (from the frame's
// 0xFF byte: 16 + L bytes) and tells what to send back.
//
// Request, as received:              Answer, as sent:
//   0      0xFF                        0      end code (0 accepted)
//   1      connection type             1-3    connection type and route bytes, echoed
//   2-3    route bytes                 4-9    echoed
//   4-9    11 00 FF FF FF FF           10-11  command and mode, echoed
//   10     command                     12-13  echoed
//   11     mode                        14-15  the answer's L (bytes from 16 on)
//   12-13  00 01                       16-19  memory kind and address, echoed
//   14-15  L                           20-21  count of the bytes from 22 on
//   16     memory kind                 22     STR1
//   17-19  address low, middle, high   23     STR2
//   20 on  request data                24 on  answer data
// Reads carry at request bytes 20-21 the number of answer bytes wanted from
// STR1 on; the answer gives that many, zero-filled where the amplifier has
// nothing to say.
//
// Stations. A line with one station answers whatever station a request names
// (a cable to one amplifier). With several, the request goes to the station its
// route bytes name (by connection type: 0x7A and the E-QX types byte 3, every
// other type byte 2; 0 means the first station); a station that is not on the
// line does not answer.
//
// Time. The stations' motors move on the amplifier's clock: before answering
// a request the amplifier integrates every station up to the clock's time
// (emulator/drive.h). In a process the clock is a manual one that only
// AdvanceClock moves (tests), unless SetClock binds another: v9amp binds
// SteadyMicros; a test or the shell may bind the framework's clock.
//
// Thread-safe: the servers call Exchange from their connection threads while a
// test sets faults and looks at the state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "emulator/amp_state.h"
#include "emulator/faults.h"
#include "emulator/line_pacing.h"

namespace emu {

using Bytes = std::vector<std::uint8_t>;

// One decoded request.
struct Request {
  Bytes bytes;  // 16 + L bytes (shorter requests are not decoded)

  std::uint8_t conn_type() const { return bytes[1]; }
  std::uint8_t route1() const { return bytes[2]; }
  std::uint8_t route2() const { return bytes[3]; }
  std::uint8_t command() const { return bytes[10]; }
  std::uint8_t mode() const { return bytes[11]; }
  std::uint16_t length() const { return static_cast<std::uint16_t>(bytes[14] | (bytes[15] << 8)); }
  // Memory kind and address (0 when the request is too short to hold them).
  std::uint8_t mem_kind() const { return At(16); }
  std::uint8_t adr_low() const { return At(17); }
  std::uint8_t adr_mid() const { return At(18); }
  std::uint8_t adr_high() const { return At(19); }
  // Bytes 16-19 as one little-endian 32-bit value (the physical-address commands).
  std::uint32_t address32() const {
    return static_cast<std::uint32_t>(At(16) | (At(17) << 8) | (At(18) << 16)) |
           (static_cast<std::uint32_t>(At(19)) << 24);
  }
  // Request data (from byte 20) and its first 16-bit value.
  std::size_t data_size() const { return bytes.size() > 20 ? bytes.size() - 20 : 0; }
  const std::uint8_t* data() const { return bytes.data() + 20; }
  std::uint16_t data_u16() const { return static_cast<std::uint16_t>(At(20) | (At(21) << 8)); }
  // Data byte i (0 beyond the request).
  std::uint8_t data_at(std::size_t i) const { return At(20 + i); }

 private:
  std::uint8_t At(std::size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
};

// What a handler gives back: STR1, STR2 and the data after them.
struct AnswerBody {
  std::uint8_t end_code = 0;
  std::uint8_t str1 = 0;
  std::uint8_t str2 = 0;
  Bytes data;
  // When set, answer bytes 16-19 carry these instead of the request's memory
  // kind and address (the trace rows check their own echo there).
  std::optional<std::array<std::uint8_t, 4>> echo;
  // When set, answer bytes 20-21 carry this instead of the count of the bytes
  // from 22 on.
  std::optional<std::uint16_t> count;
  // Everything from answer byte 16 on, in place of the above (commands without
  // a memory kind, such as the route command).
  bool use_raw = false;
  Bytes raw;
  // A command that takes the amplifier time: the answer leaves this much later.
  std::int64_t delay_us = 0;
};

enum class ReplyKind { kAnswer, kSilent, kDrop, kBadCrc };
struct Reply {
  ReplyKind kind = ReplyKind::kAnswer;
  Bytes bytes;  // the answer (also for kDrop: the line drops halfway through it)
  // The servers send it this much later (Amplifier::WaitFor, outside the lock).
  std::int64_t delay_us = 0;
};

// Monotonic microseconds of the machine.
std::int64_t SteadyMicros();

class Amplifier {
 public:
  using Handler = std::function<void(AmpState&, const Request&, AnswerBody&)>;
  // Microseconds since any start; never going back while bound.
  using Clock = std::function<std::int64_t()>;
  // Lets microseconds pass on the bound clock (for an answer that takes time).
  using Wait = std::function<void(std::int64_t)>;

  // A line with one station, number 1, and the built-in handlers.
  Amplifier();

  // One exchange: the request bytes as the library passes them on.
  Reply Exchange(const std::uint8_t* request, std::size_t size);
  // One Modbus RTU request (emulator/modbus.h), its CRC included; the answer
  // without its CRC. Recorded among the requests as received.
  Reply ModbusExchange(const std::uint8_t* request, std::size_t size);

  void SetFault(const Fault& fault);
  Fault CurrentFault() const;

  // ---- Clock ----------------------------------------------------------------------
  // Binds a clock (nullptr: back to the manual clock). Each station takes the
  // new clock's time at the next request without moving in between. `wait`
  // lets time pass on it; without one a bound clock's time passes by sleeping.
  void SetClock(Clock clock, Wait wait = nullptr);
  // Lets `us` pass before an answer leaves (the servers call it, unlocked):
  // the bound clock's wait, a sleep, or the manual clock moved on.
  void WaitFor(std::int64_t us);
  // Moves the manual clock on (no effect while another clock is bound).
  void AdvanceClock(std::int64_t us);
  std::int64_t Now() const;
  // Integrates every station up to the clock now, as a request would.
  void Sync();

  // Called with every station and the clock's time after each exchange, each
  // Sync and each power cycle, under the amplifier's lock (it must not call
  // back; nullptr: none). v9amp's state log (emulator/state_log.h) watches the stations so.
  using Observer = std::function<void(const AmpState&, std::int64_t now_us)>;
  void SetObserver(Observer observer);

  // ---- Stations -----------------------------------------------------------------
  // Replaces the stations by fresh ones with these numbers (at least one; an
  // empty list gives station 1).
  void SetStations(const std::vector<std::uint8_t>& numbers);
  std::vector<std::uint8_t> Stations() const;
  // The state of a station (the first one when `station` is 0 or not on the line),
  // read or changed under the amplifier's lock.
  AmpState State(std::uint8_t station = 0) const;
  void UpdateState(const std::function<void(AmpState&)>& change);
  void UpdateState(std::uint8_t station, const std::function<void(AmpState&)>& change);
  // Switches every station off and on: the forced output modes end, the
  // amplifier comes up online with the servo off and nothing running, the
  // motor at rest where it stood; stored memories, alarms and history stay.
  void PowerCycle();

  // Every request received, in order (busy re-asks and route commands included).
  std::vector<Bytes> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();

  // Stations back to one fresh station 1, fault, pending busy answers, the
  // request list, the handlers (the built-in ones), the pacing, the traffic
  // count, the clock (the manual one at 0) and the observer back to the start.
  void Reset();

  // ---- Line pacing (emulator/line_pacing.h) -------------------------------------
  // The servers pace their answers by it and count the traffic here.
  void SetPacing(const LinePacing& pacing);
  LinePacing Pacing() const;
  LineTraffic Traffic() const;
  void CountTraffic(std::size_t request_bytes, std::size_t answer_bytes, bool answered);
  void ClearTraffic();

  // ---- Handler registry ---------------------------------------------------------
  // Handler of a command: 0x50-0x53 per memory kind and address high; every
  // other command per command and mode (key2 0). Replaces a built-in one.
  void SetHandler(std::uint8_t command, std::uint8_t key1, std::uint8_t key2, Handler handler);
  // The same for one memory kind whatever the address high (used when no
  // handler for the exact address high exists).
  void SetKindHandler(std::uint8_t command, std::uint8_t mem_kind, Handler handler);

 private:
  using Key = std::array<std::uint8_t, 3>;
  Reply ExchangeLocked(const std::uint8_t* request, std::size_t size);
  Bytes BuildAnswer(AmpState& station, const Request& req);
  Bytes BusyReask(const Request& req);
  bool TakeFault(const Request& req, Fault& applied);
  AmpState* Route(const Request& req);
  std::int64_t NowLocked() const;
  void SyncLocked();

  mutable std::mutex mu_;
  std::vector<AmpState> stations_;
  Fault fault_;
  int fault_left_ = -1;
  int fault_after_ = 0;
  std::map<Key, Handler> handlers_;
  std::map<Key, Handler> kind_handlers_;
  std::map<std::uint8_t, Bytes> pending_;  // busy answers by ticket
  std::uint8_t next_ticket_ = 1;
  std::vector<Bytes> requests_;
  LinePacing pacing_;
  LineTraffic traffic_;
  Clock clock_;
  Wait wait_;
  std::int64_t manual_us_ = 0;
  std::int64_t answer_delay_us_ = 0;  // of the answer being built
  Observer observer_;
  void ObserveLocked();
};

// The amplifier of this process that the communication library reaches when no
// device is configured. It is made when first asked for.
Amplifier& InProcessAmplifier();
// The clock the amplifier of this process binds when it is made (nullptr: the
// manual clock), bound at once when it is already made. A program's start
// names it without making the amplifier, which many runs never reach.
void SetInProcessClock(std::int64_t (*clock)());

// Text form of the station list of v9amp ("1,2,5"): the numbers 1-254, or
// nullopt when the text is not such a list.
std::optional<std::vector<std::uint8_t>> ParseStations(std::string_view text);

}  // namespace emu
