// The trace files through their documents: the stored bytes of a real-time
// and a historical file, the slot table, the displayed-screen save, empty and
// cut files, damaged files refused without touching memory they do not own,
// saving by extension, the refusals while tracing and the save question.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/link/packed.h"
#include "tests/traces/traces_fixture.h"

namespace {

using Slots = std::vector<int>;

Slots SlotsOf(int analog, int digital) {
  int arrays[kTrgChannels];
  const int n = TraceFile_Slots(analog, digital, arrays);
  return Slots(arrays, arrays + n);
}

TEST(TraceFileSlots, ARowHoldsTheSlotsTheCountsName) {
  // Arrays 0-4 are analogue channels 1-5, 5 the digital word.
  const struct {
    int analog, digital;
    Slots arrays;
  } cases[] = {
      {2, 1, {0, 1, 3, 4, 5}},  // 5 words: slots 1, 2, 4, 5, 6
      {0, 1, {3, 4, 5}},        // a digital channel brings slots 4-6
      {5, 0, {0, 1, 2, 3, 4}},
      {3, 0, {0, 1, 2}},
      {0, 0, {}},
      {5, 5, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(SlotsOf(c.analog, c.digital), c.arrays) << c.analog << "+" << c.digital;
}

class TraceFileTest : public TraceDocTest {
 protected:
  // The real-time trace of most tests: 2 analogue and 1 digital channel.
  void MakeRealTime(std::uint32_t count) {
    MakeTrace(gRtmTrace, true, 2, 1, count);
    TRACE_FILE_HEADER& h = gRtmTrace.header;
    h.trigger_found = 1;
    h.trigger_index = 120;
    h.trigger_channel = 2;
    std::strcpy(h.amp_type, "VELTA9-01A");
    h.sample_ms = 10;
    h.scale[0] = 0.01f;
    std::strcpy(gRtmTrace.config.wave_name[0], "速度指令");
    h.params[98].number = 99;
    std::strcpy(h.params[98].name, "ﾊﾟﾗﾒｰﾀ99");
    gRtmTrace.comment = "日本語のコメント\r\n二行目";
  }

  CRtmDoc* Rtm() {
    auto* doc = NewDoc<CRtmDoc>(rtm_);
    doc->SetDataPresent(true);
    return doc;
  }
  CHtmDoc* Htm() {
    auto* doc = NewDoc<CHtmDoc>(htm_);
    doc->SetDataPresent(true);
    return doc;
  }

  static constexpr std::size_t kHeader = sizeof(TRACE_FILE_HEADER);
};

TEST_F(TraceFileTest, RealTimeFileHoldsHeaderRowsBankWordsAndCommentAndReadsBack) {
  MakeRealTime(300);
  CRtmDoc* doc = Rtm();
  ASSERT_TRUE(doc->OnSaveDocument(Path("a.V9R").c_str()));
  EXPECT_EQ(doc->m_nSaveKind, 1);
  const std::string bytes = ReadAll("a.V9R");
  const std::string& comment = gRtmTrace.comment;
  ASSERT_EQ(bytes.size(), kHeader + 300 * 5 * 2 + 300 * 2 + 4 + comment.size());

  // The header's fields where the file keeps them.
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 0), 1);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 2), 1);
  EXPECT_EQ(FieldAt<std::int32_t>(bytes, 6), 1);
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 10), 120u);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 14), 2);
  EXPECT_EQ(bytes.substr(16, 11), std::string("VELTA9-01A\0", 11));
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 68), 300u);
  EXPECT_EQ(FieldAt<float>(bytes, 72), 0.01f);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 122), 2);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 124), 1);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 122 + 4 + 2 * 2), kTraceChannelDigital);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 122 + 134), 3);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 122 + 138), 0);
  EXPECT_EQ(bytes.substr(122 + 196, 9), std::string("速度指令\0", 9));
  EXPECT_EQ(bytes.substr(122 + 724, 9), std::string("Vs-V2.03\0", 9));
  EXPECT_EQ(FieldAt<std::int32_t>(bytes, 856 + 98 * 72 + 4), 99);
  EXPECT_EQ(bytes.substr(856 + 98 * 72 + 8, 9), std::string("ﾊﾟﾗﾒｰﾀ99\0", 9));

  // Rows interleave the stored slots sample by sample; the bank words follow.
  for (std::uint32_t s : {0u, 1u, 299u}) {
    const std::size_t row = kHeader + s * 10;
    const int arrays[] = {0, 1, 3, 4, 5};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(FieldAt<std::int16_t>(bytes, row + 2 * k), Sample(arrays[k], s)) << s;
    EXPECT_EQ(FieldAt<std::uint16_t>(bytes, kHeader + 3000 + 2 * s), s % 7 == 0 ? 1 : 0);
  }
  const std::size_t tail = kHeader + 3600;
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, tail), comment.size());
  EXPECT_EQ(bytes.substr(tail + 4), comment);
  EXPECT_EQ(gRtmTrace.completedRead, 0);
  doc->OnCloseDocument();

  // Read back into a fresh state.
  const TRACE_CHANNEL_CONFIG saved_config = gRtmTrace.config;
  ResetStates();
  gRtmTrace.savedSelection[0] = 5;
  gRtmTrace.completedRead = 1;
  CRtmDoc* again = Rtm();
  ASSERT_TRUE(again->OnOpenDocument(Path("a.V9R").c_str()));
  const STrgTrace_Data& r = gRtmTrace.record;
  EXPECT_STREQ(r.name, "R2");
  EXPECT_EQ(r.count, 300u);
  EXPECT_EQ(r.capacity, kTrgRealTimeCapacity);
  EXPECT_EQ(r.start, 0u);
  EXPECT_EQ(r.write, 299u);
  EXPECT_EQ(r.state, kTrgStateDone);
  for (std::uint32_t s : {0u, 150u, 299u}) {
    for (int c : {0, 1, 3, 4, 5}) EXPECT_EQ(r.data[c][s], Sample(c, s)) << c << " " << s;
    EXPECT_EQ(r.data[2][s], 0);  // not stored, zeroed
    EXPECT_EQ(gRtmTrace.bankBuffer[s], s % 7 == 0 ? 1 : 0);
  }
  EXPECT_EQ(gRtmTrace.comment, "日本語のコメント\r\n二行目");
  EXPECT_EQ(std::memcmp(&gRtmTrace.config, &saved_config, sizeof saved_config), 0);
  EXPECT_EQ(std::memcmp(&gRtmTrace.appliedConfig, &saved_config, sizeof saved_config), 0);
  ASSERT_NE(gRtmTrace.paramEntries, nullptr);
  EXPECT_EQ(gRtmTrace.paramEntries[98].number, 99);
  EXPECT_EQ(gRtmTrace.header.trigger_index, 120u);
  EXPECT_EQ(gRtmTrace.completedRead, 0);
  EXPECT_EQ(gRtmTrace.savedSelection[0], 1);
  EXPECT_EQ(gRtmTrace.savedSelection[1], 1);
  EXPECT_EQ(gRtmTrace.savedSelection[2], 0);
  // The digital word is split after the load: line 0 of sample 1 set, its glitch at sample 3.
  EXPECT_EQ(gRtmTrace.digitalData.count, 300u);
  EXPECT_EQ(gRtmTrace.digitalData.bits[0][1], 1);
  EXPECT_EQ(gRtmTrace.digitalData.bits[0][2], 0);
  EXPECT_EQ(gRtmTrace.digitalGlitch.bits[0][3], 1);
  EXPECT_EQ(gRtmTrace.digitalGlitch.bits[0][4], 0);
  // The print information of the real-time kind comes from the file.
  SWaveInf_Data print{};
  getWaveInfForPrint(1, &print);
  EXPECT_STREQ(print.file_name, "a.V9R");
  EXPECT_STREQ(print.machine_type, "VELTA9-01A");
  EXPECT_STREQ(print.time_axis, "1000[ms]");
  EXPECT_STREQ(print.sampling_time, "10[ms]");
  EXPECT_NE(std::string(print.time_stamp).find("年"), std::string::npos);
  again->OnCloseDocument();
}

