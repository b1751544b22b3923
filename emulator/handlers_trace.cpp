// The trace requests (command 0x52, memory kind 0x0E, and the trace parameter
// block of memory kind 0x0F): switching, arming and stopping the recorder
// (emulator/trace_recorder.h), its parameter block, and the data reads.
// The older trace reads answer zero samples of the asked length, with the
// echoes that the link checks for these rows.
#include "emulator/handlers.h"
#include "emulator/trace_recorder.h"

namespace emu {

namespace {

constexpr std::uint8_t kNoNewData = 0x20;  // STR2: bit 13 of the trace status word
constexpr std::uint8_t kDataLost = 0x10;   // STR1: bit 4, samples were lost before this block
constexpr std::uint8_t kStoredTrace = 0x10;  // STR2 of the parameter read: a trace is held
constexpr std::uint8_t kHistBusy = 0x80;     // STR1 of the historical read
constexpr std::uint8_t kHistLast = 0x20;     // STR2: the last block
constexpr std::uint8_t kHistTriggered = 0x10;

std::array<std::uint8_t, 4> Echo(const Request& r) { return {r.mem_kind(), r.adr_low(), r.adr_mid(), r.adr_high()}; }

// Address high 0 (row 61): answer byte 16 repeats the request's data byte 6.
void TraceData0(AmpState&, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  auto e = Echo(r);
  e[0] = r.data_at(6);
  b.echo = e;
}

// Address high 5 (row 68): answer byte 16 repeats the request's 16-bit value.
void TraceData5(AmpState&, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  auto e = Echo(r);
  e[0] = static_cast<std::uint8_t>(r.data_u16());
  b.echo = e;
}

// Address high 0x14 and 0x15 (rows 90, 91): answer bytes 16-17 repeat it.
void TraceData14(AmpState&, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  auto e = Echo(r);
  e[0] = static_cast<std::uint8_t>(r.data_u16() & 0xFF);
  e[1] = static_cast<std::uint8_t>(r.data_u16() >> 8);
  b.echo = e;
}

// Address high 3 (rows 64 stop, 65 start) and 4 (rows 66 historical, 67
// real-time): the address middle byte tells which.
void TraceControl(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  if (r.adr_high() == qli_req::kTraceRun) {
    if (r.adr_mid() == qli_req::kSwitchOn) {
      TraceArm(s);
    } else {
      TraceStop(s);
    }
  } else {
    TraceSwitch(s, r.adr_mid() == qli_req::kSwitchOn);
  }
}

// Address high 0x19 (rows 102, 106): the trace status word in STR1 and STR2,
// the number of samples, then the samples; "no new data" until a block is ready.
void RealTimeData(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  b.str1 &= static_cast<std::uint8_t>(~kDataLost);
  TraceRecorder& t = s.trace;
  const std::size_t n = r.data_at(2);  // the block's samples (rows 102 and 106 send them after the length)
  if (!t.realtime || !t.armed || n == 0 || t.stream.size() < n || 2 + n * 12 > b.data.size()) {
    b.str2 |= kNoNewData;
    return;
  }
  if (t.lost) b.str1 |= kDataLost;
  t.lost = false;
  Put16(b.data, 0, n);
  for (std::size_t i = 0; i < n; ++i) {
    const TraceSample v = t.stream.front();
    t.stream.pop_front();
    for (std::size_t c = 0; c < v.size(); ++c) Put16(b.data, 2 + i * 12 + c * 2, static_cast<std::uint16_t>(v[c]));
  }
}

// Address high 0x20 (row 103): a block of the historical trace. Request data:
// the bytes wanted, the block's samples, the first sample (16 bits).
void HistoricalData(AmpState& s, const Request& r, AnswerBody& b) {
  if (FineTunePatternTraceRead(s, r, b)) return;  // a pattern run's trace of fine tuning
  b.data.assign(WantedData(r), 0);
  const TraceRecorder& t = s.trace;
  b.str1 = static_cast<std::uint8_t>((b.str1 & 0x1F) | t.failure_flags);
  if (!t.realtime && (t.waiting || t.post_left >= 0)) {
    b.str1 |= kHistBusy;
    return;
  }
  if (!t.stored || b.data.size() < 6) return;
  const std::size_t samples = r.data_at(2);
  const std::size_t first = static_cast<std::size_t>(r.data_at(3) | (r.data_at(4) << 8));
  const std::size_t count = t.trace.size();
  Put16(b.data, 1, count);
  if (t.triggered) b.str2 |= kHistTriggered;
  if (first + samples >= count) b.str2 |= kHistLast;
  if (first >= count) return;
  const std::size_t n = std::min({samples, count - first, (b.data.size() - 6) / 12});
  b.data[0] = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < 6; ++c)
      Put16(b.data, 6 + i * 12 + c * 2, static_cast<std::uint16_t>(t.trace[first + i][c]));
}

// Memory kind 0x0F address high 2 (row 104): a third status byte, then the
// block as received with words 11 and 12 high byte first.
void ReadBlock(AmpState& s, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  auto block = s.trace.block;
  for (std::size_t w = 0; 2 * w + 1 < block.size(); ++w)
    if (qli_rec::TraceReadHighFirst(static_cast<int>(w))) std::swap(block[2 * w], block[2 * w + 1]);
  constexpr std::size_t at = qli_rec::kTraceBlockInAnswer - qli_rec::kAnswerData;
  for (std::size_t i = 0; i < block.size() && i + at < b.data.size(); ++i) b.data[i + at] = block[i];
  if (s.trace.stored) b.str2 |= kStoredTrace;
}

// Memory kind 0x0F address high 3 (row 105): the 16-bit count, then the bytes.
void WriteBlock(AmpState& s, const Request& r, AnswerBody& b) {
  const std::size_t count = std::min<std::size_t>(r.data_u16(), r.data_size() >= 2 ? r.data_size() - 2 : 0);
  TraceBlock(s, r.data() + 2, count);
}

}  // namespace

void InstallTraceHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceRealTimeData, TraceData0);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, qli_req::kTraceRun, TraceControl);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, 0x04, TraceControl);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, 0x05, TraceData5);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, 0x14, TraceData14);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, 0x15, TraceData14);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, 0x19, RealTimeData);
  amp.SetHandler(kCmdTrace, qli_req::kKindTrace, 0x20, HistoricalData);
  amp.SetHandler(kCmdRead, qli_req::kKindTraceParams, 0x02, ReadBlock);
  amp.SetHandler(kCmdWrite, qli_req::kKindTraceParams, 0x03, WriteBlock);
}

}  // namespace emu
