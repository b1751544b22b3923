// The object monitor's data: the types' formats, the types from names and
// from read answers, and the object table's lines.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "monitor/omn_doc.h"

namespace {

// Sets the type index directly instead of through SetTypeByName, so a test can also use an index
// that names no type, such as -1.
CObjectMonitorData OmnEntryOf(int type, int hex) {
  CObjectMonitorData e;
  e.typeIndex = type;
  e.hexDisplay = hex;
  return e;
}

TEST(ObjMonData, TheConstructorsValues) {
  const CObjectMonitorData e;
  // The default index is 0xFFFF, not 0. The parser overwrites it even for an entry that stands
  // before any group, which gets 0.
  EXPECT_EQ(e.index, 0xFFFF);
  EXPECT_EQ(e.subIndex, 0);
  EXPECT_EQ(e.typeIndex, 0);
  EXPECT_EQ(e.row, -1);
  EXPECT_EQ(e.initialValue, -1);
  EXPECT_EQ(e.minimum, 0);
  EXPECT_EQ(e.maximum, 0);
  EXPECT_TRUE(e.attribute.empty());
  EXPECT_EQ(gObjMonTypes[kObjMonVisibleString].bytes, 32);
  EXPECT_EQ(gObjMonTypes[kObjMonReal].code, 0);
}

// The long formats ("%ld", "%lu", "%lld", ...) get arguments of their own
// widths: a 32-bit argument under "%ld" read garbage on a 64-bit platform.
TEST(ObjMonData, FormatNumberGivesEveryFormatItsWidthAndSign) {
  // The number is always a 32-bit signed value, and the type decides how it is cut or widened.
  // UINT8 keeps the low byte, so 0x1FF gives 255. INT64 extends the sign of -1 to sixteen f
  // digits, while UINT64 fills with zeros and gives 4294967295. The type indexes -1 and
  // kObjMonTypeCount print a dash, as the null type does.
  struct Case {
    int type, hex;
    std::int32_t number;
    const char* text;
  } const cases[] = {
      {kObjMonUint8, 1, 31, "0x1f"},
      {kObjMonUint8, 0, 31, "31"},
      {kObjMonUint8, 0, 0x1FF, "255"},
      {kObjMonBool, 0, 1, "1"},
      {kObjMonBool, 1, 1, "0x1"},
      {kObjMonInt8, 0, -1, "-1"},
      {kObjMonInt8, 1, -1, "0xff"},
      {kObjMonInt16, 0, -100, "-100"},
      {kObjMonUint16, 1, 0x1F4, "0x01f4"},
      {kObjMonUint16, 0, -1, "65535"},
      {kObjMonInt32, 0, INT_MIN, "-2147483648"},
      {kObjMonInt32, 0, -1, "-1"},
      {kObjMonInt32, 1, -1, "0xffffffff"},
      {kObjMonUint32, 0, -1, "4294967295"},
      {kObjMonUint32, 1, 0x20192, "0x00020192"},
      {kObjMonInt64, 0, -1, "-1"},
      {kObjMonInt64, 1, -1, "0xffffffffffffffff"},
      {kObjMonUint64, 0, -1, "4294967295"},
      {kObjMonUint64, 1, -1, "0x00000000ffffffff"},
      {kObjMonNull, 0, 5, "-"},
      {kObjMonVisibleString, 0, 5, "#BUG#"},
      {kObjMonReal, 1, 5, "#.#"},
      {kObjMonTypeCount, 0, 5, "-"},
      {-1, 0, 5, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.hex ? " hex " : " dec ") + std::to_string(c.number));
    EXPECT_EQ(OmnEntryOf(c.type, c.hex).FormatNumber(c.number), c.text);
  }
}

// Both a string and a number are set, so the type alone picks which one is shown. Changing the
// type to INT16 leaves the string in place but shows 7.
TEST(ObjMonData, ValueTextIsTheStringOfAVisibleStringElseTheFormattedValue) {
  CObjectMonitorData e = OmnEntryOf(kObjMonVisibleString, 0);
  e.stringValue = "V1.20";
  e.value = 7;
  EXPECT_EQ(e.ValueText(), "V1.20");
  e.typeIndex = kObjMonInt16;
  EXPECT_EQ(e.ValueText(), "7");
}

