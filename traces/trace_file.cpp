#include "traces/trace_file.h"

#include <algorithm>
#include <vector>

#include "trace/engine/trace_engine.h"

namespace {

void Refuse(fw::CArchive& ar, int cause) {
  throw fw::CArchiveException(cause, ar.GetFile() ? ar.GetFile()->GetFilePath() : std::string());
}

// Rows move through one buffer each way: the words of all slots, row by row.
constexpr std::uint32_t kRowsPerBlock = 8192;

// One array's words of `rows` rows of N words: every N-th word of the block.
// Runs of a fixed length over memory that does not overlap, which the
// compiler turns into vector code.
constexpr std::uint32_t kColumnRun = 64;
template <int N>
void ColumnRun(std::int16_t* __restrict to, const std::int16_t* __restrict from) {
  for (std::uint32_t r = 0; r < kColumnRun; ++r) to[r] = from[r * N];
}
template <int N>
void CopyColumn(std::int16_t* to, const std::int16_t* from, std::uint32_t rows) {
  std::uint32_t r = 0;
  for (; rows - r >= kColumnRun; r += kColumnRun) ColumnRun<N>(to + r, from + static_cast<std::size_t>(r) * N);
  for (; r < rows; ++r) to[r] = from[static_cast<std::size_t>(r) * N];
}
void CopyColumn(int n, std::int16_t* to, const std::int16_t* from, std::uint32_t rows) {
  switch (n) {
    case 1: CopyColumn<1>(to, from, rows); break;
    case 2: CopyColumn<2>(to, from, rows); break;
    case 3: CopyColumn<3>(to, from, rows); break;
    case 4: CopyColumn<4>(to, from, rows); break;
    case 5: CopyColumn<5>(to, from, rows); break;
    default: CopyColumn<6>(to, from, rows); break;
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

void TraceFile_ReadHeader(fw::CArchive& ar, TRACE_FILE_HEADER& header, std::uint32_t capacity) {
  TRACE_FILE_HEADER read;
  ar.ReadExact(&read, sizeof read);
  if (!TraceFile_HeaderFits(read, capacity)) Refuse(ar, fw::CArchiveException::badSchema);
  header = read;
}

void TraceFile_ReadRows(fw::CArchive& ar, const TRACE_FILE_HEADER& header, STrgTrace_Data& record) {
  int arrays[kTrgChannels];
  const int n = TraceFile_Slots(header.config.analog_count, header.config.digital_count, arrays);
  const std::uint32_t count = header.data_count;
  if (count == 0 || n == 0) return;
  std::int16_t* target[kTrgChannels] = {};
  for (int k = 0; k < n; ++k) target[k] = TrgArray(&record, arrays[k]);
  // The caller's record holds the rows: a header that fits it was allocated for.
  bool fits = count <= record.capacity;
  for (int k = 0; k < n; ++k) fits = fits && target[k] != nullptr;
  if (!fits) Refuse(ar, fw::CArchiveException::badIndex);
  std::vector<std::int16_t> block(static_cast<std::size_t>(std::min(count, kRowsPerBlock)) * n);
  for (std::uint32_t row = 0; row < count;) {
    const std::uint32_t rows = std::min(count - row, kRowsPerBlock);
    ar.ReadExact(block.data(), static_cast<fw::UINT>(rows * n * sizeof(std::int16_t)));
    // One array at a time: its words lie every n words in the block.
    for (int k = 0; k < n; ++k) CopyColumn(n, target[k] + row, block.data() + k, rows);
    row += rows;
  }
}

void TraceFile_ZeroUnread(const TRACE_FILE_HEADER& header, STrgTrace_Data& record) {
  int arrays[kTrgChannels];
  const int n = TraceFile_Slots(header.config.analog_count, header.config.digital_count, arrays);
  const std::uint32_t capacity = record.capacity, count = header.data_count;
  for (int c = 0; c < kTrgChannels; ++c) {
    std::int16_t* a = TrgArray(&record, c);
    if (a == nullptr) continue;
    const bool stored = count > 0 && std::find(arrays, arrays + n, c) != arrays + n;
    std::fill(a + (stored ? std::min(count, capacity) : 0), a + capacity, std::int16_t{0});
  }
}

void TraceFile_ReadBankWords(fw::CArchive& ar, std::uint32_t count, std::uint16_t* bank, std::uint32_t capacity) {
  if (count == 0) return;
  if (bank == nullptr || count > capacity) Refuse(ar, fw::CArchiveException::badIndex);
  ar.ReadExact(bank, static_cast<fw::UINT>(count * sizeof(std::uint16_t)));
}

std::string TraceFile_ReadComment(fw::CArchive& ar) {
  std::uint32_t length = 0;
  if (ar.Read(&length, sizeof length) != sizeof length) return {};
  const fw::CFile* file = ar.GetFile();
  const std::uint64_t size = file ? file->GetLength() : 0, at = file ? file->GetPosition() : 0;
  if (at > size || length > size - at) return {};
  std::string text(length, '\0');
  if (length > 0 && ar.Read(text.data(), length) != length) return {};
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
