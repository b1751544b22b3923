// The build's own program that draws the module's pictures by rule, once,
// and writes their pixels as a C++ source of constant tables (the ones
// detail/tables.h declares), so that the module is data only and loading it
// draws nothing.
//
//   v9rsc_mqd9_draw OUTPUT.cpp
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/mqd9/draw/pictures.h"

namespace {

using rsc::mqd9::ParamPicture;

class Writer {
 public:
  explicit Writer(std::FILE* f) : f_(f) {}
  void Text(const char* s) { ok_ = ok_ && std::fputs(s, f_) >= 0; }
  // One picture's pixels as a braced list, eight to a line.
  void Pixels(const std::vector<std::uint32_t>& px) {
    Text("{\n");
    char buf[16];
    for (std::size_t i = 0; i < px.size(); ++i) {
      std::snprintf(buf, sizeof buf, "0x%08X%s", static_cast<unsigned>(px[i]),
                    i + 1 == px.size() ? "\n" : (i % 8 == 7 ? ",\n" : ","));
      Text(buf);
    }
    Text("}");
  }
  bool ok() const { return ok_; }

 private:
  std::FILE* f_;
  bool ok_ = true;
};

std::vector<std::uint32_t> Zeroed(int width, int height) {
  return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rsc::mqd9;
  if (argc != 2) {
    std::fprintf(stderr, "usage: v9rsc_mqd9_draw OUTPUT.cpp\n");
    return 2;
  }
  // Written beside the output and renamed over it, so that a failed run leaves no half a table.
  const std::string out = argv[1], part = out + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    std::perror(part.c_str());
    return 1;
  }
  Writer w(f);
  w.Text("// Written by the build (v9rsc_mqd9_draw, from resources/mqd9/draw): the\n"
         "// pixels of the pictures drawn by rule. Not to be edited.\n"
         "#include \"resources/mqd9/detail/tables.h\"\n\n"
         "namespace rsc::mqd9 {\n\n");

  w.Text("const std::uint32_t gGearPictures[kGearPictureCount][kGearPictureWidth * kGearPictureHeight] = {\n");
  for (int i = 0; i < kGearPictureCount; ++i) {
    std::vector<std::uint32_t> px = Zeroed(kGearPictureWidth, kGearPictureHeight);
    DrawGearPicture(i, px.data());
    w.Pixels(px);
    w.Text(",\n");
  }
  w.Text("};\n\n");

  w.Text("const std::uint32_t gCommandSheet[kCommandSheetWidth * kCommandSheetHeight] = ");
  {
    std::vector<std::uint32_t> px = Zeroed(kCommandSheetWidth, kCommandSheetHeight);
    DrawCommandSheet(px.data());
    w.Pixels(px);
  }
  w.Text(";\n\n");

  w.Text("const std::uint32_t gParamPictures[kParamPictureCount][kParamPictureWidth * kParamPictureHeight] = {\n");
  for (int i = 0; i < kParamPictureCount; ++i) {
    std::vector<std::uint32_t> px = Zeroed(kParamPictureWidth, kParamPictureHeight);
    DrawParamPicture(static_cast<ParamPicture>(i), px.data());
    w.Pixels(px);
    w.Text(",\n");
  }
  w.Text("};\n\n");

  // The test-run dialogs' pictures, each of its own size.
  for (int i = 0; i < kTrialPictureCount; ++i) {
    const TrialPictureSize size = kTrialPictureSizes[i];
    std::vector<std::uint32_t> px = Zeroed(size.width, size.height);
    DrawTrialPicture(static_cast<TrialPicture>(i), px.data());
    w.Text((std::string("const std::uint32_t ") + kTrialPictureSymbols[i] + "[] = ").c_str());
    w.Pixels(px);
    w.Text(";\n");
  }
  w.Text("\n}  // namespace rsc::mqd9\n");

  const bool closed = std::fclose(f) == 0, written = w.ok() && closed;
  if (!written || std::rename(part.c_str(), out.c_str()) != 0) {
    std::perror(out.c_str());
    std::remove(part.c_str());
    return 1;
  }
  return 0;
}
