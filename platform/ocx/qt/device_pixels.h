#pragma once
// The pixels a painter paints, written into directly where that is the same
// as painting them: the painters fill the grid's cells and lines and write
// the graph's waves so, a row or a column at a time, without a round through
// the raster engine for each rectangle or a copy of an image of their own.
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRgb>

namespace ocx::qt {

// The image the painter's raster engine paints into, when `area` (the
// painter's coordinates) may be written into it: 32-bit pixels that take an
// opaque colour as it is, a whole-pixel offset from the painter's
// coordinates (`offset`), opaque drawing, and all of `area` inside the
// painter's and the system's clip. Null: paint through the painter.
QImage* WritableImage(QPainter& p, const QRect& area, QPoint& offset);

// The painter's own buffer, as its raster engine writes into it: an image
// being painted is not detached from its copies.
inline QRgb* PixelsOf(QImage& image) { return reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constBits())); }

// Fills n pixels of a row with an opaque colour.
void FillRow(QRgb* row, int n, QRgb rgb);
// Fills `r` (the image's coordinates, inside it) with an opaque colour.
void FillPixels(QImage& image, const QRect& r, QRgb rgb);

}  // namespace ocx::qt