TEST_F(TraceFileTest, HistoricalFileHasNoBankWordsAndPrintsFractionalTimes) {
  MakeTrace(gHtmTrace, false, 3, 0, 500);
  gHtmTrace.config.sampling_code = 0;  // 0.1 ms
  gHtmTrace.config.time_axis_code = 3;  // 62.5 ms
  gHtmTrace.comment = "";
  CHtmDoc* doc = Htm();
  ASSERT_TRUE(doc->OnSaveDocument(Path("h.v9h").c_str()));
  EXPECT_EQ(doc->m_nSaveKind, 2);
  const std::string bytes = ReadAll("h.v9h");
  ASSERT_EQ(bytes.size(), kHeader + 500 * 3 * 2 + 4);
  // A file saved without a comment ends with four zero bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
  ResetStates();
  ASSERT_TRUE(doc->OnOpenDocument(Path("h.v9h").c_str()));
  EXPECT_STREQ(gHtmTrace.record.name, "S1");
  EXPECT_EQ(gHtmTrace.record.capacity, kTrgHistoricalCapacity);
  EXPECT_EQ(gHtmTrace.record.data[2][499], Sample(2, 499));
  SWaveInf_Data print{};
  getWaveInfForPrint(0, &print);
  EXPECT_STREQ(print.time_axis, "62.5[ms]");
  EXPECT_STREQ(print.sampling_time, "0.100[ms]");
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, DisplayedScreenSaveStoresOneScreenAndTheNextSaveAllWithoutAsking) {
  MakeRealTime(1000);
  gRtmTrace.header.display_start = 2000;  // 10 ms sampling, 1000 ms per screen
  gRtmTrace.header.trigger_index = 250;
  gRtmTrace.config.save_range = 1;
  CRtmDoc* doc = Rtm();
  doc->SetPathName(Path("s.V9R").c_str(), false);
  Backend().AnswerNextBox(fw::IDOK);
  doc->OnFileSave();
  ASSERT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_TRACE_SAVE_SHOWN_PART_ASK), Text(mqd9::IDS_SAVE_DONE)}));
  std::string bytes = ReadAll("s.V9R");
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 68), 100u);
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 10), 50u);  // the trigger counted from the first row
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, 122 + 138), 0);
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, kHeader), Sample(0, 200));
  EXPECT_EQ(FieldAt<std::int16_t>(bytes, kHeader + 99 * 10 + 8), Sample(5, 299));
  EXPECT_EQ(FieldAt<std::uint16_t>(bytes, kHeader + 100 * 10 + 3 * 2), 1);  // sample 203 is a gap
  ASSERT_EQ(bytes.size(), kHeader + 100 * 12 + 4 + gRtmTrace.comment.size());
  // The trace keeps its own trigger; the range is a one-shot choice.
  EXPECT_EQ(gRtmTrace.header.trigger_index, 250u);
  EXPECT_EQ(gRtmTrace.config.save_range, 0);
  EXPECT_EQ(gRtmTrace.header.config.save_range, 0);

  Backend().ClearBoxes();
  doc->OnFileSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_DONE)});
  bytes = ReadAll("s.V9R");
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 68), 1000u);
  EXPECT_EQ(FieldAt<std::uint32_t>(bytes, 10), 250u);
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, DisplayedScreenPastTheEndStoresWhatIsLeft) {
  MakeRealTime(150);
  gRtmTrace.header.display_start = 1000;  // from sample 100: 50 samples left
  gRtmTrace.config.save_range = 1;
  CRtmDoc* doc = Rtm();
  EXPECT_EQ(doc->GetSaveCount(), 50u);
  gRtmTrace.header.display_start = 2000;
  EXPECT_EQ(doc->GetSaveCount(), 0u);
  EXPECT_EQ(doc->m_nSamplesInMemory, 150u);
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, EmptyTraceIsTheHeaderAndTheComment) {
  MakeRealTime(0);
  gRtmTrace.comment = "x";
  CRtmDoc* doc = Rtm();
  ASSERT_TRUE(doc->OnSaveDocument(Path("e.V9R").c_str()));
  const std::string bytes = ReadAll("e.V9R");
  EXPECT_EQ(bytes.size(), kHeader + 4 + 1);
  ResetStates();
  ASSERT_TRUE(doc->OnOpenDocument(Path("e.V9R").c_str()));
  EXPECT_EQ(gRtmTrace.record.count, 0u);
  EXPECT_EQ(gRtmTrace.header.data_count, 0u);
  EXPECT_EQ(gRtmTrace.comment, "x");
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, CommentCutByTheEndOfTheFileOpensEmpty) {
  MakeRealTime(20);
  CRtmDoc* doc = Rtm();
  ASSERT_TRUE(doc->OnSaveDocument(Path("c.V9R").c_str()));
  const std::string bytes = ReadAll("c.V9R");
  const std::size_t comment_at = kHeader + 20 * 12;
  for (std::size_t size : {comment_at, comment_at + 2, comment_at + 4 + 3}) {
    WriteAll("cut.V9R", bytes.substr(0, size));
    gRtmTrace.comment = "before";
    ASSERT_TRUE(doc->OnOpenDocument(Path("cut.V9R").c_str())) << size;
    EXPECT_EQ(gRtmTrace.comment, "") << size;
    EXPECT_EQ(gRtmTrace.record.count, 20u);
  }
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, DamagedFilesAreRefusedWithTheFrameworksMessageAndLeaveNoTrace) {
  MakeRealTime(10);
  CRtmDoc* rtm = Rtm();
  ASSERT_TRUE(rtm->OnSaveDocument(Path("good.V9R").c_str()));
  const std::string good = ReadAll("good.V9R");
  auto with = [&](std::size_t offset, auto value) {
    std::string b = good;
    std::memcpy(b.data() + offset, &value, sizeof value);
    return b;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"six analogue channels", with(122, std::int16_t{6})},
      {"six digital channels", with(124, std::int16_t{6})},
      {"a negative count", with(122, std::int16_t{-1})},
      {"more samples than the record holds", with(68, std::uint32_t{61441})},
      {"a count far beyond the file", with(68, std::uint32_t{0xFFFFFFFF})},
      {"rows cut short", good.substr(0, kHeader + 15)},
      {"bank words cut short", good.substr(0, kHeader + 10 * 10 + 7)},
      {"a header cut short", good.substr(0, 100)},
      {"no file at all", std::string()},
  };
  const std::string failed = Text(fw::AFX_IDP_FAILED_TO_OPEN_DOC);
  for (const auto& c : cases) {
    ResetStates();
    MakeRealTime(10);
    WriteAll("bad.V9R", c.bytes);
    Backend().ClearBoxes();
    EXPECT_FALSE(rtm->OnOpenDocument(Path("bad.V9R").c_str())) << c.what;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{failed}) << c.what;
    EXPECT_EQ(gRtmTrace.header.data_count, 0u) << c.what;
    EXPECT_EQ(gRtmTrace.record.count, 0u) << c.what;
    EXPECT_EQ(gRtmTrace.record.data[0], nullptr) << c.what;
  }
  rtm->OnCloseDocument();

  // A historical record holds 500 samples: a file of 501 is refused, one of 500 read.
  ResetStates();
  MakeTrace(gHtmTrace, false, 1, 0, 500);
  CHtmDoc* htm = Htm();
  ASSERT_TRUE(htm->OnSaveDocument(Path("h.V9H").c_str()));
  std::string h = ReadAll("h.V9H");
  EXPECT_TRUE(htm->OnOpenDocument(Path("h.V9H").c_str()));
  const std::uint32_t above = 501;
  std::memcpy(h.data() + 68, &above, sizeof above);
  WriteAll("h.V9H", h);
  EXPECT_FALSE(htm->OnOpenDocument(Path("h.V9H").c_str()));
  EXPECT_EQ(gHtmTrace.record.count, 0u);
  htm->OnCloseDocument();
}

