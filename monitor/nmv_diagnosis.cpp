/*
 * Turns the amplifier's raw answers into one diagnosis window's state and texts, then judges that
 * state. The Decode methods fill m_State and the strings; IsSuspect and AdviceIds read m_State
 * alone, so they reflect the last decoded answers. The amplifier type, the interface kind and the
 * chosen operation are not decoded here: the window sets them, and it must do so before
 * DecodeSignals and DecodePositioning, which branch on them. The monitor scales are shared by all
 * windows and must be taken before the first DecodeMonitor.
 */
#include "monitor/nmv_diagnosis.h"

#include <cstdio>

#include "link/core/bcd.h"
#include "platform/fw/resources.h"
#include "resources/mqd9/ids.h"
#include "trace/engine/trace_exports.h"
#include "uikit/uie_montable.h"
#include "uikit/uie_settings.h"

using namespace mqd9;

// The position in this list is the value's place in the monitor answer, so the order must not
// change. Item 0x25 stands at k = 14 and is read from bytes 61 to 64.
const std::uint8_t kDgnNmvMonitorItems[kDgnNmvMonitorItemCount] = {
    0x30, 0x31, 0x12, 0x20, 0x16, 0x13, 0x01, 0x00, 0x02, 0x15, 0x21, 0x22, 0x23,
    0x24, 0x25, 0x26, 0x27, 0x28, 0x1B, 0x1C, 0x18, 0x17, 0x29, 0x2A, 0x2B, 0x2C};

// The index here is also the index into m_strMonitor, which the window binds to the control of the
// same entry. An item must occur in kDgnNmvMonitorItems, or its text is never filled.
const DgnNmvShownItem kDgnNmvShown[kDgnNmvShownCount] = {
    {0x25, IDC_DGN_DC_MAX}, {0x26, IDC_DGN_DC_MIN}, {0x15, IDC_DGN_PULSE_FREQUENCY},
    {0x31, IDC_DGN_COMMAND_SPEED}, {0x27, IDC_DGN_VREF}, {0x28, IDC_DGN_TREF},
    {0x16, IDC_DGN_MOTOR_CURRENT}, {0x01, IDC_DGN_FEEDBACK_POSITION}};

namespace {

// Runs parallel to kDgnNmvMonitorItems. Until DgnNmvTakeScales has run, each factor is 0 and each
// value shows as zero.
DgnNmvScale g_scales[kDgnNmvMonitorItemCount];

// Byte i of the answer, 0 past its end.
std::uint8_t At(std::span<const std::uint8_t> a, std::size_t i) { return i < a.size() ? a[i] : 0; }

// Word w of the signal answer (big-endian from byte 2).
std::uint16_t Word(std::span<const std::uint8_t> a, int w) {
  // Word 0 starts at byte 2, behind the two status bytes; word 8 is bytes 18 and 19.
  const std::size_t at = 2 + 2 * static_cast<std::size_t>(w);
  return static_cast<std::uint16_t>(At(a, at) << 8 | At(a, at + 1));
}

std::string Text(int id) { return fw::LoadString(id); }

// The value with its decimals; a zero shows without a sign.
std::string Number(double value, int decimals) {
  if (value == 0) value = 0;  // -0.0 (a negative value times factor 0) would show "-0"
  std::string text;
  srvUieDoubleToText(value, decimals, text);
  return text;
}

// The signal table: word, mask, by input 1-14 and output 1-5.
struct SignalBit {
  int word;
  std::uint16_t mask;
};
// Entry i belongs to input i + 1 and to inputs[i]. Input 2, for example, is word 2 with mask
// 0x8000, the top bit of byte 6.
constexpr SignalBit kInputBits[14] = {{0, 0x8000}, {2, 0x8000}, {2, 0x2000}, {0, 0x0080}, {0, 0x0040},
                                      {2, 0x4000}, {2, 0x0040}, {5, 0x0004}, {5, 0x0008}, {0, 0x0008},
                                      {0, 0x4000}, {0, 0x2000}, {0, 0x0800}, {0, 0x1000}};
// Output 1 is word 8 with mask 0x4000, which DecodeSignals also takes as the torque limit.
constexpr SignalBit kOutputBits[5] = {{8, 0x4000}, {10, 0x8000}, {10, 0x4000}, {9, 0x0002}, {9, 0x0001}};

}  // namespace

