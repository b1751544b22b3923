// The image object: BMP files of every depth it reads and PNG files, what it
// refuses, and the half-tone stretch.
#include "platform/fw/image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/fw/png_file.h"

namespace {

// Low byte first, the order BMP fields use: 5000 is 0x1388 and goes out as 88 13. The bytes are
// appended singly, so a zero byte does not end the string.
void U16(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF), s += static_cast<char>((v >> 8) & 0xFF); }
void U32(std::string& s, std::uint32_t v) { U16(s, v & 0xFFFF), U16(s, v >> 16); }

// A BMP file: the info header of `header` bytes, the palette, the masks of a
// bit-field file and the rows as given (bottom-up unless `height` < 0).
std::string Bmp(int width, int height, int bpp, const std::vector<std::uint32_t>& palette, const std::string& rows,
                std::uint32_t compression = 0, const std::vector<std::uint32_t>& masks = {}) {
  // `info` also gathers the masks and the palette after its 40 fixed bytes, so that its final size
  // gives the offset of the rows.
  std::string info;
  // A negative height wraps in the cast, -2 to 0xFFFFFFFE, which is the two's complement form a
  // top-down BMP stores.
  U32(info, 40), U32(info, static_cast<std::uint32_t>(width)), U32(info, static_cast<std::uint32_t>(height));
  U16(info, 1), U16(info, static_cast<unsigned>(bpp)), U32(info, compression), U32(info, static_cast<std::uint32_t>(rows.size()));
  // The palette count starts 32 bytes into the info header, which is byte 46 of the file; a test
  // below overwrites it there.
  U32(info, 0), U32(info, 0), U32(info, static_cast<std::uint32_t>(palette.size())), U32(info, 0);
  for (std::uint32_t m : masks) U32(info, m);
  for (std::uint32_t c : palette) U32(info, c);
  std::string file = "BM";
  // File size, a reserved field, then the offset of the rows: 14 + 40 = 54 with neither masks nor
  // palette.
  U32(file, static_cast<std::uint32_t>(14 + info.size() + rows.size())), U32(file, 0), U32(file, static_cast<std::uint32_t>(14 + info.size()));
  return file + info + rows;
}

// Takes ints so that values above 127 can be listed without a cast at every call.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// The load's result is dropped here; callers learn of a failure from IsNull() on the returned
// image.
fw::CImage Read(const std::string& bytes) {
  fw::CImage image;
  image.LoadFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return image;
}

// EXPECT rather than ASSERT, because a fatal assertion cannot stand in a function that returns a
// value.
std::string Png(int width, int height, std::uint32_t format, const std::vector<unsigned char>& pixels) {
  std::string file = fwtest::PngFile(width, height, format, pixels);
  EXPECT_FALSE(file.empty());
  return file;
}

