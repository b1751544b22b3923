// The debug sheet's RAM monitor against the emulated amplifier's memory: the
// start-address and count checks, STATIC and the dynamic refresh, byte edits
// and WRITE.
#include "monitor/dbg_sheet.h"
#include "tests/monitor/omn_fixture.h"

namespace {

class DbgRamMonitor : public ObjMonTest {
 protected:
  // The base SetUp goes first, because the lines after it already use the amplifier and main_. A
  // failed ASSERT here makes gtest skip the test body, so the tests can use page_ without checking
  // it again.
  void SetUp() override {
    ObjMonTest::SetUp();
    Amp().UpdateState([](emu::AmpState& s) {
      // The cast keeps the low byte of the offset, so a cell's expected text follows from its
      // address: 0xFFF9200E reads 0E, and byte 99 of the area reads 63.
      for (std::size_t i = 0; i < 0x200; ++i) s.ram[0x12000 + i] = static_cast<std::uint8_t>(i);
      // The first byte would be 00 by the pattern; 07 tells a real read from a zeroed buffer and
      // lets a typed "7" be compared with a stored 07.
      s.ram[0x12000] = 0x07;
    });
    sheet_ = std::make_unique<CDbgSheet>(main_);
    ASSERT_TRUE(sheet_->Create(main_));
    page_ = sheet_->m_pRamMonitor;
    ASSERT_NE(page_->m_hWnd, 0);
  }
  void TearDown() override {
    // The sheet was built on main_, so it goes before the base tears the session down. page_
    // points into the sheet and must not be used after this.
    sheet_.reset();
    ObjMonTest::TearDown();
  }
  void Set(int id, const std::string& text) { page_->SetDlgItemText(id, text); }
  std::string Get(int id) { return page_->GetDlgItemText(id); }
  // Column 1 holds the address and byte n of a row stands in column 3 + n + n / 4, as a blank
  // spacer follows every four bytes: byte 4 is in column 8, byte 15 in column 21.
  std::string HexCell(int m, int row, int col) { return page_->m_wndGrid[m].GetTextMatrix(row, col); }
  // The colour is read from the grid's current cell, so this call moves that cell. It does not go
  // through SelectCell, so a test that edits afterwards has to call Click again.
  std::int32_t CellFore(int m, int row, int col) {
    COcxGrid& g = page_->m_wndGrid[m];
    g.SetRow(row);
    g.SetCol(col);
    return g.GetCellForeColor();
  }
  void Click(int m, int row, int col) {
    COcxGrid& g = page_->m_wndGrid[m];
    g.SetRow(row);
    g.SetCol(col);
    // SelectCell takes the column before the row, the reverse of this helper's own order.
    page_->SelectCell(m, col, row);
  }
  // Takes the full address, as the sheet shows it, and turns it into an index into the emulated
  // RAM: 0xFFF92000 becomes 0x12000. An address below kRamBase would wrap to a huge index.
  std::uint8_t Ram(std::uint32_t address) {
    std::uint8_t v = 0;
    Amp().UpdateState([&](emu::AmpState& s) { v = s.ram[address - emu::kRamBase]; });
    return v;
  }

