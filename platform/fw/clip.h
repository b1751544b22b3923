#pragma once
// Clips of the animation control: a RIFF "AVI " file with one video stream
// whose frames are device-independent bitmaps, uncompressed (1, 4, 8, 24 or
// 32 bits per pixel) or run-length encoded with 8 bits per pixel. Run-length
// frames may hold only what changed since the frame before, as the platform's
// control plays them. The reader decodes every frame to 0xAARRGGBB pixels,
// top row first; presentations paint those.
//
// Everything read from the file is checked against the file's size; a file
// that breaks the format, lists nested deeper than kMaxClipNesting, a file
// beyond kMaxClipBytes, or a picture beyond kMaxClipSide or kMaxClipPixels,
// gives no clip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fw/dc.h"

namespace fw {

constexpr int kMaxClipSide = 4096;
constexpr std::uint64_t kMaxClipPixels = 64ull * 1024 * 1024;  // all frames together
constexpr std::size_t kMaxClipBytes = 512u * 1024 * 1024;
constexpr std::size_t kMaxClipNesting = 16;  // lists inside one another (a clip has 2 or 3)

struct Clip {
  int width = 0, height = 0;
  std::uint32_t frame_us = 0;  // time of one frame in microseconds (never 0)
  std::vector<std::shared_ptr<const BitmapData>> frames;
  int FrameCount() const { return static_cast<int>(frames.size()); }
};

// The clip held in `bytes`, or null; `error` says why when given.
std::shared_ptr<const Clip> ReadClip(std::string_view bytes, std::string* error = nullptr);
// The clip of a file (a CP932 path), or null.
std::shared_ptr<const Clip> LoadClipFile(std::string_view path, std::string* error = nullptr);

}  // namespace fw
