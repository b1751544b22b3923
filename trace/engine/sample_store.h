#pragma once
// Storing samples into the engine's working record of a run or a read,
// shared by the trace thread and the historical read; the thread that fills
// the record is the only one that touches it (the handover copies it out).
// Internal to the engine.
#include <cstdint>
#include <cstring>

#include "trace/engine/trace_records.h"

namespace trg {

// One sample of six channels: at index 0 into an empty record, else after
// the newest one (wrapping at the capacity); the counters follow. The bank
// flag at the sample's index is set when a buffer is given.
inline void StoreSample(STrgTrace_Data* r, const std::int16_t (&values)[kTrgChannels], std::uint16_t* bank,
                        std::uint16_t flag) {
  const std::uint32_t capacity = r->capacity;
  if (capacity == 0) return;
  std::uint32_t count = r->count, start = r->start, write = r->write;
  std::uint32_t at = 0;
  if (count != 0) {
    at = write + 1 >= capacity ? 0 : write + 1;
    write = at;
  }
  for (int c = 0; c < kTrgChannels; ++c)
    if (std::int16_t* a = r->data[c]) a[at] = values[c];
  if (bank && at < kTrgRealTimeCapacity) bank[at] = flag;
  if (count < capacity) ++count;
  if (count < capacity && write != 0 && write == start) start = start + 1 >= capacity ? 0 : start + 1;
  r->start = start;
  r->write = write;
  r->count = count;
}

// Samples of one answer (six little-endian 16-bit values each) from `bytes`.
inline void StoreBlock(STrgTrace_Data* r, const std::uint8_t* bytes, int samples, std::uint16_t* bank) {
  for (int i = 0; i < samples; ++i) {
    std::int16_t v[kTrgChannels];
    for (int c = 0; c < kTrgChannels; ++c) {
      const std::uint8_t* p = bytes + i * 12 + c * 2;
      v[c] = static_cast<std::int16_t>(p[0] | (p[1] << 8));
    }
    StoreSample(r, v, bank, 0);
  }
}

}  // namespace trg
