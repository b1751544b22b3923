#pragma once
// Pictures read from files, as the framework's image object reads them: BMP
// (1, 4, 8, 16, 24 and 32 bits, uncompressed or with bit fields) and PNG,
// held as pixels, and drawn with half-tone stretching (each target pixel the
// average of the source area it covers), so that a picture scaled to the
// screen's resolution stays smooth.
//
// A file that is not a picture of these kinds, or is damaged, leaves the
// object empty. Pictures of more than kMaxImagePixels pixels are refused.
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/fw/dc.h"

namespace fw {

constexpr long long kMaxImagePixels = 4096LL * 4096;

class CImage {
 public:
  // Reads the file (a CP932 path); false, and empty, when it cannot.
  bool Load(std::string_view path);
  bool LoadFromMemory(const unsigned char* data, std::size_t size);
  void Destroy();
  bool IsNull() const { return !data_; }
  int GetWidth() const { return data_ ? data_->width : 0; }
  int GetHeight() const { return data_ ? data_->height : 0; }
  std::shared_ptr<const BitmapData> Data() const { return data_; }
  // Draws the picture stretched into the logical rectangle at (x, y), half-tone.
  void Draw(CDC* dc, int x, int y, int width, int height) const;

 private:
  std::shared_ptr<const BitmapData> data_;
  // The last stretch, kept for the next paint of the same size.
  mutable std::shared_ptr<const BitmapData> stretched_;
};

// The half-tone stretch of a bitmap to `width` x `height` pixels (each at
// least 1): every target pixel averages the source area it covers, weighted
// by how much of each source pixel lies in it.
std::shared_ptr<const BitmapData> HalftoneStretch(const BitmapData& source, int width, int height);

}  // namespace fw
