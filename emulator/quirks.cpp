/*
 * Turns a comma-separated list of quirks into a Quirks value and applies such a value to a
 * station. Parsing touches no station and is all or nothing: one bad item rejects the entire text.
 * Applying replaces the behaviour switches, patches the system condition and the control-mode
 * parameter, and calls Derive last.
 */
#include "emulator/quirks.h"

#include <charconv>

#include "emulator/drive.h"
#include "emulator/handlers_params.h"

namespace emu {

// ParseOne does not read this text, so a new quirk has to be added in both places.
const char* const kQuirkHelp =
    "  foreign-model        answer the system condition of a series the tool does not serve\n"
    "  model-kind=N         model kind N (system-condition byte 3: 0 VEL, 1 ROR, 2 LIN)\n"
    "  amp-kind=N           amplifier kind N (system-condition byte 13: 0 general, 1 bus, 2, 3)\n"
    "  control-mode=N       control mode N (PA1_01: 0 position ... 7 positioning)\n"
    "  first-layout         report the first positioning layout (option byte bit 2)\n"
    "  io-option            fit the I/O option: its terminals (option byte bit 0)\n"
    "  offline-ignored      answer the offline switch but stay online\n"
    "  online-ignored       answer the online switch but stay offline\n"
    "  servo-on-ignored     answer servo on but keep the servo off\n"
    "  easy-refused         refuse the easy mode (STR1 bit 7)\n"
    "  sequence-byte=N      show N as the first sequence-mode byte (a sequence that runs)\n"
    "  init-fails           end every initialisation with the failure bit (STR1 bit 4)\n"
    "  init-endless         never end an initialisation\n";

namespace {

// The entire text must be a number from 0 to max: an empty text, "7x" and "-1" all fail. `out` may
// be overwritten even then.
bool Number(std::string_view text, int max, int& out) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && out >= 0 && out <= max;
}

bool ParseOne(std::string_view item, Quirks& q) {
  const auto eq = item.find('=');
  const std::string_view name = item.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
  // Tells "io-option" from "io-option=", whose value is empty as well.
  const bool has_value = eq != std::string_view::npos;
  int n = 0;
  if (name == "model-kind" && has_value && Number(value, 255, n)) {
    q.model_kind = static_cast<std::uint8_t>(n);
  } else if (name == "amp-kind" && has_value && Number(value, 255, n)) {
    q.amp_kind = static_cast<std::uint8_t>(n);
  } else if (name == "control-mode" && has_value && Number(value, 7, n)) {
    q.control_mode = n;
  } else if (name == "sequence-byte" && has_value && Number(value, 255, n)) {
    q.behaviour.sequence_byte = n;
  } else if (has_value) {
    // Ends here for an unknown name with a value, a number out of range, and a plain switch given
    // a value. Without this branch "io-option=1" would pass as "io-option".
    return false;
  } else if (name == "foreign-model") {
    q.foreign_model = true;
  } else if (name == "first-layout") {
    q.first_layout = true;
  } else if (name == "io-option") {
    q.io_option = true;
  } else if (name == "offline-ignored") {
    q.behaviour.offline_ignored = true;
  } else if (name == "online-ignored") {
    q.behaviour.online_ignored = true;
  } else if (name == "servo-on-ignored") {
    q.behaviour.servo_on_ignored = true;
  } else if (name == "easy-refused") {
    q.behaviour.easy_refused = true;
  } else if (name == "init-fails") {
    q.behaviour.init = InitOutcome::kFails;
  } else if (name == "init-endless") {
    // Shares its field with init-fails, so the later of the two in the list wins.
    q.behaviour.init = InitOutcome::kEndless;
  } else {
    // Also reached by a numeric quirk without its value, such as "model-kind", and by an empty
    // item.
    return false;
  }
  return true;
}

}  // namespace

std::optional<Quirks> ParseQuirks(std::string_view text) {
  Quirks q;
  while (true) {
    const auto comma = text.find(',');
    // An empty text, a doubled comma and a trailing comma each yield an empty item, which is
    // refused.
    if (!ParseOne(text.substr(0, comma), q)) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return q;
}

void ApplyQuirks(AmpState& s, const Quirks& q) {
  // Replaces all the switches, while the condition bytes below change only for quirks that are
  // set; applying a default Quirks therefore does not undo an earlier foreign model.
  s.quirks = q.behaviour;
  if (q.foreign_model) {
    s.ConditionByte(qli_rec::kCondSeries) = 0x30;
    s.ConditionByte(qli_rec::kCondSeriesFlag) = 0x00;
  }
  // Tests whether a kind was given, not its value, so kind 0 is written too.
  if (q.model_kind) s.ConditionByte(qli_rec::kCondModelKind) = *q.model_kind;
  if (q.amp_kind) s.ConditionByte(qli_rec::kCondAmpKind) = *q.amp_kind;
  // Or-ed in, so the other option bits stay and both options can be set together.
  if (q.io_option) s.ConditionByte(qli_rec::kCondOptionBits) |= qli_rec::kOptionIo;
  if (q.first_layout) s.ConditionByte(qli_rec::kCondOptionBits) |= qli_rec::kOptionFirstLayout;
  if (q.control_mode) SetParamValue(s, ParamNo(1, 1), *q.control_mode);
  // Comes last, when the condition bytes and the parameter hold their new values.
  Derive(s);
}

}  // namespace emu
