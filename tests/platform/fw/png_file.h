#pragma once
// PNG files made in memory with libpng for the image object's tests and fuzz
// seeds; "" when libpng refuses.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fwtest {

// `pixels` row by row in the channels `format` names (PNG_FORMAT_RGB, ...).
inline std::string PngFile(int width, int height, std::uint32_t format, const std::vector<unsigned char>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

}  // namespace fwtest
