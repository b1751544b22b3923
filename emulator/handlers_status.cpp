// What the amplifier tells about itself: the system condition, inputs and
// outputs, the current alarm and the alarm history, versions and serial
// numbers, the positioning monitor, the monitor values, the IQ area, the
// object dictionary and the bus unit's resource status.
#include <cstring>

#include "emulator/handlers.h"
#include "emulator/signals.h"

namespace emu {

namespace {

// Answers that carry the amplifier's own record, whatever length was asked
// (the link takes the smaller of its ask and the answer's count).
template <typename Container>
void OwnRecord(AnswerBody& b, const Container& record) {
  b.data.assign(record.begin(), record.end());
}

void SysCondition(AmpState& s, const Request& r, AnswerBody& b) { FillFrom(b, WantedData(r), s.sys_condition); }

// Inputs and outputs (row 93, 10 bytes from STR1): 4 input bytes, 4 output
// bytes, by the terminals' assigned functions (signals.h) and the held bits.
void DiDo(AmpState& s, const Request& r, AnswerBody& b) {
  std::uint8_t in[4] = {}, out[4] = {};
  TerminalBytes(s, in, out);
  std::array<std::uint8_t, 8> io{};
  for (std::size_t i = 0; i < 4; ++i) {
    io[i] = static_cast<std::uint8_t>(in[i] | s.di[i]);
    io[4 + i] = s.forced == ForcedMode::kSignal ? s.dout[i] : static_cast<std::uint8_t>(out[i] | s.dout[i]);
  }
  FillFrom(b, WantedData(r), io);
}

// Extended inputs and outputs (row 119, 6 bytes from STR1): e0-e3.
void ExtDiDo(AmpState& s, const Request& r, AnswerBody& b) { FillFrom(b, WantedData(r), s.ext_io); }

// Current alarm (kind 2, address 0/0/0x10, 10 bytes from STR1): byte 2 the alarm
// code, 3 its sub-code's low byte, 4-5 main-circuit hours, 6-7 control-circuit
// hours, 8-9 motor time (bit 15: hours, else seconds), little-endian.
void AlarmStatus(AmpState& s, const Request& r, AnswerBody& b) {
  const std::uint8_t record[8] = {s.alarm,
                                  static_cast<std::uint8_t>(s.alarm_sub_code & 0xFF),
                                  static_cast<std::uint8_t>(s.main_hours & 0xFF),
                                  static_cast<std::uint8_t>(s.main_hours >> 8),
                                  static_cast<std::uint8_t>(s.control_hours & 0xFF),
                                  static_cast<std::uint8_t>(s.control_hours >> 8),
                                  static_cast<std::uint8_t>(s.motor_time & 0xFF),
                                  static_cast<std::uint8_t>(s.motor_time >> 8)};
  b.data.assign(WantedData(r), 0);
  std::memcpy(b.data.data(), record, std::min(b.data.size(), sizeof record));
}

// Alarm history (row 94): address low = BCD entry count, middle = BCD first entry
// (1 the newest); 32 bytes per entry, an entry beyond the history empty.
void AlarmHistory(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  const unsigned count = FromBcd(r.adr_low());
  const unsigned first = FromBcd(r.adr_mid());
  if (count == 0xFF || first == 0xFF) {
    Refuse(b);
    return;
  }
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * sizeof(AlarmEntry);
    const unsigned entry = first + i;  // 1-based
    if (entry < 1 || entry > s.history.size() || at + sizeof(AlarmEntry) > b.data.size()) continue;
    std::memcpy(b.data.data() + at, &s.history[entry - 1], sizeof(AlarmEntry));
  }
}

// ROM number (row 122, 32 bytes from STR1). An older amplifier does not know
// the request: STR1 bit 6.
void RomNo(AmpState& s, const Request&, AnswerBody& b) {
  OwnRecord(b, s.rom_no);
  if (s.rom_no_unsupported) {
    b.str1 |= kStr1SettingError;
    b.data.assign(s.rom_no.size(), 0);
  }
}
void VerAndZNo(AmpState& s, const Request&, AnswerBody& b) { OwnRecord(b, s.ver_zno); }
void OpNo(AmpState& s, const Request&, AnswerBody& b) { OwnRecord(b, s.op_no); }

// Positioning monitor (kind 1, address 0/0/3, 35 bytes from STR1; the second
// layout, 0/0/6, 51 bytes). From STR1: 2 the executing point (BCD, 0 none),
// 3 flags, 4-9 stop position (flag byte and 10 BCD digits), 10-13 speed,
// 14-17 stop timer, 18 M code; feedback position at 20 (second layout 28);
// the second layout has acceleration at 19 and deceleration at 23; the
// execution monitor at 34 (42). The point's fields come from the point the
// run took.
void PlaceMonitor(AmpState& s, const Request& r, AnswerBody& b, bool second_layout) {
  b.data.assign(WantedData(r), 0);
  std::array<std::uint8_t, qli_rec::kPositioningMonitorASize - qli_rec::kAnswerData> rec{};  // from STR1 byte 2
  auto at = [&](std::size_t from_str1) { return rec.data() + (from_str1 - qli_rec::kAnswerData); };
  auto put_bcd10 = [&](std::size_t from_str1, std::int64_t value) {
    at(from_str1)[0] = value < 0 ? 0x01 : 0x00;
    PutBcd10(at(from_str1) + 1, value);
  };
  rec[0] = s.place_point;
  put_bcd10(4, s.stop_position);
  if (s.place_point != 0) {
    const auto& img = s.drive.point_image;
    rec[1] = static_cast<std::uint8_t>(img[0] & 0x3F);
    std::copy_n(img.begin() + 7, 4, at(10));   // speed
    std::copy_n(img.begin() + 11, 4, at(14));  // stop timer
    *at(18) = img[15];                         // M code
    if (second_layout) {
      std::copy_n(img.begin() + 16, 4, at(19));
      std::copy_n(img.begin() + 20, 4, at(23));
    }
    *at(second_layout ? 42 : 34) = 0x01;       // executing
  }
  put_bcd10(second_layout ? 28 : 20, s.position);
  std::copy_n(rec.begin(), std::min(b.data.size(), rec.size()), b.data.begin());
}

// Monitor record (row 95, kind 1, address 0/0/2; data 0 asks for the whole
// record, 109 bytes from STR1): 2 the control-mode code, 3 the sequence mode,
// then the 26 values of monitors 1-26 from byte 5, 32-bit little-endian.
void MonitorRecord(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(std::max<std::size_t>(WantedData(r), 107), 0);
  b.data[0] = s.seq_first;
  b.data[1] = s.seq_mode;
  for (int k = 0; k < 26; ++k) Put32(b.data, 3 + 4 * static_cast<std::size_t>(k), SignalValue(s, MonitorItem(k + 1)));
}

// Monitor values (kind 1, address 0/0/4, 22 bytes from STR1): the request's
// data after the length are four monitor numbers as BCD; the answer repeats
// them in bytes 2-5 and gives their values, 32-bit little-endian, from byte 6.
void MonitorValues(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(std::max<std::size_t>(WantedData(r), 20), 0);
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t number = r.data_at(2 + i);
    b.data[i] = number;
    const unsigned n = FromBcd(number);
    if (n >= 1 && n <= 28) Put32(b.data, 4 + 4 * i, SignalValue(s, MonitorItem(static_cast<int>(n))));
  }
}