// A load after a load keeps the arrays and the bank buffer, and what the file
// does not hold reads 0 as after a first load: the samples past its count
// (here those of the longer trace before), and the array it has no slot for.
TEST_F(TraceFileTest, ALoadAgainKeepsItsArraysAndZeroesWhatTheFileDoesNotHold) {
  CRtmDoc* doc = Rtm();
  MakeRealTime(500);
  ASSERT_TRUE(doc->OnSaveDocument(Path("long.V9R").c_str()));
  ResetStates();
  MakeRealTime(300);
  ASSERT_TRUE(doc->OnSaveDocument(Path("short.V9R").c_str()));
  ResetStates();
  ASSERT_TRUE(doc->OnOpenDocument(Path("long.V9R").c_str()));
  std::int16_t* arrays[kTrgChannels];
  for (int c = 0; c < kTrgChannels; ++c) arrays[c] = gRtmTrace.record.data[c];
  const std::uint16_t* bank = gRtmTrace.bankBuffer;
  ASSERT_TRUE(doc->OnOpenDocument(Path("short.V9R").c_str()));
  for (int c = 0; c < kTrgChannels; ++c) EXPECT_EQ(gRtmTrace.record.data[c], arrays[c]) << "array " << c << " kept";
  EXPECT_EQ(gRtmTrace.bankBuffer, bank) << "the bank buffer kept";
  ASSERT_EQ(ByValue(gRtmTrace.record.count), 300u);

  const Slots stored = SlotsOf(2, 1);  // channel 3 (array 2) has no slot
  for (int c = 0; c < kTrgChannels; ++c) {
    const bool in_file = std::find(stored.begin(), stored.end(), c) != stored.end();
    int wrong = 0;
    for (std::uint32_t s = 0; s < kTrgRealTimeCapacity; ++s)
      wrong += gRtmTrace.record.data[c][s] != (in_file && s < 300 ? Sample(c, s) : 0);
    EXPECT_EQ(wrong, 0) << "array " << c;
  }
  int wrong_flags = 0, wrong_bits = 0;
  for (std::uint32_t s = 0; s < kTrgRealTimeCapacity; ++s) {
    wrong_flags += gRtmTrace.bankBuffer[s] != (s < 300 && s % 7 == 0 ? 1 : 0);
    const auto word = static_cast<std::uint16_t>(s < 300 ? Sample(5, s) : 0);
    for (int j = 0; j < 8; ++j) {
      wrong_bits += gRtmTrace.digitalData.bits[j][s] != ((word >> j) & 1);
      wrong_bits += gRtmTrace.digitalGlitch.bits[j][s] != ((word >> (8 + j)) & 1);
    }
  }
  EXPECT_EQ(wrong_flags, 0);
  EXPECT_EQ(wrong_bits, 0) << "the digital lines split again";
  doc->OnCloseDocument();
}