// Each pass starts from a fresh scale, so an item that has left the table falls back to factor 0
// instead of keeping the scale of an earlier set-up.
void DgnNmvTakeScales(const SUieMonTable_Data& table) {
  for (int k = 0; k < kDgnNmvMonitorItemCount; ++k) {
    DgnNmvScale scale;
    char text[32] = {};
    if (srvUieMonItemGet(table, kDgnNmvMonitorItems[k], nullptr, text, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
      // Ends the text by force, so the parser cannot run past the buffer if the item text fills
      // all 32 bytes.
      text[sizeof text - 1] = '\0';
      srvUieScaleParse(text, 0, 0, scale.factor, scale.decimals);
    }
    g_scales[k] = scale;
  }
}

// The default looks the name up at each call, and the member can be replaced by another source
// afterwards.
CDgnNmvDiagnosis::CDgnNmvDiagnosis()
    : m_alarmName([](int n) { return fw::LoadString(IDS_ALARM_NAME_BASE + n); }) {}

std::string CDgnNmvDiagnosis::Led(const std::string& text) { return Text(IDS_DGN_SPACER) + text; }

std::string CDgnNmvDiagnosis::Framed(const std::string& text) {
  const std::string spacer = Text(IDS_DGN_SPACER);
  return spacer + text + spacer;
}

// Clears first, so a repeated set-up gives the same map. Before the first call MakeSeriesText
// returns an empty text for every code.
void CDgnNmvDiagnosis::FillSeriesMap() {
  static constexpr int kPairs[3][2] = {{0x30, IDS_SERIES_VELTA4}, {0x40, IDS_SERIES_VELTA4_NOVA}, {0x70, IDS_SERIES_VELTA9}};
  m_mapSeries.clear();
  for (const auto& p : kPairs) m_mapSeries[p[0]] = Text(p[1]);
}

// For type 0 the interface kind picks among four texts, without the suffix. For types 1 and 2 it
// matters only whether the kind is 0, and the suffix is added.
std::string CDgnNmvDiagnosis::MakeTypeText(int ampType, int ifKind) const {
  switch (ampType) {
    case 0:
      switch (ifKind) {
        case 0: return "ＴＱ";
        case 1: return "ＴＷ";
        case 2: return "ＴＫ";
        default: return "Ｔ";
      }
    case 1: return std::string(ifKind == 0 ? "ＴＢ" : "ＴＤ") + Text(IDS_DGN_TYPE_SUFFIX);
    case 2: return std::string(ifKind == 0 ? "ＴＧ" : "ＴＸ") + Text(IDS_DGN_TYPE_SUFFIX);
    default: return Text(IDS_DGN_OTHER);
  }
}

// Uses find rather than the index operator, which would insert an empty entry for an unknown code
// and could not be used in a const method.
std::string CDgnNmvDiagnosis::MakeSeriesText(int code) const {
  const auto it = m_mapSeries.find(code);
  return it == m_mapSeries.end() ? std::string() : it->second;
}

// Bytes 0 to 3 give the mode texts and codes, byte 4 is passed over, and the item values start at
// byte 5. DecodeOnline takes its bit from this same answer.
void CDgnNmvDiagnosis::DecodeMonitor(std::span<const std::uint8_t> answer) {
  const std::uint8_t head[4] = {At(answer, 0), At(answer, 1), At(answer, 2), At(answer, 3)};
  char state[kTrgTextSize] = {}, mode[kTrgTextSize] = {}, third[kTrgTextSize] = {};
  getSqMonitor2(head, state, mode, third);
  m_strControlMode = state;
  m_strSequenceMode = mode;
  // The codes are signed bytes: 0xFF becomes -1, not 255, in the comparisons of IsSuspect and
  // AdviceIds.
  m_State.controlMode = static_cast<std::int8_t>(head[2]);
  m_State.sequenceMode = static_cast<std::int8_t>(head[3]);
  for (int k = 0; k < kDgnNmvMonitorItemCount; ++k) {
    const std::size_t at = 5 + 4 * static_cast<std::size_t>(k);
    // The bytes are joined as unsigned, since shifting a high byte into the sign bit of an int is
    // to be avoided, and only then read as signed: FE FF FF FF gives -2.
    const auto raw = static_cast<std::int32_t>(static_cast<std::uint32_t>(At(answer, at)) |
                                               static_cast<std::uint32_t>(At(answer, at + 1)) << 8 |
                                               static_cast<std::uint32_t>(At(answer, at + 2)) << 16 |
                                               static_cast<std::uint32_t>(At(answer, at + 3)) << 24);
    const DgnNmvScale& s = g_scales[k];
    // A raw 1500 with factor 0.1 and 1 decimal shows as 150.0.
    m_strMonitorAll[k] = Number(static_cast<double>(raw) * s.factor, s.decimals);
  }
  // Matches by item id, so the order of the form is independent of the order in the answer.
  for (int i = 0; i < kDgnNmvShownCount; ++i)
    for (int k = 0; k < kDgnNmvMonitorItemCount; ++k)
      if (kDgnNmvMonitorItems[k] == kDgnNmvShown[i].item) m_strMonitor[i] = Led(m_strMonitorAll[k]);
}

void CDgnNmvDiagnosis::DecodeOnline(std::span<const std::uint8_t> answer) {
  m_State.offline = (At(answer, 0) & 0x04) ? 1 : 0;
  m_strOnline = Framed(Text(m_State.offline ? IDS_DGN_OFFLINE : IDS_DGN_ONLINE));
}

std::string CDgnNmvDiagnosis::MakeAlarmText(int code) const {
  if (code >= 0 && code <= 0x2F) {
    std::string name = m_alarmName ? m_alarmName(code) : std::string();
    if (name.empty()) name = "??";
    return Framed(name);
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code) & 0xFFu);
  return hex;
}