// IQ area (kind 2, address 0/0/0x14, 54 bytes from STR1): the amplifier's
// words to the controller from data byte 0, the controller's from byte 24,
// big-endian; the bus status word at bytes 50-51 from STR1. The amplifier
// sends its output word, its alarm code, the feedback position and the
// feedback speed (32-bit pairs, low word first).
void IqArea(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(std::max<std::size_t>(WantedData(r), 52), 0);
  auto word = [&](std::size_t at, std::uint16_t v) {
    b.data[at] = static_cast<std::uint8_t>(v >> 8);
    b.data[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
  };
  const auto position = static_cast<std::uint32_t>(SignalValue(s, kMonFeedbackPosition));
  const auto speed = static_cast<std::uint32_t>(SignalValue(s, kMonSpeedWide));
  word(0, SignalWord(s, 1));
  word(2, s.alarm);
  word(4, static_cast<std::uint16_t>(position));
  word(6, static_cast<std::uint16_t>(position >> 16));
  word(8, static_cast<std::uint16_t>(speed));
  word(10, static_cast<std::uint16_t>(speed >> 16));
  word(48, BusStatusWord(s));
}

// Bus unit requests (commands 0x03 and 0x40): 20 bytes from answer byte 16.
void Resource(AmpState& s, const Request&, AnswerBody& b) {
  b.use_raw = true;
  b.raw.assign(s.resource_status.begin(), s.resource_status.end());
}
void UnitZeros(AmpState&, const Request&, AnswerBody& b) {
  b.use_raw = true;
  b.raw.assign(20, 0);  // layout not given: zeros of the resource record's length
}

}  // namespace

void InstallStatusHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusSysCondition, SysCondition);
  amp.SetHandler(kCmdTrace, qli_req::kKindStatus, qli_req::kStatusIo, DiDo);  // row 93 is a command 0x52 request
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusExtIo, ExtDiDo);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusAlarm, AlarmStatus);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusAlarmHistory, AlarmHistory);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusRomNo, RomNo);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusVersion, VerAndZNo);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusOpNo, OpNo);
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorPositioning,
                 [](AmpState& s, const Request& r, AnswerBody& b) { PlaceMonitor(s, r, b, false); });
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorPositioningA,
                 [](AmpState& s, const Request& r, AnswerBody& b) { PlaceMonitor(s, r, b, true); });
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorRecord, MonitorRecord);
  amp.SetHandler(kCmdRead, qli_req::kKindMonitor, qli_req::kMonitorValues, MonitorValues);
  amp.SetHandler(kCmdRead, qli_req::kKindStatus, qli_req::kStatusIqArea, IqArea);
  amp.SetHandler(kCmdUnit, 0x01, 0, Resource);
  amp.SetHandler(kCmdUnit, 0x00, 0, UnitZeros);
  amp.SetHandler(kCmdModule, 0x00, 0, UnitZeros);
}

}  // namespace emu
