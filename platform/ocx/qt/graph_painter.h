#pragma once
// The graph's Qt painter: the control's picture drawn with QPainter on the
// screen, strokes without antialiasing. User-interface thread.
#include <QPainter>

#include "platform/ocx/graph_paint.h"

namespace ocx::qt {

void PaintGraph(QPainter& painter, const GraphPicture& picture);
// The same with every part of the plot drawn by the painter's own calls, as
// on a device whose pixels are not the picture's (a scaled painter): where
// they are, PaintGraph writes the plot's pixels itself, and the screen tests
// hold the two against each other.
void PaintGraphByPainter(QPainter& painter, const GraphPicture& picture);
// Registers the painter with the Qt presentation for the graph's class names.
void RegisterGraphPainter();

}  // namespace ocx::qt
