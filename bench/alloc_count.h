#pragma once
// Counts every allocation of the program, for the benchmarks whose bar is
// "no allocation in a run": the global operator new replaced. Included by
// one source file of a benchmark program only (the replacement is defined
// here, once a program).
#include <atomic>
#include <cstdlib>
#include <new>

namespace v9bench {

inline std::atomic<long> g_allocations{0};

}  // namespace v9bench

void* operator new(std::size_t size) {
  ++v9bench::g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
