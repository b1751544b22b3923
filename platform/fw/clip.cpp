// The reader of animation clips (clip.h): the RIFF chunks of the file, the
// video stream's header and format, and its frames decoded to pixels.
#include "platform/fw/clip.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/win/paths.h"

namespace fw {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1;

std::uint32_t U32(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
bool Is(std::string_view b, std::size_t at, const char (&fourcc)[5]) { return b.substr(at, 4) == std::string_view(fourcc, 4); }

struct Format {
  int width = 0, height = 0;
  bool bottom_up = true;
  int bits = 0;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> palette;  // 0xFFRRGGBB
};

struct Parse {
  std::uint32_t avih_us = 0;
  std::uint32_t scale = 0, rate = 0;
  int streams = 0;        // stream lists seen
  int video = -1;         // index of the video stream
  bool have_format = false;
  Format format;
  std::vector<std::string_view> frames;  // the video stream's chunks, in order
  std::string error;
};

bool ReadFormat(std::string_view d, Format& f, std::string& error) {
  if (d.size() < 40) return error = "bitmap header too short", false;
  const std::uint32_t header = U32(d, 0);
  if (header < 40 || header > d.size()) return error = "bitmap header of a wrong size", false;
  const std::int32_t w = static_cast<std::int32_t>(U32(d, 4)), h = static_cast<std::int32_t>(U32(d, 8));
  f.bits = U16(d, 14);
  f.compression = U32(d, 16);
  const std::uint32_t used = U32(d, 32);
  if (w <= 0 || h == 0 || h == INT32_MIN || w > kMaxClipSide || std::abs(h) > kMaxClipSide)
    return error = "picture size out of range", false;
  f.width = w;
  f.height = std::abs(h);
  f.bottom_up = h > 0;
  if (f.compression == kRle8) {
    if (f.bits != 8 || !f.bottom_up) return error = "run-length frames need 8 bits, bottom row first", false;
  } else if (f.compression == kRgb) {
    if (f.bits != 1 && f.bits != 4 && f.bits != 8 && f.bits != 24 && f.bits != 32) return error = "unsupported pixel depth", false;
  } else {
    return error = "unsupported frame compression", false;
  }
  if (f.bits <= 8) {
    std::size_t n = used ? used : (1u << f.bits);
    if (n > 256) return error = "palette too long", false;
    // A palette longer than the depth can name keeps the colours it can.
    n = std::min<std::size_t>({n, (d.size() - header) / 4, std::size_t{1} << f.bits});
    if (n == 0) return error = "palette missing", false;
    f.palette.resize(1u << f.bits, 0xFF000000);
    for (std::size_t i = 0; i < n; ++i) f.palette[i] = 0xFF000000 | (U32(d, header + i * 4) & 0xFFFFFF);
  }
  return true;
}

// The chunks from `at` to `end`, lists entered, walked with a stack of the
// lists open around the chunk (a file's nesting must not reach the call stack).
void Walk(std::string_view b, std::size_t at, std::size_t end, Parse& p) {
  struct Open {
    std::size_t end;    // of the list's data
    std::size_t after;  // where the chunk after the list starts
    bool movi;
  };
  std::vector<Open> lists{{end, end, false}};
  while (p.error.empty()) {
    const Open here = lists.back();
    if (at + 8 > here.end) {
      // This list is done (a last chunk cut short, as a file written without
      // its end leaves it, counts as missing): go on after it.
      if (lists.size() == 1) break;
      lists.pop_back();
      at = here.after;
      continue;
    }
    const std::uint32_t size = U32(b, at + 4);
    const std::size_t data = at + 8;
    if (size > here.end - data) {
      at = here.end;
      continue;
    }
    if (Is(b, at, "LIST") || Is(b, at, "RIFF")) {
      if (size >= 4) {
        if (lists.size() > kMaxClipNesting) return void(p.error = "chunks nested too deep");
        if (Is(b, data, "strl")) ++p.streams;
        lists.push_back({data + size, data + size + (size & 1), here.movi || Is(b, data, "movi")});
        at = data + 4;
        continue;
      }
    } else if (Is(b, at, "avih") && size >= 4) {
      p.avih_us = U32(b, data);
    } else if (Is(b, at, "strh") && size >= 28) {
      if (p.video < 0 && Is(b, data, "vids")) {
        p.video = p.streams - 1;
        p.scale = U32(b, data + 20);
        p.rate = U32(b, data + 24);
      }
    } else if (Is(b, at, "strf")) {
      if (p.video >= 0 && p.video == p.streams - 1 && !p.have_format) {
        p.have_format = ReadFormat(b.substr(data, size), p.format, p.error);
      }
    } else if (here.movi && p.video >= 0 && p.video < 100) {
      const char tag[3] = {static_cast<char>('0' + p.video / 10), static_cast<char>('0' + p.video % 10), 0};
      const std::string_view kind = b.substr(at + 2, 2);
      if (b.substr(at, 2) == std::string_view(tag, 2) && (kind == "db" || kind == "dc"))
        p.frames.push_back(b.substr(data, size));
    }
    at = data + size + (size & 1);
  }
}

// An uncompressed frame into palette indices (paletted) or straight into pixels.
bool DecodeRgb(std::string_view d, const Format& f, std::vector<std::uint8_t>& index, std::vector<std::uint32_t>& px) {
  const std::size_t stride = ((static_cast<std::size_t>(f.width) * f.bits + 31) / 32) * 4;
  if (d.size() < stride * f.height) return false;
  for (int row = 0; row < f.height; ++row) {
    const int y = f.bottom_up ? f.height - 1 - row : row;
    const auto* s = reinterpret_cast<const unsigned char*>(d.data() + stride * row);
    for (int x = 0; x < f.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * f.width + x;
      switch (f.bits) {
        case 1: index[at] = (s[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index[at] = (x % 2 ? s[x / 2] : s[x / 2] >> 4) & 0xF; break;
        case 8: index[at] = s[x]; break;
        case 24: px[at] = 0xFF000000 | (s[x * 3 + 2] << 16) | (s[x * 3 + 1] << 8) | s[x * 3]; break;
        default: px[at] = 0xFF000000 | (s[x * 4 + 2] << 16) | (s[x * 4 + 1] << 8) | s[x * 4]; break;
      }
    }
  }
  return true;
}

// A run-length frame painted over the indices of the frame before it. Runs
// and moves that leave the picture are cut at its edge.
bool DecodeRle8(std::string_view d, const Format& f, std::vector<std::uint8_t>& index) {
  const auto* s = reinterpret_cast<const unsigned char*>(d.data());
  const std::size_t n = d.size();
  std::size_t i = 0;
  long x = 0, y = 0;  // y counts from the bottom row; neither ever goes back
  // Where `count` pixels from the pen on go, null when none of them is inside
  // the picture, and how many are (the pen moves by all of them).
  auto span = [&](unsigned count, std::size_t& inside) -> std::uint8_t* {
    const long at = x;
    x += count;
    inside = 0;
    if (at >= f.width || y >= f.height) return nullptr;
    inside = std::min<std::size_t>(count, static_cast<std::size_t>(f.width - at));
    return index.data() + static_cast<std::size_t>(f.height - 1 - y) * f.width + static_cast<std::size_t>(at);
  };
  while (i + 1 < n) {
    const unsigned count = s[i], value = s[i + 1];
    i += 2;
    if (count > 0) {
      std::size_t inside = 0;
      if (std::uint8_t* to = span(count, inside)) std::fill_n(to, inside, static_cast<std::uint8_t>(value));
      continue;
    }
    switch (value) {
      case 0: x = 0, ++y; break;
      case 1: return true;
      case 2:
        if (i + 2 > n) return false;
        x += s[i];
        y += s[i + 1];
        i += 2;
        break;
      default: {
        if (i + value > n) return false;
        std::size_t inside = 0;
        if (std::uint8_t* to = span(value, inside)) std::copy_n(s + i, inside, to);
        i += value + (value & 1);
        break;
      }
    }
    if (y >= f.height) return true;
  }
  return true;  // a frame may end without its end mark
}

}  // namespace

std::shared_ptr<const Clip> ReadClip(std::string_view b, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<const Clip> {
    if (error) *error = why;
    return nullptr;
  };
  if (b.size() > kMaxClipBytes) return fail("clip file too large");
  if (b.size() < 12 || !Is(b, 0, "RIFF") || !Is(b, 8, "AVI ")) return fail("not a clip (RIFF AVI) file");
  const std::size_t end = std::min<std::size_t>(b.size(), 8 + static_cast<std::size_t>(U32(b, 4)));
  Parse p;
  Walk(b, 12, end, p);
  if (!p.error.empty()) return fail(p.error);
  if (p.video < 0 || !p.have_format) return fail("no video stream");
  if (p.frames.empty()) return fail("no frames");
  const Format& f = p.format;
  const std::uint64_t pixels = static_cast<std::uint64_t>(f.width) * f.height;
  if (pixels * p.frames.size() > kMaxClipPixels) return fail("clip too large");

  auto clip = std::make_shared<Clip>();
  clip->width = f.width;
  clip->height = f.height;
  if (p.avih_us) clip->frame_us = p.avih_us;
  else if (p.scale && p.rate) clip->frame_us = static_cast<std::uint32_t>(std::min<std::uint64_t>(1000000ull * p.scale / p.rate, UINT32_MAX));
  if (clip->frame_us == 0) clip->frame_us = 100000;

  std::vector<std::uint8_t> index(pixels, 0);
  std::vector<std::uint32_t> px(pixels, f.bits > 8 ? 0xFF000000 : 0);
  // The colour of every index a byte can hold, so that a frame's pixels are
  // looked up without a division each.
  std::uint32_t colour[256] = {};
  if (f.bits <= 8)
    for (std::size_t i = 0; i < 256; ++i) colour[i] = f.palette[i % f.palette.size()];
  for (std::string_view d : p.frames) {
    // An empty chunk repeats the frame before it.
    if (!d.empty()) {
      const bool ok = f.compression == kRle8 ? DecodeRle8(d, f, index) : DecodeRgb(d, f, index, px);
      if (!ok) return fail("frame " + std::to_string(clip->frames.size()) + " is cut short");
    }
    auto frame = std::make_shared<BitmapData>();
    frame->width = f.width;
    frame->height = f.height;
    if (f.bits <= 8) {
      frame->argb.resize(pixels);
      std::uint32_t* out = frame->argb.data();
      for (std::size_t k = 0; k < pixels; ++k) out[k] = colour[index[k]];
    } else {
      frame->argb = px;
    }
    clip->frames.push_back(std::move(frame));
  }
  return clip;
}

std::shared_ptr<const Clip> LoadClipFile(std::string_view path, std::string* error) {
  std::string bytes;
  if (!win::ReadFile(path, bytes)) {
    if (error) *error = "cannot read " + std::string(path);
    return nullptr;
  }
  return ReadClip(bytes, error);
}

}  // namespace fw
