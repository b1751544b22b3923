// The parameter snapshot against the emulated amplifier over the real link:
// parameters 1 to 99 with their show flags, names and decimals; a failed read
// leaves nothing to show; emptying the page keeps the header's snapshot.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/handlers_params.h"
#include "link/files/setup_files.h"
#include "link/parameters/parameter_set.h"
#include "link/parameters/parameter_transfer.h"
#include "link/texts/module_texts.h"
#include "resources/prd9/ids.h"
#include "tests/trace/engine/trace_fixture.h"
#include "traces/param_snapshot.h"
#include "traces/trace_state.h"

namespace {

class ParamSnapshotTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    InstallDefinitionTables();
    gRtmTrace = SRtmTrace_Data{};
  }
  void TearDown() override {
    gRtmTrace = SRtmTrace_Data{};
    TraceTest::TearDown();
  }
  static TRACE_FILE_HEADER Stale() {
    TRACE_FILE_HEADER h{};
    std::memset(static_cast<void*>(h.params), 'x', sizeof h.params);
    return h;
  }
};

// The amplifier of the connection file's current row (a serial line here, where
// row "0" would be the file's header line).
TEST_F(ParamSnapshotTest, TakesParametersOneTo99WithTheirDecimals) {
  Amp().UpdateState([](emu::AmpState& s) {
    emu::LoadParams(s);
    ASSERT_TRUE(emu::SetParamValue(s, 20, 1.5));  // two decimals
    ASSERT_TRUE(emu::SetParamValue(s, 1, 2));
  });
  TRACE_FILE_HEADER h = Stale();
  EXPECT_EQ(srvUieParamSnapshot(h), 0);
  const TRACE_PARAM_ENTRY& e = h.params[19];
  EXPECT_EQ(e.show, 1);
  EXPECT_EQ(e.number, 20);
  EXPECT_STREQ(e.name, "イージーチューニング：ストローク");
  EXPECT_STREQ(e.value, "1.50");
  EXPECT_STREQ(h.params[0].value, "2");
  for (int k = 0; k < kTraceParamEntries; ++k) {
    EXPECT_EQ(h.params[k].number, k + 1);
    EXPECT_EQ(h.params[k].name[49], 0);
    EXPECT_LT(std::strlen(h.params[k].value), sizeof h.params[k].value);
  }
  // Listed only with the Scp option: 1, 17-19, 24, 36, 48-50, 69, 97-99.
  for (int n : {1, 17, 18, 19, 24, 36, 48, 49, 50, 69, 97, 98, 99}) EXPECT_EQ(h.params[n - 1].show, 0) << n;
  for (int n : {2, 16, 20, 23, 25, 35, 37, 47, 51, 68, 70, 96}) EXPECT_EQ(h.params[n - 1].show, 1) << n;
}

emu::ParamCell& ParamCellOf(emu::AmpState& s, int number) {
  return s.params.cells[static_cast<std::size_t>(number - 1)];
}

// The entries as the parameter read's whole set of 693 gives them: the
// snapshot's own read must come to the same bytes.
TRACE_FILE_HEADER EntriesOfTheWholeSet() {
  TRACE_FILE_HEADER h{};
  auto set = std::make_unique<SPrdNewPara_Data>();
  set->Clear();
  std::string row;
  if (srvPrd_Amp_Rd(row) != 0 || row.empty()) row.assign(1, '0');
  if (srvPrd_NewPara_ComRd(nullptr, row.c_str(), 0, set.get(), 1, 1 + kTraceParamEntries, 0, 0) != 0) return h;
  for (int k = 0; k < kTraceParamEntries; ++k) {
    const SPrdParaItem_Data& item = set->Items[k];
    TRACE_PARAM_ENTRY& e = h.params[k];
    e.number = k + 1;
    std::memcpy(e.name, item.Name, sizeof e.name - 1);
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", PrdParaAttrDecimals(item.Attr));
    std::snprintf(e.value, sizeof e.value, format, item.Value);
  }
  return h;
}

