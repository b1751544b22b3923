// The scan of a pixel column's samples: the one loop of a full replot that
// touches every sample, eight samples at a time (the library compiles in
// batches, so it cannot count on options of its own file).
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ocx/detail/graph_memory.h"

namespace ocx::detail {

void MinMax16(const unsigned char* bytes, std::size_t n, int& lo, int& hi) {
  std::int16_t l, h;
  std::memcpy(&l, bytes, 2);
  h = l;
  std::size_t k = 1;
#if defined(__SSE2__)
  if (n >= 9) {
    __m128i vl = _mm_set1_epi16(l), vh = vl;
    for (; k + 8 <= n; k += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * k));
      vl = _mm_min_epi16(vl, v);
      vh = _mm_max_epi16(vh, v);
    }
    // The eight lanes folded to one: halves, quarters, eighths.
    vl = _mm_min_epi16(vl, _mm_srli_si128(vl, 8));
    vh = _mm_max_epi16(vh, _mm_srli_si128(vh, 8));
    vl = _mm_min_epi16(vl, _mm_srli_si128(vl, 4));
    vh = _mm_max_epi16(vh, _mm_srli_si128(vh, 4));
    vl = _mm_min_epi16(vl, _mm_srli_si128(vl, 2));
    vh = _mm_max_epi16(vh, _mm_srli_si128(vh, 2));
    l = static_cast<std::int16_t>(_mm_cvtsi128_si32(vl));
    h = static_cast<std::int16_t>(_mm_cvtsi128_si32(vh));
  }
#endif
  for (; k < n; ++k) {
    std::int16_t v;
    std::memcpy(&v, bytes + 2 * k, 2);
    l = v < l ? v : l;
    h = v > h ? v : h;
  }
  lo = l;
  hi = h;
}

}  // namespace ocx::detail
