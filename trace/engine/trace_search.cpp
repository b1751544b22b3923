// The trigger searches over a trace record (an analogue level crossing, up to
// five digital line conditions, one digital line) and the separation of the
// digital word into byte-per-sample bit arrays.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "trace/engine/trace_engine.h"
#include "trace/engine/trace_exports.h"

namespace {

// The record a search accepts: a name beginning with 'R' (real-time, kind 1)
// or 'S' (historical, kind 0) and a number of at most 500. The kind, or -1.
int SearchKind(const STrgTrace_Data* r, int refuse) {
  if (r == nullptr || refuse != 0) return -1;
  if (r->name[0] != 'R' && r->name[0] != 'S') return -1;
  int number = 0;
  for (int i = 1; i < 10 && r->name[i] >= '0' && r->name[i] <= '9'; ++i) {
    number = number * 10 + (r->name[i] - '0');
    if (number > kTrgSlotCount) return -1;
  }
  return r->name[0] == 'R' ? 1 : 0;
}

// The walk over a record's valid samples, from a first index, at most count
// samples, wrapping at the capacity.
class Scan {
 public:
  Scan(const STrgTrace_Data* r, std::uint32_t first)
      : capacity_(r->capacity), count_(r->count), start_(r->start), write_(r->write), i_(first) {}
  // The next index to visit; false when the walk is over.
  bool Next(std::uint32_t& index) {
    if (visited_ >= count_) return false;
    if (i_ > capacity_ - 1) i_ = 0;
    const bool valid = start_ < write_ ? (i_ >= start_ && i_ <= write_) : (i_ >= start_ || i_ <= write_);
    if (!valid) return false;
    index = i_++;
    ++visited_;
    return true;
  }
  // Where the walk stands: the index it would visit next.
  std::uint32_t At() const { return i_; }
  std::uint32_t write() const { return write_; }

 private:
  std::uint32_t capacity_, count_, start_, write_, i_;
  std::uint32_t visited_ = 0;
};

const std::int16_t* Array(const STrgTrace_Data* r, int channel) {
  return channel >= 1 && channel <= kTrgChannels ? TrgArray(r, channel - 1) : nullptr;
}

bool IsGap(const std::uint16_t* bank, std::uint32_t i) { return bank && i < kTrgRealTimeCapacity && (bank[i] & 1); }

// ---- Digital conditions --------------------------------------------------------------

bool IsEdge(int kind) { return kind >= 0 && kind <= 3; }
bool IsLevel(int kind) { return kind == 4 || kind == 5 || kind == 7 || kind == 8; }

struct Bits {
  bool d, g;
};
Bits LineBits(std::uint16_t word, int line) { return {((word >> (line - 1)) & 1) != 0, ((word >> (line + 7)) & 1) != 0}; }

// The test of one line's condition on samples b-1 and b; the position at
// which it held. A test that fails moves the scan position on.
bool TwoSample(const std::int16_t* words, std::uint32_t b, std::uint32_t write, int line, int kind,
               std::uint32_t& position, std::atomic<std::uint32_t>& scan) {
  const Bits p = LineBits(static_cast<std::uint16_t>(words[b - 1]), line);
  const Bits q = LineBits(static_cast<std::uint16_t>(words[b]), line);
  switch (kind) {
    case 0:
    case 1: {
      const bool level = kind == 1;  // the level the glitch rule and the arming need
      if (p.d == level && p.g) { position = b - 1; return true; }
      if (p.d == level && q.d != level) { position = b; return true; }
      if (q.d == level && q.g) { position = b; return true; }
      break;
    }
    case 2:
      if (!p.d && q.d) { position = b; return true; }
      break;
    case 3:
      if (p.d && !q.d) { position = b; return true; }
      break;
    case 4:
    case 5: {
      const bool level = kind == 5;
      if (p.d != level) { scan = b - 1; return false; }
      if (q.d != level) { scan = b; return false; }
      position = write;
      return true;
    }
    case 6:
      if (p.g) { position = b - 1; return true; }
      if (q.g) { position = b; return true; }
      break;
    case 7:
    case 8: {
      const bool level = kind == 8;
      if (p.d == level && !p.g && q.d == level && !q.g) { position = b; return true; }
      break;
    }
    default:
      break;
  }
  scan = b + 1;
  return false;
}

// ---- Separation ----------------------------------------------------------------------

// Bits 0-7 of a digital word go to arrays 0-7, bits 8-15 (the glitches) to
// arrays 10-17, one byte (0 or 1) per sample. Lines 8 and 9 repeat bit 7 (and
// bit 15): the record's bits 8 and 9 are arrays 7 and 17 again, so arrays 8,
// 9, 18 and 19 are not written, and not even made.
constexpr int kSepPlanes = 8;
constexpr bool SepWritten(int array) { return array % kTrgDigitalArrays < kSepPlanes; }
void SepSplitOne(std::uint16_t w, std::uint8_t* const* arrays, std::uint32_t i) {
  for (int half = 0; half < 2; ++half) {
    std::uint8_t* const* a = arrays + half * kTrgDigitalArrays;
    const unsigned byte = half == 0 ? w & 0xFFu : w >> 8;
    for (int j = 0; j < kSepPlanes; ++j) a[j][i] = static_cast<std::uint8_t>((byte >> j) & 1u);
  }
}

// Samples [from, to) of the words into the sixteen arrays, a chunk at a
// time: the chunk's low and high bytes gathered once, then the eight bit
// planes of sixteen bytes taken out of one load of them, a shift and a mask
// a plane, the stores running along the eight arrays together (one array at
// a time, loading the bytes for each, took 1.4 times as long, 1.6 times on a
// busy machine); the samples past the last group of sixteen one by one. The
// stores go through the caches: the arrays of the largest record (sixteen
// bytes a sample) fit in a core's own cache, from which a window reads them
// and where the next separation finds them (stores past the caches took 1.7
// times as long at 61,440 samples).
#if defined(__SSE2__)
constexpr std::uint32_t kSepChunk = 8192;
void SepPlanes(const std::uint8_t* bytes, std::uint8_t* const* arrays, std::uint32_t at, std::uint32_t n) {
  static_assert(kSepPlanes == 8);
  // Locals, not an array: a vector store may alias any memory, so pointers
  // read from memory would be read again after every store.
  std::uint8_t *const a0 = arrays[0] + at, *const a1 = arrays[1] + at, *const a2 = arrays[2] + at,
                      *const a3 = arrays[3] + at, *const a4 = arrays[4] + at, *const a5 = arrays[5] + at,
                      *const a6 = arrays[6] + at, *const a7 = arrays[7] + at;
  const __m128i one = _mm_set1_epi8(1);
  const auto put = [one](std::uint8_t* to, __m128i b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_and_si128(b, one));
  };
  for (std::uint32_t i = 0; i < n; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    put(a0 + i, b);
    put(a1 + i, _mm_srli_epi16(b, 1));
    put(a2 + i, _mm_srli_epi16(b, 2));
    put(a3 + i, _mm_srli_epi16(b, 3));
    put(a4 + i, _mm_srli_epi16(b, 4));
    put(a5 + i, _mm_srli_epi16(b, 5));
    put(a6 + i, _mm_srli_epi16(b, 6));
    put(a7 + i, _mm_srli_epi16(b, 7));
  }
}
#endif

