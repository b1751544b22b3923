#pragma once
// The monitor definition table: the channels the monitor pages offer, read
// from "RSC/V9_LTRSPRM<language>.MNT". The table belongs to its caller.
#include <cstdint>

#pragma pack(push, 1)
struct SUieMonRow_Data {
  std::uint8_t ChannelId;   // column 1 (hexadecimal)
  std::int32_t Value1;      // column 2
  char Name[32];            // column 3
  std::int16_t Value2;      // column 4
  char Text2[42];           // column 5
  char Text3[32];           // column 6
  char Text4[32];           // column 7
  std::int16_t Value3;      // column 8
  std::int16_t Value4;      // column 9
  char Unit[32];            // column 10
  std::int16_t Value5;      // column 11
  float Scale1;             // column 12
  float Scale2;             // column 13
  std::int16_t Value6;      // column 14
};
#pragma pack(pop)
static_assert(sizeof(SUieMonRow_Data) == 193);

// Rows a table holds; a file with more rows is read up to this many.
constexpr int kUieMonRowMax = 256;

struct SUieMonTable_Data {
  std::uint8_t Last = 0;           // [LAST]
  std::uint16_t TracePeriod = 0;   // [TRACE], milliseconds
  std::uint16_t RowCount = 0;
  SUieMonRow_Data Rows[kUieMonRowMax] = {};
};

// Reads the table of the current language. 1 when read (also when the file is
// missing or cannot be opened: the table is then unchanged, and when the
// [LAST] line is missing: mqd9::IDS_UIE_MONTABLE_READ_FAILED is shown); 0 when [LAST] is 0 (no rows read).
int srvUieMonTableRead(SUieMonTable_Data& table);
// Reads a table from the text of such a file (the file reader's work).
int srvUieMonTableParse(const char* text, SUieMonTable_Data& table);

// The first row with the channel id: copies every field whose output is given
// (each may be null); 1 when found, 0 when not.
int srvUieMonItemGet(const SUieMonTable_Data& table, std::uint8_t channel, std::int32_t* value1, char* name,
                     std::int16_t* value2, char* text2, char* text3, char* text4, std::int16_t* value3,
                     std::int16_t* value4, char* unit, std::int16_t* value5, float* scale1, float* scale2,
                     std::int16_t* value6);
