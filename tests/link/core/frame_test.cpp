// The online-command table and the request frame, byte for byte.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "tests/link/core/link_fixture.h"

namespace {

// Pins the online-command table and the request frames built from it to known bytes. The first
// tests need no link: they walk the table, compare it with the OncRow enumerators and call
// Onc_RouteBytes directly. The later ones run on the connected emulator, where a frame gets its
// fixed header, then its envelope length, then its command bytes, and is compared in memory or as
// received. Onc_Acs_Start and Onc_Acs_End bracket a request, with the command mutex held in
// between.
TEST(OncTable, RowsAreNumberedAndNamed) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kOncCmdRows; ++i) {
    const SOncCmd_Data& r = OncCmdTable[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.number, i);
    // The terminator must lie inside the array before a std::string is made from it; otherwise the
    // constructor would read past the field, hence ASSERT.
    ASSERT_NE(std::memchr(r.name, '\0', sizeof r.name), nullptr);
    const std::string name = r.name;
    EXPECT_TRUE(name == "Dummy" || name.rfind("Onc_", 0) == 0) << name;
    if (name != "Dummy") {
      EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
    }
    const int expected_length = i == 121 || i == 122 ? 32 : i == 123 ? 17 : 4;
    EXPECT_EQ(r.data_length, expected_length);
  }
  // The int overload returns a pointer, null just outside rows 0 to 123; the OncRow overload used
  // in the next test returns a reference.
  EXPECT_EQ(Onc_CmdRow(-1), nullptr);
  EXPECT_EQ(Onc_CmdRow(124), nullptr);
  EXPECT_EQ(Onc_CmdRow(87), &OncCmdTable[87]);
}

// The rows' names in the code are the table's name column: each name stands
// for the row whose name it is, and every row has one.
TEST(OncTable, TheRowNamesAreTheNameColumn) {
  struct Named {
    OncRow row;
    int number;
    std::string name;
  };
  // The row list expands once per row, and #name turns the enumerator's own spelling into the text
  // compared with the table, so the two cannot be spelt differently unnoticed.
  const Named named[] = {
#define V9_NAMED_ROW(name, number) {OncRow::name, number, #name},
      V9_ONC_ROWS(V9_NAMED_ROW)
#undef V9_NAMED_ROW
  };
  ASSERT_EQ(std::size(named), kOncCmdRows);
  for (std::size_t i = 0; i < kOncCmdRows; ++i) {
    const Named& n = named[i];
    SCOPED_TRACE(n.name);
    EXPECT_EQ(OncRowNumber(n.row), n.number);
    EXPECT_EQ(n.number, static_cast<int>(i)) << "in the order of the rows";
    EXPECT_EQ(Onc_CmdRow(n.row).number, n.number);
    // Enumerators must be unique, so the second "Dummy" row, 60, is Dummy60 in the code while the
    // table keeps the plain name.
    EXPECT_EQ(Onc_CmdRow(n.row).name, n.name == "Dummy60" ? std::string("Dummy") : n.name);
  }
}

