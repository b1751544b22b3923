#include "traces/trace_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "trace/engine/trace_engine.h"

namespace {

void Refuse(fw::CArchive& ar, int cause) {
  throw fw::CArchiveException(cause, ar.GetFile() ? ar.GetFile()->GetFilePath() : std::string());
}

// Rows written go through one buffer: the words of all slots, row by row; a
// block is small enough to stay in the processor's near caches while its
// columns are put into it, large enough that each write asks the system for
// much (a system call costs as much as copying several kilobytes). Six
// blocks hold the largest real-time trace, and a block of six slots stays
// under the C library's threshold (128 KiB) for mapping fresh pages of its own.
constexpr std::uint32_t kRowsPerBlock = 10240;

// The words of `rows` rows of N words into N arrays from `row` on, one pass
// over the block: eight rows at a time as an 8 x 8 word transpose (each row
// loaded as eight words, of which the row's own N are kept), the rows past
// the last whole group one by one. The stores go through the caches: the
// arrays of the largest trace fit in a core's own cache, whose lines a
// window then reads, and a load again finds them there (stores past the
// caches took 1.3 times as long at 61,440 samples and more on short files).
#if defined(__SSE2__)
void TfPut(std::int16_t* at, __m128i column) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), column); }
// The whole groups of eight rows; the rows they took. The arrays' pointers
// are locals, not an array: a vector store may alias any memory, so pointers
// read from memory would be read again after every store.
template <int N>
std::uint32_t TfSplitGroups(std::int16_t* const* to, std::uint32_t row, const std::int16_t* from, std::uint32_t rows) {
  std::int16_t *const t0 = to[0] + row, *const t1 = to[N > 1 ? 1 : 0] + row, *const t2 = to[N > 2 ? 2 : 0] + row,
                      *const t3 = to[N > 3 ? 3 : 0] + row, *const t4 = to[N > 4 ? 4 : 0] + row,
                      *const t5 = to[N > 5 ? 5 : 0] + row;
  std::uint32_t r = 0;
  for (; rows - r >= 8; r += 8) {
    const std::int16_t* g = from + static_cast<std::size_t>(r) * N;
    const auto row_words = [g](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + k * N)); };
    const __m128i w[8] = {row_words(0), row_words(1), row_words(2), row_words(3),
                          row_words(4), row_words(5), row_words(6), row_words(7)};
    const __m128i a0 = _mm_unpacklo_epi16(w[0], w[1]), a1 = _mm_unpackhi_epi16(w[0], w[1]);
    const __m128i a2 = _mm_unpacklo_epi16(w[2], w[3]), a3 = _mm_unpackhi_epi16(w[2], w[3]);
    const __m128i a4 = _mm_unpacklo_epi16(w[4], w[5]), a5 = _mm_unpackhi_epi16(w[4], w[5]);
    const __m128i a6 = _mm_unpacklo_epi16(w[6], w[7]), a7 = _mm_unpackhi_epi16(w[6], w[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2), b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6), b6 = _mm_unpacklo_epi32(a5, a7);
    TfPut(t0 + r, _mm_unpacklo_epi64(b0, b4));
    if constexpr (N > 1) TfPut(t1 + r, _mm_unpackhi_epi64(b0, b4));
    if constexpr (N > 2) TfPut(t2 + r, _mm_unpacklo_epi64(b1, b5));
    if constexpr (N > 3) TfPut(t3 + r, _mm_unpackhi_epi64(b1, b5));
    if constexpr (N > 4) TfPut(t4 + r, _mm_unpacklo_epi64(b2, b6));
    if constexpr (N > 5) TfPut(t5 + r, _mm_unpackhi_epi64(b2, b6));
  }
  return r;
}
#endif
template <int N>
void TfSplitRows(std::int16_t* const* to, std::uint32_t row, const std::int16_t* from, std::uint32_t rows) {
  std::uint32_t r = 0;
#if defined(__SSE2__)
  r = TfSplitGroups<N>(to, row, from, rows);
#endif
  for (; r < rows; ++r)
    for (int k = 0; k < N; ++k) to[k][row + r] = from[static_cast<std::size_t>(r) * N + k];
}
void TfSplitRows(int n, std::int16_t* const* to, std::uint32_t row, const std::int16_t* from, std::uint32_t rows) {
  switch (n) {
    case 1: std::copy(from, from + rows, to[0] + row); break;
    case 2: TfSplitRows<2>(to, row, from, rows); break;
    case 3: TfSplitRows<3>(to, row, from, rows); break;
    case 4: TfSplitRows<4>(to, row, from, rows); break;
    case 5: TfSplitRows<5>(to, row, from, rows); break;
    default: TfSplitRows<6>(to, row, from, rows); break;
  }
}

}  // namespace

