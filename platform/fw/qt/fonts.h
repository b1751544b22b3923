#pragma once
// The model's fonts as Qt fonts. The system names the faces of the original
// platform ("ＭＳ Ｐゴシック", "ＭＳ 明朝", "MS Shell Dlg"...); a small table maps
// them to the Japanese faces installed here (IPA fonts).
#include <QFont>
#include <QString>
#include <string_view>

#include "platform/fw/dc.h"

namespace fw::qt {

// The installed family that stands for a face of the model (CP932).
QString SubstituteFace(std::string_view cp932_face);
// A font of the model; lfHeight is in device pixels (negative: character
// height, positive: cell height).
QFont ToQFont(const LOGFONT& lf);
// The framework's dialog font when a window has none.
QFont DefaultGuiFont();
// Text size in device pixels.
CSize MeasureText(const LOGFONT& lf, std::string_view cp932);
// Dialog base units of a font, as the platform derives them: the average width
// of the Latin letters and the character height.
CSize BaseUnits(const LOGFONT& lf);

}  // namespace fw::qt
