/*
 * Passes each clipboard call to the one installed backend, an in-process clipboard until another
 * is set. The free functions fetch that backend under the global lock and call it after the lock
 * is released, so a slow backend does not hold up the lookup. Reading text asks the backend to
 * open first; the other calls go straight through.
 */
#include "platform/win/clipboard.h"

#include <mutex>

namespace win {
namespace {

// The in-process clipboard holds one thing at a time: setting text drops an
// image and the other way round, as emptying the clipboard before a set does.
class LocalClipboard : public ClipboardBackend {
 public:
  bool SetText(const std::string& cp932) override {
    std::lock_guard lock(m_);
    text_ = cp932;
    image_.reset();
    return true;
  }
  std::optional<std::string> GetText() override {
    std::lock_guard lock(m_);
    return text_;
  }
  bool SetImage(const ClipboardImage& image) override {
    // Checked before the lock, so a refused image leaves the held contents alone: 2 by 3 needs
    // exactly 6 pixels.
    if (image.width < 0 || image.height < 0 ||
        image.argb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
      return false;
    std::lock_guard lock(m_);
    image_ = image;
    text_.reset();
    return true;
  }
  std::optional<ClipboardImage> GetImage() override {
    std::lock_guard lock(m_);
    return image_;
  }

 private:
  std::mutex m_;
  std::optional<std::string> text_;
  std::optional<ClipboardImage> image_;
};

std::mutex g_mutex;
std::shared_ptr<ClipboardBackend>& Slot() {
  static std::shared_ptr<ClipboardBackend> backend = std::make_shared<LocalClipboard>();
  return backend;
}

// The returned copy shares ownership, so a backend replaced by SetClipboardBackend during a call
// lives until that call ends.
std::shared_ptr<ClipboardBackend> Current() {
  std::lock_guard lock(g_mutex);
  return Slot();
}

}  // namespace

void SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend) {
  std::lock_guard lock(g_mutex);
  Slot() = backend ? std::move(backend) : std::make_shared<LocalClipboard>();
}

bool ClipboardSetText(const std::string& cp932) { return Current()->SetText(cp932); }
std::optional<std::string> ClipboardGetText() {
  bool opened = false;
  return ClipboardGetText(opened);
}
std::optional<std::string> ClipboardGetText(bool& opened) {
  const std::shared_ptr<ClipboardBackend> b = Current();
  opened = b->Open();
  if (!opened) return std::nullopt;
  return b->GetText();
}
bool ClipboardSetImage(const ClipboardImage& image) { return Current()->SetImage(image); }
std::optional<ClipboardImage> ClipboardGetImage() { return Current()->GetImage(); }

}  // namespace win
