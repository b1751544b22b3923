#pragma once
// The clipboard seam. By default an in-process clipboard; the presentation
// backend installs the system clipboard.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace win {

struct ClipboardImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // width * height pixels, row by row
};

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // Whether the clipboard can be opened now (another program may hold it).
  virtual bool Open() { return true; }
  virtual bool SetText(const std::string& cp932) = 0;
  virtual std::optional<std::string> GetText() = 0;  // CP932
  virtual bool SetImage(const ClipboardImage& image) = 0;
  virtual std::optional<ClipboardImage> GetImage() = 0;
};

// Installs a backend (nullptr: back to the in-process clipboard).
void SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend);
bool ClipboardSetText(const std::string& cp932);
std::optional<std::string> ClipboardGetText();
// The same; `opened` false tells a clipboard that could not be opened (nothing
// was read) from one that holds no text.
std::optional<std::string> ClipboardGetText(bool& opened);
bool ClipboardSetImage(const ClipboardImage& image);
std::optional<ClipboardImage> ClipboardGetImage();

}  // namespace win
