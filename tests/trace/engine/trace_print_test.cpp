// Print information, the sequence-monitor and alarm texts, and the
// pass-throughs of the system condition and the parameter read.
#include <cstring>
#include <memory>
#include <string>

#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "tests/support/test_paths.h"
#include "tests/trace/engine/trace_fixture.h"

namespace {

using TracePrint = TraceTest;

// Starts from a zeroed record, so a field that no setter wrote reads as an empty string.
SWaveInf_Data Info(int kind) {
  SWaveInf_Data r{};
  getWaveInfForPrint(kind, &r);
  return r;
}

TEST_F(TracePrint, EachSetterWritesTheRecordsOfItsKinds) {
  setWaveInfForPrintFileName(0, "hist.V9H");
  setWaveInfForPrintFileName(1, "rt.V9R");
  setWaveInfForPrintFileName(3, "sana");
  // For file names an unknown kind is ignored: the three names set before it must survive.
  setWaveInfForPrintFileName(5, "none");
  EXPECT_STREQ(Info(0).file_name, "hist.V9H");
  EXPECT_STREQ(Info(1).file_name, "rt.V9R");
  EXPECT_STREQ(Info(3).file_name, "sana");
  // The machine type treats kinds differently from the file name: 5 is not ignored but written to
  // the historical record.
  setWaveInfForPrintMcnType(5, "DRQ-400");
  EXPECT_STREQ(Info(0).machine_type, "DRQ-400") << "any kind but 1 is the historical record";
  // Kind 1 has no effect on the mode name, so the real-time record stays empty there.
  setWaveInfForPrintModeName(1, "mode");
  setWaveInfForPrintTorque(3, "torque");
  EXPECT_STREQ(Info(1).mode_name, "");
  EXPECT_STREQ(Info(3).torque, "torque");
  const std::int16_t edges[10] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 4};
  setWaveInfForPrintGraph(1, "1000.0[ms]", "1.000[ms]", edges);
  // A null argument leaves its field alone: the time axis and the edge codes keep the values of
  // the call before, and only the sampling time changes.
  setWaveInfForPrintGraph(1, nullptr, "2.000[ms]", nullptr);
  const SWaveInf_Data rt = Info(1);
  EXPECT_STREQ(rt.time_axis, "1000.0[ms]");
  EXPECT_STREQ(rt.sampling_time, "2.000[ms]");
  EXPECT_EQ(rt.edge_codes[9], 4);
  const std::string longer(400, 'x');
  setWaveInfForPrintTimeStamp(1, longer.c_str());
  // 23 characters and the terminator remain of the 400.
  EXPECT_EQ(std::strlen(Info(1).time_stamp), 23u) << "cut to its field";
  SWaveInf_Data untouched{};
  untouched.file_name[0] = 'k';
  // An unknown kind is handed back as the return value and the caller's record is not written.
  EXPECT_EQ(getWaveInfForPrint(7, &untouched), 7);
  EXPECT_EQ(untouched.file_name[0], 'k');
}

TEST_F(TracePrint, TriggerTextsOfAnalogueAndDigitalChannels) {
  // Type 1 is an analogue channel, whose text carries both values and the unit; type 2 is digital
  // and shows only the condition. Values are cut to signed 16 bits, so 70000 prints as 70000 -
  // 65536 = 4464 while -5 stays -5.
  const struct {
    int channel, type, enabled, condition, v1, v2;
    const char* unit;
    const char* text;
  } cases[] = {
      {0, 1, 1, 1, 100, -5, "r/min", "↑エッジ  100 / -5 r/min"},
      {1, 1, 1, 2, 70000, 0, "%", "↓エッジ  4464 / 0 %"},
      {2, 2, 1, 3, 0, 0, "", "Ｌレベル"},
      {3, 2, 1, 4, 0, 0, "", "Ｈレベル"},
      {4, 2, 1, 1, 0, 0, "", "↑エッジ"},
  };
  for (const auto& c : cases) {
    setWaveInfForPrintTrgInf(0, c.channel, c.type, c.enabled, c.condition, c.v1, c.v2, c.unit);
    EXPECT_STREQ(Info(0).trigger_text[c.channel], c.text) << c.channel;
  }
  // Unchanged: a disabled row, an unknown condition; emptied: another kind of channel.
  setWaveInfForPrintTrgInf(0, 0, 1, 0, 1, 1, 1, "x");
  // Condition 9 has no text, so the call leaves the earlier text in place instead of clearing it.
  setWaveInfForPrintTrgInf(0, 2, 2, 1, 9, 0, 0, "");
  EXPECT_STREQ(Info(0).trigger_text[0], "↑エッジ  100 / -5 r/min");
  EXPECT_STREQ(Info(0).trigger_text[2], "Ｌレベル");
  setWaveInfForPrintTrgInf(0, 3, 0, 1, 1, 0, 0, "");
  EXPECT_STREQ(Info(0).trigger_text[3], "");
  // Channels run from 0 to 9. Channel 10 must be ignored, as it would write beyond the table.
  setWaveInfForPrintTrgInf(0, 10, 2, 1, 1, 0, 0, "");  // no eleventh channel: nothing happens
  EXPECT_STREQ(Info(1).trigger_text[0], "") << "kind 0 wrote the historical record";
}

