#pragma once

#include "Vocarn/Emotion/OKLab.h"
#include "Vocarn/Emotion/RGB.h"
#include "Vocarn/Engine/OrbFrame.h"
#include "Vocarn/Render/PaintStyle.h"

#include <QColor>

#include <optional>
#include <vector>

class QPainter;

namespace Vocarn {

struct GradientStop {
    double location = 0;
    QColor color;
};

struct HSL {
    double h = 0; // 0...1 of a turn
    double s = 0;
    double l = 0;
};

HSL toHsl(const RGB& rgb);
RGB fromHsl(double h, double s, double l);
OKLab toLab(const RGB& rgb);
RGB fromLab(const OKLab& lab);

// n + 1 stops sampled from a periodic cubic through the stops below offset 1, in OKLab.
std::vector<FrameLight::Stop> smoothSpectrum(const std::vector<FrameLight::Stop>& stops, int samples);
// The conic gradient's stops: the light's colours re-tinted toward the glow, then smoothed.
std::vector<GradientStop> palette(const std::vector<FrameLight::Stop>& stops, bool dark,
                                  const std::optional<GlowTint>& glow);

// Strokes the frame's rings with the light's conic gradient over a blurred halo; on dark
// backgrounds adds coloured fringes and white highlights. Dots of a lit frame are not drawn.
void paintLight(QPainter& painter, const OrbFrame& frame, const FrameLight& light, bool dark,
                const std::optional<GlowTint>& glow);

} // namespace Vocarn
