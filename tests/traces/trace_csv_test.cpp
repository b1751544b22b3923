// The CSV export of the trace documents: the whole file of a trace with two
// analogue and one digital channel, the cell forms of the format word, the
// rows against the printf forms they replaced, the displayed-screen export, an
// empty trace and a file that cannot be made.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "link/texts/module_texts.h"
#include "tests/traces/traces_fixture.h"

namespace {

class TraceCsvTest : public TraceDocTest {
 protected:
  // Two analogue channels (formats 0x8002 and 0) and one digital channel, two samples.
  void MakeSmallTrace() {
    MakeTrace(gRtmTrace, true, 2, 1, 2);
    STrgTrace_Data& r = gRtmTrace.record;
    r.data[0][0] = static_cast<std::int16_t>(0xFB2C);
    r.data[1][0] = 7;
    r.data[5][0] = 0x0001;  // line 0 set, no glitch
    r.data[0][1] = 100;
    r.data[1][1] = static_cast<std::int16_t>(0xFFFF);  // unsigned: 65535
    r.data[5][1] = 0x0100;  // line 0 clear, its glitch set
    ASSERT_EQ(TrgDigitalMemSeparation(&r, kTrgChannels, &gRtmTrace.digitalData, &gRtmTrace.digitalGlitch), 1);
    TRACE_FILE_HEADER& h = gRtmTrace.header;
    h.trigger_found = 3;
    h.trigger_index = 5;
    h.trigger_channel = 1;
    h.x_unit = 1;
    h.sample_ms = 10;
    h.x_scale_max = 990;
    h.x_grid = 100;
    h.scale[0] = 0.01f;
    h.scale[1] = 1.0f;
    h.display_format[0] = static_cast<std::int16_t>(0x8002);
    h.display_format[1] = 0;
    TRACE_CHANNEL_CONFIG& c = gRtmTrace.config;
    c.source[0] = 3;
    c.source[1] = 5;
    c.flag_group[2] = 4;
    c.trigger_flag[0] = 7;
    c.trigger_level[0] = -100;
    c.trigger_level[1] = 20;
    c.edge[0] = 1;
    c.edge[2] = 3;
    c.post_trigger = 100;
    for (int i = 0; i < 10; ++i) c.position[i] = static_cast<std::int16_t>(i + 1);
    std::strcpy(c.wave_name[0], "速度");
    std::strcpy(c.wave_name[1], "トルク");
    std::strcpy(c.wave_name[2], "ＳＯＮ");
    h.config = c;
  }
  CRtmDoc* Doc() { return NewDoc<CRtmDoc>(rtm_); }
};

TEST_F(TraceCsvTest, WholeFileOfTwoAnalogueAndOneDigitalChannel) {
  MakeSmallTrace();
  CRtmDoc* doc = Doc();
  ASSERT_EQ(doc->ExportCsv(Path("t.csv").c_str()), 1);
  const std::string expected =
      "トレース種別,リアルタイムトレース\r\n"
      "サーボベンチVer.,Vs-V2.03\r\n"
      "サーボアンプタイプ,VELTA9\r\n"
      "バンク切替失敗(1:あり、0:なし),0\r\n"
      "トリガポイント検出(1:あり、0:なし),1\r\n"
      "トリガポイントインデックス,5\r\n"
      "トリガ検出Ｃｈ (1<) (アナログのみ、デジタルはＣｈの検出はしていない),1\r\n"
      "\r\n"
      "グラフＯＣＸ関連\r\n"
      "グラフＸ軸単位,1\r\n"
      "サンプル時間,10\r\n"
      "Ｘ軸スケール最大設定値,990\r\n"
      "Ｘ軸補助線間隔時間,100\r\n"
      "\r\n"
      "モニタ波形情報\r\n"
      "アナログ本数,2\r\n"
      "デジタル本数,1\r\n"
      "ｃｈ１～１０波形種別(0:未使用、1:ｱﾅﾛｸﾞ、2:ﾃﾞｼﾞﾀﾙ),1,1,2,0,0,0,0,0,0,0\r\n"
      "ｃｈ１～１０ソースインデックス(0～の選択画面相対ｲﾝﾃﾞｯｸｽ),3,5,0,0,0,0,0,0,0,0\r\n"
      "ｃｈ１～１０デジタルファイルインデックス(0～の選択画面相対ｲﾝﾃﾞｯｸｽ),0,0,4,0,0,0,0,0,0,0\r\n"
      "ｃｈ１～１０トリガフラグ(0:なし、1:あり),1,0,0,0,0,0,0,0,0,0\r\n"
      "ｃｈ１～５トリガレベル,-100,20,0,0,0\r\n"
      "ｃｈ１～１０エッジフラグ デジタルアナログ共通(0:未使用、1:↑、2:↓、3:Lﾚﾍﾞﾙ、4:Hﾚﾍﾞﾙ),1,0,3,0,0,0,0,0,0,0\r\n"
      "サンプリング時間,3\r\n"
      "ポストトリガ数,100\r\n"
      "時間軸,3\r\n"
      "Ｃｈ１～１０位置調整,1,2,3,4,5,6,7,8,9,10\r\n"
      "\r\n"
      "データ部\r\n"
      "データ数,2\r\n"
      "波形種別,Ｃｈ1,Ｃｈ2,Ｃｈ3,\r\n"
      "波形種別,アナログ,アナログ,データ,グリッジ\r\n"
      "波形名,速度,トルク,ＳＯＮ,\r\n"
      ",-12.36,7,1,0\r\n"
      ",1.00,65535,0,1\r\n";
  EXPECT_EQ(ReadAll("t.csv"), expected);
  EXPECT_EQ(gRtmTrace.header.data_count, 2u);
  doc->OnCloseDocument();
}

TEST_F(TraceCsvTest, CellsFollowTheFormatWord) {
  MakeTrace(gHtmTrace, false, 3, 0, 1);
  TRACE_FILE_HEADER& h = gHtmTrace.header;
  gHtmTrace.record.data[0][0] = -7;
  gHtmTrace.record.data[1][0] = -7;
  gHtmTrace.record.data[2][0] = -7;
  for (int c = 0; c < 3; ++c) {
    h.scale[c] = 0.5f;
    h.offset[c] = 100.0f;
  }
  h.display_format[0] = static_cast<std::int16_t>(0x8000);  // signed, no decimals: rounded, no offset
  h.display_format[1] = static_cast<std::int16_t>(0x8001);  // signed, one decimal, with the offset
  h.display_format[2] = 0;                                   // unsigned: 65529 x 0.5
  gHtmTrace.config.sampling_code = 1;                        // 0.2 ms: written in microseconds
  CHtmDoc* doc = NewDoc<CHtmDoc>(htm_);
  ASSERT_EQ(doc->ExportCsv(Path("f.csv").c_str()), 1);
  const std::string text = ReadAll("f.csv");
  EXPECT_NE(text.find("トレース種別,ヒストリカルトレース\r\n"), std::string::npos);
  EXPECT_NE(text.find("サンプル時間,200\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.rfind("\r\n", text.size() - 3) + 2), ",-4,96.5,32764\r\n");
  doc->OnCloseDocument();
}

// The rows as the export wrote them through printf, cell by cell, before it
// formatted its numbers itself: the reference the rows are held to.
std::string CsvRowsThroughPrintf(const STrace_Data& t, std::uint32_t count) {
  const TRACE_FILE_HEADER& h = t.header;
  const TRACE_CHANNEL_CONFIG& c = t.header.config;
  const int analog = std::clamp<int>(c.analog_count, 0, kTraceAnalogMax);
  const int digital = std::clamp<int>(c.digital_count, 0, kTraceChannelRows - analog);
  const STrgTrace_Data& r = t.record;
  std::string csv;
  char cell[64];
  for (std::uint32_t row = 0; row < count; ++row) {
    const std::uint64_t s = row;
    for (int ch = 0; ch < analog; ++ch) {
      const std::int16_t* words = TrgArray(&r, ch);
      const std::int16_t word = words != nullptr && s < r.capacity ? words[s] : 0;
      const auto format = static_cast<std::uint16_t>(h.display_format[ch]);
      const float raw = (format & kTraceFormatSigned) ? static_cast<float>(word)
                                                      : static_cast<float>(static_cast<std::uint16_t>(word));
      const int decimals = format & kTraceFormatDecimals;
      if (decimals > 0) {
        const float value = raw * h.scale[ch] + h.offset[ch];
        csv += PrdFormat(",%.*f", decimals, static_cast<double>(value));
      } else {
        const float value = raw * h.scale[ch];
        std::snprintf(cell, sizeof cell, ",%.0f", static_cast<double>(value));
        csv += cell;
      }
    }
    for (int k = 0; k < digital; ++k) {
      auto bit = [&](const STrgDigital_Data& d) {
        const std::uint8_t* bits = k < kTrgDigitalArrays ? d.bits[k] : nullptr;
        return bits != nullptr && s < d.capacity ? (bits[s] != 0 ? 1 : 0) : 0;
      };
      std::snprintf(cell, sizeof cell, ",%d,%d", bit(t.digitalData), bit(t.digitalGlitch));
      csv += cell;
    }
    csv += "\r\n";
  }
  return csv;
}

// Every analogue cell, digital pair and gap of the rows is the text printf
// gave: negative zero, ties at .5 (half to even on the exact binary value),
// unsigned words, large values and many decimals, infinities and both NaNs,
// samples beyond an array's end and lines without an array.
TEST_F(TraceCsvTest, RowsAreTheTextPrintfWroteByteForByte) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Column {
    std::uint16_t format;
    float scale, offset;
  };
  struct Case {
    const char* what;
    bool realtime;
    int digital;
    std::array<Column, kTraceAnalogMax> columns;
    std::vector<const char*> shows;  // forms the rows must reach
  } cases[] = {
      {"signs, zeros and ties", true, 2,
       {{{0x8000, -1.0f, 0.0f}, {0x8000, 0.5f, 0.0f}, {0x8002, 0.125f, 0.0f}, {0x8001, 0.1f, -0.05f}, {0x0000, 1.0f, 0.0f}}},
       {"\r\n,-0,", ",2,", ",-2,", ",4,", ",0.12,", ",0.62,", ",65535", ",1,1"}},
      {"large, long and not a number", true, 1,
       {{{0x8000, kInf, 0.0f}, {0x8003, 1e30f, 0.0f}, {0x8000 | 20, 0.1f, 0.0f}, {0x8000 | 12, 1.0f / 3.0f, 0.0f},
         {0x8001, 1.0f, kNaN}}},
       {",inf,", ",-inf,", "\r\n,-nan,", ",nan,", ",-32768000493075373092919340401950720.000,",
        ",-0.10000000149011611938,", ",-0.333333343267,"}},
      {"more decimals than a cell holds", true, 0,
       {{{0x8000 | 70, 0.1f, 0.0f}, {0x8000 | 200, 1.0f / 3.0f, 0.0f}, {0x8000, kInf, 0.0f}, {0x8002, 0.125f, 0.0f},
         {0x0000, 1.0f, 0.0f}}},
       {",0.1000000014901161193847656250000000000000000000000000000000000000000000,", ",-inf,", ",0.62,", "65535\r\n"}},
      {"odd scales", true, 1,
       {{{0x8001, 0.0137f, -3.3f}, {0x8003, 3.3e-5f, 0.0f}, {0x8005, 7.77f, 0.1f}, {0x0007, 0.001f, -1e-4f},
         {0x8009, 1.1f, 0.0f}}},
       {}},
      {"unsigned with offsets, historical", false, 5,
       {{{0x0003, 0.001f, 2.5f}, {0x0000, -0.25f, 9.0f}, {0x8004, 0.0001f, -1.0f}, {0x0002, 2.5f, 0.005f},
         {0x8000, 1e-3f, 0.0f}}},
       {",0,0,0,0\r\n"}},
  };
  const std::int16_t words[] = {0, 1, -1, 3, 5, 7, -5, -7, 25, 100, 12345, -12345, 32767, -32768};
  constexpr auto kWords = static_cast<std::uint32_t>(std::size(words));
  // The table's words three times over, then pseudo-random ones.
  const std::uint32_t count = 3 * kWords + 400;
  auto word = [&words](std::uint32_t s, int ch) {
    if (s < 3 * kWords) return words[(s + static_cast<std::uint32_t>(ch)) % kWords];
    return static_cast<std::int16_t>(((s * 2654435761u) >> 7) ^ (static_cast<std::uint32_t>(ch) * 40503u));
  };
  for (const Case& c : cases) {
    ResetStates();
    STrace_Data& t = c.realtime ? static_cast<STrace_Data&>(gRtmTrace) : static_cast<STrace_Data&>(gHtmTrace);
    MakeTrace(t, c.realtime, kTraceAnalogMax, c.digital, count);
    for (int ch = 0; ch < kTraceAnalogMax; ++ch) {
      for (std::uint32_t s = 0; s < count; ++s) t.record.data[ch][s] = word(s, ch);
      t.header.display_format[ch] = static_cast<std::int16_t>(c.columns[static_cast<std::size_t>(ch)].format);
      t.header.scale[ch] = c.columns[static_cast<std::size_t>(ch)].scale;
      t.header.offset[ch] = c.columns[static_cast<std::size_t>(ch)].offset;
    }
    // Gaps: the last rows beyond the analogue arrays' end, and for the
    // historical trace a channel and a digital line without an array and
    // glitches ending early.
    t.record.capacity = count - 4;
    std::int16_t* kept_channel = t.record.data[2];
    std::uint8_t* kept_line = t.digitalData.bits[1];
    if (!c.realtime) {
      t.record.data[2] = nullptr;
      t.digitalData.bits[1] = nullptr;
      t.digitalGlitch.capacity = count - 2;
    }
    CTraceFileDoc* doc = c.realtime ? static_cast<CTraceFileDoc*>(NewDoc<CRtmDoc>(rtm_))
                                    : static_cast<CTraceFileDoc*>(NewDoc<CHtmDoc>(htm_));
    ASSERT_EQ(doc->ExportCsv(Path("rows.csv").c_str()), 1) << c.what;
    const std::string expected = CsvRowsThroughPrintf(t, count);
    t.record.data[2] = kept_channel;
    t.digitalData.bits[1] = kept_line;
    const std::string text = ReadAll("rows.csv");
    const std::size_t names = text.find(Text(mqd9::IDS_CSV_WAVE_NAME));
    ASSERT_NE(names, std::string::npos) << c.what;
    const std::size_t rows = text.find("\r\n", names) + 2;
    EXPECT_EQ(text.substr(rows), expected) << c.what;
    for (const char* form : c.shows) EXPECT_NE(expected.find(form), std::string::npos) << c.what << ": " << form;
    doc->OnCloseDocument();
  }
}

TEST_F(TraceCsvTest, DisplayedScreenExportAndEmptyTrace) {
  MakeTrace(gRtmTrace, true, 1, 0, 1000);
  gRtmTrace.header.display_start = 9950;  // sample 995: five rows left
  gRtmTrace.header.trigger_found = 1;
  gRtmTrace.header.trigger_index = 997;
  gRtmTrace.header.scale[0] = 1.0f;
  gRtmTrace.config.save_range = 1;
  CRtmDoc* doc = Doc();
  ASSERT_EQ(doc->ExportCsv(Path("s.csv").c_str()), 1);
  std::string text = ReadAll("s.csv");
  EXPECT_NE(text.find("トリガポイントインデックス,2\r\n"), std::string::npos);
  EXPECT_NE(text.find("データ数,5\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.find("波形名,\r\n") + std::strlen("波形名,\r\n")), ",695\r\n,696\r\n,697\r\n,698\r\n,699\r\n");
  EXPECT_EQ(gRtmTrace.config.save_range, 0);
  EXPECT_EQ(gRtmTrace.header.data_count, 5u);
  EXPECT_EQ(gRtmTrace.header.trigger_index, 997u);

  // An empty trace: every header line and the three heading rows, no rows.
  gRtmTrace.record.count = 0;
  ASSERT_EQ(doc->ExportCsv(Path("e.csv").c_str()), 1);
  text = ReadAll("e.csv");
  EXPECT_NE(text.find("データ数,0\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - std::strlen("波形名,\r\n")), "波形名,\r\n");

  // A file that cannot be made: message 12010, and the save reports its failure.
  EXPECT_EQ(doc->ExportCsv(Path("no/such/folder/x.csv").c_str()), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_SAVE_CREATE_FAILED)});
  gRtmTrace.record.count = 10;
  gRtmTrace.header.data_count = 10;
  doc->SetDataPresent(true);
  doc->SetPathName(Path("no/such/folder/x.csv").c_str(), false);
  Backend().ClearBoxes();
  doc->OnFileSave();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_SAVE_CREATE_FAILED), Text(mqd9::IDS_SAVE_FAILED)}));
  doc->OnCloseDocument();
}

}  // namespace