// The alarm bit and the code are taken independently. The code is kept even when the bit is 0, and
// the checks for code 15 do not look at the bit.
void CDgnNmvDiagnosis::DecodeAlarm(std::span<const std::uint8_t> answer) {
  m_State.alarm = At(answer, 0) & 0x01;
  m_State.alarmCode = At(answer, 2);
  m_strAlarm = MakeAlarmText(m_State.alarmCode);
}

void CDgnNmvDiagnosis::DecodeSignals(std::span<const std::uint8_t> answer) {
  for (int i = 0; i < 14; ++i) m_State.inputs[i] = (Word(answer, kInputBits[i].word) & kInputBits[i].mask) ? 1 : 0;
  // The pulse ratios are no inputs of the bus form; the position command run is one of it alone.
  if (BusForm()) {
    // Indexes 7 and 8 are inputs 8 and 9, and index 9 below is input 10. Clearing them keeps their
    // lamps off whatever the answer's bits say.
    m_State.inputs[7] = m_State.inputs[8] = 0;
  } else {
    m_State.inputs[9] = 0;
  }
  for (int i = 0; i < 5; ++i) m_State.outputs[i] = (Word(answer, kOutputBits[i].word) & kOutputBits[i].mask) ? 1 : 0;
  // The same bit as outputs[0], but kept as the mask value 0x4000 instead of 1, so test it against
  // 0.
  m_State.torqueLimit = Word(answer, 8) & 0x4000;
}

// Takes one big-endian word from bytes 50 and 51. The fields hold masked bits, busOnline being 0
// or 0x2000, so compare them with 0 and never with 1.
void CDgnNmvDiagnosis::DecodeBusStatus(std::span<const std::uint8_t> answer) {
  const int word = At(answer, 50) << 8 | At(answer, 51);
  m_State.busOnline = word & 0x2000;
  m_State.busError = word & 0x0400;
  m_State.toggleError = word & 0x0001;
  m_State.cmdTimeOver = word & 0x0004;
}

void CDgnNmvDiagnosis::DecodePositioning(std::span<const std::uint8_t> answer) {
  const std::uint8_t address = At(answer, 2);
  if (address == 0) return;  // no point in execution: the last one's data stay
  if (address == 0xFF) {
    m_strAddress = "ff";
  } else {
    // The leading zero byte stands where value() below finds the decimals, so the address gets
    // none; the address byte holds the two digits.
    const std::uint8_t bcd[2] = {0x00, address};
    srvPrd_Bcd_to_Str(bcd, 2, m_strAddress);
  }
  const std::uint8_t flags = At(answer, 3);
  // Type 1 leaves the method and step mode texts untouched.
  if (m_State.ampType != 1) {
    m_strMethod = Text((flags & 0x01) ? IDS_MNT2_METHOD_INC : IDS_MNT2_METHOD_ABS);
    // The order decides when several bits are set: flags 0x06 show the cycle end text, not the
    // continue text. With 0x08 alone none of the texts fits and the field is emptied.
    if (flags & 0x04) m_strStepMode = Text(IDS_MNT2_STEP_CYCLE_END);
    else if (flags & 0x02) m_strStepMode = Text(IDS_MNT2_STEP_CONTINUE);
    else if ((flags & 0x0E) == 0) m_strStepMode = Text(IDS_MNT2_STEP_NONE);
    else m_strStepMode.clear();
  }
  // Reads one head byte, whose high half is the number of decimals, and width / 2 bytes of digits.
  // Width 6 takes 4 bytes, width 10 takes 6 and fills the buffer, so a width above 11 would
  // overrun it.
  auto value = [&](std::size_t from, int width) {
    std::uint8_t bcd[6] = {};
    for (int i = 0; i <= width / 2; ++i) bcd[i] = At(answer, from + static_cast<std::size_t>(i));
    double v = 0;
    srvPrd_Bcd_to_Double(bcd, width, v);
    return Number(v, bcd[0] >> 4);
  };
  m_strSpeed = value(10, 6);
  m_strStopPosition = value(4, 10);
}