void SepSplitRun(const std::int16_t* words, std::uint8_t* const* arrays, std::uint32_t from, std::uint32_t to) {
  std::uint32_t i = from;
#if defined(__SSE2__)
  const __m128i low_byte = _mm_set1_epi16(0x00FF);
  alignas(16) std::uint8_t low[kSepChunk], high[kSepChunk];
  while (to - i >= 16) {
    const std::uint32_t n = std::min(kSepChunk, (to - i) / 16 * 16);
    for (std::uint32_t k = 0; k < n; k += 16) {
      const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + k));
      const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i + k + 8));
      _mm_store_si128(reinterpret_cast<__m128i*>(low + k),
                      _mm_packus_epi16(_mm_and_si128(w0, low_byte), _mm_and_si128(w1, low_byte)));
      _mm_store_si128(reinterpret_cast<__m128i*>(high + k), _mm_packus_epi16(_mm_srli_epi16(w0, 8), _mm_srli_epi16(w1, 8)));
    }
    SepPlanes(low, arrays, i, n);
    SepPlanes(high, arrays + kTrgDigitalArrays, i, n);
    i += n;
  }
#endif
  for (; i < to; ++i) SepSplitOne(static_cast<std::uint16_t>(words[i]), arrays, i);
}

int Separate(bool reference, STrgTrace_Data* r, int channel, STrgDigital_Data* data, STrgDigital_Data* glitch) {
  if (r == nullptr || data == nullptr || glitch == nullptr) return 0;
  const int kind = SearchKind(r, 0);
  if (kind < 0) return 0;
  int slot = 0;
  for (int i = 1; i < 10 && r->name[i] >= '0' && r->name[i] <= '9'; ++i) slot = slot * 10 + (r->name[i] - '0');
  CTrgAcs& e = TrgEngine();
  std::uint8_t** arrays = e.DigitalArrays(reference, kind, slot);
  std::uint32_t& length = e.DigitalLength(reference, kind, slot);
  std::uint32_t& written = e.DigitalWritten(reference, kind, slot);
  const std::uint32_t capacity = r->capacity;
  // Arrays the slot already has for this capacity serve a new record as fresh
  // ones would: what the separation does not write is zeroed after it, as far
  // as an earlier one may have left a 1 there.
  bool zero_rest = false;
  if (data->capacity == 0) {
    e.scan[kind] = 0;
    data->capacity = capacity;
    glitch->capacity = capacity;
    bool kept = length == capacity && capacity > 0;
    for (int i = 0; i < 2 * kTrgDigitalArrays && kept; ++i) kept = !SepWritten(i) || arrays[i] != nullptr;
    if (kept) {
      zero_rest = true;
    } else {
      e.FreeDigitalArrays(reference, kind, slot);
      for (int i = 0; i < 2 * kTrgDigitalArrays; ++i) {
        if (!SepWritten(i)) continue;
        arrays[i] = new (std::nothrow) std::uint8_t[std::max<std::uint32_t>(capacity, 1)]();
        if (arrays[i] == nullptr) {
          e.FreeDigitalArrays(reference, kind, slot);
          e.error_code = kTrgErrMemory;
          return 0;
        }
      }
      length = capacity;
    }
  } else {
    for (int i = 0; i < 2 * kTrgDigitalArrays; ++i)
      if (SepWritten(i) && arrays[i] == nullptr) return 0;
    // Arrays sized for a smaller record are never written beyond their end.
    if (capacity > length) return 0;
  }
  const std::int16_t* words = Array(r, channel);
  if (words == nullptr || capacity == 0) return 0;
  const std::uint32_t start = r->start, write = r->write, count = r->count;
  std::uint32_t n = 0;
  if (write > start) {
    n = write - start + 1;
  } else if (write != 0 || start != 0) {
    n = write + 1 + capacity - start;
  }
  n = std::min(n, capacity);
  for (STrgDigital_Data* d : {data, glitch}) {
    d->start = start;
    d->write = write;
    d->count = count;
  }
  // The samples from `start` on, wrapping at the capacity: each unbroken run
  // of indices in one pass.
  const std::uint32_t first = std::min(start, capacity);
  const std::uint32_t head = std::min(n, capacity - first), tail = n - head;
  SepSplitRun(words, arrays, first, first + head);
  SepSplitRun(words, arrays, 0, tail);
  // Written now: [0, tail) and [first, capacity) when the run wrapped, else [first, end).
  const std::uint32_t end = tail > 0 ? capacity : first + head;
  if (zero_rest && n < capacity) {
    // Unwritten: [tail, first) when the run wrapped, else [0, first) and [end, capacity); of
    // them only what lies below `written` may hold a 1.
    const std::uint32_t low_from = tail, low_to = std::min(first, written), high_to = std::max(end, written);
    for (int i = 0; i < 2 * kTrgDigitalArrays; ++i) {
      if (!SepWritten(i)) continue;
      if (low_from < low_to) std::fill(arrays[i] + low_from, arrays[i] + low_to, 0);
      if (end < high_to) std::fill(arrays[i] + end, arrays[i] + high_to, 0);
    }
    written = end;
  } else {
    written = std::max(written, end);
  }
  for (int j = 0; j < kTrgDigitalArrays; ++j) {
    const int plane = std::min(j, kSepPlanes - 1);
    data->bits[j] = arrays[plane];
    glitch->bits[j] = arrays[kTrgDigitalArrays + plane];
  }
  return 1;
}

}  // namespace

