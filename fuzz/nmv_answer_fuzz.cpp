// The no-move diagnosis' decoders of the amplifier's answers: the input is
// split at its first byte into the six answers as the poll hands them over
// (each of its own length, possibly short), and each goes through its
// decoder. What must hold: no decoder reads beyond its answer; every signal
// state is 0 or 1 and every bus and torque-limit field holds its own bit at
// most; the alarm text is framed for codes below 48 and plain hexadecimal
// from 48; an address of 0 leaves the positioning texts as they were; the
// suspect rule answers 0 or 1 for every control; the advice is made of whole
// texts, each followed by the separator.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "monitor/nmv_diagnosis.h"
#include "platform/fw/resources.h"
#include "platform/win/module.h"
#include "resources/mqd9/ids.h"
#include "uikit/uie_montable.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Init() {
  fuzz::InstallProgramFolder();
  fw::AfxSetResourceHandle(win::LoadModule(fuzz::ProgramPath("RSC/mqd90411.DLL")));
  static SUieMonTable_Data table;
  const std::string text = fuzz::ReadFile(fuzz::ProgramPath("RSC/V9_LTRSPRM0411.MNT"));
  srvUieMonTableParse(text.c_str(), table);
  DgnNmvTakeScales(table);
}

// The next `n` bytes of the input, fewer at its end (an answer on the heap of
// its own length, so that a read beyond it is seen).
Bytes Take(std::string_view& in, std::size_t n) {
  const std::size_t k = std::min(n, in.size());
  Bytes b(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(k));
  in.remove_prefix(k);
  return b;
}