TEST_F(TracePrint, SequenceMonitorTexts) {
  char state[kTrgTextSize], mode[kTrgTextSize], third[kTrgTextSize];
  // Byte 2 selects the control state and byte 3 the mode. State 3 is out of range, so the call
  // returns 0 and fills all three texts with asterisks.
  const std::uint8_t bad[4] = {0, 0, 3, 0};
  EXPECT_EQ(getSqMonitor2(bad, state, mode, third), 0);
  EXPECT_STREQ(state, "********");
  EXPECT_STREQ(mode, "********");
  EXPECT_STREQ(third, "********");
  const std::uint8_t forced[4] = {0, 0, 1, 11};
  EXPECT_EQ(getSqMonitor2(forced, state, mode, third), 1);
  EXPECT_STREQ(state, "速度制御");
  EXPECT_STREQ(mode, "強制停止中");
  EXPECT_STREQ(third, "********");
  // Mode 12 is past the last known one, 11. Only the mode text falls back to asterisks; the state
  // text is still given.
  const std::uint8_t unknown_mode[4] = {0, 0, 2, 12};
  getSqMonitor2(unknown_mode, state, mode, third);
  EXPECT_STREQ(state, "トルク制御");
  EXPECT_STREQ(mode, "********");
  // getSqMonitor takes no bytes from the caller and reads those the engine holds, which are 0
  // here.
  EXPECT_EQ(getSqMonitor(state, mode, third), 1) << "the engine's own bytes: state 0, kind 0";
  EXPECT_STREQ(state, "位置制御");
  EXPECT_STREQ(mode, "サーボオフ");
}

TEST(TraceAlarmTable, RowsAreKeptByTheirCodeAndFoundInTheirFirstRun) {
  const std::string text =
      "title line\n"
      "3\t1\tone\n"
      "3\t0x0002\ttwo\n"
      "4\t1\tfour\n"
      "3\t3\tthree, after the interruption\n"
      "48\t1\tno such alarm\n"
      "0\t1\tnone\n"
      "0x105\t0x0102\n"  // code 5 by its low byte; no text
      "7\n"              // one field
      "x\t1\tnot a number\n"
      "9\t2\t" + std::string(60, 'a') + "\r\n";
  const auto rows = CTrgAlarmTable::Parse(text);
  // Six rows and the closing one remain. Codes 48 and 0, the line with one field and the line
  // without a number are dropped, as is the title.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[4].alarm, 5);
  // The sub-code keeps all of 0x0102, which is 258, while the alarm code of the same row is cut to
  // its low byte.
  EXPECT_EQ(rows[4].sub_code, 258);
  EXPECT_EQ(rows[4].text, "");
  EXPECT_EQ(rows[5].text, std::string(40, 'a')) << "cut to 40 bytes";
  EXPECT_EQ(rows[6].alarm, 0) << "the closing row";
  std::string many = "title\n";
  // 300 rows are offered to show the limit: the surplus is dropped, and the closing row still has
  // its place.
  for (int i = 0; i < 300; ++i) many += "1\t" + std::to_string(i) + "\tt\n";
  EXPECT_EQ(CTrgAlarmTable::Parse(many).size(), 256u) << "255 rows and the closing one";
  EXPECT_EQ(CTrgAlarmTable::Parse("").size(), 1u);
}

