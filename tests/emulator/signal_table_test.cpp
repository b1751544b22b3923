// The installed signal table against the values the emulator answers: every
// item the monitor pages, the alarm history, the diagnosis and the trace
// defaults read has a row, and a row's scale turns the raw value into the
// physical one.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/amp_state.h"
#include "emulator/drive.h"
#include "emulator/signals.h"
#include "emulator/trace_recorder.h"
#include "platform/win/paths.h"
#include "tests/emulator/station.h"
#include "tests/support/test_paths.h"

namespace {

struct Row {
  std::vector<std::string> fields;
  double Scale() const {  // "num/den:decimals", or 0
    const std::string& t = fields[2];
    if (t.empty() || t[0] == '0') return 0;
    return std::atof(t.c_str()) / std::atof(t.c_str() + t.find('/') + 1);
  }
  int Unit() const { return std::atoi(fields[10].c_str()); }
  int Kind() const { return std::atoi(fields[13].c_str()); }
};

std::vector<std::pair<int, Row>> ReadTable() {
  std::string text;
  EXPECT_TRUE(win::ReadFile(win::PathJoin(v9test::BinDir(), "RSC/V9_LTRSPRM0411.MNT"), text));
  std::istringstream in(text);
  std::string line;
  bool rows = false;
  std::vector<std::pair<int, Row>> table;
  while (std::getline(in, line)) {
    if (line == "[ANALOGUE]") {
      rows = true;
      continue;
    }
    if (!rows || line.empty()) continue;
    Row r;
    std::istringstream f(line);
    for (std::string field; f >> field;) r.fields.push_back(field);
    table.push_back({static_cast<int>(std::strtol(r.fields[0].c_str(), nullptr, 16)), r});
  }
  return table;
}

TEST(SignalTable, HasARowForEveryItemTheToolReads) {
  const auto table = ReadTable();
  std::map<int, Row> by_id;
  for (const auto& [id, row] : table) {
    SCOPED_TRACE(id);
    ASSERT_EQ(row.fields.size(), 15u);
    EXPECT_TRUE(by_id.emplace(id, row).second) << "twice";
    // Scale value = positive divisor = -negative divisor: a sample converts to itself.
    EXPECT_EQ(std::atof(row.fields[1].c_str()), std::atof(row.fields[11].c_str()));
    EXPECT_EQ(std::atof(row.fields[1].c_str()), -std::atof(row.fields[12].c_str()));
    EXPECT_LE(std::atoi(row.fields[1].c_str()), 65535);
  }
  std::vector<int> wanted;
  for (int n = 1; n <= 28; ++n) wanted.push_back(emu::MonitorItem(n));
  for (int id : {0x30, 0x11, 0x12, 0x16, 0x13, 0x14, 0x2D, 0x0E, 0x00, 0x02, 0x10}) wanted.push_back(id);
  for (int id : wanted) EXPECT_TRUE(by_id.count(id)) << std::hex << id;
  // The trace's list (kind 1, in table order) has its position signals at places 2, 7 and 8.
  std::vector<int> listed;
  for (const auto& [id, row] : table)
    if (row.Kind() == 1 || row.Kind() == 3) listed.push_back(row.Unit());
  ASSERT_GT(listed.size(), 8u);
  for (std::size_t place = 0; place < listed.size(); ++place)
    EXPECT_EQ(listed[place] == 13, place == 2 || place == 7 || place == 8) << place;
}

using SignalUnits = StationTest;

TEST_F(SignalUnits, TheTablesScalesGiveTheMotorsPhysicalValues) {
  std::map<int, double> scale;
  for (const auto& [id, row] : ReadTable()) scale[id] = row.Scale();
  TestRun();
  Mode(0x09, 3);  // 1000 r/min
  for (int i = 0; i < 5; ++i) {
    Mode(0x40, 0);
    Wait(100'000);
  }
  const emu::AmpState s = amp.State();
  for (int id : {emu::kMonSpeed, emu::kMonSpeedWide, emu::kMonCommandSpeed, emu::kMonCommandSpeedWide})
    EXPECT_NEAR(emu::SignalValue(s, static_cast<std::uint8_t>(id)) * scale[id], 1000, 10) << id;
  // Steady speed against friction: a small torque, in percent.
  const double torque = emu::SignalValue(s, emu::kMonTorque) * scale[emu::kMonTorque];
  EXPECT_GT(torque, 0.5);
  EXPECT_LT(torque, 5);
  EXPECT_NEAR(emu::SignalValue(s, emu::kMonDcVoltage) * scale[emu::kMonDcVoltage], 283, 5);
  // Positions in command units: 1 048 576 a revolution.
  const double revs = emu::SignalValue(s, emu::kMonFeedbackPosition) * scale[emu::kMonFeedbackPosition] / 1048576;
  EXPECT_GT(revs, 5);
  EXPECT_LT(revs, 1000.0 / 60 * 0.5);
}

// A real-time trace of the deviation records the amplifier's signal: a signed
// 16-bit value that stops at the table's full scale on either side where the
// low 16 bits of a larger deviation would wrap round to the other sign.
TEST(TracedSignals, TheDeviationStopsAtTheTablesFullScaleInsteadOfWrapping) {
  int full = 0;
  for (const auto& [id, row] : ReadTable())
    if (id == emu::kMonDeviation) full = std::atoi(row.fields[1].c_str());
  ASSERT_EQ(full, 32767);
  const struct {
    int units;
    int traced;  // 0: the signal as it is
  } cases[] = {{1200, 0}, {-1200, 0}, {full - 10, 0}, {full + 7233, full}, {-(full + 7233), -full}, {200000, full}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    emu::AmpState s;
    emu::PlantCommand command;
    command.mode = emu::LoopMode::kPosition;
    command.position = c.units * s.drive.settings.gear;
    s.drive.plant.Step(command);
    const std::int32_t signal = emu::SignalValue(s, emu::kMonDeviation);
    ASSERT_NEAR(signal, c.units, 2);
    // Channel 1 the deviation, the other channels and the digital lines unused, 1 ms.
    std::uint8_t block[29] = {};
    block[0] = 0x83;
    block[7] = emu::kMonDeviation;
    for (int w = 4; w < 8; ++w) block[2 * w + 1] = 0xFF;
    for (int b = 16; b < 24; ++b) block[b] = 0xFF;
    emu::TraceSwitch(s, true);
    emu::TraceBlock(s, block, sizeof block);
    emu::TraceArm(s);
    emu::TraceStep(s);
    ASSERT_EQ(s.trace.stream.size(), 1u);
    EXPECT_EQ(s.trace.stream.back()[0], c.traced ? c.traced : signal);
  }
}

}  // namespace
