/*
 * Turns the bytes of a BMP or PNG into one common form, rows from the top down with a pixel per
 * 32-bit word as 0xAARRGGBB, and draws that at whatever size the device needs. Loading goes from
 * file to memory to one of two decoders, which give null for input they refuse. Drawing measures
 * the target in device pixels and either passes the pixels on as they are or averages them down or
 * up first. The averaged copy is cached beside the picture, so the two must be dropped together.
 */
#include "platform/fw/image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/file.h"

namespace fw {

namespace {

// Put together byte by byte, so the offset need not be aligned and the machine's byte order does
// not matter.
std::uint32_t U16(const unsigned char* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(U32(p)); }

// One colour channel of a bit-field pixel, widened to eight bits.
struct Field {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Field(std::uint32_t m = 0) : mask(m) {
    // A zero mask has no lowest set bit, so the search below would never find one.
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    // For the mask 0x03E0 the shift is 5 and the largest value 31.
    max = mask >> shift;
  }
  std::uint32_t Of(std::uint32_t px) const {
    if (!mask) return 0;
    // Held in 64 bits because a wide mask times 255 would overflow 32. In a five-bit channel 31
    // becomes 255 and 16 becomes 4080 / 31 = 131.
    const std::uint64_t v = (px & mask) >> shift;
    return static_cast<std::uint32_t>(max ? std::min<std::uint64_t>(v * 255 / max, 255) : 0);
  }
};

constexpr std::uint32_t kBiRgb = 0, kBiBitFields = 3, kBiAlphaBitFields = 6;

std::shared_ptr<BitmapData> DecodeBmp(const unsigned char* d, std::size_t size) {
  // The 14-byte file header and the shortest information header, 12 bytes, make 26; with that many
  // present the fixed reads up to the bit depth stay in range.
  if (size < 26 || d[0] != 'B' || d[1] != 'M') return nullptr;
  const std::uint32_t bits_at = U32(d + 10);
  const std::uint32_t header = U32(d + 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t bpp = 0, compression = kBiRgb, colours = 0;
  std::size_t palette_at = 0, palette_entry = 4;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  bool has_masks = false;
  if (header == 12) {
    if (size < 14 + 12) return nullptr;
    width = U16(d + 18);
    height = static_cast<std::int16_t>(U16(d + 20));
    bpp = U16(d + 24);
    palette_at = 14 + 12;
    // Palette entries after the short header are three bytes, without the filler byte of the
    // longer headers.
    palette_entry = 3;
  } else if (header >= 40 && header <= 124) {
    if (size < 14 + static_cast<std::size_t>(header)) return nullptr;
    width = I32(d + 18);
    height = I32(d + 22);
    bpp = U16(d + 28);
    compression = U32(d + 30);
    colours = U32(d + 46);
    palette_at = 14 + header;
    if (compression == kBiBitFields || compression == kBiAlphaBitFields) {
      has_masks = true;
      // An alpha mask is present with the alpha compression or when the header is long enough to
      // hold a fourth one: a 52-byte header has three masks, a 56-byte one four.
      const int count = compression == kBiAlphaBitFields || header >= 56 ? 4 : 3;
      // Masks inside a longer header, or after the plain one.
      const std::size_t at = 14 + 40;
      // Masks behind a plain 40-byte header push the palette back, by 12 bytes for three of them.
      if (header == 40) palette_at += static_cast<std::size_t>(count) * 4;
      if (size < at + static_cast<std::size_t>(count) * 4) return nullptr;
      for (int i = 0; i < count; ++i) masks[i] = U32(d + at + 4 * static_cast<std::size_t>(i));
    }
  } else {
    return nullptr;
  }
  // A negative height means the top row is stored first. The 64-bit type lets even the lowest
  // 32-bit value be negated.
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width * height > kMaxImagePixels) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  // Run-length and embedded formats end here; bit fields make sense only for 16 and 32 bits.
  if (compression != kBiRgb && !(has_masks && (bpp == 16 || bpp == 32))) return nullptr;

  std::vector<std::uint32_t> palette;
  if (bpp <= 8) {
    const std::uint32_t most = 1u << bpp;
    // A count of 0 stands for the full palette, and a larger count than the depth can index is
    // cut: at 4 bits, 0 and 300 both give 16.
    const std::uint32_t n = colours == 0 || colours > most ? most : colours;
    if (palette_at + static_cast<std::size_t>(n) * palette_entry > size) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) {
      const unsigned char* p = d + palette_at + static_cast<std::size_t>(i) * palette_entry;
      palette.push_back(0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0]);
    }
  }
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, 12 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  // The offset is tested first, so the subtraction cannot wrap. Past this point no row read leaves
  // the buffer.
  if (bits_at > size || stride * static_cast<std::uint64_t>(height) > size - bits_at) return nullptr;