// How the emulated amplifier's table differs from the installed one among
// the first 99: an I/O option terminal, one without a parameter, a
// hexadecimal one, names beyond the entry's and the record's width, position
// values of the third-limit and the motor-speed kind, a line cut after its
// name; and two decimal points of its own, or the table ending at 60, or
// lines ending in CR LF with one longer than a line is read.
enum class Table { kInstalled, kOdd, kOddWithoutItsDecimalPoint, kOddEndingAt60, kOddInCrLfWithALongLine };

std::string Changed(const std::string& installed, Table kind) {
  if (kind == Table::kInstalled) return installed;
  std::vector<std::string> rows;
  std::istringstream in(installed);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  const auto field = [&](int number, int column, const std::string& text) {
    std::string& row = rows[static_cast<std::size_t>(number)];
    std::size_t at = 0;
    for (int c = 0; c < column; ++c) at = row.find('\t', at) + 1;
    row.replace(at, row.find('\t', at) - at, text);
  };
  field(3, 15, "C1");
  field(4, 3, "0x0000");
  field(5, 3, "0x0002");
  std::string name(48, 'N');
  for (int i = 0; i < 30; ++i) name += "\x83\x70";
  field(6, 2, name);
  if (kind != Table::kOddWithoutItsDecimalPoint) {
    field(7, 15, "SS");
    field(14, 15, "SS");
  }
  field(8, 3, "0x0011");
  field(9, 3, "0x0211");
  field(9, 15, "SC");
  field(10, 3, "0x0111");
  field(10, 15, "KK");
  rows[11] = rows[11].substr(0, rows[11].find('\t', rows[11].find('\t', rows[11].find('\t') + 1) + 1));
  if (kind == Table::kOddEndingAt60) rows.resize(61);
  if (kind == Table::kOddInCrLfWithALongLine) {
    // Read as far as its description: its class is cut off.
    field(15, 15, "C1");
    field(15, 10, std::string(5000, 'D'));
  }
  std::string text;
  for (const std::string& r : rows) text += r + (kind == Table::kOddInCrLfWithALongLine ? "\r\n" : "\n");
  return text;
}