// A file cut inside its bank words is refused, and the flags it brought
// before its end do not stay behind in the kept bank buffer: after the next
// load every flag past that file's count reads 0.
TEST_F(TraceFileTest, AFileCutInItsBankWordsLeavesNoFlagsForTheNextLoad) {
  CRtmDoc* doc = Rtm();
  MakeRealTime(500);
  ASSERT_TRUE(doc->OnSaveDocument(Path("long.V9R").c_str()));
  ResetStates();
  MakeRealTime(100);
  ASSERT_TRUE(doc->OnSaveDocument(Path("short.V9R").c_str()));
  ResetStates();
  const std::size_t bank_at = kHeader + 500 * sizeof(std::int16_t) * SlotsOf(2, 1).size();
  WriteAll("cut.V9R", ReadAll("long.V9R").substr(0, bank_at + 400 * sizeof(std::uint16_t)));
  ASSERT_TRUE(doc->OnOpenDocument(Path("short.V9R").c_str()));
  const std::uint16_t* bank = gRtmTrace.bankBuffer;
  EXPECT_FALSE(doc->OnOpenDocument(Path("cut.V9R").c_str()));
  ASSERT_TRUE(doc->OnOpenDocument(Path("short.V9R").c_str()));
  ASSERT_EQ(gRtmTrace.bankBuffer, bank) << "the bank buffer kept";
  int wrong_flags = 0;
  for (std::uint32_t s = 0; s < kTrgRealTimeCapacity; ++s)
    wrong_flags += gRtmTrace.bankBuffer[s] != (s < 100 && s % 7 == 0 ? 1 : 0);
  EXPECT_EQ(wrong_flags, 0);
  doc->OnCloseDocument();
}

