// What the monitor-2 pages make of the amplifier's answers, whatever their
// bytes: the alarm history's ten blocks (up to 20 rows, each block ending at
// its first empty entry, texts within their fields, the current alarm's
// sub-code from its first row), the positioning monitor of both variants, the
// IQ words and the signal bits. The input is the history blocks, then the
// positioning answer, the IQ answer and the signal answer, zero-padded.
#include <cstring>

#include "fuzz/fuzz.h"
#include "fuzz/support.h"
#include "monitor/mnt2_decode.h"
#include "platform/fw/resources.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"

namespace {

constexpr std::size_t kHistoryBytes = sizeof(Mnt2HistoryBlocks);
constexpr std::size_t kInputBytes = kHistoryBytes + kMnt2PositioningASize + kMnt2IqAnswerSize + 10;

template <std::size_t N>
bool Fits(const char (&field)[N]) {
  return fuzz::Terminated(field) && win::Cp932SafePrefix(field, std::strlen(field)) == std::strlen(field);
}

int Run(std::string_view input) {
  std::string bytes(input.substr(0, kInputBytes));
  bytes.resize(kInputBytes, '\0');
  Mnt2HistoryBlocks blocks;
  std::memcpy(blocks, bytes.data(), kHistoryBytes);
  // Only the answer's own bytes reach a slot; the rest stays zero.
  for (auto& block : blocks) std::memset(block + kMnt2HistoryAnswerSize, 0, kMnt2HistoryBlockSize - kMnt2HistoryAnswerSize);
  const auto* rest = reinterpret_cast<const std::uint8_t*>(bytes.data() + kHistoryBytes);

  SMnt2Channel_Data channels[kMnt2AlarmChannels];
  for (int k = 0; k < kMnt2AlarmChannels; ++k) {
    channels[k].fScale = k % 3 == 0 ? 0.1f : 1.0f;
    channels[k].nDecimals = k % 3 == 0 ? 1 : 0;
  }
  const std::uint8_t current_code = rest[0];
  SMnt2AlarmHisTable_Data table;
  Mnt2CurrentAlarm current;
  current.code = current_code;
  Mnt2DecodeHistory(blocks, channels, table, current);

  // The rows are the leading non-empty entries of each block, in order.
  int expected = 0;
  int first_match = -1;
  for (int b = 0; b < kMnt2HistoryBlocks; ++b)
    for (int j = 0; j < 2; ++j) {
      const std::uint8_t* e = blocks[b] + 2 + 32 * j;
      if (e[0] == 0 && e[1] == 0) break;
      if (expected < kMnt2HistoryRows) {
        V9_FUZZ_CHECK(table.rows[expected].wCode == e[0], "a row of another entry");
        if (first_match < 0 && current_code != 0 && e[0] == current_code) first_match = expected;
      }
      ++expected;
    }
  V9_FUZZ_CHECK(table.nCount >= 0 && table.nCount <= kMnt2HistoryRows, "more rows than the table holds");
  V9_FUZZ_CHECK(table.nCount == (expected < kMnt2HistoryRows ? expected : kMnt2HistoryRows), "rows lost or made up");
  for (int i = 0; i < table.nCount; ++i) {
    const SMnt2AlarmHis_Data& r = table.rows[i];
    V9_FUZZ_CHECK(Fits(r.szName) && Fits(r.szMainHours) && Fits(r.szControlHours) && Fits(r.szMotorTime) &&
                      Fits(r.szControlMode) && Fits(r.szMode) && Fits(r.szThird) && Fits(r.szSubCode) &&
                      Fits(r.szSubCodeText),
                  "a text past its field");
    for (const auto& v : r.values) V9_FUZZ_CHECK(Fits(v.szText), "a value text past its field");
    V9_FUZZ_CHECK(std::strncmp(r.szSubCode, "0x", 2) == 0 && std::strlen(r.szSubCode) <= 6, "the sub-code's form");
    V9_FUZZ_CHECK(r.dwMotorRest == 0, "a motor time remainder");
    V9_FUZZ_CHECK(r.dwMotorSeconds < 60 && r.dwMotorHours <= 0x7FFF, "a motor time out of its range");
  }
  const SMnt2AlarmHis_Data empty{};
  for (int i = table.nCount; i < kMnt2HistoryRows; ++i)
    V9_FUZZ_CHECK(std::memcmp(&table.rows[i], &empty, sizeof empty) == 0, "a row past the count is not cleared");
  if (first_match >= 0) {
    V9_FUZZ_CHECK(current.code == 0 && current.sub_code == table.rows[first_match].szSubCode,
                  "the current alarm's sub-code is not its first row's");
  } else {
    V9_FUZZ_CHECK(current.code == current_code, "the current alarm used up without its row");
  }
  // The same answer decodes to the same table.
  SMnt2AlarmHisTable_Data again;
  Mnt2CurrentAlarm current_again;
  current_again.code = current_code;
  Mnt2DecodeHistory(blocks, channels, again, current_again);
  V9_FUZZ_CHECK(std::memcmp(&table, &again, sizeof table) == 0, "two decodes of one answer differ");

  for (Mnt2PositioningVariant variant : {kMnt2PositioningA, kMnt2PositioningB}) {
    const Mnt2PositioningTexts t = Mnt2DecodePositioning(rest, variant);
    V9_FUZZ_CHECK(t.address.empty() == (rest[2] == 0), "the executing address's text");
    V9_FUZZ_CHECK(t.execution.size() == 2, "the execution monitor's text");
    V9_FUZZ_CHECK(variant == kMnt2PositioningA || (t.accel.empty() && t.decel.empty()), "variant B's times");
  }
  const std::uint8_t* iq = rest + kMnt2PositioningASize;
  for (int d = -2; d < 30; ++d) {
    const std::uint16_t w = Mnt2IqWord(iq, true, d);
    V9_FUZZ_CHECK(d >= 0 || w == 0, "a word before the answer");
    Mnt2IqWord(iq, false, d);
  }
  const std::uint8_t* signals = iq + kMnt2IqAnswerSize;
  for (int n = 0; n <= 33; ++n) {
    Mnt2SignalOn(signals, true, n);
    Mnt2SignalOn(signals, false, n);
  }
  return table.nCount > 0 ? 0 : 1;
}

std::vector<std::string> Seeds() {
  std::string s(kInputBytes, '\0');
  // Two entries in the first block, one in the second, the current alarm 15.
  s[2] = 15, s[3] = 1, s[8] = 0x05, s[9] = static_cast<char>(0x80), s[32] = 0x02, s[33] = 0x01;
  s[34] = 48, s[35] = 0;
  s[128 + 2] = 15, s[128 + 3] = 0, s[128 + 32] = 0x07;
  s[kHistoryBytes] = 15;
  s[kHistoryBytes + 2] = 0x12, s[kHistoryBytes + 3] = 0x31;
  return {s};
}

void Init() {
  fuzz::InstallProgramFolder();
  const win::ModuleHandle module = win::LoadModule(fuzz::ProgramPath("RSC/mqd90411.DLL"));
  fw::AfxSetResourceHandle(module);
}

}  // namespace

V9_FUZZ_TARGET(.name = "monitor_answer", .run = Run, .seeds = Seeds, .init = Init, .separators = "",
               .refused_note = "no history row");
