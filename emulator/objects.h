#pragma once
// The object dictionary of a station whose interface kind is 2 (system
// condition byte 13 from STR1): objects by index and sub-index, each with the
// attribute byte its read answer carries (bit 0 signed, bit 2 a text), its
// value's bytes (little-endian, or the text without a terminator) and, for a
// writable one, the range a write must keep. The installed object table of
// the program folder (data/objmon/V9_ObjMon.tbl) lists the same objects.
#include <cstdint>
#include <map>
#include <vector>

namespace emu {

constexpr std::uint8_t kObjectInterfaceKind = 2;
constexpr std::uint8_t kObjectAttrSigned = 0x01, kObjectAttrText = 0x04;

struct ObjectEntry {
  std::uint8_t attribute = 0;
  std::vector<std::uint8_t> value;
  bool writable = false;
  std::int64_t minimum = 0, maximum = 0;
};

// Key: index << 8 | sub-index.
using ObjectDictionary = std::map<std::uint32_t, ObjectEntry>;
constexpr std::uint32_t ObjectKey(std::uint16_t index, std::uint8_t sub) {
  return static_cast<std::uint32_t>(index) << 8 | sub;
}

ObjectDictionary DefaultObjectDictionary();

// The value of an integer object, sign-extended for a signed one.
std::int64_t ObjectValue(const ObjectEntry& e);

}  // namespace emu