// Loads in turn into arrays that a caller first filled to their end, longer
// and shorter, with and without a digital channel or a slot: after each one
// every sample, flag and bit the file does not hold reads 0, as after a first
// load, however little of it the loads before had written.
TEST_F(TraceFileTest, LoadsInTurnLeaveNothingOfWhatWasThereBefore) {
  CRtmDoc* doc = Rtm();
  const struct {
    const char* name;
    int analog, digital;
    std::uint32_t count;
  } files[] = {
      {"a.V9R", 2, 1, 500}, {"b.V9R", 3, 0, 300}, {"c.V9R", 5, 1, kTrgRealTimeCapacity},
      {"d.V9R", 0, 1, 7},   {"e.V9R", 2, 1, 0},   {"f.V9R", 2, 1, 300},
  };
  for (const auto& f : files) {
    MakeRealTime(f.count);
    MakeTrace(gRtmTrace, true, f.analog, f.digital, f.count);
    ASSERT_TRUE(doc->OnSaveDocument(Path(f.name).c_str())) << f.name;
    ResetStates();
  }
  // A caller's record full to its end, and its digital word split whole.
  MakeTrace(gRtmTrace, true, 5, 1, kTrgRealTimeCapacity);
  for (int c = 0; c < kTrgChannels; ++c) std::fill_n(gRtmTrace.record.data[c], kTrgRealTimeCapacity, std::int16_t{-1});
  std::fill_n(gRtmTrace.bankBuffer, kTrgRealTimeCapacity, std::uint16_t{1});
  gRtmTrace.digitalData = gRtmTrace.digitalGlitch = STrgDigital_Data{};
  ASSERT_EQ(TrgDigitalMemSeparation(&gRtmTrace.record, kTrgChannels, &gRtmTrace.digitalData, &gRtmTrace.digitalGlitch), 1);

  // The arrays are kept from the first load on.
  for (const auto& f : {files[0], files[1], files[3], files[2], files[4], files[5], files[1]}) {
    ASSERT_TRUE(doc->OnOpenDocument(Path(f.name).c_str())) << f.name;
    ASSERT_EQ(ByValue(gRtmTrace.record.count), f.count) << f.name;
    const Slots stored = SlotsOf(f.analog, f.digital);
    for (int c = 0; c < kTrgChannels; ++c) {
      const bool in_file = std::find(stored.begin(), stored.end(), c) != stored.end();
      int wrong = 0;
      for (std::uint32_t s = 0; s < kTrgRealTimeCapacity; ++s)
        wrong += gRtmTrace.record.data[c][s] != (in_file && s < f.count ? Sample(c, s) : 0);
      EXPECT_EQ(wrong, 0) << f.name << " array " << c;
    }
    int wrong_flags = 0;
    for (std::uint32_t s = 0; s < kTrgRealTimeCapacity; ++s)
      wrong_flags += gRtmTrace.bankBuffer[s] != (s < f.count && s % 7 == 0 ? 1 : 0);
    EXPECT_EQ(wrong_flags, 0) << f.name;
    if (f.digital == 0) continue;
    int wrong_bits = 0;
    for (std::uint32_t s = 0; s < kTrgRealTimeCapacity; ++s) {
      const auto word = static_cast<std::uint16_t>(s < f.count ? Sample(5, s) : 0);
      for (int j = 0; j < 8; ++j) {
        wrong_bits += gRtmTrace.digitalData.bits[j][s] != ((word >> j) & 1);
        wrong_bits += gRtmTrace.digitalGlitch.bits[j][s] != ((word >> (8 + j)) & 1);
      }
    }
    EXPECT_EQ(wrong_bits, 0) << f.name;
  }
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, SaveChoosesTheFormByTheExtension) {
  MakeRealTime(10);
  CRtmDoc* doc = Rtm();
  // Save as to a CSV name exports CSV; the document keeps its name (none).
  save_names_ = {Path("out.csv")};
  doc->OnFileSaveAs();
  EXPECT_EQ(doc->m_nSaveKind, CTraceFileDoc::kSaveCsv);
  EXPECT_EQ(doc->GetPathName(), "");
  EXPECT_EQ(ReadAll("out.csv").rfind(Text(mqd9::IDS_TRACE_CSV_KIND).substr(0, 10), 0), 0u);
  EXPECT_TRUE(Backend().Boxes().empty());
  // Any other extension: message 12009, then the trace format all the same.
  save_names_ = {Path("out.txt")};
  doc->OnFileSaveAs();
  EXPECT_EQ(doc->m_nSaveKind, CTraceFileDoc::kSaveOther);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_WRONG_EXTENSION)});
  EXPECT_EQ(FieldAt<std::uint32_t>(ReadAll("out.txt"), 68), 10u);
  // Cancelling the name saves nothing.
  Backend().ClearBoxes();
  doc->OnFileSaveAs();
  EXPECT_EQ(save_prompts_, 3);
  EXPECT_TRUE(Backend().Boxes().empty());
  doc->OnCloseDocument();
}