  Field red, green, blue, alpha;
  if (bpp == 16 && !has_masks) {
    // Without masks, 16-bit pixels are five bits a channel with the top bit unused.
    red = Field(0x7C00), green = Field(0x03E0), blue = Field(0x001F);
  } else if (has_masks) {
    red = Field(masks[0]), green = Field(masks[1]), blue = Field(masks[2]), alpha = Field(masks[3]);
  }
  auto out = std::make_shared<BitmapData>();
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->argb.resize(static_cast<std::size_t>(width * height));
  for (std::int64_t row = 0; row < height; ++row) {
    const unsigned char* src = d + bits_at + static_cast<std::size_t>(stride) * static_cast<std::size_t>(row);
    // Stored bottom up, row 0 of a picture 3 high lands in y = 2.
    const std::int64_t y = top_down ? row : height - 1 - row;
    std::uint32_t* dst = out->argb.data() + static_cast<std::size_t>(y * width);
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t px = 0;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte
          // 1, shift 8 - 4 - 4 = 0, the low half.
          const unsigned v = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
          // An index beyond a shortened palette becomes opaque black instead of reading past its
          // end.
          px = v < palette.size() ? palette[v] : 0xFF000000u;
          break;
        }
        case 24: {
          const unsigned char* p = src + x * 3;
          px = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
          break;
        }
        case 16:
        case 32: {
          const std::uint32_t v = bpp == 16 ? U16(src + x * 2) : U32(src + x * 4);
          if (bpp == 32 && !has_masks) {
            px = 0xFF000000u | (v & 0x00FFFFFFu);  // the fourth byte is no alpha in a plain bitmap
          } else {
            // Without an alpha mask the pixel is opaque; Field would give 0, fully transparent.
            const std::uint32_t a = alpha.mask ? alpha.Of(v) : 0xFF;
            px = (a << 24) | (red.Of(v) << 16) | (green.Of(v) << 8) | blue.Of(v);
          }
          break;
        }
        default: break;
      }
      dst[x] = px;
    }
  }
  return out;
}

std::shared_ptr<BitmapData> DecodePng(const unsigned char* d, std::size_t size) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, d, size)) return nullptr;
  const std::int64_t width = image.width, height = image.height;
  // The size is known from the header alone, so an oversized picture is refused before its pixels
  // are allocated.
  if (width <= 0 || height <= 0 || width * height > kMaxImagePixels) {
    png_image_free(&image);
    return nullptr;
  }
  // Bytes B, G, R, A in memory: 0xAARRGGBB as a little-endian word.
  image.format = PNG_FORMAT_BGRA;
  auto out = std::make_shared<BitmapData>();
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->argb.resize(static_cast<std::size_t>(width * height));
  // A row stride of 0 asks libpng for tightly packed rows, which is how argb is laid out. No
  // background is needed because the format keeps alpha.
  if (!png_image_finish_read(&image, nullptr, out->argb.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  return out;
}

// Which source pixels a target pixel covers along one axis, and how much of each.
struct Span {
  // weights[k] belongs to source pixel first + k.
  int first = 0;
  std::vector<double> weights;  // they add up to 1
};

// Each target pixel t covers t * scale to (t + 1) * scale of the source. From 3 to 2 pixels the
// scale is 1.5: target 0 takes pixel 0 with 1 / 1.5 = 0.667 and pixel 1 with 0.333. From 2 to 4,
// each target lies within one pixel, which gets weight 1.
std::vector<Span> Spans(int source, int target) {
  std::vector<Span> spans(static_cast<std::size_t>(target));
  const double scale = static_cast<double>(source) / target;
  for (int t = 0; t < target; ++t) {
    const double a = t * scale, b = (t + 1) * scale;
    Span& s = spans[static_cast<std::size_t>(t)];
    s.first = std::min(static_cast<int>(std::floor(a)), source - 1);
    const int last = std::min(static_cast<int>(std::ceil(b)), source) - 1;
    // Runs at least once, so a span has a weight even if rounding leaves nothing between its
    // edges.
    for (int i = s.first; i <= std::max(last, s.first); ++i) {
      const double w = std::min(b, i + 1.0) - std::max(a, static_cast<double>(i));
      s.weights.push_back(std::max(w, 0.0) / (b - a));
    }
  }
  return spans;
}

}  // namespace

