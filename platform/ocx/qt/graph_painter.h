#pragma once
// The graph's Qt painter: the control's picture drawn with QPainter on the
// screen, strokes without antialiasing. User-interface thread.
#include <QPainter>

#include "platform/ocx/graph_paint.h"

namespace ocx::qt {

void PaintGraph(QPainter& painter, const GraphPicture& picture);
// Registers the painter with the Qt presentation for the graph's class names.
void RegisterGraphPainter();

}  // namespace ocx::qt
