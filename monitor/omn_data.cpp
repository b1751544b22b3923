/*
 * Turns the 32-bit value held for an object into display text and settles the entry's data type.
 * The type comes from a type name or from the attribute byte and length of a read answer; both
 * ways set typeIndex and size together. Formatting then picks the printf format by typeIndex, so
 * an unrecognised type, stored as NULL with size 0, shows as "-".
 */
#include "monitor/omn_data.h"

#include <cstdio>
#include <strings.h>

// typeIndex is used directly as the subscript, so the rows must keep the order of ObjMonType; a
// new type needs its row and its enumerator at the same place.
const SObjMonType gObjMonTypes[kObjMonTypeCount] = {
    {"NULL", 0, 0, "-", "-", 1},
    {"Visible String", 256, 32, "#BUG#", "#BUG#", 2},
    {"BOOL", 1, 1, "%hhu", "0x%1x", 3},
    {"INT8", 8, 1, "%hhd", "0x%02hhx", 4},
    {"UINT8", 8, 1, "%hhu", "0x%02hhx", 5},
    {"INT16", 16, 2, "%hd", "0x%04hx", 6},
    {"UINT16", 16, 2, "%hu", "0x%04hx", 7},
    {"INT32", 32, 4, "%ld", "0x%08lx", 8},
    {"UINT32", 32, 4, "%lu", "0x%08lx", 9},
    {"INT64", 64, 8, "%lld", "0x%016llx", 10},
    {"UINT64", 64, 8, "%llu", "0x%016llx", 11},
    {"REAL", 32, 4, "#.#", "#.#", 0},
};

namespace {

// One number through a format of the table (a fixed text of ours, never input).
template <typename T>
std::string OmnPrinted(const char* format, T number) {
  // The longest number, a 64-bit decimal with its sign, takes 20 characters; snprintf would cut a
  // longer one.
  char text[40];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

std::string ObjMonHex(const char* format, unsigned value) { return OmnPrinted(format, value); }

std::string CObjectMonitorData::FormatNumber(std::int32_t number) const {
  if (typeIndex < 0 || typeIndex >= kObjMonTypeCount) return "-";
  const SObjMonType& t = gObjMonTypes[typeIndex];
  const char* format = hexDisplay == 1 ? t.hexFormat : t.decimalFormat;
  const auto u = static_cast<std::uint32_t>(number);
  switch (typeIndex) {
    case kObjMonBool:
    case kObjMonUint8:
    case kObjMonUint16: return OmnPrinted(format, static_cast<unsigned>(u));
    case kObjMonInt8:
    // The hh or h of the format cuts the widened bits back: an INT8 of -1 arrives as 0xFFFFFFFF
    // and prints as 0xff.
    case kObjMonInt16: return hexDisplay == 1 ? OmnPrinted(format, static_cast<unsigned>(u)) : OmnPrinted(format, number);
    // The long formats take longs on every platform: the 32-bit value widened.
    case kObjMonInt32:
      return hexDisplay == 1 ? OmnPrinted(format, static_cast<unsigned long>(u)) : OmnPrinted(format, static_cast<long>(number));
    case kObjMonUint32: return OmnPrinted(format, static_cast<unsigned long>(u));
    case kObjMonInt64:
      // Widening through long long repeats the sign: -1 prints sixteen f digits here, while UINT64
      // below fills its upper half with zeros.
      return hexDisplay == 1 ? OmnPrinted(format, static_cast<unsigned long long>(static_cast<long long>(number)))
                             : OmnPrinted(format, static_cast<long long>(number));
    case kObjMonUint64: return OmnPrinted(format, static_cast<unsigned long long>(u));
    default: return format;  // no conversion in it
  }
}

std::string CObjectMonitorData::ValueText() const {
  return typeIndex == kObjMonVisibleString ? stringValue : FormatNumber(value);
}

int CObjectMonitorData::IsSigned() const {
  return typeIndex == kObjMonInt8 || typeIndex == kObjMonInt16 || typeIndex == kObjMonInt32 ||
                 typeIndex == kObjMonInt64
             ? 1
             : 0;
}

int CObjectMonitorData::SetTypeByName(const char* type_name) {
  for (int i = 0; i < kObjMonTypeCount; ++i)
    if (type_name && ::strcasecmp(type_name, gObjMonTypes[i].name) == 0) {
      typeIndex = i;
      size = gObjMonTypes[i].bytes;
      return 1;
    }
  typeIndex = kObjMonNull;
  size = 0;
  return 0;
}

int CObjectMonitorData::SetTypeFromAnswer(std::uint8_t attribute_bits, int length) {
  // The text bit is tested before the length, so a text of four bytes is not taken for an INT32.
  if (attribute_bits & 0x04) {
    typeIndex = kObjMonVisibleString;
    size = length;
    return 1;
  }
  const bool is_signed = (attribute_bits & 0x01) != 0;
  switch (length) {
    case 1: typeIndex = is_signed ? kObjMonInt8 : kObjMonUint8; break;
    case 2: typeIndex = is_signed ? kObjMonInt16 : kObjMonUint16; break;
    case 4: typeIndex = is_signed ? kObjMonInt32 : kObjMonUint32; break;
    case 8: typeIndex = is_signed ? kObjMonInt64 : kObjMonUint64; break;
    default:
      typeIndex = kObjMonNull;
      size = 0;
      return 0;
  }
  size = length;
  return 1;
}