// Entry by entry what the parameter read's whole set gives, and with it the
// same requests: over both lines, with and without the I/O option and a motor,
// for values set, not set and unreadable, on the installed table and odd ones.
// (The decimal point the read takes is the first one among the 99, none
// beyond them, where the installed tables have it.)
TEST_F(ParamSnapshotTest, TheEntriesAreThoseOfTheWholeParameterRead) {
  const std::string table = "RSC/V9_SDP000411.TBL";
  std::string installed;
  {
    std::ifstream in(Path(table), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    installed = ss.str();
  }
  ASSERT_FALSE(installed.empty());
  struct Case {
    const char* what;
    Line line;
    std::uint8_t option;  // the system condition's option bits
    std::uint8_t motor;   // its motor code, 0xFF none
    Table table;
  };
  const Case cases[] = {
      {"installed table, serial line", Line::kDirectSerial, 0, 0x04, Table::kInstalled},
      {"installed table, USB, no motor", Line::kDirectUsb, 4, 0xFF, Table::kInstalled},
      {"odd table without the I/O option", Line::kDirectSerial, 0, 0x04, Table::kOdd},
      {"odd table with the I/O option", Line::kDirectUsb, 4, 0x04, Table::kOdd},
      {"odd table without its decimal point", Line::kDirectSerial, 4, 0x04, Table::kOddWithoutItsDecimalPoint},
      {"odd table ending at 60", Line::kDirectSerial, 0, 0xFF, Table::kOddEndingAt60},
      {"odd table in CR LF with a long line", Line::kDirectUsb, 0, 0x04, Table::kOddInCrLfWithALongLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLine(c.line);
    Write(table, Changed(installed, c.table));
    Amp().UpdateState([&](emu::AmpState& s) {
      s.ConditionByte(qli_rec::kCondMotor) = c.motor;
      s.ConditionByte(qli_rec::kCondOptionBits) = c.option;
      s.params = {};  // loaded afresh from the table
      emu::LoadParams(s);
      emu::SetParamValue(s, 100, 3);  // the installed decimal point, where there is one
      if (c.table == Table::kOdd || c.table == Table::kOddEndingAt60 || c.table == Table::kOddInCrLfWithALongLine) {
        ASSERT_TRUE(emu::SetParamValue(s, 7, 2));  // the first decimal point of the 99
        ASSERT_TRUE(emu::SetParamValue(s, 14, 4));
      }
      ASSERT_TRUE(emu::SetParamValue(s, 20, 1.5));
      ASSERT_TRUE(emu::SetParamValue(s, 2, 7));
      if (c.table != Table::kInstalled) {
        ASSERT_TRUE(emu::SetParamValue(s, 8, 12.34));
        ASSERT_TRUE(emu::SetParamValue(s, 9, 1.5));
        ASSERT_TRUE(emu::SetParamValue(s, 10, 2.5));
        ASSERT_TRUE(emu::SetParamValue(s, 5, 0xBEEF));
      }
      // Not set: the amplifier's initial value stands in (one of its own).
      ParamCellOf(s, 12).set = false;
      ParamCellOf(s, 12).initial += 3;
      ParamCellOf(s, 25).set = false;  // a motor-speed one
      // With 12 decimals neither the value nor the amplifier's initial value
      // can be read: the table's initial value stands in.
      ParamCellOf(s, 13).attr = static_cast<std::uint16_t>((ParamCellOf(s, 13).attr & ~0x0F00) | 0x0C00);
    });
    Amp().ClearTraffic();
    const TRACE_FILE_HEADER whole = EntriesOfTheWholeSet();
    const emu::LineTraffic whole_traffic = Amp().Traffic();
    Amp().ClearTraffic();
    TRACE_FILE_HEADER h = Stale();
    ASSERT_EQ(srvUieParamSnapshot(h), 0);
    EXPECT_EQ(Amp().Traffic().requests, whole_traffic.requests);
    EXPECT_EQ(Amp().Traffic().request_bytes, whole_traffic.request_bytes);
    for (int k = 0; k < kTraceParamEntries; ++k) {
      const TRACE_PARAM_ENTRY &e = h.params[k], &w = whole.params[k];
      EXPECT_EQ(e.number, w.number) << k + 1;
      EXPECT_EQ(std::memcmp(e.name, w.name, sizeof e.name), 0) << k + 1 << ": " << e.name << " / " << w.name;
      EXPECT_STREQ(e.value, w.value) << k + 1;
    }
    EXPECT_STREQ(h.params[20 - 1].value, "1.50");
    if (c.table != Table::kInstalled) {
      EXPECT_STREQ(h.params[5 - 1].value, "48879");
      EXPECT_EQ(h.params[3 - 1].name == PrdTexts().Text(prd9::IDS_NO_PARAMETER), c.option == 0);
    }
    if (c.table == Table::kOdd) {
      EXPECT_STREQ(h.params[8 - 1].value, "12.34") << "the decimals of parameter 7";
    }
  }
}

TEST_F(ParamSnapshotTest, FailedReadLeavesTheEntriesEmptyAndSaysSo) {
  Fault("no-answer");
  TRACE_FILE_HEADER h = Stale();
  EXPECT_NE(srvUieParamSnapshot(&h), 0);
  const TRACE_FILE_HEADER empty{};
  EXPECT_EQ(std::memcmp(h.params, empty.params, sizeof h.params), 0);
}

TEST_F(ParamSnapshotTest, EmptyingThePageKeepsTheHeadersSnapshot) {
  srvUieParamEntriesClear();  // nothing shown yet: nothing to do
  TRACE_FILE_HEADER& h = gRtmTrace.header;
  h.params[4] = TRACE_PARAM_ENTRY{1, 5, "名称", "3.0"};
  gRtmTrace.ShowParams(h.params);
  ASSERT_NE(gRtmTrace.paramEntries, nullptr);
  EXPECT_EQ(gRtmTrace.paramEntries[4].number, 5);
  srvUieParamEntriesClear();
  EXPECT_EQ(gRtmTrace.paramEntries[4].number, 0);
  EXPECT_EQ(gRtmTrace.paramEntries[4].show, 0);
  EXPECT_STREQ(h.params[4].value, "3.0");
}

}  // namespace
