#pragma once
// The built-in handlers of the emulated amplifier, one installer per family,
// and the small helpers they share. Each family lives in its own file:
//   handlers_modes.cpp      the mode commands (memory kind 8), forced outputs (0x0D),
//                           the status, sequence-mode and operation-state reads
//   handlers_status.cpp     system condition, inputs and outputs, alarms and their
//                           history, versions, positioning monitor, resource status
//   handlers_memory.cpp     RAM and EEPROM by physical address, program blocks
//   handlers_safety.cpp     the safety relay (memory kind 0x28)
//   handlers_trace.cpp      the trace rows' answers (command 0x52)
//   handlers_link.cpp       route command and interlock
//   points.cpp              the positioning points (memory kind 7, points.h)
//   handlers_params.cpp     the parameter memory by number (handlers_params.h)
//   handlers_monitor.cpp    what monitor 2 reads beyond those: the life forecast
//                           (read-only life hours among the parameters), the
//                           automatic damping's learning, the alarm reset
//   handlers_trial.cpp      the test-run dialogs' one-shot commands: cancel, offset
//                           adjustment, Z-phase set, teaching
//   handlers_sana.cpp       the servo analysis's excitation and its blocks (0x52 kind 0x0E)
//   handlers_object.cpp     the object dictionary (memory kinds 0x29 and 0x2A, objects.h)
//   handlers_easy.cpp       the easy mode's runs and status blocks, the older run
//                           parameters of memory kind 3 (easy_run.h)
//   handlers_fine_tune.cpp  the fine-tuning excitation, its blocks and pattern runs (0x52 kind 0x0E)
// InstallAllHandlers installs them in this order: a later family wraps some
// handlers of an earlier one.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "emulator/amplifier.h"
#include "platform/qli/qli_records.h"
#include "platform/qli/qli_requests.h"

namespace emu {

// The commands, by the names the link sends them by; the memory kinds and
// addresses go by theirs (qli_req::), from the same header.
using qli_req::kCmdMemRead;
using qli_req::kCmdMemWrite;
using qli_req::kCmdModule;
using qli_req::kCmdProgram;
using qli_req::kCmdRead;
using qli_req::kCmdReask;
using qli_req::kCmdRoute;
using qli_req::kCmdSampling;
using qli_req::kCmdTrace;
using qli_req::kCmdUnit;
using qli_req::kCmdWrite;

// End code of a request the amplifier does not take (one of the refused codes).
constexpr std::uint8_t kEndNotTaken = 0x50;

void InstallModeHandlers(Amplifier& amp);
void InstallStatusHandlers(Amplifier& amp);
void InstallMemoryHandlers(Amplifier& amp);
void InstallSafetyHandlers(Amplifier& amp);
void InstallTraceHandlers(Amplifier& amp);
void InstallLinkHandlers(Amplifier& amp);
void InstallParamHandlers(Amplifier& amp);
void InstallMonitorHandlers(Amplifier& amp);  // after the parameters' (it wraps some)
void InstallTrialHandlers(Amplifier& amp);
void InstallSanaHandlers(Amplifier& amp);
void InstallObjectHandlers(Amplifier& amp);
void InstallEasyHandlers(Amplifier& amp);
void InstallFineTuneHandlers(Amplifier& amp);  // last: it wraps the system condition and a parameter read
inline void InstallAllHandlers(Amplifier& amp) {
  InstallModeHandlers(amp);
  InstallStatusHandlers(amp);
  InstallMemoryHandlers(amp);
  InstallSafetyHandlers(amp);
  InstallTraceHandlers(amp);
  InstallLinkHandlers(amp);
  InstallPointHandlers(amp);
  InstallParamHandlers(amp);
  InstallMonitorHandlers(amp);
  InstallTrialHandlers(amp);
  InstallSanaHandlers(amp);
  InstallObjectHandlers(amp);
  InstallEasyHandlers(amp);
  InstallFineTuneHandlers(amp);
}

// The answer data length a read asks for: the bytes wanted from STR1 on (the
// request's first 16-bit value), less STR1 and STR2.
inline std::size_t WantedData(const Request& r) {
  const std::size_t wanted = r.data_size() >= 2 ? r.data_u16() : 0;
  return wanted > 2 ? wanted - 2 : 0;
}

// Answer data of `wanted` bytes (zero-filled) that begins with `record`.
template <typename Container>
void FillFrom(AnswerBody& b, std::size_t wanted, const Container& record) {
  b.data.assign(wanted, 0);
  std::copy_n(record.begin(), std::min(wanted, static_cast<std::size_t>(record.size())), b.data.begin());
}

inline void Put16(Bytes& b, std::size_t at, std::size_t value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline void Put32(Bytes& b, std::size_t at, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Packed BCD of 0-99 and back (0xFF for a byte that is no BCD).
inline std::uint8_t ToBcd(unsigned v) { return static_cast<std::uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
inline unsigned FromBcd(std::uint8_t b) {
  if ((b >> 4) > 9 || (b & 0x0F) > 9) return 0xFF;
  return (b >> 4) * 10u + (b & 0x0Fu);
}

// A 10-digit BCD value of 5 bytes (sign in bit 0 of a leading flag byte when `flag`).
void PutBcd10(std::uint8_t* out, std::int64_t value);

// Refuses a request the amplifier cannot carry out in its state: STR1 bit 6.
inline void Refuse(AnswerBody& b) { b.str1 |= kStr1SettingError; }

}  // namespace emu
