#pragma once
// Qt painters of outside controls (the grid, the graph): a control class may
// draw itself with QPainter on the screen instead of through the model's
// recorded drawing (its Draw into a device context still serves printing).
// This header needs Qt.
#include <QPainter>
#include <QRect>
#include <functional>
#include <string_view>

#include "platform/fw/dispatch.h"

namespace fw::qt {

using OutsidePainter = std::function<void(QPainter& painter, OutsideControl& control, const QRect& bounds)>;
// Registers the painter of a control class (names compared without regard to
// case, as the classes are); an empty painter removes it. User-interface thread.
void RegisterOutsidePainter(std::string_view class_name, OutsidePainter painter);
// The painter of a class, or an empty one.
const OutsidePainter* FindOutsidePainter(std::string_view class_name);

}  // namespace fw::qt