// A CSV export renamed the document "trace1.CSV", so that its next Save
// exported again and its own file was never written: an export leaves the
// document's name and modified state alone, in the container's title too.
TEST_F(TraceFileTest, ACsvExportLeavesTheDocumentsNameAndState) {
  MakeRealTime(10);
  CRtmDoc* doc = Rtm();
  doc->SetPathName(Path("trace1.V9R").c_str(), false);
  doc->SetModifiedFlag(true);
  save_names_ = {Path("trace1.CSV")};
  doc->OnFileSaveAs();
  EXPECT_EQ(doc->m_nSaveKind, CTraceFileDoc::kSaveCsv);
  EXPECT_TRUE(Exists("trace1.CSV"));
  EXPECT_EQ(doc->GetPathName(), Path("trace1.V9R"));
  EXPECT_EQ(doc->GetTitle(), "trace1.V9R");
  EXPECT_TRUE(doc->IsModified());
  // Save writes the trace file under the document's name, and that clears the flag.
  Backend().ClearBoxes();
  doc->OnFileSave();
  EXPECT_EQ(doc->m_nSaveKind, 1);
  EXPECT_EQ(FieldAt<std::uint32_t>(ReadAll("trace1.V9R"), 68), 10u);
  EXPECT_FALSE(doc->IsModified());
  // A save as to a trace name takes that name.
  save_names_ = {Path("trace2.V9R")};
  doc->OnFileSaveAs();
  EXPECT_EQ(doc->GetPathName(), Path("trace2.V9R"));
  doc->OnCloseDocument();
}

// A save that cannot be written is told once, by the box that names the
// cause, and the document keeps its name and its changes.
TEST_F(TraceFileTest, ASaveThatCannotBeWrittenIsToldOnce) {
  MakeRealTime(10);
  CRtmDoc* doc = Rtm();
  doc->SetPathName(Path("trace1.V9R").c_str(), false);
  for (const char* name : {"/no/such/folder/t.V9R", "/no/such/folder/t.CSV"}) {
    SCOPED_TRACE(name);
    doc->SetModifiedFlag(true);
    save_names_ = {name};
    Backend().ClearBoxes();
    doc->OnFileSaveAs();
    EXPECT_EQ(BoxTexts().size(), 1u) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(doc->GetPathName(), Path("trace1.V9R"));
    EXPECT_TRUE(doc->IsModified());
  }
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, NoSaveNorCloseWhileTracingNorSaveWithoutData) {
  MakeRealTime(10);
  CRtmDoc* doc = Rtm();
  gRtmTrace.state = 1;
  doc->OnFileSave();
  doc->OnFileSaveAs();
  EXPECT_FALSE(doc->CanCloseFrame(nullptr));
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_TRACE_RUNNING_CANNOT_SAVE),
                                                  Text(mqd9::IDS_TRACE_RUNNING_CANNOT_SAVE),
                                                  Text(mqd9::IDS_TRACE_RUNNING_CANNOT_CLOSE),
                                                  Text(mqd9::IDS_TRACE_RUNNING_CANNOT_CLOSE)}));
  EXPECT_EQ(save_prompts_, 0);
  gRtmTrace.state = 0;
  Backend().ClearBoxes();
  doc->SetDataPresent(false);
  doc->OnFileSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_NO_DATA)});
  doc->OnCloseDocument();
}