  std::unique_ptr<CDbgSheet> sheet_;
  CDbgRamMonitorPage* page_ = nullptr;
};

TEST_F(DbgRamMonitor, TheSetUpValues) {
  EXPECT_EQ(Get(mqd9::IDC_DBG_PREFIX1), "0xFFF");
  EXPECT_EQ(Get(mqd9::IDC_DBG_START1), "92000");
  EXPECT_EQ(Get(mqd9::IDC_DBG_START2), "94000");
  EXPECT_EQ(Get(mqd9::IDC_DBG_COUNT1), "2");
  // Columns 0 to 21: two before the bytes besides the address column, sixteen bytes, and the three
  // spacers 7, 12 and 17.
  EXPECT_EQ(page_->m_wndGrid[0].GetCols(), 22);
  EXPECT_EQ(HexCell(0, 0, 1), "ADDRESS");
  EXPECT_EQ(HexCell(0, 0, 3), "0");
  EXPECT_EQ(HexCell(0, 0, 21), "F");
  EXPECT_EQ(HexCell(0, 0, 7), "");
  EXPECT_EQ(page_->m_wndGrid[0].GetColWidth(1), 80 * 14);
  EXPECT_FALSE(page_->GetDlgItem(mqd9::IDC_DBG_EEPROM1)->IsWindowEnabled());
}

// The checks of a start address and a count, with the window they give.
TEST_F(DbgRamMonitor, StartAddressesAndCountsAreCheckedAndClamped) {
  struct Case {
    // 0 is RAM, where five digits follow the prefix 0xFFF; 1 is EEPROM, where four digits are
    // added to 0x400000.
    int kind;
    const char* start;
    const char* count;
    int box;  // 0 none
    // A box does not mean a refusal: when the samples run past the end, the check reports it,
    // shortens the count and still passes. 9FFF0 with 100 keeps the 16 bytes up to 9FFFF.
    bool ok;
    std::uint32_t address;
    int samples;
  } const cases[] = {
      {0, "92000", "2", 0, true, 0xFFF92000, 2},
      {0, "2000", "2", mqd9::IDS_RAMMON_START_OUTSIDE, false, 0, 0},  // four digits: below the area
      {0, "", "2", mqd9::IDS_RAMMON_BAD_START_ADDRESS, false, 0, 0},
      {0, "920000", "2", mqd9::IDS_RAMMON_BAD_START_ADDRESS, false, 0, 0},
      {0, "9G000", "2", mqd9::IDS_RAMMON_BAD_START_ADDRESS, false, 0, 0},
      {0, "A0000", "2", mqd9::IDS_RAMMON_START_OUTSIDE, false, 0, 0},
      {0, "92000", "x", mqd9::IDS_RAMMON_BAD_SAMPLE_COUNT, false, 0, 0},
      {0, "92000", "0", mqd9::IDS_RAMMON_NO_SAMPLE_COUNT, false, 0, 0},
      {0, "92000", "101", mqd9::IDS_RAMMON_SAMPLE_COUNT_TOO_HIGH, false, 0, 0},
      {0, "9FFF0", "100", mqd9::IDS_RAMMON_SAMPLES_BEYOND_RANGE, true, 0xFFF9FFF0, 16},
      {0, "9FFFF", "1", 0, true, 0xFFF9FFFF, 1},
      // EEPROM: all four digits count.
      {1, "1234", "2", 0, true, 0x401234, 2},
      {1, "1FFE", "5", mqd9::IDS_RAMMON_SAMPLES_BEYOND_RANGE, true, 0x401FFE, 2},
      {1, "2000", "2", mqd9::IDS_RAMMON_START_OUTSIDE, false, 0, 0},
      {1, "12345", "2", mqd9::IDS_RAMMON_BAD_START_ADDRESS, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.count);
    Backend().ClearBoxes();
    // The kind is set before the texts, so whatever the switch does to the fields is overwritten
    // by the case's own values.
    page_->OnMemKind(0, c.kind);
    Set(mqd9::IDC_DBG_START1, c.start);
    Set(mqd9::IDC_DBG_COUNT1, c.count);
    EXPECT_EQ(page_->CheckMonitor(0), c.ok);
    EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{Text(c.box)} : std::vector<std::string>{});
    // A refused case has only zeros as fillers for address and samples, so the monitor's record is
    // not compared.
    if (!c.ok) continue;
    EXPECT_EQ(page_->m_Mon[0].startAddress, c.address);
    EXPECT_EQ(page_->m_Mon[0].sampleCount, c.samples);
    EXPECT_EQ(page_->m_Mon[0].length, static_cast<std::uint32_t>(c.samples));
  }
}

TEST_F(DbgRamMonitor, StaticReadsAHundredBytesEachAndClampsSilently) {
  // Only 16 bytes remain from here to 9FFFF, so the second monitor has to be cut from 100 to 16,
  // without the box CheckMonitor shows for the same cut.
  Set(mqd9::IDC_DBG_START2, "9FFF0");
  fw::input::Click(page_, mqd9::IDC_DBG_STATIC);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(page_->m_Mon[0].sampleCount, 100);
  EXPECT_EQ(page_->m_Mon[1].sampleCount, 16);
  ASSERT_TRUE(page_->m_Mon[0].dataValid);
  ASSERT_TRUE(page_->m_Mon[1].dataValid);
  // 100 bytes fill six rows of 16 and four cells of a seventh; the other row is the header.
  EXPECT_EQ(page_->m_wndGrid[0].GetRows(), 1 + 7);  // 100 bytes from offset 0
  EXPECT_EQ(HexCell(0, 1, 1), "FFF92000");
  EXPECT_EQ(HexCell(0, 1, 3), "07");
  EXPECT_EQ(HexCell(0, 1, 8), "04");
  EXPECT_EQ(HexCell(0, 2, 1), "FFF92010");
  // Row 7 starts at offset 96 and column 6 is its byte 3, so this is offset 99, or 0x63. Column 8
  // would be offset 100, which is past the count.
  EXPECT_EQ(HexCell(0, 7, 6), "63");  // byte 99
  EXPECT_EQ(HexCell(0, 7, 8), "");
  EXPECT_EQ(page_->m_wndGrid[1].GetRows(), 2);
  EXPECT_EQ(HexCell(1, 1, 1), "FFF9FFF0");
}

