#pragma once
// The object monitor's data: the twelve data types of the amplifier's object
// dictionary with their display formats, and one entry of the object table
// (an object, or the heading of a group of objects) with its value and how it
// is shown.
//
// Formats: each type has a decimal and a hexadecimal printf format applied to
// one number; "-", "#BUG#" and "#.#" carry no conversion and stand as they
// are. Every number is given to its format at the width the format names
// ("%ld" gets a long, "%lld" a long long), the 32-bit value widened first
// (sign-extended for the signed types).
//
// Threads: none of its own; an entry is written by the transfer worker only
// while the user-interface thread waits in the progress dialog.
#include <cstdint>
#include <string>

// One row of gObjMonTypes.
struct SObjMonType {
  const char* name;
  int bits;
  int bytes;
  const char* decimalFormat;
  const char* hexFormat;
  int code;
};

// The rows, by the entry's typeIndex.
enum ObjMonType : int {
  kObjMonNull = 0,
  kObjMonVisibleString,
  kObjMonBool,
  kObjMonInt8,
  kObjMonUint8,
  kObjMonInt16,
  kObjMonUint16,
  kObjMonInt32,
  kObjMonUint32,
  kObjMonInt64,
  kObjMonUint64,
  kObjMonReal,
  kObjMonTypeCount
};

extern const SObjMonType gObjMonTypes[kObjMonTypeCount];

// An index or sub-index in one of the fixed "0x%04X"-like forms.
std::string ObjMonHex(const char* format, unsigned value);

// The sub-index of a group heading.
inline constexpr std::uint8_t kObjMonGroupSubIndex = 0xFF;

class CObjectMonitorData {
 public:
  std::uint16_t index = 0xFFFF;
  std::uint8_t subIndex = 0;  // kObjMonGroupSubIndex: a group heading
  std::string name;
  int size = 0;       // bytes of the value
  int typeIndex = 0;  // row of gObjMonTypes
  int hexDisplay = 0;
  std::string stringValue;  // the value of a Visible String
  std::int32_t value = 0;   // the current value, its low 32 bits
  int expanded = 0;         // the entry's group is expanded
  int row = -1;             // grid row: the running number in the table, from 1
  std::int32_t minimum = 0, maximum = 0;  // both 0: no range
  std::string unit;
  std::int32_t initialValue = -1;
  std::string attribute;  // empty: not read; "rw": may be written

  bool IsGroup() const { return subIndex == kObjMonGroupSubIndex; }
  // The number in the row's format (hexadecimal with hexDisplay); "-" for a
  // type outside the table.
  std::string FormatNumber(std::int32_t number) const;
  // stringValue for a Visible String, else the formatted value.
  std::string ValueText() const;
  // 1 for INT8, INT16, INT32 and INT64.
  int IsSigned() const;
  // The type of that name, any letter case: 1. An unknown name: NULL, size 0, 0.
  int SetTypeByName(const char* name);
  // The type a read answer gives by its attribute byte (bit 2 a text, bit 0
  // signed) and value length: 1; a length of no integer type: NULL, size 0, 0.
  int SetTypeFromAnswer(std::uint8_t attribute_bits, int length);
};