TEST(ObjMonData, TypesByNameInAnyCaseAndFromReadAnswers) {
  struct Name {
    const char* name;
    int found, type, size, is_signed;
  } const names[] = {{"uint16", 1, kObjMonUint16, 2, 0}, {"Visible String", 1, kObjMonVisibleString, 32, 0},
                     {"int64", 1, kObjMonInt64, 8, 1},   {"REAL", 1, kObjMonReal, 4, 0},
                     {"FLOAT", 0, kObjMonNull, 0, 0},    {"", 0, kObjMonNull, 0, 0}};
  for (const Name& n : names) {
    SCOPED_TRACE(n.name);
    CObjectMonitorData e = OmnEntryOf(kObjMonInt8, 0);
    // A stale size and a signed start type show that a failed lookup resets the entry: "FLOAT"
    // must leave the null type and size 0, not INT8 and 9.
    e.size = 9;
    EXPECT_EQ(e.SetTypeByName(n.name), n.found);
    EXPECT_EQ(e.typeIndex, n.type);
    EXPECT_EQ(e.size, n.size);
    EXPECT_EQ(e.IsSigned(), n.is_signed);
  }
  // Bit 0x04 of the attribute makes a visible string whatever the length, even with bit 0x01 set
  // or a length of 0. Otherwise a length of 1, 2, 4 or 8 picks the width and bit 0x01 the sign, so
  // 0x0A with 2 bytes is UINT16. Other lengths are refused.
  struct Answer {
    std::uint8_t attribute;
    int length, result, type;
  } const answers[] = {
      {0x04, 5, 1, kObjMonVisibleString}, {0x05, 0, 1, kObjMonVisibleString}, {0x01, 1, 1, kObjMonInt8},
      {0x00, 1, 1, kObjMonUint8},         {0x01, 2, 1, kObjMonInt16},        {0x0A, 2, 1, kObjMonUint16},
      {0x01, 4, 1, kObjMonInt32},         {0x00, 4, 1, kObjMonUint32},       {0x01, 8, 1, kObjMonInt64},
      {0x02, 8, 1, kObjMonUint64},        {0x00, 3, 0, kObjMonNull},         {0x01, 0, 0, kObjMonNull},
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(std::to_string(a.attribute) + " " + std::to_string(a.length));
    CObjectMonitorData e = OmnEntryOf(kObjMonUint8, 0);
    EXPECT_EQ(e.SetTypeFromAnswer(a.attribute, a.length), a.result);
    EXPECT_EQ(e.typeIndex, a.type);
    // The size comes from the answer, not from the type table: a string answer of 5 bytes gives 5,
    // where the type's name gives 32.
    EXPECT_EQ(e.size, a.result ? a.length : 0);
  }
}

// ---- The table ------------------------------------------------------------------------------

struct OmnParsed {
  ObjMonTableResult result;
  ObjMonEntries entries;
};

// Stands in for the stored fold states: a group missing from the map counts as expanded. The
// callback refers to the local map, so it is valid only during this call.
OmnParsed OmnParse(const std::string& text, std::map<unsigned, bool> stored = {}) {
  OmnParsed p;
  p.result = ObjMonParseTable(text, [&stored](unsigned group) {
    const auto at = stored.find(group);
    return at == stored.end() ? true : at->second;
  }, p.entries);
  return p;
}