// An odd count reads the word that holds its last byte, and shows no more
// than the count; a start inside a row leaves the cells before it empty.
TEST_F(DbgRamMonitor, AnOddCountReadsWholeWordsAndShowsItsBytesOnly) {
  Set(mqd9::IDC_DBG_START1, "9200E");
  Set(mqd9::IDC_DBG_COUNT1, "3");
  // Cleared before the refresh starts, so that the first request kept is the first monitor's read.
  Amp().ClearRequests();
  fw::input::Click(page_, mqd9::IDC_DBG_DYNAMIC);
  ASSERT_TRUE(page_->running);
  session_->RunFor(200);
  ASSERT_TRUE(page_->m_Mon[0].dataValid);
  const std::vector<emu::Bytes> requests = Amp().Requests();
  ASSERT_FALSE(requests.empty());
  const emu::Bytes& first = requests.front();
  ASSERT_GE(first.size(), 22u);
  // The word count is taken from bytes 20 and 21, low byte first; three bytes round up to two
  // words.
  EXPECT_EQ(first[20] | (first[21] << 8), 2) << "two words for three bytes";
  // The header, a row for 0E and 0F, and a row for 10. The first row's address cell shows the
  // start itself, the next one the multiple of 16.
  EXPECT_EQ(page_->m_wndGrid[0].GetRows(), 3);
  EXPECT_EQ(HexCell(0, 1, 1), "FFF9200E");
  EXPECT_EQ(HexCell(0, 1, 3), "");
  EXPECT_EQ(HexCell(0, 1, 20), "0E");
  EXPECT_EQ(HexCell(0, 1, 21), "0F");
  EXPECT_EQ(HexCell(0, 2, 1), "FFF92010");
  EXPECT_EQ(HexCell(0, 2, 3), "10");
  EXPECT_EQ(HexCell(0, 2, 4), "") << "the fourth byte read is not shown";
  fw::input::Click(page_, mqd9::IDC_DBG_DYNAMIC);
  EXPECT_FALSE(page_->running);
}

TEST_F(DbgRamMonitor, TheDynamicRefreshReadsEvery200MsWithTheControlsLocked) {
  fw::input::Click(page_, mqd9::IDC_DBG_DYNAMIC);
  ASSERT_TRUE(page_->running);
  EXPECT_TRUE(page_->lampOn);
  for (int id : {mqd9::IDC_DBG_STATIC, mqd9::IDC_DBG_WRITE, mqd9::IDC_DBG_START1, mqd9::IDC_DBG_COUNT_SPIN2})
    EXPECT_FALSE(page_->GetDlgItem(id)->IsWindowEnabled()) << id;
  // This button also stops the refresh, so it has to stay usable while the others are locked.
  EXPECT_TRUE(page_->GetDlgItem(mqd9::IDC_DBG_DYNAMIC)->IsWindowEnabled());
  Amp().ClearRequests();
  // Stopping one millisecond short pins the period: nothing is sent at 199 ms, and both reads go
  // out at 200.
  session_->RunFor(199);
  EXPECT_EQ(Amp().RequestCount(), 0u);
  session_->RunFor(1);
  EXPECT_EQ(Amp().RequestCount(), 2u) << "one read per monitor";
  EXPECT_EQ(HexCell(0, 1, 3), "07");
  Amp().UpdateState([](emu::AmpState& s) { s.ram[0x12000] = 0x5A; });
  session_->RunFor(200);
  // The count runs on from the last ClearRequests: two ticks of two reads.
  EXPECT_EQ(Amp().RequestCount(), 4u);
  EXPECT_EQ(HexCell(0, 1, 3), "5A");
  // A failed read ends the refresh.
  Fault("end-code:50");
  session_->RunFor(200);
  EXPECT_FALSE(page_->running);
  EXPECT_FALSE(page_->lampOn);
  EXPECT_TRUE(page_->GetDlgItem(mqd9::IDC_DBG_STATIC)->IsWindowEnabled());
  EXPECT_TRUE(page_->GetDlgItem(mqd9::IDC_DBG_EEPROM1)->IsWindowEnabled()) << "the EEPROM radios come on too";
  // One message for the failed tick, although a tick covers both monitors.
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(DbgRamMonitor, EditedBytesShowBlueAndWriteChangesTheirWord) {
  fw::input::Click(page_, mqd9::IDC_DBG_STATIC);
  // Before a read of both nothing is edited; here both are read.
  Click(0, 1, 3);
  EXPECT_EQ(Get(mqd9::IDC_DBG_SELECTED), Text(mqd9::IDS_DBG_PAGE_MONITOR1));
  EXPECT_EQ(Get(mqd9::IDC_DBG_ADDRESS), "0xFFF92000");
  EXPECT_EQ(Get(mqd9::IDC_DBG_VALUE), "07");
  // The cell keeps the text as typed, without a leading zero, while the edit buffer takes its
  // value 0x07.
  Set(mqd9::IDC_DBG_VALUE, "7");
  EXPECT_EQ(page_->m_Mon[0].editBuf[0], 0x07);
  EXPECT_EQ(HexCell(0, 1, 3), "7");
  // Selecting another cell settles the colour of the one left. The comparison is by value, so "7"
  // against a read 07 stays black.
  Click(0, 1, 4);
  EXPECT_EQ(CellFore(0, 1, 3), 0) << "7 over 0x07 is no change";
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::Click(page_, mqd9::IDC_DBG_WRITE);
  EXPECT_EQ(BoxTexts().back(), Text(mqd9::IDS_RAMMON_NOTHING_CHANGED));

  Click(0, 1, 3);
  Set(mqd9::IDC_DBG_VALUE, "8");
  EXPECT_EQ(HexCell(0, 1, 3), "8");
  Click(0, 1, 8);
  EXPECT_EQ(CellFore(0, 1, 3), CDbgRamMonitorPage::kChangedColour);
  EXPECT_EQ(Ram(0xFFF92000), 0x07);
  Backend().ClearBoxes();
  // The answer is queued before the click, because the question comes up while the click is being
  // handled.
  Backend().AnswerNextBox(fw::IDOK);
  fw::input::Click(page_, mqd9::IDC_DBG_WRITE);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Text(mqd9::IDS_RAMMON_WRITE_ASK), Text(mqd9::IDS_RAMMON_WRITE_DONE)}));
  EXPECT_EQ(Ram(0xFFF92000), 0x08);
  // WRITE works on words, so changing the byte at 92000 also sends the one at 92001; it must carry
  // the value read, 01.
  EXPECT_EQ(Ram(0xFFF92001), 0x01) << "the word's other byte as read";
  EXPECT_EQ(page_->m_Mon[0].readBuf[0], 0x08) << "no longer shown as changed";
  EXPECT_EQ(CellFore(0, 1, 3), 0);
  // A text that is no byte, and Cancel at the question.
  Backend().ClearBoxes();
  Click(0, 1, 4);
  Set(mqd9::IDC_DBG_VALUE, "1G");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_RAMMON_OUT_OF_RANGE)});
  // A valid change is needed here, or WRITE would report that nothing changed and never reach the
  // question that is cancelled.
  Set(mqd9::IDC_DBG_VALUE, "FF");
  Backend().AnswerNextBox(fw::IDCANCEL);
  fw::input::Click(page_, mqd9::IDC_DBG_WRITE);
  EXPECT_EQ(Ram(0xFFF92001), 0x01);
}

