// The FFT result file ".V9F": whatever the file holds, a refused file leaves
// the result as it was; an accepted one has at most 8,193 points, arrays for
// all of them, and written and read back gives the same result.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz.h"
#include "trace/engine/fft_store.h"

namespace {

// A result as a run leaves it: `points` points of the present channels.
FftResult Made(std::uint32_t points, bool ch1, bool ch2, const char* comment) {
  FftResult r;
  r.header.format = 1;
  r.header.point_count = points;
  r.header.sampling_time = 0.25f;
  r.header.df = 4000.0f / (2 * (points - 1));
  r.info.present1 = ch1;
  r.info.present2 = ch2;
  r.info.db_per_div1 = r.info.db_per_div2 = 10;
  FftSetText(r.info.name1, "速度");
  FftDataAlloc(r, ch1 ? points * 8 : 0, ch2 ? points * 8 : 0);
  for (std::uint32_t i = 0; i < points; ++i) {
    if (ch1) r.area.data1[i] = -40.0 - std::sin(i * 0.1);
    if (ch2) r.area.data2[i] = -60.0 + i * 0.01;
  }
  r.comment = comment;
  FftFileStamp(r, "Vs-V1.20");
  return r;
}

bool Same(const FftResult& a, const FftResult& b) {
  if (std::memcmp(&a.header, &b.header, sizeof a.header) || std::memcmp(&a.info, &b.info, sizeof a.info) ||
      a.comment != b.comment || a.area.point_count != b.area.point_count)
    return false;
  for (std::int32_t i = 0; i < a.area.point_count; ++i) {
    // Values compared as bytes: a not-a-number reads back as itself.
    if (a.info.present1 == 1 && std::memcmp(&a.area.data1[i], &b.area.data1[i], 8)) return false;
    if (a.info.present2 == 1 && std::memcmp(&a.area.data2[i], &b.area.data2[i], 8)) return false;
  }
  return true;
}

int Run(std::string_view input) {
  static const FftResult kBefore = Made(3, true, false, "before");
  FftResult out = Made(3, true, false, "before");
  if (!FftFileRead(input, out)) {
    V9_FUZZ_CHECK(Same(out, kBefore), "a refused file changed the result");
    return 1;
  }
  const std::uint32_t points = out.header.point_count;
  V9_FUZZ_CHECK(points <= kFftMaxPoints, "more points than a result can have");
  V9_FUZZ_CHECK(out.area.point_count == static_cast<std::int32_t>(points), "the area's count is not the header's");
  V9_FUZZ_CHECK(points == 0 || (out.area.data1 && out.area.data2), "points without their arrays");
  V9_FUZZ_CHECK(std::memcmp(&out.header.info, &out.info, sizeof out.info) == 0, "the working information is not the file's");
  FftResult again;
  V9_FUZZ_CHECK(FftFileRead(FftFileBytes(out), again), "what was read cannot be read back once written");
  V9_FUZZ_CHECK(Same(out, again), "written and read back, the result differs");
  return 0;
}

std::vector<std::string> Seeds() {
  return {FftFileBytes(Made(33, true, true, "")), FftFileBytes(Made(17, false, true, "共振\r\n2行目")),
          FftFileBytes(Made(1, true, false, "x"))};
}

}  // namespace

V9_FUZZ_TARGET(.name = "fft_file", .run = Run, .seeds = Seeds, .separators = "",
               .refused_note = "result unchanged");