TEST_F(TracePrint, SubCodeTextsComeFromTheInstalledTable) {
  char text[kTrgTextSize];
  EXPECT_EQ(getSubCode2(3, 1, text), 1);
  EXPECT_STREQ(text, "帰還速度が過速度レベルを超えました");
  EXPECT_EQ(getSubCode2(37, 1, text), 1);
  EXPECT_EQ(getSubCode2(3, 2, text), 0);
  // A failed look-up still writes the text, so the caller never shows the one from the look-up
  // before.
  EXPECT_STREQ(text, "********");

  // A table that is not there yet: looked for again at the next look-up.
  const std::string table = Read("RSC/V9_MN2AL0411.TBL");
  std::filesystem::remove(Path("RSC/V9_MN2AL0411.TBL"));
  // The table is kept in memory after its first use. Without Forget the removed file would go
  // unnoticed.
  E().Alarms().Forget();
  EXPECT_EQ(getSubCode2(3, 1, text), 0);
  EXPECT_STREQ(text, "********");
  Write("RSC/V9_MN2AL0411.TBL", table);
  // No Forget is needed here: a load that failed is not remembered, so this look-up opens the file
  // again.
  EXPECT_EQ(getSubCode2(3, 1, text), 1);

  // The rows of a code are those that follow its first row without interruption.
  Write("RSC/V9_MN2AL0411.TBL", "title\n3\t1\tone\n3\t2\ttwo\n4\t1\tfour\n3\t3\tthree\n");
  E().Alarms().Forget();
  EXPECT_EQ(getSubCode2(3, 2, text), 1);
  EXPECT_STREQ(text, "two");
  EXPECT_EQ(getSubCode2(4, 1, text), 1);
  // Row 3/3 is in the table but stands behind the row of code 4, and the search ends with the
  // first run of code 3.
  EXPECT_EQ(getSubCode2(3, 3, text), 0);
}

TEST_F(TracePrint, SystemConditionAndParametersPassThroughTheOpenLink) {
  SPrdAmpIdentity_Data identity{};
  // The pattern 0x55 shows whether the call wrote to the record at all.
  std::memset(&identity, 0x55, sizeof identity);
  EXPECT_EQ(readSysCondition(&identity), 1) << "the link is closed: no success";
  EXPECT_EQ(identity.AmpModel[0], 0x55) << "the record is untouched";

  ASSERT_EQ(TrgNetOpen(), 0);
  EXPECT_EQ(readSysCondition(&identity), 0);
  EXPECT_NE(identity.AmpModel[0], 0x55);
  EXPECT_EQ(identity.SeriesCode, 0x70);
  // The parameter read, over the installed definition tables.
  namespace fs = std::filesystem;
  const fs::path bin(v9test::BinDir());
  // The parameter read takes its definition tables from the test's own folder, so they are copied
  // there first. Tables already present under RSC are skipped, not replaced.
  for (const char* name : {"V9_SCP10.TBL", "V9_SCP20.TBL"}) fs::copy_file(bin / name, fs::path(root_) / name);
  for (const auto& entry : fs::directory_iterator(bin / "RSC"))
    if (entry.path().extension() == ".TBL")
      fs::copy_file(entry.path(), fs::path(root_) / "RSC" / entry.path().filename(), fs::copy_options::skip_existing);
  auto set = std::make_unique<SPrdNewPara_Data>();
  // The parameter set must be created from the definition tables before getParamInf can fill it.
  ASSERT_EQ(srvPrd_NewPara_Create(0, 0, set.get()), 0);
  const std::size_t before = Amp().RequestCount();
  EXPECT_EQ(getParamInf("1", set.get()), 1);
  // More than three new requests prove that the values came over the link and not from the freshly
  // created set.
  EXPECT_GT(Amp().RequestCount(), before + 3);
  Fault("no-answer");
  // The two calls report in opposite ways: readSysCondition returns 0 for success and the link's
  // status otherwise, whereas getParamInf returns 1 for success and 0 for failure.
  EXPECT_EQ(readSysCondition(&identity), 2);
  EXPECT_EQ(getParamInf("1", set.get()), 0) << "a read that failed";
  EXPECT_EQ(setDigitalFlg(1), 0);
}

}  // namespace
