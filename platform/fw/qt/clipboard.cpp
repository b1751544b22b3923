// The system clipboard behind the platform's clipboard seam. Qt's clipboard
// belongs to the user-interface thread; other threads are served there.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "platform/fw/loop.h"
#include "platform/fw/qt/text.h"
#include "platform/win/clipboard.h"

namespace fw::qt {

namespace {

// Moves text and 32-bit images between the program and Qt's clipboard. Each method runs its whole
// body through CallOnUiThread and returns that body's result, so the lambdas can hold the caller's
// arguments by reference. The object keeps no state: the clipboard is looked up anew in each call,
// and a missing one gives false or an empty optional. InstallSystemClipboard puts it behind the
// seam in win, and RemoveSystemClipboard takes it out again.
class SystemClipboard : public win::ClipboardBackend {
 public:
  bool SetText(const std::string& cp932) override {
    return CallOnUiThread([&] {
      QClipboard* c = QGuiApplication::clipboard();
      if (!c) return false;
      c->setText(ToQ(cp932));
      return true;
    });
  }
  std::optional<std::string> GetText() override {
    return CallOnUiThread([&]() -> std::optional<std::string> {
      QClipboard* c = QGuiApplication::clipboard();
      if (!c) return std::nullopt;
      // A null string means the clipboard holds no text; an empty but non-null one is still
      // returned as text.
      const QString t = c->text();
      if (t.isNull()) return std::nullopt;
      // Characters the program cannot hold become '?', as the platform's text conversion does.
      return FromQLossy(t);
    });
  }
  bool SetImage(const win::ClipboardImage& image) override {
    return CallOnUiThread([&] {
      QClipboard* c = QGuiApplication::clipboard();
      // The product is taken in size_t so that two large ints cannot overflow. A 4 by 3 image
      // needs at least 12 pixels; more are ignored, fewer are refused before the loop reads them.
      if (!c || image.width <= 0 || image.height <= 0 ||
          image.argb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
      QImage img(image.width, image.height, QImage::Format_ARGB32);
      for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < image.width; ++x)
          line[x] = image.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
      }
      c->setImage(img);
      return true;
    });
  }
  std::optional<win::ClipboardImage> GetImage() override {
    return CallOnUiThread([&]() -> std::optional<win::ClipboardImage> {
      QClipboard* c = QGuiApplication::clipboard();
      if (!c) return std::nullopt;
      // Converting a null image gives a null image, so the one check below covers a clipboard
      // without a picture too.
      const QImage img = c->image().convertToFormat(QImage::Format_ARGB32);
      if (img.isNull()) return std::nullopt;
      win::ClipboardImage out;
      out.width = img.width();
      out.height = img.height();
      out.argb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
      for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < out.width; ++x)
          out.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] = line[x];
      }
      return out;
    });
  }
};

}  // namespace

void InstallSystemClipboard() { win::SetClipboardBackend(std::make_shared<SystemClipboard>()); }
void RemoveSystemClipboard() { win::SetClipboardBackend(nullptr); }

}  // namespace fw::qt
