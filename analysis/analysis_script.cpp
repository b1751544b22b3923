// The analyses' runner (analysis/analysis_script.h).
#include "analysis/analysis_script.h"

#include <cstring>


namespace analysis_script {

PrdSysCondition Condition(const std::uint8_t* answer) {
  std::uint8_t bytes[PrdSysCondition::kSize];
  std::memcpy(bytes, answer, sizeof bytes);
  return PrdSysCondition::Decode(bytes);
}

OncStatus Runner::Send(const Request& r, const std::uint8_t* data, int answer_length, std::uint8_t* answer) {
  // Set before the exchange, so a lost answer still leaves the ending due.
  if (r == kOffline) switched_ = true;
  // Clears all 128 bytes whatever answer_length is, so a shorter buffer would be overrun.
  std::memset(answer, 0, kAnswerBytes);
  return srvPrd_Onc_General_Acs(station_, r.command, r.mode, r.kind, r.low, r.mid, r.high, r.data, data,
                                answer_length, answer);
}

OncStatus Runner::SendEnding() {
  std::uint8_t answer[kAnswerBytes];
  OncStatus lost = 0;
  for (const Request& r : {kServoOff, kOnline}) {
    const OncStatus status = Send(r, nullptr, answer);
    // Keeps the first nonzero status: 5 then 7 gives 5, 0 then 7 gives 7.
    if (status != 0 && lost == 0) lost = status;
  }
  return lost;
}

void Runner::EndAfterFailure() {
  // switched_ is never cleared, so this repeats an ending already sent.
  if (switched_) SendEnding();
}

}  // namespace analysis_script