// Depends on m_State alone and changes nothing, so the window can call it while painting. A
// control without a rule gives 0.
int CDgnNmvDiagnosis::IsSuspect(int control) const {
  const SDgnNmvState_Data& s = m_State;
  const bool bus = BusForm();
  const int cm = s.controlMode, seq = s.sequenceMode, op = s.operation;
  // False only in position control with sequence mode 4; there the pulse and command inputs below
  // are not suspect.
  const bool x = cm != 0 || seq != 4;
  bool on = false;
  switch (control) {
    case IDC_DGN_ALARM: on = s.alarm == 1; break;
    case IDC_DGN_ONLINE:
    case IDC_DGN_WIRE_PC: on = s.offline == 1; break;
    case IDC_DGN_DC_MAX:
    case IDC_DGN_DC_MIN:
    case IDC_DGN_WIRE_POWER: on = seq == 7; break;
    case IDC_DGN_PULSE_FREQUENCY: on = seq == 4 && !bus; break;
    // Sequence mode 4 counts in every control mode, the others only in their own: mode 8 is
    // suspect in position control but not in speed control.
    case IDC_DGN_COMMAND_SPEED:
      on = seq == 4 || (cm == 0 && (seq == 3 || seq == 8 || seq == 9)) || (cm == 1 && seq == 3);
      break;
    case IDC_DGN_VREF:
      on = s.ifKind == 0 && s.ampType >= 0 && s.ampType <= 2 && seq == 3 && (cm == 0 || cm == 1);
      break;
    case IDC_DGN_TREF: on = s.ampType == 0 && s.ifKind == 0 && cm == 2 && seq == 3; break;
    case IDC_DGN_MOTOR_CURRENT: on = s.outputs[0] != 0; break;
    case IDC_DGN_BUS_ONLINE: on = s.ifKind == 1 && s.busOnline == 0; break;
    case IDC_DGN_WIRE_BUS: on = s.ifKind == 1 && (s.busOnline == 0 || s.busError != 0); break;
    case IDC_DGN_BUS_ERROR: on = s.ifKind == 1 && s.busError != 0; break;
    case IDC_DGN_TOGGLE_ERROR: on = s.ifKind == 1 && s.toggleError != 0; break;
    case IDC_DGN_TIME_OVER: on = bus && s.cmdTimeOver != 0; break;
    case IDC_DGN_WIRE_MOTOR: on = s.torqueLimit != 0 || s.alarmCode == 15; break;
    // Input 1 is suspect when it is off, whereas inputs 2 to 7, in the default branch, are suspect
    // when on.
    case IDC_DGN_INPUT1: on = s.inputs[0] == 0; break;
    // Inputs 8 to 14 are judged by the chosen operation and the modes, not by their own state.
    case IDC_DGN_INPUT1 + 7:
    case IDC_DGN_INPUT1 + 8: on = op == 1 && !bus && x; break;
    case IDC_DGN_INPUT1 + 9: on = op == 2 && bus && x; break;
    case IDC_DGN_INPUT1 + 10:
    case IDC_DGN_INPUT1 + 11: on = op == 3 && seq != 3; break;
    case IDC_DGN_INPUT1 + 12: on = op == 4 && (cm != 0 || seq != 9); break;
    case IDC_DGN_INPUT1 + 13:
      on = op == 5 && (s.ampType == 1 || s.ampType == 2 || (s.ampType == 0 && s.ifKind == 0)) && (cm != 0 || seq != 8);
      break;
    default:
      if (control >= IDC_DGN_INPUT1 + 1 && control <= IDC_DGN_INPUT1 + 6) on = s.inputs[control - IDC_DGN_INPUT1] == 1;
      else if (control >= IDC_DGN_OUTPUT1 && control <= IDC_DGN_OUTPUT1 + 4) on = s.outputs[control - IDC_DGN_OUTPUT1] != 0;
      break;
  }
  return on ? 1 : 0;
}