// Works one axis at a time: the rows a target row covers are blended first, then that row is
// blended across. Bad sizes, or pixels that do not match the source's dimensions, give an empty
// bitmap, never null.
std::shared_ptr<const BitmapData> HalftoneStretch(const BitmapData& source, int width, int height) {
  auto out = std::make_shared<BitmapData>();
  if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0 ||
      source.argb.size() != static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height))
    return out;
  out->width = width;
  out->height = height;
  out->argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const std::vector<Span> xs = Spans(source.width, width), ys = Spans(source.height, height);
  // Four sums per source pixel in the order of the word's bytes: blue, green, red, alpha.
  std::vector<double> row(static_cast<std::size_t>(source.width) * 4);
  for (int y = 0; y < height; ++y) {
    // The covered source rows, blended into one.
    std::fill(row.begin(), row.end(), 0.0);
    const Span& sy = ys[static_cast<std::size_t>(y)];
    for (std::size_t k = 0; k < sy.weights.size(); ++k) {
      const std::uint32_t* src = source.argb.data() + static_cast<std::size_t>(sy.first + static_cast<int>(k)) * static_cast<std::size_t>(source.width);
      for (int x = 0; x < source.width; ++x)
        for (int c = 0; c < 4; ++c) row[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)] += sy.weights[k] * ((src[x] >> (8 * c)) & 0xFF);
    }
    std::uint32_t* dst = out->argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) {
      const Span& sx = xs[static_cast<std::size_t>(x)];
      double sum[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < sx.weights.size(); ++k)
        for (int c = 0; c < 4; ++c) sum[c] += sx.weights[k] * row[static_cast<std::size_t>(sx.first + static_cast<int>(k)) * 4 + static_cast<std::size_t>(c)];
      std::uint32_t px = 0;
      for (int c = 0; c < 4; ++c)
        px |= static_cast<std::uint32_t>(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
      dst[x] = px;
    }
  }
  return out;
}

bool CImage::Load(std::string_view path) {
  Destroy();
  win::File file;
  if (!file.Open(path, win::File::Mode::kRead)) return false;
  const std::int64_t size = file.Size();
  // Far larger than any picture of the largest size this object takes.
  if (size <= 0 || size > (kMaxImagePixels * 4 + (1 << 20))) return false;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // A short read counts as failure, so a partly filled buffer is not decoded.
  if (file.Read(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) return false;
  return LoadFromMemory(bytes.data(), bytes.size());
}

bool CImage::LoadFromMemory(const unsigned char* data, std::size_t size) {
  Destroy();
  if (!data || size < 8) return false;
  static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::shared_ptr<BitmapData> decoded =
      std::memcmp(data, kPngSignature, 8) == 0 ? DecodePng(data, size) : DecodeBmp(data, size);
  data_ = std::move(decoded);
  return data_ != nullptr;
}

void CImage::Destroy() {
  // Draw recognises the cached stretch by its size alone; left behind, it would be drawn in place
  // of the next picture.
  data_.reset();
  stretched_.reset();
}

void CImage::Draw(CDC* dc, int x, int y, int width, int height) const {
  if (!dc || !data_ || width <= 0 || height <= 0) return;
  const CRect dest(x, y, x + width, y + height);
  CRect device = dest;
  dc->LPtoDP(&device);
  // A mapping mode can turn an axis round, which makes the device extent negative.
  const int dw = std::abs(device.Width()), dh = std::abs(device.Height());
  if (dw == data_->width && dh == data_->height) {
    dc->DrawBitmap(dest, data_, CRect(0, 0, data_->width, data_->height));
    return;
  }
  // A target too large to hold is left to the presentation's own scaling.
  if (dw <= 0 || dh <= 0 || static_cast<long long>(dw) * dh > kMaxImagePixels) {
    dc->DrawBitmap(dest, data_, CRect(0, 0, data_->width, data_->height));
    return;
  }
  // The cached bitmap is replaced, not overwritten, so whoever still holds the earlier pointer
  // keeps its pixels.
  if (!stretched_ || stretched_->width != dw || stretched_->height != dh) stretched_ = HalftoneStretch(*data_, dw, dh);
  dc->DrawBitmap(dest, stretched_, CRect(0, 0, dw, dh));
}

}  // namespace fw
