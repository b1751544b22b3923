#pragma once
// Reading the callers' memory that the graph draws by address. Another thread
// (the trace thread) may write it meanwhile: a count is read once per drawing,
// followed by an acquire fence that pairs with the writer's release fence
// before it publishes the count, and samples are read only below that count.
// Every read is a copy of bytes, as the callers' records are packed.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/ocx/graph_ids.h"

namespace ocx::detail {

inline std::uint32_t ReadCount(std::uintptr_t address) {
  if (!address) return 0;
  std::uint32_t n;
  std::memcpy(&n, reinterpret_cast<const void*>(address), sizeof n);
  std::atomic_thread_fence(std::memory_order_acquire);
  return n;
}

template <typename T>
inline T ReadAt(std::uintptr_t address, std::size_t index) {
  T v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(address) + index * sizeof(T), sizeof v);
  return v;
}

// Sample `i` of an array of element type `type` (graph::kType...; others read as signed 16-bit).
inline double ReadSample(std::uintptr_t address, int type, std::size_t i) {
  switch (type) {
    case graph::kTypeUInt16: return ReadAt<std::uint16_t>(address, i);
    case graph::kTypeDouble: return ReadAt<double>(address, i);
    default: return ReadAt<std::int16_t>(address, i);
  }
}

// The smallest and largest of `n` (at least one) signed 16-bit samples from
// `bytes`, which need not be aligned (graph_scan.cpp).
void MinMax16(const unsigned char* bytes, std::size_t n, int& lo, int& hi);

// Entry `slot` of a 16-entry table of pointers (the reference slots).
inline std::uintptr_t ReadSlotPointer(std::uintptr_t table, int slot) {
  if (!table) return 0;
  return reinterpret_cast<std::uintptr_t>(ReadAt<const void*>(table, static_cast<std::size_t>(slot)));
}

}  // namespace ocx::detail
