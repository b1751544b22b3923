#pragma once
// The requests the servo analysis and the fine tuning send by their own bytes
// (platform/qli/qli_requests.h names them): the one record of a script's
// request, the six requests both scripts send, what both read in the answers,
// and the runner every such request goes through.
//
// Threads: a runner belongs to the worker that made it, inside one link use.
#include <cstdint>

#include "link/amplifier/session.h"
#include "link/core/generic_access.h"  // the request bytes by name
#include "link/core/status.h"

namespace analysis_script {

// One request: command, mode, memory kind, address low, middle and high, the
// length of its data and of its answer (from STR1 on; 0 gives the STR word).
struct Request {
  std::uint8_t command, mode, kind, low, mid, high;
  int data, answer;
  friend constexpr bool operator==(const Request&, const Request&) = default;
};

// Every answer lands in a buffer of this many bytes, zeroed before its request.
inline constexpr int kAnswerBytes = 128;
// The answer of a request that answers STR1 and STR2 alone (a mode command, a
// start), and the sequence mode's.
inline constexpr int kStrAnswer = 2, kSequenceModeAnswer = 5;
// The address middle byte of the excitations' requests: a start or a stop, a read.
inline constexpr std::uint8_t kExciteCommand = 0x01, kExciteRead = 0x00;

inline constexpr Request kSysCondition{qli_req::kCmdRead, 0, qli_req::kKindStatus, 0, 0,
                                       qli_req::kStatusSysCondition, 0, PrdSysCondition::kSize};
inline constexpr Request kOffline{qli_req::kCmdWrite, 0, qli_req::kKindMode, 0, qli_req::kSwitchOff,
                                  qli_req::kModeOnline, 0, kStrAnswer};
inline constexpr Request kServoOn{qli_req::kCmdWrite, 0, qli_req::kKindMode, 0, qli_req::kSwitchOn,
                                  qli_req::kModeServo, 0, kStrAnswer};
inline constexpr Request kSequenceMode{qli_req::kCmdRead, 0, qli_req::kKindStatus, 0, 0,
                                       qli_req::kStatusSeqMode, 0, kSequenceModeAnswer};
inline constexpr Request kServoOff{qli_req::kCmdWrite, 0, qli_req::kKindMode, 0, qli_req::kSwitchOff,
                                   qli_req::kModeServo, 0, kStrAnswer};
inline constexpr Request kOnline{qli_req::kCmdWrite, 0, qli_req::kKindMode, 0, qli_req::kSwitchOn,
                                 qli_req::kModeOnline, 0, kStrAnswer};

// ---- What the answers tell (byte 0 is STR1) ---------------------------------------------

inline bool Alarm(const std::uint8_t* answer) { return answer[0] & 0x01; }
// The offline's answer: the amplifier is offline.
inline bool IsOffline(const std::uint8_t* answer) { return answer[0] & 0x04; }
// A start's answer: its settings refused; a finished block's or run's: its data are faulty.
inline bool SettingError(const std::uint8_t* answer) { return answer[0] & 0x40; }
// The sequence mode's answer: the servo is on (sequence mode 1 or 4).
inline bool ServoIsOn(const std::uint8_t* answer) { return answer[3] == 1 || answer[3] == 4; }
// Byte 1, bit 7: an excitation's block or status is done, the system
// condition's amplifier ready; with bit 6 as well a block or a run has failed.
inline bool Done(const std::uint8_t* answer) { return answer[1] & 0x80; }
inline bool DoneFailed(const std::uint8_t* answer) { return (answer[1] & 0xC0) == 0xC0; }
inline bool DoneGood(const std::uint8_t* answer) { return (answer[1] & 0xC0) == 0x80; }
// The system condition's answer, decoded.
PrdSysCondition Condition(const std::uint8_t* answer);

// ---- The runner ---------------------------------------------------------------------------

class Runner {
 public:
  explicit Runner(int station) : station_(station) {}

  // Sends `r` with `data` (r.data bytes) and takes `answer_length` bytes of
  // its answer into `answer` (kAnswerBytes, zeroed first): the link's status.
  OncStatus Send(const Request& r, const std::uint8_t* data, int answer_length, std::uint8_t* answer);
  OncStatus Send(const Request& r, const std::uint8_t* data, std::uint8_t* answer) {
    return Send(r, data, r.answer, answer);
  }
  // Whether offline has been asked for: from then on the amplifier may be
  // offline and servo on.
  bool Switched() const { return switched_; }
  // Servo off, then online whatever the servo off gave: the status of the
  // first of them the line lost, else 0.
  OncStatus SendEnding();
  // After a failed exchange: the ending once more when the amplifier may have
  // been switched, whatever it answers.
  void EndAfterFailure();

 private:
  int station_;
  bool switched_ = false;
};

}  // namespace analysis_script