// Rows are padded to four bytes and colours lie blue first, so two 24-bit pixels take six bytes
// and two of padding. Palette colours are written as 0x00RRGGBB, low byte first, and come back
// with alpha 0xFF. Indices are read from the high bits down: 0x10 0x10 at 4 bits gives 1, 0, 1,
// and 0xA0 0x80 at 1 bit sets pixels 0, 2 and 8. The 16-bit word 0x7C1F has red and blue at 31 of
// 31, which must widen to 255.
TEST(Image, BmpDepthsAndRowOrders) {
  const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, green = 0xFF00FF00, white = 0xFFFFFFFF;
  const struct {
    const char* what;
    std::string file;
    int width, height;
    std::vector<std::uint32_t> pixels;  // top row first
  } cases[] = {
      // Bottom-up: the file's first row is the picture's last.
      {"24 bits", Bmp(2, 2, 24, {}, Bytes({0, 0, 255, 255, 0, 0, 0, 0}) + Bytes({0, 255, 0, 255, 255, 255, 0, 0})), 2, 2,
       {green, white, red, blue}},
      {"24 bits top-down", Bmp(2, -2, 24, {}, Bytes({0, 0, 255, 255, 0, 0, 0, 0}) + Bytes({0, 255, 0, 255, 255, 255, 0, 0})), 2, 2,
       {red, blue, green, white}},
      {"32 bits, the fourth byte no alpha", Bmp(1, 1, 32, {}, Bytes({0, 255, 0, 0})), 1, 1, {green}},
      {"8 bits", Bmp(3, 1, 8, {0xFF0000, 0x00FF00, 0x0000FF}, Bytes({2, 1, 0, 0})), 3, 1, {blue, green, red}},
      {"4 bits", Bmp(3, 1, 4, {0xFF0000, 0xFFFFFF}, Bytes({0x10, 0x10, 0, 0})), 3, 1, {white, red, white}},
      {"1 bit", Bmp(9, 1, 1, {0x0000FF, 0xFF0000}, Bytes({0xA0, 0x80, 0, 0})), 9, 1,
       {red, blue, red, blue, blue, blue, blue, blue, red}},
      {"16 bits, five of each", Bmp(1, 1, 16, {}, Bytes({0x1F, 0x7C, 0, 0})), 1, 1, {0xFFFF00FF}},
      {"16 bits, five-six-five", Bmp(1, 1, 16, {}, Bytes({0xE0, 0x07, 0, 0}), 3, {0xF800, 0x07E0, 0x001F}), 1, 1, {green}},
  };
  for (const auto& c : cases) {
    const fw::CImage image = Read(c.file);
    ASSERT_FALSE(image.IsNull()) << c.what;
    EXPECT_EQ(image.GetWidth(), c.width) << c.what;
    EXPECT_EQ(image.GetHeight(), c.height) << c.what;
    EXPECT_EQ(image.Data()->argb, c.pixels) << c.what;
  }
}

TEST(Image, PngWithAndWithoutAlpha) {
  const fw::CImage rgb = Read(Png(2, 1, PNG_FORMAT_RGB, {255, 0, 0, 0, 0, 255}));
  ASSERT_FALSE(rgb.IsNull());
  EXPECT_EQ(rgb.Data()->argb, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF0000FF}));
  const fw::CImage rgba = Read(Png(1, 2, PNG_FORMAT_RGBA, {0, 255, 0, 128, 10, 20, 30, 255}));
  ASSERT_FALSE(rgba.IsNull());
  EXPECT_EQ(rgba.GetHeight(), 2);
  // The alpha byte alone is compared for the half-transparent pixel; the opaque one below is
  // compared whole.
  EXPECT_EQ(rgba.Data()->argb[0] >> 24, 128u);
  EXPECT_EQ(rgba.Data()->argb[1], 0xFF0A141Eu);
}

TEST(Image, WhatIsNoPictureLeavesTheObjectEmpty) {
  // Four pixels of three bytes make a 12-byte row, which needs no padding.
  const std::string good = Bmp(4, 4, 24, {}, std::string(4 * 12, '\x7f'));
  std::string huge_png = Png(1, 1, PNG_FORMAT_RGB, {1, 2, 3});
  // The header's size: 5000 x 5000 pixels, past the largest picture taken.
  const std::size_t ihdr = huge_png.find("IHDR");
  // Width and height follow the four-letter tag as big-endian 32-bit values. Their upper two bytes
  // are already zero in a 1 x 1 picture, so writing 13 88 into the lower two makes each 5000.
  for (int k = 0; k < 2; ++k) {
    huge_png[ihdr + 4 + 4 * k + 2] = static_cast<char>(0x13), huge_png[ihdr + 4 + 4 * k + 3] = static_cast<char>(0x88);
  }
  // The chunk's check sum follows its change, so that only the size is wrong.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge_png.data() + ihdr), 17);
  // The sum covers the tag and its 13 data bytes, 17 in all, and is stored right behind them, high
  // byte first.
  for (int k = 0; k < 4; ++k) huge_png[ihdr + 17 + k] = static_cast<char>((crc >> (24 - 8 * k)) & 0xFF);
  std::string huge_bmp = good;
  // Width and height sit at bytes 18 and 22, behind the 14-byte file header and the info header's
  // own size field.
  huge_bmp.replace(18, 8, Bytes({0x88, 0x13, 0, 0, 0x88, 0x13, 0, 0}));
  std::string palette_beyond = Bmp(2, 1, 8, {}, Bytes({5, 5, 0, 0}));
  palette_beyond.replace(46, 4, Bytes({0, 1, 0, 0}));  // 256 colours named, none there
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"text", "not a picture"},
      {"rows cut short", good.substr(0, good.size() - 1)},
      {"no width", Bmp(0, 4, 24, {}, std::string(48, '\0'))},
      {"depth 7", Bmp(1, 1, 7, {}, std::string(4, '\0'))},
      {"run-length rows", Bmp(1, 1, 8, {0}, std::string(4, '\0'), 1)},
      {"too large a BMP", huge_bmp},
      {"too large a PNG", huge_png},
      {"a palette beyond the file", palette_beyond},
      {"a PNG cut short", Png(8, 8, PNG_FORMAT_RGB, std::vector<unsigned char>(192, 9)).substr(0, 60)},
  };
  for (const auto& c : cases) {
    // Each case starts from a loaded picture, so the test also shows that a failed load drops the
    // old one.
    fw::CImage image = Read(good);
    ASSERT_FALSE(image.IsNull());
    EXPECT_FALSE(image.LoadFromMemory(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size())) << c.what;
    EXPECT_TRUE(image.IsNull()) << c.what;
  }
  fw::CImage image;
  EXPECT_FALSE(image.Load("/no/such/picture.png"));
}

