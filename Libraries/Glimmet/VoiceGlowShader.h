#pragma once

#include "Glimmet/VoiceGlowShaderArguments.h"

#include <QImage>
#include <QRectF>

namespace Glimmet {

// A drawn layer: the image covers only `area` (points) of the view, where the layer can show.
struct VoiceGlowLayerImage {
    QImage image; // premultiplied; null when the layer shows nothing at all
    QRectF area;
};

// Draws one glow layer pixel by pixel at `pixelsPerPoint` (half the device ratio is enough for
// these soft shapes). Pixels where the layer has nothing to show stay transparent.
VoiceGlowLayerImage voiceGlowLayer(const VoiceGlowShaderArguments& arguments, double pixelsPerPoint);
// The `area` that layer would have, empty when it shows nothing; without drawing it.
QRectF voiceGlowLayerArea(const VoiceGlowShaderArguments& arguments, double pixelsPerPoint);

} // namespace Glimmet