extern "C" {

int TrgAnalogueEdgeDetection(STrgTrace_Data* record, int refuse, int, int channel, int from_start, int,
                             std::int16_t level, int edge, int* found, std::uint16_t* index,
                             std::uint16_t* last_value, int signed_flag) {
  const int kind = SearchKind(record, refuse);
  if (kind < 0) return 0;
  CTrgAcs& e = TrgEngine();
  if (found) *found = 0;
  const std::int16_t* a = Array(record, channel);
  if (a == nullptr) return 1;
  const std::uint16_t* bank = e.BankBuffer(false);
  Scan scan(record, from_start ? record->start : e.scan[kind].load());
  bool armed = false;
  std::uint32_t i = 0;
  while (scan.Next(i)) {
    if (IsGap(bank, i)) continue;
    const double x = signed_flag ? static_cast<double>(a[i]) : static_cast<double>(static_cast<std::uint16_t>(a[i]));
    if (last_value) *last_value = static_cast<std::uint16_t>(a[i]);
    bool hit = false;
    if (edge == 0) {
      hit = armed && x >= level;
      if (x < level) armed = true;
    } else if (edge == 1) {
      hit = armed && x <= level;
      if (x > level) armed = true;
    }
    if (hit) {
      if (found) *found = 1;
      if (index) *index = static_cast<std::uint16_t>(i);
      e.scan[kind] = i + 1;
      return 1;
    }
  }
  e.scan[kind] = scan.At();
  return 1;
}

int TrgDigitalDetection(STrgTrace_Data* record, int refuse, int, int channel, int kind1, int kind2, int kind3,
                        int kind4, int kind5, int from_start, std::uint8_t* found, std::uint32_t* index,
                        std::uint16_t* line) {
  const int kind = SearchKind(record, refuse);
  if (kind < 0) return 0;
  CTrgAcs& e = TrgEngine();
  if (found) *found = 0;
  const int kinds[5] = {kind1, kind2, kind3, kind4, kind5};
  bool edges = false, levels = false;
  for (int k : kinds) {
    edges |= IsEdge(k);
    levels |= IsLevel(k);
  }
  const std::int16_t* words = Array(record, channel);
  if ((!edges && !levels) || words == nullptr) return 1;
  const std::uint16_t* bank = e.BankBuffer(false);
  std::atomic<std::uint32_t>& at = e.scan[kind];
  Scan scan(record, from_start ? record->start : at.load());
  std::uint32_t b = 0;
  while (scan.Next(b)) {
    if (b == 0 || IsGap(bank, b)) continue;
    at = b;
    // The levels: every one must hold; the latest position and its first line.
    bool all_levels = true;
    std::uint32_t level_pos = 0;
    int level_line = 0;
    if (levels) {
      for (int l = 0; l < 5 && all_levels; ++l) {
        if (!IsLevel(kinds[l])) continue;
        std::uint32_t pos = 0;
        if (!TwoSample(words, b, scan.write(), l + 1, kinds[l], pos, at)) {
          all_levels = false;
        } else if (level_line == 0 || pos > level_pos) {
          level_pos = pos;
          level_line = l + 1;
        }
      }
      if (!all_levels) continue;
    }
    std::uint32_t edge_pos = 0;
    int edge_line = 0;
    if (edges) {
      for (int l = 0; l < 5 && edge_line == 0; ++l) {
        if (!IsEdge(kinds[l])) continue;
        std::uint32_t pos = 0;
        if (TwoSample(words, b, scan.write(), l + 1, kinds[l], pos, at)) {
          edge_pos = pos;
          edge_line = l + 1;
        }
      }
      if (edge_line == 0) continue;
    }
    std::uint32_t pos = edge_pos;
    int hit_line = edge_line;
    if (levels && (!edges || level_pos >= edge_pos)) {
      pos = level_pos;
      hit_line = level_line;
    }
    if (found) *found = 1;
    if (index) *index = pos;
    if (line) *line = static_cast<std::uint16_t>(hit_line);
    return 1;
  }
  return 1;
}

int TrgDigitalEdgeDetection(STrgTrace_Data* record, int refuse, int, int channel, int line, int from_start, int kind,
                            int* found, std::uint16_t* index, std::uint8_t* last_bit) {
  const int rkind = SearchKind(record, refuse);
  if (rkind < 0) return 0;
  CTrgAcs& e = TrgEngine();
  if (found) *found = 0;
  const std::int16_t* words = Array(record, channel);
  if (words == nullptr || line < 1 || line > 8) return 1;
  Scan scan(record, from_start ? record->start : e.scan[rkind].load());
  auto hit = [&](std::uint32_t i) {
    if (found) *found = 1;
    if (index) *index = static_cast<std::uint16_t>(i);
    e.scan[rkind] = i + 1;
    return 1;
  };
  bool armed = false, any = false;
  std::uint32_t i = 0;
  while (scan.Next(i)) {
    const Bits s = LineBits(static_cast<std::uint16_t>(words[i]), line);
    if (last_bit) *last_bit = s.d ? 1 : 0;
    switch (kind) {
      case 0:
      case 2:
        if ((armed && s.d) || (kind == 0 && !s.d && s.g)) return hit(i);
        if (!s.d) armed = true;
        break;
      case 1:
      case 3:
        if ((armed && !s.d) || (kind == 1 && s.d && s.g)) return hit(i);
        if (s.d) armed = true;
        break;
      case 7:
      case 8: {
        const bool level = kind == 8;
        const bool match = s.d == level && !s.g;
        if (match && armed) return hit(i);
        armed = match;
        break;
      }
      case 6:
        if (s.g) return hit(i);
        break;
      case 4:
      case 5:
        if (s.d != (kind == 5)) {
          e.scan[rkind] = i;
          return 1;
        }
        any = true;
        break;
      default:
        break;
    }
  }
  if ((kind == 4 || kind == 5) && any) return hit(scan.write());
  e.scan[rkind] = scan.At();
  return 1;
}

int TrgDigitalMemSeparation(STrgTrace_Data* record, int channel, STrgDigital_Data* data, STrgDigital_Data* glitch) {
  return Separate(false, record, channel, data, glitch);
}

int TrgDigitalRefMemSeparation(STrgTrace_Data* record, int channel, STrgDigital_Data* data,
                               STrgDigital_Data* glitch) {
  return Separate(true, record, channel, data, glitch);
}

}  // extern "C"