TEST_F(DbgRamMonitor, EditsAndWritesWaitForAReadOfBoth) {
  Click(0, 1, 3);
  Set(mqd9::IDC_DBG_VALUE, "1");
  Set(mqd9::IDC_DBG_VALUE, "2");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(mqd9::IDS_RAMMON_NOT_READ)}) << "once until a read";
  fw::input::Click(page_, mqd9::IDC_DBG_WRITE);
  // The edits gave one box between them; WRITE adds its own, so the once-only rule does not
  // silence it.
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts().back(), Text(mqd9::IDS_RAMMON_NOT_READ));
}

TEST_F(DbgRamMonitor, HexadecimalKeysStartAnEditAndArrowsSkipTheSpacers) {
  fw::input::Click(page_, mqd9::IDC_DBG_STATIC);
  Click(0, 1, 6);
  fw::DispArgs key{{fw::Variant(static_cast<std::int16_t>(0x63)), fw::Variant(static_cast<std::int16_t>(0))}};
  page_->OnGridKeyDown(0, key);  // numeric pad 3
  // The key starts a new text instead of being appended to the "03" that was there.
  EXPECT_EQ(Get(mqd9::IDC_DBG_VALUE), "3");
  EXPECT_EQ(page_->m_Mon[0].editBuf[3], 0x03);
  // Each move starts where the last one ended. 0x27 is right, 0x25 left, 0x28 down and 0x26 up, so
  // the first goes from column 6 over spacer 7 to column 8.
  struct Move {
    short key;
    int col, row;
  } const moves[] = {{0x27, 8, 1}, {0x25, 6, 1}, {0x28, 6, 2}, {0x27, 8, 2}, {0x26, 8, 1}};
  for (const Move& m : moves) {
    fw::DispArgs a{{fw::Variant(m.key), fw::Variant(static_cast<std::int16_t>(0))}};
    page_->OnGridKeyUp(0, a);
    EXPECT_EQ(page_->m_wndGrid[0].GetCol(), m.col) << m.key;
    EXPECT_EQ(page_->m_wndGrid[0].GetRow(), m.row) << m.key;
  }
  // Row 1, column 8 is byte 4, which shows that the arrows move the page's selection along with
  // the grid's cell.
  EXPECT_EQ(Get(mqd9::IDC_DBG_ADDRESS), "0xFFF92004");
}

}  // namespace