TEST(Image, HalftoneStretchAveragesTheCoveredArea) {
  fw::BitmapData checker;
  checker.width = checker.height = 2;
  checker.argb = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
  const auto one = fw::HalftoneStretch(checker, 1, 1);
  ASSERT_EQ(one->argb.size(), 1u);
  // Two white and two black pixels average to 510 / 4 = 127.5 in each channel, while alpha stays
  // 0xFF.
  EXPECT_EQ(one->argb[0], 0xFF808080u);  // 127.5 rounds up
  // Three pixels into two: the middle one is split between them.
  fw::BitmapData row;
  row.width = 3;
  row.height = 1;
  // Each target pixel covers 1.5 source pixels. The first takes all of the black one and half of a
  // blue one: 0.5 * 255 / 1.5 = 85, or 0x55. The second covers only blue.
  row.argb = {0xFF000000, 0xFF0000FF, 0xFF0000FF};
  const auto two = fw::HalftoneStretch(row, 2, 1);
  EXPECT_EQ(two->argb, (std::vector<std::uint32_t>{0xFF000055, 0xFF0000FF}));
  // Growing copies each pixel over the area it covers.
  const auto big = fw::HalftoneStretch(row, 6, 2);
  EXPECT_EQ(big->width, 6);
  EXPECT_EQ(big->argb[0], 0xFF000000u);
  // Index 11 is the last pixel of the second row, so the single source row must have been repeated
  // downwards too.
  EXPECT_EQ(big->argb[11], 0xFF0000FFu);
  // A target without width still yields an object, one with no pixels, and not a null pointer.
  EXPECT_TRUE(fw::HalftoneStretch(row, 0, 3)->argb.empty());
}

TEST(Image, DrawsAHalftoneCopyOfTheTargetSize) {
  // Two 24-bit rows of eight bytes; with every byte 0x40 the padding needs no care.
  const fw::CImage image = Read(Bmp(2, 2, 24, {}, std::string(16, '\x40')));
  fw::CDC dc;
  image.Draw(&dc, 5, 6, 4, 3);
  ASSERT_EQ(dc.Ops().size(), 1u);
  const fw::DrawOp& op = dc.Ops()[0];
  // The arguments are position and size, the recorded rectangle holds edges: 5 + 4 and 6 + 3 give
  // 9 and 9.
  EXPECT_EQ(op.rect, fw::CRect(5, 6, 9, 9));
  // The recorded bitmap is already stretched to the target size, not the 2 x 2 source.
  EXPECT_EQ(op.bitmap->width, 4);
  EXPECT_EQ(op.bitmap->height, 3);
  EXPECT_EQ(op.bitmap->argb[0], 0xFF404040u);
}

}  // namespace
