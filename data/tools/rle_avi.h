// The clip writing the clip generators share: pictures of 8-bit palette
// pixels into a RIFF AVI file with one video stream of 8-bit run-length
// frames, as the animation control plays them (the first frame whole, every
// later one only with the rows that changed), and the file written out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace rle_avi {

using Pixels = std::vector<std::uint8_t>;  // width x height, top row first

struct Palette {
  const std::uint8_t (*rgb)[3];
  int count;
};

// One row as runs of equal pixels (at most 255 each).
inline void EncodeRow(const std::uint8_t* row, int w, std::vector<std::uint8_t>& out) {
  for (int x = 0; x < w;) {
    int n = 1;
    while (x + n < w && n < 255 && row[x + n] == row[x]) ++n;
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(row[x]);
    x += n;
  }
}

// A frame in 8-bit run-length form, bottom row first; rows equal to the
// frame before are left out (the end-of-line mark passes over them).
inline std::vector<std::uint8_t> EncodeFrame(const Pixels& now, const Pixels* before, int w, int h) {
  std::vector<std::uint8_t> out;
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* row = &now[static_cast<std::size_t>(y * w)];
    if (!before || !std::equal(row, row + w, &(*before)[static_cast<std::size_t>(y * w)])) EncodeRow(row, w, out);
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

struct Writer {
  std::vector<std::uint8_t> b;
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  std::size_t Open(const char* tag, const char* list_type = nullptr) {
    Tag(tag);
    const std::size_t at = b.size();
    U32(0);
    if (list_type) Tag(list_type);
    return at;
  }
  void Close(std::size_t at) {
    const std::uint32_t size = static_cast<std::uint32_t>(b.size() - at - 4);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (size & 1) b.push_back(0);
  }
};

// The whole clip: `pictures` shown one after the other, `frame_us` apart.
inline std::vector<std::uint8_t> Clip(int w, int h, std::uint32_t frame_us, const std::vector<Pixels>& pictures,
                                      Palette palette) {
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t f = 0; f < pictures.size(); ++f)
    frames.push_back(EncodeFrame(pictures[f], f ? &pictures[f - 1] : nullptr, w, h));
  std::size_t largest = 0;
  for (const auto& f : frames) largest = std::max(largest, f.size());
  const auto uw = static_cast<std::uint32_t>(w), uh = static_cast<std::uint32_t>(h);
  const auto count = static_cast<std::uint32_t>(frames.size());
  const auto colours = static_cast<std::uint32_t>(palette.count);

  Writer wr;
  const std::size_t riff = wr.Open("RIFF", "AVI ");
  const std::size_t hdrl = wr.Open("LIST", "hdrl");
  const std::size_t avih = wr.Open("avih");
  wr.U32(frame_us);
  wr.U32(static_cast<std::uint32_t>(largest * 1000000 / frame_us));
  wr.U32(0);
  wr.U32(0x10);  // has an index
  wr.U32(count);
  wr.U32(0);
  wr.U32(1);
  wr.U32(static_cast<std::uint32_t>(largest));
  wr.U32(uw);
  wr.U32(uh);
  for (int i = 0; i < 4; ++i) wr.U32(0);
  wr.Close(avih);
  const std::size_t strl = wr.Open("LIST", "strl");
  const std::size_t strh = wr.Open("strh");
  wr.Tag("vids");
  wr.Tag("mrle");
  wr.U32(0);
  wr.U16(0);
  wr.U16(0);
  wr.U32(0);
  wr.U32(frame_us / 1000);  // scale / rate = seconds per frame
  wr.U32(1000);
  wr.U32(0);
  wr.U32(count);
  wr.U32(static_cast<std::uint32_t>(largest));
  wr.U32(0xFFFFFFFF);
  wr.U32(0);
  wr.U16(0);
  wr.U16(0);
  wr.U16(static_cast<std::uint16_t>(w));
  wr.U16(static_cast<std::uint16_t>(h));
  wr.Close(strh);
  const std::size_t strf = wr.Open("strf");
  wr.U32(40);
  wr.U32(uw);
  wr.U32(uh);
  wr.U16(1);
  wr.U16(8);
  wr.U32(1);  // run-length, 8 bits
  wr.U32(static_cast<std::uint32_t>(largest));
  wr.U32(0);
  wr.U32(0);
  wr.U32(colours);
  wr.U32(colours);
  for (int i = 0; i < palette.count; ++i) {
    wr.b.push_back(palette.rgb[i][2]);
    wr.b.push_back(palette.rgb[i][1]);
    wr.b.push_back(palette.rgb[i][0]);
    wr.b.push_back(0);
  }
  wr.Close(strf);
  wr.Close(strl);
  wr.Close(hdrl);
  const std::size_t movi = wr.Open("LIST", "movi");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> index;  // offset from "movi", size
  for (const auto& f : frames) {
    index.emplace_back(static_cast<std::uint32_t>(wr.b.size() - (movi + 4)), static_cast<std::uint32_t>(f.size()));
    const std::size_t chunk = wr.Open("00dc");
    wr.b.insert(wr.b.end(), f.begin(), f.end());
    wr.Close(chunk);
  }
  wr.Close(movi);
  const std::size_t idx1 = wr.Open("idx1");
  for (std::size_t i = 0; i < index.size(); ++i) {
    wr.Tag("00dc");
    wr.U32(i == 0 ? 0x10 : 0);  // the first frame is whole
    wr.U32(index[i].first);
    wr.U32(index[i].second);
  }
  wr.Close(idx1);
  wr.Close(riff);
  return wr.b;
}

inline bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace rle_avi