int Run(std::string_view input) {
  CDgnNmvDiagnosis d;
  d.FillSeriesMap();
  if (!input.empty()) {
    const auto head = static_cast<std::uint8_t>(input[0]);
    input.remove_prefix(1);
    d.m_State.ampType = head & 0x03;
    d.m_State.ifKind = (head >> 2) & 0x03;
    d.m_State.operation = 1 + (head >> 4) % 5;
  }
  const std::string type = d.MakeTypeText(d.m_State.ampType, d.m_State.ifKind);
  V9_FUZZ_CHECK(!type.empty(), "no type text");

  const Bytes monitor = Take(input, kDgnNmvMonitorSize);
  d.DecodeMonitor(monitor);
  d.DecodeOnline(monitor);
  V9_FUZZ_CHECK(d.m_State.offline == 0 || d.m_State.offline == 1, "offline is no flag");
  V9_FUZZ_CHECK(d.m_State.controlMode >= -128 && d.m_State.controlMode <= 127, "control mode beyond its byte");
  for (const std::string& m : d.m_strMonitor)
    V9_FUZZ_CHECK(m.rfind(CDgnNmvDiagnosis::Led(""), 0) == 0, "a monitor value not in the led form");

  const Bytes alarm = Take(input, kDgnNmvAlarmSize);
  d.DecodeAlarm(alarm);
  V9_FUZZ_CHECK(d.m_State.alarmCode >= 0 && d.m_State.alarmCode <= 255, "alarm code beyond its byte");
  if (d.m_State.alarmCode < 48) {
    const std::string spacer = CDgnNmvDiagnosis::Led("");
    V9_FUZZ_CHECK(d.m_strAlarm.size() > 2 * spacer.size() && d.m_strAlarm.rfind(spacer, 0) == 0,
                  "a named alarm not framed");
  } else {
    V9_FUZZ_CHECK(d.m_strAlarm.rfind("0x", 0) == 0 && d.m_strAlarm.size() <= 4, "a coded alarm not in hexadecimal");
  }

  d.DecodeSignals(Take(input, kDgnNmvSignalsSize));
  for (std::int32_t s : d.m_State.inputs) V9_FUZZ_CHECK(s == 0 || s == 1, "an input state is no flag");
  for (std::int32_t s : d.m_State.outputs) V9_FUZZ_CHECK(s == 0 || s == 1, "an output state is no flag");
  V9_FUZZ_CHECK((d.m_State.torqueLimit & ~0x4000) == 0, "torque limit beyond its bit");
  if (d.BusForm()) V9_FUZZ_CHECK(d.m_State.inputs[7] == 0 && d.m_State.inputs[8] == 0, "pulse ratios on the bus form");
  else V9_FUZZ_CHECK(d.m_State.inputs[9] == 0, "position command run off the bus form");

  d.DecodeBusStatus(Take(input, kDgnNmvBusStatusSize));
  V9_FUZZ_CHECK((d.m_State.busOnline & ~0x2000) == 0 && (d.m_State.busError & ~0x0400) == 0 &&
                    (d.m_State.toggleError & ~0x0001) == 0 && (d.m_State.cmdTimeOver & ~0x0004) == 0,
                "a bus state beyond its bit");

  const Bytes positioning = Take(input, kDgnNmvPositioningSize);
  d.m_strAddress = "A", d.m_strMethod = "M", d.m_strStepMode = "S", d.m_strSpeed = "V", d.m_strStopPosition = "P";
  d.DecodePositioning(positioning);
  const std::uint8_t address = positioning.size() > 2 ? positioning[2] : 0;
  if (address == 0)
    V9_FUZZ_CHECK(d.m_strAddress == "A" && d.m_strMethod == "M" && d.m_strStepMode == "S" && d.m_strSpeed == "V" &&
                      d.m_strStopPosition == "P",
                  "address 0 changed the positioning texts");
  else if (address == 0xFF)
    V9_FUZZ_CHECK(d.m_strAddress == "ff", "address 0xFF not shown as ff");
  if (address != 0 && d.m_State.ampType == 1)
    V9_FUZZ_CHECK(d.m_strMethod == "M" && d.m_strStepMode == "S", "type 1 changed its method or step mode");

  for (int id = mqd9::IDC_DGN_START_STOP; id <= mqd9::IDC_DGN_BUS_DIAGNOSIS; ++id) {
    const int s = d.IsSuspect(id);
    V9_FUZZ_CHECK(s == 0 || s == 1, "a suspect rule answered no flag");
  }
  d.BuildAdvice();
  std::string expected;
  const std::string separator = fw::LoadString(mqd9::IDS_DGN_ADVICE_SEPARATOR);
  for (int id : d.AdviceIds()) expected += fw::LoadString(id) + separator;
  V9_FUZZ_CHECK(d.m_strAdvice == expected, "the advice is not its texts with their separators");
  return 0;
}

// Answers as the emulated amplifier gives them: a ready station, an alarm, a
// bus station with its status word, a positioning run.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (int kind = 0; kind < 3; ++kind) {
    std::string s(1, static_cast<char>(kind == 2 ? 0x04 : 0x20 * kind));
    std::string monitor(kDgnNmvMonitorSize, '\0');
    monitor[3] = static_cast<char>(kind == 0 ? 4 : 1);
    monitor[5 + 4 * 14] = static_cast<char>(0x2C);  // DC link maximum, 300 V
    monitor[6 + 4 * 14] = 0x01;
    s += monitor;
    s += kind == 1 ? std::string("\x01\x00\x0F\x00", 4) : std::string(4, '\0');
    std::string signals(kDgnNmvSignalsSize, '\0');
    signals[2] = static_cast<char>(0x80);
    if (kind == 1) signals[18] = 0x40;
    s += signals;
    std::string bus(kDgnNmvBusStatusSize, '\0');
    bus[50] = 0x20;
    s += bus;
    std::string place(kDgnNmvPositioningSize, '\0');
    place[2] = kind == 2 ? 0 : 0x12;
    place[3] = 0x05;
    place[4] = 0x20, place[8] = 0x23, place[9] = 0x45, place[10] = 0x10, place[12] = 0x15;
    s += place;
    seeds.push_back(s);
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "nmv_answer", .run = Run, .seeds = Seeds, .init = Init,
               .refused_note = "decoders refuse nothing");
