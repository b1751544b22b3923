#pragma once
// FFT results: the records of the ".V9F" file, the result with its arrays, the
// process-wide result store the FFT job fills, and the file's reading and
// writing as bytes.
//
// Each FFT document owns its result. The store is where a run puts its result
// before the new document takes it over; the document shares the store's
// object, so clearing the store while a document still shows that result
// gives the store a new, empty object and leaves the document's arrays alone.
//
// Threads: the store and the results belong to the user-interface thread; an
// FFT worker writes only into the arrays of the result its job holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The largest point count of a result: N = 16384 gives N/2 + 1 points.
constexpr std::uint32_t kFftMaxPoints = 8193;
constexpr std::int32_t kFftAreaCapacity = 16384;

#pragma pack(push, 1)

// The display settings that belong to a result, also inside the file header.
struct FFT_CHANNEL_INFO {
  std::uint16_t present1;      // 1: channel 1 present
  std::uint16_t present2;
  std::int16_t mode;           // frequency-axis mode 0..4
  std::uint16_t line1;         // line code (2 in a new result; the graph takes code + 1)
  std::uint16_t line2;
  std::int16_t position1;      // display position (1 and 2 in a new result)
  std::int16_t position2;
  char name1[40];              // waveform names
  char name2[40];
  char scale_text1[32];        // scale texts, "numerator/denominator:decimals" or "0"
  char scale_text2[32];
  float range_low1;
  float range_low2;
  float range_high1;
  float range_high2;
  std::int32_t db_per_div1;    // dB per division (10 in a new result)
  std::int32_t db_per_div2;
  char version[10];            // version tag of the writing program
};

struct FFT_FILE_HEADER {
  std::uint16_t format;        // 1
  std::uint16_t source;        // 1 real-time trace, 0 historical trace
  std::uint32_t point_count;   // P = N/2 + 1
  float sampling_time;         // ms per sample of the source trace
  float df;                    // frequency step, Hz
  std::uint8_t reserved[14];   // kept as read
  float scale1;
  float scale2;
  float offset1;               // dB offsets added in the CSV export
  float offset2;
  std::uint16_t format1;       // display format words of the channels
  std::uint16_t format2;
  FFT_CHANNEL_INFO info;
};

#pragma pack(pop)

static_assert(sizeof(FFT_CHANNEL_INFO) == 192);
static_assert(sizeof(FFT_FILE_HEADER) == 242);

// Where the graph finds a result's points.
struct FFT_RESULT_AREA {
  char name[10];               // "FFT"
  std::int32_t capacity;       // 16384
  std::int32_t point_count;
  std::int32_t first;          // 0
  std::int32_t last;           // point count - 1
  double* data1;               // null: channel absent or no result
  double* data2;
};

// One result: header, the working channel information the view changes, the
// result area over the two arrays, and the comment.
struct FftResult {
  FFT_FILE_HEADER header{};
  FFT_CHANNEL_INFO info{};
  FFT_RESULT_AREA area{};
  std::string comment;
  std::unique_ptr<double[]> array1, array2;
};

// Empties the result: header, channel information, arrays, area, comment.
void FftDataClear(FftResult& result);
// Frees the old arrays and zeroes the area; allocates each array whose byte
// size is non-zero, zero-filled; then names the area "FFT" with capacity 16384
// and the header's point count. 0 (and no arrays) when an allocation fails, 1
// otherwise.
int FftDataAlloc(FftResult& result, std::size_t bytes1, std::size_t bytes2);

// The process-wide store, and the same on it.
FftResult& FftStore();
std::shared_ptr<FftResult> FftStoreShared();
void FftDataClear();
int FftDataAlloc(std::size_t bytes1, std::size_t bytes2);

// The bins below 1 Hz: how often df must be added to 0 (in single precision)
// until the sum reaches 1, never more than the point count.
std::int32_t FftBinsBelow1Hz(float df, std::int32_t point_count);

// A channel's text field without what follows its terminator (a field read
// from a file need not hold one).
std::string FftText(const char* field, std::size_t size);
template <std::size_t N>
std::string FftText(const char (&field)[N]) {
  return FftText(field, N);
}
// Copies the text into the field, cut to leave room for the terminator.
void FftSetText(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void FftSetText(char (&field)[N], std::string_view text) {
  FftSetText(field, N, text);
}

// ---- The ".V9F" file: the header, then per point the present channels'
// float64 values (channel 1 first), then the int32 comment length and text.

// What writing does to the result first: the version tag into the working
// channel information, and that copied into the header.
void FftFileStamp(FftResult& result, std::string_view version_tag);
// The file's bytes.
std::string FftFileBytes(const FftResult& result);
// Reads a whole file into `out`. A damaged file (shorter than its header, a
// point count above 8,193 or beyond the file, a comment longer than what is
// left) or one whose arrays cannot be had gives false and leaves `out` as it
// was.
bool FftFileRead(std::string_view bytes, FftResult& out);