int TraceFile_Slots(int analog_count, int digital_count, int (&arrays)[kTrgChannels]) {
  int n = 0;
  for (int c = 0; c < kTraceAnalogMax; ++c) {
    // Channels 4 and 5 travel with any digital channel, whatever the analogue count.
    const bool stored = analog_count > c || (c >= 3 && digital_count >= 1);
    if (stored) arrays[n++] = c;
  }
  if (digital_count >= 1) arrays[n++] = 5;
  return n;
}

bool TraceFile_HeaderFits(const TRACE_FILE_HEADER& header, std::uint32_t capacity) {
  const int a = header.config.analog_count, d = header.config.digital_count;
  return a >= 0 && a <= kTraceAnalogMax && d >= 0 && d <= kTraceDigitalMax && a + d <= kTraceChannelRows &&
         header.data_count <= capacity;
}

TraceFileInput::TraceFileInput(fw::CArchive& ar, std::int16_t* buffer)
    : ar_(ar), bytes_(reinterpret_cast<char*>(buffer)) {}

TraceFileInput::TraceFileInput(fw::CArchive& ar)
    : ar_(ar), own_(new std::int16_t[kBufferWords]), bytes_(reinterpret_cast<char*>(own_.get())) {}

void TraceFileInput::Fill(std::size_t want) {
  const std::size_t held = end_ - at_;
  if (at_ > 0 && held > 0) std::memmove(bytes_, bytes_ + at_, held);
  at_ = 0;
  end_ = held;
  if (!ended_) {
    // The first read fills the buffer, which then holds all of a short file;
    // a later one takes what is asked for, so that a large part after it
    // comes straight to its place.
    const std::size_t ask = read_ ? std::min(kSize - end_, want) : kSize - end_;
    const std::size_t got = ar_.Read(bytes_ + end_, static_cast<fw::UINT>(ask));
    ended_ = got < ask;
    read_ = true;
    end_ += got;
  }
  // What a group of rows loads past the last one is never used, but defined.
  std::memset(bytes_ + end_, 0, kSlack);
}

std::size_t TraceFileInput::Read(void* to, std::size_t n) {
  if (n == 0) return 0;
  char* out = static_cast<char*>(to);
  std::size_t done = std::min(n, end_ - at_);
  std::memcpy(out, bytes_ + at_, done);
  at_ += done;
  if (done == n || ended_) return done;
  // After the first read, which fills the buffer, a large rest comes straight
  // from the file; so does a first one that the buffer cannot hold.
  if (n - done >= kDirect && (read_ || n - done > kSize)) {
    const std::size_t got = ar_.Read(out + done, static_cast<fw::UINT>(n - done));
    ended_ = got < n - done;
    read_ = true;
    return done + got;
  }
  Fill(n - done);
  const std::size_t more = std::min(n - done, end_ - at_);
  std::memcpy(out + done, bytes_ + at_, more);
  at_ += more;
  return done + more;
}

void TraceFileInput::ReadExact(void* to, std::size_t n) {
  if (Read(to, n) != n) Refuse(ar_, fw::CArchiveException::endOfFile);
}

std::size_t TraceFileInput::Rows(std::size_t row_bytes, std::size_t most, const std::int16_t*& at) {
  if (end_ - at_ < row_bytes || at_ % 2 != 0) Fill(std::max(most * row_bytes, row_bytes) - (end_ - at_));
  at = reinterpret_cast<const std::int16_t*>(bytes_ + at_);
  return std::min(most, (end_ - at_) / row_bytes);
}

void TraceFile_ReadHeader(TraceFileInput& in, TRACE_FILE_HEADER& header, std::uint32_t capacity) {
  in.ReadExact(&header, sizeof header);
  if (!TraceFile_HeaderFits(header, capacity)) Refuse(in.archive(), fw::CArchiveException::badSchema);
}