TEST(OncTable, SampleRowsCarryTheirBytes) {
  struct Case {
    int row;
    const char* name;
    OncCommandBytes bytes;
  };
  const Case cases[] = {
      {0, "Dummy", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {6, "Onc_SysCondition_Rd", {0x50, 0x00, 0x02, 0x00, 0x00, 0x04}},
      {37, "Onc_UpDownTime_Sel", {0x51, 0x00, 0x08, 0x00, 0xFF, 0x10}},
      {53, "Onc_AlarmHis_Init", {0x51, 0x00, 0x08, 0x00, 0x01, 0x23}},
      {60, "Dummy", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {76, "Onc_PhysicalAdrs_Rd", {0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
      {87, "Onc_Para_Rd2", {0x50, 0x00, 0x20, 0xFF, 0xFF, 0x00}},
      {93, "Onc_DiDo_Rd2", {0x52, 0x00, 0x02, 0x00, 0x00, 0x12}},
      {101, "Onc_Wardlok_Write", {0x51, 0x00, 0x28, 0x01, 0x01, 0x01}},
      {102, "Onc_RealTraceDat_Rd7", {0x52, 0x00, 0x0E, 0x00, 0x00, 0x19}},
      {106, "Onc_RealTraceDat_Rd7_2", {0x52, 0x00, 0x0E, 0x00, 0x00, 0x19}},
      {107, "Onc_SamplingTrace2Para_Wt", {0x06, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF}},
      {112, "Onc_SamplingTraceState_Rd", {0x00, 0x00, 0x08, 0x2C, 0x00, 0x00}},
      {115, "Onc_ModuleStateRd", {0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {123, "Onc_OpNo_Rd", {0x50, 0x00, 0x02, 0x00, 0x00, 0x24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_STREQ(OncCmdTable[c.row].name, c.name);
    EXPECT_EQ(RowBytes(c.row), c.bytes);
  }
}

TEST(OncFrame, RouteBytesFollowTheConnectionType) {
  struct Case {
    std::uint8_t type, station;
    std::int32_t unit;
    std::uint8_t nibble, byte5, byte6;
  };
  // A direct link sends 0 and the station; a custom link the station and the nibble; the two Eqx
  // types the unit's low byte (254 is 0xFE) and the station. The Qx case passes unit 1 and nibble
  // 0x30 to show that neither reaches the route.
  const Case cases[] = {
      {kOncLinkDirect, 3, 0, 0, 0x00, 0x03},
      {kOncLinkCustom, 5, 1, 0x20, 0x05, 0x20},
      {kOncLinkEqx, 7, 254, 0, 0xFE, 0x07},
      {kOncLinkEqx2, 7, 254, 0, 0xFE, 0x07},
      {kOncLinkQx, 9, 1, 0x30, 0x09, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const OncRouteBytes r = Onc_RouteBytes(c.type, c.station, c.unit, c.nibble);
    EXPECT_EQ(r.route1, c.byte5);
    EXPECT_EQ(r.route2, c.byte6);
  }
}

class OncFrameOverLink : public OncLinkTest {};

// The alarm-history clear of a direct link to station 3, as it is built and as
// the amplifier receives it.
TEST_F(OncFrameOverLink, AlarmHistoryInitFrameAndWhatTheLibrarySends) {
  SOncFrame_Data frame;
  BuildFrame(frame, RowBytes(53), {0x00, 0x00});
  // Two data bytes give an envelope length of 21 + 2 = 23 (0x17, byte 1) and a command length of
  // 23 - 17 = 6 (byte 17), both low byte first. Memory kind and address fill bytes 19 to 22, the
  // data starts at 23.
  const Bytes expected = {0x5A, 0x17, 0x00, 0xFF, 0x7A, 0x00, 0x03, 0x11, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x51, 0x00, 0x00, 0x01, 0x06, 0x00, 0x08, 0x00, 0x01, 0x23, 0x00, 0x00};
  EXPECT_EQ(Bytes(frame.bytes(), frame.bytes() + expected.size()), expected);
  EXPECT_EQ(std::count(frame.bytes() + expected.size(), frame.bytes() + kOncFrameSize, 0),
            static_cast<long>(kOncFrameSize - expected.size()));

  SOncAns_Data answer;
  ASSERT_EQ(OncRequest(53, {0x00, 0x00}, answer), kOncSuccess);
  const auto requests = Amp().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], Bytes(expected.begin() + 3, expected.end()));  // 22 bytes from the 0xFF
}

TEST_F(OncFrameOverLink, HeaderTakesTheLinksRoute) {
  OncLinkState& link = Onc_Link();
  link.conn_type = kOncLinkCustom;
  link.station = 5;
  link.route_nibble = 0x20;
  SOncFrame_Data frame;
  Onc_Frame_Header(frame);
  EXPECT_EQ(frame.bytes()[4], 0x7C);
  EXPECT_EQ(frame.bytes()[5], 0x05);
  EXPECT_EQ(frame.bytes()[6], 0x20);
  // The nibble stays 0x20 here, yet byte 6 must become the station: the second header call has to
  // overwrite the whole route.
  link.conn_type = kOncLinkEqx2;
  link.unit = 254;
  link.station = 7;
  Onc_Frame_Header(frame);
  EXPECT_EQ(frame.bytes()[5], 0xFE);
  EXPECT_EQ(frame.bytes()[6], 0x07);
}

// Rows 102 and 106 carry the same bytes; their requests differ by their data.
TEST_F(OncFrameOverLink, AcsStartWritesCommandBytesAndLength) {
  SOncFrame_Data frame;
  Onc_Frame_Header(frame);
  // The envelope length goes in before Onc_Acs_Start, as the command length follows from it: 25 -
  // 17 = 8, expected below at byte 17.
  Onc_Frame_SetEnvelope(frame, 25);
  OncMutex mutex;
  EXPECT_EQ(Onc_Acs_Start(102, mutex, frame, 0x52, 0x00, 0x0E, 0x00, 0x00, 0x19), 0);
  ASSERT_NE(mutex, nullptr);
  const std::uint8_t* b = frame.bytes();
  EXPECT_EQ(Bytes(b + 13, b + 23), (Bytes{0x52, 0x00, 0x00, 0x01, 0x08, 0x00, 0x0E, 0x00, 0x00, 0x19}));
  Onc_Acs_End(102, 0, 0, nullptr, 0, nullptr, mutex);
  EXPECT_EQ(mutex, nullptr);
}

}  // namespace
