#pragma once
// Replays the model's recorded drawing on a QPainter: what a window's own
// code drew in its paint handler, an owner-drawn item, a printed page.
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "platform/fw/dc.h"

namespace fw::qt {

QImage ToQImage(const BitmapData& bitmap);
// The image of a bitmap, made once per pixel buffer.
QImage CachedImage(const std::shared_ptr<const BitmapData>& bitmap);
QColor SysColor(int index);
void Replay(QPainter& p, const std::vector<DrawOp>& ops);
// A 3-D edge as the platform draws it (DrawEdge).
void DrawEdge3d(QPainter& p, const QRect& r, UINT edge, UINT flags);

}  // namespace fw::qt
