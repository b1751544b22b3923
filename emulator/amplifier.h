#pragma once
// The emulated amplifier: its state, one handler per online command, and the
// failure modes. It takes a request as the communication library passes it on
// (from the frame's 0xFF byte: 16 + L bytes) and tells what to send back.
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
// STR1 on; the answer gives that many.
//
// Thread-safe: the servers call Exchange from their connection threads while a
// test sets faults and looks at the state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "emulator/faults.h"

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
  // Request data (from byte 20) and its first 16-bit value.
  std::size_t data_size() const { return bytes.size() > 20 ? bytes.size() - 20 : 0; }
  const std::uint8_t* data() const { return bytes.data() + 20; }
  std::uint16_t data_u16() const { return static_cast<std::uint16_t>(At(20) | (At(21) << 8)); }

 private:
  std::uint8_t At(std::size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
};

// What a handler gives back: STR1, STR2 and the data after them. `raw`, when
// set, replaces everything from answer byte 16 on (commands without a memory
// kind, such as the route command).
struct AnswerBody {
  std::uint8_t end_code = 0;
  std::uint8_t str1 = 0;
  std::uint8_t str2 = 0;
  Bytes data;
  bool use_raw = false;
  Bytes raw;
};

// The amplifier's state. Later handlers add parameters, points and modes here.
struct AmpState {
  std::uint8_t str1 = 0;  // bit 2: offline
  std::uint8_t str2 = 0;
  // The system condition record after STR1 and STR2 (answer of row 6, 17 bytes with them):
  // [0] spare, [1] model kind (0 VEL), [2] series code (0x70), [3..5] amplifier model,
  // capacity and option selectors, [6] series flag, [7] motor code, [8..10] motor
  // selectors, [11] motor type, [12] flags, [13..14] spare.
  std::array<std::uint8_t, 15> sys_condition{0x00, 0x00, 0x70, 0x01, 0x02, 0x00, 0x00, 0x01,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::uint8_t route_number = 1;  // given by the route command
  bool interlock = false;
};

enum class ReplyKind { kAnswer, kSilent, kDrop };
struct Reply {
  ReplyKind kind = ReplyKind::kAnswer;
  Bytes bytes;  // the answer (also for kDrop: the line drops halfway through it)
};

class Amplifier {
 public:
  using Handler = std::function<void(AmpState&, const Request&, AnswerBody&)>;

  Amplifier();

  // One exchange: the request bytes as the library passes them on.
  Reply Exchange(const std::uint8_t* request, std::size_t size);

  void SetFault(const Fault& fault);
  Fault CurrentFault() const;

  // The state, read or changed under the amplifier's lock.
  AmpState State() const;
  void UpdateState(const std::function<void(AmpState&)>& change);

  // Every request received, in order (busy re-asks and route commands included).
  std::vector<Bytes> Requests() const;
  std::size_t RequestCount() const;
  void ClearRequests();

  // State, fault, pending busy answers and the request list back to the start.
  void Reset();

  // Handler of a command (0x50-0x53: per memory kind and address high; other
  // commands: per command and mode). Replaces a built-in one.
  void SetHandler(std::uint8_t command, std::uint8_t key1, std::uint8_t key2, Handler handler);

 private:
  using Key = std::array<std::uint8_t, 3>;
  Bytes BuildAnswer(const Request& req);
  Bytes BusyReask(const Request& req);
  bool TakeFault(const Request& req, Fault& applied);
  void InstallHandlers();

  mutable std::mutex mu_;
  AmpState state_;
  Fault fault_;
  int fault_left_ = -1;
  std::map<Key, Handler> handlers_;
  std::map<std::uint8_t, Bytes> pending_;  // busy answers by ticket
  std::uint8_t next_ticket_ = 1;
  std::vector<Bytes> requests_;
};

// The amplifier of this process that the communication library reaches when no
// device is configured.
Amplifier& InProcessAmplifier();

}  // namespace emu