std::vector<int> CDgnNmvDiagnosis::AdviceIds() const {
  const SDgnNmvState_Data& s = m_State;
  const bool bus = BusForm();
  const int cm = s.controlMode, seq = s.sequenceMode, op = s.operation;
  // The operation cannot run at all on this amplifier or in this control mode: that alone.
  if (op == 2 && !bus) return {IDS_DGN_ADVICE_TW_ONLY};
  // The bus checks come before those of the control mode, so a pulse train on the bus form in
  // speed control gives only the bus form's text. Manual operation has no such exit.
  if (bus && op == 5) return {IDS_DGN_ADVICE_NO_AUTO_START};
  if (bus && op == 1) return {IDS_DGN_ADVICE_TW_NO_PULSE};
  if (cm != 0 && op == 1) return {IDS_DGN_ADVICE_PULSE_POSITION_CONTROL};
  if (cm != 0 && op == 2) return {IDS_DGN_ADVICE_COMMAND_POSITION_CONTROL};
  if (cm != 0 && op == 4) return {IDS_DGN_ADVICE_HOMING_POSITION_CONTROL};
  if (cm != 0 && op == 5) return {IDS_DGN_ADVICE_AUTO_START_POSITION_CONTROL};

  // Types 0 to 2 except the bus form; type 0 counts only with interface kind 0.
  const bool general = s.ampType == 1 || s.ampType == 2 || (s.ampType == 0 && s.ifKind == 0);
  const bool ready = cm == 0 && seq == 1;
  // Several rows may hold at once, and the row order is the order of the advice. Type 2 in
  // position control with sequence mode 1 and operation 5 gets the signal sequence text, then the
  // two automatic start texts, if no other row holds.
  const struct {
    bool when;
    int text;
  } steps[] = {
      {s.alarm == 1, IDS_DGN_ADVICE_ALARM},
      {seq == 7, IDS_DGN_ADVICE_MAIN_POWER_LOW},
      {s.offline == 1, IDS_DGN_ADVICE_TEST_MODE},
      {s.ifKind == 1 && (s.busOnline == 0 || s.busError != 0), IDS_DGN_ADVICE_BUS_NOT_ESTABLISHED},
      {s.ifKind == 1 && s.toggleError != 0, IDS_DGN_ADVICE_BUS_APPLICATION},
      {bus && s.cmdTimeOver != 0, IDS_DGN_ADVICE_COMMAND_DELAY},
      {seq == 0, IDS_DGN_ADVICE_BLINKING_SIGNAL},
      {seq == 1, IDS_DGN_ADVICE_BLINKING_SIGNAL_SEQUENCE},
      {bus && ready && op == 2, IDS_DGN_ADVICE_COMMAND_ON_EDGE},
      {ready && op == 3, IDS_DGN_ADVICE_MANUAL_ON_EDGE},
      {ready && op == 4, IDS_DGN_ADVICE_HOMING_ON_EDGE},
      {general && ready && op == 5, IDS_DGN_ADVICE_AUTO_START_ON_EDGE},
      {s.ampType == 2 && ready && op == 5, IDS_DGN_ADVICE_AUTO_START_ADDRESS},
      {s.ampType == 0 && s.ifKind == 0 && ready && op == 5, IDS_DGN_ADVICE_POSITIONING_MODE},
      {seq == 4 && !bus, IDS_DGN_ADVICE_PULSE_FREQUENCY},
      {bus && seq == 4, IDS_DGN_ADVICE_COMMAND_CHANGE},
      {cm == 0 && seq == 3, IDS_DGN_ADVICE_SPEED_COMMAND_POSITION_MODE},
      {cm == 0 && seq == 9, IDS_DGN_ADVICE_HOMING_SPEED},
      {cm == 0 && seq == 8, IDS_DGN_ADVICE_POSITIONING_SPEED},
      {cm == 1 && seq == 3, IDS_DGN_ADVICE_SPEED_COMMAND_SPEED_MODE},
      {cm == 2 && seq == 3, IDS_DGN_ADVICE_TORQUE_COMMAND},
      {(cm == 0 || cm == 1) && (seq == 5 || seq == 6), IDS_DGN_ADVICE_OVERTRAVEL},
      {bus && cm == 0 && (seq == 5 || seq == 6) && op == 2, IDS_DGN_ADVICE_COMMAND_FROM_OVERTRAVEL},
      {s.torqueLimit != 0, IDS_DGN_ADVICE_TORQUE_LIMIT},
      {s.alarmCode == 15, IDS_DGN_ADVICE_WIRING},
  };
  std::vector<int> ids;
  for (const auto& step : steps)
    if (step.when) ids.push_back(step.text);
  return ids;
}

void CDgnNmvDiagnosis::BuildAdvice() {
  m_strAdvice.clear();
  const std::string separator = Text(IDS_DGN_ADVICE_SEPARATOR);
  // When no step matches, the advice stays empty.
  for (int id : AdviceIds()) m_strAdvice += Text(id) + separator;
}
