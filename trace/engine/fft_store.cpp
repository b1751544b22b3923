/*
 * Keeps FFT results in memory and turns them into the bytes of a result file and back. Allocation
 * copies the point count from the header into the area, so the header has to be filled first, as
 * the reader does. The area's data pointers only borrow the arrays that the result owns. Writing
 * takes the channel settings from the header, so changes in the working copy reach the file only
 * after FftFileStamp.
 */
#include "trace/engine/fft_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

std::shared_ptr<FftResult>& Store() {
  static std::shared_ptr<FftResult> store = std::make_shared<FftResult>();
  return store;
}

std::unique_ptr<double[]> ZeroedArray(std::size_t bytes) {
  const std::size_t count = (bytes + sizeof(double) - 1) / sizeof(double);
  return std::unique_ptr<double[]>(new (std::nothrow) double[count]());
}

template <typename T>
void Put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T Get(std::string_view bytes, std::size_t at) {
  T value;
  // Copied, not cast: the values follow a 242-byte header, so the doubles do not lie on 8-byte
  // boundaries. The caller checks the range.
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

}  // namespace

void FftDataClear(FftResult& result) {
  result.header = FFT_FILE_HEADER{};
  result.info = FFT_CHANNEL_INFO{};
  result.area = FFT_RESULT_AREA{};
  result.comment.clear();
  result.array1.reset();
  result.array2.reset();
}

int FftDataAlloc(FftResult& result, std::size_t bytes1, std::size_t bytes2) {
  result.array1.reset();
  result.array2.reset();
  // Cleared before the new arrays are tried, so a failed call leaves no pointers to the freed
  // ones.
  result.area = FFT_RESULT_AREA{};
  if (bytes1) {
    result.array1 = ZeroedArray(bytes1);
    if (!result.array1) return 0;
  }
  if (bytes2) {
    result.array2 = ZeroedArray(bytes2);
    if (!result.array2) {
      result.array1.reset();
      return 0;
    }
  }
  std::memcpy(result.area.name, "FFT", 4);
  result.area.capacity = kFftAreaCapacity;
  result.area.first = 0;
  result.area.point_count = static_cast<std::int32_t>(result.header.point_count);
  // An index, so 8193 points give 8192 and an empty result gives -1.
  result.area.last = result.area.point_count - 1;
  result.area.data1 = result.array1.get();
  result.area.data2 = result.array2.get();
  return 1;
}

FftResult& FftStore() { return *Store(); }
std::shared_ptr<FftResult> FftStoreShared() { return Store(); }

void FftDataClear() {
  std::shared_ptr<FftResult>& store = Store();
  // A document still showing the stored result keeps it; the store starts anew.
  if (store.use_count() > 1) store = std::make_shared<FftResult>();
  else FftDataClear(*store);
}

int FftDataAlloc(std::size_t bytes1, std::size_t bytes2) { return FftDataAlloc(FftStore(), bytes1, bytes2); }

// The step that reaches 1 is counted too: 0.4 Hz sums to 0.4, 0.8, 1.2 and gives 3.
std::int32_t FftBinsBelow1Hz(float df, std::int32_t point_count) {
  std::int32_t k = 0;
  float sum = 0.0f;
  // Bounded by the point count: a step of 0 (or not a number) would never get there.
  while (sum < 1.0f && k < point_count) {
    sum += df;
    ++k;
  }
  return k;
}

std::string FftText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// The size must be at least 1, or size - 1 wraps around. A 10-byte field takes up to 9 characters.
void FftSetText(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

void FftFileStamp(FftResult& result, std::string_view version_tag) {
  FftSetText(result.info.version, version_tag);
  result.header.info = result.info;
}

std::string FftFileBytes(const FftResult& r) {
  const bool ch1 = r.header.info.present1 == 1, ch2 = r.header.info.present2 == 1;
  const std::uint32_t points = r.header.point_count;
  std::string out;
  out.reserve(sizeof r.header + points * 16 + 4 + r.comment.size());
  Put(out, r.header);
  for (std::uint32_t i = 0; i < points; ++i) {
    // A point the arrays do not hold is written as 0, so the file stays whole.
    const bool held = static_cast<std::int64_t>(i) < r.area.point_count;
    if (ch1) Put(out, held && r.area.data1 ? r.area.data1[i] : 0.0);
    if (ch2) Put(out, held && r.area.data2 ? r.area.data2[i] : 0.0);
  }
  // Written for an empty comment too, as the reader expects these 4 bytes.
  Put(out, static_cast<std::int32_t>(r.comment.size()));
  out += r.comment;
  return out;
}

bool FftFileRead(std::string_view bytes, FftResult& out) {
  if (bytes.size() < sizeof(FFT_FILE_HEADER)) return false;
  FftResult r;
  std::memcpy(&r.header, bytes.data(), sizeof r.header);
  r.info = r.header.info;
  const std::uint32_t points = r.header.point_count;
  const std::size_t per_point = 8 * ((r.info.present1 == 1) + (r.info.present2 == 1));
  std::size_t at = sizeof r.header;
  // The limit is tested first, which keeps the product small. Two points of two channels need 2 *
  // 16 + 4 = 36 bytes after the header.
  if (points > kFftMaxPoints || bytes.size() - at < points * per_point + 4) return false;
  // Both arrays are made even when a channel is absent; its values then stay 0.
  if (!FftDataAlloc(r, points * 8, points * 8)) return false;
  for (std::uint32_t i = 0; i < points; ++i) {
    if (r.info.present1 == 1) r.area.data1[i] = Get<double>(bytes, at), at += 8;
    if (r.info.present2 == 1) r.area.data2[i] = Get<double>(bytes, at), at += 8;
  }
  const std::int32_t length = Get<std::int32_t>(bytes, at);
  at += 4;
  if (length > 0) {
    if (static_cast<std::size_t>(length) > bytes.size() - at) return false;
    r.comment.assign(bytes.data() + at, static_cast<std::size_t>(length));
  }
  // Moving the arrays keeps their addresses, so the area's pointers stay valid in `out`.
  out = std::move(r);
  return true;
}
