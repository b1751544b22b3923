// Animation clips (RIFF "AVI " files of the program folder, played by the
// animation control): a refused file says why; an accepted one holds only
// whole frames of its picture's size within the reader's limits, and a frame
// time that is never 0.
#include <filesystem>

#include "fuzz/fuzz.h"
#include "platform/fw/clip.h"
#include "tests/support/test_paths.h"

namespace {

int Run(std::string_view input) {
  std::string why;
  const std::shared_ptr<const fw::Clip> clip = fw::ReadClip(input, &why);
  if (!clip) {
    V9_FUZZ_CHECK(!why.empty(), "a refused clip does not say why");
    return 1;
  }
  V9_FUZZ_CHECK(clip->width > 0 && clip->height > 0 && clip->width <= fw::kMaxClipSide &&
                    clip->height <= fw::kMaxClipSide,
                "a clip's picture is out of its size range");
  V9_FUZZ_CHECK(clip->frame_us != 0, "a clip's frame time is 0");
  V9_FUZZ_CHECK(clip->FrameCount() > 0, "an accepted clip has no frame");
  const std::uint64_t pixels = static_cast<std::uint64_t>(clip->width) * clip->height;
  V9_FUZZ_CHECK(pixels * clip->frames.size() <= fw::kMaxClipPixels, "a clip beyond the pixel limit");
  for (const auto& frame : clip->frames)
    V9_FUZZ_CHECK(frame && frame->width == clip->width && frame->height == clip->height &&
                      frame->argb.size() == pixels,
                  "a frame is not a whole picture of the clip's size");
  return 0;
}

// The program's transfer clips, as the build's clip writer makes them.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  for (const char* name : {"pc2amp.avi", "amp2pc.avi"}) {
    const std::string path = std::string(v9test::BinDir()) + "/" + name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) seeds.push_back(fuzz::ReadFile(path));
  }
  return seeds;
}

}  // namespace

V9_FUZZ_TARGET(.name = "clip", .run = Run, .seeds = Seeds, .separators = "",
               .refused_note = "no clip, with its reason");