TEST_F(TraceFileTest, SaveWithoutPathAsksForAName) {
  MakeRealTime(10);
  CRtmDoc* rtm = Rtm();
  save_names_ = {Path("named.V9R")};
  rtm->OnFileSave();
  EXPECT_EQ(rtm->GetPathName(), Path("named.V9R"));
  EXPECT_TRUE(Backend().Boxes().empty());  // no message on this road
  rtm->OnCloseDocument();

  // The historical document asks the range question on this road (its Save as).
  MakeTrace(gHtmTrace, false, 1, 0, 10);
  gHtmTrace.config.save_range = 1;
  CHtmDoc* htm = Htm();
  Backend().AnswerNextBox(fw::IDCANCEL);
  htm->OnFileSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_TRACE_SAVE_SHOWN_PART_ASK)});
  EXPECT_EQ(save_prompts_, 1);
  // With a path it saves without the question, the outcome in a plain box.
  Backend().ClearBoxes();
  htm->SetPathName(Path("p.V9H").c_str(), false);
  htm->OnFileSave();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_DONE)});
  EXPECT_EQ(Backend().Boxes().back().type & fw::MB_ICONMASK, 0u);
  htm->OnCloseDocument();
}

TEST_F(TraceFileTest, TimeAxisCodeOutsideItsTableIsOneSecond) {
  CRtmDoc* rtm = Rtm();
  CHtmDoc* htm = Htm();
  gRtmTrace.config.time_axis_code = 8;
  gHtmTrace.config.time_axis_code = -1;
  EXPECT_EQ(rtm->GetTimeAxisMs(), 1000.0);
  EXPECT_EQ(htm->GetTimeAxisMs(), 1000.0);
  // The code follows the answer.
  EXPECT_EQ(gRtmTrace.config.time_axis_code, 3);
  EXPECT_EQ(gHtmTrace.config.time_axis_code, 9);
  gRtmTrace.config.sampling_code = 9;
  gHtmTrace.config.sampling_code = 11;
  EXPECT_EQ(rtm->GetSamplingMs(), 50.0);
  EXPECT_EQ(htm->GetSamplingMs(), 1.0);
  rtm->OnCloseDocument();
  htm->OnCloseDocument();
}

}  // namespace

namespace {

TEST_F(TraceFileTest, ReferenceLoadFillsTheReferenceAndLeavesTheCurrentTrace) {
  MakeRealTime(30);
  CRtmDoc* doc = Rtm();
  ASSERT_TRUE(doc->OnSaveDocument(Path("r.V9R").c_str()));
  // The current trace: another configuration, comment and snapshot.
  gRtmTrace.config.analog_count = 1;
  gRtmTrace.config.digital_count = 0;
  gRtmTrace.comment = "current";
  TRACE_PARAM_ENTRY* shown = gRtmTrace.paramEntries;
  gRtmTrace.completedRead = 1;
  doc->SetRefLoading();
  ASSERT_TRUE(doc->OnOpenDocument(Path("r.V9R").c_str()));
  doc->ClearRefLoading();
  const STrgTrace_Data& ref = gRtmTrace.refRecord;
  EXPECT_STREQ(ref.name, "R1");
  EXPECT_EQ(ref.count, 30u);
  EXPECT_EQ(ref.data[4][29], Sample(4, 29));
  ASSERT_NE(gRtmTrace.refBankBuffer, nullptr);
  EXPECT_EQ(gRtmTrace.refBankBuffer[7], 1);
  EXPECT_EQ(gRtmTrace.refConfig.analog_count, 2);
  EXPECT_EQ(gRtmTrace.refDigitalData.bits[0][1], 1);
  EXPECT_EQ(gRtmTrace.config.analog_count, 1);
  EXPECT_EQ(gRtmTrace.comment, "current");
  EXPECT_EQ(gRtmTrace.paramEntries, shown);
  EXPECT_EQ(gRtmTrace.completedRead, 0);
  EXPECT_EQ(gRtmTrace.record.count, 30u);  // the current trace's own
  doc->OnCloseDocument();
}

// The rows of a file into the record's arrays against a sample-by-sample
// split, for every number of words a row can hold and counts on and beside
// the groups and blocks the reader works in, the rows at the file's start,
// after a header (rows then cross the ends of the input's reads) and after an
// odd number of bytes; nothing past the count is written.
TEST(TraceFileRows, EveryRowWidthSplitsIntoItsArraysUpToTheCount) {
  constexpr std::uint32_t cap = kTrgRealTimeCapacity;
  constexpr std::int16_t kUntouched = 0x5A5A;
  const struct {
    int analog, digital;
  } widths[] = {{1, 0}, {2, 0}, {0, 1}, {4, 0}, {2, 1}, {5, 1}};
  const std::uint32_t counts[] = {1, 7, 8, 9, 2047, 2048, 2049, 61437, cap};
  std::vector<std::int16_t> arrays[kTrgChannels];
  for (auto& a : arrays) a.resize(cap);
  for (const auto& w : widths) {
    int slots[kTrgChannels];
    const int n = TraceFile_Slots(w.analog, w.digital, slots);
    for (std::uint32_t count : counts)
      for (std::size_t before : {std::size_t{0}, sizeof(TRACE_FILE_HEADER), std::size_t{7}}) {
        std::vector<std::int16_t> rows(static_cast<std::size_t>(count) * n);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int16_t>(i * 40503u + count);
        std::vector<fw::BYTE> bytes(before + rows.size() * 2, 0xEE);
        std::memcpy(bytes.data() + before, rows.data(), rows.size() * 2);
        fw::CMemFile file(std::move(bytes));
        fw::CArchive ar(&file, fw::CArchive::load);
        TRACE_FILE_HEADER header{};
        header.config.analog_count = static_cast<std::int16_t>(w.analog);
        header.config.digital_count = static_cast<std::int16_t>(w.digital);
        header.data_count = count;
        STrgTrace_Data record{};
        record.capacity = cap;
        for (int c = 0; c < kTrgChannels; ++c) {
          std::fill_n(arrays[c].begin(), std::min(cap, count + 16), kUntouched);
          record.data[c] = arrays[c].data();
        }
        TraceFileInput in(ar);
        std::vector<fw::BYTE> skipped(before);
        in.ReadExact(skipped.data(), before);
        TraceFile_ReadRows(in, header, record);
        for (int k = 0; k < n; ++k) {
          const std::int16_t* got = arrays[slots[k]].data();
          std::uint32_t wrong = 0;
          for (std::uint32_t r = 0; r < count; ++r) wrong += got[r] != rows[static_cast<std::size_t>(r) * n + k];
          for (std::uint32_t r = count; r < std::min(cap, count + 16); ++r) wrong += got[r] != kUntouched;
          EXPECT_EQ(wrong, 0u) << n << " words a row, " << count << " rows after " << before << " bytes, slot " << k;
        }
      }
  }
}

}  // namespace

