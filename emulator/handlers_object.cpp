// The object dictionary (memory kind 0x29 read, 0x2A write, both command
// 0x50): the address low byte is the sub-index, the middle and high bytes the
// index. An unknown object, a write to one that is not writable or a value
// outside its range is refused (STR1 bit 6). A station of another interface
// kind has no dictionary: every object reads as an unsigned 32-bit zero there
// and every write is refused.
#include <string>

#include "emulator/handlers.h"
#include "emulator/objects.h"

namespace emu {

namespace {

ObjectEntry Integer(std::int64_t value, int bytes, bool is_signed, bool writable = false, std::int64_t minimum = 0,
                    std::int64_t maximum = 0) {
  ObjectEntry e;
  e.attribute = is_signed ? kObjectAttrSigned : 0;
  for (int i = 0; i < bytes; ++i) e.value.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
  e.writable = writable;
  e.minimum = minimum;
  e.maximum = maximum;
  return e;
}

ObjectEntry Text(const std::string& text) {
  ObjectEntry e;
  e.attribute = kObjectAttrText;
  e.value.assign(text.begin(), text.end());
  return e;
}

bool HasDictionary(const AmpState& s) { return s.ConditionByte(qli_rec::kCondAmpKind) == kObjectInterfaceKind; }

ObjectEntry* Find(AmpState& s, const Request& r) {
  if (!HasDictionary(s)) return nullptr;
  const auto index = static_cast<std::uint16_t>(r.adr_mid() | (r.adr_high() << 8));
  const auto at = s.objects.find(ObjectKey(index, r.adr_low()));
  return at == s.objects.end() ? nullptr : &at->second;
}

// Read: from STR1 on, the attribute byte, then the value (as much as asked for).
void ObjectRead(AmpState& s, const Request& r, AnswerBody& b) {
  if (!HasDictionary(s)) {
    b.data.assign(5, 0);
    return;
  }
  const ObjectEntry* e = Find(s, r);
  if (!e) return Refuse(b);
  Bytes data{e->attribute};
  data.insert(data.end(), e->value.begin(), e->value.end());
  data.resize(std::min(data.size(), WantedData(r)));
  b.data = data;
}

// Write: the 16-bit count, a zero byte, then the value's bytes little-endian.
void ObjectWrite(AmpState& s, const Request& r, AnswerBody& b) {
  ObjectEntry* e = Find(s, r);
  const std::size_t size = e ? e->value.size() : 0;
  if (!e || !e->writable || (e->attribute & kObjectAttrText) || r.data_size() < 3 + size) return Refuse(b);
  ObjectEntry written = *e;
  for (std::size_t i = 0; i < size; ++i) written.value[i] = r.data_at(3 + i);
  const std::int64_t v = ObjectValue(written);
  if (v < e->minimum || v > e->maximum) return Refuse(b);
  *e = written;
}

}  // namespace

std::int64_t ObjectValue(const ObjectEntry& e) {
  std::uint64_t u = 0;
  const std::size_t n = std::min<std::size_t>(e.value.size(), 8);
  for (std::size_t i = 0; i < n; ++i) u |= static_cast<std::uint64_t>(e.value[i]) << (8 * i);
  if ((e.attribute & kObjectAttrSigned) && n > 0 && n < 8 && (e.value[n - 1] & 0x80)) u |= ~0ULL << (8 * n);
  return static_cast<std::int64_t>(u);
}

ObjectDictionary DefaultObjectDictionary() {
  ObjectDictionary d;
  // Device information.
  d[ObjectKey(0x1000, 0x00)] = Integer(0x00020192, 4, false);
  d[ObjectKey(0x1000, 0x01)] = Integer(0, 1, false);
  d[ObjectKey(0x1000, 0x08)] = Text("V9-AMP");
  d[ObjectKey(0x1000, 0x0A)] = Text("V1.20");
  // The amplifier's own settings: one of every integer width, writable in their ranges.
  d[ObjectKey(0x2000, 0x02)] = Integer(0, 1, false, true, 0, 1);
  d[ObjectKey(0x2000, 0x03)] = Integer(-5, 1, true, true, -100, 100);
  d[ObjectKey(0x2000, 0x04)] = Integer(0x64, 1, false, true, 0, 255);
  d[ObjectKey(0x2000, 0x05)] = Integer(-20, 2, true, true, -100, 100);
  d[ObjectKey(0x2000, 0x06)] = Integer(0x01F4, 2, false, true, 0, 10000);
  d[ObjectKey(0x2000, 0x07)] = Integer(0, 2, false, true, 0, 0);
  d[ObjectKey(0x2000, 0x08)] = Integer(123456, 4, true, true, INT32_MIN, INT32_MAX);
  d[ObjectKey(0x2000, 0x09)] = Integer(3000, 4, false, true, 0, 6000);
  d[ObjectKey(0x2000, 0x0A)] = Integer(-1, 8, true);
  d[ObjectKey(0x2000, 0x0B)] = Integer(3600, 8, false);
  // Motion state.
  d[ObjectKey(0x6000, 0x41)] = Integer(0x0237, 2, false);
  d[ObjectKey(0x6000, 0x64)] = Integer(-1500, 4, true);
  return d;
}

void InstallObjectHandlers(Amplifier& amp) {
  amp.SetKindHandler(kCmdRead, qli_req::kKindObjectRead, ObjectRead);
  amp.SetKindHandler(kCmdRead, qli_req::kKindObjectWrite, ObjectWrite);
}

}  // namespace emu
