// The one-shot commands of the test-run dialogs (memory kind 8, the value in
// the address middle): cancelling a positioning run or a homing (code 0x07),
// the automatic offset adjustment (0x24), which answers only after it has
// worked for AmpState::auto_offset_answer_us, the Z-phase position set (0x32),
// which the amplifier refuses until its encoder has seen the Z phase, and
// teaching (0x38), which stores the feedback position into a point.
#include <cmath>

#include "emulator/handlers.h"
#include "emulator/handlers_params.h"

namespace emu {

namespace {

constexpr std::uint8_t kCancel = 0x07, kAutoOffset = 0x24, kZPhase = 0x32, kTeach = 0x38;

// The write prohibition PA2_74: 1 refuses what writes the amplifier's memory.
bool WriteProhibited(AmpState& s) { return ParamValue(s, ParamNo(2, 74)).value_or(0) == 1; }

// STR1 of the answer shows the state after the command, with the refusal bits.
void Finish(AmpState& s, AnswerBody& b) {
  Derive(s);
  b.str1 = static_cast<std::uint8_t>(s.str1 | (b.str1 & (kStr1SettingError | kStr1Error)));
  b.str2 = s.str2;
}

void Cancel(AmpState& s, const Request&, AnswerBody& b) {
  if (s.drive.run == Run::kPoint || s.drive.run == Run::kHoming) StopRun(s);
  Finish(s, b);
}

void AutoOffset(AmpState& s, const Request&, AnswerBody& b) {
  ++s.auto_offsets;
  b.delay_us = s.auto_offset_answer_us;
  Finish(s, b);
}

// Refused (STR1 bit 7) until the Z phase has passed the encoder, and while
// the parameters may not be written.
void ZPhase(AmpState& s, const Request&, AnswerBody& b) {
  if (!s.drive.z_seen || WriteProhibited(s)) {
    b.str1 |= kStr1Error;
  } else {
    ++s.z_phase_sets;
  }
  Finish(s, b);
}

// The point (BCD) of the layout the station runs takes the feedback position
// as an absolute position; a point outside the table is refused. The data
// byte tells whether the amplifier has the function.
void Teach(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(1, s.teach_supported ? 1 : 0);
  if (!s.teach_supported) {
    Finish(s, b);
    return;
  }
  const unsigned point = FromBcd(r.adr_mid());
  const bool second = s.SecondLayout();
  const unsigned points = second ? kPoints2 : kPoints1;
  if (point < 1 || point > points) {
    Refuse(b);
    Finish(s, b);
    return;
  }
  std::uint8_t* img = second ? s.points.second[point - 1].data() : s.points.first[point - 1].data();
  img[0] &= static_cast<std::uint8_t>(~(kPointNotSet | 0x01));  // set, absolute
  const std::int64_t position = s.position;
  img[1] = static_cast<std::uint8_t>((img[1] & 0xF0) | (position < 0 ? 0x01 : 0x00));
  PutBcd10(img + 2, position);
  s.taught_point = r.adr_mid();
  Finish(s, b);
}

}  // namespace

void InstallTrialHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdWrite, qli_req::kKindMode, kCancel, Cancel);
  amp.SetHandler(kCmdWrite, qli_req::kKindMode, kAutoOffset, AutoOffset);
  amp.SetHandler(kCmdWrite, qli_req::kKindMode, kZPhase, ZPhase);
  amp.SetHandler(kCmdWrite, qli_req::kKindMode, kTeach, Teach);
}

}  // namespace emu