// The comment comes whole whatever its length beside the input's reads (the
// first fills the buffer, a large rest comes straight from the file, a short
// one through the buffer), is empty when the file ends inside it, and what
// follows it in a file is not part of it.
TEST(TraceFileComment, EveryLengthReadsBackAndACutOneReadsEmpty) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2000}, std::size_t{4091},
                                   std::size_t{4092}, std::size_t{4093}, std::size_t{70000}, std::size_t{122976},
                                   std::size_t{140001}}) {
    std::string comment(length, '\0');
    for (std::size_t i = 0; i < length; ++i) comment[i] = static_cast<char>('a' + i % 23);
    fw::CMemFile written;
    {
      fw::CArchive ar(&written, fw::CArchive::store);
      TraceFile_WriteComment(ar, comment);
    }
    const std::vector<fw::BYTE>& bytes = written.Data();
    const auto read = [](std::vector<fw::BYTE> file) {
      fw::CMemFile in(std::move(file));
      fw::CArchive ar(&in, fw::CArchive::load);
      TraceFileInput input(ar);
      return TraceFile_ReadComment(input);
    };
    EXPECT_EQ(read(bytes), comment) << length;
    std::vector<fw::BYTE> longer = bytes;
    longer.insert(longer.end(), 5000, 'x');
    EXPECT_EQ(read(longer), comment) << length << " with bytes after it";
    if (length > 0) {
      EXPECT_EQ(read({bytes.begin(), bytes.end() - 1}), "") << length << " cut by one byte";
    }
  }
}

// A read comes whole up to the file's end whatever its size, the first one
// larger than the input's buffer too; past the end nothing more comes.
TEST(TraceFileInput, AReadLargerThanTheBufferComesWholeEvenAsTheFirst) {
  std::vector<fw::BYTE> bytes(2 * TraceFileInput::kSize + 5);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<fw::BYTE>(i * 7 + i / 251);
  for (const std::size_t first : {TraceFileInput::kSize + 1, std::size_t{10}}) {
    fw::CMemFile file{std::vector<fw::BYTE>(bytes)};
    fw::CArchive ar(&file, fw::CArchive::load);
    TraceFileInput in(ar);
    std::vector<fw::BYTE> got(bytes.size() + 1);
    EXPECT_EQ(in.Read(got.data(), first), first) << first;
    EXPECT_EQ(in.Read(got.data() + first, got.size() - first), bytes.size() - first) << first;
    got.pop_back();
    EXPECT_TRUE(got == bytes) << first;
    EXPECT_EQ(in.Read(got.data(), 1), 0u) << first;
  }
}
