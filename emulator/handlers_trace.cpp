// The trace requests (command 0x52, memory kind 0x0E). The trace memory and
// its recording belong to the trace work that follows; until then every trace
// read answers zero samples of the asked length, with the echoes that the
// link checks for these rows, and the real-time reads report "no new data".
#include "emulator/handlers.h"

namespace emu {

namespace {

constexpr std::uint8_t kNoNewData = 0x20;  // STR2: bit 13 of the trace status word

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

// Address high 0x19 (rows 102, 106): the trace status word in STR1 and STR2,
// then the samples; the count (answer bytes 20-21) repeats the asked length.
void RealTimeData(AmpState&, const Request& r, AnswerBody& b) {
  b.data.assign(WantedData(r), 0);
  b.str2 |= kNoNewData;
}

}  // namespace

void InstallTraceHandlers(Amplifier& amp) {
  amp.SetHandler(kCmdTrace, 0x0E, 0x00, TraceData0);
  amp.SetHandler(kCmdTrace, 0x0E, 0x05, TraceData5);
  amp.SetHandler(kCmdTrace, 0x0E, 0x14, TraceData14);
  amp.SetHandler(kCmdTrace, 0x0E, 0x15, TraceData14);
  amp.SetHandler(kCmdTrace, 0x0E, 0x19, RealTimeData);
}

}  // namespace emu