void TraceFile_ReadRows(TraceFileInput& in, const TRACE_FILE_HEADER& header, STrgTrace_Data& record) {
  int arrays[kTrgChannels];
  const int n = TraceFile_Slots(header.config.analog_count, header.config.digital_count, arrays);
  const std::uint32_t count = header.data_count;
  if (count == 0 || n == 0) return;
  std::int16_t* target[kTrgChannels] = {};
  for (int k = 0; k < n; ++k) target[k] = TrgArray(&record, arrays[k]);
  // The caller's record holds the rows: a header that fits it was allocated for.
  bool fits = count <= record.capacity;
  for (int k = 0; k < n; ++k) fits = fits && target[k] != nullptr;
  if (!fits) Refuse(in.archive(), fw::CArchiveException::badIndex);
  // The rows are split out of the input's buffer as they come.
  const std::size_t row_bytes = static_cast<std::size_t>(n) * sizeof(std::int16_t);
  for (std::uint32_t row = 0; row < count;) {
    const std::int16_t* at = nullptr;
    const auto rows = static_cast<std::uint32_t>(in.Rows(row_bytes, count - row, at));
    if (rows == 0) Refuse(in.archive(), fw::CArchiveException::endOfFile);
    TfSplitRows(n, target, row, at, rows);
    in.Take(rows * row_bytes);
    row += rows;
  }
}

void TraceFile_HeldSamples(const TRACE_FILE_HEADER& header, std::uint32_t (&held)[kTrgChannels]) {
  int arrays[kTrgChannels];
  const int n = TraceFile_Slots(header.config.analog_count, header.config.digital_count, arrays);
  for (std::uint32_t& h : held) h = 0;
  for (int k = 0; k < n; ++k) held[arrays[k]] = header.data_count;
}

void TraceFile_ReadBankWords(TraceFileInput& in, std::uint32_t count, std::uint16_t* bank, std::uint32_t capacity) {
  if (count == 0) return;
  if (bank == nullptr || count > capacity) Refuse(in.archive(), fw::CArchiveException::badIndex);
  in.ReadExact(bank, count * sizeof(std::uint16_t));
}

std::string TraceFile_ReadComment(TraceFileInput& in) {
  std::uint32_t length = 0;
  if (in.Read(&length, sizeof length) != sizeof length) return {};
  // The text grows by what the file gives, a piece at a time, so that a
  // length the file does not hold is never allocated (and the file's size is
  // never asked for, which costs the system more than a small read).
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string text;
  while (text.size() < length) {
    const std::size_t at = text.size(), piece = std::min<std::size_t>(length - at, kPiece);
    text.resize(at + piece);
    if (in.Read(text.data() + at, piece) != piece) return {};
  }
  return text;
}

void TraceFile_WriteHeader(fw::CArchive& ar, const TRACE_FILE_HEADER& header) { ar.Write(&header, sizeof header); }

void TraceFile_WriteRows(fw::CArchive& ar, const TRACE_CHANNEL_CONFIG& config, const STrgTrace_Data& record,
                         std::uint32_t first, std::uint32_t count) {
  int arrays[kTrgChannels];
  const int n = TraceFile_Slots(config.analog_count, config.digital_count, arrays);
  if (count == 0 || n == 0) return;
  const std::int16_t* source[kTrgChannels] = {};
  for (int k = 0; k < n; ++k) source[k] = TrgArray(&record, arrays[k]);
  const std::uint32_t capacity = record.capacity;
  std::vector<std::int16_t> block(static_cast<std::size_t>(std::min(count, kRowsPerBlock)) * n);
  for (std::uint32_t row = 0; row < count;) {
    const std::uint32_t rows = std::min(count - row, kRowsPerBlock);
    std::int16_t* w = block.data();
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint64_t s = static_cast<std::uint64_t>(first) + row + r;
      for (int k = 0; k < n; ++k) *w++ = source[k] != nullptr && s < capacity ? source[k][s] : 0;
    }
    ar.Write(block.data(), static_cast<fw::UINT>(rows * n * sizeof(std::int16_t)));
    row += rows;
  }
}

void TraceFile_WriteBankWords(fw::CArchive& ar, const std::uint16_t* bank, std::uint32_t capacity, std::uint32_t first,
                              std::uint32_t count) {
  if (count == 0) return;
  std::vector<std::uint16_t> words(count, 0);
  for (std::uint32_t r = 0; r < count; ++r) {
    const std::uint64_t s = static_cast<std::uint64_t>(first) + r;
    if (bank != nullptr && s < capacity) words[r] = bank[s];
  }
  ar.Write(words.data(), static_cast<fw::UINT>(count * sizeof(std::uint16_t)));
}

void TraceFile_WriteComment(fw::CArchive& ar, const std::string& comment) {
  const auto length = static_cast<std::uint32_t>(comment.size());
  ar.Write(&length, sizeof length);
  if (length > 0) ar.Write(comment.data(), length);
}
