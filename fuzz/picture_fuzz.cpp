// The parameter pictures the information pane reads (BMP and PNG files):
// whatever the file holds, a refused file leaves the image empty; an accepted
// one has a size within the limit and a pixel for every place, and written
// back as a 32-bit bitmap and read again gives the same pixels.
#include <png.h>

#include <cstring>

#include "fuzz/fuzz.h"
#include "platform/fw/image.h"
#include "tests/platform/fw/png_file.h"

namespace {

void U16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF); }
void U32(std::string& s, std::uint32_t v) { U16(s, v & 0xFFFF), U16(s, v >> 16); }

// Top-down, 32 bits with an alpha field: every pixel as it is.
std::string Bmp32(const fw::BitmapData& b) {
  std::string info;
  U32(info, 56), U32(info, static_cast<std::uint32_t>(b.width)), U32(info, static_cast<std::uint32_t>(-b.height));
  U16(info, 1), U16(info, 32), U32(info, 3), U32(info, static_cast<std::uint32_t>(b.argb.size() * 4));
  U32(info, 0), U32(info, 0), U32(info, 0), U32(info, 0);
  U32(info, 0x00FF0000), U32(info, 0x0000FF00), U32(info, 0x000000FF), U32(info, 0xFF000000);
  std::string out = "BM";
  U32(out, static_cast<std::uint32_t>(14 + info.size() + b.argb.size() * 4)), U32(out, 0), U32(out, static_cast<std::uint32_t>(14 + info.size()));
  out += info;
  for (std::uint32_t px : b.argb) U32(out, px);
  return out;
}

bool Load(fw::CImage& image, std::string_view bytes) {
  return image.LoadFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int Run(std::string_view input) {
  fw::CImage image;
  if (!Load(image, input)) {
    V9_FUZZ_CHECK(image.IsNull() && image.GetWidth() == 0, "a refused file left a picture");
    return 1;
  }
  const auto data = image.Data();
  V9_FUZZ_CHECK(data && data->width > 0 && data->height > 0, "an accepted picture without a size");
  V9_FUZZ_CHECK(static_cast<long long>(data->width) * data->height <= fw::kMaxImagePixels, "a picture past the limit");
  V9_FUZZ_CHECK(data->argb.size() == static_cast<std::size_t>(data->width) * static_cast<std::size_t>(data->height),
                "pixels missing or over");
  fw::CImage again;
  V9_FUZZ_CHECK(Load(again, Bmp32(*data)), "what was read cannot be read back once written");
  V9_FUZZ_CHECK(again.Data()->argb == data->argb, "written and read back, the pixels differ");
  // The stretch to a small size sees every pixel without leaving its bounds.
  const auto small = fw::HalftoneStretch(*data, 1 + data->width % 7, 1 + data->height % 5);
  V9_FUZZ_CHECK(small->argb.size() == static_cast<std::size_t>(small->width * small->height), "a stretch lost pixels");
  return 0;
}

// A PNG file of varied pixels.
std::string Png(int w, int h, std::uint32_t format, int channels) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w * h * channels));
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 37);
  return fwtest::PngFile(w, h, format, px);
}

std::vector<std::string> Seeds() {
  fw::BitmapData b;
  b.width = 3;
  b.height = 2;
  b.argb = {0xFF102030, 0x80FFFFFF, 0xFF000000, 0x00000000, 0xFFABCDEF, 0xFF00FF00};
  return {Bmp32(b), Png(5, 3, PNG_FORMAT_RGB, 3), Png(2, 4, PNG_FORMAT_RGBA, 4), Png(7, 1, PNG_FORMAT_GRAY, 1)};
}

}  // namespace

V9_FUZZ_TARGET(.name = "picture", .run = Run, .seeds = Seeds, .separators = "", .refused_note = "image empty");
