// The loader shell's entry into this library: every control's painter.
#include "platform/ocx/qt/painters.h"

#include "platform/ocx/qt/graph_painter.h"
#include "platform/ocx/qt/grid_painter.h"

extern "C" __attribute__((visibility("default"))) void V9RegisterOutsidePainters() {
  ocx::qt::RegisterGridPainter();
  ocx::qt::RegisterGraphPainter();
}
