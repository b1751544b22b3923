// The CSV export of the trace documents: the whole file of a trace with two
// analogue and one digital channel, the cell forms of the format word, the
// displayed-screen export, an empty trace and a file that cannot be made.
#include <cstring>
#include <string>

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
