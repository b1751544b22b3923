// Writing a painter's pixels directly.
#include "platform/ocx/qt/device_pixels.h"

#include <QPaintEngine>
#include <QRegion>
#include <QTransform>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ocx::qt {

QImage* WritableImage(QPainter& p, const QRect& area, QPoint& offset) {
  QPaintEngine* engine = p.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format f = image->format();
  // In all three formats an opaque colour is stored as the same 32-bit value, so one QRgb can be
  // written unchanged.
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied) return nullptr;
  if (image->devicePixelRatio() != 1.0 || p.opacity() != 1.0 ||
      p.compositionMode() != QPainter::CompositionMode_SourceOver)
    return nullptr;
  const QTransform t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) return nullptr;
  offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  // `open` gathers what may be written, in device coordinates: the painter's clip has to be moved
  // there, the system clip already is, and an empty system clip means none is set.
  QRegion open(image->rect());
  if (p.hasClipping()) open &= p.clipRegion().translated(offset);
  if (const QRegion system = engine->systemClip(); !system.isEmpty()) open &= system;
  // Anything left of the area after taking `open` away would be painted wrongly, so the caller
  // gets null. `offset` is already set by then and counts only with an image.
  return QRegion(area.translated(offset)).subtracted(open).isEmpty() ? image : nullptr;
}

// Four pixels a store (the library's batches are built without the
// vectoriser, which a plain loop would need).
void FillRow(QRgb* row, int n, QRgb rgb) {
  // Both loops share `i`: ten pixels take two stores of four, and the plain loop writes the last
  // two.
  int i = 0;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(rgb));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
#endif
  for (; i < n; ++i) row[i] = rgb;
}

void FillPixels(QImage& image, const QRect& r, QRgb rgb) {
  QRgb* pixels = PixelsOf(image);
  const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
  // QRect's bottom() is the last row itself, hence `<=`. Rows are found by the stride, as they may
  // be padded beyond the image's width.
  for (int y = r.top(); y <= r.bottom(); ++y) FillRow(pixels + static_cast<qsizetype>(y) * stride + r.left(), r.width(), rgb);
}

}  // namespace ocx::qt