// A line with an empty first field is an object, and one with a number there is a group. An
// object's fields run sub-index, name, minimum, maximum, unit, type, value, initial value,
// attribute; further ones are ignored.
TEST(ObjMonTable, GroupsEntriesAndTheirFields) {
  const std::string text =
      "title\tline\r\n"
      "\t0x01\tbefore any group\t0\t0\t-\tUINT8\t3\t0\trw\r\n"
      "; a comment\r\n"
      "0x2000\tignored\tSettings\r\n"
      "\t0x05\tposition\t-100\t100\tpulse\tint16\t-7\t0\trw\textra\r\n"
      "\t010\toctal sub\t0\t0xFFFFFFFF\tms\tUINT32\t0x10\t0x1F4\t\r\n"
      "\t3\tunknown type\t0\t0\t-\tFLOAT\t1\t2\tro\r\n"
      "0x6000\t\tMotion\r\n"
      "\t0x41\tstatus\t0\t0\t-\tUINT16\t0\t0X0237\tro\r\n";
  const OmnParsed p = OmnParse(text, {{0x6000, false}});
  ASSERT_TRUE(p.result.ok);
  ASSERT_EQ(p.entries.size(), 7u);
  const CObjectMonitorData& first = *p.entries[0];
  EXPECT_EQ(first.row, 1);
  EXPECT_EQ(first.index, 0);
  EXPECT_EQ(first.expanded, 0) << "before the first group: hidden";
  EXPECT_EQ(first.value, 3);

  const CObjectMonitorData& group = *p.entries[1];
  EXPECT_EQ(group.row, 2) << "the comment has no row";
  EXPECT_TRUE(group.IsGroup());
  EXPECT_EQ(group.index, 0x2000);
  EXPECT_EQ(group.name, "Settings");
  EXPECT_EQ(group.expanded, 1) << "no key: expanded";

  const CObjectMonitorData& pos = *p.entries[2];
  // The object line carries no index of its own; it takes that of the group above it.
  EXPECT_EQ(pos.index, 0x2000);
  EXPECT_EQ(pos.subIndex, 5);
  EXPECT_EQ(pos.typeIndex, kObjMonInt16);
  EXPECT_EQ(pos.size, 2);
  EXPECT_EQ(pos.minimum, -100);
  EXPECT_EQ(pos.maximum, 100);
  EXPECT_EQ(pos.value, -7);
  EXPECT_EQ(pos.unit, "pulse");
  EXPECT_EQ(pos.attribute, "rw");
  EXPECT_EQ(pos.hexDisplay, 0);
  EXPECT_EQ(pos.expanded, 1);

  const CObjectMonitorData& octal = *p.entries[3];
  // Numbers follow the C prefixes, so "010" is octal and gives 8.
  EXPECT_EQ(octal.subIndex, 8);
  EXPECT_EQ(octal.maximum, -1) << "unsigned limits read unsigned";
  EXPECT_EQ(octal.initialValue, 0x1F4);
  EXPECT_EQ(octal.value, 16);
  // The 0x prefix of the initial value turns on hex display; the status line below has a plain
  // value of 0 and still gets it.
  EXPECT_EQ(octal.hexDisplay, 1);
  EXPECT_EQ(octal.FormatNumber(octal.initialValue), "0x000001f4");
  EXPECT_TRUE(octal.attribute.empty());

  // An unknown type name does not refuse the line. The entry stays with the null type and shows a
  // dash, although its value field holds 1.
  const CObjectMonitorData& unknown = *p.entries[4];
  EXPECT_EQ(unknown.typeIndex, kObjMonNull);
  EXPECT_EQ(unknown.ValueText(), "-");

  EXPECT_EQ(p.entries[5]->expanded, 0) << "a key of 0: collapsed";
  EXPECT_EQ(p.entries[6]->expanded, 0);
  EXPECT_EQ(p.entries[6]->hexDisplay, 1) << "0X in any case";
  EXPECT_EQ(p.entries[6]->row, 7);
}

TEST(ObjMonTable, LinesOfTooFewFieldsAndAnEmptyFileAreRefusedWithTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    int line;
    std::size_t entries;
  } const cases[] = {
      {"empty file", "", false, 1, 0},
      {"title only", "title\n", true, 0, 0},
      {"comments only", "title\n;one\n;two\n", true, 0, 0},
      {"group of two fields", "title\n0x1000\tx\n", false, 2, 0},
      {"entry of nine fields", "title\n0x1000\t\tg\n;c\n\t1\tn\t0\t0\t-\tUINT8\t0\t0\n", false, 4, 0},
      {"an empty line", "title\n0x1000\t\tg\n\n", false, 3, 0},
      {"ten fields", "title\n\t1\tn\t0\t0\t-\tUINT8\t0\t0\t\n", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OmnParsed p = OmnParse(c.text);
    EXPECT_EQ(p.result.ok, c.ok);
    EXPECT_EQ(p.result.line, c.line);
    // A refused table yields no entries at all, even when a valid group came before the bad line.
    EXPECT_EQ(p.entries.size(), c.entries);
  }
}

}  // namespace
