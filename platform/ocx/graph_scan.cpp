// The scan of a pixel column's samples: the one loop of a full replot that
// touches every sample, built to be vectorized (CMakeLists.txt).
#include <cstring>

#include "platform/ocx/detail/graph_memory.h"

namespace ocx::detail {

void MinMax16(const unsigned char* bytes, std::size_t n, int& lo, int& hi) {
  std::int16_t l, h;
  std::memcpy(&l, bytes, 2);
  h = l;
  for (std::size_t k = 1; k < n; ++k) {
    std::int16_t v;
    std::memcpy(&v, bytes + 2 * k, 2);
    l = v < l ? v : l;
    h = v > h ? v : h;
  }
  lo = l;
  hi = h;
}

}  // namespace ocx::detail
