#pragma once
// The grid's Qt painter: the control's plan (the visible cells) drawn with
// QPainter on the screen. User-interface thread.
#include <QPainter>

#include "platform/ocx/grid_paint.h"

namespace ocx::qt {

void PaintGrid(QPainter& painter, const GridPaint& plan);
// Registers the painter with the Qt presentation for the grid's class names.
void RegisterGridPainter();

}  // namespace ocx::qt
